#pragma once
// Test helper: a plain platform form that framework controls take for their container, with a fixed background
// colour, so that what a transparent control shows behind itself is known.

#include "Orvex.Linker.h"
#include "Platform.Form.h"
#include "Platform.Graphics.h"

namespace TestSupport {

class TLinkedForm : public Platform::Forms::TForm, public Orvex::Linker::IFXControl {
public:
    TLinkedForm(Platform::Classes::TComponent* AOwner, Platform::Graphics::TColor Background);

    bool IsContainer() const override { return true; }
    Platform::Graphics::TColor Background() const override { return Back; }
    void Redraw() override { Invalidate(); }

    Platform::Graphics::TColor Back;  // what Background reports; a test may change it
};

}  // namespace TestSupport
