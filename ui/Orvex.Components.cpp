#include "Orvex.Components.h"

namespace Orvex::Components {

using Orvex::Linker::IFXComponent;
using Orvex::Linker::Supports;

FXComponent::FXComponent(TComponent* AOwner) : TComponent(AOwner) {}

FXComponent::~FXComponent() = default;

std::vector<TComponent*> FXComponent::GetChildComponents() const {
    std::vector<TComponent*> Result;
    Result.reserve(size_t(ComponentCount()));
    for (int I = 0; I < ComponentCount(); ++I)
        Result.push_back(Components(I));
    return Result;
}

void FXComponent::UpdateTheme(bool UpdateChildren) {
    UpdateColors();
    if (!UpdateChildren)
        return;
    // By index on the live list rather than over a copy: a handler that frees a component must not leave the
    // walk holding a pointer to it.
    for (int I = 0; I < ComponentCount(); ++I)
        if (IFXComponent* Themed = Supports<IFXComponent>(Components(I)))
            Themed->UpdateTheme(UpdateChildren);
}

}  // namespace Orvex::Components
