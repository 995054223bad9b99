#pragma once
// Frame and DPI metrics of top-level windows. The optional system functions they rest on (composition, frame
// extension, per-monitor DPI) come from the system-function table; each falls back to the older call where the
// system lacks the newer one.

#include <windows.h>

#include "Platform.Graphics.h"

namespace Platform::Forms {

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
