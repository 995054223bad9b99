#include "Orvex.ImageList.h"

#include <algorithm>

#include "Orvex.ComponentClasses.h"

namespace Orvex::ImageList {

using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

const TClassInfo& FXImageList::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<FXImageList>().Property(L"Pictures", &FXImageList::Pictures, &FXImageList::SetPictures));
    return Info;
}

FXImageList::FXImageList(TComponent* AOwner) : FXComponent(AOwner), FPictures(std::make_unique<FXPictureList>(this)) {}

FXImageList::~FXImageList() {
    // Each icon's setter removes it from FReferrers, so take them from the back one at a time.
    while (!FReferrers.empty()) {
        Orvex::ComponentClasses::FXIconSelect* Icon = FReferrers.back();
        try {
            Icon->SetSelectImageList(nullptr);
        } catch (...) {
            // The icon's change handler failed; the reference is gone all the same.
        }
        RemoveReferrer(Icon);
    }
}

void FXImageList::SetPictures(const FXPictureList* Value) {
    FPictures->Assign(Value);
}

void FXImageList::AddReferrer(Orvex::ComponentClasses::FXIconSelect* Icon) {
    if (std::find(FReferrers.begin(), FReferrers.end(), Icon) == FReferrers.end())
        FReferrers.push_back(Icon);
}

void FXImageList::RemoveReferrer(Orvex::ComponentClasses::FXIconSelect* Icon) noexcept {
    std::erase(FReferrers, Icon);
}

}  // namespace Orvex::ImageList
