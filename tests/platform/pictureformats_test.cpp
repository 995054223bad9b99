// Our own reading of picture files (Platform.PictureFormats): the PNG, GIF and JPEG checks, the icon directory and
// the bitmap decoder, each on data placed at the very end of a readable page, so that a read past the end crashes the
// test instead of passing unseen. The bitmap decoder is compared with the system's own (SetDIBits).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform.PictureFormats.h"

using namespace Platform::PictureFormats;

namespace {

using TBytes = std::vector<uint8_t>;

// The bytes at the end of a readable region that is followed by a page that cannot be read.
class TGuarded {
public:
    explicit TGuarded(const TBytes& Bytes) {
        SYSTEM_INFO System{};
        ::GetSystemInfo(&System);
        const size_t Page = System.dwPageSize;
        FReadable = (Bytes.size() + Page - 1) / Page * Page + Page;
        FBase =
            static_cast<uint8_t*>(::VirtualAlloc(nullptr, FReadable + Page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD Old = 0;
        ::VirtualProtect(FBase + FReadable, Page, PAGE_NOACCESS, &Old);
        FData = FBase + FReadable - Bytes.size();
        if (!Bytes.empty())
            std::memcpy(FData, Bytes.data(), Bytes.size());
        FSize = Bytes.size();
    }
    ~TGuarded() { ::VirtualFree(FBase, 0, MEM_RELEASE); }
    TGuarded(const TGuarded&) = delete;
    TGuarded& operator=(const TGuarded&) = delete;
    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }

private:
    uint8_t* FBase = nullptr;
    uint8_t* FData = nullptr;
    size_t FReadable = 0;
    size_t FSize = 0;
};

void Append(TBytes& B, const TBytes& More) {
    B.insert(B.end(), More.begin(), More.end());
}
TBytes Be32(uint32_t V) {
    return {uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)};
}
TBytes Le32(uint32_t V) {
    return {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
}
TBytes Le16(uint32_t V) {
    return {uint8_t(V), uint8_t(V >> 8)};
}

// ---------------------------------------------------------------------------------------------------------------
// PNG: chunks put together as given; the check sums are not what the checks are about.

struct TChunk {
    std::string Type;
    TBytes Data;
};

TBytes Png(const std::vector<TChunk>& Chunks) {
    TBytes B = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const TChunk& C : Chunks) {
        Append(B, Be32(uint32_t(C.Data.size())));
        B.insert(B.end(), C.Type.begin(), C.Type.end());
        Append(B, C.Data);
        Append(B, {0, 0, 0, 0});
    }
    return B;
}
TChunk Header(uint32_t W, uint32_t H, uint8_t Depth = 8, uint8_t ColorType = 6, uint8_t Interlace = 0) {
    TBytes D = Be32(W);
    Append(D, Be32(H));
    Append(D, {Depth, ColorType, 0, 0, Interlace});
    return {"IHDR", D};
}
TChunk Idat(size_t Bytes = 10) {
    return {"IDAT", TBytes(Bytes, 0x55)};
}
const TChunk End = {"IEND", {}};

TRefusal CheckPngGuarded(const TBytes& Bytes, TPngInfo& Info) {
    TGuarded G(Bytes);
    return CheckPng(G.Data(), G.Size(), Info);
}

}  // namespace

TEST(PngCheck, WalksTheChunksToTheEndChunk) {
    TBytes EndsInEmptyHeader = Png({Header(3, 2)});
    Append(EndsInEmptyHeader, {0, 0, 0, 0, 't', 'E', 'X', 't'});
    TBytes WrappingLength = Png({Header(3, 2), Idat()});
    Append(WrappingLength, Be32(0xFFFFFFC4));
    Append(WrappingLength, TBytes(40, 0));
    TBytes PastTheEnd = Png({Header(3, 2), Idat(), End});
    PastTheEnd[8 + 25 + 3] = 200;  // the image data chunk's length, far beyond what follows
    TBytes AfterTheEnd = Png({Header(3, 2), Idat(), End});
    Append(AfterTheEnd, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    struct TCase {
        const char* Name;
        TBytes Bytes;
        bool Accepted;
    } Cases[] = {
        {"whole", Png({Header(3, 2), {"tEXt", {'a', 0, 'b'}}, Idat(), Idat(), End}), true},
        {"anything after the end chunk", AfterTheEnd, true},
        {"no end chunk", Png({Header(3, 2), Idat()}), false},
        {"ends in an empty chunk header", EndsInEmptyHeader, false},
        {"a chunk length that wraps", WrappingLength, false},
        {"a chunk past the end of the data", PastTheEnd, false},
        {"only the signature", Png({}), false},
        {"header not first", Png({Idat(), Header(3, 2), End}), false},
        {"a second header", Png({Header(3, 2), Header(3, 2), Idat(), End}), false},
        {"a chunk type that is no name", Png({Header(3, 2), {"ID4T", {}}, Idat(), End}), false},
        {"no image data", Png({Header(3, 2), End}), false},
        {"a palette picture without palette", Png({Header(3, 2, 8, 3), Idat(), End}), false},
        {"a palette picture with palette", Png({Header(3, 2, 8, 3), {"PLTE", TBytes(6, 9)}, Idat(), End}), true},
        {"a palette of no whole colours", Png({Header(3, 2, 8, 3), {"PLTE", TBytes(7, 9)}, Idat(), End}), false},
        {"width 0", Png({Header(0, 2), Idat(), End}), false},
        {"16-bit palette", Png({Header(3, 2, 16, 3), {"PLTE", TBytes(6, 9)}, Idat(), End}), false},
        {"2-bit RGB", Png({Header(3, 2, 2, 2), Idat(), End}), false},
        {"colour type 5", Png({Header(3, 2, 8, 5), Idat(), End}), false},
        {"1-bit grey", Png({Header(3, 2, 1, 0), Idat(), End}), true},
        {"16-bit grey with alpha, interlaced", Png({Header(3, 2, 16, 4, 1), Idat(), End}), true},
        {"interlace method 2", Png({Header(3, 2, 8, 6, 2), Idat(), End}), false},
    };
    for (const TCase& C : Cases) {
        TPngInfo Info;
        EXPECT_EQ(CheckPngGuarded(C.Bytes, Info) == nullptr, C.Accepted) << C.Name;
    }
    TPngInfo Info;
    ASSERT_EQ(CheckPngGuarded(Png({Header(300, 20, 16, 4, 1), Idat(100), End}), Info), nullptr);
    EXPECT_EQ(Info.Width, 300u);
    EXPECT_EQ(Info.Height, 20u);
    EXPECT_EQ(Info.BitDepth, 16);
    EXPECT_EQ(Info.ColorType, 4);
    EXPECT_TRUE(Info.Interlaced);
}

TEST(PngCheck, TellsTheTransparency) {
    struct TCase {
        const char* Name;
        TBytes Bytes;
        TPngTransparencyMode Mode;
    } Cases[] = {
        {"RGB", Png({Header(2, 2, 8, 2), Idat(), End}), TPngTransparencyMode::ptmNone},
        {"RGB with a colour key", Png({Header(2, 2, 8, 2), {"tRNS", TBytes(6, 1)}, Idat(), End}),
         TPngTransparencyMode::ptmBit},
        {"palette of alphas 0 and 255",
         Png({Header(2, 2, 8, 3), {"PLTE", TBytes(6, 1)}, {"tRNS", {0, 255}}, Idat(), End}),
         TPngTransparencyMode::ptmBit},
        {"palette with a graded alpha",
         Png({Header(2, 2, 8, 3), {"PLTE", TBytes(6, 1)}, {"tRNS", {0, 128}}, Idat(), End}),
         TPngTransparencyMode::ptmPartial},
        {"a transparency chunk after the image data counts for nothing",
         Png({Header(2, 2, 8, 2), Idat(), {"tRNS", TBytes(6, 1)}, End}), TPngTransparencyMode::ptmNone},
        {"grey with alpha", Png({Header(2, 2, 8, 4), Idat(), End}), TPngTransparencyMode::ptmPartial},
        {"RGB with alpha", Png({Header(2, 2, 8, 6), Idat(), End}), TPngTransparencyMode::ptmPartial},
    };
    for (const TCase& C : Cases) {
        TPngInfo Info;
        ASSERT_EQ(CheckPngGuarded(C.Bytes, Info), nullptr) << C.Name;
        EXPECT_EQ(Info.Transparency, C.Mode) << C.Name;
    }
}

// The ceiling holds on the size alone; below it, the image data must be able to hold the pixels (deflate gives at
// most 1,032 bytes of one).
TEST(PngCheck, HoldsTheSizeToTheCeilingAndTheImageData) {
    const uint64_t Grey1Bytes = 8000ull * 5000 / 8;  // 40 million one-bit pixels
    const size_t Enough = size_t((Grey1Bytes + 1031) / 1032);
    struct TCase {
        const char* Name;
        TBytes Bytes;
        bool Accepted;
    } Cases[] = {
        {"at the ceiling", Png({Header(8000, 5000, 1, 0), Idat(Enough), End}), true},
        {"one row above it", Png({Header(8000, 5001, 1, 0), Idat(Enough + 10), End}), false},
        {"a side above 65,535", Png({Header(65536, 1, 1, 0), Idat(100), End}), false},
        {"the largest sizes a header can give", Png({Header(0x7FFFFFFF, 0x7FFFFFFF, 1, 0), Idat(), End}), false},
        {"a byte too little image data", Png({Header(8000, 5000, 1, 0), Idat(Enough - 1), End}), false},
        {"the data spread over chunks",
         Png({Header(8000, 5000, 1, 0), Idat(Enough / 2), Idat(Enough - Enough / 2), End}), true},
    };
    for (const TCase& C : Cases) {
        TPngInfo Info;
        EXPECT_EQ(CheckPngGuarded(C.Bytes, Info) == nullptr, C.Accepted) << C.Name;
    }
}

// ---------------------------------------------------------------------------------------------------------------
namespace {

// A GIF89a of Width x Height with a global table (unless not asked for) and the given blocks after it.
TBytes Gif(int Width, int Height, bool GlobalTable, const TBytes& Blocks) {
    TBytes B = {'G', 'I', 'F', '8', '9', 'a'};
    Append(B, Le16(uint32_t(Width)));
    Append(B, Le16(uint32_t(Height)));
    Append(B, {uint8_t(GlobalTable ? 0x80 : 0), 0, 0});
    if (GlobalTable)
        Append(B, TBytes(6, 0x33));  // two colours
    Append(B, Blocks);
    return B;
}

// One frame: descriptor, optional local table of two colours, code size and DataBytes bytes of data in sub-blocks.
TBytes Frame(int Left, int Top, int W, int H, bool LocalTable, size_t DataBytes, uint8_t CodeSize = 2) {
    TBytes B = {0x2C};
    for (int V : {Left, Top, W, H})
        Append(B, Le16(uint32_t(V)));
    B.push_back(LocalTable ? 0x80 : 0);
    if (LocalTable)
        Append(B, TBytes(6, 0x44));
    B.push_back(CodeSize);
    while (DataBytes > 0) {
        const size_t Block = std::min<size_t>(DataBytes, 255);
        B.push_back(uint8_t(Block));
        Append(B, TBytes(Block, 0x5A));
        DataBytes -= Block;
    }
    B.push_back(0);
    return B;
}

const TBytes Trailer = {0x3B};

TBytes Join(std::initializer_list<TBytes> Parts) {
    TBytes B;
    for (const TBytes& P : Parts)
        Append(B, P);
    return B;
}

}  // namespace

TEST(GifCheck, WalksTheBlocksAndWantsAColourTableForEveryFrame) {
    const TBytes Extension = {0x21, 0xF9, 4, 0, 10, 0, 0, 0};
    TBytes CutFrame = Gif(4, 4, true, Frame(0, 0, 4, 4, false, 10));
    CutFrame.resize(CutFrame.size() - 3);
    struct TCase {
        const char* Name;
        TBytes Bytes;
        bool Accepted;
    } Cases[] = {
        {"two frames",
         Gif(4, 4, true, Join({Extension, Frame(0, 0, 4, 4, false, 10), Frame(1, 1, 2, 2, true, 4), Trailer})), true},
        {"no trailer", Gif(4, 4, true, Frame(0, 0, 4, 4, false, 10)), true},
        {"bytes of no block after a frame", Gif(4, 4, true, Join({Frame(0, 0, 4, 4, false, 10), {7, 7, 7}})), true},
        {"no colour table at all", Gif(1, 1, false, Join({Frame(0, 0, 1, 1, false, 2), Trailer})), false},
        {"a local table only", Gif(1, 1, false, Join({Frame(0, 0, 1, 1, true, 2), Trailer})), true},
        {"one frame of two without a table",
         Gif(2, 2, false, Join({Frame(0, 0, 2, 2, true, 4), Frame(0, 0, 2, 2, false, 4), Trailer})), false},
        {"no frame", Gif(4, 4, true, Join({Extension, Trailer})), false},
        {"a screen of no size", Gif(0, 4, true, Join({Frame(0, 0, 4, 4, false, 10), Trailer})), false},
        {"a frame of no size", Gif(4, 4, true, Join({Frame(0, 0, 0, 4, false, 10), Trailer})), false},
        {"a frame cut short", CutFrame, false},
        {"an extension cut short", Gif(4, 4, true, {0x21, 0xF9, 4, 0, 10}), false},
        {"a table cut short", Gif(4, 4, true, {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0x87, 1, 2, 3}), false},
        {"an unknown block first", Gif(4, 4, true, Join({{0x99}, Frame(0, 0, 4, 4, false, 10)})), false},
        {"code size 1", Gif(4, 4, true, Join({Frame(0, 0, 4, 4, false, 10, 1), Trailer})), false},
        {"code size 9", Gif(4, 4, true, Join({Frame(0, 0, 4, 4, false, 10, 9), Trailer})), false},
    };
    for (const TCase& C : Cases) {
        TGuarded G(C.Bytes);
        TGifInfo Info;
        EXPECT_EQ(CheckGif(G.Data(), G.Size(), Info) == nullptr, C.Accepted) << C.Name;
    }
    TGifInfo Info;
    const TBytes Two = Gif(4, 3, true, Join({Frame(0, 0, 4, 3, false, 10), Frame(1, 1, 2, 2, true, 4), Trailer}));
    ASSERT_EQ(CheckGif(Two.data(), Two.size(), Info), nullptr);
    EXPECT_EQ(Info.Width, 4);
    EXPECT_EQ(Info.Height, 3);
    EXPECT_EQ(Info.FrameCount, 2);
}

// The screen and the frames are held to the ceiling, and a frame to the pixels its codes can give at the most: with
// 3-bit codes, 3 bytes are 8 codes, and the k-th code gives at most k pixels, so 36 pixels in all.
TEST(GifCheck, HoldsScreenAndFramesToTheCeilingAndTheirData) {
    struct TCase {
        const char* Name;
        TBytes Bytes;
        bool Accepted;
    } Cases[] = {
        {"36 pixels from 3 bytes", Gif(6, 6, true, Frame(0, 0, 6, 6, false, 3)), true},
        {"37 pixels from 3 bytes", Gif(37, 1, true, Frame(0, 0, 37, 1, false, 3)), false},
        {"a screen above the ceiling", Gif(65535, 65535, true, Frame(0, 0, 1, 1, false, 3)), false},
        {"a frame that reaches beyond the ceiling", Gif(8000, 5000, true, Frame(0, 1, 8000, 5000, false, 30000)),
         false},
        {"a frame at the ceiling", Gif(8000, 5000, true, Frame(0, 0, 8000, 5000, false, 30000)), true},
    };
    for (const TCase& C : Cases) {
        TGuarded G(C.Bytes);
        TGifInfo Info;
        EXPECT_EQ(CheckGif(G.Data(), G.Size(), Info) == nullptr, C.Accepted) << C.Name;
    }
}

// ---------------------------------------------------------------------------------------------------------------
namespace {

TBytes Segment(uint8_t Marker, const TBytes& Data) {
    TBytes B = {0xFF, Marker, uint8_t((Data.size() + 2) >> 8), uint8_t(Data.size() + 2)};
    Append(B, Data);
    return B;
}

// A frame header: 8-bit samples, the size, and components of the given sampling factors (0xHV) and table 0.
TBytes Sof(uint16_t W, uint16_t H, std::vector<uint8_t> Sampling, uint8_t Marker = 0xC0) {
    TBytes D = {8, uint8_t(H >> 8), uint8_t(H), uint8_t(W >> 8), uint8_t(W), uint8_t(Sampling.size())};
    for (size_t c = 0; c < Sampling.size(); ++c)
        Append(D, {uint8_t(c + 1), Sampling[c], 0});
    return Segment(Marker, D);
}

TBytes Jpeg(std::initializer_list<TBytes> Parts, size_t Padding = 16) {
    TBytes B = {0xFF, 0xD8};
    Append(B, Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    for (const TBytes& P : Parts)
        Append(B, P);
    Append(B, Segment(0xDA, {1, 1, 0, 0, 63, 0}));
    Append(B, TBytes(Padding, 0x12));
    Append(B, {0xFF, 0xD9});
    return B;
}

}  // namespace

TEST(JpegCheck, ReadsTheFrameHeader) {
    TBytes Junk = Jpeg({Sof(16, 8, {0x11})});
    Junk.insert(Junk.begin() + 2 + 18, {0x00, 0x17, 0xFF, 0xFF});  // after the first segment: stray bytes, fill bytes
    TBytes CutSegment = {0xFF, 0xD8};
    Append(CutSegment, Segment(0xE0, TBytes(20, 1)));
    CutSegment.resize(CutSegment.size() - 5);
    struct TCase {
        const char* Name;
        TBytes Bytes;
        bool Accepted;
    } Cases[] = {
        {"baseline", Jpeg({Segment(0xDB, TBytes(65, 1)), Sof(16, 8, {0x22, 0x11, 0x11})}), true},
        {"progressive", Jpeg({Sof(16, 8, {0x11}, 0xC2)}), true},
        {"stray and fill bytes", Junk, true},
        {"image data before any frame header", Jpeg({}), false},
        {"the end before any frame header", {0xFF, 0xD8, 0xFF, 0xD9}, false},
        {"a segment cut short", CutSegment, false},
        {"a segment shorter than its length field", Jpeg({Segment(0xE1, {}), {0xFF, 0xE2, 0, 1}}), false},
        {"height left to a later marker", Jpeg({Sof(16, 0, {0x11})}), false},
        {"width 0", Jpeg({Sof(0, 8, {0x11})}), false},
        {"no component", Jpeg({Sof(16, 8, {})}), false},
        {"five components", Jpeg({Sof(16, 8, {0x11, 0x11, 0x11, 0x11, 0x11})}), false},
        {"sampling factor 0", Jpeg({Sof(16, 8, {0x10})}), false},
        {"sampling factor 5", Jpeg({Sof(16, 8, {0x51})}), false},
        {"a frame header longer than its components", Jpeg({Segment(0xC0, {8, 0, 8, 0, 16, 1, 1, 0x11, 0, 9})}), false},
        {"above the ceiling", Jpeg({Sof(59834, 34464, {0x22, 0x11, 0x11})}, 200000), false},
    };
    for (const TCase& C : Cases) {
        TGuarded G(C.Bytes);
        TJpegInfo Info;
        EXPECT_EQ(CheckJpeg(G.Data(), G.Size(), Info) == nullptr, C.Accepted) << C.Name;
    }
    const TBytes Colour = Jpeg({Sof(640, 480, {0x22, 0x11, 0x11}, 0xC2)}, 4000);
    TJpegInfo Info;
    ASSERT_EQ(CheckJpeg(Colour.data(), Colour.size(), Info), nullptr);
    EXPECT_EQ(Info.Width, 640);
    EXPECT_EQ(Info.Height, 480);
    EXPECT_EQ(Info.Components, 3);
    EXPECT_EQ(Info.FrameMarker, 0xC2);
}

// A file spends at least a bit on each 8 x 8 block of its smallest component: 2,000 x 1,000 grey pixels are 31,250
// blocks, which need 3,907 bytes; in colour with chroma at half size the chroma's 7,875 blocks need 985.
TEST(JpegCheck, WantsTheBytesItsBlocksNeed) {
    const TBytes Grey = Jpeg({Sof(2000, 1000, {0x11})}, 0);
    const size_t Frame = Grey.size();
    struct TCase {
        const char* Name;
        TBytes Bytes;
        bool Accepted;
    } Cases[] = {
        {"grey, a byte short", Jpeg({Sof(2000, 1000, {0x11})}, 3906 - Frame), false},
        {"grey, enough", Jpeg({Sof(2000, 1000, {0x11})}, 3907 - Frame), true},
        {"colour, a byte short", Jpeg({Sof(2000, 1000, {0x22, 0x11, 0x11})}, 984 - Frame - 6), false},
        {"colour, enough", Jpeg({Sof(2000, 1000, {0x22, 0x11, 0x11})}, 985 - Frame - 6), true},
    };
    for (const TCase& C : Cases) {
        TGuarded G(C.Bytes);
        TJpegInfo Info;
        EXPECT_EQ(CheckJpeg(G.Data(), G.Size(), Info) == nullptr, C.Accepted) << C.Name << " " << C.Bytes.size();
    }
}

// ---------------------------------------------------------------------------------------------------------------
namespace {

// A packed DIB with a BITMAPINFOHEADER: the header, Extra (bit fields or colours) and Pixels.
TBytes
Dib(int W, int H, int Bits, uint32_t Compression, const TBytes& Extra, const TBytes& Pixels, uint32_t ClrUsed = 0) {
    BITMAPINFOHEADER Info{};
    Info.biSize = sizeof(Info);
    Info.biWidth = W;
    Info.biHeight = H;
    Info.biPlanes = 1;
    Info.biBitCount = WORD(Bits);
    Info.biCompression = Compression;
    Info.biSizeImage = DWORD(Pixels.size());
    Info.biClrUsed = ClrUsed;
    TBytes B(sizeof(Info));
    std::memcpy(B.data(), &Info, sizeof(Info));
    Append(B, Extra);
    Append(B, Pixels);
    return B;
}

// Deterministic noise.
TBytes Noise(size_t N, uint32_t Seed) {
    TBytes B(N);
    for (size_t i = 0; i < N; ++i) {
        Seed = Seed * 1103515245u + 12345u;
        B[i] = uint8_t(Seed >> 16);
    }
    return B;
}

// A colour table of Entries entries.
TBytes Table(size_t Entries) {
    TBytes B = Noise(Entries * 4, 77);
    for (size_t i = 0; i < Entries; ++i)
        B[i * 4 + 3] = 0;
    return B;
}

size_t StrideOf(int W, int Bits) {
    return size_t((W * Bits + 31) / 32 * 4);
}

// The system's decoding of the DIB: SetDIBits into a zeroed 24-bit top-down section, rows as our decoder writes them.
TBytes SystemDecoding(const TBytes& Dib, int W, int H, size_t PixelsAt) {
    BITMAPINFO Target{};
    Target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Target.bmiHeader.biWidth = W;
    Target.bmiHeader.biHeight = -H;
    Target.bmiHeader.biPlanes = 1;
    Target.bmiHeader.biBitCount = 24;
    void* Bits = nullptr;
    HBITMAP Section = ::CreateDIBSection(nullptr, &Target, DIB_RGB_COLORS, &Bits, nullptr, 0);
    std::memset(Bits, 0, StrideOf(W, 24) * size_t(H));
    HDC DC = ::CreateCompatibleDC(nullptr);
    ::SetDIBits(DC, Section, 0, UINT(H), Dib.data() + PixelsAt, reinterpret_cast<const BITMAPINFO*>(Dib.data()),
                DIB_RGB_COLORS);
    ::GdiFlush();
    TBytes Out(StrideOf(W, 24) * size_t(H));
    std::memcpy(Out.data(), Bits, Out.size());
    ::DeleteDC(DC);
    ::DeleteObject(Section);
    return Out;
}

// Our decoding into rows of the same stride, 3 bytes a pixel (the fourth byte of 32-bit output left out).
TBytes OurDecoding(const TBytes& Dib, TRefusal& Problem) {
    TGuarded G(Dib);
    TDibInfo Info;
    Problem = ReadDibHeader(G.Data(), G.Size(), 0, Info);
    if (Problem)
        return {};
    const size_t Bpp = Info.Decodes32 ? 4 : 3;
    const size_t Stride = size_t(Info.Width) * Bpp + 5;  // any stride that holds a row
    TBytes Rows(Stride * size_t(Info.Height), 0);
    Problem = DecodeDib(G.Data(), G.Size(), Info, Rows.data(), Stride);
    TBytes Out(StrideOf(Info.Width, 24) * size_t(Info.Height), 0);
    for (int Y = 0; Y < Info.Height; ++Y)
        for (int X = 0; X < Info.Width; ++X)
            std::memcpy(&Out[size_t(Y) * StrideOf(Info.Width, 24) + size_t(X) * 3],
                        &Rows[size_t(Y) * Stride + size_t(X) * Bpp], 3);
    return Out;
}

// Run-length codes as given: count and value pairs, escapes.
TBytes Rle(std::initializer_list<uint8_t> Codes) {
    return TBytes(Codes);
}

}  // namespace

TEST(DibDecoder, DecodesEveryLayoutAsTheSystemDoes) {
    const int W = 13, H = 5;
    auto Rows = [&](int Bits) { return Noise(StrideOf(W, Bits) * H, uint32_t(Bits) * 31); };
    auto Fields = [](uint32_t R, uint32_t G, uint32_t B) {
        TBytes E = Le32(R);
        Append(E, Le32(G));
        Append(E, Le32(B));
        return E;
    };
    TBytes TopDown = Dib(W, -H, 24, BI_RGB, {}, Rows(24));
    struct TCase {
        const char* Name;
        TBytes Dib;
    } Cases[] = {
        {"1 bit", Dib(W, H, 1, BI_RGB, Table(2), Rows(1))},
        {"4 bits", Dib(W, H, 4, BI_RGB, Table(16), Rows(4))},
        {"8 bits", Dib(W, H, 8, BI_RGB, Table(256), Rows(8))},
        {"16 bits, 5-5-5", Dib(W, H, 16, BI_RGB, {}, Rows(16))},
        {"16 bits, 5-6-5 fields", Dib(W, H, 16, BI_BITFIELDS, Fields(0xF800, 0x07E0, 0x001F), Rows(16))},
        {"24 bits", Dib(W, H, 24, BI_RGB, {}, Rows(24))},
        {"24 bits, top-down", TopDown},
        {"32 bits", Dib(W, H, 32, BI_RGB, {}, Rows(32))},
        {"32 bits, fields in another order", Dib(W, H, 32, BI_BITFIELDS, Fields(0xFF, 0xFF00, 0xFF0000), Rows(32))},
        {"RLE8: runs, literals, line ends",
         Dib(W, H, 8, BI_RLE8, Table(8), Rle({5, 1, 0, 3, 2, 3, 4, 0, 5, 2, 0, 0,  // a run, an odd literal, a run
                                              0, 4, 7, 6, 5, 4, 9, 3, 0, 0,  // an even literal, a run to the row's end
                                              0, 2, 3, 1, 2, 6, 0, 0,        // a move right and up, then a run
                                              1, 7, 0, 1}),                  // a run, the end of the picture
             8)},
        {"RLE4: odd runs and literals",
         Dib(W, H, 4, BI_RLE4, Table(16),
             Rle({5,  0x12, 0, 3, 0x34, 0x50, 4,    0x67, 0,    0,        // runs of alternating nibbles
                  13, 0xAB, 0, 0, 0,    5,    0x12, 0x34, 0x50, 0, 0, 0,  // a whole row, a 5-nibble literal
                  0,  2,    2, 1, 3,    0xCD, 0,    1}),
             16)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto* Header = reinterpret_cast<const BITMAPINFOHEADER*>(C.Dib.data());
        const size_t Extra = Header->biCompression == BI_BITFIELDS ? 12 : 0;
        const size_t Colours =
            Header->biBitCount <= 8 ? (Header->biClrUsed ? Header->biClrUsed : 1u << Header->biBitCount) : 0;
        const size_t PixelsAt = sizeof(BITMAPINFOHEADER) + Extra + Colours * 4;
        TRefusal Problem = nullptr;
        const TBytes Ours = OurDecoding(C.Dib, Problem);
        ASSERT_EQ(Problem, nullptr) << testing::PrintToString(std::wstring(Problem ? Problem : L""));
        const int Height = Header->biHeight < 0 ? -Header->biHeight : Header->biHeight;
        const TBytes System = SystemDecoding(C.Dib, W, Height, PixelsAt);
        ASSERT_EQ(Ours.size(), System.size());
        for (size_t i = 0; i < Ours.size(); ++i)
            if (Ours[i] != System[i]) {
                const size_t Row = i / StrideOf(W, 24), Col = (i % StrideOf(W, 24)) / 3;
                FAIL() << "pixel " << Col << "," << Row << " byte " << i % 3 << ": ours " << int(Ours[i])
                       << ", the system's " << int(System[i]);
            }
    }
}

TEST(DibDecoder, RefusesHeadersThatCannotBeDecoded) {
    const TBytes Rgb = Noise(StrideOf(4, 24) * 3, 5);
    TBytes ShortRows = Dib(4, 3, 24, BI_RGB, {}, Rgb);
    ShortRows.pop_back();
    TBytes TableCut = Dib(4, 3, 8, BI_RGB, Table(256), {});
    TableCut.resize(sizeof(BITMAPINFOHEADER) + 255 * 4);
    // Two bytes for every 255 pixels at the least: a 255 x 4 picture needs 8 bytes of runs.
    const TBytes RunsEnough = {255, 1, 255, 1, 255, 1, 255, 1};
    struct TCase {
        const char* Name;
        TBytes Dib;
        bool Accepted;
    } Cases[] = {
        {"whole", Dib(4, 3, 24, BI_RGB, {}, Rgb), true},
        {"a byte of its rows missing", ShortRows, false},
        {"its colour table cut", TableCut, false},
        {"width 0", Dib(0, 3, 24, BI_RGB, {}, Rgb), false},
        {"height 0", Dib(4, 0, 24, BI_RGB, {}, Rgb), false},
        {"2 bits", Dib(4, 3, 2, BI_RGB, {}, Rgb), false},
        {"an embedded JPEG", Dib(4, 3, 24, BI_JPEG, {}, Rgb), false},
        {"a top-down run-length picture", Dib(255, -4, 8, BI_RLE8, Table(2), RunsEnough, 2), false},
        {"above the ceiling, with no pixels", Dib(8000, 5001, 8, BI_RLE8, Table(2), {0, 1}, 2), false},
        {"run-length data enough for its size", Dib(255, 4, 8, BI_RLE8, Table(2), RunsEnough, 2), true},
        {"run-length data a pixel short", Dib(256, 4, 8, BI_RLE8, Table(2), RunsEnough, 2), false},
        {"16,384 x 16,384 in two bytes", Dib(16384, 16384, 8, BI_RLE8, Table(2), {0, 1}, 2), false},
    };
    for (const TCase& C : Cases) {
        TGuarded G(C.Dib);
        TDibInfo Info;
        EXPECT_EQ(ReadDibHeader(G.Data(), G.Size(), 0, Info) == nullptr, C.Accepted) << C.Name;
    }
}

// A run-length stream may end (by its end marker, or its data running out) only once it reached its last row; what
// lies beyond the picture's edges is left out.
TEST(DibDecoder, RunLengthStreamsMustReachTheirLastRow) {
    struct TCase {
        const char* Name;
        TBytes Runs;
        bool Accepted;
    } Cases[] = {
        {"ends by its marker", {3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 1, 0, 0}, true},
        {"the data ends in the last row", {3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 0, 0}, true},
        {"the data ends in the first row", {3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1}, false},
        {"a literal longer than the data", {3, 1, 0, 0, 3, 1, 0, 0, 0, 200, 1, 1, 1, 1}, false},
        {"a move without its steps", {3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 3, 1, 0, 2}, false},
        {"runs past the right edge and moves past the top", {255, 1, 255, 1, 0, 2, 255, 255, 9, 1, 0, 0, 0, 1}, true},
    };
    for (const TCase& C : Cases) {
        const TBytes Bytes = Dib(3, 3, 8, BI_RLE8, Table(2), C.Runs, 2);
        TGuarded G(Bytes);
        TDibInfo Info;
        ASSERT_EQ(ReadDibHeader(G.Data(), G.Size(), 0, Info), nullptr) << C.Name;
        TBytes Rows(9 * 3, 0);
        EXPECT_EQ(DecodeDib(G.Data(), G.Size(), Info, Rows.data(), 9) == nullptr, C.Accepted) << C.Name;
    }
}

// ---------------------------------------------------------------------------------------------------------------
namespace {

// A bitmap icon image of W x H at Bits bits, its header claiming HeaderW x HeaderH (the height doubled for the mask
// unless told), with Cut bytes taken off its end.
TBytes IconBitmap(int W, int H, int Bits, int HeaderW = -1, int HeaderDoubleH = -1, size_t Cut = 0) {
    const size_t Colours = Bits <= 8 ? size_t(1) << Bits : 0;
    const size_t Size = 40 + Colours * 4 + StrideOf(W, Bits) * size_t(H) + StrideOf(W, 1) * size_t(H);
    TBytes B = Dib(HeaderW < 0 ? W : HeaderW, HeaderDoubleH < 0 ? 2 * H : HeaderDoubleH, Bits, BI_RGB, {},
                   TBytes(Size - 40, 0x11));
    B.resize(B.size() - Cut);
    return B;
}

// An icon file: each image with its directory width and height (0 for 256 and more) and its depth.
struct TIconEntry {
    uint8_t DirW, DirH;
    TBytes Image;
};
TBytes IconFile(const std::vector<TIconEntry>& Entries, uint16_t Type = 1) {
    TBytes B = {0, 0, uint8_t(Type), 0, uint8_t(Entries.size()), 0};
    size_t Offset = 6 + 16 * Entries.size();
    for (const TIconEntry& E : Entries) {
        Append(B, {E.DirW, E.DirH, 0, 0, 1, 0, 0, 0});
        Append(B, Le32(uint32_t(E.Image.size())));
        Append(B, Le32(uint32_t(Offset)));
        Offset += E.Image.size();
    }
    for (const TIconEntry& E : Entries)
        Append(B, E.Image);
    return B;
}

std::vector<TIconImage> Directory(const TBytes& File, TRefusal& Problem) {
    TGuarded G(File);
    std::vector<TIconImage> Images;
    Problem = ReadIconDirectory(G.Data(), G.Size(), Images);
    return Images;
}

}  // namespace

// An image is used only when its own header agrees with its directory entry and its bytes hold what the header says.
TEST(IconDirectory, UsesOnlyImagesWhoseHeadersAgree) {
    const TBytes Png16 = Png({Header(16, 16), Idat(), End});
    struct TCase {
        const char* Name;
        TBytes Image;
        uint8_t DirSide;
        bool Usable;
    } Cases[] = {
        {"32-bit bitmap", IconBitmap(16, 16, 32), 16, true},
        {"4-bit bitmap", IconBitmap(16, 16, 4), 16, true},
        {"a header width far beyond the entry's", IconBitmap(4, 4, 32, 0x08000004), 4, false},
        {"a header height not doubled", IconBitmap(16, 16, 32, 16, 16), 16, false},
        {"the mask cut by a byte", IconBitmap(16, 16, 32, -1, -1, 1), 16, false},
        {"256 pixels with a directory size of 0", IconBitmap(256, 256, 8), 0, true},
        {"255 pixels with a directory size of 0", IconBitmap(255, 255, 8), 0, false},
        {"a PNG image that agrees", Png16, 16, true},
        {"a PNG image of another size", Png16, 32, false},
        {"a damaged PNG image", Png({Header(16, 16), Idat()}), 16, false},
        {"an image beyond the ceiling", IconBitmap(1, 1, 32, 8000, 2 * 5001), 0, false},
    };
    for (const TCase& C : Cases) {
        TRefusal Problem = nullptr;
        const std::vector<TIconImage> Images = Directory(IconFile({{C.DirSide, C.DirSide, C.Image}}), Problem);
        EXPECT_EQ(Problem == nullptr, C.Usable) << C.Name;
        EXPECT_EQ(Images.size(), C.Usable ? 1u : 0u) << C.Name;
    }
    // One bad image among good ones costs only itself.
    TBytes Outside = IconFile({{16, 16, IconBitmap(16, 16, 32)}, {32, 32, IconBitmap(32, 32, 32)}});
    Outside[6 + 16 + 15] = 0xF0;  // the second image's offset, far beyond the file
    TRefusal Problem = nullptr;
    const std::vector<TIconImage> Images = Directory(Outside, Problem);
    EXPECT_EQ(Problem, nullptr);
    ASSERT_EQ(Images.size(), 1u);
    EXPECT_EQ(Images[0].Width, 16);
}

TEST(IconDirectory, PutsTheLargestAndDeepestImageFirst) {
    const TBytes File = IconFile({
        {16, 16, IconBitmap(16, 16, 32)},
        {32, 32, IconBitmap(32, 32, 8)},
        {48, 48, Png({Header(48, 48, 8, 3), {"PLTE", TBytes(6, 1)}, Idat(40), End})},
        {32, 32, IconBitmap(32, 32, 32)},
        {48, 48, Png({Header(48, 48, 16, 6), Idat(40), End})},
    });
    TRefusal Problem = nullptr;
    const std::vector<TIconImage> Images = Directory(File, Problem);
    ASSERT_EQ(Problem, nullptr);
    ASSERT_EQ(Images.size(), 5u);
    const int Expected[][3] = {{48, 64, 1}, {48, 8, 1}, {32, 32, 0}, {32, 8, 0}, {16, 32, 0}};
    for (size_t i = 0; i < Images.size(); ++i) {
        EXPECT_EQ(Images[i].Width, Expected[i][0]) << i;
        EXPECT_EQ(Images[i].BitCount, Expected[i][1]) << i;
        EXPECT_EQ(Images[i].Png, Expected[i][2] == 1) << i;
    }
    // Not an icon file at all.
    TRefusal Cursor = nullptr;
    Directory(IconFile({{16, 16, IconBitmap(16, 16, 32)}}, 2), Cursor);
    EXPECT_NE(Cursor, nullptr);
    TRefusal Empty = nullptr;
    Directory(IconFile({}), Empty);
    EXPECT_NE(Empty, nullptr);
}
