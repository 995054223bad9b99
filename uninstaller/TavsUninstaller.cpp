// Program entry of the uninstaller: the start-up order, inside one exception frame.
#include "InstallerShared.h"
#include "MainUnit.h"
#include "MainUnit.Wizard.h"

#include "Orvex.Startup.h"
#include "Platform.Forms.h"
#include "Platform.SysUtils.h"
#include "Tav.Console.h"
#include "Tav.SysUtils.h"
#include "Tav.Windows.h"

#include <windows.h>

namespace {

// The report of an error that escaped the start-up: a console line, or the application's exception report (the
// theme manager's error dialog once the framework has started).
void ReportUnhandledException(const std::exception& error) {
    if (Tav::Console::sysconsole::HasOutput())
        Tav::Console::sysconsole::QuickOutput(L"<!> Error: " + Platform::SysUtils::Utf8ToWide(error.what()));
    else if (!Tav::SysUtils::HasParameter(L"silent"))  // a silent run never waits on a window
        Platform::Forms::Application().HandleException(error);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int exitCode = 1;
    try {
        // A run that opens the wizard decodes its pictures meanwhile (help and silent runs show none).
        if (!Tav::SysUtils::HasParameter(L"silent") && !Tav::SysUtils::HasParameter(L"help"))
            MainUnit::PrefetchWizardPictures();
        // Before the main block, the units start in the order they depend on each other: the framework (the theme
        // manager reading the system's appearance, the window system's dark mode), then the language.
        Orvex::Startup::InitializeFramework();
        InstallerShared::RouteFrameworkHalt();
        MainUnit::InitializeLanguages();
        // The main block.
        Platform::Forms::Application().Initialize();
        MainUnit::RunningAsAdmin = Tav::Windows::IsAdministrator();
        MainUnit::LoadAppInfo();
        MainUnit::RelocateToTemp();
        MainUnit::ProcessCommandLine();
        // The interactive run: the wizard as the main form, until the exit routine closes it.
        Platform::Forms::Application().SetMainFormOnTaskBar(true);
        Platform::Forms::Application().CreateForm<MainUnit::TUninstaller>();
        Platform::Forms::Application().Run();
        exitCode = MainUnit::CurrentExitCode();
        // The forms go before the units they use end.
        Platform::Forms::Application().DestroyComponents();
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
