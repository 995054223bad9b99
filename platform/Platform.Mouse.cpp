#include "Platform.Mouse.h"

namespace Platform::Controls {

// ---------------------------------------------------------------------------------------------------------------
// TMouse

TPoint TMouse::CursorPos() const {
    POINT P{0, 0};
    GetCursorPos(&P);
    return P;
}

void TMouse::SetCursorPos(TPoint Value) {
    ::SetCursorPos(Value.x, Value.y);
}

HWND TMouse::Capture() const {
    return GetCapture();
}

bool TMouse::IsMouseButtonDown(TMouseButton Button) const {
    // GetAsyncKeyState reports the physical buttons: with swapped buttons the left one is VK_RBUTTON.
    const bool Swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    int Key = VK_MBUTTON;
    if (Button == TMouseButton::mbLeft)
        Key = Swapped ? VK_RBUTTON : VK_LBUTTON;
    else if (Button == TMouseButton::mbRight)
        Key = Swapped ? VK_LBUTTON : VK_RBUTTON;
    return (GetAsyncKeyState(Key) & 0x8000) != 0;
}

TMouse& Mouse() {
    static TMouse Instance;
    return Instance;
}

}  // namespace Platform::Controls
