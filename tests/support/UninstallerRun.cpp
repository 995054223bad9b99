#include "UninstallerRun.h"

#include "Platform.SysUtils.h"
#include "Tav.ArrayHelpers.h"
#include "Tav.Languages.AppLocalizations.h"
#include "Tav.Languages.h"

#include <windows.h>

namespace TestSupport {

using namespace Tav::Languages;
using namespace Tav::Languages::AppLocalizations;

std::wstring UninstallerPath() {
    return std::wstring(TAV_BIN_DIR) + L"\\TavsUninstaller.exe";
}

RunResult RunFromCmd(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) {
    std::wstring command = L"\"" + SystemFolderFile(L"cmd.exe") + L"\" /c \"\"" + program + L"\"";
    if (!arguments.empty())
        command += L" " + arguments;
    command += L"\"";
    return RunProcess(command, timeoutMs);
}

RunResult RunUninstallerFromCmd(const std::wstring& arguments, DWORD timeoutMs) {
    return RunFromCmd(UninstallerPath(), arguments, timeoutMs);
}

std::wstring LocalizedText(const std::wstring& language, const std::wstring& key, const std::wstring& page) {
    TLanguageManager manager(LanguageCodeToLanguage(StringToLanguageCode(language)));
    manager.SetReader(new TLanguageManagerResourceReader(L"localizations"));
    return manager.Str(key, page);
}

std::wstring DefaultProgramLanguage() {
    TLanguageManagerResourceReader reader(L"localizations");
    const auto available = reader.GetLanguages();
    const TLanguageISO639 user = GetUserDefaultLanguage();
    if (Tav::ArrayHelpers::TArrayUtils<TLanguageISO639>::Contains(user, available))
        return LanguageCode(user);
    return L"en";
}

}  // namespace TestSupport
