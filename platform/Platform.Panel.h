#pragma once
// The panel: a container that paints its colour, an optional bevel and its caption.

#include <cstdint>

#include "Platform.CustomControl.h"

namespace Platform::Controls {

enum class TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
PLATFORM_ENUM_INFO(TBevelCut, L"bvNone", L"bvLowered", L"bvRaised", L"bvSpace")
enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
PLATFORM_ENUM_INFO(TAlignment, L"taLeftJustify", L"taRightJustify", L"taCenter")

// A container that paints its colour, an optional bevel and its caption.
class TCustomPanel : public TCustomControl {
    PLATFORM_CLASS(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent* AOwner);

    TBevelCut BevelOuter() const noexcept { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelCut BevelInner() const noexcept { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    int BevelWidth() const noexcept { return FBevelWidth; }
    void SetBevelWidth(int Value);
    bool ShowCaption() const noexcept { return FShowCaption; }
    void SetShowCaption(bool Value);
    TAlignment Alignment() const noexcept { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Repaint everything on every resize (otherwise only what the resize uncovered).
    bool FullRepaint() const noexcept { return FFullRepaint; }
    void SetFullRepaint(bool Value) { FFullRepaint = Value; }

protected:
    void Paint() override;
    void AdjustClientRect(TRect& Rect) override;
    void CreateParams(TCreateParams& Params) override;
    void CMTextChanged(TMessage& Message) override;

private:
    int BorderSize() const;

    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    int FBevelWidth = 1;
    bool FShowCaption = true;
    bool FFullRepaint = true;
    TAlignment FAlignment = TAlignment::taCenter;
};

// The panel with its properties published.
class TPanel : public TCustomPanel {
    PLATFORM_CLASS(TPanel, TCustomPanel)
public:
    using TCustomPanel::TCustomPanel;
};

}  // namespace Platform::Controls
