#pragma once
// Alpha-aware bitmap work on GDI and GDI+: transparent 32-bit bitmaps, pictures turned into bitmaps with their
// alpha, drawing with opacity, high-quality scaled drawing through GDI+, our own resampling of a bitmap into
// another, and constant-opacity copies.

#include <windows.h>

#include <cstdint>

#include "Platform.Graphics.h"
#include "Platform.Imaging.h"

namespace Tav::GDI {

using Platform::Graphics::TBitmap;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TGraphic;
using Platform::Graphics::TRect;
using Platform::Imaging::TPngImage;

// A 32-bit premultiplied bitmap of the size (negative sizes become 0) whose every pixel is fully transparent.
void CreateAlphaBitmap(TBitmap& Bitmap, int Width, int Height);

// Rect reduced to the part of it that drawing on Canvas can reach (its clip box); false when no pixel of it can.
// Drawing that composes on a bitmap first sizes that bitmap by the result, so that a shape or picture reaching far
// beyond the canvas costs no more than what shows of it.
bool ClipToCanvas(TCanvas& Canvas, TRect& Rect);

// A PNG with partial transparency at 8 bits per sample becomes a 32-bit bitmap with its alpha: premultiplied
// (colour * alpha div 255, afPremultiplied) or straight (afDefined). Any other PNG is assigned as it is; an
// empty or missing one empties the bitmap.
void AssignPngToBitmap(TBitmap& Bitmap, const TPngImage* Png, bool Premultiplied);
// Any graphic as a bitmap; PNGs premultiplied. Null empties the bitmap.
void AssignGraphicToBitmap(TBitmap& Bitmap, const TGraphic* Graphic);

// Graphic stretched into ARect with its alpha scaled by Opacity / 255. Nothing for no graphic.
void DrawGraphicOpacity(TCanvas& Canvas, const TRect& ARect, TGraphic* Graphic, uint8_t Opacity);

// Bitmap scaled into ARect through GDI+ (half-pixel offset; HighQuality or HighQualityBilinear interpolation).
// 32-bit pixels are read as their alpha format says (premultiplied, straight, or no alpha). Below full Opacity
// the alpha is scaled; Tile mirrors the picture at its edges so that scaling does not fade them. A rectangle whose
// right is left of its left (or bottom above top) mirrors the picture. Nothing for an empty bitmap.
void GdiDrawBitmap(HDC DC,
                   const TRect& ARect,
                   const TBitmap& Bitmap,
                   uint8_t Opacity = 255,
                   bool HighQualityMode = false,
                   bool Tile = false);
// The same on a canvas, for any graphic (converted with AssignGraphicToBitmap first); fires the canvas's
// Changed afterwards.
void GdiDrawBitmap(TCanvas& Canvas,
                   const TRect& ARect,
                   TGraphic* Graphic,
                   uint8_t Opacity = 255,
                   bool HighQualityMode = false,
                   bool Tile = false);

// Source resampled into Dest of Target and composed over what Target holds (premultiplied "over"), without GDI+:
// each target pixel is the tent-weighted average of the source pixels under it (bilinear when enlarging, the
// tent one target pixel wide when reducing, so that fine detail does not alias), pixel centres at half, the
// source mirrored beyond its borders so that the edges keep their strength. A Dest whose right is left of its
// left (or bottom above top) mirrors the picture. Only the part of Dest inside Target is computed.
// Source: 24 bits (opaque) or 32 bits read as its alpha format says (premultiplied, straight, or no alpha).
// Target: 32 bits premultiplied as CreateAlphaBitmap makes it, or 24 bits (taken as opaque). Nothing for an empty
// source, target or Dest.
void DrawBitmapResampled(TBitmap& Target, const TRect& Dest, const TBitmap& Source);

// AlphaBlend of SourceRect of SourceCanvas onto DestRect of Canvas with constant alpha Opacity (no per-pixel
// alpha): 0 leaves the destination as it is, 255 copies.
void CopyRectOpacity(TCanvas& Canvas,
                     const TRect& DestRect,
                     TCanvas& SourceCanvas,
                     const TRect& SourceRect,
                     uint8_t Opacity);

}  // namespace Tav::GDI
