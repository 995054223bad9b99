#pragma once
// Top-level windows and the program around them in one include, for code outside the UI framework: forms with
// their glass frame and custom title bar, the screen, and the application object with the message loop (and the
// control classes of Platform.Controls.h). Code of the framework includes the units it uses.

#include "Platform.Application.h"
#include "Platform.Controls.h"
#include "Platform.Form.h"
#include "Platform.GlassFrame.h"
#include "Platform.Screen.h"
#include "Platform.TitleBar.h"
#include "Platform.TitleBarPanel.h"
#include "Platform.WindowMetrics.h"
