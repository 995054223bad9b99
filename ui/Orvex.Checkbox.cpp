/*
 * Keeps the state of a check box, lays it out from the height of its text and paints it into a
 * buffer. Clicks, keys and the accessibility action all end in Toggle, which picks the next state,
 * hands it to SetState and then raises OnChange. SetState decides whether the mark grows or
 * appears at once; if it grows, timer ticks raise FAnimationStatus and ask for a redraw, and
 * PaintBuffer turns that number into stroke lengths. Painting only reads the colours from
 * UpdateColors and the rectangles from UpdateRects, so both must be up to date before it runs.
 */
#include "Orvex.Checkbox.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>

#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Timers.h"
#include "Platform.TypInfo.h"

namespace Orvex::Checkbox {

using Orvex::Colors::ChangeColorLight;
using Orvex::Graphics::DrawGlyphText;
using Orvex::Graphics::DrawTextRect;
using Orvex::Graphics::GdiLine;
using Orvex::Graphics::TLine;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAlphaColor;
using Orvex::Types::FXTextFlag;
using Orvex::Types::FXTextFlags;
using Orvex::Types::Round;
using Orvex::Types::Trunc;
using Platform::Controls::TMessage;
using Platform::Controls::TShiftState;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TPoint;
using Platform::Timers::TTimer;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

constexpr LONG RoleCheckButton = 0x2C;  // ROLE_SYSTEM_CHECKBUTTON
constexpr TColor DisabledGrey = 0x808080;

// Icon-font glyphs of the box.
constexpr wchar_t GlyphBoxOutline[] = L"\uE003";
constexpr wchar_t GlyphBoxChecked[] = L"\uE005";
constexpr wchar_t GlyphBoxFilled[] = L"\uE73B";
constexpr wchar_t GlyphDash[] = L"\uE73C";

// The part of a segment that is drawn at Percent of its length.
TPoint PartWay(TPoint From, TPoint To, double Percent) {
    // Percent 0 gives From and 100 gives To. Each axis is rounded on its own: from (10,20) to
    // (20,12) at 50 gives (15,16).
    return TPoint{From.x + Round(Percent / 100.0 * (To.x - From.x)), From.y + Round(Percent / 100.0 * (To.y - From.y))};
}

// R made square with its own width, centred vertically.
TRect SquaredOnWidth(TRect R) {
    const int W = RectWidth(R);
    // A rectangle 22 wide and 30 high with its top at 0 becomes 22 by 22, from 4 to 26. If R is
    // wider than high, the offset is negative and the square reaches above and below R.
    const int Top = R.top + (RectHeight(R) - W) / 2;
    return TRect{R.left, Top, R.right, Top + W};
}

}  // namespace

const TClassInfo& FXCheckBox::StaticClassInfo() {
    using C = FXCheckBox;
    // Built once, on the first call, and shared by all boxes. The two scales are float members, so
    // lambdas convert them to and from double.
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors)
            .Property(L"AllowGrayed", &C::AllowGrayed, &C::SetAllowGrayed)
            .Default(false)
            .Property(
                L"IconScale", [](C& Box) { return double(Box.IconScale()); },
                [](C& Box, double Value) { Box.SetIconScale(float(Value)); })
            .Property(L"State", &C::State, &C::SetState)
            .Default(FXCheckBoxState::Unchecked)
            .Property(L"TextSpacing", &C::TextSpacing, &C::SetTextSpacing)
            .Default(6)
            .Property(L"Checked", &C::Checked, &C::SetChecked)
            .Default(false)
            .Property(L"AutomaticCursorPointer", &C::AutomaticCursorPointer, &C::SetAutomaticCursorPointer)
            .Default(true)
            .Property(L"Text", &C::Text, &C::SetText)
            .Property(L"WordWrap", &C::WordWrap, &C::SetWordWrap)
            .Default(true)
            .Property(L"Image", &C::Image, &C::SetImage)
            .Property(
                L"ImageScale", [](C& Box) { return double(Box.ImageScale()); },
                [](C& Box, double Value) { Box.SetImageScale(float(Value)); })
            .Property(L"Layout", &C::Layout, &C::SetLayout)
            .Default(FXDrawLayout::Left)
            .Property(L"AnimationEnabled", &C::AnimationEnabled, &C::SetAnimationEnabled)
            .Default(true));
    return Info;
}

FXCheckBox::FXCheckBox(TComponent* AOwner)
    : FXWindowsControl(AOwner),
      FCustomColors(std::make_unique<FXColorSets>(this, false)),
      FIconAccentColors(std::make_unique<FXSingleColorStateSet>()),
      FDrawColors(std::make_unique<FXCompleteColorSet>()),
      FImage(std::make_unique<FXIconSelect>(this)) {
    // The timer gets no owner because the unique_ptr alone frees it. It starts disabled, and
    // SetState switches it on when a mark has to grow.
    FAnimateTimer = std::make_unique<TTimer>(nullptr);
    FAnimateTimer->SetEnabled(false);
    FAnimateTimer->SetInterval(1);
    FAnimateTimer->SetOnTimer([this](Platform::Classes::TObject*) { AnimationTick(); });

    FAutoFocusLine = true;
    FBufferedComponent = true;
    SetTabStop(true);
    // Any change inside the image, including one made through the pointer that Image() returns,
    // can alter the space left for the text, so it needs a new layout and not just a redraw.
    FImage->SetOnChange([this](Platform::Classes::TObject*) { UpdateRectsAndRedraw(); });

    FText = L"Check box";
    // The base's setter is called directly, so the starting text causes no layout and no
    // name-change event.
    inherited::SetText(FText);
    SetBounds(Left(), Top(), 180, 30);
}

FXCheckBox::~FXCheckBox() {
    // The timer and the window's messages reach this class's members: both stop while the members still exist.
    Destroying();
    FAnimateTimer->SetEnabled(false);
    DestroyHandle();
}

// --- Properties ------------------------------------------------------------------------------------------------

void FXCheckBox::SetCustomColors(const FXColorSets* Value) {
    // Null and the box's own set are ignored. The box keeps its own object and never stores the
    // caller's pointer.
    if (Value && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXCheckBox::SetAllowGrayed(bool Value) {
    if (Value == FAllowGrayed)
        return;
    FAllowGrayed = Value;
    // Grayed may not outlast the permission for it, so the box falls back to Unchecked.
    if (!Value && FState == FXCheckBoxState::Grayed) {
        FState = FXCheckBoxState::Unchecked;
        // Ends a dash that is still growing; otherwise the timer would go on ticking for a box
        // that has no mark.
        FAnimationStatus = 100;
        FAnimateTimer->SetEnabled(false);
        NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
    }
    UpdateRectsAndRedraw();
}

void FXCheckBox::SetState(FXCheckBoxState Value) {
    if (Value == FState)
        return;
    // Only Unchecked to Checked and Checked to Grayed grow a mark. Unchecking, or going straight
    // from Unchecked to Grayed, shows the result at once, as does any change made at design time
    // or while the properties are being read.
    const bool Animate = FAnimationEnabled && !ThemeManager().Designing() && !IsReading() &&
                         ((FState == FXCheckBoxState::Unchecked && Value == FXCheckBoxState::Checked) ||
                          (FState == FXCheckBoxState::Checked && Value == FXCheckBoxState::Grayed));
    if (Animate) {
        FAnimationStatus = 0;
        FAnimateTimer->SetEnabled(true);
    } else {
        // Also cuts short an animation still running from the previous state, so that a box
        // unchecked halfway through leaves no timer behind.
        FAnimationStatus = 100;
        FAnimateTimer->SetEnabled(false);
    }
    // Stored before the notifications, so that a handler or an accessibility client asking for the
    // state gets the new one.
    FState = Value;
    NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
    // FireEvent returns false when the handler has freed the box, and then even the redraw must be
    // skipped.
    if (FOnChangeValue && !FireEvent([&] { FOnChangeValue(this); }))
        return;
    RedrawIfReady();
}

void FXCheckBox::SetChecked(bool Value) {
    // A stored Grayed state wins over the Checked that is stored with it.
    if (IsReading() && FState == FXCheckBoxState::Grayed)
        return;
    // Outside reading, true turns a grayed box into a checked one, although Checked() was already
    // true: SetState compares states, not this flag.
    SetState(Value ? FXCheckBoxState::Checked : FXCheckBoxState::Unchecked);
}

void FXCheckBox::SetTextSpacing(int Value) {
    if (Value == FTextSpacing)
        return;
    FTextSpacing = Value;
    UpdateRectsAndRedraw();
}

void FXCheckBox::SetText(const std::wstring& Value) {
    if (Value == FText)
        return;
    FText = Value;
    // The base holds the text as well, so both copies are set together before the layout measures
    // and the new name is announced.
    inherited::SetText(Value);
    UpdateRectsAndRedraw();
    NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

void FXCheckBox::SetWordWrap(bool Value) {
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    UpdateRectsAndRedraw();
}

void FXCheckBox::SetImage(const FXIconSelect* Value) {
    if (!Value || Value == FImage.get())
        return;
    FImage->Assign(Value);  // its change event lays out and redraws
}

void FXCheckBox::SetImageScale(float Value) {
    if (Value == FImageScale)
        return;
    FImageScale = Value;
    UpdateRectsAndRedraw();
}

void FXCheckBox::SetLayout(FXDrawLayout Value) {
    if (Value == FLayout)
        return;
    FLayout = Value;
    UpdateRectsAndRedraw();
}

TColor FXCheckBox::Background() const {
    return FDrawColors->BackGround();
}

bool FXCheckBox::Animating() const {
    return FAnimateTimer->Enabled();
}

void FXCheckBox::AnimationTick() {
    // Steps of 5 take the mark from 0 to 100 in 20 ticks. The clamp below keeps the value within
    // the range that painting expects, and the last tick switches the timer off.
    FAnimationStatus += 5;
    if (FAnimationStatus >= 100) {
        FAnimationStatus = 100;
        FAnimateTimer->SetEnabled(false);
    }
    RedrawIfReady();
}

// --- Colours and layout ----------------------------------------------------------------------------------------

void FXCheckBox::UpdateColors() {
    // Starts again from the theme each time, so colours loaded from a custom set that has since
    // been switched off do not linger.
    FDrawColors->Assign(&ThemeManager().SystemColor);
    if (Enabled()) {
        if (FCustomColors->Enabled())
            FDrawColors->LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
        // Read after the custom set is loaded, so that the tones derived from it follow a custom
        // accent.
        const TColor AC = FDrawColors->Accent();
        FIconAccentColors->LoadColors(AC, ChangeColorLight(AC, 25), ChangeColorLight(AC, -25));
    } else {
        // A disabled box ignores its custom set: box, mark ground and text all turn to grey tones,
        // while the background stays the theme's.
        FIconAccentColors->LoadColors(DisabledGrey, ChangeColorLight(DisabledGrey, 25),
                                      ChangeColorLight(DisabledGrey, -25));
        FDrawColors->SetForeGround(DisabledGrey);
    }
}

void FXCheckBox::UpdateRects() {
    DrawRect = ClientRect();
    TCanvas& Canvas = Buffer();
    // The font must be on the canvas before TextHeight, or the line height would be that of
    // whatever font was used last.
    Canvas.Font().Assign(&Font());
    const int H = Canvas.TextHeight(L"ABC...");
    // Box and icon sizes are multiples of the line height: with a height of 20 and the default
    // scales 0.5 and 1.5, E is 10 and C is 30. C stays 0 without an image.
    const int E = Round(H * double(FIconScale));
    const int C = FImage->Enabled() ? Round(H * double(FImageScale)) : 0;
    const int Sp = FTextSpacing;
    const int DL = DrawRect.left, DT = DrawRect.top, DR = DrawRect.right, DB = DrawRect.bottom;
    const int DW = RectWidth(DrawRect);

    switch (FLayout) {
        case FXDrawLayout::Left:
            // With E 10, spacing 6 and a client width of 180, the box area runs from 0 to 22 and
            // the text from 28 to 180. The area spans the full height, and painting centres the
            // mark in it.
            IconRect = TRect{DL, DT, DL + E + 2 * Sp, DB};
            TextRect = TRect{IconRect.right + Sp, DT, DR, DB};
            FTextLayout = TLayout::Beginning;
            break;
        case FXDrawLayout::Right:
            // Mirrors the left case with other gaps: with the same numbers the box area runs from
            // 164 to 180 and the text ends at 152.
            IconRect = TRect{DR - E - Sp, DT, DR, DB};
            TextRect = TRect{DL, DT, IconRect.left - 2 * Sp, DB};
            FTextLayout = TLayout::Beginning;
            break;
        case FXDrawLayout::Top:
            // The box area is the band from the top to e + 2 sp; the box sits at its top, centred across.
            IconRect = TRect{DL, DT, DL + E, DT + E};
            // Moves the box to the middle: at width 180 and E 10 the shift is 85, so it runs from
            // 85 to 95.
            OffsetRect(&IconRect, (DW - E) / 2, 0);
            TextRect = TRect{DL, DT + E + 3 * Sp, DR, DB};
            FTextLayout = TLayout::Center;
            break;
        case FXDrawLayout::Bottom:
            // The box area is the band from DB - e - 2 sp to the bottom; the text keeps sp clear of it.
            IconRect = TRect{DL, DB - E, DL + E, DB};
            OffsetRect(&IconRect, (DW - E) / 2, 0);
            TextRect = TRect{DL, DT, DR, DB - E - 3 * Sp};
            FTextLayout = TLayout::Center;
            break;
    }

    // The image is cut from the start of the text area, so this must follow the switch. At the
    // sides it takes a column: a text area starting at 28 gives an image from 28 to 58 and text
    // from 64. Above or below, it takes a strip across the full width, and the text starts under
    // it.
    if (FImage->Enabled()) {
        if (FLayout == FXDrawLayout::Left || FLayout == FXDrawLayout::Right) {
            ImageRect = TRect{TextRect.left, DT, TextRect.left + C, DB};
            TextRect.left = ImageRect.right + Sp;
        } else {
            ImageRect = TRect{DL, TextRect.top, DR, TextRect.top + C};
            TextRect.top = ImageRect.bottom + Sp;
        }
    } else {
        // Clears the rectangle of an image that has since been disabled.
        ImageRect = TRect{};
    }
}

void FXCheckBox::ScaleChanged(float Scaling) {
    // The box and the icon are multiples of the text's line height, which follows the font's own scaling: only
    // the gap in pixels scales here (scaling the multiples as well would grow the box by the square of the factor).
    FTextSpacing = Round(FTextSpacing * double(Scaling));
    inherited::ScaleChanged(Scaling);
}

// --- Painting --------------------------------------------------------------------------------------------------

void FXCheckBox::PaintBuffer() {
    // The control's colour is set first because the background is painted next, and everything
    // else goes on top of it.
    SetColor(FDrawColors->BackGround());
    PaintBackground(false);

    TCanvas& Canvas = Buffer();
    // A clear brush keeps the text from filling its own background over what is already painted.
    Canvas.Brush().SetStyle(TBrushStyle::bsClear);
    Canvas.Font().Assign(&Font());
    Canvas.Font().SetColor(FDrawColors->ForeGround());

    FXTextFlags Flags{FXTextFlag::VerticalCenter};
    switch (FTextLayout) {
        case TLayout::Beginning:
            Flags.Include(FXTextFlag::Left);
            break;
        case TLayout::Center:
            Flags.Include(FXTextFlag::Center);
            break;
        case TLayout::Ending:
            Flags.Include(FXTextFlag::Right);
            break;
    }
    if (FWordWrap)
        Flags.Include(FXTextFlag::WordWrap);
    DrawTextRect(Canvas, TextRect, FText, Flags, 0);

    if (FImage->Enabled()) {
        // Brush and font are set again so that the icon does not depend on how the text drawing
        // left the canvas.
        Canvas.Brush().SetStyle(TBrushStyle::bsClear);
        Canvas.Font().Assign(&Font());
        Canvas.Font().SetColor(FDrawColors->ForeGround());
        FImage->DrawIcon(Canvas, ImageRect);
    }

    TRect R = IconRect;
    // A twelfth of the shorter side in whole pixels: 22 by 30 gives 1, and a side under 12 gives
    // 0, so the filled box is then not grown.
    const int B = std::min(RectWidth(R) / 12, RectHeight(R) / 12);
    const TColor Accent = FIconAccentColors->GetColor(FInteraction);
    // The mark and the dash are drawn in the background colour, so they look cut out of the filled
    // box.
    const TColor Back = FDrawColors->BackGround();
    // The outline in the accent colour and, grown by b, the filled box: the ground of the mark and the dash.
    const auto DrawFilledBox = [&] {
        DrawGlyphText(Canvas, GlyphBoxOutline, Accent, R);
        TRect Grown = R;
        InflateRect(&Grown, B, B);
        DrawGlyphText(Canvas, GlyphBoxFilled, Accent, Grown);
    };

    switch (FState) {
        case FXCheckBoxState::Unchecked:
            DrawGlyphText(Canvas, GlyphBoxOutline, FDrawColors->ForeGround(), R);
            break;
        case FXCheckBoxState::Checked:
            // Without animation the checked box is a single glyph, and the strokes below are not
            // used.
            if (!FAnimationEnabled) {
                DrawGlyphText(Canvas, GlyphBoxChecked, Accent, R);
                break;
            }
            DrawFilledBox();
            {
                // The strokes are placed by fractions of a square around the centre, so a tall box
                // area does not stretch them. For an area of 22 by 30 at the origin the centre is
                // (11,15), and the tick runs from (6,13) down to (9,17) and up to (16,10).
                const TRect S = SquaredOnWidth(R);
                const int W = RectWidth(S);
                const int CX = (S.left + S.right) / 2, CY = (S.top + S.bottom) / 2;
                const TPoint P1{CX - Trunc(W / 4.0), CY - Trunc(W / 10.0)};
                const TPoint P2{CX - Trunc(W / 10.0), CY + Trunc(W / 10.0)};
                const TPoint P3{CX + Trunc(W / 4.0), CY - Trunc(W / 4.0)};
                const std::unique_ptr<Gdiplus::Pen> Pen = FXAlphaColor::Make(Back).MakePen(1.8f);
                // The first half of the progress draws the short stroke and the second half the
                // long one: at 25 the short stroke is half drawn, at 75 it is complete and the
                // long one is half drawn.
                const double First = std::min(FAnimationStatus / 50.0 * 100.0, 100.0);
                GdiLine(Canvas, TLine(P1, PartWay(P1, P2, First)), Pen.get());
                // Up to 50 the long stroke would get zero or a negative percentage and run
                // backwards from the corner, so it is left out.
                if (FAnimationStatus > 50)
                    GdiLine(Canvas, TLine(P2, PartWay(P2, P3, (FAnimationStatus - 50) / 50.0 * 100.0)), Pen.get());
            }
            break;
        case FXCheckBoxState::Grayed:
            DrawFilledBox();
            if (!FAnimationEnabled) {
                DrawGlyphText(Canvas, GlyphDash, Back, R);
                break;
            }
            {
                const TRect S = SquaredOnWidth(R);
                const int W = RectWidth(S);
                const int CX = (S.left + S.right) / 2, CY = (S.top + S.bottom) / 2;
                // The dash covers about two thirds of the width and grows from its left end. With
                // a width of 22 and the centre at 11 it runs from x 4 to x 17; the progress serves
                // directly as the percentage.
                const TPoint From{CX - Round(W / 3.0), CY - 1};
                const TPoint To{CX + Round(W / 3.0) - 1, CY - 1};
                const std::unique_ptr<Gdiplus::Pen> Pen = FXAlphaColor::Make(Back).MakePen(2.0f);
                GdiLine(Canvas, TLine(From, PartWay(From, To, FAnimationStatus)), Pen.get());
            }
            break;
    }

    // Called last, so that whatever the base paints lies over the box and the text.
    inherited::PaintBuffer();
}

// --- Toggling, keyboard and mouse ------------------------------------------------------------------------------

void FXCheckBox::Toggle() {
    // Unchecked is the next state for a grayed box, and for a checked one when graying is not
    // allowed.
    FXCheckBoxState Next = FXCheckBoxState::Unchecked;
    if (FState == FXCheckBoxState::Unchecked)
        Next = FXCheckBoxState::Checked;
    else if (FState == FXCheckBoxState::Checked && FAllowGrayed)
        Next = FXCheckBoxState::Grayed;
    // A handler of OnChangeValue may free the box: then nothing of it is touched again.
    if (!FireEvent([&] { SetState(Next); }))
        return;
    // Raised only from here, so a program that sets State or Checked gets OnChangeValue but not
    // OnChange. Nothing may touch the box after this call, as this handler may free it too.
    if (FOnChange)
        FireEvent([&] { FOnChange(this); });
}

void FXCheckBox::Click() {
    if (!Enabled())
        return;
    // The base's click runs before the toggle, so its handlers still see the old state. If one of
    // them frees the box, the toggle is dropped.
    if (!FireEvent([&] { inherited::Click(); }))
        return;
    Toggle();
}

void FXCheckBox::KeyPress(wchar_t& Key) {
    // The base gets the key first and by reference, so the test below sees any change made to it
    // there.
    inherited::KeyPress(Key);
    if (Key != L' ' && Key != L'\r')
        return;
    // A held key repeats its character: the box toggles once per press.
    if (FKeyToggled || !Enabled())
        return;
    // Set before Toggle, because a handler called from there may free the box.
    FKeyToggled = true;
    Toggle();
}

void FXCheckBox::KeyUp(WORD& Key, TShiftState Shift) {
    inherited::KeyUp(Key, Shift);
    // KeyUp receives virtual key codes, where KeyPress receives characters. Releasing either key
    // allows the next toggle.
    if (Key == VK_SPACE || Key == VK_RETURN)
        FKeyToggled = false;
}

void FXCheckBox::FocusChanged(bool Entered) {
    inherited::FocusChanged(Entered);
    // The release of the key may go to the window that took the focus.
    FKeyToggled = false;
}

void FXCheckBox::MouseMove(TShiftState Shift, int X, int Y) {
    inherited::MouseMove(Shift, X, Y);
    if (FAutomaticMouseCursor) {
        const POINT P{X, Y};
        // The hand appears only over the box area, although a click anywhere on the control
        // toggles it. PtInRect leaves out the right and bottom edges.
        SetCursor(PtInRect(&IconRect, P) ? Platform::Controls::crHandPoint : Platform::Controls::crDefault);
    }
}

void FXCheckBox::CMEnabledChanged(TMessage& Message) {
    inherited::CMEnabledChanged(Message);
    NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
}

// --- Accessibility ---------------------------------------------------------------------------------------------

std::wstring FXCheckBox::AccessibleName() {
    // A box without text is announced by its hint.
    return FText.empty() ? Hint() : FText;
}

LONG FXCheckBox::AccessibleRole() {
    return RoleCheckButton;
}

LONG FXCheckBox::AccessibleState() {
    // Adds to the flags the base reports. An unchecked box adds none.
    LONG State = inherited::AccessibleState();
    if (FState == FXCheckBoxState::Checked)
        State |= STATE_SYSTEM_CHECKED;
    else if (FState == FXCheckBoxState::Grayed)
        State |= STATE_SYSTEM_MIXED;
    return State;
}

std::wstring FXCheckBox::AccessibleDefaultAction() {
    return FState == FXCheckBoxState::Unchecked ? L"Check" : L"Uncheck";
}

bool FXCheckBox::AccessibleDoDefaultAction() {
    if (!Enabled())
        return false;
    // Goes straight to Toggle, so the base's click does not run, but OnChangeValue and OnChange
    // do. The result is a constant because the box may be gone by then.
    Toggle();
    return true;
}

}  // namespace Orvex::Checkbox
