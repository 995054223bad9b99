#pragma once
// Colour sets, the persistent objects that hold every colour a control paints with (for the light and the dark
// theme, or resolved for one of them), and the colour arithmetic that derives hover, press and disabled shades.

#include <cstdint>

#include "Orvex.Linker.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.Graphics.h"

namespace Orvex::Colors {

using Orvex::Types::FXControlState;
using Orvex::Types::TColor;
using Platform::Classes::TPersistent;

// Colours are TColor values, 0x00BBGGRR. Where the arithmetic needs channels, system colour constants (high byte
// 0xFF) are first turned into their current RGB value (ColorToRGB); results never carry a high byte.

// ---------------------------------------------------------------------------------------------------------------
// Colour arithmetic.

// Amount (may be negative) added to each of red, green and blue, each clamped to 0..255.
// ChangeColorLight(0xD47800, 50) == 0xFFAA32.
TColor ChangeColorLight(TColor Color, int Amount);
// (red + green + blue) div 3 of the value's low three bytes as they are: no system-colour conversion.
int GetColorAverage(TColor Color);
// The grey g * 0x010101 of g = (red + green + blue) div 3.
TColor ColorToGrayscale(TColor Color);
// A background that text of Color stands out on: 0xF3F3F3 when GetColorAverage(Color) <= 150 (a dark colour),
// else 0x202020.
TColor GetContrastBackground(TColor Color);
// Each channel A + Amount * (B - A) div 255 (the division truncating towards zero); Amount is taken within
// 0..255, so 0 gives A and 255 gives B. Both colours are resolved to RGB first.
TColor ColorBlend(TColor A, TColor B, int Amount);

// The colours of a framework form's platform title bar for a background and a foreground. With
// E = -30 when GetColorAverage(Foreground) >= 100, else +30, and P = -30 when GetColorAverage(Background) >= 100,
// else +30. The form unit writes them into its title bar (ApplyTitleBarColors of the forms).
struct FXTitleBarColors {
    TColor BackgroundColor;                // Background
    TColor InactiveBackgroundColor;        // Background
    TColor ButtonBackgroundColor;          // Background
    TColor ButtonInactiveBackgroundColor;  // Background
    TColor ButtonHoverBackgroundColor;     // ChangeColorLight(Background, E div 2)
    TColor ButtonPressedBackgroundColor;   // ChangeColorLight(Background, P)
    TColor ForegroundColor;                // Foreground
    TColor ButtonForegroundColor;          // Foreground
    TColor ButtonHoverForegroundColor;     // ChangeColorLight(Foreground, E div 2)
    TColor InactiveForegroundColor;        // ChangeColorLight(Foreground, E)
    TColor ButtonInactiveForegroundColor;  // ChangeColorLight(Foreground, E)
    TColor ButtonPressedForegroundColor;   // ChangeColorLight(Foreground, E)
};
FXTitleBarColors GetTitleBarColors(TColor Background, TColor Foreground);

// ---------------------------------------------------------------------------------------------------------------
// Default colours.
inline constexpr TColor DefaultAccentColor = 0xD47800;           // RGB (0, 120, 212)
inline constexpr TColor DefaultLightBackground = 0xF3F3F3;       // RGB (243, 243, 243)
inline constexpr TColor DefaultDarkBackground = 0x202020;        // RGB (32, 32, 32)
inline constexpr TColor DefaultLightFocusBackground = 0xFBFBFB;  // RGB (251, 251, 251), also the light interior
inline constexpr TColor DefaultDarkFocusBackground = 0x2B2B2B;   // RGB (43, 43, 43), also the dark interior
inline constexpr TColor DefaultLightForeground = 0x1B1B1A;       // RGB (26, 27, 27)
inline constexpr TColor DefaultDarkForeground = 0xFFFFFF;

// ---------------------------------------------------------------------------------------------------------------
// The base of every colour set.
//
// Owner notification: the notifying setters (see each class) call the owner's IFXComponent::UpdateTheme(true),
// unless the owner does not implement IFXComponent or, being a component, is being read from a stream or
// destroyed. The call happens at once, inside the setter: an owner that changes its own sets while it is still
// being constructed must be ready for UpdateTheme by then (or make the changes before it passes itself as owner).
//
// Assign(Source): from another colour set of any class, every published property that this set publishes under
// the same name is copied (the others are left alone); the owner is notified once at the end if any notifying
// setter ran. From anything else: the platform's Assign (EConvertError).
class FXPersistentColor : public TPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(FXPersistentColor, TPersistent)
public:
    FXPersistentColor() = default;
    // The owner is the control (or other object) the set belongs to; not owned.
    explicit FXPersistentColor(TPersistent* AOwner) : Owner(AOwner) {}

    void Assign(const TPersistent* Source) override;
    TPersistent* GetOwner() const override { return Owner; }

    // Published as Enabled by the sets that have it; on custom colour sets it switches the custom colours on.
    // Notifies the owner only when the value changes.
    bool Enabled() const noexcept { return FEnable; }
    void SetEnabled(bool Value);

protected:
    // What a notifying setter calls after storing its value.
    void UpdateOwner();

    TPersistent* Owner = nullptr;  // not owned
    bool FEnable = false;

private:
    int FHoldNotify = 0;
    bool FNotifyPending = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Plural sets: a light and a dark value of each colour. Every setter of these notifies the owner, even when the
// value stays the same (Enabled only on a change); Accent of the two state sets is a plain field.

// Published: Enabled, Accent, LightBackGround, LightForeGround, DarkBackGround, DarkForeGround.
class FXColorSets : public FXPersistentColor {
    PLATFORM_CLASS(FXColorSets, FXPersistentColor)
public:
    // FocusControl selects the lighter backgrounds of controls that take the keyboard focus: light 0xFBFBFB and
    // dark 0x2B2B2B instead of 0xF3F3F3 and 0x202020. Accent 0xD47800, foregrounds 0x1B1B1A and white.
    explicit FXColorSets(bool FocusControl = false);
    explicit FXColorSets(TPersistent* AOwner, bool FocusControl = false);

    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor Value);
    TColor LightBackGround() const noexcept { return FLightBackGround; }
    void SetLightBackGround(TColor Value);
    TColor LightForeGround() const noexcept { return FLightForeground; }
    void SetLightForeGround(TColor Value);
    TColor DarkBackGround() const noexcept { return FDarkBackGround; }
    void SetDarkBackGround(TColor Value);
    TColor DarkForeGround() const noexcept { return FDarkForeground; }
    void SetDarkForeGround(TColor Value);

    // The background or foreground of one theme.
    TColor BackGround(bool DarkTheme) const noexcept { return DarkTheme ? FDarkBackGround : FLightBackGround; }
    TColor ForeGround(bool DarkTheme) const noexcept { return DarkTheme ? FDarkForeground : FLightForeground; }

protected:
    TColor FAccent = DefaultAccentColor;
    TColor FLightBackGround = DefaultLightBackground;
    TColor FLightForeground = DefaultLightForeground;
    TColor FDarkBackGround = DefaultDarkBackground;
    TColor FDarkForeground = DefaultDarkForeground;

private:
    void SetDefaults(bool FocusControl);
};

// Adds the interiors: the background of an element inside a control (an input field, a panel's content area),
// one step lighter than the form background. Published: those of FXColorSets, LightBackGroundInterior,
// DarkBackGroundInterior. Defaults: those of FXColorSets(false), interiors 0xFBFBFB and 0x2B2B2B.
class FXCompleteColorSets : public FXColorSets {
    PLATFORM_CLASS(FXCompleteColorSets, FXColorSets)
public:
    FXCompleteColorSets() = default;
    explicit FXCompleteColorSets(TPersistent* AOwner) : FXColorSets(AOwner, false) {}

    TColor LightBackGroundInterior() const noexcept { return FLightBackGroundInterior; }
    void SetLightBackGroundInterior(TColor Value);
    TColor DarkBackGroundInterior() const noexcept { return FDarkBackGroundInterior; }
    void SetDarkBackGroundInterior(TColor Value);

    TColor BackGroundInterior(bool DarkTheme) const noexcept {
        return DarkTheme ? FDarkBackGroundInterior : FLightBackGroundInterior;
    }

protected:
    TColor FLightBackGroundInterior = DefaultLightFocusBackground;
    TColor FDarkBackGroundInterior = DefaultDarkFocusBackground;
};

// Background and foreground for each interaction state, light and dark. The twelve state colours have indexes
// 0..11 in the order LightBackgroundNone, LightBackgroundHover, LightBackgroundPress, LightForeGroundNone,
// LightForeGroundHover, LightForeGroundPress, DarkBackGroundNone ... DarkForeGroundPress; those are also their
// published names (after Enabled and Accent).
// Defaults: light backgrounds 0x8B8B8B / 0x9F9F9F / 0x757575, light foregrounds 0x1B1B1B / 0x1B1B1B / 0x878787,
// dark backgrounds 0xA29F9D / 0xB7B5B3 / 0x8D8987, dark foregrounds white / white / 0xCECECE, accent 0xD47800.
// The owner-taking constructor applies the same defaults; a form file overrides them.
class FXColorStateSets : public FXPersistentColor {
    PLATFORM_CLASS(FXColorStateSets, FXPersistentColor)
public:
    static constexpr int ColorCount = 12;

    FXColorStateSets() = default;
    explicit FXColorStateSets(TPersistent* AOwner) : FXPersistentColor(AOwner) {}

    // Plain field: no notification.
    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor Value) noexcept { FAccent = Value; }

    // Index 0..11 as above; 0 for an index outside, and writing one does nothing.
    TColor ColorByIndex(int Index) const noexcept;
    void SetColorByIndex(int Index, TColor Value);

    // The colour of index (DarkTheme ? (Foreground ? 9 : 6) : (Foreground ? 3 : 0)) + State.
    TColor GetColor(bool DarkTheme, bool Foreground, FXControlState State) const noexcept;

    TColor LightBackgroundNone() const noexcept { return FLightBackGroundNone; }
    TColor LightBackgroundHover() const noexcept { return FLightBackGroundHover; }
    TColor LightBackgroundPress() const noexcept { return FLightBackGroundPress; }
    TColor LightForeGroundNone() const noexcept { return FLightForeGroundNone; }
    TColor LightForeGroundHover() const noexcept { return FLightForeGroundHover; }
    TColor LightForeGroundPress() const noexcept { return FLightForeGroundPress; }
    TColor DarkBackGroundNone() const noexcept { return FDarkBackGroundNone; }
    TColor DarkBackGroundHover() const noexcept { return FDarkBackGroundHover; }
    TColor DarkBackGroundPress() const noexcept { return FDarkBackGroundPress; }
    TColor DarkForeGroundNone() const noexcept { return FDarkForeGroundNone; }
    TColor DarkForeGroundHover() const noexcept { return FDarkForeGroundHover; }
    TColor DarkForeGroundPress() const noexcept { return FDarkForeGroundPress; }
    void SetLightBackgroundNone(TColor Value) { SetColorByIndex(0, Value); }
    void SetLightBackgroundHover(TColor Value) { SetColorByIndex(1, Value); }
    void SetLightBackgroundPress(TColor Value) { SetColorByIndex(2, Value); }
    void SetLightForeGroundNone(TColor Value) { SetColorByIndex(3, Value); }
    void SetLightForeGroundHover(TColor Value) { SetColorByIndex(4, Value); }
    void SetLightForeGroundPress(TColor Value) { SetColorByIndex(5, Value); }
    void SetDarkBackGroundNone(TColor Value) { SetColorByIndex(6, Value); }
    void SetDarkBackGroundHover(TColor Value) { SetColorByIndex(7, Value); }
    void SetDarkBackGroundPress(TColor Value) { SetColorByIndex(8, Value); }
    void SetDarkForeGroundNone(TColor Value) { SetColorByIndex(9, Value); }
    void SetDarkForeGroundHover(TColor Value) { SetColorByIndex(10, Value); }
    void SetDarkForeGroundPress(TColor Value) { SetColorByIndex(11, Value); }

protected:
    TColor FAccent = DefaultAccentColor;
    TColor FLightBackGroundNone = 0x8B8B8B;
    TColor FLightBackGroundHover = 0x9F9F9F;
    TColor FLightBackGroundPress = 0x757575;
    TColor FLightForeGroundNone = 0x1B1B1B;
    TColor FLightForeGroundHover = 0x1B1B1B;
    TColor FLightForeGroundPress = 0x878787;
    TColor FDarkBackGroundNone = 0xA29F9D;
    TColor FDarkBackGroundHover = 0xB7B5B3;
    TColor FDarkBackGroundPress = 0x8D8987;
    TColor FDarkForeGroundNone = 0xFFFFFF;
    TColor FDarkForeGroundHover = 0xFFFFFF;
    TColor FDarkForeGroundPress = 0xCECECE;

private:
    TColor* Field(int Index) noexcept;
};

// One colour for each interaction state, light and dark. Indexes 0..5: LightNone, LightHover, LightPress,
// DarkNone, DarkHover, DarkPress (also the published names, after Enabled and Accent).
// Defaults: light 0x8B8B8B / 0x9F9F9F / 0x757575, dark 0xA29F9D / 0xB7B5B3 / 0x8D8987, accent 0xD47800; the
// owner-taking constructor applies them too.
class FXSingleColorStateSets : public FXPersistentColor {
    PLATFORM_CLASS(FXSingleColorStateSets, FXPersistentColor)
public:
    static constexpr int ColorCount = 6;

    FXSingleColorStateSets() = default;
    explicit FXSingleColorStateSets(TPersistent* AOwner) : FXPersistentColor(AOwner) {}

    // Plain field: no notification.
    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor Value) noexcept { FAccent = Value; }

    TColor ColorByIndex(int Index) const noexcept;
    void SetColorByIndex(int Index, TColor Value);
    // The colour of index (DarkTheme ? 3 : 0) + State.
    TColor GetColor(bool DarkTheme, FXControlState State) const noexcept;

    // The three colours of one theme at once; the owner is notified once.
    void SetLightColor(TColor None, TColor Hover, TColor Press);
    void SetDarkColor(TColor None, TColor Hover, TColor Press);

    TColor LightNone() const noexcept { return FLightNone; }
    TColor LightHover() const noexcept { return FLightHover; }
    TColor LightPress() const noexcept { return FLightPress; }
    TColor DarkNone() const noexcept { return FDarkNone; }
    TColor DarkHover() const noexcept { return FDarkHover; }
    TColor DarkPress() const noexcept { return FDarkPress; }
    void SetLightNone(TColor Value) { SetColorByIndex(0, Value); }
    void SetLightHover(TColor Value) { SetColorByIndex(1, Value); }
    void SetLightPress(TColor Value) { SetColorByIndex(2, Value); }
    void SetDarkNone(TColor Value) { SetColorByIndex(3, Value); }
    void SetDarkHover(TColor Value) { SetColorByIndex(4, Value); }
    void SetDarkPress(TColor Value) { SetColorByIndex(5, Value); }

protected:
    TColor FAccent = DefaultAccentColor;
    TColor FLightNone = 0x8B8B8B;
    TColor FLightHover = 0x9F9F9F;
    TColor FLightPress = 0x757575;
    TColor FDarkNone = 0xA29F9D;
    TColor FDarkHover = 0xB7B5B3;
    TColor FDarkPress = 0x8D8987;

private:
    TColor* Field(int Index) noexcept;
};

// ---------------------------------------------------------------------------------------------------------------
// Singular sets: the colours of one theme, what a control paints with. Their colours are plain fields (no owner
// notification); Enabled, where published, notifies like everywhere else.

// Published: Accent, BackGround, ForeGround. Defaults: accent 0xD47800, background and foreground 0 (black).
class FXColorSet : public FXPersistentColor {
    PLATFORM_CLASS(FXColorSet, FXPersistentColor)
public:
    FXColorSet() = default;
    explicit FXColorSet(TPersistent* AOwner) : FXPersistentColor(AOwner) {}
    FXColorSet(const FXColorSets& Colors, bool DarkColor);
    FXColorSet(TPersistent* AOwner, const FXColorSets& Colors, bool DarkColor);

    // Accent := Colors.Accent; BackGround and ForeGround := the dark or the light pair. A complete set loading
    // from a complete plural set takes the interior too.
    virtual void LoadFrom(const FXColorSets& Colors, bool DarkColor);
    virtual void UpdateSource() {}

    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor Value) noexcept { FAccent = Value; }
    TColor BackGround() const noexcept { return FBackGround; }
    void SetBackGround(TColor Value) noexcept { FBackGround = Value; }
    TColor ForeGround() const noexcept { return FForeground; }
    void SetForeGround(TColor Value) noexcept { FForeground = Value; }

protected:
    TColor FAccent = DefaultAccentColor;
    TColor FBackGround = 0;
    TColor FForeground = 0;
};

// Adds BackGroundInterior (published; default 0).
class FXCompleteColorSet : public FXColorSet {
    PLATFORM_CLASS(FXCompleteColorSet, FXColorSet)
public:
    FXCompleteColorSet() = default;
    explicit FXCompleteColorSet(TPersistent* AOwner) : FXColorSet(AOwner) {}
    FXCompleteColorSet(const FXCompleteColorSets& Colors, bool DarkColor);
    FXCompleteColorSet(TPersistent* AOwner, const FXCompleteColorSets& Colors, bool DarkColor);

    // As FXColorSet, plus BackGroundInterior := the dark or light interior when Colors is a complete set (from a
    // plain FXColorSets the interior stays as it is).
    void LoadFrom(const FXColorSets& Colors, bool DarkColor) override;
    void UpdateSource() override {}

    TColor BackGroundInterior() const noexcept { return FBackGroundInterior; }
    void SetBackGroundInterior(TColor Value) noexcept { FBackGroundInterior = Value; }

protected:
    TColor FBackGroundInterior = 0;
};

// Background and foreground for each state, one theme. Indexes 0..5: BackgroundNone, BackgroundHover,
// BackgroundPress, ForeGroundNone, ForeGroundHover, ForeGroundPress (published after Enabled and Accent).
// All colours default to 0.
class FXColorStateSet : public FXPersistentColor {
    PLATFORM_CLASS(FXColorStateSet, FXPersistentColor)
public:
    static constexpr int ColorCount = 6;

    FXColorStateSet() = default;
    FXColorStateSet(const FXColorStateSets& AFrom, bool DarkColor);

    // Accent := AFrom.Accent; the six state colours := the six light or the six dark ones, in the same order.
    void LoadFrom(const FXColorStateSets& AFrom, bool DarkColor);
    // The colour of index (Foreground ? 3 : 0) + State.
    TColor GetColor(bool Foreground, FXControlState State) const noexcept;

    TColor ColorByIndex(int Index) const noexcept;
    void SetColorByIndex(int Index, TColor Value) noexcept;

    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor Value) noexcept { FAccent = Value; }
    TColor BackgroundNone() const noexcept { return FBackGroundNone; }
    TColor BackgroundHover() const noexcept { return FBackGroundHover; }
    TColor BackgroundPress() const noexcept { return FBackGroundPress; }
    TColor ForeGroundNone() const noexcept { return FForeGroundNone; }
    TColor ForeGroundHover() const noexcept { return FForeGroundHover; }
    TColor ForeGroundPress() const noexcept { return FForeGroundPress; }
    void SetBackgroundNone(TColor Value) noexcept { FBackGroundNone = Value; }
    void SetBackgroundHover(TColor Value) noexcept { FBackGroundHover = Value; }
    void SetBackgroundPress(TColor Value) noexcept { FBackGroundPress = Value; }
    void SetForeGroundNone(TColor Value) noexcept { FForeGroundNone = Value; }
    void SetForeGroundHover(TColor Value) noexcept { FForeGroundHover = Value; }
    void SetForeGroundPress(TColor Value) noexcept { FForeGroundPress = Value; }

protected:
    TColor FAccent = 0;
    TColor FBackGroundNone = 0;
    TColor FBackGroundHover = 0;
    TColor FBackGroundPress = 0;
    TColor FForeGroundNone = 0;
    TColor FForeGroundHover = 0;
    TColor FForeGroundPress = 0;

private:
    TColor* Field(int Index) noexcept;
};

// One colour for each state, one theme. Published: Enabled, Accent, None, Hover, Press. All colours default to 0.
class FXSingleColorStateSet : public FXPersistentColor {
    PLATFORM_CLASS(FXSingleColorStateSet, FXPersistentColor)
public:
    FXSingleColorStateSet() = default;
    FXSingleColorStateSet(TColor ANone, TColor AHover, TColor APress);
    FXSingleColorStateSet(const FXSingleColorStateSets& Colors, bool DarkTheme);

    // None, Hover, Press := Colors.GetColor(DarkTheme, each state); Accent stays.
    void LoadColors(const FXSingleColorStateSets& Colors, bool DarkTheme);
    void LoadColors(TColor ANone, TColor AHover, TColor APress) noexcept;
    // Accent, None, Hover and Press of FromSet.
    void CopyFrom(const FXSingleColorStateSet& FromSet) noexcept;
    TColor GetColor(FXControlState AState) const noexcept;
    // Index 0..2 = None, Hover, Press; other indexes are ignored.
    void SetStateColor(int Index, TColor Value) noexcept;

    TColor Accent() const noexcept { return FAccent; }
    void SetAccent(TColor Value) noexcept { FAccent = Value; }
    TColor None() const noexcept { return FNone; }
    void SetNone(TColor Value) noexcept { FNone = Value; }
    TColor Hover() const noexcept { return FHover; }
    void SetHover(TColor Value) noexcept { FHover = Value; }
    TColor Press() const noexcept { return FPress; }
    void SetPress(TColor Value) noexcept { FPress = Value; }

protected:
    TColor FAccent = 0;
    TColor FNone = 0;
    TColor FHover = 0;
    TColor FPress = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Colour by kind, as forms pick their colours: 0 = accent, 1 = foreground, 2 = background, 3 = background
// interior (only complete sets have one; 0 otherwise); 0 for any other kind.
inline constexpr int ColorKindAccent = 0;
inline constexpr int ColorKindForeground = 1;
inline constexpr int ColorKindBackground = 2;
inline constexpr int ColorKindBackgroundInterior = 3;

TColor GetColorOfKind(const FXColorSet& Colors, int Kind);
// For the theme DarkTheme selects (the theme manager offers the form that uses its own DarkTheme).
TColor GetColorOfKind(const FXColorSets& Colors, int Kind, bool DarkTheme);

}  // namespace Orvex::Colors
