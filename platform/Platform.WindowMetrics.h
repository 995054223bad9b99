#pragma once
// Frame and DPI metrics of top-level windows, and the optional system functions they rest on (composition, frame
// extension, per-monitor DPI). The functions are looked up once, from the system folder only; every caller tests
// its pointer and falls back to the older call.

#include <windows.h>

#include <uxtheme.h>  // MARGINS; needs windows.h first

#include "Platform.Graphics.h"

namespace Platform::Forms {

// System functions that not every Windows has.
struct TWindowSystemApi {
    using TDwmIsCompositionEnabled = HRESULT(WINAPI*)(BOOL*);
    using TDwmExtendFrameIntoClientArea = HRESULT(WINAPI*)(HWND, const MARGINS*);
    using TDwmDefWindowProc = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM, LRESULT*);
    using TDwmGetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);
    using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    using TGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
    using TSystemParametersInfoForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

    TDwmIsCompositionEnabled DwmIsCompositionEnabled = nullptr;
    TDwmExtendFrameIntoClientArea DwmExtendFrameIntoClientArea = nullptr;
    TDwmDefWindowProc DwmDefWindowProc = nullptr;
    TDwmGetWindowAttribute DwmGetWindowAttribute = nullptr;
    TAdjustWindowRectExForDpi AdjustWindowRectExForDpi = nullptr;
    TGetSystemMetricsForDpi GetSystemMetricsForDpi = nullptr;
    TSystemParametersInfoForDpi SystemParametersInfoForDpi = nullptr;
    TGetDpiForMonitor GetDpiForMonitor = nullptr;
};
const TWindowSystemApi& WindowSystemApi();

// Whether the system composes window frames (the glass frame and the system's caption buttons need it).
bool CompositionEnabled();
// The window rectangle for client rectangle R with these styles at PPI.
void AdjustRectForPPI(RECT& R, DWORD Style, DWORD ExStyle, int PPI);
// A system metric at PPI (the system's DPI where the system cannot tell another one).
int SystemMetricForPPI(int Index, int PPI);
// The non-client metrics (caption and status fonts, ...) at PPI; PPI 0: the system's DPI.
NONCLIENTMETRICSW NonClientMetrics(int PPI);
// Font takes name, height and style of Log (nothing for an empty face name).
void FontFromLogFont(Platform::Graphics::TFont& Font, const LOGFONTW& Log);

}  // namespace Platform::Forms
