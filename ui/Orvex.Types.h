#pragma once
// Types the whole UI framework shares: the enumerations that controls publish (stored in form files by member
// name), percent values, event types, colours with alpha, rounded rectangles and a few small value helpers.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform.Classes.h"
#include "Platform.Graphics.h"
#include "Platform.SysUtils.h"
#include "Platform.TypInfo.h"

// GDI+ is heavy to compile; the brush and pen factories hand out objects whose class definitions the callers
// take from <gdiplus.h> themselves.
namespace Gdiplus {
class SolidBrush;
class Pen;
}  // namespace Gdiplus

namespace Orvex::Types {

using Platform::Classes::TObject;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TColor;
using Platform::Graphics::TEnumSet;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;

// ---------------------------------------------------------------------------------------------------------------
// Enumerations. Ordinals run from 0 in the order written; form files store the member names listed with each
// (PLATFORM_ENUM_INFO), so neither the order nor the names may change. A set type is a TEnumSet of its element
// enumeration: element i is bit i (FXRedrawFlags: RedrawBuffer = 1 ... Force = 32). To publish a set, register
// it with TClassInfoBuilder::SetProperty, EnumTypeInfo(Element{}) and the set's Bits() / FromBits.

// Name tables read better packed than one name per line.
// clang-format off

enum class FXRedrawFlag : uint8_t { RedrawBuffer, Paint, Invalidate, UpdateChildren, UpdateAbove, Force };
PLATFORM_ENUM_INFO(FXRedrawFlag, L"RedrawBuffer", L"Paint", L"Invalidate", L"UpdateChildren", L"UpdateAbove",
                   L"Force")
using FXRedrawFlags = TEnumSet<FXRedrawFlag>;

enum class FXIconType : uint8_t { None, Image, BitMap, ImageList, SegoeIcon };
PLATFORM_ENUM_INFO(FXIconType, L"None", L"Image", L"BitMap", L"ImageList", L"SegoeIcon")

enum class FXFocusFlag : uint8_t { CatchTab, CatchLeft, CatchUp, CatchRight, CatchDown };
PLATFORM_ENUM_INFO(FXFocusFlag, L"CatchTab", L"CatchLeft", L"CatchUp", L"CatchRight", L"CatchDown")
using FXFocusFlags = TEnumSet<FXFocusFlag>;

enum class FXFormBackdropType : uint8_t { Automatic, None, Mica, Acrylic };
PLATFORM_ENUM_INFO(FXFormBackdropType, L"Automatic", L"None", L"Mica", L"Acrylic")

enum class FXTaskStatus : uint8_t { Stopped, Running, Paused };
PLATFORM_ENUM_INFO(FXTaskStatus, L"Stopped", L"Running", L"Paused")

enum class FXAnimationKind : uint8_t {
    Linear, Exponential, ReverseExpo, Random, Spring, Sinus, SinusArc, Wobbly, Pulse
};
PLATFORM_ENUM_INFO(FXAnimationKind, L"Linear", L"Exponential", L"ReverseExpo", L"Random", L"Spring", L"Sinus",
                   L"SinusArc", L"Wobbly", L"Pulse")

enum class FXDetailType : uint8_t { None, Underline, Outline };
PLATFORM_ENUM_INFO(FXDetailType, L"None", L"Underline", L"Outline")

enum class FXBackgroundColor : uint8_t { Background, Content };
PLATFORM_ENUM_INFO(FXBackgroundColor, L"Background", L"Content")

enum class FXButtonKind : uint8_t { Normal, Accent, Toggle, FlatToggle, Dropdown, Link, Flat };
PLATFORM_ENUM_INFO(FXButtonKind, L"Normal", L"Accent", L"Toggle", L"FlatToggle", L"Dropdown", L"Link", L"Flat")

// How a popup menu opens.
enum class FXAnimateSelection : uint8_t { Instant, Opacity, Linear, Square };
PLATFORM_ENUM_INFO(FXAnimateSelection, L"Instant", L"Opacity", L"Linear", L"Square")

enum class FXProgressKind : uint8_t { Normal, Intermediate, Paused, Error };
PLATFORM_ENUM_INFO(FXProgressKind, L"Normal", L"Intermediate", L"Paused", L"Error")

enum class FXCheckBoxState : uint8_t { Checked, Unchecked, Grayed };
PLATFORM_ENUM_INFO(FXCheckBoxState, L"Checked", L"Unchecked", L"Grayed")

// When a blur material checks its picture again.
enum class FXGlassRefreshMode : uint8_t { Automatic, Manual, Timer };
PLATFORM_ENUM_INFO(FXGlassRefreshMode, L"Automatic", L"Manual", L"Timer")

// Which picture a blur material shows.
enum class FXBlurVersion : uint8_t { WallpaperBlurred, Wallpaper, Screenshot, None };
PLATFORM_ENUM_INFO(FXBlurVersion, L"WallpaperBlurred", L"Wallpaper", L"Screenshot", L"None")

enum class FXStandardIconType : uint8_t { None, Checkmark, Error, Question, Information, Warning, Star };
PLATFORM_ENUM_INFO(FXStandardIconType, L"None", L"Checkmark", L"Error", L"Question", L"Information", L"Warning",
                   L"Star")

enum class FXOrientation : uint8_t { Horizontal, Vertical };
PLATFORM_ENUM_INFO(FXOrientation, L"Horizontal", L"Vertical")

enum class FXContentJustify : uint8_t { Start, Center, SpaceBetween, SpaceAround, SpaceEvenly, Ending, Stretch };
PLATFORM_ENUM_INFO(FXContentJustify, L"Start", L"Center", L"SpaceBetween", L"SpaceAround", L"SpaceEvenly",
                   L"Ending", L"Stretch")

// Text drawing options; HotkeyChars, TrimDots and TrimCharacter are accepted and change nothing.
enum class FXTextFlag : uint8_t {
    WordWrap, Top, VerticalCenter, Bottom, Left, Center, Right, Auto, NoClip, HotkeyChars, ShowAccelChar, TrimCutoff,
    TrimDots, TrimCharacter, TrimWord, TrimPath
};
PLATFORM_ENUM_INFO(FXTextFlag, L"WordWrap", L"Top", L"VerticalCenter", L"Bottom", L"Left", L"Center", L"Right",
                   L"Auto", L"NoClip", L"HotkeyChars", L"ShowAccelChar", L"TrimCutoff", L"TrimDots",
                   L"TrimCharacter", L"TrimWord", L"TrimPath")
using FXTextFlags = TEnumSet<FXTextFlag>;

enum class FXDrawLayout : uint8_t { Left, Top, Right, Bottom };
PLATFORM_ENUM_INFO(FXDrawLayout, L"Left", L"Top", L"Right", L"Bottom")

enum class TLayout : uint8_t { Beginning, Center, Ending };
PLATFORM_ENUM_INFO(TLayout, L"Beginning", L"Center", L"Ending")

// The theme the program draws with: follow the system's app setting, or force one.
enum class FXDarkSetting : uint8_t { Auto, ForceLight, ForceDark };
PLATFORM_ENUM_INFO(FXDarkSetting, L"Auto", L"ForceLight", L"ForceDark")

// What a form's theme-change handler is told: Redraw when the form's background colour stayed (a new accent),
// AppTheme when it changed (light/dark switch). The framework's forms never send Colorization.
enum class FXThemeType : uint8_t { Redraw, Colorization, AppTheme };
PLATFORM_ENUM_INFO(FXThemeType, L"Redraw", L"Colorization", L"AppTheme")

// Interaction state of a control; also the index of a state colour within its group (see Orvex.Colors).
enum class FXControlState : uint8_t { None, Hover, Press };
PLATFORM_ENUM_INFO(FXControlState, L"None", L"Hover", L"Press")
// clang-format on

// The member of E named Name (compared without regard to ASCII case, as form files are read), or nothing.
template <Platform::TypInfo::HasEnumInfo E>
std::optional<E> EnumFromName(std::wstring_view Name) {
    const int Ordinal = EnumTypeInfo(E{}).ValueOf(Name);
    if (Ordinal < 0)
        return std::nullopt;
    return static_cast<E>(Ordinal);
}

// The member name of Value (EPropertyConvertError for a value outside the enumeration).
template <Platform::TypInfo::HasEnumInfo E>
const std::wstring& EnumName(E Value) {
    return Platform::TypInfo::GetEnumName(Value);
}

// ---------------------------------------------------------------------------------------------------------------
// Rounding as the framework's geometry and colour rules state it: Round goes to the nearest integer with ties to
// even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2) whatever the floating-point mode; Trunc goes towards zero.
using Platform::SysUtils::Round;
using Platform::SysUtils::Trunc;

// ---------------------------------------------------------------------------------------------------------------
// A percentage, nominally 0 to 100 (opacity, progress).
using FXPercent = float;

// Value / 100.
double PercentToFraction(FXPercent Value);
// Round(Clamp(Value / 100, 0, 1) * 255): 0 -> 0, 50 -> 128, 100 and above -> 255, negative -> 0.
uint8_t PercentToAlpha(FXPercent Value);

// ---------------------------------------------------------------------------------------------------------------
// Events. Every handler receives the object that raised it as Sender.
using FXControlOnPaint = std::function<void(TObject* Sender)>;
using FXThemeChange = std::function<void(TObject* Sender, FXThemeType ThemeChange)>;
using FXControlOnDrawRectIndex = std::function<void(TObject* Sender, int AIndex, TRect ARect, TCanvas* Canvas)>;
// The handler clears DrawDefault to keep the control from drawing the item itself.
using FXControlOnDrawRectIndexDrawDefault =
    std::function<void(TObject* Sender, int AIndex, TRect ARect, TCanvas* Canvas, bool& DrawDefault)>;

// ---------------------------------------------------------------------------------------------------------------
// A colour with alpha in GDI+ order: A * 2^24 + R * 2^16 + G * 2^8 + B.
struct FXAlphaColor {
    uint32_t Value = 0;

    constexpr FXAlphaColor() = default;
    constexpr explicit FXAlphaColor(uint32_t ARGB) : Value(ARGB) {}
    // A system colour is resolved to its current RGB value first, so that its channels mean something.
    static FXAlphaColor Make(TColor Color, uint8_t Alpha = 255);

    constexpr uint8_t Alpha() const { return uint8_t(Value >> 24); }
    constexpr uint8_t Red() const { return uint8_t(Value >> 16); }
    constexpr uint8_t Green() const { return uint8_t(Value >> 8); }
    constexpr uint8_t Blue() const { return uint8_t(Value); }
    // Back to red in the low byte, alpha dropped.
    constexpr TColor ToColor() const { return Platform::Graphics::MakeColor(Red(), Green(), Blue()); }
    constexpr bool operator==(const FXAlphaColor&) const = default;

    // GDI+ objects of this colour; GDI+ is started when needed. The caller owns them (include <gdiplus.h> where
    // they are used and destroyed).
    std::unique_ptr<Gdiplus::SolidBrush> MakeSolidBrush() const;
    std::unique_ptr<Gdiplus::Pen> MakePen(float Width) const;
};

// ---------------------------------------------------------------------------------------------------------------
// Rectangles (right and bottom edges excluded, as everywhere on the platform).
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;

TRect RectOffset(const TRect& Rect, int DX, int DY);
// The rectangle spanned by two corner points in any order.
TRect RectFromPoints(TPoint A, TPoint B);
// Right := Left + Round(PercentX / 100 * width), Bottom := Top + Round(PercentY / 100 * height).
TRect RectScalePercent(const TRect& Rect, FXPercent PercentX, FXPercent PercentY);
inline TRect RectScalePercent(const TRect& Rect, FXPercent Percent) {
    return RectScalePercent(Rect, Percent, Percent);
}

// A rectangle with rounded corners. Each corner size is the width and height of the quarter ellipse drawn at
// that corner.
struct TRoundRect {
    TRect Rect{};
    int RoundTL = 0;
    int RoundTR = 0;
    int RoundBL = 0;
    int RoundBR = 0;
    int Reserved = 0;  // kept for the record's layout; always 0

    TRoundRect() = default;
    // One size for all four corners.
    TRoundRect(const TRect& ARect, int Corners);
    // An elliptic corner given as width and height: all four corners take their integer mean (X + Y) div 2.
    TRoundRect(const TRect& ARect, int CornerX, int CornerY);

    void SetRoundness(int Corners) { RoundTL = RoundTR = RoundBL = RoundBR = Corners; }
    int Left() const { return Rect.left; }
    int Top() const { return Rect.top; }
    int Right() const { return Rect.right; }
    int Bottom() const { return Rect.bottom; }
    int Width() const { return RectWidth(Rect); }
    int Height() const { return RectHeight(Rect); }
};

// ---------------------------------------------------------------------------------------------------------------
// 16 upper-case hexadecimal digits of Value (two's complement for negative values), with leading zeros removed
// while more than two characters remain: 0 -> "00", 10 -> "0A", 0x1F4 -> "1F4".
std::wstring IntToHexText(int64_t Value);

// Small generic helpers; the framework uses them with int.
template <typename T>
struct TType {
    static T IfElse(bool Condition, const T& IfTrue, const T& IfFalse) { return Condition ? IfTrue : IfFalse; }
    static void Switch(T& A, T& B) {
        T Temp = std::move(A);
        A = std::move(B);
        B = std::move(Temp);
    }
    // Exchanges the values behind the pointers; nothing happens when either is null.
    static void SwitchPointer(T* A, T* B) {
        if (A && B)
            Switch(*A, *B);
    }
    // -1 when A < B, 0 when equal, 1 when A > B.
    static int Compare(const T& A, const T& B) { return A < B ? -1 : (B < A ? 1 : 0); }
};

}  // namespace Orvex::Types
