#pragma once
// The image-list component: a picture list that forms store and that controls' icon selections show entries of.

#include <memory>
#include <vector>

#include "Orvex.Classes.h"
#include "Orvex.Components.h"

namespace Orvex::ComponentClasses {
class FXIconSelect;
}

namespace Orvex::ImageList {

using Orvex::Classes::FXPictureList;
using Platform::Classes::TComponent;

// Published: Pictures (setting it copies the given list). Controls read the pictures by index.
//
// Icon selections refer to an image list without owning it. Their owners are to clear that reference before the
// list goes; should one not, the list clears it itself when it is freed, so that no icon is left pointing at a
// list that no longer exists.
class FXImageList : public Orvex::Components::FXComponent {
    PLATFORM_CLASS(FXImageList, Orvex::Components::FXComponent)
public:
    explicit FXImageList(TComponent* AOwner);
    ~FXImageList() override;

    FXPictureList* Pictures() const noexcept { return FPictures.get(); }
    // Copies Value into the owned list (Assign; null raises EConvertError).
    void SetPictures(const FXPictureList* Value);

private:
    friend class Orvex::ComponentClasses::FXIconSelect;
    void AddReferrer(Orvex::ComponentClasses::FXIconSelect* Icon);
    void RemoveReferrer(Orvex::ComponentClasses::FXIconSelect* Icon) noexcept;

    std::unique_ptr<FXPictureList> FPictures;
    std::vector<Orvex::ComponentClasses::FXIconSelect*> FReferrers;  // not owned
};

}  // namespace Orvex::ImageList
