#pragma once
// Placing a picture in a rectangle: the draw modes (fit, fill, stretch, centre, tile ...), their expanded
// settings, the rectangles a picture occupies, and drawing a graphic by draw mode.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "Platform.Graphics.h"
#include "Platform.TypInfo.h"

namespace Tav::Graphics {

using Platform::Graphics::TCanvas;
using Platform::Graphics::TGraphic;
using Platform::Graphics::TRect;
using Platform::Graphics::TSize;

enum class TDrawMode : uint8_t { Fill, Fit, Stretch, Center, CenterFill, Center3Fill, CenterFit, Normal, Tile };
PLATFORM_ENUM_INFO(TDrawMode,
                   L"Fill",
                   L"Fit",
                   L"Stretch",
                   L"Center",
                   L"CenterFill",
                   L"Center3Fill",
                   L"CenterFit",
                   L"Normal",
                   L"Tile")

struct TPointF {
    float X = 0;
    float Y = 0;
    constexpr bool operator==(const TPointF&) const = default;
};

// How ComputeDrawRects sizes, repeats and aligns a picture.
struct TDrawModeSettings {
    // 0 keep left (top); 1 move by the free space divided by CenterDivisor; 2 align right (bottom).
    uint8_t AlignHorizontal = 0;
    uint8_t AlignVertical = 0;
    TPointF CenterDivisor{2, 2};
    // Factors of sizing kinds 4 and 5.
    TPointF Scale{1, 1};
    // 0 natural size, 1 stretch to the area, 2 cover, 3 contain, 4 image size * Scale, 5 area size * Scale.
    uint8_t Sizing = 0;
    bool Tile = false;
    // Bit 0: add a partial last column; bit 1: add a partial last row.
    uint8_t TileFlags = 3;
    int TileGap = 0;
    // The area shrinks by this on every side first.
    int OuterMargin = 0;
    // Every resulting rectangle shrinks by this on every side last.
    int InnerMargin = 0;

    constexpr bool operator==(const TDrawModeSettings&) const = default;
};

TDrawModeSettings DrawModeToSettings(TDrawMode Mode, int Margin = 0);

// The rectangles that a picture of ImageSize occupies in Area: one, or the tiles row by row. None for a picture
// without width or height (or tiles of no size).
std::vector<TRect> ComputeDrawRects(TSize ImageSize, const TRect& Area, const TDrawModeSettings& Settings);

// Draws Graphic into ARect by draw mode, with Margin as the outer margin. ThroughAlphaBitmap composes the picture
// on a transparent bitmap of ARect's size (cut to what the canvas can show) first, so that nothing spills outside
// ARect and a picture without alpha comes out opaque; the result is blended with Opacity either way. Nothing for
// no graphic.
void DrawGraphicInRect(TCanvas& Canvas,
                       const TRect& ARect,
                       TGraphic* Graphic,
                       TDrawMode Mode,
                       int Margin = 0,
                       bool ThroughAlphaBitmap = false,
                       uint8_t Opacity = 255);
void DrawGraphicInRect(TCanvas& Canvas,
                       const TRect& ARect,
                       TGraphic* Graphic,
                       const TDrawModeSettings& Settings,
                       bool ThroughAlphaBitmap = false,
                       uint8_t Opacity = 255);

}  // namespace Tav::Graphics
