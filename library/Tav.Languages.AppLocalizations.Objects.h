#pragma once
// Translating a form in one pass: every whole-string [[page@key]] placeholder in the published string properties
// of a component, and optionally of the components it owns and the controls it contains, is replaced.

#include "Platform.Classes.h"
#include "Tav.Languages.AppLocalizations.h"

namespace Tav::Languages::AppLocalizations::Objects {

// Bit 0 of the Flags: also the owned components (in index order), then the contained controls, and so on down.
constexpr int LocalizeRecursive = 1;

// Replaces, in each writable published string property of AComponent that holds exactly one placeholder, the
// placeholder by AManager's text (ParseStrInplace). Text around a placeholder leaves the property as it is.
// With LocalizeRecursive the same happens for every owned component and then every contained control; a
// control that is both is visited twice, which changes nothing the second time. Nothing happens without a
// component or a manager.
void LocalizeComponent(Platform::Classes::TComponent* AComponent, TLanguageManagerClass* AManager, int Flags);

// LocalizeComponent with the global language manager (nothing while there is none).
void Localize(Platform::Classes::TComponent* AComponent, int Flags);

}  // namespace Tav::Languages::AppLocalizations::Objects
