#include "Tav.Components.h"

#include "Platform.TypInfo.h"

namespace Tav::Components {

using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

const TClassInfo& TMPersistent::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TMPersistent>().Property(L"Owner", &TMPersistent::Owner));
    return Info;
}

void TMPersistent::Assign(const TPersistent* Source) {
    if (const auto* Other = dynamic_cast<const TMPersistent*>(Source)) {
        if (Other != this)
            Platform::TypInfo::AssignPublishedProps(this, Other, Platform::TypInfo::tkProperties);
        return;
    }
    inherited::Assign(Source);
}

}  // namespace Tav::Components
