#include "Orvex.Graphics.h"

#include <gdiplus.h>
#include <objidl.h>

#include <algorithm>
#include <cmath>

#include "Orvex.StringUtils.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"

namespace Orvex::Graphics {

using Orvex::Types::Round;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TFont;
using Platform::Graphics::TPenStyle;
using Platform::Graphics::TSize;
using Platform::Graphics::TTextFormat;
using Platform::Graphics::TTextFormatFlag;
using Platform::Imaging::GdiPlusSession;

namespace {

TRect Shrunk(const TRect& R, int By) {
    return TRect{R.left + By, R.top + By, R.right - By, R.bottom - By};
}

// Margin and Auto, as drawing and measuring both apply them first.
void Prepare(TCanvas& Canvas, TRect& ARect, const std::wstring& Text, FXTextFlags& Flags, int Margin) {
    if (Margin != 0)
        ARect = Shrunk(ARect, Margin);
    if (Flags.Contains(FXTextFlag::Auto) && Canvas.TextWidth(Text) > RectWidth(ARect))
        Flags.Include(FXTextFlag::WordWrap);
}

TTextFormat CommonFormat(FXTextFlags Flags) {
    TTextFormat Format;
    if (Flags.Contains(FXTextFlag::NoClip))
        Format.Include(TTextFormatFlag::tfNoClip);
    if (Flags.Contains(FXTextFlag::TrimPath))
        Format.Include(TTextFormatFlag::tfPathEllipsis);
    if (Flags.Contains(FXTextFlag::TrimCutoff))
        Format.Include(TTextFormatFlag::tfEndEllipsis);
    if (Flags.Contains(FXTextFlag::TrimWord))
        Format.Include(TTextFormatFlag::tfWordEllipsis);
    if (!Flags.Contains(FXTextFlag::ShowAccelChar))
        Format.Include(TTextFormatFlag::tfNoPrefix);
    return Format;
}

void IncludeHorizontal(TTextFormat& Format, FXTextFlags Flags) {
    if (Flags.Contains(FXTextFlag::Center))
        Format.Include(TTextFormatFlag::tfCenter);
    else if (Flags.Contains(FXTextFlag::Right))
        Format.Include(TTextFormatFlag::tfRight);
    else
        Format.Include(TTextFormatFlag::tfLeft);
}

// Where the block of wrapped lines starts below the rectangle's top.
int VerticalOffset(const TRect& ARect, FXTextFlags Flags, int Total) {
    const int Height = RectHeight(ARect);
    if (Flags.Contains(FXTextFlag::VerticalCenter))
        return Round(Height / 2.0 - Total / 2.0);
    if (Flags.Contains(FXTextFlag::Bottom))
        return Height - Total;
    return 0;
}

int TotalLineHeight(TCanvas& Canvas, const std::vector<std::wstring>& Lines) {
    int Total = 0;
    for (const std::wstring& Line : Lines)
        Total += GetLineHeight(Canvas, Line);
    return Total;
}

// One character of the text, a surrogate pair kept whole.
size_t CharLength(const std::wstring& Text, size_t At) {
    if (At + 1 < Text.size() && IS_HIGH_SURROGATE(Text[At]) && IS_LOW_SURROGATE(Text[At + 1]))
        return 2;
    return 1;
}

// A figure of a shape drawn on an alpha bitmap can reach this far beyond the shape: the pen's width (its half
// outside the outline) plus the anti-aliased pixel that straddles the right and bottom edges.
int PenMargin(Gdiplus::Pen* Pen) {
    const int Width = Pen ? int(std::ceil(double(Pen->GetWidth()))) : 0;
    return std::max(Width, 0) + 1;
}

// Runs Draw on a GDI+ surface over a transparent bitmap that covers Bounds grown by Margin, then blends the bitmap
// onto the canvas. Draw receives the offset that maps canvas coordinates onto the bitmap. The bitmap covers only
// what the canvas can show of that area, so a shape far larger than the canvas costs no more than its visible
// part (and never asks for a bitmap beyond what the system can make).
template <typename TDraw>
void DrawThroughAlphaBitmap(TCanvas& Canvas, const TRect& Bounds, int Margin, TDraw Draw) {
    TRect Area{Bounds.left - Margin, Bounds.top - Margin, Bounds.right + Margin, Bounds.bottom + Margin};
    if (!Tav::GDI::ClipToCanvas(Canvas, Area))
        return;
    const int W = RectWidth(Area), H = RectHeight(Area);
    GdiPlusSession::Ensure();
    TBitmap Layer;
    CreateAlphaBitmap(Layer, W, H);
    {
        Gdiplus::Bitmap Surface(W, H, Layer.BytesPerScanLine(), PixelFormat32bppPARGB,
                                static_cast<BYTE*>(Layer.ScanLine(0)));
        Gdiplus::Graphics Graphics(&Surface);
        Graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        Draw(Graphics, -Area.left, -Area.top);
        Graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    Canvas.Draw(Area.left, Area.top, &Layer);
}

// Runs Draw on a GDI+ surface over the canvas itself.
template <typename TDraw>
void DrawDirect(TCanvas& Canvas, TDraw Draw) {
    GdiPlusSession::Ensure();
    Canvas.Changing();
    HDC DC = Canvas.Handle();
    ::GdiFlush();
    {
        Gdiplus::Graphics Graphics(DC);
        Graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        Draw(Graphics);
        Graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    Canvas.Changed();
}

TRect Moved(const TRect& R, int DX, int DY) {
    return TRect{R.left + DX, R.top + DY, R.right + DX, R.bottom + DY};
}

Gdiplus::Rect ToGdiRect(const TRect& R) {
    return Gdiplus::Rect(R.left, R.top, RectWidth(R), RectHeight(R));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

std::vector<std::wstring> WrapTextLines(TCanvas& Canvas, const std::wstring& Text, const TRect& ARect) {
    using Platform::SysUtils::StringReplaceAll;
    std::wstring Normal = StringReplaceAll(Text, L"\r\n", L"\r");
    Normal = StringReplaceAll(Normal, L"\n\r", L"\r");
    Normal = StringReplaceAll(Normal, L"\n", L"\r");

    std::vector<std::wstring> Words = StringUtils::SplitText(Normal, {L" "});
    for (size_t I = 0; I + 1 < Words.size(); ++I)
        Words[I] += L' ';

    // Every line break becomes a piece of its own.
    std::vector<std::wstring> Pieces;
    for (const std::wstring& Word : Words) {
        size_t Start = 0;
        for (size_t At = Word.find(L'\r'); At != std::wstring::npos; At = Word.find(L'\r', Start)) {
            if (At > Start)
                Pieces.push_back(Word.substr(Start, At - Start));
            Pieces.push_back(L"\r");
            Start = At + 1;
        }
        if (Start < Word.size())
            Pieces.push_back(Word.substr(Start));
    }

    const int Width = RectWidth(ARect);
    std::vector<std::wstring> Lines(1);
    int Running = 0;
    for (const std::wstring& Piece : Pieces) {
        if (Piece == L"\r") {
            Lines.emplace_back();
            Running = 0;
            continue;
        }
        const int PieceWidth = Canvas.TextWidth(Piece);
        if (Running + PieceWidth > Width && !Lines.back().empty()) {
            Lines.emplace_back();
            Running = 0;
        }
        Lines.back() += Piece;
        Running += PieceWidth;
    }
    return Lines;
}

int GetLineHeight(TCanvas& Canvas, const std::wstring& Line) {
    const int Height = Canvas.TextHeight(Line);
    return Height != 0 ? Height : Canvas.TextHeight(L"|");
}

void DrawTextRect(TCanvas& Canvas, TRect ARect, const std::wstring& Text, FXTextFlags Flags, int Margin) {
    if (Margin != 0)
        ARect = Shrunk(ARect, Margin);
    if (Text.empty())
        return;
    Prepare(Canvas, ARect, Text, Flags, 0);
    TTextFormat Format = CommonFormat(Flags);

    if (!Flags.Contains(FXTextFlag::WordWrap)) {
        Format.Include(TTextFormatFlag::tfSingleLine);
        IncludeHorizontal(Format, Flags);
        if (Flags.Contains(FXTextFlag::VerticalCenter))
            Format.Include(TTextFormatFlag::tfVerticalCenter);
        else if (Flags.Contains(FXTextFlag::Bottom))
            Format.Include(TTextFormatFlag::tfBottom);
        else
            Format.Include(TTextFormatFlag::tfTop);
        Canvas.TextRect(ARect, Text, Format);
        return;
    }

    IncludeHorizontal(Format, Flags);
    const std::vector<std::wstring> Lines = WrapTextLines(Canvas, Text, ARect);
    int Y = ARect.top + VerticalOffset(ARect, Flags, TotalLineHeight(Canvas, Lines));
    for (const std::wstring& Line : Lines) {
        const int LineHeight = GetLineHeight(Canvas, Line);
        if (!Line.empty())
            Canvas.TextRect(TRect{ARect.left, Y, ARect.right, Y + LineHeight}, Line, Format);
        Y += LineHeight;
    }
}

TRect MeasureTextRect(TCanvas& Canvas, TRect ARect, const std::wstring& Text, FXTextFlags Flags, int Margin) {
    Prepare(Canvas, ARect, Text, Flags, Margin);
    if (!Flags.Contains(FXTextFlag::WordWrap))
        return ARect;
    const std::vector<std::wstring> Lines = WrapTextLines(Canvas, Text, ARect);
    // The same total as drawing uses, so that the measured band is where the lines are drawn (empty lines
    // included).
    const int Total = TotalLineHeight(Canvas, Lines);
    const int Top = ARect.top + VerticalOffset(ARect, Flags, Total);
    return TRect{ARect.left, Top, ARect.right, Top + Total};
}

int FitFontHeight(TCanvas& Canvas, const std::wstring& Text, int Width, int Height) {
    if (Text.empty())
        return 0;
    // Far beyond any rectangle on a screen; keeps an unbounded rectangle from growing the font for ever.
    constexpr int LargestHeight = -16384;
    TFont& Font = Canvas.Font();
    Font.SetHeight(-10);
    TSize Extent{};
    do {
        Font.SetHeight(Font.Height() - 1);
        Extent = Canvas.TextExtent(Text);
    } while (Extent.cx < Width && Extent.cy < Height && Font.Height() > LargestHeight);
    do {
        Font.SetHeight(Font.Height() + 1);
        Extent = Canvas.TextExtent(Text);
    } while (!(Extent.cx <= Width && Extent.cy <= Height) && Font.Height() < 1);
    return Font.Height();
}

void DrawGlyphText(TCanvas& Canvas, const std::wstring& Glyphs, TColor Color, const TRect& ARect) {
    DrawGlyphText(Canvas, Glyphs, Color, ARect, Orvex::ThemeManager::ThemeManager().IconFont());
}

void DrawGlyphText(TCanvas& Canvas,
                   const std::wstring& Glyphs,
                   TColor Color,
                   const TRect& ARect,
                   const std::wstring& FontName) {
    if (Glyphs.empty())
        return;
    TFont Saved;
    Saved.Assign(&Canvas.Font());
    Canvas.Brush().SetStyle(TBrushStyle::bsClear);
    Canvas.Font().SetColor(Color);
    Canvas.Font().SetName(FontName);
    FitFontHeight(Canvas, Glyphs.substr(0, CharLength(Glyphs, 0)), RectWidth(ARect), RectHeight(ARect));
    const TTextFormat Format{TTextFormatFlag::tfSingleLine, TTextFormatFlag::tfCenter,
                             TTextFormatFlag::tfVerticalCenter, TTextFormatFlag::tfNoPrefix};
    for (size_t At = 0; At < Glyphs.size();) {
        const size_t Length = CharLength(Glyphs, At);
        Canvas.TextRect(ARect, Glyphs.substr(At, Length), Format);
        At += Length;
    }
    Canvas.Font().Assign(&Saved);
}

void DrawBorder(TCanvas& Canvas, const TRect& ARect, TColor Color, uint8_t Thickness, int Roundness) {
    if (Thickness == 0)
        return;
    Canvas.Pen().SetStyle(TPenStyle::psSolid);
    Canvas.Pen().SetColor(Color);
    Canvas.Pen().SetWidth(Thickness);
    const int I = Thickness / 2;
    const int J = Thickness / 2 - (Thickness % 2 == 0 ? 1 : 0);
    const int Right = RectWidth(ARect) - J, Bottom = RectHeight(ARect) - J;
    if (Roundness > 0)
        Canvas.RoundRect(I, I, Right, Bottom, Roundness, Roundness);
    else
        Canvas.Rectangle(I, I, Right, Bottom);
}

// ---------------------------------------------------------------------------------------------------------------

void GdiRoundRect(Gdiplus::Graphics& Graphics, const TRoundRect& RoundRect, Gdiplus::Brush* Brush, Gdiplus::Pen* Pen) {
    if (!Brush && !Pen)
        return;
    const int L = RoundRect.Left(), T = RoundRect.Top(), R = RoundRect.Right(), B = RoundRect.Bottom();
    Gdiplus::GraphicsPath Path;
    // A corner without size is the rectangle's own corner point.
    auto Corner = [&Path](int BoxX, int BoxY, int Size, float StartAngle, int PointX, int PointY) {
        if (Size > 0)
            Path.AddArc(BoxX, BoxY, Size, Size, StartAngle, 90.0f);
        else
            Path.AddLine(PointX, PointY, PointX, PointY);
    };
    Corner(L, T, RoundRect.RoundTL, 180.0f, L, T);
    Corner(R - RoundRect.RoundTR, T, RoundRect.RoundTR, 270.0f, R, T);
    Corner(R - RoundRect.RoundBR, B - RoundRect.RoundBR, RoundRect.RoundBR, 0.0f, R, B);
    Corner(L, B - RoundRect.RoundBL, RoundRect.RoundBL, 90.0f, L, B);
    Path.CloseFigure();
    if (Brush)
        Graphics.FillPath(Brush, &Path);
    if (Pen)
        Graphics.DrawPath(Pen, &Path);
}

void GdiRectangle(Gdiplus::Graphics& Graphics, const TRect& ARect, Gdiplus::Brush* Brush, Gdiplus::Pen* Pen) {
    const Gdiplus::Rect R = ToGdiRect(ARect);
    if (Brush)
        Graphics.FillRectangle(Brush, R);
    if (Pen)
        Graphics.DrawRectangle(Pen, R);
}

void GdiLine(Gdiplus::Graphics& Graphics, const TLine& Line, Gdiplus::Pen* Pen) {
    if (Pen)
        Graphics.DrawLine(Pen, INT(Line.Point1.x), INT(Line.Point1.y), INT(Line.Point2.x), INT(Line.Point2.y));
}

void GdiFillRect(Gdiplus::Graphics& Graphics, const TRect& ARect, FXAlphaColor Color) {
    Gdiplus::SolidBrush Brush{Gdiplus::Color(Gdiplus::ARGB(Color.Value))};
    // Anti-aliased, GDI+ puts pixel centres on integer coordinates, so a rectangle on whole pixels would cover half
    // of its first and last rows and columns (and, through a bitmap of its own size, lose the outer halves): with
    // the centres between the integers it covers exactly its pixels.
    const Gdiplus::PixelOffsetMode Previous = Graphics.GetPixelOffsetMode();
    Graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Graphics.FillRectangle(&Brush, ToGdiRect(ARect));
    Graphics.SetPixelOffsetMode(Previous);
}

void GdiRoundRect(TCanvas& Canvas,
                  const TRoundRect& RoundRect,
                  Gdiplus::Brush* Brush,
                  Gdiplus::Pen* Pen,
                  bool ThroughAlphaBitmap) {
    if (!Brush && !Pen)
        return;
    if (!ThroughAlphaBitmap) {
        DrawDirect(Canvas, [&](Gdiplus::Graphics& G) { GdiRoundRect(G, RoundRect, Brush, Pen); });
        return;
    }
    DrawThroughAlphaBitmap(Canvas, RoundRect.Rect, PenMargin(Pen), [&](Gdiplus::Graphics& G, int DX, int DY) {
        TRoundRect Local = RoundRect;
        Local.Rect = Moved(RoundRect.Rect, DX, DY);
        GdiRoundRect(G, Local, Brush, Pen);
    });
}

void GdiRectangle(TCanvas& Canvas,
                  const TRect& ARect,
                  Gdiplus::Brush* Brush,
                  Gdiplus::Pen* Pen,
                  bool ThroughAlphaBitmap) {
    if (!Brush && !Pen)
        return;
    if (!ThroughAlphaBitmap) {
        DrawDirect(Canvas, [&](Gdiplus::Graphics& G) { GdiRectangle(G, ARect, Brush, Pen); });
        return;
    }
    DrawThroughAlphaBitmap(Canvas, ARect, PenMargin(Pen), [&](Gdiplus::Graphics& G, int DX, int DY) {
        GdiRectangle(G, Moved(ARect, DX, DY), Brush, Pen);
    });
}

void GdiLine(TCanvas& Canvas, const TLine& Line, Gdiplus::Pen* Pen, bool ThroughAlphaBitmap) {
    if (!Pen)
        return;
    if (!ThroughAlphaBitmap) {
        DrawDirect(Canvas, [&](Gdiplus::Graphics& G) { GdiLine(G, Line, Pen); });
        return;
    }
    const TRect Bounds = Orvex::Types::RectFromPoints(Line.Point1, Line.Point2);
    DrawThroughAlphaBitmap(Canvas, Bounds, PenMargin(Pen), [&](Gdiplus::Graphics& G, int DX, int DY) {
        const TLine Local{TPoint{Line.Point1.x + DX, Line.Point1.y + DY},
                          TPoint{Line.Point2.x + DX, Line.Point2.y + DY}};
        GdiLine(G, Local, Pen);
    });
}

void GdiFillRect(TCanvas& Canvas, const TRect& ARect, FXAlphaColor Color, bool ThroughAlphaBitmap) {
    if (!ThroughAlphaBitmap) {
        DrawDirect(Canvas, [&](Gdiplus::Graphics& G) { GdiFillRect(G, ARect, Color); });
        return;
    }
    DrawThroughAlphaBitmap(Canvas, ARect, 0,
                           [&](Gdiplus::Graphics& G, int DX, int DY) { GdiFillRect(G, Moved(ARect, DX, DY), Color); });
}

}  // namespace Orvex::Graphics
