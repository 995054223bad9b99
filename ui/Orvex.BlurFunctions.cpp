#include "Orvex.BlurFunctions.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Tav.GDI.h"

namespace Orvex::BlurFunctions {

using Platform::Graphics::TPixelFormat;
using Platform::Graphics::TRect;

int ClampInt(int Low, int High, int Value) noexcept {
    return Value < Low ? Low : (Value > High ? High : Value);
}

uint8_t ClampToByte(int Low, int High, double Value) noexcept {
    // Truncated first, as the sums are: a value of 254.9 stays 254. Values far outside any int are limited
    // before the cast so that it stays defined.
    if (!(Value > Low))
        return uint8_t(Low);
    if (Value >= High)
        return uint8_t(High);
    return uint8_t(ClampInt(Low, High, int(Value)));
}

void BuildBlurKernel(TBlurKernel& Kernel, double Radius, double MaxData, double Granularity) {
    if (!(Radius > 0)) {
        // exp(-(j / 0)^2 / 2) has no meaning: no radius means no blur.
        Kernel = TBlurKernel{};
        Kernel.Weight(0) = 1;
        return;
    }
    double Sum = 0;
    for (int J = -MaxKernelSize; J <= MaxKernelSize; ++J) {
        const double W = std::exp(-(J / Radius) * (J / Radius) / 2);
        Kernel.Weight(J) = float(W);
        Sum += Kernel.Weight(J);
    }
    for (float& W : Kernel.Weights)
        W = float(W / Sum);
    int Size = MaxKernelSize;
    double Total = 0;
    while (Total < Granularity / (2 * MaxData) && Size > 1) {
        Total += 2 * Kernel.Weight(Size);
        --Size;
    }
    Kernel.Size = uint8_t(Size);
    double Kept = 0;
    for (int J = -Size; J <= Size; ++J)
        Kept += Kernel.Weight(J);
    for (int J = -Size; J <= Size; ++J)
        Kernel.Weight(J) = float(Kernel.Weight(J) / Kept);
    Kernel.Weight(0) += 0.000001f;
}

void BlurLine(uint8_t* Line, int LastIndex, const TBlurKernel& Kernel, uint8_t* Scratch) {
    if (LastIndex < 0)
        return;
    const int Size = Kernel.Size;
    for (int I = 0; I <= LastIndex; ++I) {
        double B = 0, G = 0, R = 0;
        for (int K = -Size; K <= Size; ++K) {
            const uint8_t* P = Line + 3 * ClampInt(0, LastIndex, I - K);
            const double W = Kernel.Weight(K);
            B += W * P[0];
            G += W * P[1];
            R += W * P[2];
        }
        Scratch[3 * I] = ClampToByte(0, 255, B);
        Scratch[3 * I + 1] = ClampToByte(0, 255, G);
        Scratch[3 * I + 2] = ClampToByte(0, 255, R);
    }
    std::copy(Scratch, Scratch + 3 * (LastIndex + 1), Line);
}

void GaussianBlur(TBitmap& Bitmap, double Radius) {
    if (Bitmap.PixelFormat() != TPixelFormat::pf24bit)
        throw EBlurError(L"GaussianBlur only works for 24-bit bitmaps");
    const int W = Bitmap.Width(), H = Bitmap.Height();
    if (W <= 0 || H <= 0)
        return;
    TBlurKernel Kernel;
    BuildBlurKernel(Kernel, Radius, 255, 1);
    std::vector<uint8_t> Scratch(3 * size_t(std::max(W, H)));
    for (int Y = 0; Y < H; ++Y)
        BlurLine(static_cast<uint8_t*>(Bitmap.ScanLine(Y)), W - 1, Kernel, Scratch.data());
    // ScanLine flushes pending GDI drawing on every call: take the row addresses once.
    std::vector<uint8_t*> Rows(H);
    for (int Y = 0; Y < H; ++Y)
        Rows[Y] = static_cast<uint8_t*>(Bitmap.ScanLine(Y));
    std::vector<uint8_t> Column(3 * size_t(H));
    for (int X = 0; X < W; ++X) {
        for (int Y = 0; Y < H; ++Y)
            std::copy(Rows[Y] + 3 * X, Rows[Y] + 3 * X + 3, Column.data() + 3 * Y);
        BlurLine(Column.data(), H - 1, Kernel, Scratch.data());
        for (int Y = 0; Y < H; ++Y)
            std::copy(Column.data() + 3 * Y, Column.data() + 3 * Y + 3, Rows[Y] + 3 * X);
    }
}

void FastGaussianBlur(TBitmap& Bitmap, double Radius, int Downscale, bool HighQuality) {
    if (Bitmap.Width() <= 0 || Bitmap.Height() <= 0)
        return;
    const int F = std::max(Downscale, 1);
    TBitmap Small(std::max(Bitmap.Width() / F, 4), std::max(Bitmap.Height() / F, 4), TPixelFormat::pf24bit);
    const TRect SmallRect{0, 0, Small.Width(), Small.Height()};
    if (HighQuality) {
        Tav::GDI::GdiDrawBitmap(Small.Canvas().Handle(), SmallRect, Bitmap, 255, true, false);
    } else {
        HDC Dest = Small.Canvas().Handle();
        const int OldMode = SetStretchBltMode(Dest, COLORONCOLOR);
        StretchBlt(Dest, 0, 0, Small.Width(), Small.Height(), Bitmap.Canvas().Handle(), 0, 0, Bitmap.Width(),
                   Bitmap.Height(), SRCCOPY);
        SetStretchBltMode(Dest, OldMode);
    }
    GdiFlush();
    GaussianBlur(Small, Radius);
    // Mirrored edges keep the border pixels from fading towards the outside while scaling up.
    Tav::GDI::GdiDrawBitmap(Bitmap.Canvas().Handle(), TRect{0, 0, Bitmap.Width(), Bitmap.Height()}, Small, 255, false,
                            true);
    GdiFlush();
}

}  // namespace Orvex::BlurFunctions
