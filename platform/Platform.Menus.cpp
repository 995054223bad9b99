#include "Platform.Menus.h"

namespace Platform::Menus {

// Out of line, so that the class's type information lives in one place.
TPopupMenuBase::~TPopupMenuBase() = default;

}  // namespace Platform::Menus
