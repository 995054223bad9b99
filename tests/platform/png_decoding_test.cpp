// PNG pictures of every colour type, bit depth, filter and transparency chunk, written by the test itself: the
// frame TPngImage keeps must show the pixels GDI+ decodes from the same file, whichever reader decoded it.
#include <gtest/gtest.h>

#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>

// After objidl.h, which declares what GDI+ needs.
#include <gdiplus.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Imaging.h"
#include "PixelHelpers.h"

using namespace Platform::Graphics;
using namespace Platform::Imaging;
using TestSupport::PixelAt;
using TestSupport::TPixel;

namespace {

void PutU32(std::vector<uint8_t>& Out, uint32_t V) {
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Out.push_back(uint8_t(V >> Shift));
}

void PutChunk(std::vector<uint8_t>& Out, const char* Type, const std::vector<uint8_t>& Body) {
    PutU32(Out, uint32_t(Body.size()));
    const size_t Start = Out.size();
    Out.insert(Out.end(), Type, Type + 4);
    Out.insert(Out.end(), Body.begin(), Body.end());
    PutU32(Out, uint32_t(crc32(0, Out.data() + Start, uInt(Out.size() - Start))));
}

int Paeth(int A, int B, int C) {
    const int P = A + B - C, PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
    return PA <= PB && PA <= PC ? A : PB <= PC ? B : C;
}

// What a PNG file is made of. Rows holds each row's packed samples, unfiltered; row Y is written with filter
// Y % 5, so that every picture of three rows or more takes the sub, up, average and Paeth filters too.
struct TPngPicture {
    std::string Name;
    uint32_t Width = 0;
    uint8_t Depth = 8;
    uint8_t ColorType = 2;
    std::vector<std::vector<uint8_t>> Rows;
    std::vector<uint8_t> Palette;       // PLTE body
    std::vector<uint8_t> Transparency;  // tRNS body
    bool Gamma = false;                 // a gAMA chunk
    uint32_t ClaimedHeight = 0;         // the height the header states, when not the rows'
    int FirstFilter = -1;               // the filter byte of row 0, when not 0
};

std::vector<uint8_t> Encode(const TPngPicture& Picture) {
    std::vector<uint8_t> Out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> Header;
    PutU32(Header, Picture.Width);
    PutU32(Header, Picture.ClaimedHeight ? Picture.ClaimedHeight : uint32_t(Picture.Rows.size()));
    Header.insert(Header.end(), {Picture.Depth, Picture.ColorType, 0, 0, 0});
    PutChunk(Out, "IHDR", Header);
    if (Picture.Gamma) {
        std::vector<uint8_t> Gamma;
        PutU32(Gamma, 100000);
        PutChunk(Out, "gAMA", Gamma);
    }
    if (!Picture.Palette.empty())
        PutChunk(Out, "PLTE", Picture.Palette);
    if (!Picture.Transparency.empty())
        PutChunk(Out, "tRNS", Picture.Transparency);

    const unsigned Channels = Picture.ColorType == 2 ? 3 : Picture.ColorType == 4 ? 2 : Picture.ColorType == 6 ? 4 : 1;
    const size_t Step = std::max<size_t>(1, Channels * Picture.Depth / 8);
    std::vector<uint8_t> Raw;
    std::vector<uint8_t> Previous(Picture.Rows.front().size(), 0);
    for (size_t Y = 0; Y < Picture.Rows.size(); ++Y) {
        const std::vector<uint8_t>& Row = Picture.Rows[Y];
        const uint8_t Filter = uint8_t(Y % 5);
        Raw.push_back(Y == 0 && Picture.FirstFilter >= 0 ? uint8_t(Picture.FirstFilter) : Filter);
        for (size_t I = 0; I < Row.size(); ++I) {
            const int A = I >= Step ? Row[I - Step] : 0, B = Previous[I], C = I >= Step ? Previous[I - Step] : 0;
            const int Predicted = Filter == 1   ? A
                                  : Filter == 2 ? B
                                  : Filter == 3 ? (A + B) / 2
                                  : Filter == 4 ? Paeth(A, B, C)
                                                : 0;
            Raw.push_back(uint8_t(Row[I] - Predicted));
        }
        Previous = Row;
    }
    uLongf Size = compressBound(uLong(Raw.size()));
    std::vector<uint8_t> Packed(Size);
    EXPECT_EQ(compress(Packed.data(), &Size, Raw.data(), uLong(Raw.size())), Z_OK);
    Packed.resize(Size);
    // Split in two chunks: the image data runs on across chunk boundaries.
    const size_t Half = Packed.size() / 2;
    PutChunk(Out, "IDAT", std::vector<uint8_t>(Packed.begin(), Packed.begin() + Half));
    PutChunk(Out, "IDAT", std::vector<uint8_t>(Packed.begin() + Half, Packed.end()));
    PutChunk(Out, "IEND", {});
    return Out;
}

// A picture of W x H samples made by Sample(x, y, channel) and packed at Depth bits.
TPngPicture Make(std::string Name,
                 uint8_t ColorType,
                 uint8_t Depth,
                 uint32_t W,
                 uint32_t H,
                 unsigned (*Sample)(uint32_t, uint32_t, unsigned)) {
    TPngPicture Picture;
    Picture.Name = std::move(Name);
    Picture.Width = W;
    Picture.Depth = Depth;
    Picture.ColorType = ColorType;
    const unsigned Channels = ColorType == 2 ? 3 : ColorType == 4 ? 2 : ColorType == 6 ? 4 : 1;
    for (uint32_t Y = 0; Y < H; ++Y) {
        std::vector<uint8_t> Row((size_t(W) * Channels * Depth + 7) / 8, 0);
        for (uint32_t X = 0; X < W; ++X)
            for (unsigned C = 0; C < Channels; ++C) {
                const unsigned V = Sample(X, Y, C);
                const size_t Index = size_t(X) * Channels + C;
                if (Depth == 16) {
                    Row[Index * 2] = uint8_t(V >> 8);
                    Row[Index * 2 + 1] = uint8_t(V);
                } else if (Depth == 8) {
                    Row[Index] = uint8_t(V);
                } else {
                    const size_t Bit = Index * Depth;
                    Row[Bit / 8] |= uint8_t(V << (8 - Depth - Bit % 8));
                }
            }
        Picture.Rows.push_back(std::move(Row));
    }
    return Picture;
}

unsigned Colourful(uint32_t X, uint32_t Y, unsigned C) {
    return (X * 53 + Y * 29 + C * 97) & 255;
}
unsigned ColourfulWithAlpha(uint32_t X, uint32_t Y, unsigned C) {
    return C == 3 ? (X * 40 + Y * 70) & 255 : Colourful(X, Y, C);
}
unsigned GreyWithAlpha(uint32_t X, uint32_t Y, unsigned C) {
    return C == 1 ? (X * 90 + Y * 15) & 255 : Colourful(X, Y, 0);
}
unsigned Indexes4(uint32_t X, uint32_t Y, unsigned) {
    return (X + Y * 3) % 4;
}
unsigned Indexes13(uint32_t X, uint32_t Y, unsigned) {
    return (X * 5 + Y) % 13;
}
unsigned Wide(uint32_t X, uint32_t Y, unsigned C) {
    return (X * 4099 + Y * 517 + C * 9001) & 0xFFFF;
}

std::vector<uint8_t> Palette(unsigned Entries) {
    std::vector<uint8_t> Result(size_t(Entries) * 3);
    for (unsigned I = 0; I < Entries; ++I) {
        Result[I * 3] = uint8_t(I * 19);
        Result[I * 3 + 1] = uint8_t(255 - I * 7);
        Result[I * 3 + 2] = uint8_t(I * 61);
    }
    return Result;
}

// The file as GDI+ decodes it, in the layout TPngImage keeps its frame: 32-bit premultiplied, or 24-bit.
std::unique_ptr<TBitmap> ReferenceFrame(const std::vector<uint8_t>& Bytes, bool Alpha) {
    GdiPlusSession::Ensure();
    IStream* Stream = SHCreateMemStream(Bytes.data(), UINT(Bytes.size()));
    auto Owner = std::make_unique<TBitmap>();
    TBitmap& Result = *Owner;
    {
        Gdiplus::Bitmap Image(Stream, FALSE);
        EXPECT_EQ(Image.GetLastStatus(), Gdiplus::Ok);
        const int W = int(Image.GetWidth()), H = int(Image.GetHeight());
        Result.SetPixelFormat(Alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
        Result.SetSize(W, H);
        Gdiplus::BitmapData Data{};
        Data.Width = UINT(W);
        Data.Height = UINT(H);
        Data.Stride = Result.BytesPerScanLine();
        Data.PixelFormat = Alpha ? PixelFormat32bppPARGB : PixelFormat24bppRGB;
        Data.Scan0 = Result.ScanLine(0);
        Gdiplus::Rect Area(0, 0, W, H);
        EXPECT_EQ(Image.LockBits(&Area, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                 Data.PixelFormat, &Data),
                  Gdiplus::Ok);
        Image.UnlockBits(&Data);
    }
    Stream->Release();
    return Owner;
}

}  // namespace

TEST(PngDecoding, EveryKindShowsThePixelsGdiPlusDecodes) {
    std::vector<TPngPicture> Pictures;
    Pictures.push_back(Make("RGB", 2, 8, 9, 7, Colourful));
    Pictures.push_back(Make("RGB with alpha", 6, 8, 9, 7, ColourfulWithAlpha));
    Pictures.push_back(Make("grey", 0, 8, 9, 7, Colourful));
    Pictures.push_back(Make("grey with alpha", 4, 8, 9, 7, GreyWithAlpha));
    {
        TPngPicture Keyed = Make("RGB with a colour key", 2, 8, 9, 7, Colourful);
        // The colour of pixel (2, 1): it and every pixel of that colour become transparent.
        Keyed.Transparency = {0, uint8_t(Colourful(2, 1, 0)), 0, uint8_t(Colourful(2, 1, 1)),
                              0, uint8_t(Colourful(2, 1, 2))};
        Pictures.push_back(Keyed);
        TPngPicture GreyKeyed = Make("grey with a key", 0, 8, 9, 7, Colourful);
        GreyKeyed.Transparency = {0, uint8_t(Colourful(4, 3, 0))};
        Pictures.push_back(GreyKeyed);
    }
    for (uint8_t Depth : {1, 2, 4, 8}) {
        // Widths that leave the last byte of a row part-filled.
        TPngPicture Plain = Make("palette of " + std::to_string(Depth) + " bits", 3, Depth, 11, 6,
                                 Depth == 1   ? [](uint32_t X, uint32_t Y, unsigned) { return (X + Y) % 2; }
                                 : Depth == 2 ? Indexes4
                                              : Indexes13);
        Plain.Palette = Palette(Depth == 1 ? 2 : Depth == 2 ? 4 : 13);
        Pictures.push_back(Plain);
    }
    {
        TPngPicture Graded = Make("palette with graded alpha", 3, 4, 11, 6, Indexes13);
        Graded.Palette = Palette(13);
        Graded.Transparency = {0, 40, 255, 128, 7};  // the entries after the fifth stay opaque
        Pictures.push_back(Graded);
        TPngPicture Cut = Make("palette with one clear entry", 3, 8, 11, 6, Indexes13);
        Cut.Palette = Palette(13);
        Cut.Transparency = {255, 255, 0};
        Pictures.push_back(Cut);
    }
    // Kinds that GDI+ reads itself.
    Pictures.push_back(Make("RGB of 16 bits", 2, 16, 5, 6, Wide));
    {
        TPngPicture Gamma = Make("RGB with a gamma chunk", 2, 8, 9, 7, Colourful);
        Gamma.Gamma = true;
        Pictures.push_back(Gamma);
    }

    for (const TPngPicture& Picture : Pictures) {
        SCOPED_TRACE(Picture.Name);
        const std::vector<uint8_t> Bytes = Encode(Picture);
        TPngImage Png;
        ASSERT_NO_THROW(Png.LoadFromBytes(Bytes));
        const bool Alpha = Png.HasAlpha();
        EXPECT_EQ(Alpha, Picture.ColorType == 4 || Picture.ColorType == 6 || !Picture.Transparency.empty());
        const TBitmap& Frame = Png.FrameBitmap();
        const std::unique_ptr<TBitmap> ReferenceOwner = ReferenceFrame(Bytes, Alpha);
        const TBitmap& Reference = *ReferenceOwner;
        ASSERT_EQ(Frame.Width(), Reference.Width());
        ASSERT_EQ(Frame.Height(), Reference.Height());
        ASSERT_EQ(Frame.PixelFormat(), Alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
        if (Alpha) {
            EXPECT_EQ(Frame.AlphaFormat(), TAlphaFormat::afPremultiplied);
        }
        int Differences = 0;
        for (int Y = 0; Y < Frame.Height(); ++Y)
            for (int X = 0; X < Frame.Width(); ++X) {
                const TPixel Got = PixelAt(Frame, X, Y), Want = PixelAt(Reference, X, Y);
                // Premultiplying may round one step apart.
                const bool Same = std::abs(Got.R - Want.R) <= 1 && std::abs(Got.G - Want.G) <= 1 &&
                                  std::abs(Got.B - Want.B) <= 1 && (!Alpha || Got.A == Want.A);
                if (!Same && Differences++ < 3)
                    ADD_FAILURE() << "pixel " << X << "," << Y << ": " << Got.R << " " << Got.G << " " << Got.B << " "
                                  << Got.A << " instead of " << Want.R << " " << Want.G << " " << Want.B << " "
                                  << Want.A;
            }
    }
}

// Data that decodes wrongly (a filter that does not exist, image data that ends early, a palette index beyond the
// palette) is never taken as a picture with made-up pixels: the load is refused, or the file is left to GDI+.
TEST(PngDecoding, DamagedImageDataIsNotTakenAsPixels) {
    TPngPicture BadFilter = Make("RGB", 2, 8, 9, 7, Colourful);
    BadFilter.FirstFilter = 7;
    TPngPicture Short = Make("RGB", 2, 8, 9, 3, Colourful);
    Short.ClaimedHeight = 7;
    TPngPicture Beyond = Make("palette", 3, 8, 11, 6, Indexes13);
    Beyond.Palette = Palette(4);  // indexes up to 12

    for (const auto& Bytes : {Encode(BadFilter), Encode(Short), Encode(Beyond)}) {
        TPngImage Png;
        try {
            Png.LoadFromBytes(Bytes);
        } catch (const EInvalidGraphic&) {
            EXPECT_TRUE(Png.Empty());
            continue;
        }
        // Taken by GDI+: the frame is what GDI+ makes of the file.
        const std::unique_ptr<TBitmap> ReferenceOwner = ReferenceFrame(Bytes, Png.HasAlpha());
        const TBitmap& Reference = *ReferenceOwner;
        const TBitmap& Frame = Png.FrameBitmap();
        ASSERT_EQ(Frame.Width(), Reference.Width());
        for (int Y = 0; Y < Frame.Height(); ++Y)
            for (int X = 0; X < Frame.Width(); ++X)
                ASSERT_EQ(PixelAt(Frame, X, Y).R, PixelAt(Reference, X, Y).R) << X << "," << Y;
    }
}
