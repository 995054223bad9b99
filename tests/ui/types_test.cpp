// The framework's shared types: enumeration name tables as form files use them, rounding, percent and colour
// helpers, rounded rectangles, hex text, TType, and the interface look-up of Orvex.Linker.
#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Orvex.Linker.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.TypInfo.h"

using namespace Orvex::Types;
using Platform::Classes::TComponent;
using Platform::TypInfo::TEnumInfo;

namespace {

struct EnumTable {
    const TEnumInfo& Info;
    std::wstring TypeName;
    std::vector<std::wstring> Members;  // in declaration order
};

// Form files store these names; a renamed or reordered member breaks every stored form.
TEST(EnumerationTables, ListTheMembersInDeclarationOrderAndRoundTripByName) {
    const std::vector<EnumTable> Tables = {
        {EnumTypeInfo(FXRedrawFlag{}),
         L"FXRedrawFlag",
         {L"RedrawBuffer", L"Paint", L"Invalidate", L"UpdateChildren", L"UpdateAbove", L"Force"}},
        {EnumTypeInfo(FXIconType{}), L"FXIconType", {L"None", L"Image", L"BitMap", L"ImageList", L"SegoeIcon"}},
        {EnumTypeInfo(FXFocusFlag{}),
         L"FXFocusFlag",
         {L"CatchTab", L"CatchLeft", L"CatchUp", L"CatchRight", L"CatchDown"}},
        {EnumTypeInfo(FXFormBackdropType{}), L"FXFormBackdropType", {L"Automatic", L"None", L"Mica", L"Acrylic"}},
        {EnumTypeInfo(FXTaskStatus{}), L"FXTaskStatus", {L"Stopped", L"Running", L"Paused"}},
        {EnumTypeInfo(FXAnimationKind{}),
         L"FXAnimationKind",
         {L"Linear", L"Exponential", L"ReverseExpo", L"Random", L"Spring", L"Sinus", L"SinusArc", L"Wobbly", L"Pulse"}},
        {EnumTypeInfo(FXDetailType{}), L"FXDetailType", {L"None", L"Underline", L"Outline"}},
        {EnumTypeInfo(FXBackgroundColor{}), L"FXBackgroundColor", {L"Background", L"Content"}},
        {EnumTypeInfo(FXButtonKind{}),
         L"FXButtonKind",
         {L"Normal", L"Accent", L"Toggle", L"FlatToggle", L"Dropdown", L"Link", L"Flat"}},
        {EnumTypeInfo(FXAnimateSelection{}), L"FXAnimateSelection", {L"Instant", L"Opacity", L"Linear", L"Square"}},
        {EnumTypeInfo(FXProgressKind{}), L"FXProgressKind", {L"Normal", L"Intermediate", L"Paused", L"Error"}},
        {EnumTypeInfo(FXCheckBoxState{}), L"FXCheckBoxState", {L"Checked", L"Unchecked", L"Grayed"}},
        {EnumTypeInfo(FXGlassRefreshMode{}), L"FXGlassRefreshMode", {L"Automatic", L"Manual", L"Timer"}},
        {EnumTypeInfo(FXBlurVersion{}), L"FXBlurVersion", {L"WallpaperBlurred", L"Wallpaper", L"Screenshot", L"None"}},
        {EnumTypeInfo(FXStandardIconType{}),
         L"FXStandardIconType",
         {L"None", L"Checkmark", L"Error", L"Question", L"Information", L"Warning", L"Star"}},
        {EnumTypeInfo(FXOrientation{}), L"FXOrientation", {L"Horizontal", L"Vertical"}},
        {EnumTypeInfo(FXContentJustify{}),
         L"FXContentJustify",
         {L"Start", L"Center", L"SpaceBetween", L"SpaceAround", L"SpaceEvenly", L"Ending", L"Stretch"}},
        {EnumTypeInfo(FXTextFlag{}),
         L"FXTextFlag",
         {L"WordWrap", L"Top", L"VerticalCenter", L"Bottom", L"Left", L"Center", L"Right", L"Auto", L"NoClip",
          L"HotkeyChars", L"ShowAccelChar", L"TrimCutoff", L"TrimDots", L"TrimCharacter", L"TrimWord", L"TrimPath"}},
        {EnumTypeInfo(FXDrawLayout{}), L"FXDrawLayout", {L"Left", L"Top", L"Right", L"Bottom"}},
        {EnumTypeInfo(TLayout{}), L"TLayout", {L"Beginning", L"Center", L"Ending"}},
        {EnumTypeInfo(FXDarkSetting{}), L"FXDarkSetting", {L"Auto", L"ForceLight", L"ForceDark"}},
        {EnumTypeInfo(FXThemeType{}), L"FXThemeType", {L"Redraw", L"Colorization", L"AppTheme"}},
        {EnumTypeInfo(FXControlState{}), L"FXControlState", {L"None", L"Hover", L"Press"}},
    };
    for (const EnumTable& T : Tables) {
        SCOPED_TRACE(T.TypeName);
        EXPECT_EQ(T.Info.Name(), T.TypeName);
        ASSERT_EQ(T.Info.Count(), int(T.Members.size()));
        for (int Ordinal = 0; Ordinal < T.Info.Count(); ++Ordinal) {
            EXPECT_EQ(T.Info.ValueName(Ordinal), T.Members[size_t(Ordinal)]);
            EXPECT_EQ(T.Info.ValueOf(T.Members[size_t(Ordinal)]), Ordinal);
        }
    }
}

TEST(EnumerationTables, TypedLookupIgnoresCaseAndRejectsUnknownNames) {
    EXPECT_EQ(EnumFromName<FXControlState>(L"press"), FXControlState::Press);
    EXPECT_EQ(EnumFromName<FXThemeType>(L"AppTheme"), FXThemeType::AppTheme);
    EXPECT_FALSE(EnumFromName<FXControlState>(L"Pressed").has_value());
    EXPECT_FALSE(EnumFromName<FXControlState>(L"").has_value());
    EXPECT_EQ(EnumName(FXDarkSetting::ForceDark), L"ForceDark");
    EXPECT_EQ(EnumName(FXBlurVersion::None), L"None");
}

// A component that publishes an enumeration and a set the way the controls do.
class TStateHolder : public TComponent {
    PLATFORM_CLASS(TStateHolder, TComponent)
public:
    TStateHolder() : TComponent(nullptr) {}
    FXControlState State = FXControlState::None;
    FXRedrawFlags Flags;
};

const Platform::TypInfo::TClassInfo& TStateHolder::StaticClassInfo() {
    using Platform::TypInfo::TClassInfoBuilder;
    static const Platform::TypInfo::TClassInfo Info(
        TClassInfoBuilder<TStateHolder>()
            .Property(L"State", &TStateHolder::State, &TStateHolder::State)
            .SetProperty(
                L"Flags", EnumTypeInfo(FXRedrawFlag{}), [](TStateHolder& H) { return H.Flags.Bits(); },
                [](TStateHolder& H, uint32_t Bits) { H.Flags = FXRedrawFlags::FromBits(Bits); }));
    return Info;
}

TEST(EnumerationTables, PublishedEnumerationsAndSetsAreStoredByMemberName) {
    TStateHolder Holder;
    Platform::TypInfo::SetEnumProp(&Holder, L"State", L"Hover");
    EXPECT_EQ(Holder.State, FXControlState::Hover);
    EXPECT_EQ(Platform::TypInfo::GetEnumProp(&Holder, L"State"), L"Hover");
    EXPECT_THROW(Platform::TypInfo::SetEnumProp(&Holder, L"State", L"Hovering"),
                 Platform::TypInfo::EPropertyConvertError);
    EXPECT_THROW(Platform::TypInfo::SetOrdProp(&Holder, L"State", 3), Platform::TypInfo::EPropertyConvertError);

    Platform::TypInfo::SetSetProp(&Holder, L"Flags", L"[Paint,UpdateAbove]");
    EXPECT_TRUE(Holder.Flags.Contains(FXRedrawFlag::Paint));
    EXPECT_TRUE(Holder.Flags.Contains(FXRedrawFlag::UpdateAbove));
    EXPECT_FALSE(Holder.Flags.Contains(FXRedrawFlag::RedrawBuffer));
    EXPECT_EQ(Platform::TypInfo::GetSetProp(&Holder, L"Flags"), L"Paint,UpdateAbove");
}

TEST(EnumerationSets, RedrawFlagsHaveTheBitValuesTheRedrawRoutinesUse) {
    const FXRedrawFlags WithAbove{FXRedrawFlag::RedrawBuffer, FXRedrawFlag::Paint, FXRedrawFlag::UpdateChildren,
                                  FXRedrawFlag::UpdateAbove};
    EXPECT_EQ(WithAbove.Bits(), 27u);
    EXPECT_EQ((WithAbove - FXRedrawFlags{FXRedrawFlag::UpdateAbove}).Bits(), 11u);
    EXPECT_EQ(FXRedrawFlags{FXRedrawFlag::Force}.Bits(), 32u);
    EXPECT_EQ(FXTextFlags{FXTextFlag::TrimPath}.Bits(), 1u << 15);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(Rounding, RoundGoesToNearestWithTiesToEvenAndTruncGoesTowardsZero) {
    struct Case {
        double Value;
        int Rounded;
        int Truncated;
    };
    const Case Cases[] = {
        {0.5, 0, 0},    {1.5, 2, 1},    {2.5, 2, 2},    {3.5, 4, 3},    {-0.5, 0, 0},      {-1.5, -2, -1},
        {-2.5, -2, -2}, {2.4999, 2, 2}, {2.5001, 3, 2}, {-1.7, -2, -1}, {127.5, 128, 127}, {0.0, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(Round(C.Value), C.Rounded);
        EXPECT_EQ(Trunc(C.Value), C.Truncated);
    }
}

TEST(Rounding, ValuesOutsideTheIntegerRangeAreClampedAndNaNIsZero) {
    EXPECT_EQ(Round(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(Trunc(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(Round(std::nan("")), 0);
}

TEST(Percent, AlphaByteIsTheClampedFractionOf255RoundedHalfToEven) {
    struct Case {
        FXPercent Value;
        uint8_t Alpha;
    };
    const Case Cases[] = {{0, 0}, {50, 128}, {100, 255}, {150, 255}, {-10, 0}, {1, 3}, {10, 26}, {99.9f, 255}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(PercentToAlpha(C.Value), C.Alpha);
    }
    EXPECT_DOUBLE_EQ(PercentToFraction(25), 0.25);
    EXPECT_DOUBLE_EQ(PercentToFraction(150), 1.5);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(AlphaColor, PacksAlphaRedGreenBlueInGdiPlusOrderAndGivesThePartsBack) {
    const FXAlphaColor C = FXAlphaColor::Make(Platform::Graphics::MakeColor(0, 120, 212), 0x80);
    EXPECT_EQ(C.Value, 0x800078D4u);
    EXPECT_EQ(C.Alpha(), 0x80);
    EXPECT_EQ(C.Red(), 0);
    EXPECT_EQ(C.Green(), 120);
    EXPECT_EQ(C.Blue(), 212);
    EXPECT_EQ(C.ToColor(), 0xD47800u);
    EXPECT_EQ(FXAlphaColor::Make(0xFFFFFF).Value, 0xFFFFFFFFu);
}

TEST(AlphaColor, SystemColoursAreResolvedBeforeTheirChannelsAreTaken) {
    const COLORREF Window = ::GetSysColor(COLOR_WINDOW);
    const FXAlphaColor C = FXAlphaColor::Make(Platform::Graphics::clWindow, 255);
    EXPECT_EQ(C.Red(), GetRValue(Window));
    EXPECT_EQ(C.Green(), GetGValue(Window));
    EXPECT_EQ(C.Blue(), GetBValue(Window));
}

TEST(AlphaColor, MakesGdiPlusBrushesAndPensOfItsValue) {
    const FXAlphaColor C(0x40102030);
    auto Brush = C.MakeSolidBrush();
    ASSERT_TRUE(Brush);
    Gdiplus::Color BrushColor;
    ASSERT_EQ(Brush->GetColor(&BrushColor), Gdiplus::Ok);
    EXPECT_EQ(BrushColor.GetValue(), 0x40102030u);

    auto Pen = C.MakePen(2.5f);
    ASSERT_TRUE(Pen);
    Gdiplus::Color PenColor;
    ASSERT_EQ(Pen->GetColor(&PenColor), Gdiplus::Ok);
    EXPECT_EQ(PenColor.GetValue(), 0x40102030u);
    EXPECT_FLOAT_EQ(Pen->GetWidth(), 2.5f);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(RectHelpers, OffsetNormaliseAndScaleByPercent) {
    const TRect R{10, 20, 15, 23};  // 5 x 3
    const TRect Moved = RectOffset(R, -10, 5);
    EXPECT_EQ(Moved.left, 0);
    EXPECT_EQ(Moved.top, 25);
    EXPECT_EQ(Moved.right, 5);
    EXPECT_EQ(Moved.bottom, 28);

    const TRect Spanned = RectFromPoints(TPoint{30, 5}, TPoint{10, 40});
    EXPECT_EQ(Spanned.left, 10);
    EXPECT_EQ(Spanned.top, 5);
    EXPECT_EQ(Spanned.right, 30);
    EXPECT_EQ(Spanned.bottom, 40);

    // 50 % of 5 is 2.5 and of 3 is 1.5: ties go to the even neighbour.
    const TRect Half = RectScalePercent(R, 50);
    EXPECT_EQ(Half.left, 10);
    EXPECT_EQ(Half.top, 20);
    EXPECT_EQ(Half.right, 12);
    EXPECT_EQ(Half.bottom, 22);

    const TRect Mixed = RectScalePercent(R, 200, 0);
    EXPECT_EQ(Mixed.right, 20);
    EXPECT_EQ(Mixed.bottom, 20);
}

TEST(RoundRect, OneSizeGoesToAllCornersAndTwoSizesToTheirIntegerMean) {
    const TRect R{1, 2, 31, 22};
    const TRoundRect One(R, 8);
    for (int Corner : {One.RoundTL, One.RoundTR, One.RoundBL, One.RoundBR})
        EXPECT_EQ(Corner, 8);
    EXPECT_EQ(One.Reserved, 0);
    EXPECT_EQ(One.Width(), 30);
    EXPECT_EQ(One.Height(), 20);

    const TRoundRect Two(R, 10, 5);
    for (int Corner : {Two.RoundTL, Two.RoundTR, Two.RoundBL, Two.RoundBR})
        EXPECT_EQ(Corner, 7);
    EXPECT_EQ(TRoundRect(R, -3, 0).RoundTL, -1);  // div truncates towards zero
}

TEST(HexText, SixteenDigitsWithLeadingZerosRemovedDownToTwo) {
    struct Case {
        int64_t Value;
        std::wstring Text;
    };
    const Case Cases[] = {
        {0, L"00"},
        {10, L"0A"},
        {255, L"FF"},
        {0x1F4, L"1F4"},
        {0xD47800, L"D47800"},
        {-1, L"FFFFFFFFFFFFFFFF"},
        {std::numeric_limits<int64_t>::min(), L"8000000000000000"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(IntToHexText(C.Value), C.Text) << C.Value;
}

TEST(TTypeHelpers, ChooseExchangeAndCompare) {
    EXPECT_EQ(TType<int>::IfElse(true, 1, 2), 1);
    EXPECT_EQ(TType<int>::IfElse(false, 1, 2), 2);

    int A = 3, B = 9;
    TType<int>::Switch(A, B);
    EXPECT_EQ(A, 9);
    EXPECT_EQ(B, 3);
    TType<int>::SwitchPointer(&A, &B);
    EXPECT_EQ(A, 3);
    EXPECT_EQ(B, 9);
    TType<int>::SwitchPointer(&A, nullptr);
    EXPECT_EQ(A, 3);

    EXPECT_EQ(TType<int>::Compare(1, 2), -1);
    EXPECT_EQ(TType<int>::Compare(2, 2), 0);
    EXPECT_EQ(TType<int>::Compare(3, 2), 1);
}

// ---------------------------------------------------------------------------------------------------------------

class TThemed : public TComponent, public Orvex::Linker::IFXComponent, public Orvex::Linker::IFXControl {
    PLATFORM_CLASS_NO_PROPERTIES(TThemed, TComponent)
public:
    TThemed() : TComponent(nullptr) {}
    void UpdateTheme(bool UpdateChildren) override { ++Updates; }
    bool IsContainer() const override { return true; }
    TColor Background() const override { return 0x123456; }
    void Redraw() override {}
    int Updates = 0;
};

TEST(Interfaces, SupportsFindsImplementedInterfacesThroughAnyBase) {
    TThemed Themed;
    TComponent Plain(nullptr);
    Platform::Classes::TObject* AsObject = &Themed;

    Orvex::Linker::IFXComponent* Component = Orvex::Linker::Supports<Orvex::Linker::IFXComponent>(AsObject);
    ASSERT_NE(Component, nullptr);
    Component->UpdateTheme(true);
    EXPECT_EQ(Themed.Updates, 1);

    const auto* Control =
        Orvex::Linker::Supports<Orvex::Linker::IFXControl>(static_cast<const Platform::Classes::TPersistent*>(&Themed));
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control->Background(), 0x123456u);

    EXPECT_EQ(Orvex::Linker::Supports<Orvex::Linker::IFXComponent>(&Plain), nullptr);
    EXPECT_EQ(Orvex::Linker::Supports<Orvex::Linker::IFXControl>(static_cast<TComponent*>(nullptr)), nullptr);
}

}  // namespace
