/*
 * Gives control canvases a device context when they need one outside painting, and takes it back
 * later. CreateHandle obtains the context and lists the canvas in a global vector guarded by a
 * mutex; the three Free functions pick canvases from that vector by window, control or thread and
 * call FreeHandle, which unlists the canvas and releases the context.
 */
#include "Platform.ControlCanvas.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Platform.Control.h"

namespace Platform::Controls {

namespace {

// Canvases that hold a context they asked a window (or the screen) for.
std::mutex GCanvasMutex;
std::vector<TControlCanvas*> GCanvasesWithContext;

// Gives back the contexts of the canvases that Matches selects.
template <class Pred>
void FreeContextsWhere(Pred Matches) {
    std::vector<TControlCanvas*> Selected;
    {
        std::lock_guard<std::mutex> Lock(GCanvasMutex);
        for (TControlCanvas* C : GCanvasesWithContext)
            if (Matches(C))
                Selected.push_back(C);
    }
    // Freeing waits until the list lock is gone: FreeHandle takes the same non-recursive mutex and
    // erases from the vector walked above.
    for (TControlCanvas* C : Selected)
        if (C->TryLock()) {
            C->FreeHandle();
            C->Unlock();
        }
}

}  // namespace

void FreeWindowContexts(HWND Window) {
    // Canvases on a memory context also report a null window, so without this check a null
    // argument would match them.
    if (Window)
        FreeContextsWhere([Window](const TControlCanvas* C) { return C->ContextWindow() == Window; });
}

void FreeControlContexts(const TControl* Control) {
    FreeContextsWhere([Control](const TControlCanvas* C) { return C->Control() == Control; });
}

void FreeDeviceContexts() {
    const DWORD Thread = GetCurrentThreadId();
    FreeContextsWhere([Thread](const TControlCanvas* C) { return C->ContextThread() == Thread; });
}

// ---------------------------------------------------------------------------------------------------------------
// TControlCanvas

TControlCanvas::TControlCanvas(TControl* Control) : FControl(Control) {}

TControlCanvas::~TControlCanvas() {
    FreeHandle();
}

void TControlCanvas::FreeHandle() {
    if (!FOwnsDC)
        return;
    {
        std::lock_guard<std::mutex> Lock(GCanvasMutex);
        const auto It = std::find(GCanvasesWithContext.begin(), GCanvasesWithContext.end(), this);
        if (It != GCanvasesWithContext.end())
            GCanvasesWithContext.erase(It);
    }
    FOwnsDC = false;
    FWindow = nullptr;
    FThreadId = 0;
    SetHandle(nullptr);  // releases the context through the function given with it
}

void TControlCanvas::CreateHandle() {
    if (!FControl)
        return;
    HWND Window = FControl->EffectiveWindow();
    if (Window) {
        HDC DC = GetDC(Window);
        if (!DC)
            return;
        if (!FControl->IsWindowed()) {
            // A windowless control draws on its parent's window, in its own coordinates and within its bounds.
            SetViewportOrgEx(DC, FControl->Left(), FControl->Top(), nullptr);
            // The clip rectangle is in logical units, so the origin must be moved first: a 50 by
            // 30 control at (10, 20) can then draw on window pixels 10 to 59 across and 20 to 49
            // down.
            IntersectClipRect(DC, 0, 0, FControl->Width(), FControl->Height());
        }
        // The lambda keeps its own Window because FreeHandle clears FWindow before the release
        // runs.
        SetHandle(DC, [Window](HDC D) { ReleaseDC(Window, D); });
    } else {
        HDC DC = CreateCompatibleDC(nullptr);
        if (!DC)
            return;
        SetHandle(DC, [](HDC D) { DeleteDC(D); });
    }
    FWindow = Window;
    FThreadId = GetCurrentThreadId();
    FOwnsDC = true;
    std::lock_guard<std::mutex> Lock(GCanvasMutex);
    GCanvasesWithContext.push_back(this);
}

}  // namespace Platform::Controls
