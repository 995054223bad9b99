#pragma once
// The hint window: the small top-level window that shows a control's hint without taking the activation.

#include <string>

#include "Platform.CustomControl.h"

namespace Platform::Controls {

// The small window that shows a control's hint: a top-level window that never takes the activation and lets the
// mouse through. It starts hidden. The application makes one of the class it is given.
class THintWindow : public TCustomControl {
    PLATFORM_CLASS(THintWindow, TCustomControl)
public:
    explicit THintWindow(TComponent* AOwner);

    // The size the hint needs (origin 0, 0), for text wrapped at MaxWidth.
    virtual TRect CalcHintRect(int MaxWidth, const std::wstring& AHint, void* AData);
    // Shows the hint in Rect (screen coordinates) without taking the focus.
    virtual void ActivateHint(const TRect& Rect, const std::wstring& AHint);
    // Hides the window.
    void ReleaseHandle();

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    // Non-client painting (the frame): the system's here.
    virtual void NCPaint(HDC DC);
    void WndProc(TMessage& Message) override;
};

}  // namespace Platform::Controls
