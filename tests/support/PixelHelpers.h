#pragma once
// Test helper: reading, writing and filling the pixels of memory bitmaps, for tests that check drawing pixel by
// pixel.

#include <windows.h>

#include "Platform.Graphics.h"

#include <memory>
#include <string>

namespace TestSupport {

using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;
using Platform::Graphics::TPixelFormat;
using Platform::Graphics::TRect;

// Blue, green, red (, alpha) of a pixel read straight from the bits; a 24-bit pixel reads as opaque.
struct TPixel {
    int B, G, R, A;
};
TPixel PixelAt(const TBitmap& Bitmap, int X, int Y);
// Writes the bits directly; the alpha byte only on a 32-bit bitmap.
void SetPixelAt(TBitmap& Bitmap, int X, int Y, TPixel Value);
// The pixel's colour from the bits, alpha ignored.
TColor ColorAt(const TBitmap& Bitmap, int X, int Y);
// The pixel's colour as the canvas reports it (through GDI), alpha ignored.
TColor PixelOf(TBitmap& Bitmap, int X, int Y);
// "(r R, g G, b B, a A)", for failure messages.
std::string PixelText(TPixel P);
// The colour value in six hex digits (blue, green, red, as the system stores a colour), for failure messages.
std::string ColorText(TColor C);

// One colour channel within Tolerance of another.
bool Near(int A, int B, int Tolerance = 2);
// Each channel of one colour within Tolerance of the other's.
bool NearColor(TColor A, TColor B, int Tolerance);

// The whole bitmap painted with a solid brush of Color.
void Fill(TBitmap& Bitmap, TColor Color);
// A new bitmap of one colour.
std::unique_ptr<TBitmap> SolidBitmap(int Width, int Height, TColor Color, TPixelFormat Format = TPixelFormat::pf24bit);

// The smallest rectangle holding every pixel that differs from Background (empty at (W, H, 0, 0) when none does).
TRect InkBounds(const TBitmap& Bitmap, TColor Background);

// What a window shows at a client point, read from the screen after pending drawing is flushed.
TColor WindowPixel(HWND Window, int X, int Y);

}  // namespace TestSupport
