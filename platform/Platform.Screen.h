#pragma once
// The screen: the program's forms and the active one, the monitors, the installed fonts, the program-wide cursor.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.ControlTypes.h"
#include "Platform.Graphics.h"

namespace Platform::Controls {
class TWinControl;
}

namespace Platform::Forms {

using Platform::Classes::TComponent;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;

class TCustomForm;

// ---------------------------------------------------------------------------------------------------------------
// One display.
class TMonitor {
public:
    HMONITOR Handle() const noexcept { return FHandle; }
    int MonitorNum() const noexcept { return FMonitorNum; }
    bool Primary() const noexcept { return FPrimary; }
    // Virtual-desktop coordinates.
    TRect BoundsRect() const noexcept { return FBounds; }
    TRect WorkareaRect() const noexcept { return FWorkArea; }
    int Left() const noexcept { return FBounds.left; }
    int Top() const noexcept { return FBounds.top; }
    int Width() const noexcept { return FBounds.right - FBounds.left; }
    int Height() const noexcept { return FBounds.bottom - FBounds.top; }
    int PixelsPerInch() const noexcept { return FPixelsPerInch; }

private:
    friend class TScreen;
    HMONITOR FHandle = nullptr;
    int FMonitorNum = 0;
    bool FPrimary = false;
    TRect FBounds{};
    TRect FWorkArea{};
    int FPixelsPerInch = 96;
};

enum class TMonitorDefaultTo : uint8_t { mdNearest, mdNull, mdPrimary };

// ---------------------------------------------------------------------------------------------------------------
// The screen: the program's forms, the active one, monitors, installed fonts, the cursor.
class TScreen : public TComponent {
    PLATFORM_CLASS_NO_PROPERTIES(TScreen, TComponent)
public:
    TScreen();
    ~TScreen() override;

    // Every existing form, the most recently activated first, then the others in creation order.
    int FormCount() const noexcept { return int(FForms.size()); }
    // EListError outside 0..FormCount-1.
    TCustomForm* Forms(int Index) const;
    int CustomFormCount() const noexcept { return FormCount(); }
    TCustomForm* CustomForms(int Index) const { return Forms(Index); }
    TCustomForm* ActiveForm() const noexcept { return FActiveForm; }
    // The active form's focused control.
    Platform::Controls::TWinControl* ActiveControl() const;

    // The installed font families (sorted, vertical "@" faces left out); read once, again after ResetFonts.
    const Platform::Classes::TStringList& Fonts();
    void ResetFonts() { FFonts.reset(); }
    // Whether Fonts lists Family. Before the list is read, the system is asked for that family alone: reading
    // every installed font takes a good part of a program's start.
    bool HasFont(const std::wstring& Family);

    int MonitorCount();
    // EListError outside 0..MonitorCount-1. The objects stay valid while their display is attached.
    TMonitor* Monitors(int Index);
    TMonitor* PrimaryMonitor();
    TMonitor* MonitorFromWindow(HWND Window, TMonitorDefaultTo Default = TMonitorDefaultTo::mdNearest);
    TMonitor* MonitorFromPoint(TPoint Point, TMonitorDefaultTo Default = TMonitorDefaultTo::mdNearest);
    TMonitor* MonitorFromRect(const TRect& Rect, TMonitorDefaultTo Default = TMonitorDefaultTo::mdNearest);
    // Reads the displays again (after a display change).
    void RefreshMonitors();

    // The virtual desktop (all monitors), the primary monitor's work area and size.
    TRect DesktopRect() const;
    TRect WorkAreaRect() const;
    int Width() const;
    int Height() const;
    int PixelsPerInch() const;

    // A cursor for the whole program (crDefault: each control's own).
    Platform::Controls::TCursor Cursor() const noexcept { return FCursor; }
    void SetCursor(Platform::Controls::TCursor Value);
    HCURSOR Cursors(Platform::Controls::TCursor Cursor) const { return Platform::Controls::CursorHandle(Cursor); }

    // The font of hint windows (the system's status font).
    Platform::Graphics::TFont& HintFont() { return *FHintFont; }

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void FormActivated(TCustomForm* Form);
    void FormDeactivated(TCustomForm* Form);
    TMonitor* FindMonitor(HMONITOR Handle);

    std::vector<TCustomForm*> FForms;  // not owned
    TCustomForm* FActiveForm = nullptr;
    std::unique_ptr<Platform::Classes::TStringList> FFonts;
    std::vector<std::unique_ptr<TMonitor>> FMonitors;
    Platform::Controls::TCursor FCursor = Platform::Controls::crDefault;
    std::unique_ptr<Platform::Graphics::TFont> FHintFont;
};

// The program's screen: made on first use, never destroyed.
TScreen& Screen();

}  // namespace Platform::Forms
