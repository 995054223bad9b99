/*
 * Draws a status icon as a filled disc with a check mark, cross, character or star on top, and
 * reports a matching name to accessibility clients. Setters ignore an unchanged value; otherwise
 * they store it and ask for a redraw. Painting relies on state prepared beforehand: UpdateColors
 * resolves the colour set that DiscColor and PaintBuffer read, and UpdateRects sets the rectangles
 * they draw into. Shapes go through GDI+ and characters through the canvas's own text calls, all
 * on the same buffer, so each GDI+ pass is flushed at both ends.
 */
#include "Orvex.StandardIcons.h"

#include <gdiplus.h>

#include <algorithm>

#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Imaging.h"
#include "Platform.TypInfo.h"

namespace Orvex::StandardIcons {

using Orvex::Graphics::GdiLine;
using Orvex::Graphics::TLine;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAlphaColor;
using Orvex::Types::Round;
using Orvex::Types::Trunc;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TFontStyle;
using Platform::Graphics::TFontStyles;
using Platform::Graphics::TPoint;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

constexpr LONG RoleGraphic = 0x28;  // ROLE_SYSTEM_GRAPHIC

// Anti-aliased GDI+ drawing straight onto the canvas.
template <typename TDraw>
void DrawOnCanvas(TCanvas& Canvas, TDraw Draw) {
    // GDI+ must be started before any of its objects is created, so this comes ahead of the
    // Graphics object.
    Platform::Imaging::GdiPlusSession::Ensure();
    Canvas.Changing();
    HDC DC = Canvas.Handle();
    ::GdiFlush();
    {
        // The inner scope destroys the Graphics object, and so ends its use of the DC, before
        // Changed runs. The flush before it completes batched GDI calls, so that earlier drawing
        // cannot land on top of the new shapes.
        Gdiplus::Graphics Graphics(DC);
        Graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        Draw(Graphics);
        Graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    Canvas.Changed();
}

}  // namespace

const TClassInfo& FXStandardIcon::StaticClassInfo() {
    using C = FXStandardIcon;
    // Built once, on the first call; later calls return the same object.
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors)
                                     .Property(L"Proportional", &C::Proportional, &C::SetProportional)
                                     .Default(true)
                                     .Property(L"UseAccentColor", &C::UseAccentColor, &C::SetUseAccentColor)
                                     .Default(false)
                                     .Property(L"SelectedIcon", &C::SelectedIcon, &C::SetSelectedIcon)
                                     .Property(L"PenWidth", &C::PenWidth, &C::SetPenWidth));
    return Info;
}

FXStandardIcon::FXStandardIcon(TComponent* AOwner)
    : FXWindowsControl(AOwner),
      FDrawColors(std::make_unique<FXColorSet>()),
      FCustomColors(std::make_unique<FXColorSets>(this, false)) {
    SetTabStop(false);
    SetBounds(Left(), Top(), 60, 60);
}

FXStandardIcon::~FXStandardIcon() {
    // Runs while the colour sets and this class's overrides still exist; members are destroyed
    // only after the destructor body.
    Destroying();
    DestroyHandle();
}

// Hands the colours to the owned set through Assign and does not keep the pointer. Null and the
// control's own set are ignored.
void FXStandardIcon::SetCustomColors(const FXColorSets* Value) {
    if (Value && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXStandardIcon::SetProportional(bool Value) {
    if (Value == FProportional)
        return;
    // Switching on keeps the width and adapts the height: 80 x 50 becomes 80 x 80. Switching off
    // leaves the size as it is.
    if (Value && Width() != Height())
        SetHeight(Width());
    FProportional = Value;
    UpdateRects();
    UpdateRectsAndRedraw();
}

void FXStandardIcon::SetUseAccentColor(bool Value) {
    if (Value == FUseAccentColor)
        return;
    FUseAccentColor = Value;
    UpdateRectsAndRedraw();
}

void FXStandardIcon::SetSelectedIcon(FXStandardIconType Value) {
    if (Value == FIcon)
        return;
    FIcon = Value;
    UpdateRectsAndRedraw();
    // AccessibleName derives from the icon when there is no hint, so clients are told that the
    // name may have changed.
    NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

// The width is a percentage of the content width, not pixels; PaintBuffer converts it.
void FXStandardIcon::SetPenWidth(int Value) {
    if (Value == FPenWidth)
        return;
    FPenWidth = Value;
    UpdateRectsAndRedraw();
}

// While proportional, the side that changes sets the other, and the width wins if both change.
// From 60 x 60, a request for 80 x 70 gives 80 x 80, and one for 60 x 70 gives 70 x 70.
void FXStandardIcon::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (FProportional) {
        if (AWidth != Width())
            AHeight = AWidth;
        else if (AHeight != Height())
            AWidth = AHeight;
    }
    inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

TColor FXStandardIcon::Background() const {
    return FDrawColors->BackGround();
}

// The accent colour, when enabled, overrides the per-icon colours, even with no icon selected.
TColor FXStandardIcon::DiscColor() const {
    if (FUseAccentColor)
        return FDrawColors->Accent();
    switch (FIcon) {
        case FXStandardIconType::Checkmark:
            return MakeColor(108, 203, 95);
        case FXStandardIconType::Error:
            return MakeColor(255, 153, 164);
        case FXStandardIconType::Question:
        case FXStandardIconType::Information:
            return MakeColor(176, 197, 214);
        case FXStandardIconType::Warning:
        case FXStandardIconType::Star:
            return MakeColor(252, 225, 0);
        default:
            return FDrawColors->BackGround();
    }
}

void FXStandardIcon::UpdateColors() {
    // The theme's colours are loaded first as the base; enabled custom colours are then applied
    // over them for the current light or dark theme.
    FDrawColors->Assign(&ThemeManager().SystemColor);
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
}

// The disc fills DrawRect, the whole client area, while the symbol is sized from MainRect, the
// content area.
void FXStandardIcon::UpdateRects() {
    DrawRect = ClientRect();
    MainRect = GetContentRect();
}

void FXStandardIcon::PaintBuffer() {
    SetColor(FDrawColors->BackGround());
    PaintBackground(false);
    // Without an icon or accent colour only the background is painted. With the accent colour but
    // no icon, the disc is still drawn and the switch below adds nothing.
    if (FIcon == FXStandardIconType::None && !FUseAccentColor) {
        inherited::PaintBuffer();
        return;
    }

    TCanvas& Canvas = Buffer();
    const TColor Disc = DiscColor();
    const TColor Fore = FDrawColors->ForeGround();
    DrawOnCanvas(Canvas, [&](Gdiplus::Graphics& G) {
        const std::unique_ptr<Gdiplus::SolidBrush> Fill = FXAlphaColor::Make(Disc).MakeSolidBrush();
        G.FillEllipse(Fill.get(), DrawRect.left, DrawRect.top, RectWidth(DrawRect), RectHeight(DrawRect));
    });

    const int W = RectWidth(MainRect), H = RectHeight(MainRect);
    const int X0 = MainRect.left, Y0 = MainRect.top;
    // Integer division truncates the pen width: a content width of 50 at 5 percent gives 2 pixels.
    // The pen is made after the disc, whose drawing has already started GDI+.
    const std::unique_ptr<Gdiplus::Pen> Pen = FXAlphaColor::Make(Fore).MakePen(float(W * FPenWidth / 100));
    Canvas.Brush().SetStyle(TBrushStyle::bsClear);
    Canvas.Font().SetName(L"Calibri");
    Canvas.Font().SetStyle(TFontStyles{TFontStyle::fsBold});
    Canvas.Font().SetColor(Fore);
    // The size follows the shorter side: 60 x 60 gives 33. The font has to be set before Symbol
    // measures its text.
    Canvas.Font().SetSize(Trunc(std::min(W, H) / 1.8));

    // Turns an offset within the content area into a buffer point, dropping fractions.
    const auto At = [&](double X, double Y) { return TPoint{X0 + Trunc(X), Y0 + Trunc(Y)}; };
    const auto Symbol = [&](const wchar_t* Text) {
        const int TW = Canvas.TextWidth(Text), TH = Canvas.TextHeight(Text);
        Canvas.TextOut(W / 2 - TW / 2, H / 2 - TH / 2, Text);
    };
    switch (FIcon) {
        case FXStandardIconType::Checkmark: {
            // For a 60 x 60 area at the origin the points are (12, 31), (24, 42) and (44, 16).
            // Drawing them as one polyline joins the two strokes at B.
            const TPoint A = At(W / 4.9, H / 1.9), B = At(W / 2.5, H / 1.4), C = At(W / 1.35, H / 3.6);
            DrawOnCanvas(Canvas, [&](Gdiplus::Graphics& G) {
                const Gdiplus::Point Points[] = {{A.x, A.y}, {B.x, B.y}, {C.x, C.y}};
                G.DrawLines(Pen.get(), Points, 3);
            });
            break;
        }
        case FXStandardIconType::Error:
            // Both diagonals span the middle third of the area: at 60 x 60, from 20 to 40 on each
            // axis.
            GdiLine(Canvas, TLine(At(W / 3.0, H / 3.0), At(W - W / 3.0, H - H / 3.0)), Pen.get());
            GdiLine(Canvas, TLine(At(W - W / 3.0, H / 3.0), At(W / 3.0, H - H / 3.0)), Pen.get());
            break;
        case FXStandardIconType::Question:
            Symbol(L"?");
            break;
        case FXStandardIconType::Information:
            Symbol(L"i");
            break;
        case FXStandardIconType::Warning:
            Symbol(L"!");
            break;
        case FXStandardIconType::Star: {
            // S is the side length of a regular pentagon whose top corner is at height T; the
            // factors give its half diagonal (0.809), the drop to the side corners (0.588) and its
            // full height (3.078 / 2). For 60 x 60, T is 8 and S is 26, so Side is 23 and Base is
            // 48.
            const int CX = W / 2, T = Round(H / 7.5), S = Trunc(W / 2.25);
            const int Side = T + Trunc(0.588 * S), Base = T + Trunc(3.078 * S / 2);
            const Gdiplus::Point P[] = {{CX, T},
                                        {CX - Trunc(0.809 * S), Side},
                                        {CX - S / 2, Base},
                                        {CX + S / 2, Base},
                                        {CX + Trunc(0.809 * S), Side}};
            // P0, P2, P4, P1, P3: the pentagram; the winding rule fills its centre too.
            const Gdiplus::Point Path[] = {P[0], P[2], P[4], P[1], P[3]};
            DrawOnCanvas(Canvas, [&](Gdiplus::Graphics& G) {
                Gdiplus::GraphicsPath Star(Gdiplus::FillModeWinding);
                Star.AddPolygon(Path, 5);
                const std::unique_ptr<Gdiplus::SolidBrush> Fill = FXAlphaColor::Make(Fore).MakeSolidBrush();
                G.FillPath(Fill.get(), &Star);
            });
            break;
        }
        default:
            break;
    }
    // The inherited painting runs last, after the symbol; the early return above calls it too.
    inherited::PaintBuffer();
}

// A hint set by the program takes precedence over the built-in name; with neither a hint nor an
// icon the name is empty.
std::wstring FXStandardIcon::AccessibleName() {
    if (!Hint().empty())
        return Hint();
    switch (FIcon) {
        case FXStandardIconType::Checkmark:
            return L"Success";
        case FXStandardIconType::Error:
            return L"Error";
        case FXStandardIconType::Question:
            return L"Question";
        case FXStandardIconType::Information:
            return L"Information";
        case FXStandardIconType::Warning:
            return L"Warning";
        case FXStandardIconType::Star:
            return L"Star";
        default:
            return {};
    }
}

LONG FXStandardIcon::AccessibleRole() {
    return RoleGraphic;
}

}  // namespace Orvex::StandardIcons
