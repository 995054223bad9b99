#pragma once
// Our own reading of picture files, over bytes only: what the PNG, GIF and JPEG headers and chunk streams say, the
// bitmap (DIB) decoder, and the icon directory. Pictures reach the program from outside (the user's wallpaper,
// stored forms and picture lists), and the system's decoders crash, hang or allocate gigabytes on some damaged
// files, so every file is read here first: what is cheap to check is checked before any system decoder or any
// pixel buffer sees it. Nothing here calls the system, and nothing reads outside the bytes it is given.
//
// The ceiling on decoded pictures: at most MaxPicturePixels pixels (40 million), and no side longer than
// MaxPictureSide. A picture is decoded whole before it is drawn, at 4 bytes a pixel in our frame and as much again
// or more inside the system's decoder, so 40 million pixels cost about half a gigabyte while they are decoded and
// 320 MB while they are kept. That still takes an 8K wallpaper (7,680 x 4,320 = 33.2 million), three 4K monitors
// side by side (11,520 x 2,160) or a 40-megapixel photo, and nothing the program shows needs more, since the blur
// material works on a copy reduced ten times in each direction. Above the ceiling, a file is refused before a pixel
// is allocated.
//
// The ceiling alone would still let a few hundred bytes claim 40 million pixels, which the decoders fill with
// nothing but cost the memory all the same. So each compressed format must also hold the data that its claim needs
// at the least, by the most its coding can give from one byte (see the checks below): a run-length bitmap two bytes
// for every 255 pixels, a PNG one byte of image data for every 1,032 bytes of pixels (the most deflate can expand),
// a JPEG one bit for every 8 x 8 block of its smallest component, a GIF frame the codes that its pixels need at the
// fewest. A picture of one colour comes close to these bounds, real pictures hold far more, and only damaged or
// made-up files fall below them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::PictureFormats {

inline constexpr uint64_t MaxPicturePixels = 40'000'000;
inline constexpr uint32_t MaxPictureSide = 65535;

// Whether a picture of this size may be decoded (both sides at least 1).
bool FitsPixelCeiling(uint64_t Width, uint64_t Height) noexcept;

// Why data is refused: a fixed English sentence, or nullptr when the data is accepted.
using TRefusal = const wchar_t*;

// ---------------------------------------------------------------------------------------------------------------
// PNG

// How much of a PNG may be transparent: nothing, whole pixels (a colour key or a palette of alphas 0 and 255), or
// partly (an alpha channel or graded palette alphas).
enum class TPngTransparencyMode : uint8_t { ptmNone, ptmBit, ptmPartial };

struct TPngInfo {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 0;
    // 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
    uint8_t ColorType = 0;
    bool Interlaced = false;
    TPngTransparencyMode Transparency = TPngTransparencyMode::ptmNone;
};

// Walks the chunk stream from the signature to the end chunk (IEND): every chunk lies inside the data with its
// length, type and check sum, the header (IHDR) comes first and is valid, a palette picture has its palette, there
// is image data (IDAT), and the picture is within the ceiling and its image data can hold it. Bytes after the end
// chunk are ignored.
TRefusal CheckPng(const uint8_t* Data, size_t Size, TPngInfo& Info);
bool IsPngSignature(const uint8_t* Data, size_t Size) noexcept;

// ---------------------------------------------------------------------------------------------------------------
// GIF

struct TGifInfo {
    uint16_t Width = 0;  // the logical screen
    uint16_t Height = 0;
    int FrameCount = 0;
};

// Walks the blocks from the header to the trailer (or to the end of the data after a complete frame): every block
// lies inside the data, every frame has a colour table (its own or the file's), a valid code size and the data its
// pixels need at the least, and the screen and every frame are within the ceiling. At least one frame.
TRefusal CheckGif(const uint8_t* Data, size_t Size, TGifInfo& Info);

// ---------------------------------------------------------------------------------------------------------------
// JPEG

struct TJpegInfo {
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Components = 0;
    uint8_t FrameMarker = 0;  // 0xC0 baseline, 0xC2 progressive, ...
};

// Walks the marker segments from the start of image to the first frame header (SOFn): every segment lies inside the
// data, the frame names its size (no height left to a later DNL marker) and valid components, and the picture is
// within the ceiling and the file is long enough to code it.
TRefusal CheckJpeg(const uint8_t* Data, size_t Size, TJpegInfo& Info);

// ---------------------------------------------------------------------------------------------------------------
// Device-independent bitmaps (BMP files, bitmap resources, the clipboard's DIBs)

inline constexpr uint32_t DibRgb = 0;        // BI_RGB
inline constexpr uint32_t DibRle8 = 1;       // BI_RLE8
inline constexpr uint32_t DibRle4 = 2;       // BI_RLE4
inline constexpr uint32_t DibBitfields = 3;  // BI_BITFIELDS

struct TDibInfo {
    int Width = 0;
    int Height = 0;
    bool TopDown = false;
    uint16_t BitCount = 0;
    uint32_t Compression = DibRgb;
    uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha (bit fields)
    size_t TableOffset = 0;            // colour table, from the start of the DIB
    size_t TableEntries = 0;
    size_t EntrySize = 4;     // 3 in the old core format
    size_t PixelsOffset = 0;  // pixel data, from the start of the DIB
    size_t PixelBytes = 0;    // from there to the end of the data
    // What the picture decodes to: 32 bits when the file has 32 bits in the plain layout (its fourth byte kept as
    // it is), else 24 bits.
    bool Decodes32 = false;
};

// The header of a packed DIB (header, colour table, pixels). BitsOffset, when known (from a file header), is where
// the pixels start; a value that does not fit is ignored in favour of the position right after the colour table.
// Checks the size against the ceiling and, for uncompressed data, that every row is there; run-length data must
// hold at least two bytes for every 255 pixels (the most one run can give).
TRefusal ReadDibHeader(const uint8_t* Dib, size_t Size, size_t BitsOffset, TDibInfo& Info);
// A BMP file: its file header, then ReadDibHeader on the DIB that follows it (at offset BmpFileHeaderSize).
inline constexpr size_t BmpFileHeaderSize = 14;
TRefusal ReadBmpFile(const uint8_t* Data, size_t Size, TDibInfo& Info);

// Decodes the pixels that Info describes into Dest, top-down, 3 or 4 bytes a pixel (blue, green, red, and for
// Decodes32 the fourth byte as stored), rows Stride bytes apart. Dest holds Height rows of Stride bytes and is
// zero-filled by the caller: pixels that a run-length stream skips stay 0, and what its runs and moves put beyond the
// picture's edges is left out. A run-length stream that ends before its end marker without reaching its last row is
// refused as cut short.
TRefusal DecodeDib(const uint8_t* Dib, size_t Size, const TDibInfo& Info, uint8_t* Dest, size_t Stride);

// ---------------------------------------------------------------------------------------------------------------
// Icons (.ico files)

struct TIconImage {
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    bool Png = false;
    size_t Offset = 0;  // the image's bytes in the file
    size_t Size = 0;
};

// The usable images of an icon file, best first: the largest, and the deepest colour among equal sizes. An image is
// usable when it lies inside the file and its own header agrees with its directory entry (a directory size of 0
// stands for 256 or more) and with its bytes: a PNG passes CheckPng, a bitmap has a valid header, colour table,
// colour bits and mask inside the image. Refused when the file is no icon file or no image is usable.
TRefusal ReadIconDirectory(const uint8_t* Data, size_t Size, std::vector<TIconImage>& Images);

}  // namespace Platform::PictureFormats
