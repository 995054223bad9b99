#include "PixelHelpers.h"

#include <algorithm>
#include <cstdio>

namespace TestSupport {

using namespace Platform::Graphics;

TPixel PixelAt(const TBitmap& Bitmap, int X, int Y) {
    const auto* Row = static_cast<const uint8_t*>(Bitmap.ScanLine(Y));
    const int Bpp = Bitmap.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
    const uint8_t* P = Row + X * Bpp;
    return {P[0], P[1], P[2], Bpp == 4 ? P[3] : 255};
}

void SetPixelAt(TBitmap& Bitmap, int X, int Y, TPixel Value) {
    auto* Row = static_cast<uint8_t*>(Bitmap.ScanLine(Y));
    const int Bpp = Bitmap.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
    uint8_t* P = Row + X * Bpp;
    P[0] = uint8_t(Value.B);
    P[1] = uint8_t(Value.G);
    P[2] = uint8_t(Value.R);
    if (Bpp == 4)
        P[3] = uint8_t(Value.A);
}

TColor ColorAt(const TBitmap& Bitmap, int X, int Y) {
    const TPixel P = PixelAt(Bitmap, X, Y);
    return MakeColor(uint8_t(P.R), uint8_t(P.G), uint8_t(P.B));
}

TColor PixelOf(TBitmap& Bitmap, int X, int Y) {
    return Bitmap.Canvas().Pixels(X, Y) & 0xFFFFFF;
}

std::string PixelText(TPixel P) {
    return "(r " + std::to_string(P.R) + ", g " + std::to_string(P.G) + ", b " + std::to_string(P.B) + ", a " +
           std::to_string(P.A) + ")";
}

std::string ColorText(TColor C) {
    char Text[16];
    snprintf(Text, sizeof Text, "%06X", unsigned(C & 0xFFFFFF));
    return Text;
}

bool Near(int A, int B, int Tolerance) {
    return A >= B - Tolerance && A <= B + Tolerance;
}

bool NearColor(TColor A, TColor B, int Tolerance) {
    using namespace Platform::Graphics;
    return Near(GetRed(A), GetRed(B), Tolerance) && Near(GetGreen(A), GetGreen(B), Tolerance) &&
           Near(GetBlue(A), GetBlue(B), Tolerance);
}

void Fill(TBitmap& Bitmap, TColor Color) {
    Bitmap.Canvas().Brush().SetStyle(TBrushStyle::bsSolid);
    Bitmap.Canvas().Brush().SetColor(Color);
    Bitmap.Canvas().FillRect(Rect(0, 0, Bitmap.Width(), Bitmap.Height()));
}

std::unique_ptr<TBitmap> SolidBitmap(int Width, int Height, TColor Color, TPixelFormat Format) {
    auto Bitmap = std::make_unique<TBitmap>(Width, Height, Format);
    Fill(*Bitmap, Color);
    return Bitmap;
}

TRect InkBounds(const TBitmap& Bitmap, TColor Background) {
    TRect Ink{Bitmap.Width(), Bitmap.Height(), 0, 0};
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
        for (int X = 0; X < Bitmap.Width(); ++X)
            if (ColorAt(Bitmap, X, Y) != Background) {
                Ink.left = std::min<LONG>(Ink.left, X);
                Ink.top = std::min<LONG>(Ink.top, Y);
                Ink.right = std::max<LONG>(Ink.right, X + 1);
                Ink.bottom = std::max<LONG>(Ink.bottom, Y + 1);
            }
    return Ink;
}

TColor WindowPixel(HWND Window, int X, int Y) {
    ::GdiFlush();
    HDC DC = ::GetDC(Window);
    const COLORREF Pixel = ::GetPixel(DC, X, Y);
    ::ReleaseDC(Window, DC);
    return TColor(Pixel);
}

}  // namespace TestSupport
