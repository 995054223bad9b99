#include "Tav.Graphics.h"

#include <algorithm>
#include <cstring>

#include "Platform.SysUtils.h"
#include "Tav.GDI.h"

namespace Tav::Graphics {

using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TPoint;
using Platform::SysUtils::Round;
using Platform::SysUtils::Trunc;

namespace {

TRect Shrunk(const TRect& R, int By) {
    return TRect{R.left + By, R.top + By, R.right - By, R.bottom - By};
}

// The offset that aligns an extent ending at ExtentEnd within an area ending at AreaEnd.
int AlignOffset(uint8_t Align, int AreaEnd, int ExtentEnd, float Divisor) {
    switch (Align) {
        case 1:
            // A zero divisor would send the picture to infinity; it stays in place instead.
            return Divisor == 0 ? 0 : Trunc(double(AreaEnd - ExtentEnd) / double(Divisor));
        case 2:
            return AreaEnd - ExtentEnd;
        default:
            return 0;
    }
}

// Columns (or rows) of tiles: whole tiles, plus a partial one when asked and something is left.
int TileCount(int AreaSize, int Gap, int Tile, bool AddPartial) {
    const int Space = AreaSize + Gap;
    if (Space <= 0)
        return 0;
    int Count = Space / Tile;
    if (AddPartial && Space % Tile != 0)
        ++Count;
    return Count;
}

}  // namespace

TDrawModeSettings DrawModeToSettings(TDrawMode Mode, int Margin) {
    TDrawModeSettings S;
    S.OuterMargin = Margin;
    switch (Mode) {
        case TDrawMode::Fill:
            S.Sizing = 2;
            break;
        case TDrawMode::Fit:
            S.Sizing = 3;
            break;
        case TDrawMode::Stretch:
            S.Sizing = 1;
            break;
        case TDrawMode::Center:
            S.Sizing = 0;
            S.AlignHorizontal = S.AlignVertical = 1;
            break;
        case TDrawMode::CenterFill:
            S.Sizing = 2;
            S.AlignHorizontal = S.AlignVertical = 1;
            break;
        case TDrawMode::Center3Fill:
            S.Sizing = 2;
            S.AlignHorizontal = S.AlignVertical = 1;
            S.CenterDivisor = TPointF{3, 3};
            break;
        case TDrawMode::CenterFit:
            S.Sizing = 3;
            S.AlignHorizontal = S.AlignVertical = 1;
            break;
        case TDrawMode::Normal:
            S.Sizing = 0;
            break;
        case TDrawMode::Tile:
            S.Sizing = 0;
            S.Tile = true;
            S.TileFlags = 3;
            break;
    }
    return S;
}

std::vector<TRect> ComputeDrawRects(TSize ImageSize, const TRect& Area, const TDrawModeSettings& Settings) {
    std::vector<TRect> Result;
    if (ImageSize.cx <= 0 || ImageSize.cy <= 0)
        return Result;
    const TRect A = Shrunk(Area, Settings.OuterMargin);
    // A margin wider than the area leaves no room: sizing by the area then gives an empty picture, not a
    // negative size (which drawing would turn into a mirrored picture).
    const int AreaW = std::max(RectWidth(A), 0), AreaH = std::max(RectHeight(A), 0);
    const double ImgW = ImageSize.cx, ImgH = ImageSize.cy;

    int W = ImageSize.cx, H = ImageSize.cy;
    switch (Settings.Sizing) {
        case 1:
            W = AreaW;
            H = AreaH;
            break;
        case 2:
        case 3: {
            const double FitWidthHeight = ImgH * AreaW / ImgW;
            // Cover fits the height when fitting the width leaves the picture too low; contain when too high.
            const bool FitHeight = Settings.Sizing == 2 ? FitWidthHeight < AreaH : FitWidthHeight > AreaH;
            if (FitHeight) {
                H = AreaH;
                W = Trunc(ImgW * AreaH / ImgH);
            } else {
                W = AreaW;
                H = Trunc(FitWidthHeight);
            }
            break;
        }
        case 4:
            W = Round(ImgW * Settings.Scale.X);
            H = Round(ImgH * Settings.Scale.Y);
            break;
        case 5:
            W = Round(double(AreaW) * Settings.Scale.X);
            H = Round(double(AreaH) * Settings.Scale.Y);
            break;
        default:
            break;
    }
    const TRect R{A.left, A.top, A.left + W, A.top + H};

    TPoint ExtentEnd{R.right, R.bottom};
    if (!Settings.Tile) {
        Result.push_back(R);
    } else {
        const int TileW = W + Settings.TileGap, TileH = H + Settings.TileGap;
        if (TileW <= 0 || TileH <= 0)
            return Result;
        const int Columns = TileCount(AreaW, Settings.TileGap, TileW, (Settings.TileFlags & 1) != 0);
        const int Rows = TileCount(AreaH, Settings.TileGap, TileH, (Settings.TileFlags & 2) != 0);
        Result.reserve(size_t(Rows) * size_t(Columns));
        for (int I = 0; I < Rows; ++I)
            for (int J = 0; J < Columns; ++J)
                Result.push_back(
                    TRect{R.left + J * TileW, R.top + I * TileH, R.right + J * TileW, R.bottom + I * TileH});
        if (Result.empty())
            return Result;
        ExtentEnd = TPoint{Result.back().right, Result.back().bottom};
    }

    const int DX = AlignOffset(Settings.AlignHorizontal, A.right, ExtentEnd.x, Settings.CenterDivisor.X);
    const int DY = AlignOffset(Settings.AlignVertical, A.bottom, ExtentEnd.y, Settings.CenterDivisor.Y);
    for (TRect& Item : Result) {
        ::OffsetRect(&Item, DX, DY);
        Item = Shrunk(Item, Settings.InnerMargin);
    }
    return Result;
}

void DrawGraphicInRect(TCanvas& Canvas,
                       const TRect& ARect,
                       TGraphic* Graphic,
                       TDrawMode Mode,
                       int Margin,
                       bool ThroughAlphaBitmap,
                       uint8_t Opacity) {
    DrawGraphicInRect(Canvas, ARect, Graphic, DrawModeToSettings(Mode, Margin), ThroughAlphaBitmap, Opacity);
}

void DrawGraphicInRect(TCanvas& Canvas,
                       const TRect& ARect,
                       TGraphic* Graphic,
                       const TDrawModeSettings& Settings,
                       bool ThroughAlphaBitmap,
                       uint8_t Opacity) {
    if (!Graphic)
        return;
    const std::vector<TRect> Rects = ComputeDrawRects(TSize{Graphic->Width(), Graphic->Height()}, ARect, Settings);
    if (!ThroughAlphaBitmap) {
        for (const TRect& R : Rects)
            GDI::DrawGraphicOpacity(Canvas, R, Graphic, Opacity);
        return;
    }

    // The layer covers what the canvas can show of ARect: a picture zoomed far beyond the canvas needs no bitmap
    // of its whole size.
    TRect Area = ARect;
    if (Rects.empty() || !GDI::ClipToCanvas(Canvas, Area))
        return;
    const int W = RectWidth(Area), H = RectHeight(Area);
    // One layer for all rectangles: the tiles of a wallpaper would otherwise each need a bitmap of the whole area.
    TBitmap Layer;
    GDI::CreateAlphaBitmap(Layer, W, H);
    // A graphic without any transparency leaves the layer's alpha at 0 where GDI copied its pixels.
    const bool Opaque = !Graphic->Transparent() && !Graphic->SupportsPartialTransparency();
    const TRect Bounds{0, 0, W, H};
    for (const TRect& R : Rects) {
        TRect Local = R;
        ::OffsetRect(&Local, -Area.left, -Area.top);
        // Only the rectangles that reach the layer are drawn.
        TRect Normal{std::min(Local.left, Local.right), std::min(Local.top, Local.bottom),
                     std::max(Local.left, Local.right), std::max(Local.top, Local.bottom)};
        TRect Covered{};
        if (!::IntersectRect(&Covered, &Normal, &Bounds))
            continue;
        Layer.Canvas().StretchDraw(Local, Graphic);
        if (!Opaque)
            continue;
        for (int Y = Covered.top; Y < Covered.bottom; ++Y) {
            auto* Row = static_cast<uint8_t*>(Layer.ScanLine(Y));
            for (int X = Covered.left; X < Covered.right; ++X)
                Row[X * 4 + 3] = 255;
        }
    }
    Canvas.Draw(Area.left, Area.top, &Layer, Opacity);
}

}  // namespace Tav::Graphics
