/*
 * Runs modal message dialogs whose settings live in a dialog object that outlasts the window. Each
 * run resolves a parent, builds a new form, shows it modally and frees it, so settings can be
 * reused while control pointers hold only during a run. BuildForm and the size methods are
 * layered: every class calls the inherited version first, then adds buttons, title and text, or an
 * icon. Sizes are measured before the controls exist, and FUnusedContents then tells the layers
 * where free room begins. A click stores its index and tag in the dialog object, where Execute
 * reads them after the form is gone.
 */
#include "Orvex.Dialogs.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "Orvex.Button.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.Graphics.h"
#include "Orvex.Panels.h"
#include "Orvex.StandardIcons.h"
#include "Orvex.TextBox.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Application.h"
#include "Platform.Screen.h"
#include "Platform.TypInfo.h"

namespace Orvex::Dialogs {

namespace {

using Orvex::Button::FXButton;
using Orvex::Graphics::WrapTextLines;
using Orvex::Panels::FXPanel;
using Orvex::StandardIcons::FXStandardIcon;
using Orvex::TextBox::FXTextBox;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXBackgroundColor;
using Orvex::Types::FXButtonKind;
using Orvex::Types::FXIconType;
using Platform::Controls::TAlign;
using Platform::Controls::TMessage;
using Platform::Forms::Application;
using Platform::Forms::Screen;
using Platform::Forms::TBorderIcon;
using Platform::Forms::TBorderIcons;
using Platform::Forms::TFormBorderStyle;
using Platform::Forms::TPosition;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TCanvas;

// The text of the measuring lines: one line of the font, with ascender and descender.
const wchar_t LineSample[] = L"Abc.";
const wchar_t IconLineSample[] = L"Aa.";
// Extra width of a measured button: its padding, and with an icon the glyph's room.
constexpr int ButtonTextPadding = 20;
// Used instead of ButtonTextPadding, not on top of it, when a button has an icon; the glyph's
// width is added separately.
constexpr int ButtonIconPadding = 25;
constexpr double ButtonIconScale = 1.25;

int RectW(const TRect& R) noexcept {
    return R.right - R.left;
}
int RectH(const TRect& R) noexcept {
    return R.bottom - R.top;
}

// Guards the content of ShownHook(): hold it while reading or replacing the hook, but not while
// calling it.
std::mutex HookLock;
FXDialogShownHook& ShownHook() {
    static auto* Hook = new FXDialogShownHook;  // never freed: a dialog may run during the program's end
    return *Hook;
}

// Posted to the dialog's window when it is shown; handled inside the modal loop.
UINT DialogShownMessage() {
    // The number is registered once and kept. Registration gives 0 when it fails, which is why
    // WndProc tests for 0 before it takes a message for this one.
    static const UINT Message = ::RegisterWindowMessageW(L"Orvex.Dialogs.Shown");
    return Message;
}

// A form can exist before its window does. Such a form counts as not visible, and its handle is
// not asked for.
bool IsVisibleForm(TCustomForm* Form) {
    return Form != nullptr && Form->HandleAllocated() && ::IsWindowVisible(Form->Handle());
}

}  // namespace

// --- Class information ---------------------------------------------------------------------------------------

const Platform::TypInfo::TClassInfo& FXDialogComponentForm::StaticClassInfo() {
    // Built at the first call and shared by all later ones; the language makes this initialisation
    // thread-safe. The builder's template argument has to name the class the function belongs to,
    // here and in the functions below.
    static const Platform::TypInfo::TClassInfo Info(Platform::TypInfo::TClassInfoBuilder<FXDialogComponentForm>{});
    return Info;
}

const Platform::TypInfo::TClassInfo& FXBaseDialog::StaticClassInfo() {
    static const Platform::TypInfo::TClassInfo Info(Platform::TypInfo::TClassInfoBuilder<FXBaseDialog>{});
    return Info;
}

const Platform::TypInfo::TClassInfo& FXButtonedDialog::StaticClassInfo() {
    static const Platform::TypInfo::TClassInfo Info(Platform::TypInfo::TClassInfoBuilder<FXButtonedDialog>{});
    return Info;
}

const Platform::TypInfo::TClassInfo& FXHeaderedDialog::StaticClassInfo() {
    static const Platform::TypInfo::TClassInfo Info(Platform::TypInfo::TClassInfoBuilder<FXHeaderedDialog>{});
    return Info;
}

const Platform::TypInfo::TClassInfo& FXModalDialog::StaticClassInfo() {
    static const Platform::TypInfo::TClassInfo Info(Platform::TypInfo::TClassInfoBuilder<FXModalDialog>{});
    return Info;
}

const Platform::TypInfo::TClassInfo& FXIconDialog::StaticClassInfo() {
    static const Platform::TypInfo::TClassInfo Info(Platform::TypInfo::TClassInfoBuilder<FXIconDialog>{});
    return Info;
}

// --- Free routines -----------------------------------------------------------------------------------------------

const TButtonLabelsArray& DefaultButtonLabels() {
    // The position is the button kind's ordinal: FXModalDialog::Execute reads the label and sets
    // the tag from the same number. This order and that of the table in ModalResultOfButtonTag
    // must therefore stay alike.
    static const TButtonLabelsArray Labels = {L"Yes",    L"No",  L"Ok",        L"Cancel",     L"Abort", L"Retry",
                                              L"Ignore", L"All", L"No to All", L"Yes to All", L"Help",  L"Close"};
    return Labels;
}

// Translates the tag that FXModalDialog::Execute gave a button, its kind's ordinal, into a modal
// result: tag 3 gives mrCancel.
TModalResult ModalResultOfButtonTag(int32_t Tag) noexcept {
    using namespace Platform::UITypes;
    static constexpr TModalResult Results[DialogButtonKindCount] = {
        mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrHelp, mrClose};
    // The sign is tested before the cast, since a negative tag would turn into a huge size_t. Tags
    // outside the table give mrNone.
    if (Tag < 0 || size_t(Tag) >= DialogButtonKindCount)
        return mrNone;
    return Results[Tag];
}

// Success shows the checkmark icon. None, and a value without a case, leave through the last
// return and get no icon.
FXStandardIconType StandardIconOfKind(FXDialogKind Kind) noexcept {
    switch (Kind) {
        case FXDialogKind::Information:
            return FXStandardIconType::Information;
        case FXDialogKind::Error:
            return FXStandardIconType::Error;
        case FXDialogKind::Question:
            return FXStandardIconType::Question;
        case FXDialogKind::Success:
            return FXStandardIconType::Checkmark;
        case FXDialogKind::Warning:
            return FXStandardIconType::Warning;
        case FXDialogKind::Star:
            return FXStandardIconType::Star;
        case FXDialogKind::None:
            break;
    }
    return FXStandardIconType::None;
}

// An empty hook switches the notice off, because DialogShown tests it before the call. The lock
// lets one thread replace the hook while another shows a dialog.
void SetDialogShownHook(FXDialogShownHook Hook) {
    std::lock_guard<std::mutex> Guard(HookLock);
    ShownHook() = std::move(Hook);
}

// Returns the result of the button that was clicked, or mrNone when the window closed without one.
TModalResult ShowModalDialog(const std::wstring& Title, const std::wstring& Text, TMsgDlgButtons Buttons) {
    FXModalDialog Dialog;
    TCustomForm* Active = Screen().ActiveForm();
    // A null parent alone would not keep the dialog alone: ResolveParent would then follow the
    // default GetParentActive flag and ask for the active form again, visible or not. Hence both
    // search flags are removed as well.
    Dialog.SetParent(IsVisibleForm(Active) ? Active : nullptr);
    // Without a visible active form the dialog stands alone.
    Dialog.SetFlags(Dialog.Flags() - FXDialogFlags{FXDialogFlag::GetParentActive, FXDialogFlag::GetParentMain});
    Dialog.SetTitle(Title);
    Dialog.SetText(Text);
    Dialog.SetButtons(Buttons);
    return Dialog.Execute();
}

// --- FXDialogComponentForm ---------------------------------------------------------------------------------------

FXDialogComponentForm::FXDialogComponentForm(FXBaseDialog* ADialog, TCustomForm* AOwner)
    : FXDialogForm(AOwner), FDialog(ADialog) {}

// ResolveParent has to run before this, since ActualParent becomes the form's owner.
// AfterConstruction is called on the finished object, so its virtual calls reach this class, and
// the unique_ptr frees the form if it throws.
std::unique_ptr<FXDialogComponentForm> FXDialogComponentForm::CreateFor(FXBaseDialog* ADialog) {
    auto Form = std::make_unique<FXDialogComponentForm>(ADialog, ADialog->ActualParent());
    Form->AfterConstruction();
    return Form;
}

void FXDialogComponentForm::MouseDown(Platform::Controls::TMouseButton Button,
                                      Platform::Controls::TShiftState Shift,
                                      int X,
                                      int Y) {
    // The inherited handling comes first because the SendMessage below returns only when the user
    // has finished dragging. The capture is released before it, as the window's move loop needs
    // the mouse for itself.
    FXDialogForm::MouseDown(Button, Shift, X, Y);
    // The whole body drags the dialog, as its caption would.
    if (Button == Platform::Controls::TMouseButton::mbLeft && HandleAllocated()) {
        ::ReleaseCapture();
        ::SendMessageW(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
}

void FXDialogComponentForm::DoShow() {
    FXDialogForm::DoShow();
    // One notice per form, even if it is shown again. The flag is set only when there is a window
    // to post to, so a show without a handle does not use it up.
    if (!FShownReported && HandleAllocated()) {
        FShownReported = true;
        ::PostMessageW(Handle(), DialogShownMessage(), 0, 0);
    }
}

void FXDialogComponentForm::WMClose(TMessage& Message) {
    // The close box means "cancel": the cancel button answers it when there is one.
    if (FDialog != nullptr && !FDialog->CancelRequested()) {
        // CancelRequested has clicked the cancel button, whose modal result ends the loop. Passing
        // the message on as well would close the window a second way.
        Message.Result = 0;
        return;
    }
    FXDialogForm::WMClose(Message);
}

void FXDialogComponentForm::WndProc(TMessage& Message) {
    // Without the test for 0, a failed registration would make every WM_NULL look like the notice.
    if (Message.Msg == DialogShownMessage() && DialogShownMessage() != 0) {
        Message.Result = 0;
        // The message waited in the queue, so the form may have been hidden again by the time it
        // arrives; then nothing is reported.
        if (FDialog != nullptr && Visible())
            FDialog->DialogShown();
        return;
    }
    FXDialogForm::WndProc(Message);
}

// --- FXBaseDialog ------------------------------------------------------------------------------------------------

FXBaseDialog::FXBaseDialog()
    : FFlags{FXDialogFlag::ParentCenter, FXDialogFlag::ParentSmoke, FXDialogFlag::MoveParent,
             FXDialogFlag::GetParentActive} {}

// Delegates so that the default flags are set here too. A parent given this way takes precedence
// over the flags that search for one.
FXBaseDialog::FXBaseDialog(TCustomForm* AParent) : FXBaseDialog() {
    FParent = AParent;
}

FXBaseDialog::~FXBaseDialog() = default;

void FXBaseDialog::DialogShown() {
    // The hook is copied under the lock and called after its release. It may thus call
    // SetDialogShownHook itself, which would deadlock on the non-recursive mutex if the lock were
    // still held.
    FXDialogShownHook Hook;
    {
        std::lock_guard<std::mutex> Guard(HookLock);
        Hook = ShownHook();
    }
    if (Hook)
        Hook(*this);
}

// The fixed sequence of a run. AfterShow comes before FreeForm, so an override can still read the
// controls. An exception from building or showing frees the form too and goes on to the caller.
// BuildForm assigns FForm, so one dialog object runs one dialog at a time.
void FXBaseDialog::ExecuteDialog() {
    ResolveParent();
    try {
        BuildForm();
        ShowForm();
        AfterShow();
    } catch (...) {
        FreeForm();
        FActualParent = nullptr;
        throw;
    }
    FreeForm();
    FActualParent = nullptr;
}

// An explicit parent wins, then the active form, then the main form. The flags are alternatives:
// with GetParentActive set and no active form the result is null, and GetParentMain is not tried.
void FXBaseDialog::ResolveParent() {
    FActualParent = FParent;
    if (FActualParent != nullptr)
        return;
    if (FFlags.Contains(FXDialogFlag::GetParentActive))
        FActualParent = Screen().ActiveForm();
    else if (FFlags.Contains(FXDialogFlag::GetParentMain))
        FActualParent = Application().MainForm();
}

// The base layer: window, title bar and client size. Derived versions call it first because they
// need FForm and the content rectangles it sets.
void FXBaseDialog::BuildForm() {
    FForm = FXDialogComponentForm::CreateFor(this);
    FXDialogComponentForm& Form = *FForm;
    Form.SetCaption(FFormCaption);
    Form.SetBackgroundColor(FXBackgroundColor::Content);

    // The framework's own title bar: 35 pixels, the icon when asked for, the close box only with TitlebarClose.
    Platform::Forms::TTitleBar& TitleBar = Form.CustomTitleBar();
    TitleBar.SetShowIcon(FTitlebarIcon);
    TitleBar.SetSystemHeight(false);
    TitleBar.SetHeight(DialogTitlebarHeight);
    // Switched on now rather than when the form is first shown, so that the client size below already holds the
    // strip (a title bar switched on later keeps the window's size and would take its height from the content).
    if (Form.TitleBarPanel() != nullptr) {
        TitleBar.SetSystemButtons(false);
        TitleBar.SetSystemColors(false);
        TitleBar.SetEnabled(true);
    }
    Form.SetBorderIcons(FTitlebarClose ? TBorderIcons{TBorderIcon::biSystemMenu} : TBorderIcons{});
    Form.SetBorderStyle(TFormBorderStyle::bsSingle);

    Form.SetAutoMoveParent(FFlags.Contains(FXDialogFlag::MoveParent));
    Form.SetAutoSmoke(FFlags.Contains(FXDialogFlag::ParentSmoke));
    Form.SetAutoCenter(FFlags.Contains(FXDialogFlag::ParentCenter));
    // ParentCenter wins when both flags are set.
    if (!FFlags.Contains(FXDialogFlag::ParentCenter) && FFlags.Contains(FXDialogFlag::ScreenCenter))
        Form.SetPosition(TPosition::poScreenCenter);

    // A virtual call: the derived classes answer with room for their buttons, text and icon,
    // measured from the settings alone.
    FActualClient = GetContentRect();
    const int TitlebarHeight = Form.GetTitlebarHeight();
    // The content's left and top offsets are repeated on the right and at the bottom. Content of
    // 400 by 100 at (20, 20) under a 35 pixel title bar gives a client area of 440 by 175.
    Form.SetClientSize(2 * FActualClient.left + RectW(FActualClient),
                       RectH(FActualClient) + 2 * FActualClient.top + TitlebarHeight);

    // FActualClient is kept without the title bar. FActualContents is the same rectangle moved by
    // the title bar's height and half the difference between window and client width; controls are
    // placed by it.
    FActualContents = FActualClient;
    ::OffsetRect(&FActualContents, (Form.Width() - Form.ClientWidth()) / 2, TitlebarHeight);
    // Starts as the whole content area. A layer that places something at the top moves this top
    // down, so the next one finds where to go on.
    FUnusedContents = FActualContents;
}

void FXBaseDialog::ShowForm() {
    FXDialogComponentForm& Form = *FForm;
    // The layout is made at 96 DPI; the window scales itself to its monitor when it is made. A DPI asked for
    // explicitly is applied on top of that.
    Form.HandleNeeded();
    // The frame of a window made with its custom title bar on is computed again once it exists, so that the strip
    // is part of the client area from the start.
    if (Form.CustomTitleBar().Enabled())
        ::SetWindowPos(Form.Handle(), nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    // A value of 0 or less leaves the scale the window chose for its monitor.
    if (FPixelsPerInch > 0 && FPixelsPerInch != Form.CurrentPPI()) {
        // The old DPI and client size are read first, because ScaleForPPI changes them. The client
        // size is then set from these values: 440 pixels at 96 DPI become 660 at 144.
        const int From = Form.CurrentPPI();
        const int ClientWidth = Form.ClientWidth(), ClientHeight = Form.ClientHeight();
        Form.ScaleForPPI(FPixelsPerInch);
        Form.SetClientSize(MulDiv(ClientWidth, FPixelsPerInch, From), MulDiv(ClientHeight, FPixelsPerInch, From));
    }
    // The modal result is not kept. The answer is what ButtonClicked recorded.
    Form.ShowModal();
}

void FXBaseDialog::FreeForm() {
    FForm.reset();
}

// The least a dialog takes up: the minimum width and no height. FXButtonedDialog raises both.
TSize FXBaseDialog::GetContentSize() {
    return TSize{DialogMinContentWidth, 0};
}

TRect FXBaseDialog::GetContentRect() {
    const TSize Size = GetContentSize();
    TRect Result{0, 0, int(Size.cx), int(Size.cy)};
    ::OffsetRect(&Result, FContentPadding.cx, FContentPadding.cy);
    return Result;
}

// --- FXButtonedDialog --------------------------------------------------------------------------------------------

FXButtonedDialog::FXButtonedDialog() = default;

FXButtonedDialog::FXButtonedDialog(TCustomForm* AParent) : FXBaseDialog(AParent) {}

FXButtonedDialog::~FXButtonedDialog() = default;

// Stores a description only; the control is made from it in the next BuildForm. Tag is the
// caller's number and comes back when the button is clicked.
void FXButtonedDialog::AddButton(const std::wstring& Text, const std::wstring& FontIcon, bool Highlighed, int32_t Tag) {
    FButtons.push_back(FXDialogButtonInfo{Text, FontIcon, Highlighed, Tag});
}

// An index out of range is ignored here, whereas GetButton and SetButton throw EListError. The
// buttons behind the removed one move down by one index.
void FXButtonedDialog::RemoveButton(int Index) {
    if (Index < 0 || Index >= ButtonCount())
        return;
    FButtons.erase(FButtons.begin() + Index);
}

void FXButtonedDialog::ClearButtons() {
    FButtons.clear();
}

FXDialogButtonInfo FXButtonedDialog::GetButton(int Index) const {
    if (Index < 0 || Index >= ButtonCount())
        throw Platform::Classes::EListError(L"List index out of bounds (" + std::to_wstring(Index) + L")");
    return FButtons[size_t(Index)];
}

void FXButtonedDialog::SetButton(int Index, const FXDialogButtonInfo& Value) {
    if (Index < 0 || Index >= ButtonCount())
        throw Platform::Classes::EListError(L"List index out of bounds (" + std::to_wstring(Index) + L")");
    FButtons[size_t(Index)] = Value;
}

// Null for an index out of range and outside a run, since the controls exist only between
// BuildForm and FreeForm. The form owns them, not the caller.
Orvex::Button::FXButton* FXButtonedDialog::ButtonControl(int Index) const {
    if (Index < 0 || size_t(Index) >= FButtonControls.size())
        return nullptr;
    return FButtonControls[size_t(Index)];
}

// The width the text and icon need, but not less than FButtonWidth, which is also the answer for
// an index out of range. A text of 70 pixels without an icon needs 90, so a FButtonWidth of 100
// still decides.
int FXButtonedDialog::MeasureButton(int Index) {
    if (Index < 0 || Index >= ButtonCount())
        return FButtonWidth;
    const FXDialogButtonInfo& Info = FButtons[size_t(Index)];
    // A one-pixel bitmap serves only to get a canvas, so text can be measured before any window
    // exists. The font must be the theme's form font, or the width would not fit the text.
    TBitmap Scratch(1, 1);
    TCanvas& Canvas = Scratch.Canvas();
    Canvas.Font().SetName(ThemeManager().FormFont());
    Canvas.Font().SetHeight(ThemeManager().FormFontHeight());
    Canvas.Font().SetStyle({});
    int Width = Canvas.TextWidth(Info.Text);
    // With an icon, a line height of 18 gives 22.5, which nearbyint rounds to the even 22 in the
    // default rounding mode; the button is then 47 pixels wider than its text.
    if (Info.FontIcon.empty())
        Width += ButtonTextPadding;
    else
        Width += ButtonIconPadding + int(std::nearbyint(Canvas.TextHeight(IconLineSample) * ButtonIconScale));
    return std::max(Width, FButtonWidth);
}

int FXButtonedDialog::GetButtonsWidth() {
    // Equal buttons with a gap before, between and after them: three of 100 with a spacing of 10
    // take 340.
    if (!FButtonDynamicSizing)
        return (FButtonWidth + FButtonSpacing) * ButtonCount() + FButtonSpacing;
    int Width = 0;
    for (int I = 0; I < ButtonCount(); ++I)
        Width += MeasureButton(I) + FButtonSpacing;
    return Width;
}

// Answers the close box through the first button marked as cancel. False means that the click has
// dealt with the request and the caller must not close the window itself.
bool FXButtonedDialog::CancelRequested() {
    for (FXButton* Button : FButtonControls)
        if (Button->Cancel()) {
            Button->Click();
            return false;
        }
    return true;  // no cancel button: the window closes without an answer
}

void FXButtonedDialog::ButtonClicked(int Index) {
    FClickedButton = Index;
    // The tag is copied now, so the answer does not depend on later changes to the button list. An
    // unknown index gives tag 0.
    FClickedButtonTag = Index >= 0 && Index < ButtonCount() ? FButtons[size_t(Index)].Tag : 0;
}

TSize FXButtonedDialog::GetExtraSize() {
    return TSize{GetButtonsWidth(), 0};
}

// Widths compete and heights add up, because the button row lies below the extra content. A row of
// 50 and extra content of 90 give a height of 140. GetExtraSize is virtual; it is how title, text
// and icon come in.
TSize FXButtonedDialog::GetContentSize() {
    TSize Size = FXBaseDialog::GetContentSize();
    if (!FButtons.empty()) {
        Size.cx = std::max<LONG>(Size.cx, GetButtonsWidth());
        Size.cy = std::max<LONG>(Size.cy, 2 * FButtonSpacing + FButtonHeight);
    }
    const TSize Extra = GetExtraSize();
    Size.cx = std::max(Size.cx, Extra.cx);
    Size.cy += Extra.cy;
    return Size;
}

void FXButtonedDialog::BuildForm() {
    FXBaseDialog::BuildForm();
    FXDialogComponentForm& Form = *FForm;
    // Forgets the last run's answer; -1 stays when the window closes without a click.
    FClickedButton = -1;
    FClickedButtonTag = 0;

    // Owned by the form, like the buttons below, so FPanelOfButtons is a borrowed pointer and is
    // not deleted here.
    FPanelOfButtons = new FXPanel(&Form);
    FPanelOfButtons->SetParent(&Form);
    FPanelOfButtons->SetBackgroundColor(FXBackgroundColor::Background);
    FPanelOfButtons->SetHeight(2 * FButtonSpacing + FButtonHeight);
    FPanelOfButtons->SetAlign(TAlign::alBottom);
    // Only centring needs it: the buttons are aligned right, and half the spare width on that side
    // pushes the group to the middle. At the end position the margin of the first button is gap
    // enough.
    int RightPadding = 0;
    if (FButtonAlignment == TLayout::Center)
        RightPadding = (Form.ClientWidth() - GetButtonsWidth()) / 2;
    FPanelOfButtons->Padding()->SetBounds(FButtonSpacing, FButtonSpacing, RightPadding, FButtonSpacing);

    FButtonControls.clear();
    int NextLeft = 0;
    for (int I = 0; I < ButtonCount(); ++I) {
        const FXDialogButtonInfo& Info = FButtons[size_t(I)];
        auto* Button = new FXButton(&Form);
        Button->SetParent(FPanelOfButtons);
        Button->SetText(Info.Text);
        if (!Info.FontIcon.empty()) {
            Button->Image()->SetIconType(FXIconType::SegoeIcon);
            Button->Image()->SetSelectSegoe(Info.FontIcon);
        }
        if (Info.Highlight)
            Button->SetButtonKind(FXButtonKind::Accent);
        // Both are compared by index, so -1 marks no button.
        Button->SetDefault(I == FButtonDefault);
        Button->SetCancel(I == FButtonCancel);
        Button->SetAlignWithMargins(true);
        Button->Margins()->SetBounds(0, 0, FButtonSpacing, 0);
        const int Width = FButtonDynamicSizing ? MeasureButton(I) : FButtonWidth;
        if (FButtonAlignment == TLayout::Beginning) {
            // Each one after the ones before.
            Button->SetBounds(NextLeft, 0, Width, FButtonHeight);
            Button->SetAlign(TAlign::alLeft);
            NextLeft += Width + FButtonSpacing;
        } else {
            // Aligned right from the left edge: each new one lands to the left of those before it.
            Button->SetBounds(0, 0, Width, FButtonHeight);
            Button->SetAlign(TAlign::alRight);
            Button->SetLeft(0);
        }
        // The control's tag is the button's index, not Info.Tag; ButtonClicked looks the caller's
        // tag up by it.
        Button->SetTag(I);
        // The same result for every button, as it only has to end the modal loop. Which one was
        // clicked is known from OnClick.
        Button->SetModalResult(Platform::UITypes::mrClose);
        Button->SetOnClick(
            [this](Platform::Classes::TObject* Sender) { ButtonClicked(int(static_cast<FXButton*>(Sender)->Tag())); });
        FButtonControls.push_back(Button);
    }

    // The keyboard starts on the default button (else the first one); Tab goes from button to button.
    FXButton* First = ButtonControl(FButtonDefault);
    if (First == nullptr)
        First = ButtonControl(0);
    // A dialog without buttons leaves the form's active control as it is.
    if (First != nullptr)
        Form.SetActiveControl(First);
}

// The pointers are dropped before the form destroys the controls, so a close request arriving
// meanwhile finds no dangling buttons. The overrides in the derived classes keep the same order.
void FXButtonedDialog::FreeForm() {
    FButtonControls.clear();
    FPanelOfButtons = nullptr;
    FXBaseDialog::FreeForm();
}

// --- FXHeaderedDialog --------------------------------------------------------------------------------------------

FXHeaderedDialog::FXHeaderedDialog() : FTitleFont(std::make_unique<TFont>()), FTextFont(std::make_unique<TFont>()) {
    FTextFont->SetName(L"Segoe UI");
    FTextFont->SetSize(11);
    FTextFont->SetColor(Platform::Graphics::clBlack);
    FTitleFont->SetName(L"Segoe UI Bold");
    FTitleFont->SetSize(14);
    FTitleFont->SetColor(Platform::Graphics::clBlack);
}

// A delegating constructor cannot initialise the base as well, so the parent is stored afterwards;
// the fonts are already set by then.
FXHeaderedDialog::FXHeaderedDialog(TCustomForm* AParent) : FXHeaderedDialog() {
    FParent = AParent;
}

FXHeaderedDialog::~FXHeaderedDialog() = default;

void FXHeaderedDialog::SetTitleFont(const TFont* Value) {
    FTitleFont->Assign(Value);
}

void FXHeaderedDialog::SetTextFont(const TFont* Value) {
    FTextFont->Assign(Value);
}

// Measures title and text before their boxes exist and picks the text's width. It has to agree
// with BuildForm on fonts and gaps, or the boxes would not fit the window.
TSize FXHeaderedDialog::GetExtraSize() {
    TSize Size = FXButtonedDialog::GetExtraSize();
    if (FTitle.empty() && FText.empty())
        return Size;
    TBitmap Scratch(1, 1);
    TCanvas& Canvas = Scratch.Canvas();

    Canvas.Font().Assign(FTitleFont.get());
    // The title's line counts even when only the text is set, because BuildForm makes both boxes
    // as soon as one of them has content.
    Size.cy += Canvas.TextHeight(LineSample) + DialogTitleGap;
    const int TitleWidth = Canvas.TextWidth(FTitle);
    if (TitleWidth > Size.cx)
        Size.cx = std::min(TitleWidth, DialogMaxContentWidth);

    Canvas.Font().Assign(FTextFont.get());
    const int LineHeight = Canvas.TextHeight(LineSample);
    // The text is wrapped at the width the dialog will have: at least the narrowest dialog, wider in steps while
    // the text would be tall and narrow (more than a third as high as it is wide).
    int TrialWidth = std::max<int>(Size.cx, DialogMinContentWidth);
    // Measures with whatever font the canvas holds, so it may be called only after the text font
    // was assigned above.
    auto WrappedHeight = [&](int Width) {
        return LineHeight * int(WrapTextLines(Canvas, FText, TRect{0, 0, Width, 0}).size());
    };
    int Height = WrappedHeight(TrialWidth);
    // With 8 lines of 20 pixels at a width of 300, the height 160 exceeds 100 and the width grows
    // by one step. Fewer lines and a higher limit end the loop, or else the maximum width does,
    // even if the text is still tall.
    while (TrialWidth < DialogMaxContentWidth && Height > TrialWidth / 3) {
        TrialWidth = std::min(TrialWidth + DialogWidthStep, DialogMaxContentWidth);
        Height = WrappedHeight(TrialWidth);
    }
    Size.cx = std::max<LONG>(Size.cx, TrialWidth);
    Size.cy += Height + DialogTextGap;
    return Size;
}

void FXHeaderedDialog::BuildForm() {
    FXButtonedDialog::BuildForm();
    FXDialogComponentForm& Form = *FForm;
    // Without a caption of its own the window is named by its title, for screen readers and the task switcher;
    // the title bar then leaves it out, since the title line shows it.
    if (FFormCaption.empty() && !FTitle.empty()) {
        Form.SetCaption(FTitle);
        Form.CustomTitleBar().SetShowCaption(false);
    }
    if (FTitle.empty() && FText.empty())
        return;

    FTitleBox = new FXTextBox(&Form);
    FTitleBox->SetParent(&Form);
    FTitleBox->Font().Assign(FTitleFont.get());
    FTitleBox->SetText(FTitle);
    FTitleBox->SetLeft(FUnusedContents.left);
    FTitleBox->SetTop(FUnusedContents.top);
    // The height is known only after font and text are set, and the text box's top depends on it.
    FTitleBox->UpdateAutoSize();
    FUnusedContents.top += FTitleBox->Height() + DialogTitleGap;

    FTextBox = new FXTextBox(&Form);
    FTextBox->SetParent(&Form);
    FTextBox->Font().Assign(FTextFont.get());
    FTextBox->SetLayoutVertical(TLayout::Beginning);
    FTextBox->SetWordWrap(true);
    // Wrapping and width are set before the text is sized, since the height follows from where the
    // lines break. The height passed here is provisional.
    FTextBox->SetBounds(FUnusedContents.left, FUnusedContents.top, RectW(FUnusedContents), FTextBox->Height());
    FTextBox->SetText(FText);
    FTextBox->UpdateAutoSize();
    FUnusedContents.top += FTextBox->Height();

    FUnusedContents.top += DialogTextGap;
}

void FXHeaderedDialog::FreeForm() {
    FTitleBox = nullptr;
    FTextBox = nullptr;
    FXButtonedDialog::FreeForm();
}

// --- FXModalDialog -----------------------------------------------------------------------------------------------

FXModalDialog::FXModalDialog() : FButtonLabels(DefaultButtonLabels()) {}

FXModalDialog::FXModalDialog(TCustomForm* AParent) : FXModalDialog() {
    FParent = AParent;
}

FXModalDialog::~FXModalDialog() = default;

// Rebuilds the button list from FButtonSet, so buttons added by hand are lost. For OK and Cancel
// it adds OK at index 0 with tag 2 and Cancel at index 1 with tag 3; a click on OK returns mrOk.
TModalResult FXModalDialog::Execute() {
    ClearButtons();
    TMsgDlgButtons Highlighted = FButtonsHighlighted;
    // Works on a local copy, so the setting stays empty for the next run. The first kind of this
    // list that is present gets the highlight; with only No and Cancel nothing is highlighted.
    if (Highlighted.Empty()) {
        for (TMsgDlgBtn Kind :
             {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbAll, TMsgDlgBtn::mbYesToAll})
            if (FButtonSet.Contains(Kind)) {
                Highlighted.Include(Kind);
                break;
            }
    }
    // Buttons are added in ordinal order, and the ordinal becomes the tag that is turned into the
    // result afterwards.
    for (size_t Ordinal = 0; Ordinal < DialogButtonKindCount; ++Ordinal) {
        const auto Kind = TMsgDlgBtn(Ordinal);
        if (FButtonSet.Contains(Kind))
            AddButton(FButtonLabels[Ordinal], L"", Highlighted.Contains(Kind), int32_t(Ordinal));
    }
    ExecuteDialog();
    // Tag 0 belongs to the Yes button as well, so only the index can tell that nothing was
    // clicked.
    return FClickedButton >= 0 ? ModalResultOfButtonTag(FClickedButtonTag) : Platform::UITypes::mrNone;
}

void FXModalDialog::BuildForm() {
    // Enter: the first highlighted button (else the first one). Escape and the close box: Cancel, else Close, else
    // the only button there is; a dialog without any of these keeps Escape for nothing.
    const int SavedDefault = FButtonDefault, SavedCancel = FButtonCancel;
    // A choice made by the caller, 0 or above, is kept; the same goes for the cancel button below.
    if (FButtonDefault < 0 && !FButtons.empty()) {
        FButtonDefault = 0;
        for (int I = 0; I < ButtonCount(); ++I)
            if (FButtons[size_t(I)].Highlight) {
                FButtonDefault = I;
                break;
            }
    }
    if (FButtonCancel < 0) {
        // Searches by tag because the index of a kind depends on which others are present: Cancel
        // is at 1 after OK, but at 2 after Yes and No.
        auto IndexOfTag = [&](TMsgDlgBtn Kind) {
            for (int I = 0; I < ButtonCount(); ++I)
                if (FButtons[size_t(I)].Tag == int32_t(Kind))
                    return I;
            return -1;
        };
        FButtonCancel = IndexOfTag(TMsgDlgBtn::mbCancel);
        if (FButtonCancel < 0)
            FButtonCancel = IndexOfTag(TMsgDlgBtn::mbClose);
        // With OK as the only button, Escape and the close box therefore answer mrOk.
        if (FButtonCancel < 0 && ButtonCount() == 1)
            FButtonCancel = 0;
    }
    try {
        FXHeaderedDialog::BuildForm();
    } catch (...) {
        // Restored on failure too; otherwise the next run would take this run's indexes for the
        // caller's choice.
        FButtonDefault = SavedDefault;
        FButtonCancel = SavedCancel;
        throw;
    }
    // The choice belongs to this run's buttons only: the next Execute makes them anew.
    FButtonDefault = SavedDefault;
    FButtonCancel = SavedCancel;
}

// --- FXIconDialog ------------------------------------------------------------------------------------------------

FXIconDialog::FXIconDialog() = default;

FXIconDialog::FXIconDialog(TCustomForm* AParent) : FXIconDialog() {
    FParent = AParent;
}

FXIconDialog::~FXIconDialog() = default;

// Uses the buttons the caller added and does not clear them, so they are there again in the next
// run.
int FXIconDialog::Execute() {
    ExecuteDialog();
    return ClickedButton();
}

TSize FXIconDialog::GetExtraSize() {
    TSize Size = FXHeaderedDialog::GetExtraSize();
    if (FKind != FXDialogKind::None) {
        // The icon stands beside the text, so the width grows by it while the height only has to
        // be large enough: a 48 pixel icon with a gap of 16 raises a height of 50 to 64 but leaves
        // 90 alone.
        Size.cx += FIconSize + DialogIconGap;
        Size.cy = std::max<LONG>(Size.cy, FIconSize + DialogIconGap);
    }
    return Size;
}

// Moves the content right to free a column for the icon. Title and text follow without knowing of
// it, since they are placed by the rectangles derived from this one.
TRect FXIconDialog::GetContentRect() {
    TRect Result = FXHeaderedDialog::GetContentRect();
    if (FKind != FXDialogKind::None)
        ::OffsetRect(&Result, FIconSize + DialogIconGap, 0);
    return Result;
}

void FXIconDialog::BuildForm() {
    FXHeaderedDialog::BuildForm();
    if (FKind == FXDialogKind::None)
        return;
    FIcon = new FXStandardIcon(FForm.get());
    FIcon->SetParent(FForm.get());
    FIcon->SetSelectedIcon(StandardIconOfKind(FKind));
    // Goes back into the freed column: with content at 84, a 48 pixel icon and a gap of 16 it
    // starts at 20. The top comes from FActualContents because the title and text have already
    // moved that of FUnusedContents.
    FIcon->SetBounds(FActualContents.left - FIconSize - DialogIconGap, FActualContents.top, FIconSize, FIconSize);
}

void FXIconDialog::FreeForm() {
    FIcon = nullptr;
    FXHeaderedDialog::FreeForm();
}

}  // namespace Orvex::Dialogs
