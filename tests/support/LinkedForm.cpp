#include "LinkedForm.h"

namespace TestSupport {

TLinkedForm::TLinkedForm(Platform::Classes::TComponent* AOwner, Platform::Graphics::TColor Background)
    : TForm(AOwner), Back(Background) {}

}  // namespace TestSupport
