#pragma once
// The base of the framework's non-visual components: a component that follows the theme and passes theme
// updates on to the components it owns.

#include <vector>

#include "Orvex.Linker.h"
#include "Platform.Classes.h"

namespace Orvex::Components {

using Platform::Classes::TComponent;

class FXComponent : public TComponent, public Orvex::Linker::IFXComponent {
    PLATFORM_CLASS_NO_PROPERTIES(FXComponent, TComponent)
public:
    explicit FXComponent(TComponent* AOwner);
    ~FXComponent() override;

    // The owned components in owner order.
    std::vector<TComponent*> GetChildComponents() const;

    // Subclasses recompute their colours here; the base has none.
    virtual void UpdateColors() {}
    // UpdateColors; then, with UpdateChildren, the same on every owned component that follows the theme.
    void UpdateTheme(bool UpdateChildren) override;
};

}  // namespace Orvex::Components
