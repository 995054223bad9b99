// Program entry of the uninstaller: the start-up order, inside one exception frame.
#include "InstallerShared.h"
#include "MainUnit.h"

#include "Orvex.Startup.h"
#include "Platform.Forms.h"
#include "Platform.SysUtils.h"
#include "Tav.Console.h"
#include "Tav.SysUtils.h"
#include "Tav.Windows.h"

#include <windows.h>

namespace {

// The report of an error that escaped the start-up.
// TEMPORARY: console line or system message box until the framework's error dialog exists.
void ReportUnhandledException(const std::exception& error) {
    const std::wstring message = Platform::SysUtils::Utf8ToWide(error.what());
    if (Tav::Console::sysconsole::HasOutput())
        Tav::Console::sysconsole::QuickOutput(L"<!> Error: " + message);
    else if (!Tav::SysUtils::HasParameter(L"silent"))  // a silent run never waits on a window
        ::MessageBoxW(nullptr, message.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int exitCode = 1;
    try {
        // Before the main block, the units start in the order they depend on each other: the framework (the theme
        // manager reading the system's appearance, the window system's dark mode), then the language.
        Orvex::Startup::InitializeFramework();
        MainUnit::InitializeLanguages();
        // The main block.
        Platform::Forms::Application().Initialize();
        MainUnit::RunningAsAdmin = Tav::Windows::IsAdministrator();
        MainUnit::LoadAppInfo();
        MainUnit::RelocateToTemp();
        MainUnit::ProcessCommandLine();
        // TEMPORARY: the wizard window opens here once it exists; until then the interactive run modes end
        // after the command line without removing anything, through the exit routine (exit code 1, and the
        // self-delete that a relocated copy asks for).
        MainUnit::ExitUninstaller();
        exitCode = MainUnit::CurrentExitCode();
    } catch (const std::exception& error) {
        ReportUnhandledException(error);
        exitCode = 1;
    }
    // The relocated program deletes or restores its file however the run ended.
    InstallerShared::RunExitActions(exitCode);
    // The units end in the reverse order.
    MainUnit::FinalizeUnit();
    Orvex::Startup::FinalizeFramework();
    return exitCode;
}
