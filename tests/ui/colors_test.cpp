// Colour sets and colour arithmetic: channel rules, defaults, light/dark resolution, state look-ups, Assign by
// published name, and owner notification.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "Orvex.Colors.h"
#include "Orvex.Linker.h"
#include "Platform.Classes.h"
#include "Platform.Graphics.h"
#include "Platform.TypInfo.h"

using namespace Orvex::Colors;
using Orvex::Types::FXControlState;
using Platform::Classes::TComponent;
using Platform::Graphics::MakeColor;

namespace {

// Checks colour arithmetic against worked results, then the colour sets that store such values.
// Plural sets hold a light and a dark version of their colours; singular sets are loaded from them
// for one theme, and indexed access and published names reach the same fields. Setting a colour in
// a plural set can make its owner update the theme, which the last tests count with an owner that
// records the calls. Colours written in hex have blue in the high byte and red in the low one, so
// 0xD47800 is red 0, green 120, blue 212.
constexpr FXControlState States[] = {FXControlState::None, FXControlState::Hover, FXControlState::Press};

// Expected values are read from the running system, as its colours differ between machines and
// themes. The channels are taken apart and put together again so that the result is a plain colour
// value.
TColor SysRGB(int Index) {
    const COLORREF C = ::GetSysColor(Index);
    return MakeColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ColorArithmetic, ChangeColorLightAddsToEachChannelAndClamps) {
    struct Case {
        TColor Color;
        int Amount;
        TColor Expected;
    };
    // Each channel moves by the same amount and is held to 0..255 on its own, so a clamped channel
    // changes the hue: with -25, red 0 stays 0 while green 120 becomes 95 and blue 212 becomes
    // 187.
    const Case Cases[] = {
        {0xD47800, 50, 0xFFAA32},                // red 50, green 170, blue 255 (clamped)
        {0xD47800, -25, MakeColor(0, 95, 187)},  // red clamped at 0
        {0xFFFFFF, 10, 0xFFFFFF},
        {0x000000, -10, 0x000000},
        {MakeColor(10, 20, 30), 0, MakeColor(10, 20, 30)},
        {MakeColor(100, 200, 250), 300, 0xFFFFFF},
        {MakeColor(100, 200, 250), -300, 0x000000},
        // Amounts near the integer limits clamp instead of overflowing.
        {MakeColor(100, 200, 250), INT_MAX, 0xFFFFFF},
        {MakeColor(100, 200, 250), INT_MIN, 0x000000},
        {MakeColor(0, 0, 0), INT_MAX - 100, 0xFFFFFF},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ChangeColorLight(C.Color, C.Amount), C.Expected)
            << std::hex << C.Color << " " << std::dec << C.Amount;
}

TEST(ColorArithmetic, SystemColoursAreResolvedWhereChannelsAreNeeded) {
    using namespace Platform::Graphics;
    // A system colour constant such as clBtnFace is an index with a marker in its high byte, so
    // its low bytes are no channels until it has been looked up.
    const TColor Face = SysRGB(COLOR_BTNFACE);
    // Even a shift of 0 returns the looked-up colour, not the constant that went in.
    EXPECT_EQ(ChangeColorLight(clBtnFace, 0), Face);
    EXPECT_EQ(ChangeColorLight(clBtnFace, 20), ChangeColorLight(Face, 20));
    EXPECT_EQ(ColorToGrayscale(clWindowText), ColorToGrayscale(SysRGB(COLOR_WINDOWTEXT)));
    // Amount 255 yields the second colour and 0 the first, so these two lines show that both
    // arguments are looked up.
    EXPECT_EQ(ColorBlend(clBtnFace, clWindow, 255), SysRGB(COLOR_WINDOW));
    EXPECT_EQ(ColorBlend(clBtnFace, clWindow, 0), Face);
    // The average is taken from the bytes as they are: clBtnFace is 0xFF00000F, so 15 div 3.
    EXPECT_EQ(GetColorAverage(clBtnFace), 5);
}

TEST(ColorArithmetic, AverageGrayscaleAndContrastUseTheTruncatedChannelMean) {
    EXPECT_EQ(GetColorAverage(MakeColor(10, 20, 31)), 20);  // 61 / 3 = 20.33
    // The sum is 764 and 764 / 3 = 254.67, so rounding would give 255 here.
    EXPECT_EQ(GetColorAverage(MakeColor(255, 255, 254)), 254);
    EXPECT_EQ(ColorToGrayscale(MakeColor(10, 20, 31)), 0x141414u);
    EXPECT_EQ(ColorToGrayscale(0xD47800), MakeColor(110, 110, 110));  // (0 + 120 + 212) div 3

    // The dark contrast colour is chosen when the truncated average is above 150. Exactly 150
    // still gets the light one, and truncation decides the case of 151, 151, 150 below.
    EXPECT_EQ(GetContrastBackground(MakeColor(150, 150, 150)), 0xF3F3F3u);
    EXPECT_EQ(GetContrastBackground(MakeColor(151, 151, 151)), 0x202020u);
    EXPECT_EQ(GetContrastBackground(MakeColor(151, 151, 150)), 0xF3F3F3u);  // 452 div 3 = 150
    EXPECT_EQ(GetContrastBackground(0x000000), 0xF3F3F3u);
}

TEST(ColorArithmetic, BlendMovesEachChannelWithDivisionTruncatingTowardsZero) {
    struct Case {
        TColor A;
        TColor B;
        int Amount;
        TColor Expected;
    };
    // A channel becomes A + Amount * (B - A) / 255. From black to white with 100 that is 0 + 100 =
    // 0x64; from white to black it is 255 - 100 = 155.
    const Case Cases[] = {
        {0x000000, 0xFFFFFF, 100, 0x646464},
        {0xFFFFFF, 0x000000, 100, MakeColor(155, 155, 155)},
        {0x123456, 0xABCDEF, 0, 0x123456},
        {0x123456, 0xABCDEF, 255, 0xABCDEF},
        // 10 + 1 * (0 - 10) / 255: -0.04 truncates to 0, flooring would give 9.
        {MakeColor(10, 10, 10), 0x000000, 1, MakeColor(10, 10, 10)},
        // 200 + 128 * (100 - 200) / 255 = 200 - 50.2 -> 150; 0 + 128 * 10 / 255 = 5.02 -> 5.
        {MakeColor(200, 0, 0), MakeColor(100, 10, 0), 128, MakeColor(150, 5, 0)},
        // Amounts outside 0..255 are held to the ends.
        {0x000000, 0xFFFFFF, 300, 0xFFFFFF},
        {0x000000, 0xFFFFFF, -5, 0x000000},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ColorBlend(C.A, C.B, C.Amount), C.Expected)
            << std::hex << C.A << " " << C.B << " " << std::dec << C.Amount;
}

TEST(ColorArithmetic, TitleBarColoursShiftByThirtyAgainstTheirOwnBrightness) {
    // Light theme: dark text (average 26 < 100) gets E = +30; a light background (243 >= 100) is pressed darker.
    const FXTitleBarColors Light = GetTitleBarColors(0xF3F3F3, 0x1B1B1A);
    // The background is passed through unchanged for the active and the inactive window and for
    // the buttons at rest.
    EXPECT_EQ(Light.BackgroundColor, 0xF3F3F3u);
    EXPECT_EQ(Light.InactiveBackgroundColor, 0xF3F3F3u);
    EXPECT_EQ(Light.ButtonBackgroundColor, 0xF3F3F3u);
    EXPECT_EQ(Light.ButtonInactiveBackgroundColor, 0xF3F3F3u);
    // Hovering uses half of E for background and text alike, whereas the pressed background goes
    // by its own brightness: 243 - 30 = 213.
    EXPECT_EQ(Light.ButtonHoverBackgroundColor, 0xFFFFFFu);  // 243 + 15, clamped
    EXPECT_EQ(Light.ButtonPressedBackgroundColor, MakeColor(213, 213, 213));
    EXPECT_EQ(Light.ForegroundColor, 0x1B1B1Au);
    EXPECT_EQ(Light.ButtonForegroundColor, 0x1B1B1Au);
    // The text is red 26, green 27, blue 27. Half of E gives 41, 42, 42 when hovered; the whole of
    // E gives 56, 57, 57 for inactive and pressed text.
    EXPECT_EQ(Light.ButtonHoverForegroundColor, MakeColor(41, 42, 42));
    EXPECT_EQ(Light.InactiveForegroundColor, MakeColor(56, 57, 57));
    EXPECT_EQ(Light.ButtonInactiveForegroundColor, MakeColor(56, 57, 57));
    EXPECT_EQ(Light.ButtonPressedForegroundColor, MakeColor(56, 57, 57));

    // The signs turn round: white text averages 255, so E is -30. Hovering gives 32 - 15 = 17 and
    // 255 - 15 = 240, inactive text 255 - 30 = 225, and the dark background is pressed lighter, 32
    // + 30 = 62.
    const FXTitleBarColors Dark = GetTitleBarColors(0x202020, 0xFFFFFF);
    EXPECT_EQ(Dark.ButtonHoverBackgroundColor, MakeColor(17, 17, 17));
    EXPECT_EQ(Dark.ButtonPressedBackgroundColor, MakeColor(62, 62, 62));
    EXPECT_EQ(Dark.ButtonHoverForegroundColor, MakeColor(240, 240, 240));
    EXPECT_EQ(Dark.InactiveForegroundColor, MakeColor(225, 225, 225));
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ColorSetDefaults, PluralSetsStartWithTheSystemLookAndFocusControlsGetLighterBackgrounds) {
    const FXColorSets Normal(false);
    // A new set starts switched off although its colours are already filled in.
    EXPECT_FALSE(Normal.Enabled());
    EXPECT_EQ(Normal.Accent(), MakeColor(0, 120, 212));
    EXPECT_EQ(Normal.LightBackGround(), MakeColor(243, 243, 243));
    EXPECT_EQ(Normal.DarkBackGround(), MakeColor(32, 32, 32));
    EXPECT_EQ(Normal.LightForeGround(), MakeColor(26, 27, 27));
    EXPECT_EQ(Normal.DarkForeGround(), 0xFFFFFFu);

    // The flag changes the two backgrounds, from 0xF3 to 0xFB and from 0x20 to 0x2B per channel;
    // the light foreground stays as it was.
    const FXColorSets Focus(true);
    EXPECT_EQ(Focus.LightBackGround(), 0xFBFBFBu);
    EXPECT_EQ(Focus.DarkBackGround(), 0x2B2B2Bu);
    EXPECT_EQ(Focus.LightForeGround(), 0x1B1B1Au);

    TComponent Owner(nullptr);
    const FXColorSets Owned(&Owner, true);
    EXPECT_EQ(Owned.GetOwner(), &Owner);
    EXPECT_EQ(Owned.LightBackGround(), 0xFBFBFBu);

    // The interior defaults equal the backgrounds of a focus control, while the outer backgrounds
    // are those of a normal set.
    const FXCompleteColorSets Complete;
    EXPECT_EQ(Complete.LightBackGround(), 0xF3F3F3u);
    EXPECT_EQ(Complete.DarkBackGround(), 0x202020u);
    EXPECT_EQ(Complete.LightBackGroundInterior(), 0xFBFBFBu);
    EXPECT_EQ(Complete.DarkBackGroundInterior(), 0x2B2B2Bu);
}

TEST(ColorSetDefaults, StateSetsStartWithTheGreyControlShades) {
    const FXColorStateSets S;
    EXPECT_EQ(S.Accent(), 0xD47800u);
    // The index runs through theme, then background or foreground, then None, Hover and Press: 0
    // to 5 are light, 6 to 11 dark. Stored and indexed access both rest on this order.
    const TColor Expected[12] = {0x8B8B8B, 0x9F9F9F, 0x757575, 0x1B1B1B, 0x1B1B1B, 0x878787,
                                 0xA29F9D, 0xB7B5B3, 0x8D8987, 0xFFFFFF, 0xFFFFFF, 0xCECECE};
    for (int I = 0; I < 12; ++I)
        EXPECT_EQ(S.ColorByIndex(I), Expected[I]) << I;
    // Unlike the light greys this shade has unequal channels, so it shows whether red and blue are
    // swapped: 0xA29F9D is red 0x9D = 157, green 159, blue 0xA2 = 162.
    EXPECT_EQ(S.DarkBackGroundNone(), MakeColor(157, 159, 162));

    TComponent Owner(nullptr);
    const FXColorStateSets Owned(&Owner);
    EXPECT_EQ(Owned.LightBackgroundHover(), 0x9F9F9Fu);

    const FXSingleColorStateSets Single;
    // The same shades as the background entries 0 to 2 and 6 to 8 of the full state set, as these
    // sets have no foreground.
    const TColor SingleExpected[6] = {0x8B8B8B, 0x9F9F9F, 0x757575, 0xA29F9D, 0xB7B5B3, 0x8D8987};
    for (int I = 0; I < 6; ++I)
        EXPECT_EQ(Single.ColorByIndex(I), SingleExpected[I]) << I;
    EXPECT_EQ(Single.Accent(), 0xD47800u);
}

TEST(ColorSetDefaults, SingularSetsStartBlackExceptForTheAccent) {
    const FXColorSet Set;
    EXPECT_EQ(Set.Accent(), 0xD47800u);
    EXPECT_EQ(Set.BackGround(), 0u);
    EXPECT_EQ(Set.ForeGround(), 0u);
    EXPECT_EQ(FXCompleteColorSet().BackGroundInterior(), 0u);

    const FXColorStateSet State;
    for (int I = 0; I < FXColorStateSet::ColorCount; ++I)
        EXPECT_EQ(State.ColorByIndex(I), 0u);
    // The state sets start with a black accent too, unlike FXColorSet above.
    EXPECT_EQ(State.Accent(), 0u);
    const FXSingleColorStateSet Single;
    // The values are joined with OR, which gives 0 only if all four are 0.
    EXPECT_EQ(Single.None() | Single.Hover() | Single.Press() | Single.Accent(), 0u);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ColorSetResolution, SingularSetsTakeTheLightOrTheDarkValues) {
    // A complete set may be loaded into the plain singular type; the interior has no place there
    // and is dropped.
    const FXCompleteColorSets Plural;
    const FXColorSet Dark(Plural, true);
    EXPECT_EQ(Dark.BackGround(), 0x202020u);
    EXPECT_EQ(Dark.ForeGround(), 0xFFFFFFu);
    EXPECT_EQ(Dark.Accent(), 0xD47800u);
    const FXColorSet Light(Plural, false);
    EXPECT_EQ(Light.BackGround(), 0xF3F3F3u);
    EXPECT_EQ(Light.ForeGround(), 0x1B1B1Au);

    FXCompleteColorSets Custom;
    // The accent is not split by theme, so it arrives unchanged whichever theme is asked for.
    Custom.SetAccent(0x0000FF);
    Custom.SetDarkBackGroundInterior(0x111111);
    Custom.SetLightBackGroundInterior(0xEEEEEE);
    FXCompleteColorSet Complete(Custom, true);
    EXPECT_EQ(Complete.Accent(), 0x0000FFu);
    EXPECT_EQ(Complete.BackGroundInterior(), 0x111111u);

    // Through a reference to the plain plural type the interior still comes along, and from a plain plural set
    // it stays as it was.
    const FXColorSets& AsPlain = Custom;
    // The interior changes from the dark 0x111111 to the light 0xEEEEEE although the parameter is
    // seen as the plain type, so LoadFrom has to go by the actual object.
    Complete.LoadFrom(AsPlain, false);
    EXPECT_EQ(Complete.BackGroundInterior(), 0xEEEEEEu);
    // The plain source has no interior. The light value of the previous load therefore remains,
    // even though the dark theme is asked for this time.
    Complete.LoadFrom(FXColorSets(true), true);
    EXPECT_EQ(Complete.BackGround(), 0x2B2B2Bu);
    EXPECT_EQ(Complete.BackGroundInterior(), 0xEEEEEEu);
}

TEST(ColorSetResolution, StateSetsCopyTheSixColoursOfOneThemeInOrder) {
    // Every field gets a number made from its index, so a colour copied to the wrong place is seen
    // at once.
    FXColorStateSets Plural;
    for (int I = 0; I < FXColorStateSets::ColorCount; ++I)
        Plural.SetColorByIndex(I, TColor(0x100 + I));
    Plural.SetAccent(0xABCDEF);

    const FXColorStateSet Light(Plural, false);
    const FXColorStateSet Dark(Plural, true);
    EXPECT_EQ(Light.Accent(), 0xABCDEFu);
    for (int I = 0; I < FXColorStateSet::ColorCount; ++I) {
        EXPECT_EQ(Light.ColorByIndex(I), TColor(0x100 + I)) << I;
        // The dark half starts six places further on: entry 0 is 0x106 and the last, 5, is 0x10B.
        EXPECT_EQ(Dark.ColorByIndex(I), TColor(0x106 + I)) << I;
    }
    // The named getters are checked against the numbers as well, since the loop proves just the
    // indexed access.
    EXPECT_EQ(Dark.ForeGroundPress(), 0x10Bu);
    EXPECT_EQ(Light.BackgroundHover(), 0x101u);
}

TEST(ColorSetLookups, GetColorPicksThemeThenForegroundThenState) {
    FXColorStateSets Plural;
    for (int I = 0; I < FXColorStateSets::ColorCount; ++I)
        Plural.SetColorByIndex(I, TColor(0x100 + I));
    // Resolved for the dark theme, so it is compared below in the dark half of the loop alone.
    const FXColorStateSet Resolved(Plural, true);
    for (bool DarkTheme : {false, true})
        for (bool Foreground : {false, true})
            for (FXControlState State : States) {
                // Dark adds 6, foreground adds 3 and the state adds 0 to 2. Dark foreground
                // pressed is 9 + 2 = 11, which reads 0x10B. This relies on None, Hover and Press
                // having the values 0, 1 and 2.
                const int Index = (DarkTheme ? (Foreground ? 9 : 6) : (Foreground ? 3 : 0)) + int(State);
                EXPECT_EQ(Plural.GetColor(DarkTheme, Foreground, State), TColor(0x100 + Index)) << Index;
                if (DarkTheme) {
                    EXPECT_EQ(Resolved.GetColor(Foreground, State), TColor(0x100 + Index)) << Index;
                }
            }

    const FXColorStateSets Defaults;
    EXPECT_EQ(Defaults.GetColor(true, true, FXControlState::Press), 0xCECECEu);
    EXPECT_EQ(Defaults.GetColor(false, false, FXControlState::Hover), Defaults.LightBackgroundHover());
}

TEST(ColorSetLookups, SingleStateSetsResolveAndCopyTheirThreeStates) {
    FXSingleColorStateSets Plural;
    for (int I = 0; I < FXSingleColorStateSets::ColorCount; ++I)
        Plural.SetColorByIndex(I, TColor(0x200 + I));
    for (bool DarkTheme : {false, true})
        for (FXControlState State : States)
            EXPECT_EQ(Plural.GetColor(DarkTheme, State), TColor(0x200 + (DarkTheme ? 3 : 0) + int(State)));

    FXSingleColorStateSet Dark(Plural, true);
    EXPECT_EQ(Dark.None(), 0x203u);
    EXPECT_EQ(Dark.Hover(), 0x204u);
    EXPECT_EQ(Dark.Press(), 0x205u);
    EXPECT_EQ(Dark.Accent(), 0u);  // LoadColors leaves the accent alone

    // The three arguments are None, Hover and Press. The accent is not derived from them and has
    // to be set separately.
    FXSingleColorStateSet Interact(0xD47800, ChangeColorLight(0xD47800, 25), ChangeColorLight(0xD47800, -25));
    Interact.SetAccent(0xD47800);
    EXPECT_EQ(Interact.GetColor(FXControlState::None), 0xD47800u);
    EXPECT_EQ(Interact.GetColor(FXControlState::Hover), MakeColor(25, 145, 237));
    EXPECT_EQ(Interact.GetColor(FXControlState::Press), MakeColor(0, 95, 187));

    // Copying between singular sets brings the accent along, in contrast to loading from a plural
    // set.
    Dark.CopyFrom(Interact);
    EXPECT_EQ(Dark.Accent(), 0xD47800u);
    EXPECT_EQ(Dark.Hover(), MakeColor(25, 145, 237));

    Dark.SetStateColor(2, 0x42);
    // Valid indexes are 0 to 2. An index outside them is ignored, so neither Press nor None takes
    // the value 0x43.
    Dark.SetStateColor(7, 0x43);
    EXPECT_EQ(Dark.Press(), 0x42u);
    EXPECT_EQ(Dark.None(), 0xD47800u);
}

TEST(ColorSetLookups, ColorOfKindFollowsTheSetAndTheTheme) {
    FXCompleteColorSets Plural;
    Plural.SetDarkBackGroundInterior(0x333333);
    // The kinds are 0 accent, 1 foreground, 2 background and 3 interior. The accent is the same in
    // both themes, the others depend on the flag.
    EXPECT_EQ(GetColorOfKind(Plural, 0, true), 0xD47800u);
    EXPECT_EQ(GetColorOfKind(Plural, 1, true), 0xFFFFFFu);
    EXPECT_EQ(GetColorOfKind(Plural, 1, false), 0x1B1B1Au);
    EXPECT_EQ(GetColorOfKind(Plural, 2, true), 0x202020u);
    EXPECT_EQ(GetColorOfKind(Plural, 3, true), 0x333333u);
    EXPECT_EQ(GetColorOfKind(Plural, 3, false), 0xFBFBFBu);
    // A set without an interior answers 0 for kind 3, as does an unknown kind. Black is therefore
    // also the answer for "no such colour".
    EXPECT_EQ(GetColorOfKind(FXColorSets(), 3, false), 0u);
    EXPECT_EQ(GetColorOfKind(Plural, 4, false), 0u);

    const FXCompleteColorSet Complete(Plural, true);
    EXPECT_EQ(GetColorOfKind(Complete, 2), 0x202020u);
    EXPECT_EQ(GetColorOfKind(Complete, 3), 0x333333u);
    // Built from a complete set, but the plain type did not keep the interior, so kind 3 is 0
    // again.
    EXPECT_EQ(GetColorOfKind(FXColorSet(Plural, true), 3), 0u);
    EXPECT_EQ(GetColorOfKind(Complete, -1), 0u);
}

// ---------------------------------------------------------------------------------------------------------------

std::vector<std::wstring> PublishedNames(const Platform::Classes::TObject& Object) {
    // Keeps the order of the property list, so the comparisons that use this helper fail on a
    // reordered property as well as on a missing or renamed one.
    std::vector<std::wstring> Names;
    for (const auto* Info : Platform::TypInfo::GetPropList(&Object))
        Names.push_back(Info->Name());
    return Names;
}

TEST(ColorSetPublishing, EachSetPublishesItsColoursUnderTheStoredNames) {
    using V = std::vector<std::wstring>;
    // Names are compared letter by letter, including the mixed spelling of Background and
    // BackGround, so tidying up a name would change what is published.
    EXPECT_EQ(PublishedNames(FXCompleteColorSets()),
              (V{L"Enabled", L"Accent", L"LightBackGround", L"LightForeGround", L"DarkBackGround", L"DarkForeGround",
                 L"LightBackGroundInterior", L"DarkBackGroundInterior"}));
    EXPECT_EQ(PublishedNames(FXColorStateSets()),
              (V{L"Enabled", L"Accent", L"LightBackgroundNone", L"LightBackgroundHover", L"LightBackgroundPress",
                 L"LightForeGroundNone", L"LightForeGroundHover", L"LightForeGroundPress", L"DarkBackGroundNone",
                 L"DarkBackGroundHover", L"DarkBackGroundPress", L"DarkForeGroundNone", L"DarkForeGroundHover",
                 L"DarkForeGroundPress"}));
    EXPECT_EQ(PublishedNames(FXSingleColorStateSets()), (V{L"Enabled", L"Accent", L"LightNone", L"LightHover",
                                                           L"LightPress", L"DarkNone", L"DarkHover", L"DarkPress"}));
    // The singular sets differ here: this one publishes no Enabled, whereas the two state sets
    // below do.
    EXPECT_EQ(PublishedNames(FXCompleteColorSet()),
              (V{L"Accent", L"BackGround", L"ForeGround", L"BackGroundInterior"}));
    EXPECT_EQ(PublishedNames(FXColorStateSet()),
              (V{L"Enabled", L"Accent", L"BackgroundNone", L"BackgroundHover", L"BackgroundPress", L"ForeGroundNone",
                 L"ForeGroundHover", L"ForeGroundPress"}));
    EXPECT_EQ(PublishedNames(FXSingleColorStateSet()), (V{L"Enabled", L"Accent", L"None", L"Hover", L"Press"}));
}

TEST(ColorSetPublishing, IndexedPropertiesReadAndWriteTheirOwnField) {
    FXColorStateSets Set;
    // Written by name and read back through the getter and the index: the second dark background
    // is 6 + 1 = 7. A wrong index in the published property would put the value into a
    // neighbouring field.
    Platform::TypInfo::SetOrdProp(&Set, L"DarkBackGroundHover", 0x010203);
    EXPECT_EQ(Set.DarkBackGroundHover(), 0x010203u);
    EXPECT_EQ(Set.ColorByIndex(7), 0x010203u);
    EXPECT_EQ(Platform::TypInfo::GetOrdProp(&Set, L"LightForeGroundPress"), 0x878787);
    // Enabled is published as an enumeration, so it can be set by the name of its value.
    Platform::TypInfo::SetEnumProp(&Set, L"Enabled", L"True");
    EXPECT_TRUE(Set.Enabled());
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ColorSetAssign, CopiesEveryPropertyBothSetsPublish) {
    FXCompleteColorSet Source;
    Source.SetAccent(0x0000FF);
    Source.SetBackGround(0x112233);
    Source.SetForeGround(0x445566);
    Source.SetBackGroundInterior(0x778899);

    FXCompleteColorSet Complete;
    Complete.Assign(&Source);
    EXPECT_EQ(Complete.Accent(), 0x0000FFu);
    EXPECT_EQ(Complete.BackGround(), 0x112233u);
    EXPECT_EQ(Complete.ForeGround(), 0x445566u);
    EXPECT_EQ(Complete.BackGroundInterior(), 0x778899u);

    FXColorSet Plain;
    // The source publishes an interior that the target does not know; it is skipped without an
    // error.
    Plain.Assign(&Source);
    EXPECT_EQ(Plain.BackGround(), 0x112233u);
    EXPECT_EQ(Plain.ForeGround(), 0x445566u);

    // The other way round the interior is not touched.
    FXCompleteColorSet Target;
    // Set to a value of its own first, so that staying untouched can be told apart from being
    // reset to black.
    Target.SetBackGroundInterior(0xABCDEF);
    Target.Assign(&Plain);
    EXPECT_EQ(Target.BackGround(), 0x112233u);
    EXPECT_EQ(Target.BackGroundInterior(), 0xABCDEFu);
}

TEST(ColorSetAssign, BetweenUnrelatedSetClassesOnlyMatchingNamesAreCopied) {
    FXColorStateSets States;
    States.SetAccent(0x00FF00);
    States.SetEnabled(true);
    // The focus variant is used because its backgrounds differ from the normal defaults, which
    // shows that Assign does not reset what it cannot match. Accent and Enabled are the names the
    // two classes share.
    FXColorSets Plural(true);
    Plural.Assign(&States);
    EXPECT_EQ(Plural.Accent(), 0x00FF00u);
    EXPECT_TRUE(Plural.Enabled());
    EXPECT_EQ(Plural.LightBackGround(), 0xFBFBFBu);
    EXPECT_EQ(Plural.DarkForeGround(), 0xFFFFFFu);

    // Between two sets of the same class the theme-specific colours are copied too, the interior
    // included.
    FXCompleteColorSets Other;
    Other.SetLightBackGround(0x010101);
    Other.SetDarkBackGroundInterior(0x020202);
    FXCompleteColorSets Copy;
    Copy.Assign(&Other);
    EXPECT_EQ(Copy.LightBackGround(), 0x010101u);
    EXPECT_EQ(Copy.DarkBackGroundInterior(), 0x020202u);
}

TEST(ColorSetAssign, RefusesObjectsThatAreNotColourSets) {
    FXColorSets Set;
    // An ordinary object of another class, to show that being assignable in general is not enough;
    // null is refused with the same exception.
    Platform::Classes::TStringList List;
    EXPECT_THROW(Set.Assign(&List), Platform::SysUtils::EConvertError);
    EXPECT_THROW(Set.Assign(nullptr), Platform::SysUtils::EConvertError);
    Set.SetLightBackGround(0x123456);
    // Assigning a set to itself must neither throw nor lose its values.
    Set.Assign(&Set);
    EXPECT_EQ(Set.LightBackGround(), 0x123456u);
}

// ---------------------------------------------------------------------------------------------------------------

// An owner that follows the theme, counting the updates its colour sets ask for.
class TThemedOwner : public TComponent, public Orvex::Linker::IFXComponent {
    PLATFORM_CLASS_NO_PROPERTIES(TThemedOwner, TComponent)
public:
    TThemedOwner() : TComponent(nullptr) {}
    void UpdateTheme(bool UpdateChildren) override {
        ++Updates;
        // Stays true as long as every call so far asked for the children too. It starts true, so
        // it means something only together with a count in Updates above 0.
        AllWithChildren = AllWithChildren && UpdateChildren;
    }
    int Updates = 0;
    bool AllWithChildren = true;
};

class OwnerNotification : public ::testing::Test {
protected:
    // A member of the fixture, so it outlives the colour sets the tests create as locals and their
    // pointer to it stays valid.
    TThemedOwner Owner;
};

TEST_F(OwnerNotification, EveryPluralColourSetterNotifiesOnceEvenWithoutAChange) {
    FXCompleteColorSets Set(&Owner);
    // Three of the setters write back the value already there. They are expected to notify as
    // well, so a setter must not return early when nothing changes.
    const std::vector<std::function<void()>> Setters = {
        [&] { Set.SetAccent(Set.Accent()); },
        [&] { Set.SetLightBackGround(0x010101); },
        [&] { Set.SetLightForeGround(0x020202); },
        [&] { Set.SetDarkBackGround(Set.DarkBackGround()); },
        [&] { Set.SetDarkForeGround(0x030303); },
        [&] { Set.SetLightBackGroundInterior(0x040404); },
        [&] { Set.SetDarkBackGroundInterior(Set.DarkBackGroundInterior()); },
    };
    for (size_t I = 0; I < Setters.size(); ++I) {
        Setters[I]();
        // Checked after every single call, so a setter that notifies twice or not at all is
        // reported with its own index.
        EXPECT_EQ(Owner.Updates, int(I + 1)) << I;
    }
    EXPECT_TRUE(Owner.AllWithChildren);
}

TEST_F(OwnerNotification, EnabledNotifiesOnlyWhenItChanges) {
    FXColorSets Set(&Owner);
    // False is the starting value, so this is no change. The counts that follow are 1 for
    // switching on, still 1 for repeating it, and 2 for switching off.
    Set.SetEnabled(false);
    EXPECT_EQ(Owner.Updates, 0);
    Set.SetEnabled(true);
    EXPECT_EQ(Owner.Updates, 1);
    Set.SetEnabled(true);
    EXPECT_EQ(Owner.Updates, 1);
    Set.SetEnabled(false);
    EXPECT_EQ(Owner.Updates, 2);
}

TEST_F(OwnerNotification, StateColoursNotifyButTheirAccentAndSingularSetsDoNot) {
    FXColorStateSets States(&Owner);
    // Unlike the accent of FXCompleteColorSets, that of the state sets is stored without a call to
    // the owner.
    States.SetAccent(0x123456);
    EXPECT_EQ(Owner.Updates, 0);
    States.SetDarkForeGroundPress(0x654321);
    // Setting the colour by its published name notifies just like the direct setter, so the two
    // calls make 2.
    Platform::TypInfo::SetOrdProp(&States, L"LightBackgroundNone", 0x111111);
    EXPECT_EQ(Owner.Updates, 2);
    // Indexes run from 0 to 11. One beyond the end stores nothing and so must not notify either.
    States.SetColorByIndex(12, 0);  // no such colour
    EXPECT_EQ(Owner.Updates, 2);

    FXSingleColorStateSets Single(&Owner);
    // Silent again, so the count goes from 2 to 3 through SetDarkHover alone.
    Single.SetAccent(1);
    Single.SetDarkHover(2);
    EXPECT_EQ(Owner.Updates, 3);
    // Sets None, Hover and Press of one theme together and notifies once, not three times, which
    // spares the owner two needless updates.
    Single.SetLightColor(1, 2, 3);
    EXPECT_EQ(Owner.Updates, 4);
    EXPECT_EQ(Single.LightHover(), 2u);
    Single.SetDarkColor(4, 5, 6);
    EXPECT_EQ(Single.DarkPress(), 6u);
    EXPECT_EQ(Owner.Updates, 5);

    // Singular sets hold results of resolving a theme. A call back to the owner while it loads
    // them could start the next update, so neither their setters nor LoadFrom notify, even with an
    // owner given.
    FXCompleteColorSet Resolved(&Owner);
    Resolved.SetBackGround(1);
    Resolved.SetBackGroundInterior(2);
    Resolved.LoadFrom(FXCompleteColorSets(), true);
    EXPECT_EQ(Owner.Updates, 5);
}

TEST_F(OwnerNotification, AssignNotifiesOnceForTheWholeCopy) {
    FXColorSets Target(&Owner);
    FXColorSets Source(true);
    Source.SetEnabled(true);
    Target.Assign(&Source);
    // Assign writes several properties whose own setters would each notify; the owner still hears
    // of the copy once, after which all values can be read.
    EXPECT_EQ(Owner.Updates, 1);
    EXPECT_EQ(Target.LightBackGround(), 0xFBFBFBu);
    EXPECT_TRUE(Target.Enabled());
}

TEST_F(OwnerNotification, OwnersBeingReadOrDestroyedAreNotCalledBack) {
    FXColorSets Set(&Owner);
    // While the owner is being read its colours arrive one by one, so even Enabled, which really
    // changes here, causes no update.
    Owner.BeginLoading();
    Set.SetAccent(1);
    Set.SetEnabled(true);
    EXPECT_EQ(Owner.Updates, 0);
    // Notifications resume as soon as reading has ended, before Loaded is called.
    Owner.EndReading();
    Set.SetAccent(2);
    EXPECT_EQ(Owner.Updates, 1);
    Owner.Loaded();

    // From here on the owner may be partly taken apart, so UpdateTheme must not be called on it
    // any more.
    Owner.Destroying();
    Set.SetAccent(3);
    EXPECT_EQ(Owner.Updates, 1);
}

TEST(OwnerNotificationTargets, OwnersWithoutTheThemeInterfaceAndOwnerlessSetsAreLeftAlone) {
    // A component that lacks the theme interface has no UpdateTheme to call. The set has to test
    // for the interface and for a missing owner before it notifies, and it stores the colour in
    // both cases.
    TComponent Plain(nullptr);
    FXColorSets Owned(&Plain);
    Owned.SetAccent(1);
    Owned.SetEnabled(true);
    FXColorSets Free;
    Free.SetAccent(2);
    EXPECT_EQ(Owned.Accent(), 1u);
    EXPECT_EQ(Free.Accent(), 2u);
    EXPECT_EQ(Free.GetOwner(), nullptr);
}

}  // namespace
