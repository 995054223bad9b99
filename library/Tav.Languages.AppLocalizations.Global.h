#pragma once
// The program-wide language manager and Lang, the lookup that every text of the program goes through.

#include <string>

#include "Tav.Languages.AppLocalizations.h"
#include "Tav.Languages.h"

namespace Tav::Languages::AppLocalizations::Global {

// The manager, or nullptr before one is created and after it is freed.
TLanguageManagerClass* GlobalLanguageManager();
// Frees the current manager and creates a new one without a reader: a manager with fallback when
// ALanguageFallback is a language other than ALanguage, otherwise a plain manager for ALanguage.
void CreateGlobalLanguageManager(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback);
// CreateGlobalLanguageManager, then gives AReader to the new manager, which takes ownership.
void InitializeGlobalLanguageManager(TLanguageISO639 ALanguage,
                                     TLanguageISO639 ALanguageFallback,
                                     TLanguageManagerReader* AReader);
// Frees and clears the manager; also done when the program ends.
void FreeGlobalLanguageManager();
// S of the global manager. Without a global manager the result is the placeholder "[[APage@AString]]",
// as for a missing text, so early or late callers get a visible marker instead of a crash.
std::wstring Lang(const std::wstring& AString, const std::wstring& APage);

}  // namespace Tav::Languages::AppLocalizations::Global
