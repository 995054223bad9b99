#pragma once
// The vocabulary of the window layer: the message record and the layer's own message numbers, the enumerations
// and sets of controls (alignment, anchors, mouse buttons, shift state, control style and state), cursors, the
// event types, and the small helpers every unit of the layer shares (shift state, DPI, points in messages).

#include <windows.h>

#include <cstdint>
#include <functional>
#include <utility>

#include "Platform.Classes.h"
#include "Platform.Graphics.h"
#include "Platform.SysUtils.h"
#include "Platform.TypInfo.h"

namespace Platform::Controls {

using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TOperation;
using Platform::Classes::TPersistent;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TColor;
using Platform::Graphics::TEnumSet;
using Platform::Graphics::TFont;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;

// An operation that the object cannot do in its state (no parent window, focusing a hidden control, ...).
class EInvalidOperation : public Platform::SysUtils::Exception {
public:
    using Exception::Exception;
};

// ---------------------------------------------------------------------------------------------------------------
// Messages. Every message a control handles, the window's own and the layer's notifications alike, travels as a
// TMessage through the virtual WndProc chain; Result is what the window procedure returns.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// The layer's own notifications, sent with Perform. They lie far above the UI framework's range 1536..2036.
inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
// WParam: the virtual key; to the top-level container when a control does not want Tab, an arrow, Enter or
// Escape itself. Result 1: handled (focus moved, a default button clicked). Windowed controls pass it on to
// their children until one handles it.
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 2;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 3;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 4;  // WParam: the new value
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 5;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 6;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 7;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 9;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 10;
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 11;
// WParam and LParam of WM_MOUSEWHEEL (screen position); Result 1 when a control handled the wheel.
inline constexpr UINT CM_MOUSEWHEEL = CM_BASE + 12;
// To a windowless control: LParam holds a point (MAKELPARAM) in its coordinates; Result non-zero: it is hit.
inline constexpr UINT CM_HITTEST = CM_BASE + 13;
// To the top-level container: LParam is the windowed control that received the focus.
inline constexpr UINT CM_FOCUSCHANGED = CM_BASE + 14;
// To the top-level container: LParam is a control asking for focus; Result 1 when the container took note of
// the request itself (a form that is not showing remembers it as its active control).
inline constexpr UINT CM_FOCUSREQUEST = CM_BASE + 15;
// To the top-level container: LParam is a control that leaves the tree (removed or destroyed).
inline constexpr UINT CM_CONTROLREMOVING = CM_BASE + 16;
inline constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 17;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 18;
// Posted to a form by Release; the form is freed when the message arrives.
inline constexpr UINT CM_RELEASE = CM_BASE + 19;
// A form's border style or border icons changed.
inline constexpr UINT CM_BORDERCHANGED = CM_BASE + 20;

// Notifications reflected to the control they concern: the key messages of the focused control before its own
// WM_KEYDOWN/WM_KEYUP/WM_CHAR (Result non-zero: consumed as a dialog key), and WM_COMMAND, WM_NOTIFY,
// WM_DRAWITEM and the WM_CTLCOLOR* messages that a parent receives for a child window.
inline constexpr UINT CN_BASE = 0xBC00;
inline constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
inline constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
inline constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
inline constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
inline constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
inline constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
inline constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
inline constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
inline constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
inline constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
inline constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
inline constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

// ---------------------------------------------------------------------------------------------------------------
// Enumerations and sets.
enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
PLATFORM_ENUM_INFO(TAlign, L"alNone", L"alTop", L"alBottom", L"alLeft", L"alRight", L"alClient", L"alCustom")

enum class TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
PLATFORM_ENUM_INFO(TAnchorKind, L"akLeft", L"akTop", L"akRight", L"akBottom")
using TAnchors = TEnumSet<TAnchorKind>;
inline constexpr TAnchors AnchorAlign = {TAnchorKind::akLeft, TAnchorKind::akTop};

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
PLATFORM_ENUM_INFO(TMouseButton, L"mbLeft", L"mbRight", L"mbMiddle")

enum class TShiftStateFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
PLATFORM_ENUM_INFO(TShiftStateFlag, L"ssShift", L"ssAlt", L"ssCtrl", L"ssLeft", L"ssRight", L"ssMiddle", L"ssDouble")
using TShiftState = TEnumSet<TShiftStateFlag>;

// What a control class can do; set by constructors.
enum class TControlStyleFlag : uint8_t {
    csAcceptsControls,  // holds child controls (windowed: its window clips them)
    csCaptureMouse,     // keeps the mouse while a button is down on it
    csClickEvents,      // a press and release over it is a click
    csSetCaption,       // the caption follows the name while designing
    csOpaque,           // covers its whole area: nothing behind it is painted
    csDoubleClicks,     // a double click calls DblClick instead of a second press
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,  // can be painted on other canvases as it is
    csParentBackground,
    csPixelHitTest,  // a windowless control decides per pixel (CM_HITTEST) whether it is hit
};
using TControlStyle = TEnumSet<TControlStyleFlag>;

// What a control is doing now.
enum class TControlStateFlag : uint8_t {
    csLButtonDown,
    csClicked,  // a press arrived and the release may still make a click
    csFocusing,
    csCreating,   // its window is being made
    csPaintCopy,  // it paints onto another canvas (PaintTo), not its window
    csCustomPaint,
    csDestroyingHandle,
    csRecreating,
    csAligning,  // its children are being aligned
    csPrintClient,
};
using TControlState = TEnumSet<TControlStateFlag>;

// Cursor identifiers (the system cursors); crDefault leaves the cursor to the parent.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
// The system cursor for an identifier (the arrow for unknown ones, null for crNone).
HCURSOR CursorHandle(TCursor Cursor);

// ---------------------------------------------------------------------------------------------------------------
// Events. Coordinates are the control's client coordinates unless said otherwise.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// MousePos: screen coordinates. Handled starts false.
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
// Setting Key to 0 consumes the key.
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// Setting Key to 0 consumes the character.
using TKeyPressEvent = std::function<void(TObject* Sender, wchar_t& Key)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

// The shift state of the calling thread's keyboard (Shift, Ctrl, Alt).
TShiftState KeyboardShiftState();
// Shift state of a mouse message's WParam (MK_ flags) plus Alt from the keyboard.
TShiftState MouseShiftState(WPARAM WParam);

// Sizes in pixels are at CurrentPPI (96 at creation); ScaleForPPI rescales a control and its children.
int ScreenPixelsPerInch();
// The DPI of a window (its monitor's on per-monitor aware systems), else the screen's.
int WindowPixelsPerInch(HWND Window);

// The point a mouse message carries in LParam, and the other way round.
inline TPoint PointFromLParam(LPARAM LParam) noexcept {
    return TPoint{short(LOWORD(LParam)), short(HIWORD(LParam))};
}
inline LPARAM LParamFromPoint(TPoint P) noexcept {
    return MAKELPARAM(WORD(P.x & 0xFFFF), WORD(P.y & 0xFFFF));
}
// Whether P lies in R (right and bottom edges excluded).
inline bool RectContains(const TRect& R, TPoint P) noexcept {
    return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

// Runs a function when the scope ends (restores a state flag, a saved DC, ...).
template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F Fn) : FFn(std::move(Fn)) {}
    ~TScopeExit() { FFn(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F FFn;
};

}  // namespace Platform::Controls
