#pragma once
// Top-level windows and the program around them: forms (border, position, closing, modal runs, layered and glass
// windows, a custom title bar), the application object with the message loop, and the screen (forms, monitors,
// fonts, cursor).

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.Controls.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.TypInfo.h"
#include "Platform.UITypes.h"

namespace Platform::Timers {
class TTimer;
}

namespace Platform::Forms {

using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TOperation;
using Platform::Classes::TPersistent;
using Platform::Controls::TControl;
using Platform::Controls::TCreateParams;
using Platform::Controls::TCustomControl;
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

// ---------------------------------------------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------------------------------------------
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

// The caption buttons a title-bar panel can draw.
enum class TTitleBarButton : uint8_t { tbNone, tbMinimize, tbMaximize, tbClose };

// The control that draws a form's custom title bar: background, icon, caption, and the caption buttons when the
// system does not draw them. Its parent is the form; the form places it over the title bar. Outside its buttons
// and its children the mouse passes through it to the form, which treats the strip as caption.
class TCustomTitleBarPanel : public TCustomControl {
    PLATFORM_CLASS(TCustomTitleBarPanel, TCustomControl)
public:
    explicit TCustomTitleBarPanel(TComponent* AOwner);

    // The form whose title bar this panel draws (its parent, when that is a form).
    TCustomForm* Form() const;
    // The button under a point (client coordinates) and the buttons' rectangles, right to left.
    TTitleBarButton ButtonAt(TPoint Point);
    TRect ButtonRect(TTitleBarButton Button);

protected:
    // The title bar as the form's settings say.
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(Platform::Controls::TMouseButton Button,
                   Platform::Controls::TShiftState Shift,
                   int X,
                   int Y) override;
    void MouseUp(Platform::Controls::TMouseButton Button, Platform::Controls::TShiftState Shift, int X, int Y) override;
    void MouseMove(Platform::Controls::TShiftState Shift, int X, int Y) override;
    void CMMouseLeave(TMessage& Message) override;

private:
    std::vector<TTitleBarButton> VisibleButtons();
    void SetHot(TTitleBarButton Hot, TTitleBarButton Pressed);

    TTitleBarButton FHot = TTitleBarButton::tbNone;
    TTitleBarButton FPressed = TTitleBarButton::tbNone;
};

// The title-bar panel placed on forms.
class TTitleBarPanel : public TCustomTitleBarPanel {
    PLATFORM_CLASS(TTitleBarPanel, TCustomTitleBarPanel)
public:
    using TCustomTitleBarPanel::TCustomTitleBarPanel;
};

// ---------------------------------------------------------------------------------------------------------------
// One display.
class TMonitor {
public:
    HMONITOR Handle() const noexcept { return FHandle; }
    int MonitorNum() const noexcept { return FMonitorNum; }
    bool Primary() const noexcept { return FPrimary; }
    // Virtual-desktop coordinates.
    TRect BoundsRect() const noexcept { return FBounds; }
    TRect WorkareaRect() const noexcept { return FWorkArea; }
    int Left() const noexcept { return FBounds.left; }
    int Top() const noexcept { return FBounds.top; }
    int Width() const noexcept { return FBounds.right - FBounds.left; }
    int Height() const noexcept { return FBounds.bottom - FBounds.top; }
    int PixelsPerInch() const noexcept { return FPixelsPerInch; }

private:
    friend class TScreen;
    HMONITOR FHandle = nullptr;
    int FMonitorNum = 0;
    bool FPrimary = false;
    TRect FBounds{};
    TRect FWorkArea{};
    int FPixelsPerInch = 96;
};

enum class TMonitorDefaultTo : uint8_t { mdNearest, mdNull, mdPrimary };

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
    void Release();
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
    void CloseModal();
    // For the release message: true when the form may be freed now; otherwise the release waits for the holds.
    bool ReleaseNow() noexcept;
    // Focuses the active control (or the first one in tab order, or the form itself).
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

// ---------------------------------------------------------------------------------------------------------------
// The screen: the program's forms, the active one, monitors, installed fonts, the cursor.
class TScreen : public TComponent {
    PLATFORM_CLASS_NO_PROPERTIES(TScreen, TComponent)
public:
    TScreen();
    ~TScreen() override;

    // Every existing form, the most recently activated first, then the others in creation order.
    int FormCount() const noexcept { return int(FForms.size()); }
    // EListError outside 0..FormCount-1.
    TCustomForm* Forms(int Index) const;
    int CustomFormCount() const noexcept { return FormCount(); }
    TCustomForm* CustomForms(int Index) const { return Forms(Index); }
    TCustomForm* ActiveForm() const noexcept { return FActiveForm; }
    // The active form's focused control.
    TWinControl* ActiveControl() const;

    // The installed font families (sorted, vertical "@" faces left out); read once, again after ResetFonts.
    const Platform::Classes::TStringList& Fonts();
    void ResetFonts() { FFonts.reset(); }

    int MonitorCount();
    // EListError outside 0..MonitorCount-1. The objects stay valid while their display is attached.
    TMonitor* Monitors(int Index);
    TMonitor* PrimaryMonitor();
    TMonitor* MonitorFromWindow(HWND Window, TMonitorDefaultTo Default = TMonitorDefaultTo::mdNearest);
    TMonitor* MonitorFromPoint(TPoint Point, TMonitorDefaultTo Default = TMonitorDefaultTo::mdNearest);
    TMonitor* MonitorFromRect(const TRect& Rect, TMonitorDefaultTo Default = TMonitorDefaultTo::mdNearest);
    // Reads the displays again (after a display change).
    void RefreshMonitors();

    // The virtual desktop (all monitors), the primary monitor's work area and size.
    TRect DesktopRect() const;
    TRect WorkAreaRect() const;
    int Width() const;
    int Height() const;
    int PixelsPerInch() const;

    // A cursor for the whole program (crDefault: each control's own).
    Platform::Controls::TCursor Cursor() const noexcept { return FCursor; }
    void SetCursor(Platform::Controls::TCursor Value);
    HCURSOR Cursors(Platform::Controls::TCursor Cursor) const { return Platform::Controls::CursorHandle(Cursor); }

    // The font of hint windows (the system's status font).
    Platform::Graphics::TFont& HintFont() { return *FHintFont; }

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void FormActivated(TCustomForm* Form);
    void FormDeactivated(TCustomForm* Form);
    TMonitor* FindMonitor(HMONITOR Handle);

    std::vector<TCustomForm*> FForms;  // not owned
    TCustomForm* FActiveForm = nullptr;
    std::unique_ptr<Platform::Classes::TStringList> FFonts;
    std::vector<std::unique_ptr<TMonitor>> FMonitors;
    Platform::Controls::TCursor FCursor = Platform::Controls::crDefault;
    std::unique_ptr<Platform::Graphics::TFont> FHintFont;
};

// ---------------------------------------------------------------------------------------------------------------
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using THintWindowFactory = std::function<std::unique_ptr<Platform::Controls::THintWindow>(TComponent* Owner)>;

// The program: its main form, the message loop, exceptions that reach the loop, hints.
class TApplication : public TComponent {
    PLATFORM_CLASS_NO_PROPERTIES(TApplication, TComponent)
public:
    TApplication();
    ~TApplication() override;

    // Records the calling thread as the main thread (Platform.Threads) and sends exceptions that no caller can
    // receive (timers, queued calls, window procedures) to HandleException.
    void Initialize();

    // The main form gets its own taskbar button and owns the program's other top-level forms; without it every
    // top-level form is a window of its own.
    bool MainFormOnTaskBar() const noexcept { return FMainFormOnTaskBar; }
    void SetMainFormOnTaskBar(bool Value) { FMainFormOnTaskBar = Value; }
    TCustomForm* MainForm() const noexcept { return FMainForm; }
    // Run shows the main form unless this is false.
    bool ShowMainForm() const noexcept { return FShowMainForm; }
    void SetShowMainForm(bool Value) { FShowMainForm = Value; }

    // A new T(this, args...) owned by the application, after AfterConstruction (OnCreate); the first form
    // made this way becomes the main form (after its OnCreate) and gets its window.
    template <class T, class... Args>
    T* CreateForm(Args&&... args) {
        T* Form = new T(this, std::forward<Args>(args)...);
        FormCreated(Form);
        return Form;
    }

    // Runs the message loop until Terminate (the main form's close calls it); returns at once when Terminate
    // was called before.
    void Run();
    bool Running() const noexcept { return FRunning; }
    // Handles every message waiting (and synchronised calls), then returns.
    void ProcessMessages();
    // Handles one message, or when none waits, runs the idle work and waits for the next one.
    void HandleMessage();
    // Ends Run and every modal run (ModalResult mrCancel); stays set.
    void Terminate();
    bool Terminated() const noexcept { return FTerminated; }

    const std::wstring& Title() const noexcept { return FTitle; }
    void SetTitle(const std::wstring& Value) { FTitle = Value; }
    // The program's icon: its first icon resource, if it has one.
    TIcon& Icon();
    std::wstring ExeName() const;

    // Exceptions that reach the application: OnException when set, else ShowException.
    const TExceptionEvent& OnException() const noexcept { return FOnException; }
    void SetOnException(TExceptionEvent Value) { FOnException = std::move(Value); }
    // Called inside a catch block: the exception being handled.
    void HandleException(TObject* Sender);
    void HandleException(const std::exception& E, TObject* Sender = nullptr);
    // The standard error box (a system message box with the title and the exception's text).
    void ShowException(const std::exception& E);

    // Every message the loop takes, before it is dispatched; Handled drops it.
    const TMessageEvent& OnMessage() const noexcept { return FOnMessage; }
    void SetOnMessage(TMessageEvent Value) { FOnMessage = std::move(Value); }
    // When the queue is empty; Done (true at first) false asks to be called again before waiting.
    const TIdleEvent& OnIdle() const noexcept { return FOnIdle; }
    void SetOnIdle(TIdleEvent Value) { FOnIdle = std::move(Value); }

    // --- Hints ----------------------------------------------------------------------------------------
    bool ShowHint() const noexcept { return FShowHint; }
    void SetShowHint(bool Value);
    // Milliseconds before a hint appears, before it goes, and before the next control's hint appears while
    // one is showing.
    int HintPause() const noexcept { return FHintPause; }
    void SetHintPause(int Value) { FHintPause = Value; }
    int HintHidePause() const noexcept { return FHintHidePause; }
    void SetHintHidePause(int Value) { FHintHidePause = Value; }
    int HintShortPause() const noexcept { return FHintShortPause; }
    void SetHintShortPause(int Value) { FHintShortPause = Value; }
    TColor HintColor() const noexcept { return FHintColor; }
    void SetHintColor(TColor Value) { FHintColor = Value; }
    // The class of the hint window (THintWindow unless set); changing it drops the current window.
    template <class T>
    void SetHintWindowClass() {
        SetHintWindowFactory(
            [](TComponent* Owner) { return std::unique_ptr<Platform::Controls::THintWindow>(new T(Owner)); },
            &T::StaticClassInfo());
    }
    void SetHintWindowFactory(THintWindowFactory Factory, const Platform::TypInfo::TClassInfo* ClassInfo);
    const Platform::TypInfo::TClassInfo* HintWindowClass() const noexcept { return FHintWindowClass; }
    // The hint window while one exists (made on the first hint).
    Platform::Controls::THintWindow* HintWindow() const noexcept { return FHintWindow.get(); }
    // Shows the hint of the control under CursorPos (screen coordinates) now, if it has one.
    void ActivateHint(TPoint CursorPos);
    void CancelHint();
    // The control whose hint shows (null when none).
    TControl* HintControl() const noexcept { return FHintControl; }

    // How many modal runs are going on.
    int ModalLevel() const noexcept { return FModalLevel; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TCustomForm;
    void FormCreated(TCustomForm* Form);
    bool ProcessMessage(MSG& Msg);
    void Idle();
    void HintMouseOver(TControl* Control);
    void HintTimerTick();
    void ShowHintFor(TControl* Control, TPoint CursorPos);

    TCustomForm* FMainForm = nullptr;  // owned like any form the application made
    bool FMainFormOnTaskBar = false;
    bool FShowMainForm = true;
    bool FTerminated = false;
    bool FRunning = false;
    int FModalLevel = 0;
    std::wstring FTitle;
    std::unique_ptr<TIcon> FIcon;
    bool FIconLoaded = false;
    TExceptionEvent FOnException;
    TMessageEvent FOnMessage;
    TIdleEvent FOnIdle;

    bool FShowHint = true;
    int FHintPause = 500;
    int FHintHidePause = 2500;
    int FHintShortPause = 50;
    TColor FHintColor = Platform::Graphics::clInfoBk;
    THintWindowFactory FHintFactory;
    const Platform::TypInfo::TClassInfo* FHintWindowClass = nullptr;
    std::unique_ptr<Platform::Controls::THintWindow> FHintWindow;
    TControl* FHintControl = nullptr;  // the control whose hint shows; not owned
    TControl* FPendingHint = nullptr;  // the control whose hint is due; not owned
    bool FHintShowing = false;
    Platform::Timers::TTimer* FHintTimer = nullptr;  // owned (as a component)
};

// The program's application object and screen: made on first use, never destroyed (forms the application owns
// are freed by Application().DestroyComponents() at the program's end, or by the system with the process).
TApplication& Application();
TScreen& Screen();

}  // namespace Platform::Forms
