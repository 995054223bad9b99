#pragma once
// The control that draws a form's custom title bar: background, icon, caption, and the caption buttons when the
// system does not draw them.

#include <cstdint>
#include <vector>

#include "Platform.CustomControl.h"

namespace Platform::Forms {

using Platform::Classes::TComponent;
using Platform::Controls::TCustomControl;
using Platform::Controls::TMessage;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;

class TCustomForm;

// The caption buttons a title-bar panel can draw.
enum class TTitleBarButton : uint8_t { tbNone, tbMinimize, tbMaximize, tbClose };

// The control that draws a form's custom title bar: background, icon, caption, and the caption buttons when the
// system does not draw them. Its parent is the form; the form places it over the title bar. Outside its buttons
// and its children the mouse passes through it to the form, which treats the strip as caption.
class TCustomTitleBarPanel : public TCustomControl {
    PLATFORM_CLASS(TCustomTitleBarPanel, TCustomControl)
public:
    explicit TCustomTitleBarPanel(TComponent* AOwner);

    // The form whose title bar this panel draws (its parent, when that is a form).
    TCustomForm* Form() const;
    // The button under a point (client coordinates) and the buttons' rectangles, right to left.
    TTitleBarButton ButtonAt(TPoint Point);
    TRect ButtonRect(TTitleBarButton Button);

protected:
    // The title bar as the form's settings say.
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(Platform::Controls::TMouseButton Button,
                   Platform::Controls::TShiftState Shift,
                   int X,
                   int Y) override;
    void MouseUp(Platform::Controls::TMouseButton Button, Platform::Controls::TShiftState Shift, int X, int Y) override;
    void MouseMove(Platform::Controls::TShiftState Shift, int X, int Y) override;
    void CMMouseLeave(TMessage& Message) override;

private:
    std::vector<TTitleBarButton> VisibleButtons();
    void SetHot(TTitleBarButton Hot, TTitleBarButton Pressed);

    TTitleBarButton FHot = TTitleBarButton::tbNone;
    TTitleBarButton FPressed = TTitleBarButton::tbNone;
};

// The title-bar panel placed on forms.
class TTitleBarPanel : public TCustomTitleBarPanel {
    PLATFORM_CLASS(TTitleBarPanel, TCustomTitleBarPanel)
public:
    using TCustomTitleBarPanel::TCustomTitleBarPanel;
};

}  // namespace Platform::Forms
