#include "Orvex.Colors.h"

#include <algorithm>

#include "Platform.TypInfo.h"

namespace Orvex::Colors {

using Platform::Graphics::ColorToRGB;
using Platform::Graphics::GetBlue;
using Platform::Graphics::GetGreen;
using Platform::Graphics::GetRed;
using Platform::Graphics::MakeColor;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

uint8_t ClampChannel(int Value) {
    return uint8_t(std::clamp(Value, 0, 255));
}

int BlendChannel(int A, int B, int Amount) {
    // C++ integer division truncates towards zero, as the rule asks.
    return A + Amount * (B - A) / 255;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

TColor ChangeColorLight(TColor Color, int Amount) {
    // Any amount beyond 255 either way already takes every channel to its end; clamping it first keeps the sums
    // from overflowing for amounts near the integer limits.
    const int Step = std::clamp(Amount, -255, 255);
    const TColor RGB = ColorToRGB(Color);
    return MakeColor(ClampChannel(GetRed(RGB) + Step), ClampChannel(GetGreen(RGB) + Step),
                     ClampChannel(GetBlue(RGB) + Step));
}

int GetColorAverage(TColor Color) {
    return (int(GetRed(Color)) + GetGreen(Color) + GetBlue(Color)) / 3;
}

TColor ColorToGrayscale(TColor Color) {
    const TColor RGB = ColorToRGB(Color);
    const uint8_t Grey = uint8_t((int(GetRed(RGB)) + GetGreen(RGB) + GetBlue(RGB)) / 3);
    return MakeColor(Grey, Grey, Grey);
}

TColor GetContrastBackground(TColor Color) {
    return GetColorAverage(Color) <= 150 ? DefaultLightBackground : DefaultDarkBackground;
}

TColor ColorBlend(TColor A, TColor B, int Amount) {
    Amount = std::clamp(Amount, 0, 255);
    const TColor From = ColorToRGB(A);
    const TColor To = ColorToRGB(B);
    return MakeColor(ClampChannel(BlendChannel(GetRed(From), GetRed(To), Amount)),
                     ClampChannel(BlendChannel(GetGreen(From), GetGreen(To), Amount)),
                     ClampChannel(BlendChannel(GetBlue(From), GetBlue(To), Amount)));
}

FXTitleBarColors GetTitleBarColors(TColor Background, TColor Foreground) {
    const int E = GetColorAverage(Foreground) >= 100 ? -30 : 30;
    const int P = GetColorAverage(Background) >= 100 ? -30 : 30;
    FXTitleBarColors C{};
    C.BackgroundColor = Background;
    C.InactiveBackgroundColor = Background;
    C.ButtonBackgroundColor = Background;
    C.ButtonInactiveBackgroundColor = Background;
    C.ButtonHoverBackgroundColor = ChangeColorLight(Background, E / 2);
    C.ButtonPressedBackgroundColor = ChangeColorLight(Background, P);
    C.ForegroundColor = Foreground;
    C.ButtonForegroundColor = Foreground;
    C.ButtonHoverForegroundColor = ChangeColorLight(Foreground, E / 2);
    C.InactiveForegroundColor = ChangeColorLight(Foreground, E);
    C.ButtonInactiveForegroundColor = C.InactiveForegroundColor;
    C.ButtonPressedForegroundColor = C.InactiveForegroundColor;
    return C;
}

// ---------------------------------------------------------------------------------------------------------------

void FXPersistentColor::Assign(const TPersistent* Source) {
    const auto* From = dynamic_cast<const FXPersistentColor*>(Source);
    if (!From) {
        TPersistent::Assign(Source);
        return;
    }
    if (From == this)
        return;
    // Every copied colour would repaint the owner; one repaint after the whole copy shows the same result.
    ++FHoldNotify;
    try {
        Platform::TypInfo::AssignPublishedProps(this, From);
    } catch (...) {
        --FHoldNotify;
        FNotifyPending = false;
        throw;
    }
    --FHoldNotify;
    if (FHoldNotify == 0 && FNotifyPending) {
        FNotifyPending = false;
        UpdateOwner();
    }
}

void FXPersistentColor::SetEnabled(bool Value) {
    if (Value == FEnable)
        return;
    FEnable = Value;
    UpdateOwner();
}

void FXPersistentColor::UpdateOwner() {
    if (FHoldNotify > 0) {
        FNotifyPending = true;
        return;
    }
    auto* Target = Linker::Supports<Linker::IFXComponent>(Owner);
    if (!Target)
        return;
    // A component being read from a stream gets its theme once it is loaded; one being destroyed must not be
    // called back into.
    if (const auto* Component = dynamic_cast<const Platform::Classes::TComponent*>(Owner))
        if (Component->IsReading() || Component->IsDestroying())
            return;
    Target->UpdateTheme(true);
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXColorSets::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<FXColorSets>()
            .Property(L"Enabled", &FXColorSets::Enabled, &FXColorSets::SetEnabled)
            .Default(false)
            .Property(L"Accent", &FXColorSets::Accent, &FXColorSets::SetAccent)
            .Property(L"LightBackGround", &FXColorSets::LightBackGround, &FXColorSets::SetLightBackGround)
            .Property(L"LightForeGround", &FXColorSets::LightForeGround, &FXColorSets::SetLightForeGround)
            .Property(L"DarkBackGround", &FXColorSets::DarkBackGround, &FXColorSets::SetDarkBackGround)
            .Property(L"DarkForeGround", &FXColorSets::DarkForeGround, &FXColorSets::SetDarkForeGround));
    return Info;
}

FXColorSets::FXColorSets(bool FocusControl) {
    SetDefaults(FocusControl);
}

FXColorSets::FXColorSets(TPersistent* AOwner, bool FocusControl) : FXPersistentColor(AOwner) {
    SetDefaults(FocusControl);
}

void FXColorSets::SetDefaults(bool FocusControl) {
    FLightBackGround = FocusControl ? DefaultLightFocusBackground : DefaultLightBackground;
    FDarkBackGround = FocusControl ? DefaultDarkFocusBackground : DefaultDarkBackground;
}

void FXColorSets::SetAccent(TColor Value) {
    FAccent = Value;
    UpdateOwner();
}

void FXColorSets::SetLightBackGround(TColor Value) {
    FLightBackGround = Value;
    UpdateOwner();
}

void FXColorSets::SetLightForeGround(TColor Value) {
    FLightForeground = Value;
    UpdateOwner();
}

void FXColorSets::SetDarkBackGround(TColor Value) {
    FDarkBackGround = Value;
    UpdateOwner();
}

void FXColorSets::SetDarkForeGround(TColor Value) {
    FDarkForeground = Value;
    UpdateOwner();
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXCompleteColorSets::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<FXCompleteColorSets>()
                                     .Property(L"LightBackGroundInterior",
                                               &FXCompleteColorSets::LightBackGroundInterior,
                                               &FXCompleteColorSets::SetLightBackGroundInterior)
                                     .Property(L"DarkBackGroundInterior", &FXCompleteColorSets::DarkBackGroundInterior,
                                               &FXCompleteColorSets::SetDarkBackGroundInterior));
    return Info;
}

void FXCompleteColorSets::SetLightBackGroundInterior(TColor Value) {
    FLightBackGroundInterior = Value;
    UpdateOwner();
}

void FXCompleteColorSets::SetDarkBackGroundInterior(TColor Value) {
    FDarkBackGroundInterior = Value;
    UpdateOwner();
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// Publishes the indexed colours of a state set under Names, in index order.
template <class T, size_t N>
void AddIndexedColors(TClassInfoBuilder<T>& Builder, const wchar_t* const (&Names)[N]) {
    for (size_t I = 0; I < N; ++I) {
        const int Index = int(I);
        Builder.Property(
            Names[I], [Index](T& Set) { return Set.ColorByIndex(Index); },
            [Index](T& Set, TColor Value) { Set.SetColorByIndex(Index, Value); });
    }
}

constexpr const wchar_t* StateSetsNames[] = {L"LightBackgroundNone", L"LightBackgroundHover", L"LightBackgroundPress",
                                             L"LightForeGroundNone", L"LightForeGroundHover", L"LightForeGroundPress",
                                             L"DarkBackGroundNone",  L"DarkBackGroundHover",  L"DarkBackGroundPress",
                                             L"DarkForeGroundNone",  L"DarkForeGroundHover",  L"DarkForeGroundPress"};

constexpr const wchar_t* SingleStateSetsNames[] = {L"LightNone", L"LightHover", L"LightPress",
                                                   L"DarkNone",  L"DarkHover",  L"DarkPress"};

constexpr const wchar_t* StateSetNames[] = {L"BackgroundNone", L"BackgroundHover", L"BackgroundPress",
                                            L"ForeGroundNone", L"ForeGroundHover", L"ForeGroundPress"};

int StateIndex(FXControlState State) {
    return int(State);
}

}  // namespace

const TClassInfo& FXColorStateSets::StaticClassInfo() {
    static const TClassInfo Info([] {
        TClassInfoBuilder<FXColorStateSets> Builder;
        Builder.Property(L"Enabled", &FXColorStateSets::Enabled, &FXColorStateSets::SetEnabled)
            .Default(false)
            .Property(L"Accent", &FXColorStateSets::Accent, &FXColorStateSets::SetAccent);
        AddIndexedColors(Builder, StateSetsNames);
        return Builder;
    }());
    return Info;
}

TColor* FXColorStateSets::Field(int Index) noexcept {
    TColor* const Fields[ColorCount] = {&FLightBackGroundNone, &FLightBackGroundHover, &FLightBackGroundPress,
                                        &FLightForeGroundNone, &FLightForeGroundHover, &FLightForeGroundPress,
                                        &FDarkBackGroundNone,  &FDarkBackGroundHover,  &FDarkBackGroundPress,
                                        &FDarkForeGroundNone,  &FDarkForeGroundHover,  &FDarkForeGroundPress};
    return Index >= 0 && Index < ColorCount ? Fields[Index] : nullptr;
}

TColor FXColorStateSets::ColorByIndex(int Index) const noexcept {
    const TColor* F = const_cast<FXColorStateSets*>(this)->Field(Index);
    return F ? *F : 0;
}

void FXColorStateSets::SetColorByIndex(int Index, TColor Value) {
    TColor* F = Field(Index);
    if (!F)
        return;
    *F = Value;
    UpdateOwner();
}

TColor FXColorStateSets::GetColor(bool DarkTheme, bool Foreground, FXControlState State) const noexcept {
    return ColorByIndex((DarkTheme ? (Foreground ? 9 : 6) : (Foreground ? 3 : 0)) + StateIndex(State));
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXSingleColorStateSets::StaticClassInfo() {
    static const TClassInfo Info([] {
        TClassInfoBuilder<FXSingleColorStateSets> Builder;
        Builder.Property(L"Enabled", &FXSingleColorStateSets::Enabled, &FXSingleColorStateSets::SetEnabled)
            .Default(false)
            .Property(L"Accent", &FXSingleColorStateSets::Accent, &FXSingleColorStateSets::SetAccent);
        AddIndexedColors(Builder, SingleStateSetsNames);
        return Builder;
    }());
    return Info;
}

TColor* FXSingleColorStateSets::Field(int Index) noexcept {
    TColor* const Fields[ColorCount] = {&FLightNone, &FLightHover, &FLightPress, &FDarkNone, &FDarkHover, &FDarkPress};
    return Index >= 0 && Index < ColorCount ? Fields[Index] : nullptr;
}

TColor FXSingleColorStateSets::ColorByIndex(int Index) const noexcept {
    const TColor* F = const_cast<FXSingleColorStateSets*>(this)->Field(Index);
    return F ? *F : 0;
}

void FXSingleColorStateSets::SetColorByIndex(int Index, TColor Value) {
    TColor* F = Field(Index);
    if (!F)
        return;
    *F = Value;
    UpdateOwner();
}

TColor FXSingleColorStateSets::GetColor(bool DarkTheme, FXControlState State) const noexcept {
    return ColorByIndex((DarkTheme ? 3 : 0) + StateIndex(State));
}

void FXSingleColorStateSets::SetLightColor(TColor None, TColor Hover, TColor Press) {
    FLightNone = None;
    FLightHover = Hover;
    FLightPress = Press;
    UpdateOwner();
}

void FXSingleColorStateSets::SetDarkColor(TColor None, TColor Hover, TColor Press) {
    FDarkNone = None;
    FDarkHover = Hover;
    FDarkPress = Press;
    UpdateOwner();
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXColorSet::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<FXColorSet>()
                                     .Property(L"Accent", &FXColorSet::Accent, &FXColorSet::SetAccent)
                                     .Property(L"BackGround", &FXColorSet::BackGround, &FXColorSet::SetBackGround)
                                     .Property(L"ForeGround", &FXColorSet::ForeGround, &FXColorSet::SetForeGround));
    return Info;
}

FXColorSet::FXColorSet(const FXColorSets& Colors, bool DarkColor) {
    FXColorSet::LoadFrom(Colors, DarkColor);
}

FXColorSet::FXColorSet(TPersistent* AOwner, const FXColorSets& Colors, bool DarkColor) : FXPersistentColor(AOwner) {
    FXColorSet::LoadFrom(Colors, DarkColor);
}

void FXColorSet::LoadFrom(const FXColorSets& Colors, bool DarkColor) {
    FAccent = Colors.Accent();
    FBackGround = Colors.BackGround(DarkColor);
    FForeground = Colors.ForeGround(DarkColor);
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXCompleteColorSet::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<FXCompleteColorSet>().Property(
        L"BackGroundInterior", &FXCompleteColorSet::BackGroundInterior, &FXCompleteColorSet::SetBackGroundInterior));
    return Info;
}

FXCompleteColorSet::FXCompleteColorSet(const FXCompleteColorSets& Colors, bool DarkColor) {
    FXCompleteColorSet::LoadFrom(Colors, DarkColor);
}

FXCompleteColorSet::FXCompleteColorSet(TPersistent* AOwner, const FXCompleteColorSets& Colors, bool DarkColor)
    : FXColorSet(AOwner) {
    FXCompleteColorSet::LoadFrom(Colors, DarkColor);
}

void FXCompleteColorSet::LoadFrom(const FXColorSets& Colors, bool DarkColor) {
    FXColorSet::LoadFrom(Colors, DarkColor);
    if (const auto* Complete = dynamic_cast<const FXCompleteColorSets*>(&Colors))
        FBackGroundInterior = Complete->BackGroundInterior(DarkColor);
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXColorStateSet::StaticClassInfo() {
    static const TClassInfo Info([] {
        TClassInfoBuilder<FXColorStateSet> Builder;
        Builder.Property(L"Enabled", &FXColorStateSet::Enabled, &FXColorStateSet::SetEnabled)
            .Default(false)
            .Property(L"Accent", &FXColorStateSet::Accent, &FXColorStateSet::SetAccent);
        AddIndexedColors(Builder, StateSetNames);
        return Builder;
    }());
    return Info;
}

FXColorStateSet::FXColorStateSet(const FXColorStateSets& AFrom, bool DarkColor) {
    LoadFrom(AFrom, DarkColor);
}

void FXColorStateSet::LoadFrom(const FXColorStateSets& AFrom, bool DarkColor) {
    FAccent = AFrom.Accent();
    const int First = DarkColor ? 6 : 0;
    for (int I = 0; I < ColorCount; ++I)
        *Field(I) = AFrom.ColorByIndex(First + I);
}

TColor* FXColorStateSet::Field(int Index) noexcept {
    TColor* const Fields[ColorCount] = {&FBackGroundNone, &FBackGroundHover, &FBackGroundPress,
                                        &FForeGroundNone, &FForeGroundHover, &FForeGroundPress};
    return Index >= 0 && Index < ColorCount ? Fields[Index] : nullptr;
}

TColor FXColorStateSet::ColorByIndex(int Index) const noexcept {
    const TColor* F = const_cast<FXColorStateSet*>(this)->Field(Index);
    return F ? *F : 0;
}

void FXColorStateSet::SetColorByIndex(int Index, TColor Value) noexcept {
    if (TColor* F = Field(Index))
        *F = Value;
}

TColor FXColorStateSet::GetColor(bool Foreground, FXControlState State) const noexcept {
    return ColorByIndex((Foreground ? 3 : 0) + StateIndex(State));
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXSingleColorStateSet::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<FXSingleColorStateSet>()
            .Property(L"Enabled", &FXSingleColorStateSet::Enabled, &FXSingleColorStateSet::SetEnabled)
            .Default(false)
            .Property(L"Accent", &FXSingleColorStateSet::Accent, &FXSingleColorStateSet::SetAccent)
            .Property(L"None", &FXSingleColorStateSet::None, &FXSingleColorStateSet::SetNone)
            .Property(L"Hover", &FXSingleColorStateSet::Hover, &FXSingleColorStateSet::SetHover)
            .Property(L"Press", &FXSingleColorStateSet::Press, &FXSingleColorStateSet::SetPress));
    return Info;
}

FXSingleColorStateSet::FXSingleColorStateSet(TColor ANone, TColor AHover, TColor APress) {
    LoadColors(ANone, AHover, APress);
}

FXSingleColorStateSet::FXSingleColorStateSet(const FXSingleColorStateSets& Colors, bool DarkTheme) {
    LoadColors(Colors, DarkTheme);
}

void FXSingleColorStateSet::LoadColors(const FXSingleColorStateSets& Colors, bool DarkTheme) {
    FNone = Colors.GetColor(DarkTheme, FXControlState::None);
    FHover = Colors.GetColor(DarkTheme, FXControlState::Hover);
    FPress = Colors.GetColor(DarkTheme, FXControlState::Press);
}

void FXSingleColorStateSet::LoadColors(TColor ANone, TColor AHover, TColor APress) noexcept {
    FNone = ANone;
    FHover = AHover;
    FPress = APress;
}

void FXSingleColorStateSet::CopyFrom(const FXSingleColorStateSet& FromSet) noexcept {
    FAccent = FromSet.FAccent;
    FNone = FromSet.FNone;
    FHover = FromSet.FHover;
    FPress = FromSet.FPress;
}

TColor FXSingleColorStateSet::GetColor(FXControlState AState) const noexcept {
    switch (AState) {
        case FXControlState::Hover:
            return FHover;
        case FXControlState::Press:
            return FPress;
        default:
            return FNone;
    }
}

void FXSingleColorStateSet::SetStateColor(int Index, TColor Value) noexcept {
    switch (Index) {
        case 0:
            FNone = Value;
            break;
        case 1:
            FHover = Value;
            break;
        case 2:
            FPress = Value;
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------------------------

TColor GetColorOfKind(const FXColorSet& Colors, int Kind) {
    switch (Kind) {
        case ColorKindAccent:
            return Colors.Accent();
        case ColorKindForeground:
            return Colors.ForeGround();
        case ColorKindBackground:
            return Colors.BackGround();
        case ColorKindBackgroundInterior:
            if (const auto* Complete = dynamic_cast<const FXCompleteColorSet*>(&Colors))
                return Complete->BackGroundInterior();
            return 0;
        default:
            return 0;
    }
}

TColor GetColorOfKind(const FXColorSets& Colors, int Kind, bool DarkTheme) {
    switch (Kind) {
        case ColorKindAccent:
            return Colors.Accent();
        case ColorKindForeground:
            return Colors.ForeGround(DarkTheme);
        case ColorKindBackground:
            return Colors.BackGround(DarkTheme);
        case ColorKindBackgroundInterior:
            if (const auto* Complete = dynamic_cast<const FXCompleteColorSets*>(&Colors))
                return Complete->BackGroundInterior(DarkTheme);
            return 0;
        default:
            return 0;
    }
}

}  // namespace Orvex::Colors
