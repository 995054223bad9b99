#pragma once
// A separable Gaussian blur on 24-bit bitmaps, and a fast form that blurs a reduced copy and scales it back.

#include <cstdint>

#include "Platform.Graphics.h"
#include "Platform.SysUtils.h"

namespace Orvex::BlurFunctions {

using Platform::Graphics::TBitmap;

// The weights of one blur pass, indexed -MaxKernelSize..+MaxKernelSize; only -Size..+Size are used.
inline constexpr int MaxKernelSize = 50;
struct TBlurKernel {
    uint8_t Size = 0;
    float Weights[2 * MaxKernelSize + 1] = {};
    float& Weight(int Index) noexcept { return Weights[Index + MaxKernelSize]; }
    float Weight(int Index) const noexcept { return Weights[Index + MaxKernelSize]; }
};

// A blurred picture that is not a 24-bit device-independent bitmap.
class EBlurError : public Platform::SysUtils::Exception {
public:
    using Exception::Exception;
};

// Value limited to Low..High.
int ClampInt(int Low, int High, int Value) noexcept;
// Value truncated to an integer and limited to Low..High (0..255 for a channel).
uint8_t ClampToByte(int Low, int High, double Value) noexcept;

// Normalised Gaussian weights exp(-(j / Radius)^2 / 2), cut where the weights left outside can no longer change a
// value of MaxData by Granularity, normalised again over what is kept. A radius of 0 (or less) gives Size 0.
void BuildBlurKernel(TBlurKernel& Kernel, double Radius, double MaxData = 255, double Granularity = 1);
// Blurs the line of 3-byte pixels (blue, green, red) 0..LastIndex in place; edge pixels repeat beyond the ends.
// Scratch holds at least LastIndex + 1 pixels.
void BlurLine(uint8_t* Line, int LastIndex, const TBlurKernel& Kernel, uint8_t* Scratch);

// Blurs a 24-bit bitmap in place, rows then columns. EBlurError for any other pixel format.
void GaussianBlur(TBitmap& Bitmap, double Radius);
// Blurs any bitmap in place through a copy reduced Downscale times (at least 4 x 4 pixels), scaled down
// through GDI+ (HighQuality) or a plain stretch, and drawn back over the whole bitmap with bilinear
// interpolation and mirrored edges.
void FastGaussianBlur(TBitmap& Bitmap, double Radius, int Downscale, bool HighQuality);

}  // namespace Orvex::BlurFunctions
