#pragma once
// Forms: the top-level windows of the program (or windows inside another): border, position, showing and closing,
// modal runs, a deferred release, focus, layered and glass windows and a custom title bar.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform.Classes.h"
#include "Platform.GlassFrame.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.TitleBar.h"
#include "Platform.TypInfo.h"
#include "Platform.UITypes.h"
#include "Platform.WinControl.h"

namespace Platform::Forms {

using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TOperation;
using Platform::Classes::TPersistent;
using Platform::Controls::TControl;
using Platform::Controls::TCreateParams;
using Platform::Controls::TMessage;
using Platform::Controls::TWinControl;
using Platform::Graphics::TColor;
using Platform::Graphics::TEnumSet;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;
using Platform::Imaging::TIcon;
using Platform::UITypes::TModalResult;

enum class TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
PLATFORM_ENUM_INFO(TFormBorderStyle,
                   L"bsNone",
                   L"bsSingle",
                   L"bsSizeable",
                   L"bsDialog",
                   L"bsToolWindow",
                   L"bsSizeToolWin")

enum class TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
PLATFORM_ENUM_INFO(TBorderIcon, L"biSystemMenu", L"biMinimize", L"biMaximize", L"biHelp")
using TBorderIcons = TEnumSet<TBorderIcon>;

// Where a form appears when it is first shown. The centred kinds centre it in the work area of the monitor of
// the reference window (the screen: the main form's monitor, else the primary one).
enum class TPosition : uint8_t {
    poDesigned,
    poDefault,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
PLATFORM_ENUM_INFO(TPosition,
                   L"poDesigned",
                   L"poDefault",
                   L"poScreenCenter",
                   L"poDesktopCenter",
                   L"poMainFormCenter",
                   L"poOwnerFormCenter")

enum class TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
PLATFORM_ENUM_INFO(TWindowState, L"wsNormal", L"wsMinimized", L"wsMaximized")

enum class TFormStyle : uint8_t { fsNormal, fsStayOnTop };
PLATFORM_ENUM_INFO(TFormStyle, L"fsNormal", L"fsStayOnTop")

// What Close does after OnClose: nothing, hide the form, free it (later, through Release), minimise it.
enum class TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
PLATFORM_ENUM_INFO(TCloseAction, L"caNone", L"caHide", L"caFree", L"caMinimize")

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm;
class TCustomTitleBarPanel;
class TMonitor;

// ---------------------------------------------------------------------------------------------------------------
// A top-level window of the program (or, with a parent, a window inside another).
//
// Lifecycle: construct; AfterConstruction fires OnCreate once (Application().CreateForm calls it; otherwise the
// first Show or ShowModal does); Show/Hide and Close as often as wanted; BeforeDestruction fires OnDestroy once
// and destroys the window. The destructor runs BeforeDestruction when nobody did; a form class whose OnDestroy
// handler or message handlers use the class's own members calls BeforeDestruction() first in its destructor.
//
// Moving and sizing: WM_MOVE and WM_SIZE (after the inherited handling) reach the virtual WMMove and WMSize, so a
// derived form can notify its children there.
class TCustomForm : public TWinControl {
    PLATFORM_CLASS(TCustomForm, TWinControl)
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    virtual void AfterConstruction();
    void BeforeDestruction();
    // A form read from a form file with Visible set is shown once everything is read.
    void Loaded() override;

    // --- Window ---------------------------------------------------------------------------------------
    TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
    // Keeps the client size.
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons BorderIcons() const noexcept { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TPosition Position() const noexcept { return FPosition; }
    void SetPosition(TPosition Value);
    TFormStyle FormStyle() const noexcept { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TWindowState WindowState() const noexcept { return FWindowState; }
    void SetWindowState(TWindowState Value);
    // The window's icon (the application's when empty).
    TIcon& Icon() const noexcept { return *FIcon; }
    void SetIcon(const TIcon* Value);
    // Scale the form to its monitor's DPI when its window is made, and follow DPI changes.
    bool Scaled() const noexcept { return FScaled; }
    void SetScaled(bool Value) { FScaled = Value; }
    // The monitor that holds most of the window (the primary one before the window exists).
    TMonitor* Monitor();
    void SetClientSize(int AWidth, int AHeight) override;

    // --- Layered window -------------------------------------------------------------------------------
    // The whole window drawn with AlphaBlendValue as opacity.
    bool AlphaBlend() const noexcept { return FAlphaBlend; }
    void SetAlphaBlend(bool Value);
    uint8_t AlphaBlendValue() const noexcept { return FAlphaBlendValue; }
    void SetAlphaBlendValue(uint8_t Value);
    // Pixels of TransparentColorValue are left out (show what lies behind).
    bool TransparentColor() const noexcept { return FTransparentColor; }
    void SetTransparentColor(bool Value);
    TColor TransparentColorValue() const noexcept { return FTransparentColorValue; }
    void SetTransparentColorValue(TColor Value);

    TGlassFrame& GlassFrame() const noexcept { return *FGlassFrame; }
    void SetGlassFrame(const TGlassFrame* Value) { FGlassFrame->Assign(Value); }
    TTitleBar& CustomTitleBar() const noexcept { return *FCustomTitleBar; }
    void SetCustomTitleBar(const TTitleBar* Value) { FCustomTitleBar->Assign(Value); }

    // --- Showing and closing --------------------------------------------------------------------------
    // Visible and in front.
    void Show() override;
    void Hide() override;
    void SetVisible(bool Value) override;
    bool Showing() const override;
    // Inside ShowModal: sets ModalResult to mrCancel (the modal run then closes the form). Otherwise: if
    // CloseQuery allows, OnClose with caHide decides; the main form's close ends the application's Run.
    void Close();
    // OnCloseQuery; true when closing may go on.
    virtual bool CloseQuery();
    // Shows the form, disables the thread's other visible top-level windows and runs messages (synchronised
    // calls and timers included) until ModalResult is non-zero and the close is allowed; then enables them
    // again, hides the form and activates the window that was active before. EInvalidOperation when the form
    // is visible, disabled or already modal.
    virtual TModalResult ShowModal();
    TModalResult ModalResult() const noexcept { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    bool Modal() const noexcept { return FModal; }
    // Frees the form once the messages already queued for it have been handled.
    void Release() override;
    bool Releasing() const noexcept override { return FReleasing; }
    // A form that runs messages inside one of its own calls (a modal run, a fade that lets the queue run) holds
    // a Release back for that time, so that the call does not go on in a freed form: the form goes once the
    // last hold ended. Every HoldRelease is paired with one ResumeRelease.
    void HoldRelease() noexcept { ++FReleaseHolds; }
    void ResumeRelease();
    // Whether the form's window is the active window.
    bool Active() const noexcept { return FActive; }

    // --- Focus ----------------------------------------------------------------------------------------
    // The control that has (or will get, when the form is activated) the focus.
    TWinControl* ActiveControl() const noexcept { return FActiveControl; }
    // EInvalidOperation when Control is not on this form or cannot take the focus.
    void SetActiveControl(TWinControl* Control);
    void FocusControl(TWinControl* Control) { SetActiveControl(Control); }
    // Keys go to the form's OnKeyDown/OnKeyUp/OnKeyPress before the focused control's.
    bool KeyPreview() const noexcept { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    void SetFocus() override;
    bool CanFocus() override;

    // --- Events ---------------------------------------------------------------------------------------
    const TNotifyEvent& OnCreate() const noexcept { return FOnCreate; }
    void SetOnCreate(TNotifyEvent Value) { FOnCreate = std::move(Value); }
    const TNotifyEvent& OnDestroy() const noexcept { return FOnDestroy; }
    void SetOnDestroy(TNotifyEvent Value) { FOnDestroy = std::move(Value); }
    const TNotifyEvent& OnShow() const noexcept { return FOnShow; }
    void SetOnShow(TNotifyEvent Value) { FOnShow = std::move(Value); }
    const TNotifyEvent& OnHide() const noexcept { return FOnHide; }
    void SetOnHide(TNotifyEvent Value) { FOnHide = std::move(Value); }
    const TNotifyEvent& OnActivate() const noexcept { return FOnActivate; }
    void SetOnActivate(TNotifyEvent Value) { FOnActivate = std::move(Value); }
    const TNotifyEvent& OnDeactivate() const noexcept { return FOnDeactivate; }
    void SetOnDeactivate(TNotifyEvent Value) { FOnDeactivate = std::move(Value); }
    const TCloseEvent& OnClose() const noexcept { return FOnClose; }
    void SetOnClose(TCloseEvent Value) { FOnClose = std::move(Value); }
    const TCloseQueryEvent& OnCloseQuery() const noexcept { return FOnCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent Value) { FOnCloseQuery = std::move(Value); }

    void WndProc(TMessage& Message) override;

protected:
    friend class TGlassFrame;
    friend class TTitleBar;
    friend class TCustomTitleBarPanel;
    friend class TApplication;

    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    virtual void Activate();
    virtual void Deactivate();
    // The control that takes the focus when the form is activated: the active control, or else the first one in
    // tab order that can take it. None leaves the focus on the form's own window.
    virtual TWinControl* ActivationFocus();

    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    TRect GetClientRect() override;
    // The client rectangle below the custom title bar when it is enabled, shrunk by the Padding.
    void AdjustClientRect(TRect& Rect) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool KeyPreviewActive() override { return FKeyPreview; }
    void ChangeScale(int M, int D, bool IsDpiChange) override;
    void EraseBackground(HDC DC) override;

    void CMDialogKey(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;
    void WMSize(TMessage& Message) override;
    void WMMove(TMessage& Message) override;
    void WMNCHitTest(TMessage& Message) override;
    virtual void WMClose(TMessage& Message);
    virtual void WMActivate(TMessage& Message);
    virtual void WMNCCalcSize(TMessage& Message);
    virtual void WMNCActivate(TMessage& Message);
    virtual void WMGetMinMaxInfo(TMessage& Message);
    virtual void WMSysCommand(TMessage& Message);
    // The window moved to a monitor of another DPI: rescale to it and take the suggested bounds.
    virtual void WMDpiChanged(TMessage& Message);
    // System settings changed; the default handling only.
    virtual void WMSettingChange(TMessage& Message);
    // The frame colour changed (WM_DWMCOLORIZATIONCOLORCHANGED); the default handling only.
    virtual void WMDwmColorizationColorChanged(TMessage& Message);
    virtual void WMQueryEndSession(TMessage& Message);

    // Applies the state of the layered attributes, the glass frame, the title bar to the window.
    void UpdateLayeredAttributes();
    void UpdateGlassFrame();
    void UpdateTitleBar();
    void UpdateWindowIcon();
    void UpdateWindowStyles();
    // Places the title-bar panel over the caption strip (when the title bar is on and the panel is a child of
    // this form).
    void PlaceTitleBarControl();

private:
    void ApplyPosition();
    // Where the Position setting puts the form now (its size as it is); false for the designed and the system's
    // places.
    bool CentredPosition(TPoint& Place);
    void CloseModal();
    // For the release message: true when the form may be freed now; otherwise the release waits for the holds.
    bool ReleaseNow() noexcept;
    // Focuses the control ActivationFocus names, or the form itself.
    void SetWindowFocus();
    TRect FrameInsets();
    TWinControl* FindFirstFocusable();

    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons = {TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    TPosition FPosition = TPosition::poDesigned;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    TWindowState FWindowState = TWindowState::wsNormal;
    std::unique_ptr<TIcon> FIcon;
    std::unique_ptr<TGlassFrame> FGlassFrame;
    std::unique_ptr<TTitleBar> FCustomTitleBar;
    TWinControl* FActiveControl = nullptr;  // not owned
    bool FKeyPreview = false;
    TModalResult FModalResult = 0;
    bool FModal = false;
    bool FActive = false;
    bool FScaled = true;
    bool FPositioned = false;
    bool FCreated = false;
    bool FDestroyed = false;
    bool FReleasing = false;
    int FReleaseHolds = 0;
    bool FReleaseDue = false;  // a release arrived while held
    bool FAlphaBlend = false;
    uint8_t FAlphaBlendValue = 255;
    bool FTransparentColor = false;
    TColor FTransparentColorValue = Platform::Graphics::clBlack;
    bool FInCloseQuery = false;

    TNotifyEvent FOnCreate, FOnDestroy, FOnShow, FOnHide, FOnActivate, FOnDeactivate;
    TCloseEvent FOnClose;
    TCloseQueryEvent FOnCloseQuery;
};

// HoldRelease for the lifetime of the object.
class TReleaseHold {
public:
    explicit TReleaseHold(TCustomForm& Form) noexcept : FForm(Form) { FForm.HoldRelease(); }
    ~TReleaseHold() { FForm.ResumeRelease(); }
    TReleaseHold(const TReleaseHold&) = delete;
    TReleaseHold& operator=(const TReleaseHold&) = delete;

private:
    TCustomForm& FForm;
};

// The form with its properties published.
class TForm : public TCustomForm {
    PLATFORM_CLASS(TForm, TCustomForm)
public:
    using TCustomForm::TCustomForm;
};

// The form that Control lies on: the top-most one (TopForm) or the nearest one; null when there is none.
TCustomForm* GetParentForm(TControl* Control, bool TopForm = true);

// The window styles of Form as its properties say (so that sizes can be computed before the window exists).
void FormWindowStyles(const TCustomForm& Form, DWORD& Style, DWORD& ExStyle);

}  // namespace Platform::Forms
