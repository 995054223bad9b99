#pragma once
// The framework's label: one string, optionally word-wrapped, placed inside its rectangle in the theme's foreground
// or accent colour, that can size itself to its text.

#include <windows.h>

#include <memory>
#include <string>

#include "Orvex.Colors.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"

namespace Orvex::TextBox {

using Orvex::Colors::FXColorSets;
using Orvex::Colors::FXCompleteColorSet;
using Orvex::Controls::FXWindowsControl;
using Orvex::Types::FXTextFlags;
using Orvex::Types::TLayout;
using Platform::Classes::TComponent;
using Platform::Graphics::TColor;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;

// All fields and behaviour of the text box. The text box keeps its own text and its own automatic sizing: the
// platform's AutoSize stays off, so that only UpdateAutoSize decides the size.
//
// What is drawn is measured the same way: painting and sizing build one set of text flags from the properties
// and lay the text out with the same routine, on the same kind of canvas, with the same margin.
class FXCustomTextBox : public FXWindowsControl {
    PLATFORM_CLASS(FXCustomTextBox, FXWindowsControl)
public:
    explicit FXCustomTextBox(TComponent* AOwner);
    ~FXCustomTextBox() override;

    // Own colours, used instead of the theme's while enabled. Setting copies them.
    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXColorSets* Value);
    // The colours in use (after UpdateColors).
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }

    // The text box's text; the window's text follows it, so that tools that read window texts see it too.
    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& Value) override;
    bool UseAccentAsForeground() const noexcept { return FUseAccentAsForeground; }
    void SetUseAccentAsForeground(bool Value);
    TLayout LayoutHorizontal() const noexcept { return FHorzLayout; }
    void SetLayoutHorizontal(TLayout Value);
    TLayout LayoutVertical() const noexcept { return FVertLayout; }
    void SetLayoutVertical(TLayout Value);
    bool AutoSize() const noexcept { return FAutoSize; }
    void SetAutoSize(bool Value) override;
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool Value);
    // An ampersand marks the next character as the accelerator (drawn underlined, "&&" draws one ampersand).
    bool ShowAccelChar() const noexcept { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    // A line that does not fit ends with an ellipsis.
    bool Elipsis() const noexcept { return FElipsis; }
    void SetElipsis(bool Value);
    // Pixels (at the current scale) between the text rectangle and the text on every side.
    int InnerMargin() const noexcept { return FInnerMargin; }
    void SetInnerMargin(int Value);

    // The flags that painting and measuring both use.
    FXTextFlags TextFlags() const;
    // The text's size (with InnerMargin on every side) plus what lies around the text rectangle; takes it
    // unless alignment fixes a side, keeping the text's anchor point. Does nothing under alClient.
    void UpdateAutoSize();

    TColor Background() const override;

    // Static text named by its text (without accelerator marks).
    std::wstring AccessibleName() override;
    LONG AccessibleRole() override;

    // Rectangle the text is laid out in (the client rectangle); set by UpdateRects.
    TRect TextRect{};

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void Sized() override;
    void InnerMarginsChanged() override;
    void PaddingChanged() override;
    void FontChanged() override;
    void ScaleChanged(float Scaling) override;
    // A text box made at run time takes its text's size as soon as it has a window.
    void HandleCreated() override;
    // Hover and press never repaint a text box.
    void InteractionStateChanged(Orvex::Types::FXControlState AState) override {}

    // Offset added to TextRect when painting; UpdateRects resets it.
    TPoint FDrawOffset{};

private:
    std::unique_ptr<FXColorSets> FCustomColors;       // owned
    std::unique_ptr<FXCompleteColorSet> FDrawColors;  // owned
    bool FUseAccentAsForeground = false;
    std::wstring FText;
    TLayout FVertLayout = TLayout::Center;
    TLayout FHorzLayout = TLayout::Beginning;
    int FInnerMargin = 0;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FShowAccelChar = false;
    bool FElipsis = false;
};

// The text box with its properties published.
class FXTextBox : public FXCustomTextBox {
    PLATFORM_CLASS(FXTextBox, FXCustomTextBox)
public:
    explicit FXTextBox(TComponent* AOwner) : FXCustomTextBox(AOwner) {}
};

}  // namespace Orvex::TextBox
