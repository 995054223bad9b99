#include "Tav.Languages.AppLocalizations.Objects.h"

#include "Platform.TypInfo.h"
#include "Tav.Languages.AppLocalizations.Global.h"

namespace Tav::Languages::AppLocalizations::Objects {

using Platform::Classes::TComponent;
using namespace Platform::TypInfo;

void LocalizeComponent(TComponent* AComponent, TLanguageManagerClass* AManager, int Flags) {
    if (!AComponent || !AManager)
        return;
    const std::vector<const TPropInfo*> Strings = GetPropList(AComponent, TypeKindBit(tkString));
    if (Strings.empty())
        return;
    for (const TPropInfo* Info : Strings) {
        if (!Info->IsWritable())
            continue;
        std::wstring Value = Info->GetStr(AComponent);
        if (AManager->ParseStrInplace(Value))
            Info->SetStr(AComponent, Value);
    }
    if ((Flags & LocalizeRecursive) == 0)
        return;
    // Index loops re-read the counts: a setter may add or remove components while the walk is under way.
    for (int i = 0; i < AComponent->ComponentCount(); ++i)
        LocalizeComponent(AComponent->Components(i), AManager, Flags);
    for (int i = 0; i < AComponent->ContainedControlCount(); ++i)
        LocalizeComponent(AComponent->ContainedControl(i), AManager, Flags);
}

void Localize(TComponent* AComponent, int Flags) {
    LocalizeComponent(AComponent, Global::GlobalLanguageManager(), Flags);
}

}  // namespace Tav::Languages::AppLocalizations::Objects
