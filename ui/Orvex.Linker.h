#pragma once
// The interfaces through which theme updates and parent background colours travel between forms, containers,
// controls and components, without anyone testing for concrete classes.

#include "Orvex.Types.h"

namespace Orvex::Linker {

using Orvex::Types::TColor;

// Lifetime: these are plain abstract classes, not reference-counted interfaces. An object that implements one
// lives as its class says (a component belongs to its owner, a form to the application); an IFXComponent* or
// IFXControl* obtained from it is a borrowed pointer that is valid as long as the object is, and is never
// deleted through the interface (the destructors are protected). Ask for an interface with Supports below, and
// inherit each interface at most once per class, so that the cross-cast is unambiguous.

// Implemented by the framework's forms, controls and themed components.
class IFXComponent {
public:
    static constexpr const wchar_t* IID = L"{A3FFB2B1-05D3-4758-80A6-8BC97C0D9392}";

    // Reload the colours from the theme manager (or the object's own custom colours) and repaint; with
    // UpdateChildren, pass the update on to the child controls and owned components that implement this.
    virtual void UpdateTheme(bool UpdateChildren) = 0;

protected:
    IFXComponent() = default;
    IFXComponent(const IFXComponent&) = default;
    IFXComponent& operator=(const IFXComponent&) = default;
    virtual ~IFXComponent() = default;
};

// Implemented by the framework's windowed controls, forms, containers and title-bar panels: what a child asks its
// parent for.
class IFXControl {
public:
    static constexpr const wchar_t* IID = L"{5098EF5C-0451-490D-A0B2-24C414F21A24}";

    // True for controls that hold child controls (panels, layouts, forms).
    virtual bool IsContainer() const = 0;
    // The colour the object fills its background with; transparent children paint it behind themselves.
    virtual TColor Background() const = 0;
    virtual void Redraw() = 0;

protected:
    IFXControl() = default;
    IFXControl(const IFXControl&) = default;
    IFXControl& operator=(const IFXControl&) = default;
    virtual ~IFXControl() = default;
};

// The interface I of Object, or nullptr when Object is null or does not implement it.
template <class I, class T>
I* Supports(T* Object) noexcept {
    return Object ? dynamic_cast<I*>(Object) : nullptr;
}
template <class I, class T>
const I* Supports(const T* Object) noexcept {
    return Object ? dynamic_cast<const I*>(Object) : nullptr;
}

}  // namespace Orvex::Linker
