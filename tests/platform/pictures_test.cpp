// Pictures in their file formats (PNG, GIF, JPEG, icons) and TPicture, on images made by the tests themselves and
// on the malformed files that fuzzing found (tests/fuzz/cases).
#include <gtest/gtest.h>

#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>

// After objidl.h, which declares what GDI+ needs.
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Orvex.Classes.h"
#include "Platform.Imaging.h"
#include "Platform.PictureFormats.h"
#include "Platform.Streams.h"
#include "PixelHelpers.h"

using namespace Platform::Graphics;
using namespace Platform::Imaging;
using Platform::Streams::EReadError;
using Platform::Streams::TMemoryStream;
using TestSupport::Fill;
using TestSupport::Near;
using TestSupport::PixelAt;
using TestSupport::TPixel;

namespace {

// The straight-alpha pixels of the test PNG: row 0 opaque red, row 1 half-transparent green, row 2 transparent.
const Gdiplus::ARGB PngRows[3] = {0xFFFF0000, 0x8000FF00, 0x00000000};

// A 4 x 3 PNG with an alpha channel, encoded by GDI+ itself into memory.
std::vector<uint8_t> MakeAlphaPng() {
    GdiPlusSession::Ensure();
    Gdiplus::Bitmap Image(4, 3, PixelFormat32bppARGB);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 4; ++X)
            Image.SetPixel(X, Y, Gdiplus::Color(PngRows[Y]));
    UINT Count = 0, Size = 0;
    Gdiplus::GetImageEncodersSize(&Count, &Size);
    std::vector<uint8_t> Buffer(Size);
    auto* Codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(Buffer.data());
    Gdiplus::GetImageEncoders(Count, Size, Codecs);
    CLSID Png{};
    for (UINT i = 0; i < Count; ++i)
        if (std::wcscmp(Codecs[i].MimeType, L"image/png") == 0)
            Png = Codecs[i].Clsid;
    IStream* Stream = SHCreateMemStream(nullptr, 0);
    EXPECT_EQ(Image.Save(Stream, &Png, nullptr), Gdiplus::Ok);
    STATSTG Stat{};
    Stream->Stat(&Stat, STATFLAG_NONAME);
    std::vector<uint8_t> Bytes(size_t(Stat.cbSize.QuadPart));
    LARGE_INTEGER Zero{};
    Stream->Seek(Zero, STREAM_SEEK_SET, nullptr);
    ULONG Read = 0;
    Stream->Read(Bytes.data(), ULONG(Bytes.size()), &Read);
    Stream->Release();
    return Bytes;
}

// One frame of a test GIF: a rectangle of palette indexes (row by row), how it is disposed of afterwards (GIF
// disposal methods: 1 keep, 2 restore to the background, 3 restore to the previous picture) and its transparent
// index (-1 for none).
struct TGifFrame {
    int Left, Top, Width, Height;
    std::vector<uint8_t> Indexes;
    int Disposal = 1;
    int Transparent = -1;
    int Delay = 10;  // hundredths of a second
};

// A GIF89a with the palette red, blue, green, black and a loop extension (0: for ever). Codes stay 3 bits wide
// because a clear code precedes every pair of pixels.
std::vector<uint8_t> MakeGif(int Width, int Height, const std::vector<TGifFrame>& Frames, int Loops = 0) {
    std::vector<uint8_t> G = {'G', 'I', 'F', '8', '9', 'a', uint8_t(Width), 0, uint8_t(Height), 0, 0x81, 0, 0};
    G.insert(G.end(), {255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0});
    G.insert(G.end(),
             {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, uint8_t(Loops), 0, 0});
    for (const TGifFrame& F : Frames) {
        const uint8_t Packed = uint8_t((F.Disposal << 2) | (F.Transparent >= 0 ? 1 : 0));
        G.insert(G.end(), {0x21, 0xF9, 4, Packed, uint8_t(F.Delay), 0, uint8_t(std::max(F.Transparent, 0)), 0});
        G.insert(G.end(), {0x2C, uint8_t(F.Left), 0, uint8_t(F.Top), 0, uint8_t(F.Width), 0, uint8_t(F.Height), 0, 0});
        G.push_back(2);
        std::vector<int> Codes;
        for (size_t i = 0; i < F.Indexes.size(); ++i) {
            if (i % 2 == 0)
                Codes.push_back(4);
            Codes.push_back(F.Indexes[i]);
        }
        Codes.push_back(5);
        std::vector<uint8_t> Data;
        uint32_t Bits = 0;
        int Count = 0;
        for (int Code : Codes) {
            Bits |= uint32_t(Code) << Count;
            Count += 3;
            while (Count >= 8) {
                Data.push_back(uint8_t(Bits));
                Bits >>= 8;
                Count -= 8;
            }
        }
        if (Count)
            Data.push_back(uint8_t(Bits));
        G.push_back(uint8_t(Data.size()));
        G.insert(G.end(), Data.begin(), Data.end());
        G.push_back(0);
    }
    G.push_back(0x3B);
    return G;
}

// A 2 x 2 GIF with two frames (all red, then all blue), delays of 10 and 25 hundredths of a second and a loop
// extension asking for 3 loops.
std::vector<uint8_t> MakeTwoFrameGif() {
    return MakeGif(2, 2, {{0, 0, 2, 2, {0, 0, 0, 0}, 1, -1, 10}, {0, 0, 2, 2, {1, 1, 1, 1}, 1, -1, 25}}, 3);
}

// A 16 x 16 icon with alpha: opaque blue left half, half-transparent red top right, transparent bottom right.
HICON MakeAlphaIcon(std::vector<uint8_t>& Straight) {
    const int N = 16;
    Straight.assign(N * N * 4, 0);
    for (int Y = 0; Y < N; ++Y)
        for (int X = 0; X < N; ++X) {
            uint8_t* P = &Straight[(Y * N + X) * 4];
            if (X < N / 2) {
                P[0] = 255, P[3] = 255;
            } else if (Y < N / 2) {
                P[2] = 200, P[3] = 128;
            }
        }
    BITMAPV5HEADER Header{};
    Header.bV5Size = sizeof(Header);
    Header.bV5Width = N;
    Header.bV5Height = -N;
    Header.bV5Planes = 1;
    Header.bV5BitCount = 32;
    Header.bV5Compression = BI_BITFIELDS;
    Header.bV5RedMask = 0x00FF0000;
    Header.bV5GreenMask = 0x0000FF00;
    Header.bV5BlueMask = 0x000000FF;
    Header.bV5AlphaMask = 0xFF000000;
    void* Bits = nullptr;
    HDC Screen = GetDC(nullptr);
    HBITMAP Color = CreateDIBSection(Screen, reinterpret_cast<BITMAPINFO*>(&Header), DIB_RGB_COLORS, &Bits, nullptr, 0);
    ReleaseDC(nullptr, Screen);
    std::memcpy(Bits, Straight.data(), Straight.size());
    HBITMAP Mask = CreateBitmap(N, N, 1, 1, nullptr);
    ICONINFO Info{TRUE, 0, 0, Mask, Color};
    HICON Icon = CreateIconIndirect(&Info);
    DeleteObject(Color);
    DeleteObject(Mask);
    return Icon;
}

std::unique_ptr<TBitmap> AsBitmap(const TGraphic& Graphic) {
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->Assign(&Graphic);
    return Bitmap;
}

// A private folder for the file tests, removed afterwards.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t Temp[MAX_PATH];
        GetTempPathW(MAX_PATH, Temp);
        FFolder = std::filesystem::path(Temp) / (L"tav-pictures-" + std::to_wstring(GetCurrentProcessId()));
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder);
    }
    void TearDown() override { std::filesystem::remove_all(FFolder); }
    std::wstring Write(const std::wstring& Name, const std::vector<uint8_t>& Bytes) {
        const std::wstring Path = (FFolder / Name).wstring();
        TMemoryStream Stream(Bytes);
        Stream.SaveToFile(Path);
        return Path;
    }
    std::filesystem::path FFolder;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
TEST(Png, LoadsWithItsAlpha) {
    const std::vector<uint8_t> Bytes = MakeAlphaPng();
    TPngImage Png;
    TMemoryStream Stream(Bytes);
    Png.LoadFromStream(Stream);
    EXPECT_EQ(Png.Width(), 4);
    EXPECT_EQ(Png.Height(), 3);
    EXPECT_EQ(Png.ColorType(), 6);
    EXPECT_EQ(Png.BitDepth(), 8);
    EXPECT_EQ(Png.TransparencyMode(), TPngTransparencyMode::ptmPartial);
    EXPECT_TRUE(Png.SupportsPartialTransparency());
    EXPECT_TRUE(Png.Transparent());

    const auto StraightOwner = AsBitmap(Png);
    const TBitmap& Straight = *StraightOwner;
    ASSERT_EQ(Straight.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(Straight.AlphaFormat(), TAlphaFormat::afDefined);
    const TPixel Red = PixelAt(Straight, 1, 0), Green = PixelAt(Straight, 2, 1), Clear = PixelAt(Straight, 3, 2);
    EXPECT_TRUE(Red.R == 255 && Red.G == 0 && Red.A == 255);
    EXPECT_TRUE(Near(Green.G, 255) && Green.R == 0 && Green.A == 128) << Green.G << " " << Green.A;
    EXPECT_EQ(Clear.A, 0);

    // Drawn on white: the half-transparent row blends, the transparent row leaves white.
    TBitmap Dest(4, 3, TPixelFormat::pf24bit);
    Fill(Dest, clWhite);
    Dest.Canvas().Draw(0, 0, &Png);
    EXPECT_EQ(Dest.Canvas().Pixels(0, 0), clRed);
    const TPixel Blend = PixelAt(Dest, 0, 1);
    EXPECT_TRUE(Near(Blend.G, 255) && Near(Blend.R, 127) && Near(Blend.B, 127)) << Blend.R;
    EXPECT_EQ(Dest.Canvas().Pixels(0, 2), clWhite);
}

TEST(Png, SavesTheBytesItLoaded) {
    const std::vector<uint8_t> Bytes = MakeAlphaPng();
    TPngImage Png;
    Png.LoadFromBytes(Bytes);
    TMemoryStream Out;
    Png.SaveToStream(Out);
    EXPECT_EQ(Out.Bytes(), Bytes);
}

TEST(Png, ForeignOrDamagedDataKeepsThePicture) {
    TPngImage Png;
    Png.LoadFromBytes(MakeAlphaPng());
    std::vector<uint8_t> Truncated = MakeAlphaPng();
    Truncated.resize(30);
    for (const auto& Bad : {MakeTwoFrameGif(), Truncated, std::vector<uint8_t>{1, 2, 3}}) {
        TMemoryStream Stream(Bad);
        EXPECT_THROW(Png.LoadFromStream(Stream), EInvalidGraphic);
        EXPECT_EQ(Png.Width(), 4);
    }
}

// Data whose header is sound but whose pixel data is cut short or garbled is refused when it is loaded, not
// later when it is drawn (from inside a paint, where nobody can catch it).
TEST(Png, DamagedPixelDataIsRefusedAtLoad) {
    // A larger picture, so that the pixel data spans many bytes.
    TBitmap Source(64, 64, TPixelFormat::pf24bit);
    for (int Y = 0; Y < 64; ++Y)
        for (int X = 0; X < 64; ++X)
            TestSupport::SetPixelAt(Source, X, Y, {(X * 37 + Y * 11) & 255, (X * Y) & 255, (X ^ Y) * 4 & 255, 255});
    TPngImage Good;
    Good.Assign(&Source);
    const std::vector<uint8_t> Bytes = Good.Data();
    ASSERT_GT(Bytes.size(), 200u);
    std::vector<uint8_t> Cut(Bytes.begin(), Bytes.begin() + Bytes.size() / 2);
    std::vector<uint8_t> Garbled = Bytes;
    for (size_t i = 60; i < Garbled.size() - 20; ++i)
        Garbled[i] = uint8_t(Garbled[i] * 7 + 3);
    for (const auto& Bad : {Cut, Garbled}) {
        TPngImage Png;
        Png.LoadFromBytes(MakeAlphaPng());
        bool Refused = false;
        try {
            Png.LoadFromBytes(Bad);
        } catch (const EInvalidGraphic&) {
            Refused = true;
        }
        EXPECT_TRUE(Refused);
        TBitmap Dest(4, 4, TPixelFormat::pf24bit);
        EXPECT_NO_THROW(Dest.Canvas().Draw(0, 0, &Png));
    }
}

TEST(Png, EncodesABitmapWithAlpha) {
    TBitmap Source(2, 1, TPixelFormat::pf32bit);
    auto* Row = static_cast<uint8_t*>(Source.ScanLine(0));
    const uint8_t Pixels[8] = {0, 0, 255, 255, 255, 0, 0, 64};  // opaque red, quarter-opaque blue
    std::memcpy(Row, Pixels, 8);
    Source.SetAlphaFormat(TAlphaFormat::afDefined);
    TPngImage Png;
    Png.Assign(&Source);
    ASSERT_FALSE(Png.Empty());
    EXPECT_EQ(Png.Data()[1], 'P');
    const auto BackOwner = AsBitmap(Png);
    const TBitmap& Back = *BackOwner;
    const TPixel Blue = PixelAt(Back, 1, 0);
    EXPECT_EQ(Blue.A, 64);
    EXPECT_TRUE(Near(Blue.B, 255, 4)) << Blue.B;
    EXPECT_EQ(PixelAt(Back, 0, 0).R, 255);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(Gif, ReportsFramesDelaysAndLoops) {
    TGifImage Gif;
    Gif.LoadFromBytes(MakeTwoFrameGif());
    EXPECT_EQ(Gif.Width(), 2);
    ASSERT_EQ(Gif.FrameCount(), 2);
    EXPECT_EQ(Gif.FrameDelay(0), 100);
    EXPECT_EQ(Gif.FrameDelay(1), 250);
    EXPECT_EQ(Gif.LoopCount(), 3);
    EXPECT_THROW(Gif.FrameDelay(2), EInvalidGraphicOperation);
}

TEST(Gif, DrawsTheCurrentFrame) {
    TGifImage Gif;
    Gif.LoadFromBytes(MakeTwoFrameGif());
    TBitmap Dest(2, 2, TPixelFormat::pf24bit);
    Dest.Canvas().Draw(0, 0, &Gif);
    EXPECT_EQ(Dest.Canvas().Pixels(1, 1), clRed);
    Gif.SetCurrentFrame(1);
    Dest.Canvas().Draw(0, 0, &Gif);
    EXPECT_EQ(Dest.Canvas().Pixels(1, 1), clBlue);
    EXPECT_THROW(Gif.SetCurrentFrame(2), EInvalidGraphicOperation);
}

// Frames that cover part of the picture, or leave pixels transparent, are laid over what the frames before them
// left, as their disposal says; going back to the first frame shows it alone.
TEST(Gif, FramesAreComposedAsTheirDisposalSays) {
    const uint8_t R = 0, B = 1, G = 2, T = 3;
    struct TCase {
        const char* Name;
        std::vector<TGifFrame> Frames;
        TColor Last[4];  // the last frame's pixels (0, 0), (1, 0), (0, 1), (1, 1)
    } Cases[] = {
        {"kept",
         {{0, 0, 2, 2, {R, R, R, R}, 1}, {1, 1, 1, 1, {B}, 1}, {0, 0, 1, 1, {G}, 1}},
         {clLime, clRed, clRed, clBlue}},
        {"no disposal given",
         {{0, 0, 2, 2, {R, R, R, R}, 0}, {1, 1, 1, 1, {B}, 0}, {0, 0, 1, 1, {G}, 0}},
         {clLime, clRed, clRed, clBlue}},
        {"restored to the previous picture",
         {{0, 0, 2, 2, {R, R, R, R}, 1}, {1, 1, 1, 1, {B}, 3}, {0, 0, 1, 1, {G}, 1}},
         {clLime, clRed, clRed, clRed}},
        {"transparent pixels",
         {{0, 0, 2, 2, {R, R, R, B}, 1}, {0, 0, 2, 2, {G, T, T, T}, 1, T}},
         {clLime, clRed, clRed, clBlue}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TGifImage Gif;
        Gif.LoadFromBytes(MakeGif(2, 2, Case.Frames));
        ASSERT_EQ(Gif.FrameCount(), int(Case.Frames.size()));
        TBitmap Dest(2, 2, TPixelFormat::pf24bit);
        for (int F = 1; F < Gif.FrameCount(); ++F)
            Gif.SetCurrentFrame(F);
        Fill(Dest, clWhite);
        Dest.Canvas().Draw(0, 0, &Gif);
        for (int I = 0; I < 4; ++I)
            EXPECT_EQ(Dest.Canvas().Pixels(I % 2, I / 2), Case.Last[I]) << "pixel " << I;
        Gif.SetCurrentFrame(0);
        Fill(Dest, clWhite);
        Dest.Canvas().Draw(0, 0, &Gif);
        EXPECT_EQ(Dest.Canvas().Pixels(0, 0), clRed);
        EXPECT_EQ(Dest.Canvas().Pixels(1, 0), clRed);
    }
}

TEST(Gif, AdvancesThroughItsLoops) {
    TGifImage Gif;
    Gif.LoadFromBytes(MakeTwoFrameGif());
    int Changes = 0;
    Gif.SetOnChange([&](TObject*) { ++Changes; });

    // As the file says: three plays of two frames, so five steps and then the end.
    int Steps = 0;
    while (Gif.AdvanceFrame() && Steps < 100)
        ++Steps;
    EXPECT_EQ(Steps, 5);
    EXPECT_EQ(Gif.CurrentFrame(), 1);
    EXPECT_EQ(Changes, 0);

    Gif.ResetAnimation();
    Gif.SetAnimateLoop(TGifLoopMode::glOnce);
    EXPECT_TRUE(Gif.AdvanceFrame());
    EXPECT_FALSE(Gif.AdvanceFrame());

    Gif.ResetAnimation();
    Gif.SetAnimateLoop(TGifLoopMode::glEndless);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(Gif.AdvanceFrame());
    EXPECT_EQ(Gif.CurrentFrame(), 0);
}

TEST(Gif, IntervalFollowsTheSpeed) {
    TGifImage Gif;
    Gif.LoadFromBytes(MakeTwoFrameGif());
    EXPECT_EQ(Gif.CurrentFrameInterval(), 100);
    Gif.SetAnimationSpeed(200);
    EXPECT_EQ(Gif.CurrentFrameInterval(), 50);
    Gif.SetCurrentFrame(1);
    Gif.SetAnimationSpeed(50);
    EXPECT_EQ(Gif.CurrentFrameInterval(), 500);

    int Changes = 0;
    Gif.SetOnChange([&](TObject*) { ++Changes; });
    Gif.SetAnimate(true);
    Gif.SetAnimate(true);
    EXPECT_EQ(Changes, 1);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(Jpeg, EncodesAndDecodesABitmap) {
    TBitmap Source(16, 8, TPixelFormat::pf24bit);
    Fill(Source, MakeColor(200, 100, 50));
    TJpegImage Jpeg;
    Jpeg.SetCompressionQuality(95);
    Jpeg.Assign(&Source);
    ASSERT_FALSE(Jpeg.Empty());
    EXPECT_EQ(Jpeg.Data()[0], 0xFF);
    EXPECT_EQ(Jpeg.Data()[1], 0xD8);
    EXPECT_EQ(Jpeg.Width(), 16);
    EXPECT_FALSE(Jpeg.Transparent());
    const auto BackOwner = AsBitmap(Jpeg);
    const TBitmap& Back = *BackOwner;
    EXPECT_EQ(Back.PixelFormat(), TPixelFormat::pf24bit);
    const TPixel P = PixelAt(Back, 8, 4);
    EXPECT_TRUE(Near(P.R, 200, 8) && Near(P.G, 100, 8) && Near(P.B, 50, 8)) << P.R << "," << P.G << "," << P.B;
}

// ---------------------------------------------------------------------------------------------------------------
TEST(Icon, SavesAndLoadsWithThirtyTwoBitColour) {
    std::vector<uint8_t> Straight;
    TIcon Icon(MakeAlphaIcon(Straight));
    ASSERT_NE(Icon.Handle(), nullptr);
    EXPECT_EQ(Icon.Width(), 16);
    EXPECT_TRUE(Icon.Transparent());

    TMemoryStream File;
    Icon.SaveToStream(File);
    const std::vector<uint8_t>& Bytes = File.Bytes();
    ASSERT_GT(Bytes.size(), 22u + 40u);
    EXPECT_EQ(Bytes[2], 1);         // an icon file
    EXPECT_EQ(Bytes[4], 1);         // one image
    EXPECT_EQ(Bytes[6 + 6], 32);    // 32 bits per pixel
    EXPECT_EQ(Bytes[22 + 14], 32);  // in its header too

    File.SetPosition(0);
    TIcon Loaded;
    Loaded.LoadFromStream(File);
    ASSERT_EQ(Loaded.Width(), 16);
    ASSERT_EQ(Loaded.Height(), 16);
    const auto PixelsOwner = AsBitmap(Loaded);
    const TBitmap& Pixels = *PixelsOwner;
    EXPECT_EQ(Pixels.AlphaFormat(), TAlphaFormat::afDefined);
    for (auto [X, Y] : {std::pair{2, 2}, {12, 3}, {12, 12}}) {
        const uint8_t* Want = &Straight[(Y * 16 + X) * 4];
        const TPixel Got = PixelAt(Pixels, X, Y);
        EXPECT_EQ(Got.A, Want[3]) << X << "," << Y;
        if (Want[3] == 255) {
            EXPECT_TRUE(Got.B == Want[0] && Got.G == Want[1] && Got.R == Want[2]) << X << "," << Y;
        } else if (Want[3] > 0) {
            EXPECT_TRUE(Near(Got.R, Want[2], 3)) << Got.R;
        }
    }

    // A loaded icon writes its file back unchanged.
    TMemoryStream Again;
    Loaded.SaveToStream(Again);
    EXPECT_EQ(Again.Bytes(), Bytes);
}

TEST(Icon, DrawsWithItsAlpha) {
    std::vector<uint8_t> Straight;
    TIcon Icon(MakeAlphaIcon(Straight));
    TBitmap Dest(16, 16, TPixelFormat::pf24bit);
    Fill(Dest, clWhite);
    Dest.Canvas().Draw(0, 0, &Icon);
    EXPECT_EQ(Dest.Canvas().Pixels(2, 2), clBlue);
    EXPECT_EQ(Dest.Canvas().Pixels(12, 12), clWhite);
    const TPixel Half = PixelAt(Dest, 12, 3);  // 200 red at alpha 128 over white
    EXPECT_TRUE(Near(Half.R, 228, 3) && Near(Half.G, 127, 3)) << Half.R << "," << Half.G;
}

TEST(Icon, RefusesDamagedFiles) {
    TIcon Icon;
    const std::vector<uint8_t> Cases[] = {
        {0, 0, 2, 0, 1, 0},                                                            // a cursor file
        {0, 0, 1, 0, 0, 0},                                                            // no images
        {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0},  // data beyond the end
    };
    for (const auto& Bytes : Cases) {
        TMemoryStream Stream(Bytes);
        EXPECT_THROW(Icon.LoadFromStream(Stream), EInvalidGraphic);
        EXPECT_TRUE(Icon.Empty());
    }
}

// ---------------------------------------------------------------------------------------------------------------
TEST_F(PictureFiles, LoadFromFileChoosesByContentThenExtension) {
    TPicture Picture;
    Picture.LoadFromFile(Write(L"really-a-png.bmp", MakeAlphaPng()));
    EXPECT_NE(dynamic_cast<TPngImage*>(Picture.Graphic()), nullptr);
    Picture.LoadFromFile(Write(L"anim.GIF", MakeTwoFrameGif()));
    EXPECT_NE(dynamic_cast<TGifImage*>(Picture.Graphic()), nullptr);
    EXPECT_EQ(Picture.Width(), 2);

    // Unknown content falls back on the extension; that format then refuses the data.
    EXPECT_THROW(Picture.LoadFromFile(Write(L"broken.png", {1, 2, 3, 4})), EInvalidGraphic);
    EXPECT_NE(dynamic_cast<TGifImage*>(Picture.Graphic()), nullptr) << "a failed load keeps the picture";
    try {
        Picture.LoadFromFile(Write(L"notes.xyz", {1, 2, 3, 4}));
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& E) {
        EXPECT_EQ(E.Message(), L"Unknown picture file extension (.xyz)");
    }
}

TEST_F(PictureFiles, GraphicsSaveToFilesThatLoadBack) {
    std::vector<uint8_t> Straight;
    TIcon Icon(MakeAlphaIcon(Straight));
    const std::wstring Path = (FFolder / L"saved.ico").wstring();
    Icon.SaveToFile(Path);
    TPicture Picture;
    Picture.LoadFromFile(Path);
    ASSERT_NE(dynamic_cast<TIcon*>(Picture.Graphic()), nullptr);
    EXPECT_EQ(Picture.Width(), 16);
}

TEST(Picture, TellsWhenItsGraphicChanges) {
    TPicture Picture;
    int Changes = 0;
    Picture.SetOnChange([&](TObject*) { ++Changes; });
    TBitmap& Bitmap = Picture.Bitmap();
    EXPECT_EQ(Changes, 1);
    Bitmap.SetSize(3, 3);
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(&Picture.Bitmap(), &Bitmap) << "a bitmap stays the same bitmap";

    TPngImage Png;
    Png.LoadFromBytes(MakeAlphaPng());
    Picture.SetGraphic(&Png);
    EXPECT_EQ(Changes, 3);
    EXPECT_NE(Picture.Graphic(), &Png) << "the picture holds a copy";
    Png.SetTransparent(false);
    EXPECT_EQ(Changes, 3) << "the original is not watched";
    Picture.Graphic()->SetTransparent(false);
    EXPECT_EQ(Changes, 4);

    TPicture Copy;
    Copy.Assign(&Picture);
    ASSERT_NE(dynamic_cast<TPngImage*>(Copy.Graphic()), nullptr);
    EXPECT_EQ(static_cast<TPngImage*>(Copy.Graphic())->Data(), Png.Data());
    Picture.SetGraphic(nullptr);
    EXPECT_EQ(Picture.Graphic(), nullptr);
    EXPECT_EQ(Changes, 5);
}

TEST(Picture, FormDataKeepsTheKindOfGraphic) {
    TPicture Png, Bitmap, Empty;
    Png.LoadFromStream(*std::make_unique<TMemoryStream>(MakeAlphaPng()));
    Bitmap.Bitmap().SetSize(2, 2);
    Fill(Bitmap.Bitmap(), clNavy);
    for (TPicture* Source : {&Png, &Bitmap, &Empty}) {
        TMemoryStream Stream;
        Source->WriteData(Stream);
        Stream.SetPosition(0);
        TPicture Loaded;
        Loaded.ReadData(Stream);
        if (!Source->Graphic()) {
            EXPECT_EQ(Loaded.Graphic(), nullptr);
            continue;
        }
        ASSERT_NE(Loaded.Graphic(), nullptr);
        EXPECT_EQ(Loaded.Graphic()->ClassName(), Source->Graphic()->ClassName());
        EXPECT_EQ(Loaded.Width(), Source->Width());
    }
    TMemoryStream Unknown;
    Unknown.WriteBuffer("\x08TMystery", 9);
    Unknown.SetPosition(0);
    TPicture Loaded;
    EXPECT_THROW(Loaded.ReadData(Unknown), EInvalidGraphic);
}

TEST(Picture, AssignsIntoABitmap) {
    TPicture Picture;
    Picture.LoadFromStream(*std::make_unique<TMemoryStream>(MakeTwoFrameGif()));
    TBitmap Bitmap;
    Bitmap.Assign(&Picture);
    ASSERT_EQ(Bitmap.Width(), 2);
    EXPECT_EQ(Bitmap.Canvas().Pixels(0, 0), clRed);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(GdiPlusSessionLifetime, ImagesOutliveAShutdown) {
    auto Decoded = std::make_unique<TPngImage>();
    Decoded->LoadFromBytes(MakeAlphaPng());
    TBitmap Dest(4, 3, TPixelFormat::pf24bit);
    Dest.Canvas().Draw(0, 0, Decoded.get());  // decoded before the shutdown
    TGifImage Undecoded;
    Undecoded.LoadFromBytes(MakeTwoFrameGif());

    GdiPlusSession::Shutdown();
    EXPECT_FALSE(GdiPlusSession::Active());
    Fill(Dest, clWhite);
    Dest.Canvas().Draw(0, 0, Decoded.get());  // the decoded frame draws without GDI+
    EXPECT_EQ(Dest.Canvas().Pixels(0, 0), clRed);
    Decoded.reset();  // gives its GDI+ objects up without touching GDI+

    // A picture from the ended session is decoded again in a new one.
    Undecoded.SetCurrentFrame(1);
    Dest.Canvas().Draw(0, 0, &Undecoded);
    EXPECT_TRUE(GdiPlusSession::Active());
    EXPECT_EQ(Dest.Canvas().Pixels(1, 1), clBlue);
}

// ---------------------------------------------------------------------------------------------------------------
// Malformed pictures found by fuzzing (tests/fuzz/cases): each is refused with the picture's error, before anything
// large is allocated and without touching the picture that was there, or loads what it holds.
namespace {

std::vector<uint8_t> CaseFile(const std::wstring& Name) {
    TMemoryStream Stream;
    Stream.LoadFromFile(std::wstring(TAV_SOURCE_DIR) + L"\\tests\\fuzz\\cases\\" + Name);
    return Stream.Bytes();
}

// A square bitmap icon image (BITMAPINFOHEADER, 32-bit colour, mask), all opaque Colour (0xRRGGBB).
std::vector<uint8_t> IconBitmapImage(int Size, uint32_t Colour) {
    std::vector<uint8_t> Image(40, 0);
    auto Put32 = [&](size_t At, uint32_t V) { std::memcpy(&Image[At], &V, 4); };
    Put32(0, 40);
    Put32(4, uint32_t(Size));
    Put32(8, uint32_t(Size * 2));
    Image[12] = 1;   // planes
    Image[14] = 32;  // bits
    for (int i = 0; i < Size * Size; ++i)
        for (int b = 0; b < 4; ++b)
            Image.push_back(uint8_t(b == 3 ? 255 : Colour >> (8 * b)));
    Image.resize(Image.size() + size_t((Size + 31) / 32 * 4 * Size), 0);  // mask: all opaque
    return Image;
}

// An .ico file of the given images with their directory sizes.
std::vector<uint8_t> IconFile(const std::vector<std::pair<int, std::vector<uint8_t>>>& Images) {
    std::vector<uint8_t> File = {0, 0, 1, 0, uint8_t(Images.size()), 0};
    size_t Offset = 6 + 16 * Images.size();
    for (const auto& [Size, Bytes] : Images) {
        const uint32_t Length = uint32_t(Bytes.size()), At = uint32_t(Offset);
        const uint8_t Side = uint8_t(Size >= 256 ? 0 : Size);
        File.insert(File.end(), {Side, Side, 0, 0, 1, 0, 32, 0});
        for (uint32_t V : {Length, At})
            for (int b = 0; b < 4; ++b)
                File.push_back(uint8_t(V >> (8 * b)));
        Offset += Bytes.size();
    }
    for (const auto& Image : Images)
        File.insert(File.end(), Image.second.begin(), Image.second.end());
    return File;
}

}  // namespace

TEST(MalformedPictures, EveryCaseEndsAsExpected) {
    enum TOutcome { Refused, ListRefused, Loads };
    struct TCase {
        const wchar_t* File;
        TOutcome Outcome;
    } Cases[] = {
        {L"gif_no_colour_table.gif", Refused},
        {L"ico_huge_inner_width.ico", Refused},
        {L"jpeg_34464x59834.jpg", Refused},
        {L"png_chunk_length_wraps.png", Refused},
        {L"png_ends_in_empty_chunk_header.png", Refused},
        {L"bmp_rle8_16384x16384.bmp", Refused},
        {L"plist_4x_rle8_16384.bin", ListRefused},
        {L"png_16384x16384_gray1.png", Refused},
        {L"jpeg_8192x8192.jpg", Refused},
        {L"jpeg_damaged_reads_past_end.jpg", Refused},
        {L"ico_256png16_plus_16bmp.ico", Loads},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(Case.File)));
        const std::vector<uint8_t> Bytes = CaseFile(Case.File);
        ASSERT_FALSE(Bytes.empty());
        TMemoryStream Stream(Bytes);
        if (Case.Outcome == ListRefused) {
            Orvex::Classes::FXPictureList List(nullptr);
            List.AddNew(nullptr);
            EXPECT_THROW(List.ReadData(Stream), EReadError);
            EXPECT_EQ(List.Count(), 1);
            continue;
        }
        TPicture Picture;
        Picture.Bitmap().SetSize(2, 2);
        if (Case.Outcome == Refused) {
            try {
                Picture.LoadFromStream(Stream);
                ADD_FAILURE() << "loaded as " << Picture.Width() << " x " << Picture.Height();
            } catch (const EInvalidGraphic& E) {
                EXPECT_FALSE(E.Message().empty());
            }
            ASSERT_NE(dynamic_cast<TBitmap*>(Picture.Graphic()), nullptr) << "the picture as it was";
            EXPECT_EQ(Picture.Width(), 2);
            continue;
        }
        // The system may or may not turn the large PNG image into an icon; the bitmap image always serves.
        ASSERT_NO_THROW(Picture.LoadFromStream(Stream));
        ASSERT_NE(dynamic_cast<TIcon*>(Picture.Graphic()), nullptr);
        EXPECT_TRUE(Picture.Width() == 16 || Picture.Width() == 256) << Picture.Width();
        EXPECT_EQ(Picture.Height(), Picture.Width());
    }
}

// The best image comes first; one that no system turns into an icon (a PNG whose image data is noise, although its
// chunks are sound) gives way to the next, and a file with no usable image at all is refused.
TEST(Icon, FallsBackToTheNextUsableImage) {
    // A 32 x 32 PNG whose compressed data is noise.
    std::vector<uint8_t> NoisePng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto Chunk = [&](const char* Type, std::vector<uint8_t> Data) {
        const uint32_t Length = uint32_t(Data.size());
        for (int b = 3; b >= 0; --b)
            NoisePng.push_back(uint8_t(Length >> (8 * b)));
        NoisePng.insert(NoisePng.end(), Type, Type + 4);
        NoisePng.insert(NoisePng.end(), Data.begin(), Data.end());
        NoisePng.insert(NoisePng.end(), 4, 0);  // the check sum is not what this is about
    };
    Chunk("IHDR", {0, 0, 0, 32, 0, 0, 0, 32, 8, 6, 0, 0, 0});
    std::vector<uint8_t> Noise(200);
    for (size_t i = 0; i < Noise.size(); ++i)
        Noise[i] = uint8_t(i * 73 + 11);
    Chunk("IDAT", Noise);
    Chunk("IEND", {});

    TIcon Icon;
    TMemoryStream Both(IconFile({{32, NoisePng}, {16, IconBitmapImage(16, 0xFF0000)}}));
    Icon.LoadFromStream(Both);
    EXPECT_EQ(Icon.Width(), 16);
    TBitmap Dest(16, 16, TPixelFormat::pf24bit);
    Dest.Canvas().Draw(0, 0, &Icon);
    EXPECT_EQ(Dest.Canvas().Pixels(8, 8), clRed);

    TMemoryStream Alone(IconFile({{32, NoisePng}}));
    EXPECT_THROW(Icon.LoadFromStream(Alone), EInvalidGraphic);
    EXPECT_EQ(Icon.Width(), 16) << "a refused file keeps the icon";
}

// Stored data of any length that is cut short is a damaged picture, never a stream error or a half-read picture.
TEST(Picture, StoredDataCutShortIsADamagedPicture) {
    TPicture Source;
    Source.Bitmap().SetSize(3, 2);
    TMemoryStream Full;
    Source.WriteData(Full);
    for (size_t Size = 0; Size < Full.Bytes().size(); ++Size) {
        TMemoryStream Cut(std::vector<uint8_t>(Full.Bytes().begin(), Full.Bytes().begin() + Size));
        TPicture Loaded;
        Loaded.Bitmap().SetSize(5, 5);
        EXPECT_THROW(Loaded.ReadData(Cut), EInvalidGraphic) << Size;
        EXPECT_EQ(Loaded.Width(), 5) << Size;
    }
}

// A picture list's pictures are held to the ceiling on one decoded picture together, so a list cannot add many
// pictures that each fit into gigabytes.
TEST(PictureList, PicturesLargerTogetherThanTheCeilingAreRefused) {
    // A run-length bitmap of one colour: runs of 255 pixels and a line end for each row.
    auto RleBitmap = [](int Width, int Height) {
        std::vector<uint8_t> Row;
        for (int Left = Width; Left > 0; Left -= 255)
            Row.insert(Row.end(), {uint8_t(std::min(Left, 255)), 1});
        Row.insert(Row.end(), {0, 0});
        std::vector<uint8_t> Pixels;
        for (int Y = 0; Y < Height; ++Y)
            Pixels.insert(Pixels.end(), Row.begin(), Row.end());
        Pixels.insert(Pixels.end(), {0, 1});
        BITMAPFILEHEADER File{};
        BITMAPINFOHEADER Info{};
        File.bfType = 0x4D42;
        File.bfOffBits = sizeof(File) + sizeof(Info) + 2 * 4;
        File.bfSize = DWORD(File.bfOffBits + Pixels.size());
        Info.biSize = sizeof(Info);
        Info.biWidth = Width;
        Info.biHeight = Height;
        Info.biPlanes = 1;
        Info.biBitCount = 8;
        Info.biCompression = BI_RLE8;
        Info.biClrUsed = 2;
        std::vector<uint8_t> Bytes(File.bfSize, 0);
        std::memcpy(Bytes.data(), &File, sizeof(File));
        std::memcpy(Bytes.data() + sizeof(File), &Info, sizeof(Info));
        std::memset(Bytes.data() + sizeof(File) + sizeof(Info) + 4, 0xFF, 3);  // colour 1 white
        std::copy(Pixels.begin(), Pixels.end(), Bytes.begin() + File.bfOffBits);
        return Bytes;
    };
    auto ListOf = [](const std::vector<std::vector<uint8_t>>& Pictures) {
        std::vector<uint8_t> Bytes(4, 0);
        Bytes[0] = uint8_t(Pictures.size());
        for (const auto& Picture : Pictures) {
            const int64_t Length = int64_t(Picture.size());
            Bytes.insert(Bytes.end(), reinterpret_cast<const uint8_t*>(&Length),
                         reinterpret_cast<const uint8_t*>(&Length) + 8);
            Bytes.insert(Bytes.end(), Picture.begin(), Picture.end());
        }
        return Bytes;
    };
    using Platform::PictureFormats::MaxPicturePixels;
    // Two pictures of just over half the ceiling each.
    const int Width = 5000, Height = int(MaxPicturePixels / 2 / Width) + 1;
    const std::vector<uint8_t> Half = RleBitmap(Width, Height);
    {
        TPicture One;
        TMemoryStream Stream(Half);
        One.LoadFromStream(Stream);
        ASSERT_EQ(One.Width(), Width) << "each fits alone";
        EXPECT_EQ(One.Bitmap().Canvas().Pixels(Width - 1, 0), clWhite);
    }
    Orvex::Classes::FXPictureList List(nullptr);
    List.AddNew(nullptr);
    TMemoryStream Two(ListOf({Half, Half}));
    try {
        List.ReadData(Two);
        ADD_FAILURE() << "read without complaint";
    } catch (const EReadError& E) {
        EXPECT_NE(E.Message().find(L"larger together"), std::wstring::npos);
    }
    EXPECT_EQ(List.Count(), 1);

    const std::vector<uint8_t> Small = RleBitmap(300, 200);
    TMemoryStream Fits(ListOf({Half, Small}));
    List.ReadData(Fits);
    EXPECT_EQ(List.Count(), 2);
}
