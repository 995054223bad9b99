// The Gaussian blur: kernel sizes by radius, the separable blur against a direct two-dimensional Gaussian on a
// small bitmap, the refusal of other pixel formats, and the fast blur through a reduced copy.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Orvex.BlurFunctions.h"
#include "PixelHelpers.h"
#include "Platform.Graphics.h"

using namespace Orvex::BlurFunctions;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TPixelFormat;
using TestSupport::PixelAt;
using TestSupport::SetPixelAt;
using TestSupport::TPixel;

namespace {

struct KernelCase {
    double Radius;
    int Size;
};

class KernelSize : public ::testing::TestWithParam<KernelCase> {};

TEST_P(KernelSize, IsCutWhereTheWeightsLeftOutCannotChangeAByte) {
    TBlurKernel Kernel;
    BuildBlurKernel(Kernel, GetParam().Radius);
    EXPECT_EQ(Kernel.Size, GetParam().Size);
    double Sum = 0;
    for (int J = -Kernel.Size; J <= Kernel.Size; ++J)
        Sum += Kernel.Weight(J);
    EXPECT_NEAR(Sum, 1.0, 1e-5) << "the kept weights are normalised";
    for (int J = 1; J <= Kernel.Size; ++J)
        EXPECT_FLOAT_EQ(Kernel.Weight(J), Kernel.Weight(-J)) << "symmetric at " << J;
}

INSTANTIATE_TEST_SUITE_P(
    Radii,
    KernelSize,
    ::testing::Values(KernelCase{8, 24}, KernelCase{3, 8}, KernelCase{1, 2}, KernelCase{0.5, 1}, KernelCase{0, 0}));

std::unique_ptr<TBitmap> NoiseBitmap(int W, int H) {
    auto Bitmap = std::make_unique<TBitmap>(W, H, TPixelFormat::pf24bit);
    uint32_t Seed = 12345;
    auto Next = [&Seed] {
        Seed = Seed * 1103515245u + 12345u;
        return int((Seed >> 16) & 0xFF);
    };
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            SetPixelAt(*Bitmap, X, Y, TPixel{Next(), Next(), Next(), 255});
    return Bitmap;
}

// The same kernel applied in one two-dimensional pass, in doubles, with the edge pixels repeated.
std::vector<double> DirectGaussian(const TBitmap& Source, int Size, double Radius, int Channel) {
    std::vector<double> Weights(2 * Size + 1);
    double Sum = 0;
    for (int J = -Size; J <= Size; ++J)
        Sum += Weights[J + Size] = std::exp(-(J / Radius) * (J / Radius) / 2);
    for (double& W : Weights)
        W /= Sum;
    const int W = Source.Width(), H = Source.Height();
    std::vector<double> Result(size_t(W) * H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            double V = 0;
            for (int J = -Size; J <= Size; ++J)
                for (int I = -Size; I <= Size; ++I) {
                    const TPixel P = PixelAt(Source, std::clamp(X - I, 0, W - 1), std::clamp(Y - J, 0, H - 1));
                    const int C = Channel == 0 ? P.B : Channel == 1 ? P.G : P.R;
                    V += Weights[I + Size] * Weights[J + Size] * C;
                }
            Result[size_t(Y) * W + X] = V;
        }
    return Result;
}

class SeparableBlur : public ::testing::TestWithParam<double> {};

TEST_P(SeparableBlur, MatchesTheDirectGaussianWithinTheRoundingOfTwoPasses) {
    const double Radius = GetParam();
    auto Source = NoiseBitmap(13, 9);
    TBitmap Blurred;
    Blurred.Assign(Source.get());
    GaussianBlur(Blurred, Radius);
    TBlurKernel Kernel;
    BuildBlurKernel(Kernel, Radius);
    for (int Channel = 0; Channel < 3; ++Channel) {
        const std::vector<double> Expected = DirectGaussian(*Source, Kernel.Size, Radius, Channel);
        for (int Y = 0; Y < 9; ++Y)
            for (int X = 0; X < 13; ++X) {
                const TPixel P = PixelAt(Blurred, X, Y);
                const int Got = Channel == 0 ? P.B : Channel == 1 ? P.G : P.R;
                // Each pass truncates to a byte: at most one step below per pass, never above.
                EXPECT_NEAR(Got, Expected[size_t(Y) * 13 + X] - 1, 1.01)
                    << "radius " << Radius << " channel " << Channel << " at " << X << "," << Y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Radii, SeparableBlur, ::testing::Values(0.5, 1.0, 2.0, 3.0));

TEST(GaussianBlur, LeavesAUniformPictureAsItIsAndRefusesOtherPixelFormats) {
    auto Uniform = TestSupport::SolidBitmap(8, 6, 0x336699);
    GaussianBlur(*Uniform, 3);
    for (int Y = 0; Y < 6; ++Y)
        for (int X = 0; X < 8; ++X)
            EXPECT_EQ(TestSupport::ColorAt(*Uniform, X, Y), 0x336699u) << X << "," << Y;

    TBitmap Wide(4, 4, TPixelFormat::pf32bit);
    try {
        GaussianBlur(Wide, 2);
        FAIL() << "a 32-bit bitmap was blurred";
    } catch (const EBlurError& E) {
        EXPECT_EQ(E.Message(), L"GaussianBlur only works for 24-bit bitmaps");
    }
}

TEST(GaussianBlur, ZeroRadiusChangesNothing) {
    auto Source = NoiseBitmap(5, 4);
    TBitmap Copy;
    Copy.Assign(Source.get());
    GaussianBlur(Copy, 0);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 5; ++X)
            EXPECT_EQ(TestSupport::ColorAt(Copy, X, Y), TestSupport::ColorAt(*Source, X, Y));
}

TEST(FastGaussianBlur, BlursAnyBitmapThroughAReducedCopyAndKeepsItsSize) {
    // A sharp black and white edge; blurred through a copy a tenth of the size it becomes a ramp.
    TBitmap Picture(200, 40, TPixelFormat::pf32bit);
    TestSupport::Fill(Picture, 0x000000);
    Picture.Canvas().Brush().SetColor(0xFFFFFF);
    Picture.Canvas().FillRect(Platform::Graphics::TRect{100, 0, 200, 40});
    FastGaussianBlur(Picture, 3, 10, false);
    EXPECT_EQ(Picture.Width(), 200);
    EXPECT_EQ(Picture.Height(), 40);
    EXPECT_LT(TestSupport::ColorAt(Picture, 2, 20) & 0xFF, 40u) << "far left stays dark";
    EXPECT_GT(TestSupport::ColorAt(Picture, 197, 20) & 0xFF, 215u) << "far right stays light";
    const int Middle = int(TestSupport::ColorAt(Picture, 100, 20) & 0xFF);
    EXPECT_GT(Middle, 60);
    EXPECT_LT(Middle, 195) << "the edge is spread out";
    // The edge is soft over several reduced pixels, not one.
    EXPECT_GT(int(TestSupport::ColorAt(Picture, 80, 20) & 0xFF), 10);
}

TEST(FastGaussianBlur, ATinyBitmapIsBlurredThroughAFourByFourCopy) {
    TBitmap Tiny(2, 2, TPixelFormat::pf24bit);
    SetPixelAt(Tiny, 0, 0, TPixel{0, 0, 0, 255});
    SetPixelAt(Tiny, 1, 0, TPixel{255, 255, 255, 255});
    SetPixelAt(Tiny, 0, 1, TPixel{255, 255, 255, 255});
    SetPixelAt(Tiny, 1, 1, TPixel{0, 0, 0, 255});
    ASSERT_NO_THROW(FastGaussianBlur(Tiny, 8, 10, true));
    EXPECT_EQ(Tiny.Width(), 2);
    // The checkerboard is mixed: no pixel stays pure black or white.
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 2; ++X) {
            const int B = PixelAt(Tiny, X, Y).B;
            EXPECT_GT(B, 20) << X << "," << Y;
            EXPECT_LT(B, 235) << X << "," << Y;
        }
}

TEST(BlurHelpers, ClampToByteTruncatesThenLimits) {
    EXPECT_EQ(ClampToByte(0, 255, 254.99), 254);
    EXPECT_EQ(ClampToByte(0, 255, -3.5), 0);
    EXPECT_EQ(ClampToByte(0, 255, 1e30), 255);
    EXPECT_EQ(ClampInt(0, 9, 12), 9);
    EXPECT_EQ(ClampInt(0, 9, -1), 0);
}

}  // namespace
