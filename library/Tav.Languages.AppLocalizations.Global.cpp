#include "Tav.Languages.AppLocalizations.Global.h"

#include <memory>

namespace Tav::Languages::AppLocalizations::Global {

namespace {

// Constant-initialised, so it exists before any other unit's start-up code runs and is destroyed
// after theirs at exit.
std::unique_ptr<TLanguageManagerClass> GManager;

}  // namespace

TLanguageManagerClass* GlobalLanguageManager() {
    return GManager.get();
}

void CreateGlobalLanguageManager(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback) {
    FreeGlobalLanguageManager();
    if (ALanguageFallback != TLanguageISO639::ISO_xx && ALanguageFallback != ALanguage)
        GManager = std::make_unique<TLanguageManagerWithFallback>(ALanguage, ALanguageFallback);
    else
        GManager = std::make_unique<TLanguageManager>(ALanguage);
}

void InitializeGlobalLanguageManager(TLanguageISO639 ALanguage,
                                     TLanguageISO639 ALanguageFallback,
                                     TLanguageManagerReader* AReader) {
    std::unique_ptr<TLanguageManagerReader> reader(AReader);  // freed even if creating the manager fails
    CreateGlobalLanguageManager(ALanguage, ALanguageFallback);
    GManager->SetReader(reader.release());
}

void FreeGlobalLanguageManager() {
    GManager.reset();
}

std::wstring Lang(const std::wstring& AString, const std::wstring& APage) {
    if (!GManager)
        return L"[[" + APage + L"@" + AString + L"]]";
    return GManager->S(AString, APage);
}

}  // namespace Tav::Languages::AppLocalizations::Global
