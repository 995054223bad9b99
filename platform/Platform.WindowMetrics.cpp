#include "Platform.WindowMetrics.h"

#include <string>

namespace Platform::Forms {

namespace {

HMODULE LoadSystemLibrary(const wchar_t* Name) {
    wchar_t Folder[MAX_PATH];
    const UINT Length = GetSystemDirectoryW(Folder, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return nullptr;
    const std::wstring Path = std::wstring(Folder, Length) + L"\\" + Name;
    return LoadLibraryExW(Path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);  // kept for the program's life
}

template <class F>
void Resolve(F& Target, HMODULE Module, const char* Name) {
    Target = Module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Module, Name))) : nullptr;
}

}  // namespace

const TWindowSystemApi& WindowSystemApi() {
    static const TWindowSystemApi Table = [] {
        TWindowSystemApi A;
        HMODULE Dwm = LoadSystemLibrary(L"dwmapi.dll");
        Resolve(A.DwmIsCompositionEnabled, Dwm, "DwmIsCompositionEnabled");
        Resolve(A.DwmExtendFrameIntoClientArea, Dwm, "DwmExtendFrameIntoClientArea");
        Resolve(A.DwmDefWindowProc, Dwm, "DwmDefWindowProc");
        Resolve(A.DwmGetWindowAttribute, Dwm, "DwmGetWindowAttribute");
        HMODULE User = GetModuleHandleW(L"user32.dll");
        Resolve(A.AdjustWindowRectExForDpi, User, "AdjustWindowRectExForDpi");
        Resolve(A.GetSystemMetricsForDpi, User, "GetSystemMetricsForDpi");
        Resolve(A.SystemParametersInfoForDpi, User, "SystemParametersInfoForDpi");
        Resolve(A.GetDpiForMonitor, LoadSystemLibrary(L"shcore.dll"), "GetDpiForMonitor");
        return A;
    }();
    return Table;
}

bool CompositionEnabled() {
    const TWindowSystemApi& Api = WindowSystemApi();
    BOOL Enabled = FALSE;
    return Api.DwmIsCompositionEnabled && SUCCEEDED(Api.DwmIsCompositionEnabled(&Enabled)) && Enabled;
}

void AdjustRectForPPI(RECT& R, DWORD Style, DWORD ExStyle, int PPI) {
    const TWindowSystemApi& Api = WindowSystemApi();
    if (Api.AdjustWindowRectExForDpi && Api.AdjustWindowRectExForDpi(&R, Style, FALSE, ExStyle, UINT(PPI)))
        return;
    AdjustWindowRectEx(&R, Style, FALSE, ExStyle);
}

int SystemMetricForPPI(int Index, int PPI) {
    const TWindowSystemApi& Api = WindowSystemApi();
    if (Api.GetSystemMetricsForDpi)
        return Api.GetSystemMetricsForDpi(Index, UINT(PPI));
    return GetSystemMetrics(Index);
}

NONCLIENTMETRICSW NonClientMetrics(int PPI) {
    const TWindowSystemApi& Api = WindowSystemApi();
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (PPI > 0 && Api.SystemParametersInfoForDpi &&
        Api.SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0, UINT(PPI)))
        return Metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0))
        Metrics = NONCLIENTMETRICSW{};
    return Metrics;
}

void FontFromLogFont(Platform::Graphics::TFont& Font, const LOGFONTW& Log) {
    if (Log.lfFaceName[0] == L'\0')
        return;
    Font.SetName(Log.lfFaceName);
    Font.SetHeight(Log.lfHeight);
    Platform::Graphics::TFontStyles Style;
    if (Log.lfWeight >= FW_BOLD)
        Style.Include(Platform::Graphics::TFontStyle::fsBold);
    if (Log.lfItalic)
        Style.Include(Platform::Graphics::TFontStyle::fsItalic);
    Font.SetStyle(Style);
}

}  // namespace Platform::Forms
