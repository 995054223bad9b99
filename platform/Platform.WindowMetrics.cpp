#include "Platform.WindowMetrics.h"

#include "Platform.SystemFunctions.h"

namespace Platform::Forms {

bool CompositionEnabled() {
    const auto& Api = Platform::SystemFunctions::SystemFunctions();
    BOOL Enabled = FALSE;
    return Api.DwmIsCompositionEnabled && SUCCEEDED(Api.DwmIsCompositionEnabled(&Enabled)) && Enabled;
}

void AdjustRectForPPI(RECT& R, DWORD Style, DWORD ExStyle, int PPI) {
    const auto& Api = Platform::SystemFunctions::SystemFunctions();
    if (Api.AdjustWindowRectExForDpi && Api.AdjustWindowRectExForDpi(&R, Style, FALSE, ExStyle, UINT(PPI)))
        return;
    AdjustWindowRectEx(&R, Style, FALSE, ExStyle);
}

int SystemMetricForPPI(int Index, int PPI) {
    const auto& Api = Platform::SystemFunctions::SystemFunctions();
    if (Api.GetSystemMetricsForDpi)
        return Api.GetSystemMetricsForDpi(Index, UINT(PPI));
    return GetSystemMetrics(Index);
}

NONCLIENTMETRICSW NonClientMetrics(int PPI) {
    const auto& Api = Platform::SystemFunctions::SystemFunctions();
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
