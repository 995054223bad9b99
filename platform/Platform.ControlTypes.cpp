/*
 * Translates cursor identifiers, key states and display resolution between Windows and the
 * controls. Nothing is cached here, so key states and DPI are read anew on each call.
 * WindowPixelsPerInch falls back on ScreenPixelsPerInch, which itself falls back on 96.
 */
#include "Platform.ControlTypes.h"

#include "Platform.SystemFunctions.h"

namespace Platform::Controls {

HCURSOR CursorHandle(TCursor Cursor) {
    LPCWSTR Id = IDC_ARROW;
    switch (Cursor) {
        case crNone:
            return nullptr;
        case crCross:
            Id = IDC_CROSS;
            break;
        case crIBeam:
            Id = IDC_IBEAM;
            break;
        case crSizeNESW:
            Id = IDC_SIZENESW;
            break;
        case crSizeNS:
            Id = IDC_SIZENS;
            break;
        case crSizeNWSE:
            Id = IDC_SIZENWSE;
            break;
        case crSizeWE:
            Id = IDC_SIZEWE;
            break;
        case crUpArrow:
            Id = IDC_UPARROW;
            break;
        case crHourGlass:
            Id = IDC_WAIT;
            break;
        case crNo:
            Id = IDC_NO;
            break;
        case crAppStart:
            Id = IDC_APPSTARTING;
            break;
        case crHelp:
            Id = IDC_HELP;
            break;
        case crHandPoint:
            Id = IDC_HAND;
            break;
        case crSizeAll:
            Id = IDC_SIZEALL;
            break;
        // crDefault, crArrow and unlisted numbers such as -5 keep the arrow set at the top.
        default:
            break;
    }
    // A null instance selects the predefined system cursors, which are shared and must not be
    // destroyed by the caller.
    return LoadCursorW(nullptr, Id);
}

TShiftState KeyboardShiftState() {
    TShiftState Result;
    // Negative means the high bit is set: the key is down, whatever its toggle bit says. The state
    // follows the messages the thread has taken from its queue, not the hardware.
    if (GetKeyState(VK_SHIFT) < 0)
        Result.Include(TShiftStateFlag::ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        Result.Include(TShiftStateFlag::ssCtrl);
    if (GetKeyState(VK_MENU) < 0)
        Result.Include(TShiftStateFlag::ssAlt);
    return Result;
}

TShiftState MouseShiftState(WPARAM WParam) {
    // Wheel messages carry their delta in the high word, so only the low one is tested; 0x0005
    // gives ssLeft and ssShift.
    const WORD Keys = LOWORD(WParam);
    TShiftState Result;
    if (Keys & MK_SHIFT)
        Result.Include(TShiftStateFlag::ssShift);
    if (Keys & MK_CONTROL)
        Result.Include(TShiftStateFlag::ssCtrl);
    if (Keys & MK_LBUTTON)
        Result.Include(TShiftStateFlag::ssLeft);
    if (Keys & MK_RBUTTON)
        Result.Include(TShiftStateFlag::ssRight);
    if (Keys & MK_MBUTTON)
        Result.Include(TShiftStateFlag::ssMiddle);
    if (GetKeyState(VK_MENU) < 0)
        Result.Include(TShiftStateFlag::ssAlt);
    return Result;
}

int ScreenPixelsPerInch() {
    HDC DC = GetDC(nullptr);
    const int Result = DC ? GetDeviceCaps(DC, LOGPIXELSY) : 96;
    if (DC)
        ReleaseDC(nullptr, DC);
    return Result > 0 ? Result : 96;
}

int WindowPixelsPerInch(HWND Window) {
    // A null window, an absent function and a zero result all fall through to the screen's value.
    if (Window)
        // Windows 10 1607 and later; older systems use the screen's DPI.
        if (const auto GetDpiForWindow = Platform::SystemFunctions::SystemFunctions().GetDpiForWindow)
            if (const UINT Dpi = GetDpiForWindow(Window))
                return int(Dpi);
    return ScreenPixelsPerInch();
}

}  // namespace Platform::Controls
