#pragma once
// The reference type through which a control opens a popup menu that it does not own; menus of any kind
// (the UI framework's own among them) implement it.

namespace Platform::Menus {

// A menu that can be opened at a screen point. Controls hold it as a borrowed pointer: when the object that
// implements it is also a TComponent, the control links itself to it with a free notification and forgets it
// when it goes.
class TPopupMenuBase {
public:
    // X, Y: screen coordinates of the point where the menu opens.
    virtual void Popup(int X, int Y) = 0;

protected:
    TPopupMenuBase() = default;
    TPopupMenuBase(const TPopupMenuBase&) = default;
    TPopupMenuBase& operator=(const TPopupMenuBase&) = default;
    virtual ~TPopupMenuBase();
};

}  // namespace Platform::Menus
