#pragma once
// The window layer's control classes in one include, for code outside the UI framework: controls, windowed
// controls, painted controls, the panel, the hint window and the mouse. Code of the framework includes the units
// it uses.

#include "Platform.Align.h"
#include "Platform.Control.h"
#include "Platform.ControlCanvas.h"
#include "Platform.ControlTypes.h"
#include "Platform.CustomControl.h"
#include "Platform.HintWindow.h"
#include "Platform.Mouse.h"
#include "Platform.Panel.h"
#include "Platform.WinControl.h"
