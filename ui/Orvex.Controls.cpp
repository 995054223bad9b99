#include "Orvex.Controls.h"

#include <gdiplus.h>

#include <algorithm>
#include <optional>

#include "Orvex.Accessibility.h"
#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Platform.TypInfo.h"

namespace Orvex::Controls {

using Orvex::Graphics::CopyRectOpacity;
using Orvex::Graphics::GdiRoundRect;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAlphaColor;
using Orvex::Types::PercentToAlpha;
using Orvex::Types::TRoundRect;
using Platform::Controls::TControlStyleFlag;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::TypInfo::EPropertyConvertError;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

bool Intersect(const TRect& A, const TRect& B, TRect& Result) {
    return IntersectRect(&Result, &A, &B) != FALSE;
}

TRect Offset(TRect R, int DX, int DY) {
    OffsetRect(&R, DX, DY);
    return R;
}

void FillBitmap(TBitmap& Bitmap, TColor Color) {
    TCanvas& Canvas = Bitmap.Canvas();
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(Color);
    Canvas.FillRect(TRect{0, 0, Bitmap.Width(), Bitmap.Height()});
}

// Fills Area of Canvas with Color and leaves the canvas's brush as it was (a window canvas keeps a clear brush for
// the OnPaint handlers).
void FillArea(TCanvas& Canvas, const TRect& Area, TColor Color) {
    const TBrushStyle Style = Canvas.Brush().Style();
    const TColor Previous = Canvas.Brush().Color();
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(Color);
    Canvas.FillRect(Area);
    Canvas.Brush().SetColor(Previous);
    Canvas.Brush().SetStyle(Style);
}

// The framework control among the parent's children, or null.
FXWindowsControl* AsFramework(TControl* Control) {
    return dynamic_cast<FXWindowsControl*>(Control);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

FXControlSize::FXControlSize(TControl* Control) : FXPointGeneric(Control), FParent(Control) {}

int FXControlSize::GetX() const {
    return FParent->Width();
}
int FXControlSize::GetY() const {
    return FParent->Height();
}
void FXControlSize::SetX(int Value) {
    FParent->SetWidth(Value);
}
void FXControlSize::SetY(int Value) {
    FParent->SetHeight(Value);
}

FXControlPosition::FXControlPosition(TControl* Control) : FXPointGeneric(Control), FParent(Control) {}

int FXControlPosition::GetX() const {
    return FParent->Left();
}
int FXControlPosition::GetY() const {
    return FParent->Top();
}
void FXControlPosition::SetX(int Value) {
    FParent->SetLeft(Value);
}
void FXControlPosition::SetY(int Value) {
    FParent->SetTop(Value);
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXWindowsControl::StaticClassInfo() {
    using C = FXWindowsControl;
    // Left, Top, Width, Height, Enabled, Visible, Hint and Tag come from the platform's classes as they are.
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     .Property(L"Transparent", &C::Transparent, &C::SetTransparent)
                                     .Default(true)
                                     .Property(L"Invisible", &C::Invisible, &C::SetInvisible)
                                     .Default(false)
                                     .Property(L"Opacity", &C::Opacity, &C::SetOpacity)
                                     .Default(100.0)
                                     .Property(
                                         L"PopupMenu", [](C& Control) { return Control.PopupMenuComponent(); },
                                         [](C& Control, TComponent* Value) {
                                             TPopupMenuBase* Menu = dynamic_cast<TPopupMenuBase*>(Value);
                                             if (Value && !Menu)
                                                 throw EPropertyConvertError(L"The component is not a popup menu");
                                             Control.SetPopupMenu(Menu);
                                         })
                                     .Property(L"InnerMarginsFill", &C::InnerMarginsFill, &C::SetInnerMarginsFill)
                                     .Property(L"MarginsFill", &C::MarginsFill, &C::SetMarginsFill)
                                     .Property(
                                         L"Font", [](C& Control) { return &Control.Font(); },
                                         [](C& Control, TFont* Value) { Control.SetFont(Value); })
                                     .Property(
                                         L"TabStop", [](C& Control) { return Control.TabStop(); },
                                         [](C& Control, bool Value) { Control.SetTabStop(Value); })
                                     .Default(true)
                                     .Property(L"Size", &C::Size, &C::SetSize)
                                     .Property(L"Position", &C::Position, &C::SetPosition)
                                     .Property(
                                         L"AlignWithMargins", [](C& Control) { return Control.AlignWithMargins(); },
                                         [](C& Control, bool Value) { Control.SetAlignWithMargins(Value); })
                                     .Default(true));
    return Info;
}

FXWindowsControl::FXWindowsControl(TComponent* AOwner) : FXCustomControl(AOwner) {
    SetAlignWithMargins(true);
    Margins()->SetBounds(0, 0, 0, 0);

    FInnerMargins = std::make_unique<FXSideValues>(this);
    FInnerMargins->SetOnChange([this](TObject*) {
        Realign();
        InnerMarginsChanged();
    });
    FMargins = std::make_unique<FXSideValues>(this);
    FMargins->SetOnChange([this](TObject*) {
        // The platform aligns with its own margins; the form file carries both sets.
        Margins()->SetBounds(FMargins->AbsoluteLeft(), FMargins->AbsoluteTop(), FMargins->AbsoluteRight(),
                             FMargins->AbsoluteBottom());
    });
    FPadding = std::make_unique<FXSideValues>(this);
    FPadding->SetOnChange([this](TObject*) {
        Realign();
        PaddingChanged();
    });

    SetTabStop(true);
    SetParentColor(false);
    SetControlStyle(ControlStyle() |
                    Platform::Controls::TControlStyle{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csOpaque});
    Canvas().Brush().SetStyle(TBrushStyle::bsClear);

    FSize = std::make_unique<FXControlSize>(this);
    FPosition = std::make_unique<FXControlPosition>(this);
    // The buffer takes the control's size when it is first painted.

    // The control's font; its changes come back as CM_FONTCHANGED, which redraws.
    Font().SetName(L"Segoe UI");
    Font().SetHeight(ThemeManager().FormFontHeight());
}

FXWindowsControl::~FXWindowsControl() {
    // The message handlers use this class's members: the window goes while they still exist.
    Destroying();
    DestroyHandle();
}

// --- Properties ------------------------------------------------------------------------------------------------

void FXWindowsControl::SetTransparent(bool Value) {
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    RedrawIfReady();
}

void FXWindowsControl::SetInvisible(bool Value) {
    FOpacity = Value ? 0 : 100;
    RedrawIfReady();
}

void FXWindowsControl::SetOpacity(FXPercent Value) {
    if (!(Value >= 0 && Value <= 100) || Value == FOpacity)
        return;
    FOpacity = Value;
    RedrawIfReady();
}

void FXWindowsControl::SetInnerMarginsFill(const FXSideValues* Value) {
    FInnerMargins->Assign(Value);
}
void FXWindowsControl::SetMarginsFill(const FXSideValues* Value) {
    FMargins->Assign(Value);
}
void FXWindowsControl::SetPaddingFill(const FXSideValues* Value) {
    FPadding->Assign(Value);
}

void FXWindowsControl::SetSize(const FXControlSize* Value) {
    if (Value && Value != FSize.get())
        FSize->SetPoint(Value->GetPoint());
}

void FXWindowsControl::SetPosition(const FXControlPosition* Value) {
    if (Value && Value != FPosition.get())
        FPosition->SetPoint(Value->GetPoint());
}

void FXWindowsControl::SetInteractionState(FXControlState AState) {
    if (AState == FInteraction)
        return;
    FPreviousInteraction = FInteraction;
    FInteraction = AState;
    InteractionStateChanged(AState);
}

TCanvas& FXWindowsControl::Buffer() {
    return FBuffer.Canvas();
}

// --- Geometry --------------------------------------------------------------------------------------------------

void FXWindowsControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const bool Changed = ALeft != Left() || ATop != Top() || AWidth != Width() || AHeight != Height();
    if (Changed && !IsReading()) {
        // What lay above the old place must repaint the area this control uncovers.
        std::vector<TControl*> Above = GetControlsAbove();
        inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
        RedrawTransparent(std::move(Above));
    } else {
        inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
    }
    if (Changed)
        BoundsChanged();
}

void FXWindowsControl::Inflate(int ALeft, int ATop, int AWidth, int AHeight) {
    SetBounds(Left() - ALeft, Top() - ATop, Width() + AWidth, Height() + AHeight);
}

void FXWindowsControl::CenterInParent() {
    if (TWinControl* AParent = Parent())
        SetBounds((AParent->Width() - Width()) / 2, (AParent->Height() - Height()) / 2, Width(), Height());
}

TRect FXWindowsControl::GetClientRect() {
    TRect R = FInnerMargins->RectangleInflate(AbsoluteRect());
    if (R.right < R.left)
        R.left = R.right;
    if (R.bottom < R.top)
        R.top = R.bottom;
    return R;
}

TRect FXWindowsControl::GetContentRect() {
    return FPadding->RectangleInflate(ClientRect());
}

void FXWindowsControl::AlignControls(TControl* AControl, TRect& Rect) {
    Rect = FPadding->RectangleInflate(Rect);
    inherited::AlignControls(AControl, Rect);
}

TRect FXWindowsControl::GetControlExtents() {
    return FPadding->RectangleExpand(inherited::GetControlExtents());
}

TColor FXWindowsControl::GetParentBackgroundColor(TColor Default) const {
    if (const IFXControl* ParentControl = Orvex::Linker::Supports<IFXControl>(Parent()))
        return ParentControl->Background();
    return Default;
}

// --- Trees -----------------------------------------------------------------------------------------------------

std::vector<TControl*> FXWindowsControl::GetControlsAbove() const {
    std::vector<TControl*> Result;
    TWinControl* AParent = Parent();
    if (!AParent)
        return Result;
    const int Index = ComponentIndex();
    const TRect Bounds = BoundsRect();
    for (int I = 0; I < AParent->ControlCount(); ++I) {
        TControl* Sibling = AParent->Controls(I);
        TRect Overlap;
        if (Sibling != this && AsFramework(Sibling) && Sibling->ComponentIndex() > Index &&
            Intersect(Sibling->BoundsRect(), Bounds, Overlap))
            Result.push_back(Sibling);
    }
    return Result;
}

std::vector<TControl*> FXWindowsControl::GetChildControls() const {
    std::vector<TControl*> Result;
    Result.reserve(size_t(ControlCount()));
    for (int I = 0; I < ControlCount(); ++I)
        Result.push_back(Controls(I));
    return Result;
}

std::vector<TControl*> FXWindowsControl::GetChildControlsRecursively() const {
    std::vector<TControl*> Result = GetChildControls();
    for (int I = 0; I < ControlCount(); ++I)
        if (FXWindowsControl* Child = AsFramework(Controls(I))) {
            std::vector<TControl*> Below = Child->GetChildControlsRecursively();
            Result.insert(Result.end(), Below.begin(), Below.end());
        }
    return Result;
}

std::vector<TComponent*> FXWindowsControl::GetChildComponents() const {
    std::vector<TComponent*> Result;
    Result.reserve(size_t(ComponentCount()));
    for (int I = 0; I < ComponentCount(); ++I)
        Result.push_back(Components(I));
    return Result;
}

void FXWindowsControl::AllocateHandles() {
    HandleNeeded();
    for (int I = 0; I < ControlCount(); ++I)
        if (FXWindowsControl* Child = AsFramework(Controls(I)))
            Child->AllocateHandles();
}

void FXWindowsControl::SortControlsByIndex(std::vector<TControl*>& Controls) {
    std::stable_sort(Controls.begin(), Controls.end(),
                     [](TControl* A, TControl* B) { return A->ComponentIndex() < B->ComponentIndex(); });
}

// --- Painting --------------------------------------------------------------------------------------------------

bool FXWindowsControl::CanUpdate() const noexcept {
    return !IsReading() && Parent() != nullptr && HandleAllocated();
}

void FXWindowsControl::RedrawIfReady() {
    if (CanUpdate())
        Redraw();
}

void FXWindowsControl::UpdateRectsAndRedraw() {
    if (!CanUpdate())
        return;
    UpdateRects();
    Redraw();
}

void FXWindowsControl::UpdateAllAndRedraw() {
    if (!CanUpdate())
        return;
    UpdateColors();
    UpdateRects();
    Redraw();
}

void FXWindowsControl::ResizeBuffers() {
    const int W = std::max(Width(), 0);
    const int H = std::max(Height(), 0);
    if (FBuffer.Width() == W && FBuffer.Height() == H)
        return;
    // The whole picture is painted again: the old one goes first instead of being copied into the new size, so
    // that a resize never holds both.
    FBuffer.SetSize(0, 0);
    FBuffer.SetSize(W, H);
}

void FXWindowsControl::RedrawBuffer() {
    FBufferStale = false;
    TColor Fill = 0;
    FSolid = SolidColor(Fill);
    if (FSolid) {
        FSolidColor = Fill;
        // Below full opacity the colour is blended over itself, as a painted solid picture would be.
        FBackgroundSolid = true;
        FBuffer.SetSize(0, 0);
        return;
    }
    ResizeBuffers();
    FillBitmap(FBuffer, Color());
    PaintBuffer();
}

TRect FXWindowsControl::PictureRect() const noexcept {
    return FSolid ? AbsoluteRect() : TRect{0, 0, FBuffer.Width(), FBuffer.Height()};
}

void FXWindowsControl::CopyPicture(TCanvas& Target, const TRect& Destination, const TRect& Source, uint8_t Alpha) {
    if (!FSolid) {
        CopyRectOpacity(Target, Destination, FBuffer.Canvas(), Source, Alpha);
        return;
    }
    if (Alpha == 255) {
        FillArea(Target, Destination, FSolidColor);
        return;
    }
    // The colour blended as one pixel stretched over the destination: the same constant-alpha copy as a bitmap's.
    TBitmap Pixel(1, 1);
    FillBitmap(Pixel, FSolidColor);
    CopyRectOpacity(Target, Destination, Pixel.Canvas(), TRect{0, 0, 1, 1}, Alpha);
}

void FXWindowsControl::Redraw(bool RedrawAbove) {
    FXRedrawFlags Flags = {FXRedrawFlag::RedrawBuffer, FXRedrawFlag::Paint, FXRedrawFlag::UpdateChildren};
    if (RedrawAbove)
        Flags.Include(FXRedrawFlag::UpdateAbove);
    Redraw(Flags);
}

void FXWindowsControl::DoRedraw(FXRedrawFlags Flags) {
    if (!Flags.Contains(FXRedrawFlag::Force) && (!FBufferedComponent || !Parent() || IsReading() || !HandleAllocated()))
        return;
    // Nobody sees a control that is not showing: its picture waits until somebody needs it.
    const bool Deferred = !Flags.Contains(FXRedrawFlag::Force) && !Showing();
    if (Flags.Contains(FXRedrawFlag::RedrawBuffer)) {
        if (Deferred)
            FBufferStale = true;
        else
            RedrawBuffer();
    }
    if (Flags.Contains(FXRedrawFlag::Paint) && !Deferred)
        PresentBuffer();
    if (Flags.Contains(FXRedrawFlag::Invalidate))
        Invalidate();
    if (Flags.Contains(FXRedrawFlag::UpdateChildren))
        RedrawChildren();
    if (Flags.Contains(FXRedrawFlag::UpdateAbove))
        RedrawControlsAbove();
    LastDraw = GetTickCount64();
}

void FXWindowsControl::RedrawTransparent(std::vector<TControl*> Controls) {
    SortControlsByIndex(Controls);
    for (TControl* Control : Controls) {
        FXWindowsControl* Framework = AsFramework(Control);
        if (Framework && Framework->Transparent() && (Framework->Visible() || Framework->IsDesigning()) &&
            Framework->Width() > 0 && Framework->Height() > 0)
            Framework->Redraw(false);
    }
}

void FXWindowsControl::RedrawChildren() {
    RedrawTransparent(GetChildControls());
}

void FXWindowsControl::RedrawControlsAbove() {
    RedrawTransparent(GetControlsAbove());
}

void FXWindowsControl::PaintBuffer() {
    if (FOnPaintBuffer)
        FOnPaintBuffer(this);
}

void FXWindowsControl::PaintBackground(bool KeepSolid) {
    // Straight into the buffer being painted: a copy of its own would double every control's memory.
    FBackgroundSolid = KeepSolid;
    DrawBackground(FBuffer, KeepSolid);
}

void FXWindowsControl::EnsureBuffer() {
    if (FBufferStale)
        RedrawBuffer();
}

void FXWindowsControl::ReleaseBuffers() {
    for (int I = 0; I < ControlCount(); ++I)
        if (FXWindowsControl* Child = AsFramework(Controls(I)))
            Child->ReleaseBuffers();
    if (FBuffer.Empty() && !FSolid)
        return;
    FBuffer.SetSize(0, 0);
    FSolid = false;
    FBufferStale = true;
}

void FXWindowsControl::DrawBackground(TBitmap& Background, bool KeepSolid) {
    if (IsReading())
        return;
    FillBitmap(Background, Color());
    if (KeepSolid || !FTransparent)
        return;

    TWinControl* AParent = Parent();
    if (!AParent)
        return;
    TCanvas& Target = Background.Canvas();
    const TRect Bounds = BoundsRect();
    if (FXWindowsControl* ParentControl = AsFramework(AParent)) {
        // The parent's picture holds its window's pixels, so the area under this control is its bounds there;
        // only what the parent's client rectangle (and a buffer not yet resized) covers is taken.
        ParentControl->EnsureBuffer();
        TRect Area;
        if (Intersect(ParentControl->ClientRect(), Bounds, Area) &&
            Intersect(Area, ParentControl->PictureRect(), Area)) {
            if (ParentControl->FSolid)
                FillArea(Target, Offset(Area, -Left(), -Top()), ParentControl->FSolidColor);
            else
                Target.CopyRect(Offset(Area, -Left(), -Top()), ParentControl->FBuffer.Canvas(), Area);
        }
    } else if (const IFXControl* ParentLink = Orvex::Linker::Supports<IFXControl>(AParent)) {
        FillBitmap(Background, ParentLink->Background());
    }

    // The framework controls below this one, lowest first.
    const int Index = ComponentIndex();
    std::vector<TControl*> Below;
    for (int I = 0; I < AParent->ControlCount(); ++I) {
        TControl* Sibling = AParent->Controls(I);
        TRect Overlap;
        if (Sibling != this && AsFramework(Sibling) && Sibling->Visible() && Sibling->ComponentIndex() < Index &&
            Intersect(Sibling->BoundsRect(), Bounds, Overlap))
            Below.push_back(Sibling);
    }
    SortControlsByIndex(Below);
    for (TControl* Sibling : Below) {
        TRect Overlap;
        Intersect(Sibling->BoundsRect(), Bounds, Overlap);
        AsFramework(Sibling)->DrawTo(Offset(Overlap, -Sibling->Left(), -Sibling->Top()), Target,
                                     Offset(Overlap, -Left(), -Top()));
    }
}

void FXWindowsControl::DrawTo(TCanvas& ACanvas, const TRect& Destination) {
    DrawTo(AbsoluteRect(), ACanvas, Destination);
}

void FXWindowsControl::DrawTo(const TRect& Client, TCanvas& ACanvas, const TRect& Destination) {
    EnsureBuffer();
    TRect Source = Client;
    TRect Dest = Destination;
    // A source beyond the buffer makes the whole blend fail: copy the part the buffer has (same-size copies).
    if (RectWidth(Client) == RectWidth(Destination) && RectHeight(Client) == RectHeight(Destination)) {
        TRect Clipped;
        if (!Intersect(Client, PictureRect(), Clipped))
            Clipped = TRect{};
        Dest = Offset(Clipped, Destination.left - Client.left, Destination.top - Client.top);
        Source = Clipped;
    }
    if (!IsRectEmpty(&Source))
        CopyPicture(ACanvas, Dest, Source, PercentToAlpha(EffectiveOpacity()));

    // Children lie on top, each at its own opacity; only their part inside this control's client area and
    // inside Client is drawn.
    TRect Visible;
    if (!Intersect(ClientRect(), Client, Visible))
        return;
    const int DX = Destination.left - Client.left;
    const int DY = Destination.top - Client.top;
    for (int I = 0; I < ControlCount(); ++I) {
        FXWindowsControl* Child = AsFramework(Controls(I));
        if (!Child || !Child->Visible())
            continue;
        TRect Area;
        if (!Intersect(Child->BoundsRect(), Visible, Area))
            continue;
        Child->DrawTo(Offset(Area, -Child->Left(), -Child->Top()), ACanvas, Offset(Area, DX, DY));
    }
}

FXPercent FXWindowsControl::EffectiveOpacity() const {
    FXPercent Result = FOpacity;
    if (const FXWindowsControl* ParentControl = dynamic_cast<const FXWindowsControl*>(Parent()))
        Result *= (ParentControl->Transparent() ? ParentControl->EffectiveOpacity() : ParentControl->Opacity()) / 100;
    return Result;
}

void FXWindowsControl::PresentBuffer() {
    // Without a window there is nothing to put the picture on (and asking for its canvas would make one).
    if (!HandleAllocated())
        return;
    EnsureBuffer();
    TCanvas& Window = Canvas();
    if (FBufferedComponent) {
        const uint8_t Alpha = PercentToAlpha(EffectiveOpacity());
        if (Alpha == 255 && FSolid) {
            FillArea(Window, AbsoluteRect(), FSolidColor);
        } else if (Alpha == 255) {
            Window.Draw(0, 0, &FBuffer);
        } else {
            // Below full opacity the picture is blended over what lies behind the control.
            TBitmap Composed(std::max(Width(), 0), std::max(Height(), 0));
            DrawBackground(Composed, FBackgroundSolid);
            TRect Picture;
            if (Intersect(AbsoluteRect(), PictureRect(), Picture))
                CopyPicture(Composed.Canvas(), Picture, Picture, Alpha);
            Window.Draw(0, 0, &Composed);
        }
    }
    if (FAutoFocusLine && Focused() && FHasEnteredTab && !IsDesigning()) {
        UpdateFocusRect();
        TRect Line = FFocusRect;
        Line.right += 1;
        Line.bottom += 1;
        const std::unique_ptr<Gdiplus::Pen> Pen =
            FXAlphaColor::Make(ThemeManager().SystemColor.ForeGround(), 255).MakePen(2);
        GdiRoundRect(Window, TRoundRect(Line, 8), nullptr, Pen.get());
    }
    if (FOnPaint)
        FOnPaint(this);
}

void FXWindowsControl::Invalidate() {
    if (!IsReading() && Showing())
        PresentBuffer();
    inherited::Invalidate();
}

void FXWindowsControl::Paint() {
    inherited::Paint();
    PresentBuffer();
}

// --- Virtual operations ----------------------------------------------------------------------------------------

void FXWindowsControl::Sized() {
    if (!IsReading())
        UpdateRects();
}

void FXWindowsControl::InnerMarginsChanged() {
    Resize();
    UpdateRects();
    RedrawIfReady();
}

void FXWindowsControl::PaddingChanged() {
    Resize();
    UpdateRects();
    RedrawIfReady();
}

void FXWindowsControl::BoundsChanged() {
    Redraw();
}

void FXWindowsControl::HandleCreated() {
    UpdateColors();
    UpdateRects();
    Redraw();
}

void FXWindowsControl::UpdateFocusRect() {
    FFocusRect = ClientRect();
    FFocusRect.right -= 2;
    FFocusRect.bottom -= 2;
}

void FXWindowsControl::FontChanged() {
    Redraw();
}

void FXWindowsControl::OpenPopupMenu(int X, int Y) {
    TPopupMenuBase* Menu = PopupMenu();
    if (!Menu)
        return;
    const TPoint At = ClientToScreen(TPoint{X, Y});
    Menu->Popup(At.x, At.y);
}

void FXWindowsControl::ScaleChanged(float Scaling) {
    Font().SetHeight(Orvex::Types::Round(double(Font().Height()) * double(Scaling)));
    FInnerMargins->ScaleChanged(Scaling);
    FMargins->ScaleChanged(Scaling);
    FPadding->ScaleChanged(Scaling);
    UpdateRects();
}

void FXWindowsControl::HandleKeyDown(bool& CanHandle, WORD Key, TShiftState Shift) {
    std::optional<FXFocusFlag> Flag;
    switch (Key) {
        case VK_TAB:
            Flag = FXFocusFlag::CatchTab;
            break;
        case VK_LEFT:
            Flag = FXFocusFlag::CatchLeft;
            break;
        case VK_UP:
            Flag = FXFocusFlag::CatchUp;
            break;
        case VK_RIGHT:
            Flag = FXFocusFlag::CatchRight;
            break;
        case VK_DOWN:
            Flag = FXFocusFlag::CatchDown;
            break;
        default:
            break;
    }
    if (Flag && FFocusFlags.Contains(*Flag))
        CanHandle = false;
}

void FXWindowsControl::FocusChanged(bool Entered) {
    if (!FAutoFocusLine)
        return;
    FHasEnteredTab = Entered;
    Invalidate();
}

void FXWindowsControl::InteractionStateChanged(FXControlState AState) {
    Redraw();
}

void FXWindowsControl::UpdateTheme(bool UpdateChildren) {
    UpdateColors();
    UpdateRects();
    Redraw(false);
    if (!UpdateChildren)
        return;
    // By index on the live lists: a handler that frees a control must not leave the walk holding it.
    for (int I = 0; I < ControlCount(); ++I)
        if (IFXComponent* Themed = Orvex::Linker::Supports<IFXComponent>(Controls(I)))
            Themed->UpdateTheme(UpdateChildren);
    for (int I = 0; I < ComponentCount(); ++I)
        if (IFXComponent* Themed = Orvex::Linker::Supports<IFXComponent>(Components(I)))
            Themed->UpdateTheme(UpdateChildren);
}

void FXWindowsControl::Loaded() {
    inherited::Loaded();
}

// --- Platform overrides ----------------------------------------------------------------------------------------

void FXWindowsControl::WndProc(TMessage& Message) {
    // Assistive technology asks the window what it is: the control's accessible object answers.
    if (Orvex::Accessibility::HandleAccessibilityMessage(*this, Message))
        return;
    // The window is taken before the handlers run, since one of them may free the control.
    const HWND Focused = Message.Msg == WM_SETFOCUS ? Handle() : nullptr;
    inherited::WndProc(Message);
    if (Focused)
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, Focused, OBJID_CLIENT, CHILDID_SELF);
    if (Message.Msg < FXMessageFirst || Message.Msg > FXMessageLast)
        return;
    // Every child hears the framework's messages, whatever an earlier one answered. By index on the live list: a
    // handler may take a child out (a release only frees it once the message is done).
    for (int I = 0; I < ControlCount(); ++I)
        Controls(I)->Perform(Message.Msg, Message.WParam, Message.LParam);
}

void FXWindowsControl::CreateWnd() {
    inherited::CreateWnd();
    FCreated = true;
    HandleCreated();
}

void FXWindowsControl::ChangeScale(int M, int D, bool IsDpiChange) {
    inherited::ChangeScale(M, D, IsDpiChange);
    if (D != 0)
        ScaleChanged(float(M) / float(D));
    if (IsDpiChange) {
        UpdateRects();
        Redraw();
    }
}

void FXWindowsControl::DblClick() {
    FDoubleClickInProgress = true;
    inherited::DblClick();
}

void FXWindowsControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    if (FInteraction == FXControlState::Hover && Button == TMouseButton::mbLeft)
        SetInteractionState(FXControlState::Press);
    if (FInteraction == FXControlState::Press && CanFocus() && !Focused())
        SetFocus();
    if (FHasEnteredTab) {
        // A press ends the keyboard focus line.
        FHasEnteredTab = false;
        if (FAutoFocusLine)
            Redraw();
    }
}

void FXWindowsControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    inherited::MouseUp(Button, Shift, X, Y);
    FDoubleClickInProgress = false;
    if (FInteraction == FXControlState::Press)
        SetInteractionState(FXControlState::Hover);
    if (Button == TMouseButton::mbRight)
        OpenPopupMenu(X, Y);
}

void FXWindowsControl::DoEnter() {
    inherited::DoEnter();
    FocusChanged(true);
}

void FXWindowsControl::DoExit() {
    inherited::DoExit();
    FocusChanged(false);
}

void FXWindowsControl::WMContextMenu(TMessage& Message) {
    DefaultHandler(Message);
}

void FXWindowsControl::CNKeyDown(TMessage& Message) {
    bool CanHandle = true;
    HandleKeyDown(CanHandle, WORD(Message.WParam), Platform::Controls::KeyboardShiftState());
    if (CanHandle)
        inherited::CNKeyDown(Message);
}

void FXWindowsControl::CNKeyUp(TMessage& Message) {
    bool CanHandle = true;
    HandleKeyUp(CanHandle, WORD(Message.WParam), Platform::Controls::KeyboardShiftState());
    if (CanHandle)
        inherited::CNKeyUp(Message);
}

void FXWindowsControl::WMNCHitTest(TMessage& Message) {
    if (!FHitTest && !IsDesigning()) {
        Message.Result = HTTRANSPARENT;
        return;
    }
    inherited::WMNCHitTest(Message);
}

void FXWindowsControl::WMSize(TMessage& Message) {
    inherited::WMSize(Message);
    Sized();
}

void FXWindowsControl::WMMove(TMessage& Message) {
    inherited::WMMove(Message);
    Moved();
}

void FXWindowsControl::CMMouseEnter(TMessage& Message) {
    SetInteractionState(FXControlState::Hover);
    inherited::CMMouseEnter(Message);
}

void FXWindowsControl::CMMouseLeave(TMessage& Message) {
    SetInteractionState(FXControlState::None);
    inherited::CMMouseLeave(Message);
}

void FXWindowsControl::CMEnabledChanged(TMessage& Message) {
    inherited::CMEnabledChanged(Message);
    SetInteractionState(FXControlState::None);
    if (FBufferedComponent) {
        static_cast<IFXComponent*>(this)->UpdateTheme(false);
        Redraw();
    }
}

void FXWindowsControl::CMVisibleChanged(TMessage& Message) {
    inherited::CMVisibleChanged(Message);
    if (Visible() && !IsDesigning())
        Redraw();
    else if (!Visible())
        ReleaseBuffers();
}

void FXWindowsControl::CMColorChanged(TMessage& Message) {
    // Swallowed: painting sets Color on every redraw, and the buffer is repainted by whoever changed it.
}

void FXWindowsControl::CMFontChanged(TMessage& Message) {
    // Instead of the platform's repaint and the broadcast to the children (which have fonts of their own).
    FontChanged();
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXContainerWindowsControl::StaticClassInfo() {
    using C = FXContainerWindowsControl;
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     .Property(L"PaddingFill", &C::PaddingFill, &C::SetPaddingFill)
                                     .Property(
                                         L"TabStop", [](C& Control) { return Control.TabStop(); },
                                         [](C& Control, bool Value) { Control.SetTabStop(Value); })
                                     .Default(false));
    return Info;
}

FXContainerWindowsControl::FXContainerWindowsControl(TComponent* AOwner) : FXWindowsControl(AOwner) {
    SetTabStop(false);
    SetControlStyle(ControlStyle() | Platform::Controls::TControlStyle{TControlStyleFlag::csAcceptsControls});
    SetTransparent(false);
}

}  // namespace Orvex::Controls
