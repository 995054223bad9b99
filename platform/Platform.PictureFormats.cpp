#include "Platform.PictureFormats.h"

#include <algorithm>
#include <cstring>

namespace Platform::PictureFormats {

namespace {

uint32_t ReadU32BE(const uint8_t* P) {
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}
uint16_t ReadU16BE(const uint8_t* P) {
    return uint16_t(P[0] << 8 | P[1]);
}
uint32_t ReadU32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
uint16_t ReadU16(const uint8_t* P) {
    return uint16_t(P[0] | P[1] << 8);
}

bool IsLetter(uint8_t C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Samples a pixel has in each PNG colour type (0 for a type that does not exist).
unsigned PngChannels(uint8_t ColorType) {
    switch (ColorType) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 3:
            return 1;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 0;
    }
}

bool ValidPngDepth(uint8_t ColorType, uint8_t Depth) {
    switch (ColorType) {
        case 0:
            return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16;
        case 3:
            return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8;
        case 2:
        case 4:
        case 6:
            return Depth == 8 || Depth == 16;
        default:
            return false;
    }
}

// Deflate codes 258 bytes in two bits at the very best, so compressed data never stands for more than this many
// times its own size.
constexpr uint64_t DeflateMaxExpansion = 1032;

// A GIF frame's LZW codes are at least (code size + 1) bits wide, and the k-th code after a clear code stands for at
// most k pixels (each new table entry is one pixel longer than the one before it), never more than the 4,096 of a
// full table.
uint64_t MostGifPixels(uint64_t DataBytes, unsigned MinCodeSize) {
    const uint64_t Codes = DataBytes * 8 / (MinCodeSize + 1);
    constexpr uint64_t Full = 4096;
    if (Codes <= Full)
        return Codes * (Codes + 1) / 2;
    return Full * (Full + 1) / 2 + (Codes - Full) * Full;
}

bool IsJpegFrameMarker(uint8_t M) {
    return M >= 0xC0 && M <= 0xCF && M != 0xC4 && M != 0xC8 && M != 0xCC;
}

}  // namespace

bool FitsPixelCeiling(uint64_t Width, uint64_t Height) noexcept {
    return Width >= 1 && Height >= 1 && Width <= MaxPictureSide && Height <= MaxPictureSide &&
           Width * Height <= MaxPicturePixels;
}

// ---------------------------------------------------------------------------------------------------------------
bool IsPngSignature(const uint8_t* Data, size_t Size) noexcept {
    return Data && Size >= sizeof(PngSignature) && std::memcmp(Data, PngSignature, sizeof(PngSignature)) == 0;
}

TRefusal CheckPng(const uint8_t* Data, size_t Size, TPngInfo& Info) {
    Info = {};
    if (!IsPngSignature(Data, Size))
        return L"The PNG image is not valid";
    size_t Pos = sizeof(PngSignature);
    bool HaveHeader = false, HavePalette = false, HaveImageData = false;
    uint64_t ImageDataBytes = 0;
    for (;;) {
        // Length, type, data and check sum all lie inside the data; Pos never passes Size.
        if (Size - Pos < 12)
            return HaveHeader ? L"The PNG image is damaged: it ends before its end chunk"
                              : L"The PNG image is not valid";
        const uint32_t Length = ReadU32BE(Data + Pos);
        const uint8_t* Type = Data + Pos + 4;
        if (Length > 0x7FFFFFFF || Length > Size - Pos - 12)
            return L"The PNG image is damaged: a chunk runs past the end of the data";
        if (!IsLetter(Type[0]) || !IsLetter(Type[1]) || !IsLetter(Type[2]) || !IsLetter(Type[3]))
            return L"The PNG image is damaged: a chunk has no valid type";
        const uint8_t* Body = Data + Pos + 8;
        Pos += 12 + size_t(Length);
        if (!HaveHeader) {
            if (std::memcmp(Type, "IHDR", 4) != 0 || Length != 13)
                return L"The PNG image is not valid";
            Info.Width = ReadU32BE(Body);
            Info.Height = ReadU32BE(Body + 4);
            Info.BitDepth = Body[8];
            Info.ColorType = Body[9];
            if (Info.Width == 0 || Info.Height == 0 || Info.Width > 0x7FFFFFFF || Info.Height > 0x7FFFFFFF ||
                !ValidPngDepth(Info.ColorType, Info.BitDepth) || Body[10] != 0 || Body[11] != 0 || Body[12] > 1)
                return L"The PNG image has no valid header";
            Info.Interlaced = Body[12] == 1;
            if (!FitsPixelCeiling(Info.Width, Info.Height))
                return L"The PNG image is larger than a picture may be";
            HaveHeader = true;
            continue;
        }
        if (std::memcmp(Type, "IEND", 4) == 0)
            break;
        if (std::memcmp(Type, "IHDR", 4) == 0)
            return L"The PNG image is damaged: it has a second header";
        if (std::memcmp(Type, "PLTE", 4) == 0) {
            if (Length == 0 || Length % 3 != 0 || Length > 256 * 3)
                return L"The PNG image is damaged: its palette is not valid";
            HavePalette = true;
        } else if (std::memcmp(Type, "tRNS", 4) == 0) {
            // The transparency chunk counts only where it belongs, before the image data.
            if (!HaveImageData) {
                Info.Transparency = TPngTransparencyMode::ptmBit;
                if (Info.ColorType == 3)
                    for (uint32_t i = 0; i < Length; ++i)
                        if (Body[i] != 0 && Body[i] != 255)
                            Info.Transparency = TPngTransparencyMode::ptmPartial;
            }
        } else if (std::memcmp(Type, "IDAT", 4) == 0) {
            HaveImageData = true;
            ImageDataBytes += Length;
        }
    }
    if (Info.ColorType == 3 && !HavePalette)
        return L"The PNG image is damaged: it has no palette";
    if (!HaveImageData)
        return L"The PNG image is damaged: it has no image data";
    const uint64_t PixelBytes = uint64_t(Info.Width) * Info.Height * PngChannels(Info.ColorType) * Info.BitDepth / 8;
    if (PixelBytes > ImageDataBytes * DeflateMaxExpansion)
        return L"The PNG image is damaged: its image data is too short for its size";
    if (Info.ColorType == 4 || Info.ColorType == 6)
        Info.Transparency = TPngTransparencyMode::ptmPartial;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
TRefusal CheckGif(const uint8_t* Data, size_t Size, TGifInfo& Info) {
    Info = {};
    if (!Data || Size < 13 || std::memcmp(Data, "GIF8", 4) != 0 || (Data[4] != '7' && Data[4] != '9') || Data[5] != 'a')
        return L"The GIF image is not valid";
    Info.Width = ReadU16(Data + 6);
    Info.Height = ReadU16(Data + 8);
    if (!FitsPixelCeiling(Info.Width, Info.Height))
        return Info.Width == 0 || Info.Height == 0 ? L"The GIF image has no size"
                                                   : L"The GIF image is larger than a picture may be";
    const uint8_t Screen = Data[10];
    const bool GlobalTable = (Screen & 0x80) != 0;
    size_t Pos = 13;
    if (GlobalTable) {
        const size_t TableBytes = size_t(3) << ((Screen & 7) + 1);
        if (TableBytes > Size - Pos)
            return L"The GIF image is damaged: its colour table runs past the end of the data";
        Pos += TableBytes;
    }
    // Skips a sequence of data sub-blocks up to its terminator; false when the data ends first.
    auto SkipSubBlocks = [&](uint64_t* Total) {
        for (;;) {
            if (Pos >= Size)
                return false;
            const size_t Length = Data[Pos++];
            if (Length == 0)
                return true;
            if (Length > Size - Pos)
                return false;
            Pos += Length;
            if (Total)
                *Total += Length;
        }
    };
    for (;;) {
        if (Pos >= Size)
            break;  // the trailer is missing, as in many files; what came before is complete
        const uint8_t Introducer = Data[Pos++];
        if (Introducer == 0x3B)
            break;
        if (Introducer == 0x21) {
            if (Pos >= Size)
                return L"The GIF image is damaged: an extension runs past the end of the data";
            ++Pos;  // the label
            if (!SkipSubBlocks(nullptr))
                return L"The GIF image is damaged: an extension runs past the end of the data";
            continue;
        }
        if (Introducer != 0x2C) {
            // Bytes after a complete frame that start no block are left alone, as decoders stop there too.
            if (Info.FrameCount > 0)
                break;
            return L"The GIF image is damaged: it holds an unknown block";
        }
        if (Size - Pos < 9)
            return L"The GIF image is damaged: a frame runs past the end of the data";
        const uint32_t Left = ReadU16(Data + Pos), Top = ReadU16(Data + Pos + 2);
        const uint32_t Width = ReadU16(Data + Pos + 4), Height = ReadU16(Data + Pos + 6);
        const uint8_t Packed = Data[Pos + 8];
        Pos += 9;
        if (Width == 0 || Height == 0)
            return L"The GIF image is damaged: a frame has no size";
        // The picture that the frames are composed on covers the screen and every frame.
        if (!FitsPixelCeiling(std::max<uint32_t>(Info.Width, Left + Width),
                              std::max<uint32_t>(Info.Height, Top + Height)))
            return L"The GIF image is larger than a picture may be";
        if (Packed & 0x80) {
            const size_t TableBytes = size_t(3) << ((Packed & 7) + 1);
            if (TableBytes > Size - Pos)
                return L"The GIF image is damaged: a colour table runs past the end of the data";
            Pos += TableBytes;
        } else if (!GlobalTable) {
            return L"The GIF image is damaged: a frame has no colour table";
        }
        if (Pos >= Size)
            return L"The GIF image is damaged: a frame runs past the end of the data";
        const unsigned MinCodeSize = Data[Pos++];
        if (MinCodeSize < 2 || MinCodeSize > 8)
            return L"The GIF image is damaged: a frame has no valid code size";
        uint64_t FrameBytes = 0;
        if (!SkipSubBlocks(&FrameBytes))
            return L"The GIF image is damaged: a frame runs past the end of the data";
        if (uint64_t(Width) * Height > MostGifPixels(FrameBytes, MinCodeSize))
            return L"The GIF image is damaged: a frame's data is too short for its size";
        ++Info.FrameCount;
    }
    if (Info.FrameCount == 0)
        return L"The GIF image is damaged: it has no frame";
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
TRefusal CheckJpeg(const uint8_t* Data, size_t Size, TJpegInfo& Info) {
    Info = {};
    if (!Data || Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8 || Data[2] != 0xFF)
        return L"The JPEG image is not valid";
    size_t Pos = 2;
    for (;;) {
        // Bytes between segments that start no marker are skipped, as decoders do.
        while (Pos < Size && Data[Pos] != 0xFF)
            ++Pos;
        while (Pos < Size && Data[Pos] == 0xFF)
            ++Pos;  // fill bytes
        if (Pos >= Size)
            return L"The JPEG image is damaged: it ends before its frame header";
        const uint8_t Marker = Data[Pos++];
        if (Marker == 0x00 || Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7))
            continue;  // no segment follows
        if (Marker == 0xD8 || Marker == 0xD9 || Marker == 0xDA)
            return L"The JPEG image is damaged: it has no frame header before its image data";
        if (Size - Pos < 2)
            return L"The JPEG image is damaged: a segment runs past the end of the data";
        const size_t Length = ReadU16BE(Data + Pos);
        if (Length < 2 || Length > Size - Pos)
            return L"The JPEG image is damaged: a segment runs past the end of the data";
        const uint8_t* Body = Data + Pos + 2;
        Pos += Length;
        if (!IsJpegFrameMarker(Marker))
            continue;

        if (Length < 8)
            return L"The JPEG image has no valid frame header";
        Info.FrameMarker = Marker;
        Info.Height = ReadU16BE(Body + 1);
        Info.Width = ReadU16BE(Body + 3);
        Info.Components = Body[5];
        if (Info.Components < 1 || Info.Components > 4 || Length != 8 + 3 * size_t(Info.Components))
            return L"The JPEG image has no valid frame header";
        if (Info.Width == 0 || Info.Height == 0)
            return L"The JPEG image does not give its size in its frame header";
        unsigned MaxH = 1, MaxV = 1;
        for (unsigned c = 0; c < Info.Components; ++c) {
            const uint8_t Sampling = Body[6 + 3 * c + 1];
            const unsigned H = Sampling >> 4, V = Sampling & 15;
            if (H < 1 || H > 4 || V < 1 || V > 4 || Body[6 + 3 * c + 2] > 3)
                return L"The JPEG image has no valid frame header";
            MaxH = std::max(MaxH, H);
            MaxV = std::max(MaxV, V);
        }
        if (!FitsPixelCeiling(Info.Width, Info.Height))
            return L"The JPEG image is larger than a picture may be";
        // Every 8 x 8 block of a component costs at least one bit in some scan; the component with the fewest blocks
        // sets what the file must hold at the least.
        uint64_t FewestBlocks = UINT64_MAX;
        for (unsigned c = 0; c < Info.Components; ++c) {
            const uint8_t Sampling = Body[6 + 3 * c + 1];
            const uint64_t W = (uint64_t(Info.Width) * (Sampling >> 4) + MaxH - 1) / MaxH;
            const uint64_t H = (uint64_t(Info.Height) * (Sampling & 15) + MaxV - 1) / MaxV;
            FewestBlocks = std::min(FewestBlocks, ((W + 7) / 8) * ((H + 7) / 8));
        }
        if (FewestBlocks > uint64_t(Size) * 8)
            return L"The JPEG image is damaged: it is too short for its size";
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------------
namespace {

TRefusal InvalidBitmap = L"Bitmap image is not valid";

int StrideOf(int64_t Width, unsigned BitCount) {
    return int(((Width * BitCount + 31) / 32) * 4);
}

// One channel of a bit-field pixel, scaled to 8 bits as the system scales it: the field's top 8 bits, a narrower
// field moved up and its top bits repeated below it (5 bits abcde become abcdeabc).
struct TChannel {
    uint32_t Mask = 0;
    unsigned Shift = 0;
    unsigned Length = 0;

    explicit TChannel(uint32_t AMask) : Mask(AMask) {
        if (!Mask)
            return;
        while (!((Mask >> Shift) & 1))
            ++Shift;
        while (Shift + Length < 32 && (Mask >> (Shift + Length)))
            ++Length;
    }
    uint8_t operator()(uint32_t Pixel) const {
        if (!Length)
            return 0;
        const uint32_t Value = (Pixel & Mask) >> Shift;
        if (Length >= 8)
            return uint8_t(Value >> (Length - 8));
        const uint32_t Top = (Value << (8 - Length)) & 0xFF;
        return uint8_t(Top | (Top >> Length));
    }
};

}  // namespace

TRefusal ReadDibHeader(const uint8_t* Dib, size_t Size, size_t BitsOffset, TDibInfo& Info) {
    Info = {};
    if (!Dib || Size < 12)
        return InvalidBitmap;
    const uint32_t HeaderSize = ReadU32(Dib);
    int64_t Width, Height;
    unsigned BitCount;
    uint32_t Compression = DibRgb, ClrUsed = 0;
    size_t TableOffset = HeaderSize;
    if (HeaderSize == 12) {
        // The old core header: 16-bit sizes, 3-byte colour entries.
        Width = ReadU16(Dib + 4);
        Height = ReadU16(Dib + 6);
        BitCount = ReadU16(Dib + 10);
        Info.EntrySize = 3;
    } else if (HeaderSize >= 40 && HeaderSize <= Size) {
        Width = int32_t(ReadU32(Dib + 4));
        Height = int32_t(ReadU32(Dib + 8));
        BitCount = ReadU16(Dib + 14);
        Compression = ReadU32(Dib + 16);
        ClrUsed = ReadU32(Dib + 32);
        if (Compression == DibBitfields) {
            if (HeaderSize >= 52) {
                for (int i = 0; i < 3; ++i)
                    Info.Masks[i] = ReadU32(Dib + 40 + 4 * i);
            } else {
                if (Size - HeaderSize < 12)
                    return InvalidBitmap;
                for (int i = 0; i < 3; ++i)
                    Info.Masks[i] = ReadU32(Dib + HeaderSize + 4 * i);
                TableOffset += 12;
            }
        }
        if (HeaderSize >= 56)
            Info.Masks[3] = ReadU32(Dib + 52);
    } else {
        return InvalidBitmap;
    }
    const bool TopDown = Height < 0;
    Height = TopDown ? -Height : Height;
    if (Width <= 0 || Height <= 0)
        return InvalidBitmap;
    if (!FitsPixelCeiling(uint64_t(Width), uint64_t(Height)))
        return L"The bitmap is larger than a picture may be";
    const bool KnownDepth =
        BitCount == 1 || BitCount == 4 || BitCount == 8 || BitCount == 16 || BitCount == 24 || BitCount == 32;
    const bool KnownCompression = Compression == DibRgb || (Compression == DibRle8 && BitCount == 8 && !TopDown) ||
                                  (Compression == DibRle4 && BitCount == 4 && !TopDown) ||
                                  (Compression == DibBitfields && (BitCount == 16 || BitCount == 32));
    if (!KnownDepth || !KnownCompression)
        return InvalidBitmap;

    size_t TableEntries = 0;
    if (BitCount <= 8)
        TableEntries = (ClrUsed > 0 && ClrUsed <= (1u << BitCount)) ? ClrUsed : (size_t(1) << BitCount);
    else if (ClrUsed <= 256)
        TableEntries = ClrUsed;  // an optional table that only moves the pixels along
    if (TableOffset > Size || TableEntries * Info.EntrySize > Size - TableOffset)
        return InvalidBitmap;
    const size_t TableEnd = TableOffset + TableEntries * Info.EntrySize;
    if (BitsOffset < TableEnd || BitsOffset >= Size)
        BitsOffset = TableEnd;
    const size_t Available = Size - BitsOffset;
    const uint64_t Pixels = uint64_t(Width) * uint64_t(Height);
    if (Compression == DibRle8 || Compression == DibRle4) {
        // One run, the most that two bytes give, covers 255 pixels.
        if (uint64_t(Available) / 2 * 255 < Pixels)
            return L"The bitmap's compressed data is too short for its size";
    } else if (uint64_t(StrideOf(Width, BitCount)) * uint64_t(Height) > Available) {
        return InvalidBitmap;
    }

    Info.Width = int(Width);
    Info.Height = int(Height);
    Info.TopDown = TopDown;
    Info.BitCount = uint16_t(BitCount);
    Info.Compression = Compression;
    Info.TableOffset = TableOffset;
    Info.TableEntries = TableEntries;
    Info.PixelsOffset = BitsOffset;
    Info.PixelBytes = Available;
    const bool PlainMasks =
        Compression == DibRgb || (Info.Masks[0] == 0xFF0000 && Info.Masks[1] == 0xFF00 && Info.Masks[2] == 0xFF);
    Info.Decodes32 = BitCount == 32 && PlainMasks;
    return nullptr;
}

TRefusal ReadBmpFile(const uint8_t* Data, size_t Size, TDibInfo& Info) {
    Info = {};
    if (!Data || Size < BmpFileHeaderSize || Data[0] != 'B' || Data[1] != 'M')
        return InvalidBitmap;
    const size_t OffBits = ReadU32(Data + 10);
    const size_t DibOffset = OffBits >= BmpFileHeaderSize ? OffBits - BmpFileHeaderSize : 0;
    return ReadDibHeader(Data + BmpFileHeaderSize, Size - BmpFileHeaderSize, DibOffset, Info);
}

TRefusal DecodeDib(const uint8_t* Dib, size_t Size, const TDibInfo& Info, uint8_t* Dest, size_t Stride) {
    const size_t Bpp = Info.Decodes32 ? 4 : 3;
    if (!Dib || !Dest || Info.Width <= 0 || Info.Height <= 0 || Stride < size_t(Info.Width) * Bpp ||
        Info.PixelsOffset > Size || Info.PixelBytes > Size - Info.PixelsOffset ||
        Info.TableOffset > Info.PixelsOffset ||
        Info.TableEntries * Info.EntrySize > Info.PixelsOffset - Info.TableOffset)
        return InvalidBitmap;
    const int Width = Info.Width, Height = Info.Height;
    const uint8_t* Pixels = Dib + Info.PixelsOffset;

    // The colour table as blue, green, red; indexes beyond it are black.
    uint8_t Palette[256][3] = {};
    for (size_t i = 0; i < std::min<size_t>(Info.TableEntries, 256) && Info.BitCount <= 8; ++i)
        std::memcpy(Palette[i], Dib + Info.TableOffset + i * Info.EntrySize, 3);

    if (Info.Compression == DibRle8 || Info.Compression == DibRle4) {
        const bool Rle4 = Info.Compression == DibRle4;
        const uint8_t* P = Pixels;
        const uint8_t* End = Pixels + Info.PixelBytes;
        int X = 0, Y = 0;  // Y counts from the bottom row
        auto Put = [&](uint8_t Index) {
            if (X < Width)
                std::memcpy(Dest + size_t(Height - 1 - Y) * Stride + size_t(X) * 3, Palette[Index], 3);
            if (X <= Width)
                ++X;  // stops growing once past the edge: what lies beyond is clipped
        };
        for (;;) {
            if (Y >= Height)
                return nullptr;
            if (End - P < 2)
                // The stream ends without its end marker: only a picture that got as far as its last row is whole.
                return Y >= Height - 1 ? nullptr : L"The bitmap's compressed data is cut short";
            const uint8_t Count = P[0], Value = P[1];
            P += 2;
            if (Count > 0) {
                for (unsigned i = 0; i < Count && X <= Width; ++i)
                    Put(Rle4 ? uint8_t(i % 2 == 0 ? Value >> 4 : Value & 15) : Value);
                continue;
            }
            switch (Value) {
                case 0:  // end of line
                    X = 0;
                    ++Y;
                    break;
                case 1:  // end of bitmap
                    return nullptr;
                case 2:  // move right and up
                    if (End - P < 2)
                        return L"The bitmap's compressed data is cut short";
                    X = std::min(X + P[0], Width + 1);
                    Y += P[1];
                    P += 2;
                    break;
                default: {  // Value literal pixels, padded to a whole number of 16-bit words
                    const size_t Bytes = Rle4 ? (size_t(Value) + 1) / 2 : size_t(Value);
                    const size_t Padded = (Bytes + 1) & ~size_t(1);
                    if (size_t(End - P) < Padded)
                        return L"The bitmap's compressed data is cut short";
                    for (unsigned i = 0; i < Value && X <= Width; ++i)
                        Put(Rle4 ? uint8_t(i % 2 == 0 ? P[i / 2] >> 4 : P[i / 2] & 15) : P[i]);
                    P += Padded;
                    break;
                }
            }
        }
    }

    const unsigned Bits = Info.BitCount;
    const size_t SourceStride = size_t(StrideOf(Width, Bits));
    if (SourceStride * size_t(Height) > Info.PixelBytes)
        return InvalidBitmap;
    // 16-bit pixels without bit fields are 5 bits each of red, green and blue.
    const bool Fields = Info.Compression == DibBitfields;
    const TChannel Red(Fields ? Info.Masks[0] : (Bits == 16 ? 0x7C00u : 0xFF0000u));
    const TChannel Green(Fields ? Info.Masks[1] : (Bits == 16 ? 0x03E0u : 0xFF00u));
    const TChannel Blue(Fields ? Info.Masks[2] : (Bits == 16 ? 0x001Fu : 0xFFu));
    for (int Row = 0; Row < Height; ++Row) {
        const uint8_t* S = Pixels + size_t(Info.TopDown ? Row : Height - 1 - Row) * SourceStride;
        uint8_t* D = Dest + size_t(Row) * Stride;
        if (Bits == 24 || Info.Decodes32) {
            std::memcpy(D, S, size_t(Width) * Bpp);
            continue;
        }
        for (int X = 0; X < Width; ++X, D += 3) {
            if (Bits <= 8) {
                const unsigned PerByte = 8 / Bits;
                const unsigned Shift = 8 - Bits * (unsigned(X) % PerByte + 1);
                const uint8_t Index = uint8_t((S[unsigned(X) / PerByte] >> Shift) & ((1u << Bits) - 1));
                std::memcpy(D, Palette[Index], 3);
                continue;
            }
            const uint32_t Pixel = Bits == 16 ? ReadU16(S + size_t(X) * 2) : ReadU32(S + size_t(X) * 4);
            D[0] = Blue(Pixel);
            D[1] = Green(Pixel);
            D[2] = Red(Pixel);
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
namespace {

// A directory size of 0 stands for 256 or more.
bool Agrees(uint8_t Directory, int64_t Actual) {
    return Directory != 0 ? Actual == Directory : Actual >= 256;
}

bool ReadIconBitmap(const uint8_t* Image, size_t Size, uint8_t DirWidth, uint8_t DirHeight, TIconImage& Out) {
    if (Size < 40)
        return false;
    const uint32_t HeaderSize = ReadU32(Image);
    if (HeaderSize < 40 || HeaderSize > 124 || HeaderSize > Size)
        return false;
    const int64_t Width = int32_t(ReadU32(Image + 4));
    const int64_t DoubleHeight = int32_t(ReadU32(Image + 8));  // the colour bits and the mask
    const unsigned Planes = ReadU16(Image + 12), Bits = ReadU16(Image + 14);
    const uint32_t Compression = ReadU32(Image + 16), ClrUsed = ReadU32(Image + 32);
    const int64_t Height = DoubleHeight / 2;
    if (Width <= 0 || Height <= 0 || DoubleHeight != 2 * Height || !Agrees(DirWidth, Width) ||
        !Agrees(DirHeight, Height) || !FitsPixelCeiling(uint64_t(Width), uint64_t(Height)))
        return false;
    if (Planes > 1 || Compression != DibRgb ||
        !(Bits == 1 || Bits == 4 || Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32))
        return false;
    uint64_t Table = 0;
    if (Bits <= 8)
        Table = (ClrUsed > 0 && ClrUsed <= (1u << Bits)) ? ClrUsed : (1u << Bits);
    else
        Table = std::min<uint32_t>(ClrUsed, 256);
    const uint64_t Needed = HeaderSize + Table * 4 + uint64_t(StrideOf(Width, Bits)) * uint64_t(Height) +
                            uint64_t(StrideOf(Width, 1)) * uint64_t(Height);
    if (Needed > Size)
        return false;
    Out.Width = int(Width);
    Out.Height = int(Height);
    Out.BitCount = int(Bits);
    Out.Png = false;
    return true;
}

}  // namespace

TRefusal ReadIconDirectory(const uint8_t* Data, size_t Size, std::vector<TIconImage>& Images) {
    Images.clear();
    TRefusal Invalid = L"Icon image is not valid";
    if (!Data || Size < 6 || ReadU16(Data) != 0 || ReadU16(Data + 2) != 1)
        return Invalid;
    const size_t Count = ReadU16(Data + 4);
    if (Count == 0 || 6 + 16 * Count > Size)
        return Invalid;
    for (size_t i = 0; i < Count; ++i) {
        const uint8_t* Entry = Data + 6 + 16 * i;
        const size_t ImageSize = ReadU32(Entry + 8), Offset = ReadU32(Entry + 12);
        if (ImageSize < 8 || Offset > Size || ImageSize > Size - Offset)
            continue;
        const uint8_t* Image = Data + Offset;
        TIconImage Found;
        if (IsPngSignature(Image, ImageSize)) {
            TPngInfo Png;
            if (CheckPng(Image, ImageSize, Png) || !Agrees(Entry[0], Png.Width) || !Agrees(Entry[1], Png.Height))
                continue;
            Found.Width = int(Png.Width);
            Found.Height = int(Png.Height);
            Found.BitCount = int(PngChannels(Png.ColorType) * Png.BitDepth);
            Found.Png = true;
        } else if (!ReadIconBitmap(Image, ImageSize, Entry[0], Entry[1], Found)) {
            continue;
        }
        Found.Offset = Offset;
        Found.Size = ImageSize;
        Images.push_back(Found);
    }
    if (Images.empty())
        return Invalid;
    std::stable_sort(Images.begin(), Images.end(), [](const TIconImage& A, const TIconImage& B) {
        const int64_t AreaA = int64_t(A.Width) * A.Height, AreaB = int64_t(B.Width) * B.Height;
        return AreaA != AreaB ? AreaA > AreaB : A.BitCount > B.BitCount;
    });
    return nullptr;
}

}  // namespace Platform::PictureFormats
