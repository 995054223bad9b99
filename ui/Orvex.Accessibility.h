#pragma once
// Screen-reader access to the framework's controls, which draw themselves and so have no system control
// behind them: the accessible object that answers WM_GETOBJECT with what a control reports about itself.
// The control base's own answers (FXWindowsControl::Accessible*) are defined in this unit.

#include <windows.h>

#include <oleacc.h>

namespace Platform::Controls {
struct TMessage;
class TWinControl;
}  // namespace Platform::Controls

namespace Orvex::Accessibility {

// A new accessible object (one reference, for the caller) for the client area of the control whose window Window
// is: a framework control, or a windowed control of the platform layer that the framework uses (the themed panel),
// which gets the control base's default answers. The object holds the window, not the control: every call looks the
// control up again, so an object that a client keeps after the window is gone answers CO_E_OBJNOTCONNECTED instead of
// reaching a freed control; calls from a thread other than the window's are refused with RPC_E_WRONG_THREAD.
//
// What it reports comes from the control's Accessible* answers. Items without windows are simple children with
// ids 1..AccessibleChildCount, located by AccessibleChildBounds; the child windows (the controls a container holds)
// follow them as full objects, the system's object for each window; after those come the windowless child controls
// that publish a non-empty text property AccessibleName (a named picture), as simple children with that name, a
// graphic's role (or their published ordinal AccessibleRole) and their bounds; unnamed ones are decorative and left
// out. The selection is the items whose state says selected (one: its id; several: an IEnumVARIANT of ids);
// accSelect on an item goes to AccessibleSelectChild. Its parent is the system's object for the window itself, as for
// the system's own controls. accDoDefaultAction only checks that the control has a default action and is enabled, then
// posts the action to the window and returns: a client must not wait while a button opens a modal dialog.
IAccessible* CreateAccessibleObject(HWND Window);

// The control base's route for what assistive technology sends: WM_GETOBJECT for OBJID_CLIENT is answered with
// a new accessible object through LresultFromObject, and the default action that accDoDefaultAction posted is
// carried out. True when Message was one of these and has its Result.
// A control of the platform layer that stands in the framework calls this first in its WndProc too.
bool HandleAccessibilityMessage(Platform::Controls::TWinControl& Control, Platform::Controls::TMessage& Message);

// The control base's state: invisible when hidden, unavailable when disabled, else focusable once it has a
// window, and focused while its window has the focus.
LONG DefaultAccessibleState(Platform::Controls::TWinControl& Control);

// The message that accDoDefaultAction posts to the control's window (registered once per session).
UINT DefaultActionMessage();

}  // namespace Orvex::Accessibility
