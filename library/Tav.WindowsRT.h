#pragma once
// Types shared by the units that talk to the Windows shell's application model (identity, notifications):
// a three-state Boolean whose third state leaves the choice to the system.

namespace Tav::WindowsRT {

enum class TWinBoolean { WinDefault, WinFalse, WinTrue };

// Default for WinDefault, true for WinTrue, false for WinFalse.
bool ToBoolean(TWinBoolean Value, bool Default);

}  // namespace Tav::WindowsRT
