#pragma once
// The mouse as the system sees it: the cursor position, the capture, the buttons.

#include <windows.h>

#include "Platform.ControlTypes.h"

namespace Platform::Controls {

// The mouse as the system sees it.
class TMouse {
public:
    TPoint CursorPos() const;
    void SetCursorPos(TPoint Value);
    // The window holding the mouse capture of this thread (null when none).
    HWND Capture() const;
    bool IsMouseButtonDown(TMouseButton Button) const;
};
TMouse& Mouse();

}  // namespace Platform::Controls
