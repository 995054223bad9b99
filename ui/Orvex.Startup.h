#pragma once
// The framework's start and end in the order its units depend on each other, for the program's entry and for
// every other executable built on the framework (the tests): whatever the linker keeps, nothing of it runs as a
// static object.

namespace Orvex::Startup {

// On the main thread, before anything else of the framework: the system-function table (every optional system
// function, and the running version), the general library's and the framework's dark-mode switches, the theme
// manager (which reads the system's dark-mode and accent settings and sets the application's dark mode to match),
// then the forms' dark-mode setting for menus. A unit that fails throws; those before it stay started.
void InitializeFramework();
// The reverse, at the end on the main thread, when no form is left: the theme manager, the dark-mode switches,
// the GDI+ session (started by whatever first drew with it), the system-function table. Never throws.
void FinalizeFramework() noexcept;

}  // namespace Orvex::Startup
