#pragma once
// The canvas of a control and the bookkeeping of the device contexts such canvases take outside painting.

#include <windows.h>

#include "Platform.ControlTypes.h"
#include "Platform.Graphics.h"

namespace Platform::Controls {

class TControl;

// The canvas of a control. While the control paints (Paint) it draws on the paint context; outside painting it
// asks the window for a context on first use (a windowless control draws through its parent's window, moved and
// clipped to its bounds). Such contexts are given back by FreeDeviceContexts, which the message loop calls when
// it is idle, and whenever the control's window goes. A control without a window (yet) gets a memory context
// compatible with the screen: text can be measured on it, and what is drawn there goes nowhere.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* Control);
    ~TControlCanvas() override;
    TControl* Control() const noexcept { return FControl; }
    // Gives back a context this canvas asked the window for; a borrowed paint context is left alone.
    void FreeHandle();
    // The window whose context this canvas took (null when it holds none, or a memory context), and the thread
    // that took it.
    HWND ContextWindow() const noexcept { return FOwnsDC ? FWindow : nullptr; }
    DWORD ContextThread() const noexcept { return FOwnsDC ? FThreadId : 0; }

protected:
    void CreateHandle() override;

private:
    TControl* FControl;  // not owned
    HWND FWindow = nullptr;
    DWORD FThreadId = 0;
    bool FOwnsDC = false;
};

// Gives back every context that control canvases of the calling thread took outside painting (a window's context
// must be released by the thread that got it; canvases locked by another thread are left alone).
void FreeDeviceContexts();
// Gives back the contexts that canvases took from Window (null: none), and those taken for Control's drawing
// (through whichever window, or a memory context): a context that no longer fits the window or the control's
// place must not be drawn on.
void FreeWindowContexts(HWND Window);
void FreeControlContexts(const TControl* Control);

}  // namespace Platform::Controls
