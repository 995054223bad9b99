#pragma once
// The custom title bar of a form: the caption strip the form draws itself, with its height, system parts and
// colours, and the panel that draws it.

#include "Platform.Classes.h"
#include "Platform.Graphics.h"

namespace Platform::Forms {

using Platform::Classes::TPersistent;
using Platform::Graphics::TColor;

class TCustomForm;
class TCustomTitleBarPanel;

// A caption drawn by the form itself: while Enabled, the window's client area reaches over the caption, the top
// Height pixels act as caption (drag, double-click, system menu) and Control, a title-bar panel, is placed there
// to draw it: the form gives it the strip's bounds (0, 0, client width, Height) whenever the title bar or the form
// changes, so a panel keeps a height of its own only while the title bar is off. The window keeps its size when
// the title bar is switched on or off; the client area grows or shrinks by the caption. With SystemButtons the system
// draws its minimise, maximise and close buttons there when it composes the frame; otherwise (or without composition)
// the panel draws and runs them in the button colours.
class TTitleBar : public TPersistent {
    PLATFORM_CLASS(TTitleBar, TPersistent)
public:
    explicit TTitleBar(TCustomForm* Form) : FForm(Form) {}

    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool Value);
    // In pixels at the form's PPI; with SystemHeight the system's caption height.
    int Height() const;
    void SetHeight(int Value);
    bool SystemHeight() const noexcept { return FSystemHeight; }
    void SetSystemHeight(bool Value);
    bool SystemButtons() const noexcept { return FSystemButtons; }
    void SetSystemButtons(bool Value);
    // With SystemColors the panel paints in the system's caption colours instead of the colours below.
    bool SystemColors() const noexcept { return FSystemColors; }
    void SetSystemColors(bool Value);
    bool ShowCaption() const noexcept { return FShowCaption; }
    void SetShowCaption(bool Value);
    bool ShowIcon() const noexcept { return FShowIcon; }
    void SetShowIcon(bool Value);
    // The panel that draws the caption; not owned.
    TCustomTitleBarPanel* Control() const noexcept { return FControl; }
    void SetControl(TCustomTitleBarPanel* Value);

    // Colours (used unless SystemColors).
    TColor BackgroundColor() const noexcept { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value) { SetColorField(FBackgroundColor, Value); }
    TColor ForegroundColor() const noexcept { return FForegroundColor; }
    void SetForegroundColor(TColor Value) { SetColorField(FForegroundColor, Value); }
    TColor InactiveBackgroundColor() const noexcept { return FInactiveBackgroundColor; }
    void SetInactiveBackgroundColor(TColor Value) { SetColorField(FInactiveBackgroundColor, Value); }
    TColor InactiveForegroundColor() const noexcept { return FInactiveForegroundColor; }
    void SetInactiveForegroundColor(TColor Value) { SetColorField(FInactiveForegroundColor, Value); }
    TColor ButtonBackgroundColor() const noexcept { return FButtonBackgroundColor; }
    void SetButtonBackgroundColor(TColor Value) { SetColorField(FButtonBackgroundColor, Value); }
    TColor ButtonForegroundColor() const noexcept { return FButtonForegroundColor; }
    void SetButtonForegroundColor(TColor Value) { SetColorField(FButtonForegroundColor, Value); }
    TColor ButtonHoverBackgroundColor() const noexcept { return FButtonHoverBackgroundColor; }
    void SetButtonHoverBackgroundColor(TColor Value) { SetColorField(FButtonHoverBackgroundColor, Value); }
    TColor ButtonHoverForegroundColor() const noexcept { return FButtonHoverForegroundColor; }
    void SetButtonHoverForegroundColor(TColor Value) { SetColorField(FButtonHoverForegroundColor, Value); }
    TColor ButtonPressedBackgroundColor() const noexcept { return FButtonPressedBackgroundColor; }
    void SetButtonPressedBackgroundColor(TColor Value) { SetColorField(FButtonPressedBackgroundColor, Value); }
    TColor ButtonPressedForegroundColor() const noexcept { return FButtonPressedForegroundColor; }
    void SetButtonPressedForegroundColor(TColor Value) { SetColorField(FButtonPressedForegroundColor, Value); }
    TColor ButtonInactiveBackgroundColor() const noexcept { return FButtonInactiveBackgroundColor; }
    void SetButtonInactiveBackgroundColor(TColor Value) { SetColorField(FButtonInactiveBackgroundColor, Value); }
    TColor ButtonInactiveForegroundColor() const noexcept { return FButtonInactiveForegroundColor; }
    void SetButtonInactiveForegroundColor(TColor Value) { SetColorField(FButtonInactiveForegroundColor, Value); }

    // Changes between BeginUpdate and the matching EndUpdate reach the form once, at EndUpdate: switching the
    // title bar on and setting its kind of height and buttons changes the window's frame once, not once each.
    void BeginUpdate() noexcept { ++FUpdating; }
    void EndUpdate();

    // Whether the system draws the caption buttons now (SystemButtons and a composed frame).
    bool SystemDrawsButtons() const;
    TCustomForm* Form() const noexcept { return FForm; }
    TPersistent* GetOwner() const override;
    void Assign(const TPersistent* Source) override;

private:
    // The form scales the height on DPI changes and forgets a panel that is being destroyed.
    friend class TCustomForm;
    void SetColorField(TColor& Field, TColor Value);
    void Changed(bool FrameChanged);

    TCustomForm* FForm;                        // not owned
    TCustomTitleBarPanel* FControl = nullptr;  // not owned
    int FUpdating = 0;
    bool FFrameChangeDue = false;  // a change while updating altered the frame
    bool FRepaintDue = false;      // a change while updating altered only what the panel draws
    bool FEnabled = false;
    int FHeight = 30;
    bool FSystemHeight = true;
    bool FSystemButtons = true;
    bool FSystemColors = true;
    bool FShowCaption = true;
    bool FShowIcon = true;
    TColor FBackgroundColor = Platform::Graphics::clWhite;
    TColor FForegroundColor = Platform::Graphics::clBlack;
    TColor FInactiveBackgroundColor = Platform::Graphics::clWhite;
    TColor FInactiveForegroundColor = Platform::Graphics::clGray;
    TColor FButtonBackgroundColor = Platform::Graphics::clWhite;
    TColor FButtonForegroundColor = Platform::Graphics::clBlack;
    TColor FButtonHoverBackgroundColor = Platform::Graphics::MakeColor(229, 229, 229);
    TColor FButtonHoverForegroundColor = Platform::Graphics::clBlack;
    TColor FButtonPressedBackgroundColor = Platform::Graphics::MakeColor(204, 204, 204);
    TColor FButtonPressedForegroundColor = Platform::Graphics::clBlack;
    TColor FButtonInactiveBackgroundColor = Platform::Graphics::clWhite;
    TColor FButtonInactiveForegroundColor = Platform::Graphics::clGray;
};

}  // namespace Platform::Forms
