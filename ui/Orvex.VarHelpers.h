#pragma once
// Helpers the framework applies to platform objects: alpha-aware picture drawing on canvases (shared with the
// general library's Tav.GDI) and restarting a timer.

#include "Platform.Timers.h"
#include "Tav.GDI.h"

namespace Orvex::VarHelpers {

using Tav::GDI::AssignPngToBitmap;
using Tav::GDI::DrawGraphicOpacity;
using Tav::GDI::GdiDrawBitmap;

// Disabled and enabled again, so that the interval starts over.
void ResetTimer(Platform::Timers::TTimer& Timer);

}  // namespace Orvex::VarHelpers
