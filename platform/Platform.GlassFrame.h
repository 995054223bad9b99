#pragma once
// The glass frame of a form: the part of its client area that the window system draws as frame.

#include "Platform.Classes.h"

namespace Platform::Forms {

using Platform::Classes::TPersistent;

class TCustomForm;

// The part of a form's client area that the window system draws as frame (glass): a margin on each side, or the
// whole window (SheetOfGlass, all margins -1). Applied with DwmExtendFrameIntoClientArea where the system
// composes windows; a form paints the glass part black, which the system shows as frame.
class TGlassFrame : public TPersistent {
    PLATFORM_CLASS(TGlassFrame, TPersistent)
public:
    explicit TGlassFrame(TCustomForm* Form) : FForm(Form) {}

    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool Value);
    int Left() const noexcept { return FLeft; }
    int Top() const noexcept { return FTop; }
    int Right() const noexcept { return FRight; }
    int Bottom() const noexcept { return FBottom; }
    void SetLeft(int Value);
    void SetTop(int Value);
    void SetRight(int Value);
    void SetBottom(int Value);
    // All four margins -1; setting False clears them to 0.
    bool SheetOfGlass() const noexcept { return FLeft == -1 && FTop == -1 && FRight == -1 && FBottom == -1; }
    void SetSheetOfGlass(bool Value);
    // Enabled and the system composes the window's frame.
    bool FrameExtended() const;

    TPersistent* GetOwner() const override;
    void Assign(const TPersistent* Source) override;

private:
    void Changed();
    TCustomForm* FForm;  // not owned
    bool FEnabled = false;
    int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};

}  // namespace Platform::Forms
