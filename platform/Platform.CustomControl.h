#pragma once
// Controls that paint themselves on a canvas: windowless ones drawn on their parent's window (TGraphicControl) and
// windowed ones (TCustomControl).

#include <memory>

#include "Platform.Control.h"
#include "Platform.ControlCanvas.h"
#include "Platform.WinControl.h"

namespace Platform::Controls {

// A windowless control: it draws on its parent's window (Paint, called in z-order after the parent painted
// itself) and takes the mouse through it.
class TGraphicControl : public TControl {
    PLATFORM_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    // Valid during Paint (the parent's paint context, moved and clipped to this control); outside painting it
    // draws through the parent's window when there is one.
    TCanvas& Canvas() noexcept { return *FCanvas; }
    void WndProc(TMessage& Message) override;

protected:
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// A windowed control that paints itself: Canvas is valid during Paint.
class TCustomControl : public TWinControl {
    PLATFORM_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    // The paint context during Paint (font and brush set from Font and Color); outside painting a context of
    // the window.
    TCanvas& Canvas() noexcept { return *FCanvas; }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;
    void DestroyWnd() override;

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

}  // namespace Platform::Controls
