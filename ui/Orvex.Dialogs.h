#pragma once
// The framework's message boxes: small modal windows built from code with an optional title line, a wrapped text,
// an optional standard icon and a row of buttons, sized to their content and themed like every framework form.
// Each class adds one feature: a temporary form and its placement (base), buttons, title and text, then either the
// platform's button set (modal dialog) or an icon and free buttons (icon dialog).

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvex.Forms.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.Form.h"
#include "Platform.Graphics.h"
#include "Platform.UITypes.h"

namespace Orvex::Panels {
class FXPanel;
}
namespace Orvex::Button {
class FXButton;
}
namespace Orvex::TextBox {
class FXTextBox;
}
namespace Orvex::StandardIcons {
class FXStandardIcon;
}

namespace Orvex::Dialogs {

using Orvex::Forms::FXDialogForm;
using Orvex::Types::FXStandardIconType;
using Orvex::Types::TLayout;
using Platform::Classes::TObject;
using Platform::Forms::TCustomForm;
using Platform::Graphics::TEnumSet;
using Platform::Graphics::TFont;
using Platform::Graphics::TRect;
using Platform::Graphics::TSize;
using Platform::UITypes::TModalResult;
using Platform::UITypes::TMsgDlgBtn;
using Platform::UITypes::TMsgDlgButtons;

enum class FXDialogKind : uint8_t { None, Information, Error, Question, Success, Warning, Star };

// ParentCenter: centred on the parent (and kept there); ParentSmoke: the parent is dimmed while the dialog runs;
// AllowMove: kept for callers, nothing reads it (the body always drags the window); MoveParent: dragging the dialog
// drags the parent along; ScreenCenter: centred on the screen when ParentCenter is absent; GetParentActive /
// GetParentMain: without a Parent, the screen's active form / the application's main form becomes the parent.
enum class FXDialogFlag : uint8_t {
    ParentCenter,
    ParentSmoke,
    AllowMove,
    MoveParent,
    ScreenCenter,
    GetParentActive,
    GetParentMain
};
using FXDialogFlags = TEnumSet<FXDialogFlag>;

// One button of a dialog: its caption, an icon-font glyph shown beside it (empty: none), whether it is drawn in the
// accent colour, and a number of the caller's.
struct FXDialogButtonInfo {
    std::wstring Text;
    std::wstring FontIcon;
    bool Highlight = false;
    int32_t Tag = 0;
};
using FXDialogButtons = std::vector<FXDialogButtonInfo>;

// One caption per button of the platform's button set, in TMsgDlgBtn order.
inline constexpr size_t DialogButtonKindCount = 12;
using TButtonLabelsArray = std::array<std::wstring, DialogButtonKindCount>;
// The captions a modal dialog starts with: "Yes", "No", "Ok", "Cancel", ...
const TButtonLabelsArray& DefaultButtonLabels();
// The modal result of a button of the platform's set by its ordinal (mrYes for 0, ...); mrNone for any other number.
TModalResult ModalResultOfButtonTag(int32_t Tag) noexcept;
// The standard icon a kind of icon dialog shows (None for None).
FXStandardIconType StandardIconOfKind(FXDialogKind Kind) noexcept;

// Fixed distances of the layout (96 DPI), beyond the dialogs' own fields.
inline constexpr int DialogTitlebarHeight = 35;
inline constexpr int DialogMinContentWidth = 400;
inline constexpr int DialogMaxContentWidth = 1000;
inline constexpr int DialogTitleGap = 8;    // below the title line
inline constexpr int DialogTextGap = 25;    // below the text, above the buttons
inline constexpr int DialogWidthStep = 50;  // a long text widens the dialog in steps of this much
inline constexpr int DialogIconGap = 10;    // between the icon and the text column

class FXBaseDialog;
class FXButtonedDialog;

// Called on the main thread once a dialog's modal run has started and its window is visible (tests drive the dialog
// from here; an empty function removes the hook). The hook may close the dialog.
using FXDialogShownHook = std::function<void(FXBaseDialog& Dialog)>;
void SetDialogShownHook(FXDialogShownHook Hook);

// The window a dialog shows while it runs: built without a form file, it lets the mouse drag the whole dialog by its
// body, tells the dialog when its modal run has started, and answers Escape and the close box with the dialog's
// cancel button when it has one.
class FXDialogComponentForm : public FXDialogForm {
    PLATFORM_CLASS(FXDialogComponentForm, FXDialogForm)
public:
    // Owner: the dialog's actual parent (may be null).
    FXDialogComponentForm(FXBaseDialog* ADialog, TCustomForm* AOwner);
    static std::unique_ptr<FXDialogComponentForm> CreateFor(FXBaseDialog* ADialog);

    FXBaseDialog* Dialog() const noexcept { return FDialog; }

    void WndProc(Platform::Controls::TMessage& Message) override;

protected:
    void MouseDown(Platform::Controls::TMouseButton Button,
                   Platform::Controls::TShiftState Shift,
                   int X,
                   int Y) override;
    void DoShow() override;
    // The close box (and Alt+F4) clicks the cancel button when there is one.
    void WMClose(Platform::Controls::TMessage& Message) override;

private:
    FXBaseDialog* FDialog;  // not owned: the dialog owns this form
    bool FShownReported = false;
};

// The non-visual base: a parent, flags, a caption and the temporary form with its placement.
class FXBaseDialog : public TObject {
    PLATFORM_CLASS(FXBaseDialog, TObject)
public:
    FXBaseDialog();
    explicit FXBaseDialog(TCustomForm* AParent);
    ~FXBaseDialog() override;
    FXBaseDialog(const FXBaseDialog&) = delete;
    FXBaseDialog& operator=(const FXBaseDialog&) = delete;

    // The form the dialog belongs to (not owned); without one, the flags choose it when the dialog runs.
    TCustomForm* Parent() const noexcept { return FParent; }
    void SetParent(TCustomForm* Value) noexcept { FParent = Value; }
    FXDialogFlags Flags() const noexcept { return FFlags; }
    void SetFlags(FXDialogFlags Value) noexcept { FFlags = Value; }

    // The window caption (what the title bar and screen readers show).
    const std::wstring& TitlebarText() const noexcept { return FFormCaption; }
    void SetTitlebarText(const std::wstring& Value) { FFormCaption = Value; }
    bool TitlebarIcon() const noexcept { return FTitlebarIcon; }
    void SetTitlebarIcon(bool Value) noexcept { FTitlebarIcon = Value; }
    // A close box in the title bar.
    bool TitlebarClose() const noexcept { return FTitlebarClose; }
    void SetTitlebarClose(bool Value) noexcept { FTitlebarClose = Value; }
    // Space around the content (96 DPI): cx on the left and right, cy above and below.
    TSize ContentPadding() const noexcept { return FContentPadding; }
    void SetContentPadding(TSize Value) noexcept { FContentPadding = Value; }

    // While the dialog runs: its form and the parent it took (null otherwise).
    FXDialogComponentForm* Form() const noexcept { return FForm.get(); }
    TCustomForm* ActualParent() const noexcept { return FActualParent; }
    // Layout of the last run (96 DPI before the form is scaled): the content rectangle, it moved into the window,
    // and the part of it that the content below the title and text has not used.
    const TRect& ActualClient() const noexcept { return FActualClient; }
    const TRect& ActualContents() const noexcept { return FActualContents; }
    const TRect& UnusedContents() const noexcept { return FUnusedContents; }

    // The DPI the form is scaled to when it is built; 0 (the default): that of the parent's monitor, else the
    // primary monitor's. The layout itself is computed at 96 DPI and scaled with the form.
    int PixelsPerInch() const noexcept { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) noexcept { FPixelsPerInch = Value; }

    // The content size the dialog would have now (96 DPI).
    TSize ContentSize() { return GetContentSize(); }

    // For the form: the modal run has started and the window shows.
    void DialogShown();
    // For the form: Escape or the close box. False when the dialog has no way out other than its buttons.
    virtual bool CancelRequested() { return true; }

protected:
    // The run: ResolveParent, BuildForm, ShowForm and AfterShow; FreeForm in every case.
    virtual void ExecuteDialog();
    virtual void ResolveParent();
    virtual void BuildForm();
    virtual void ShowForm();
    virtual void AfterShow() {}
    virtual void FreeForm();
    virtual TSize GetContentSize();
    virtual TRect GetContentRect();

    std::wstring FFormCaption;
    bool FTitlebarIcon = false;
    bool FTitlebarClose = false;
    TCustomForm* FParent = nullptr;  // not owned
    FXDialogFlags FFlags;
    TSize FContentPadding{20, 5};

    std::unique_ptr<FXDialogComponentForm> FForm;  // owned, while running
    TCustomForm* FActualParent = nullptr;          // not owned, while running
    TRect FActualClient{};
    TRect FActualContents{};
    TRect FUnusedContents{};
    int FPixelsPerInch = 0;
};

// A row of buttons along the bottom; the one clicked is remembered.
class FXButtonedDialog : public FXBaseDialog {
    PLATFORM_CLASS(FXButtonedDialog, FXBaseDialog)
public:
    FXButtonedDialog();
    explicit FXButtonedDialog(TCustomForm* AParent);
    ~FXButtonedDialog() override;

    // The index of the button that ended the last run, -1 for none.
    int ClickedButton() const noexcept { return FClickedButton; }
    int32_t ClickedButtonTag() const noexcept { return FClickedButtonTag; }

    void AddButton(const std::wstring& Text, const std::wstring& FontIcon, bool Highlighed, int32_t Tag);
    // Nothing happens for an index outside the list.
    void RemoveButton(int Index);
    void ClearButtons();
    int ButtonCount() const noexcept { return int(FButtons.size()); }
    // A copy of one record; EListError outside the list.
    FXDialogButtonInfo GetButton(int Index) const;
    void SetButton(int Index, const FXDialogButtonInfo& Value);

    // Enter clicks the default button, Escape (and the close box) the cancel button; -1: none.
    int ButtonDefault() const noexcept { return FButtonDefault; }
    void SetButtonDefault(int Value) noexcept { FButtonDefault = Value; }
    int ButtonCancel() const noexcept { return FButtonCancel; }
    void SetButtonCancel(int Value) noexcept { FButtonCancel = Value; }
    int ButtonSpacing() const noexcept { return FButtonSpacing; }
    void SetButtonSpacing(int Value) noexcept { FButtonSpacing = Value; }
    int ButtonWidth() const noexcept { return FButtonWidth; }
    void SetButtonWidth(int Value) noexcept { FButtonWidth = Value; }
    int ButtonHeight() const noexcept { return FButtonHeight; }
    void SetButtonHeight(int Value) noexcept { FButtonHeight = Value; }
    TLayout ButtonAlignment() const noexcept { return FButtonAlignment; }
    void SetButtonAlignment(TLayout Value) noexcept { FButtonAlignment = Value; }
    // Each button as wide as its caption needs (at least ButtonWidth).
    bool ButtonDynamicSizing() const noexcept { return FButtonDynamicSizing; }
    void SetButtonDynamicSizing(bool Value) noexcept { FButtonDynamicSizing = Value; }

    // While running: the panel of buttons and the button of each record (null otherwise).
    Orvex::Panels::FXPanel* PanelOfButtons() const noexcept { return FPanelOfButtons; }
    Orvex::Button::FXButton* ButtonControl(int Index) const;

    // Width of one button (96 DPI): its caption measured in the form font, at least ButtonWidth.
    int MeasureButton(int Index);
    // Width of the whole row (96 DPI).
    int GetButtonsWidth();

    bool CancelRequested() override;

protected:
    virtual void ButtonClicked(int Index);
    virtual TSize GetExtraSize();

    void BuildForm() override;
    void FreeForm() override;
    TSize GetContentSize() override;

    FXDialogButtons FButtons;
    int FButtonDefault = -1;
    int FButtonCancel = -1;
    int FButtonSpacing = 10;
    int FButtonWidth = 110;
    int FButtonHeight = 35;
    TLayout FButtonAlignment = TLayout::Ending;
    bool FButtonDynamicSizing = false;
    Orvex::Panels::FXPanel* FPanelOfButtons = nullptr;      // owned by the form
    std::vector<Orvex::Button::FXButton*> FButtonControls;  // owned by the form
    int FClickedButton = -1;
    int32_t FClickedButtonTag = 0;
};

// A bold title line and a wrapped text above the buttons.
class FXHeaderedDialog : public FXButtonedDialog {
    PLATFORM_CLASS(FXHeaderedDialog, FXButtonedDialog)
public:
    FXHeaderedDialog();
    explicit FXHeaderedDialog(TCustomForm* AParent);
    ~FXHeaderedDialog() override;

    const std::wstring& Title() const noexcept { return FTitle; }
    void SetTitle(const std::wstring& Value) { FTitle = Value; }
    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& Value) { FText = Value; }
    // Owned; setting copies. Sizes are points at 96 DPI.
    TFont& TitleFont() const noexcept { return *FTitleFont; }
    void SetTitleFont(const TFont* Value);
    TFont& TextFont() const noexcept { return *FTextFont; }
    void SetTextFont(const TFont* Value);

    // While running: the text boxes of the title and the text (null when not shown).
    Orvex::TextBox::FXTextBox* TitleBox() const noexcept { return FTitleBox; }
    Orvex::TextBox::FXTextBox* TextBox() const noexcept { return FTextBox; }

protected:
    void BuildForm() override;
    void FreeForm() override;
    TSize GetExtraSize() override;

    std::wstring FTitle;
    std::wstring FText;
    std::unique_ptr<TFont> FTitleFont;               // owned
    std::unique_ptr<TFont> FTextFont;                // owned
    Orvex::TextBox::FXTextBox* FTitleBox = nullptr;  // owned by the form
    Orvex::TextBox::FXTextBox* FTextBox = nullptr;   // owned by the form
};

// A message box with buttons of the platform's set ("Ok" alone by default); Execute returns the modal result of
// the button pressed.
class FXModalDialog : public FXHeaderedDialog {
    PLATFORM_CLASS(FXModalDialog, FXHeaderedDialog)
public:
    FXModalDialog();
    explicit FXModalDialog(TCustomForm* AParent);
    ~FXModalDialog() override;

    TMsgDlgButtons Buttons() const noexcept { return FButtonSet; }
    void SetButtons(TMsgDlgButtons Value) noexcept { FButtonSet = Value; }
    const TButtonLabelsArray& ButtonLabels() const noexcept { return FButtonLabels; }
    void SetButtonLabels(const TButtonLabelsArray& Value) { FButtonLabels = Value; }
    // Empty: the first of Yes, OK, Retry, All and YesToAll among Buttons is highlighted.
    TMsgDlgButtons ButtonsHighlighted() const noexcept { return FButtonsHighlighted; }
    void SetButtonsHighlighted(TMsgDlgButtons Value) noexcept { FButtonsHighlighted = Value; }

    // mrNone when the dialog was closed without a button.
    TModalResult Execute();

protected:
    // Enter and Escape act on the buttons whose meaning they carry in the platform's set.
    void BuildForm() override;

    TMsgDlgButtons FButtonSet{TMsgDlgBtn::mbOK};
    TButtonLabelsArray FButtonLabels;
    TMsgDlgButtons FButtonsHighlighted;
};

// A message box with a standard icon beside the title and text, and the buttons the caller added; Execute returns
// the index of the button pressed, -1 when none.
class FXIconDialog : public FXHeaderedDialog {
    PLATFORM_CLASS(FXIconDialog, FXHeaderedDialog)
public:
    FXIconDialog();
    explicit FXIconDialog(TCustomForm* AParent);
    ~FXIconDialog() override;

    FXDialogKind Kind() const noexcept { return FKind; }
    void SetKind(FXDialogKind Value) noexcept { FKind = Value; }
    // Side of the square icon (96 DPI).
    int IconSize() const noexcept { return FIconSize; }
    void SetIconSize(int Value) noexcept { FIconSize = Value; }

    // While running: the icon (null when the kind is None).
    Orvex::StandardIcons::FXStandardIcon* Icon() const noexcept { return FIcon; }

    int Execute();

protected:
    void BuildForm() override;
    void FreeForm() override;
    TSize GetExtraSize() override;
    TRect GetContentRect() override;

    FXDialogKind FKind = FXDialogKind::Information;
    int FIconSize = 50;
    Orvex::StandardIcons::FXStandardIcon* FIcon = nullptr;  // owned by the form
};

// Shows an FXModalDialog with the title, text and buttons over the application's active visible form (none when
// there is none) and returns its result.
TModalResult ShowModalDialog(const std::wstring& Title, const std::wstring& Text, TMsgDlgButtons Buttons);

}  // namespace Orvex::Dialogs
