#pragma once
// Drawing routines the controls call on their back buffers: wrapped, aligned and trimmed text, icon-font glyphs
// fitted to a rectangle, borders, and anti-aliased GDI+ rounded rectangles, rectangles, lines and fills.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Orvex.Types.h"
#include "Platform.Graphics.h"
#include "Tav.GDI.h"
#include "Tav.Graphics.h"

// GDI+ is heavy to compile: callers that pass brushes and pens include <gdiplus.h> themselves.
namespace Gdiplus {
class Graphics;
class Brush;
class Pen;
}  // namespace Gdiplus

namespace Orvex::Graphics {

using Orvex::Types::FXAlphaColor;
using Orvex::Types::FXTextFlag;
using Orvex::Types::FXTextFlags;
using Orvex::Types::TRoundRect;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TColor;
using Platform::Graphics::TGraphic;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;

// The picture helpers of the general library, under the names the framework uses.
using Tav::GDI::AssignGraphicToBitmap;
using Tav::GDI::CopyRectOpacity;
using Tav::GDI::CreateAlphaBitmap;
using Tav::Graphics::ComputeDrawRects;
using Tav::Graphics::DrawGraphicInRect;
using Tav::Graphics::DrawModeToSettings;
using Tav::Graphics::TDrawMode;
using Tav::Graphics::TDrawModeSettings;

// ---------------------------------------------------------------------------------------------------------------
// Text, in the canvas's font and font colour (the brush is the caller's: bsClear draws no background).

// Text in ARect shrunk by Margin. WordWrap breaks lines at spaces (WrapTextLines) and aligns them with
// Left / Center / Right and Top / VerticalCenter / Bottom; without it the text is one line. Auto adds WordWrap
// when the text is wider than the rectangle. TrimCutoff, TrimWord and TrimPath end a line that does not fit with
// an ellipsis; NoClip draws beyond the rectangle; without ShowAccelChar an ampersand is drawn as it is.
void DrawTextRect(TCanvas& Canvas, TRect ARect, const std::wstring& Text, FXTextFlags Flags, int Margin = 0);
// Where DrawTextRect puts the text: with WordWrap the band of the wrapped lines (the rectangle's left and right);
// without it the margin-shrunk rectangle.
TRect MeasureTextRect(TCanvas& Canvas, TRect ARect, const std::wstring& Text, FXTextFlags Flags, int Margin = 0);
// The lines of Text laid out in ARect's width: CR, LF, CR LF and LF CR each break a line; words move to the next
// line when they do not fit; a word wider than the rectangle stands alone on its line, unbroken. A line that
// wrapping ended keeps the space after its last word.
std::vector<std::wstring> WrapTextLines(TCanvas& Canvas, const std::wstring& Text, const TRect& ARect);
// The line's text height; an empty line is as high as "|".
int GetLineHeight(TCanvas& Canvas, const std::wstring& Line);
// The font height (negative: character height in pixels) at which Text fits Width x Height: the font grows from
// height -11 while the text stays inside, then shrinks until it fits; 1 when nothing fits, 0 for empty text. The
// canvas's font keeps that height.
int FitFontHeight(TCanvas& Canvas, const std::wstring& Text, int Width, int Height);

// Each character of Glyphs drawn over the others, centred in ARect, in FontName at the height that fits the first
// glyph, in Color with a clear brush. The canvas's font is put back afterwards.
void DrawGlyphText(TCanvas& Canvas,
                   const std::wstring& Glyphs,
                   TColor Color,
                   const TRect& ARect,
                   const std::wstring& FontName);
// The same in the theme manager's icon font.
void DrawGlyphText(TCanvas& Canvas, const std::wstring& Glyphs, TColor Color, const TRect& ARect);

// ---------------------------------------------------------------------------------------------------------------
// An outline of ARect's size drawn from the canvas's origin (ARect's position is not used) with a solid pen of
// Color and Thickness, kept inside the size: from (t div 2, t div 2) to (width - f, height - f) with
// f = t div 2, less 1 for an even t. Rounded with corner size Roundness when above 0. The brush is the caller's.
// Nothing for Thickness 0.
void DrawBorder(TCanvas& Canvas, const TRect& ARect, TColor Color, uint8_t Thickness, int Roundness);

// ---------------------------------------------------------------------------------------------------------------
// Anti-aliased shapes through GDI+ (smoothing high quality). A null brush fills nothing, a null pen outlines
// nothing. The canvas forms draw through a transparent bitmap by default (ThroughAlphaBitmap), which blends the
// anti-aliased edges correctly onto a plain GDI canvas; the bitmap is as large as the shape plus the pen width on
// every side, cut to what the canvas can show. GdiFillRect covers exactly the pixels of its rectangle.
struct TLine {
    TPoint Point1{};
    TPoint Point2{};
    TLine() = default;
    TLine(TPoint A, TPoint B) : Point1(A), Point2(B) {}
    TLine(int X1, int Y1, int X2, int Y2) : Point1{X1, Y1}, Point2{X2, Y2} {}
};

// Four quarter-ellipse corners, each of its own size (a size of 0 or less is a square corner).
void GdiRoundRect(Gdiplus::Graphics& Graphics, const TRoundRect& RoundRect, Gdiplus::Brush* Brush, Gdiplus::Pen* Pen);
void GdiRectangle(Gdiplus::Graphics& Graphics, const TRect& ARect, Gdiplus::Brush* Brush, Gdiplus::Pen* Pen);
void GdiLine(Gdiplus::Graphics& Graphics, const TLine& Line, Gdiplus::Pen* Pen);
void GdiFillRect(Gdiplus::Graphics& Graphics, const TRect& ARect, FXAlphaColor Color);

void GdiRoundRect(TCanvas& Canvas,
                  const TRoundRect& RoundRect,
                  Gdiplus::Brush* Brush,
                  Gdiplus::Pen* Pen,
                  bool ThroughAlphaBitmap = true);
void GdiRectangle(TCanvas& Canvas,
                  const TRect& ARect,
                  Gdiplus::Brush* Brush,
                  Gdiplus::Pen* Pen,
                  bool ThroughAlphaBitmap = true);
void GdiLine(TCanvas& Canvas, const TLine& Line, Gdiplus::Pen* Pen, bool ThroughAlphaBitmap = true);
// Through a bitmap of the rectangle's own size.
void GdiFillRect(TCanvas& Canvas, const TRect& ARect, FXAlphaColor Color, bool ThroughAlphaBitmap = true);

}  // namespace Orvex::Graphics
