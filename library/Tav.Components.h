#pragma once
// Persistent sub-objects that belong to another object and copy themselves from one another by property name.

#include "Platform.Classes.h"

namespace Tav::Components {

using Platform::Classes::TPersistent;

// A persistent object that knows its owner. Assign from another TMPersistent copies every published property of the
// source (events excepted) that the target publishes under the same name and can write, converting between kinds
// where the meaning is plain; any other source goes to the inherited Assign.
//
// Owner is published read-only: it says whom the object belongs to, and copying it would hand one control's
// settings object to another.
class TMPersistent : public TPersistent {
    PLATFORM_CLASS(TMPersistent, TPersistent)
public:
    explicit TMPersistent(TPersistent* AOwner) : FOwner(AOwner) {}

    TPersistent* Owner() const noexcept { return FOwner; }
    TPersistent* GetOwner() const override { return FOwner; }

    void Assign(const TPersistent* Source) override;

private:
    TPersistent* FOwner;  // not owned
};

}  // namespace Tav::Components
