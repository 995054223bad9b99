/*
 * Loads, draws, converts and saves PNG, GIF, JPEG and icon pictures, with a holder that picks the
 * class from the data. A compressed picture keeps its original bytes as the master copy; the
 * decoded frame and the GDI+ image are derived from them and can be dropped and made again.
 * Loading runs the format's own check first, then a built-in decoder where there is one, then
 * GDI+, and replaces the current picture only once a frame has been decoded. GDI+ objects belong
 * to one numbered session, so code that needs the GDI+ image goes through Live, which compares the
 * numbers. Icons instead own a system handle plus the file it came from. The holder swaps in a
 * graphic after it has loaded, so a failed load leaves the former one in place.
 */
#include "Platform.Imaging.h"

#include <objidl.h>

// After objidl.h, which declares what GDI+ needs.
#include <gdiplus.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform.ComStreams.h"

namespace Platform::Imaging {

using Graphics::TAlphaFormat;
using Graphics::TPixelFormat;
using Handles::UniqueGdiObject;
using Handles::UniqueMemoryDC;
using PictureFormats::TRefusal;

// ---------------------------------------------------------------------------------------------------------------
namespace {

// Serialises starting and stopping GDI+. SessionToken is touched only while it is held; the two
// atomics below may be read without it.
std::mutex SessionLock;
ULONG_PTR SessionToken = 0;
std::atomic<bool> SessionActive{false};
// Goes up by one with each successful start. An image remembers the number it was made under,
// which tells it later whether its GDI+ objects still belong to the running session.
std::atomic<uint32_t> SessionGeneration{0};

// Releases a COM interface on scope exit.
template <typename I>
class TComPtr {
public:
    TComPtr() = default;
    explicit TComPtr(I* Value) : FValue(Value) {}
    // Copying is ruled out because the destructor releases exactly one reference; a second copy
    // would release it again. Code that keeps the pointer beyond the scope must call AddRef first.
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    ~TComPtr() {
        if (FValue)
            FValue->Release();
    }
    I* get() const { return FValue; }
    I* operator->() const { return FValue; }
    explicit operator bool() const { return FValue != nullptr; }

private:
    I* FValue = nullptr;
};

// Asks GDI+ for its list of encoders and copies out the class identifier of the one with this MIME
// type. Clsid is left unset when the result is false.
bool FindEncoder(const wchar_t* MimeType, CLSID& Clsid) {
    UINT Count = 0, Size = 0;
    if (Gdiplus::GetImageEncodersSize(&Count, &Size) != Gdiplus::Ok || Size == 0)
        return false;
    // Size is in bytes and exceeds Count structures, because GDI+ puts the strings they point to
    // in the same block. MimeType is therefore valid only while Buffer lives.
    std::vector<uint8_t> Buffer(Size);
    auto* Codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(Buffer.data());
    if (Gdiplus::GetImageEncoders(Count, Size, Codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < Count; ++i)
        if (Codecs[i].MimeType && std::wcscmp(Codecs[i].MimeType, MimeType) == 0) {
            Clsid = Codecs[i].Clsid;
            return true;
        }
    return false;
}

// Copies a stream's whole contents, whatever its current position. A failed Stat, a size above
// 0x7FFFFFFF or a short read raises an error rather than giving partial data.
std::vector<uint8_t> ReadWholeStream(IStream* Stream) {
    STATSTG Stat{};
    if (FAILED(Stream->Stat(&Stat, STATFLAG_NONAME)) || Stat.cbSize.QuadPart > 0x7FFFFFFF)
        throw EInvalidGraphicOperation(L"The picture could not be encoded");
    std::vector<uint8_t> Bytes(size_t(Stat.cbSize.QuadPart));
    LARGE_INTEGER Zero{};
    // After an encoder has written to the stream the position is no longer at the start, and Read
    // begins at the position.
    Stream->Seek(Zero, STREAM_SEEK_SET, nullptr);
    ULONG Read = 0;
    if (!Bytes.empty() && (FAILED(Stream->Read(Bytes.data(), ULONG(Bytes.size()), &Read)) || Read != Bytes.size()))
        throw EInvalidGraphicOperation(L"The picture could not be encoded");
    return Bytes;
}

// Little-endian, byte by byte, so P needs no alignment. Each byte is widened to unsigned before
// the shift, since a top byte of 0x80 or more would not fit a signed int.
uint32_t ReadU32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
uint16_t ReadU16(const uint8_t* P) {
    return uint16_t(P[0] | P[1] << 8);
}

// Big-endian, the byte order of PNG chunk lengths: 00 00 01 02 gives 258.
uint32_t ReadU32BE(const uint8_t* P) {
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

// Rounds to the nearest value by adding 127 before the division: 3 at alpha 128 is (384 + 127) /
// 255 = 2, where plain truncation would give 1. Alpha 255 leaves the value unchanged and alpha 0
// gives 0. Both arguments must be at most 255.
uint8_t Premultiply(unsigned Value, unsigned Alpha) {
    return uint8_t((Value * Alpha + 127) / 255);
}

// The PNG filters undone on one row in place (Previous: the row above, all zero for the first).
bool Unfilter(uint8_t Filter, uint8_t* Row, const uint8_t* Previous, size_t Bytes, size_t Step) {
    // Each filter stored the difference from a prediction, so the prediction is added back,
    // wrapping at 256. The loops run left to right because Row[I - Step], the same sample one
    // pixel earlier, must already be restored when it is used.
    switch (Filter) {
        case 0:
            return true;
        // Predicts from the left pixel. The first Step bytes have no left neighbour and stay as
        // they are.
        case 1:
            for (size_t I = Step; I < Bytes; ++I)
                Row[I] = uint8_t(Row[I] + Row[I - Step]);
            return true;
        case 2:
            for (size_t I = 0; I < Bytes; ++I)
                Row[I] = uint8_t(Row[I] + Previous[I]);
            return true;
        // The mean of left and above, summed as int so that nothing is lost before halving: 200
        // and 101 give 301 / 2 = 150.
        case 3:
            for (size_t I = 0; I < Bytes; ++I)
                Row[I] = uint8_t(Row[I] + ((I >= Step ? Row[I - Step] : 0) + Previous[I]) / 2);
            return true;
        // Picks whichever of left (A), above (B) and upper left (C) is closest to A + B - C; ties
        // go to A, then B. With A = 10, B = 20, C = 12 the estimate is 18, the distances are 8, 2
        // and 6, and B is added.
        case 4:
            for (size_t I = 0; I < Bytes; ++I) {
                const int A = I >= Step ? Row[I - Step] : 0, B = Previous[I], C = I >= Step ? Previous[I - Step] : 0;
                const int P = A + B - C, PA = std::abs(P - A), PB = std::abs(P - B), PC = std::abs(P - C);
                Row[I] = uint8_t(Row[I] + (PA <= PB && PA <= PC ? A : PB <= PC ? B : C));
            }
            return true;
        default:
            return false;
    }
}

// The PNG pictures of the everyday kinds, decoded here: 8 bits a sample or a palette, not interlaced, without
// colour-management chunks (gamma, colour profile, chromaticities), which GDI+ would apply. Decoding them here
// keeps the system's codec library out of the process for them, and the frame is the only decoded copy. Null for
// any other file, and for data that does not decode cleanly: GDI+ then reads the file as before and decides.
std::unique_ptr<TBitmap> DecodePlainPng(const std::vector<uint8_t>& Bytes) {
    PictureFormats::TPngInfo Info;
    // CheckPng yields a refusal that tests true when the data is bad. Depths other than 8 pass
    // only for palette pictures (colour type 3), so 16-bit samples and greys below 8 bits are left
    // to GDI+.
    if (PictureFormats::CheckPng(Bytes.data(), Bytes.size(), Info) || Info.Interlaced ||
        (Info.BitDepth != 8 && Info.ColorType != 3))
        return nullptr;
    // The chunks CheckPng has walked: every one lies inside the data.
    uint8_t Palette[256][4];
    unsigned PaletteSize = 0;
    // Sets every entry to opaque white. The alpha of 255 matters: a tRNS chunk may be shorter than
    // the palette, and the entries it does not reach must stay opaque.
    std::memset(Palette, 255, sizeof(Palette));
    bool Keyed = false;
    unsigned Key[3] = {0, 0, 0};
    std::vector<std::pair<const uint8_t*, uint32_t>> ImageData;
    // Starts after the 8-byte signature. A chunk is 4 bytes of length, 4 of type, the body and a
    // 4-byte checksum, hence 12 + Length to the next one.
    for (size_t Pos = 8; Pos + 12 <= Bytes.size();) {
        const uint32_t Length = ReadU32BE(&Bytes[Pos]);
        const char* Type = reinterpret_cast<const char*>(&Bytes[Pos + 4]);
        const uint8_t* Body = &Bytes[Pos + 8];
        Pos += 12 + size_t(Length);
        if (std::memcmp(Type, "IEND", 4) == 0)
            break;
        if (std::memcmp(Type, "gAMA", 4) == 0 || std::memcmp(Type, "iCCP", 4) == 0 || std::memcmp(Type, "cHRM", 4) == 0)
            return nullptr;
        if (std::memcmp(Type, "PLTE", 4) == 0 && PaletteSize == 0) {
            PaletteSize = Length / 3;
            for (unsigned I = 0; I < PaletteSize; ++I) {
                // PLTE stores red, green, blue; the table holds blue, green, red, alpha, the order
                // of the bitmap's pixels.
                Palette[I][0] = Body[I * 3 + 2];
                Palette[I][1] = Body[I * 3 + 1];
                Palette[I][2] = Body[I * 3];
            }
        } else if (std::memcmp(Type, "tRNS", 4) == 0 && ImageData.empty()) {
            // The meaning of tRNS depends on the colour type: one alpha byte per palette entry for
            // palettes, or for grey and RGB a single colour that is wholly transparent.
            if (Info.ColorType == 3) {
                for (uint32_t I = 0; I < Length && I < 256; ++I)
                    Palette[I][3] = Body[I];
            } else if (Info.ColorType == 0 && Length >= 2) {
                Keyed = true;
                // The key is stored as 16 bits even for 8-bit samples. It is compared unreduced,
                // so a key above 255 matches no pixel.
                Key[0] = Key[1] = Key[2] = unsigned(Body[0] << 8 | Body[1]);
            } else if (Info.ColorType == 2 && Length >= 6) {
                Keyed = true;
                for (int C = 0; C < 3; ++C)
                    Key[C] = unsigned(Body[C * 2] << 8 | Body[C * 2 + 1]);
            }
        } else if (std::memcmp(Type, "IDAT", 4) == 0) {
            // Only pointers into Bytes are gathered, so the compressed data is not copied; Bytes
            // must stay unchanged until the last row is inflated.
            ImageData.emplace_back(Body, Length);
        }
    }
    const unsigned Channels = Info.ColorType == 2 ? 3 : Info.ColorType == 4 ? 2 : Info.ColorType == 6 ? 4 : 1;
    // Rounded up to whole bytes: 10 pixels of a 1-bit palette picture give (10 + 7) / 8 = 2 bytes.
    // The widening to size_t comes before the multiplications, so they are not done in 32 bits.
    const size_t RowBytes = (size_t(Info.Width) * Channels * Info.BitDepth + 7) / 8;
    // The distance the filters look back: 4 for 8-bit RGBA, 3 for RGB, and 1 where several pixels
    // share a byte, since filters work on whole bytes.
    const size_t Step = std::max<size_t>(1, Channels * Info.BitDepth / 8);
    const bool Alpha = Info.Transparency != TPngTransparencyMode::ptmNone;

    std::unique_ptr<TBitmap> Frame;
    try {
        // A bitmap that cannot be created is not an error at this point; null sends the caller on
        // to GDI+.
        Frame = std::make_unique<TBitmap>(int(Info.Width), int(Info.Height),
                                          Alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    } catch (const EInvalidGraphicOperation&) {
        return nullptr;
    }
    // Two rows of filtered bytes (each after its filter byte); the rows are inflated one at a time.
    std::vector<uint8_t> Rows(2 * (RowBytes + 1), 0);
    uint8_t* Current = Rows.data();
    // The second half of Rows starts out zero and serves as the row above the first one. The two
    // pointers trade places after each row, so no row is copied.
    uint8_t* Previous = Rows.data() + RowBytes + 1;
    z_stream Stream{};
    if (inflateInit(&Stream) != Z_OK)
        return nullptr;
    size_t Chunk = 0;
    bool Ok = true;
    for (uint32_t Y = 0; Y < Info.Height && Ok; ++Y) {
        Stream.next_out = Current;
        Stream.avail_out = uInt(RowBytes + 1);
        while (Stream.avail_out > 0) {
            // All IDAT bodies together form one zlib stream that may be split anywhere, even
            // inside a row. Input left over after a row stays in Stream for the next one, and
            // empty chunks are simply stepped over.
            if (Stream.avail_in == 0) {
                if (Chunk == ImageData.size())
                    break;
                Stream.next_in = const_cast<Bytef*>(ImageData[Chunk].first);
                Stream.avail_in = ImageData[Chunk].second;
                ++Chunk;
                continue;
            }
            const int Result = inflate(&Stream, Z_NO_FLUSH);
            // The end of the stream may arrive together with the last byte of the last row, so it
            // is no failure by itself. Whether the row was filled is judged after the loop.
            if (Result == Z_STREAM_END || Result != Z_OK)
                break;
        }
        // A row that stays short, from missing or damaged data, or an unknown filter number gives
        // up the whole picture, not just the row.
        if (Stream.avail_out != 0 || !Unfilter(Current[0], Current + 1, Previous + 1, RowBytes, Step)) {
            Ok = false;
            break;
        }
        const uint8_t* In = Current + 1;
        // Each row is looked up through ScanLine, so nothing here depends on how rows follow one
        // another in the bitmap's memory.
        auto* Out = static_cast<uint8_t*>(Frame->ScanLine(int(Y)));
        for (uint32_t X = 0; X < Info.Width; ++X) {
            unsigned B = 0, G = 0, R = 0, A = 255;
            switch (Info.ColorType) {
                case 0:
                    R = G = B = In[X];
                    if (Keyed && In[X] == Key[0])
                        A = 0;
                    break;
                case 2:
                    R = In[X * 3];
                    G = In[X * 3 + 1];
                    B = In[X * 3 + 2];
                    if (Keyed && R == Key[0] && G == Key[1] && B == Key[2])
                        A = 0;
                    break;
                case 3: {
                    // Pixels are packed from the high bits down. At 2 bits, pixel 5 starts at bit
                    // 10: byte 1, shifted left by 2, masked to 8 bits, then right by 6. A byte of
                    // 0x1B becomes 0x6C and yields index 1.
                    const unsigned Shift = 8 - Info.BitDepth;
                    const size_t Bit = size_t(X) * Info.BitDepth;
                    const unsigned Index = unsigned(In[Bit / 8] << (Bit % 8) & 0xFF) >> Shift;
                    // An index beyond the palette makes the data unfit. The break leaves only the
                    // switch, so the rest of this row is still written; the row loop then stops on
                    // Ok and the frame is discarded.
                    if (Index >= PaletteSize) {
                        Ok = false;
                        break;
                    }
                    B = Palette[Index][0];
                    G = Palette[Index][1];
                    R = Palette[Index][2];
                    A = Palette[Index][3];
                    break;
                }
                case 4:
                    R = G = B = In[X * 2];
                    A = In[X * 2 + 1];
                    break;
                default:
                    R = In[X * 4];
                    G = In[X * 4 + 1];
                    B = In[X * 4 + 2];
                    A = In[X * 4 + 3];
                    break;
            }
            // The frame holds premultiplied colours, matching the format set at the end. A
            // keyed-out pixel (alpha 0) thus becomes four zero bytes.
            if (Alpha) {
                Out[X * 4] = Premultiply(B, A);
                Out[X * 4 + 1] = Premultiply(G, A);
                Out[X * 4 + 2] = Premultiply(R, A);
                Out[X * 4 + 3] = uint8_t(A);
            } else {
                Out[X * 3] = uint8_t(B);
                Out[X * 3 + 1] = uint8_t(G);
                Out[X * 3 + 2] = uint8_t(R);
            }
        }
        std::swap(Current, Previous);
    }
    // The breaks out of the row loop lead here as well, so zlib's state is freed on failure too.
    // The test of Ok must come after it.
    inflateEnd(&Stream);
    if (!Ok)
        return nullptr;
    if (Alpha)
        Frame->SetAlphaFormat(TAlphaFormat::afPremultiplied);
    return Frame;
}

// The checks of Platform.PictureFormats, raised as the picture's own error.
void Refuse(TRefusal Problem) {
    // An empty refusal means the data passed; otherwise the refusal itself becomes the error
    // raised.
    if (Problem)
        throw EInvalidGraphic(Problem);
}

// The image's current frame as a new bitmap, 32-bit premultiplied or 24-bit; null when GDI+ cannot decode it or
// there is no memory for it. GDI+ may read the pixels only now (it decodes on demand), so damaged pixel data shows
// up here.
std::unique_ptr<TBitmap> DecodeFrame(Gdiplus::Bitmap& Image, int Width, int Height, bool Alpha) {
    std::unique_ptr<TBitmap> Frame;
    try {
        Frame = std::make_unique<TBitmap>(Width, Height, Alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    } catch (const EInvalidGraphicOperation&) {
        return nullptr;
    }
    // Describes the bitmap's own pixel memory to GDI+, so the frame is decoded straight into it
    // without a second buffer. Scan0 is the top row, and the stride must be the bitmap's, padding
    // included.
    Gdiplus::BitmapData Data{};
    Data.Width = UINT(Width);
    Data.Height = UINT(Height);
    Data.Stride = Frame->BytesPerScanLine();
    Data.PixelFormat = Alpha ? PixelFormat32bppPARGB : PixelFormat24bppRGB;
    Data.Scan0 = Frame->ScanLine(0);
    Gdiplus::Rect Area(0, 0, Width, Height);
    // The user-input-buffer flag is what makes GDI+ write to Scan0 instead of allocating memory of
    // its own. On failure the half-filled frame is freed on return.
    if (Image.LockBits(&Area, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, Data.PixelFormat,
                       &Data) != Gdiplus::Ok)
        return nullptr;
    Image.UnlockBits(&Data);
    if (Alpha)
        Frame->SetAlphaFormat(TAlphaFormat::afPremultiplied);
    return Frame;
}

}  // namespace

// Starts GDI+ on first use, and again after a Shutdown. The unlocked test keeps the usual call
// cheap; the test under the lock stops two threads that both saw it inactive from starting it
// twice.
void GdiPlusSession::Ensure() {
    if (SessionActive.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> Guard(SessionLock);
    if (SessionActive.load(std::memory_order_relaxed))
        return;
    Gdiplus::GdiplusStartupInput Input;
    ULONG_PTR Token = 0;
    if (Gdiplus::GdiplusStartup(&Token, &Input, nullptr) != Gdiplus::Ok)
        throw EInvalidGraphicOperation(L"GDI+ could not be started");
    // The token and the new generation are stored before the flag is released, so a thread that
    // sees the session active also sees the generation that belongs to it.
    SessionToken = Token;
    SessionGeneration.fetch_add(1, std::memory_order_relaxed);
    SessionActive.store(true, std::memory_order_release);
}

bool GdiPlusSession::Active() noexcept {
    return SessionActive.load(std::memory_order_acquire);
}

// Does nothing when GDI+ is not running, so calling it twice is harmless. Pictures may outlive it:
// their bytes and cached frames are kept, and Live remakes the GDI+ image in a new session.
void GdiPlusSession::Shutdown() noexcept {
    std::lock_guard<std::mutex> Guard(SessionLock);
    if (!SessionActive.load(std::memory_order_relaxed))
        return;
    // Cleared before GDI+ stops, so that a picture destroyed from now on abandons its GDI+ objects
    // instead of calling into a library that has been shut down.
    SessionActive.store(false, std::memory_order_release);
    Gdiplus::GdiplusShutdown(SessionToken);
    SessionToken = 0;
}

uint32_t GdiPlusSession::Generation() noexcept {
    return SessionGeneration.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------------------------
struct TGdiPlusImage::TImpl {
    // The encoded file exactly as loaded. It is what gets saved and assigned, and what the GDI+
    // image and the frame are remade from.
    std::vector<uint8_t> Bytes;
    IStream* Stream = nullptr;  // GDI+ reads frames from it for as long as the image lives
    // Owned, but valid only while Generation equals the running session's. Null for pictures
    // decoded without GDI+ and for single-frame ones after loading; use Live rather than this
    // field.
    Gdiplus::Bitmap* Image = nullptr;
    uint32_t Generation = 0;
    int Width = 0;
    int Height = 0;
    // The kind of frame sequence GDI+ reported first. Left zero for pictures decoded without GDI+,
    // which have one frame and never select another.
    GUID Dimension{};
    int FrameCount = 1;
    // The selected frame, counted from 0. Live selects it again in a remade image, which would
    // otherwise start at the first.
    int Frame = 0;
    // Whether frames are decoded as 32-bit premultiplied rather than 24-bit.
    bool GdiAlpha = false;
    // The decoded pixels of the selected frame. May be empty at any time after ReleaseFrame;
    // FrameBitmap fills it on demand.
    std::unique_ptr<TBitmap> FrameCache;

    TImpl() = default;
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

    // The image in the current GDI+ session. One made in an ended session is given up and made again from the
    // bytes, so that a picture keeps working across GdiPlusSession::Shutdown and a new start.
    Gdiplus::Bitmap* Live() {
        GdiPlusSession::Ensure();
        if (Image && Generation == GdiPlusSession::Generation())
            return Image;
        // Cleared before the new attempt, so that if it fails the fields do not point into an
        // ended session and the next call can try again.
        Image = nullptr;
        Stream = nullptr;
        TComPtr<IStream> Source(Platform::ComStreams::CreateMemoryStream(Bytes.data(), Bytes.size()));
        if (!Source)
            throw EInvalidGraphicOperation(L"Out of memory");
        Gdiplus::Bitmap* Fresh = Gdiplus::Bitmap::FromStream(Source.get());
        // FromStream can return an object that carries an error status, so a non-null result alone
        // proves nothing, and the failed object still has to be deleted.
        if (!Fresh || Fresh->GetLastStatus() != Gdiplus::Ok) {
            delete Fresh;
            throw EInvalidGraphic(L"The picture cannot be decoded again");
        }
        // Source gives up its reference at the end of this function. The extra one belongs to the
        // Stream field and is released by ReleaseImage.
        Source->AddRef();
        Stream = Source.get();
        Image = Fresh;
        Generation = GdiPlusSession::Generation();
        if (Frame != 0)
            Image->SelectActiveFrame(&Dimension, UINT(Frame));
        return Image;
    }

    // A picture of one frame is drawn from FrameCache alone: GDI+'s own decoded copy of it goes, and Live makes
    // it again from the bytes should anybody ask GDI+ about the picture later.
    void ReleaseImage() noexcept {
        // After GdiplusShutdown (or in a later session) the objects are given up rather than freed.
        if (Image && GdiPlusSession::Active() && Generation == GdiPlusSession::Generation()) {
            // The image goes before the stream, because GDI+ may read from the stream as long as
            // the image exists.
            delete Image;
            if (Stream)
                Stream->Release();
        }
        Image = nullptr;
        Stream = nullptr;
    }

    ~TImpl() { ReleaseImage(); }
};

TGdiPlusImage::TGdiPlusImage() = default;
TGdiPlusImage::~TGdiPlusImage() = default;

int TGdiPlusImage::Width() const {
    return FImpl ? FImpl->Width : 0;
}
int TGdiPlusImage::Height() const {
    return FImpl ? FImpl->Height : 0;
}
bool TGdiPlusImage::Empty() const {
    return !FImpl;
}
bool TGdiPlusImage::HasAlpha() const {
    return FImpl && DecodesWithAlpha();
}
bool TGdiPlusImage::DecodesWithAlpha() const {
    return FImpl && FImpl->GdiAlpha;
}

// Returns a reference into the picture, which the next load invalidates; an empty picture returns
// a shared empty vector. Copy it before loading, as Assign does.
const std::vector<uint8_t>& TGdiPlusImage::Data() const {
    static const std::vector<uint8_t> None;
    return FImpl ? FImpl->Bytes : None;
}

void TGdiPlusImage::LoadFromStream(Streams::TStream& Stream) {
    LoadFromBytes(Stream.ReadRemaining());
}

void TGdiPlusImage::SaveToStream(Streams::TStream& Stream) const {
    if (FImpl && !FImpl->Bytes.empty())
        Stream.WriteBuffer(FImpl->Bytes.data(), FImpl->Bytes.size());
}

// Loads only if the built-in decoder can handle the data. False leaves the current picture as it
// was, and the caller may go on to LoadFromBytes. Data that fails the format check raises an error
// instead of returning false.
bool TGdiPlusImage::LoadFromBytesWithoutGdiPlus(std::vector<uint8_t> Bytes) {
    if (Bytes.empty() || Bytes.size() > 0x7FFFFFFF)
        return false;  // LoadFromBytes decides
    CheckData(Bytes);
    std::unique_ptr<TBitmap> Own = DecodeOwn(Bytes);
    if (!Own)
        return false;
    AdoptOwnFrame(std::move(Bytes), std::move(Own));
    return true;
}

// Takes a frame that is already decoded, with its file, as the new picture. Size and alpha come
// from the frame itself, the frame count stays at 1, and no GDI+ image is made until somebody asks
// for one through Live.
void TGdiPlusImage::AdoptOwnFrame(std::vector<uint8_t> Bytes, std::unique_ptr<TBitmap> Frame) {
    auto Impl = std::make_unique<TImpl>();
    Impl->Generation = GdiPlusSession::Generation();
    Impl->Bytes = std::move(Bytes);
    Impl->Width = Frame->Width();
    Impl->Height = Frame->Height();
    Impl->GdiAlpha = Frame->PixelFormat() == TPixelFormat::pf32bit;
    Impl->FrameCache = std::move(Frame);
    FImpl = std::move(Impl);
    // Set before Loaded, so a derived class can replace this default with what it reads from the
    // data, as TPngImage does.
    FTransparent = DecodesWithAlpha();
    Loaded();
    Changed();
}

// Empty data clears the picture and reports a change only if there was one. Otherwise everything
// is built in a separate Impl, which becomes the current one only after its first frame has
// decoded, so data refused by then leaves the old picture untouched.
void TGdiPlusImage::LoadFromBytes(std::vector<uint8_t> Bytes) {
    const std::wstring Invalid = L"The " + ClassName() + L" data is not a valid picture";
    if (Bytes.empty()) {
        if (FImpl) {
            FImpl.reset();
            Changed();
        }
        return;
    }
    if (Bytes.size() > 0x7FFFFFFF)
        throw EInvalidGraphic(Invalid);
    // The format check runs on the raw bytes before a decoder sees them and raises the refusal
    // itself.
    CheckData(Bytes);
    if (std::unique_ptr<TBitmap> Own = DecodeOwn(Bytes)) {
        AdoptOwnFrame(std::move(Bytes), std::move(Own));
        return;
    }
    GdiPlusSession::Ensure();
    auto Impl = std::make_unique<TImpl>();
    Impl->Generation = GdiPlusSession::Generation();
    Impl->Bytes = std::move(Bytes);
    TComPtr<IStream> Stream(Platform::ComStreams::CreateMemoryStream(Impl->Bytes.data(), Impl->Bytes.size()));
    if (!Stream)
        throw EInvalidGraphic(L"The " + ClassName() + L" data cannot be read: out of memory");
    Gdiplus::Bitmap* Image = Gdiplus::Bitmap::FromStream(Stream.get());
    if (!Image)
        throw EInvalidGraphic(Invalid);
    // Handed to Impl at once, as is the stream, so that each error raised below frees both through
    // its destructor.
    Impl->Image = Image;
    Stream->AddRef();
    Impl->Stream = Stream.get();
    // The decoder's own idea of the size is held to the ceiling too.
    if (Image->GetLastStatus() != Gdiplus::Ok ||
        !PictureFormats::FitsPixelCeiling(Image->GetWidth(), Image->GetHeight()))
        throw EInvalidGraphic(Invalid);
    Impl->Width = int(Image->GetWidth());
    Impl->Height = int(Image->GetHeight());
    const Gdiplus::PixelFormat Format = Image->GetPixelFormat();
    Impl->GdiAlpha = Gdiplus::IsAlphaPixelFormat(Format) || (Image->GetFlags() & Gdiplus::ImageFlagsHasAlpha) != 0;
    if (Gdiplus::IsIndexedPixelFormat(Format)) {
        const INT PaletteSize = Image->GetPaletteSize();
        if (PaletteSize > 0) {
            std::vector<uint8_t> Buffer(static_cast<size_t>(PaletteSize));
            auto* Palette = reinterpret_cast<Gdiplus::ColorPalette*>(Buffer.data());
            // A palette format does not itself say whether the picture has alpha; the palette's
            // own flag does. GDI+ puts the header and the colours into one block, hence the byte
            // buffer.
            if (Image->GetPalette(Palette, PaletteSize) == Gdiplus::Ok &&
                (Palette->Flags & Gdiplus::PaletteFlagsHasAlpha))
                Impl->GdiAlpha = true;
        }
    }
    const UINT Dimensions = Image->GetFrameDimensionsCount();
    if (Dimensions > 0) {
        std::vector<GUID> List(Dimensions);
        if (Image->GetFrameDimensionsList(List.data(), Dimensions) == Gdiplus::Ok) {
            Impl->Dimension = List[0];
            // Never below 1, so that frame 0 is valid even when GDI+ reports no frames.
            Impl->FrameCount = int(std::max<UINT>(1, Image->GetFrameCount(&Impl->Dimension)));
        }
    }
    // Decoded before the picture is taken, so that damaged pixel data is refused here and not when the picture is
    // first drawn (inside a paint, where nobody can answer the error). Decoded with alpha, which is exact for
    // pictures that are drawn with alpha; for the others the check is all it is kept for.
    std::unique_ptr<TBitmap> First = DecodeFrame(*Image, Impl->Width, Impl->Height, true);
    if (!First)
        throw EInvalidGraphic(Invalid);
    FImpl = std::move(Impl);
    FTransparent = DecodesWithAlpha();
    // Called while the GDI+ image is still held, so a derived class can read properties such as
    // frame delays without the image being made a second time.
    Loaded();
    // The check's frame is the one drawn: a picture without alpha keeps its colours in 24 bits (its alpha bytes
    // are all 255, so premultiplying changed nothing).
    if (!DecodesWithAlpha())
        First->SetPixelFormat(TPixelFormat::pf24bit);
    FImpl->FrameCache = std::move(First);
    // With several frames the image is kept, since GdiSelectFrame needs it to decode the others.
    if (FImpl->FrameCount == 1)
        FImpl->ReleaseImage();
    Changed();
}

void TGdiPlusImage::CopySettingsFrom(const TGdiPlusImage& Source) {
    FTransparent = Source.FTransparent;
}

int TGdiPlusImage::GdiFrameCount() const {
    return FImpl ? FImpl->FrameCount : 0;
}
int TGdiPlusImage::GdiCurrentFrame() const {
    return FImpl ? FImpl->Frame : 0;
}

// Decodes the new frame first and switches only when that worked. Index must lie in 0 to the frame
// count less one; choosing the current frame costs nothing. Changed is not called here, so
// redrawing is up to the caller.
void TGdiPlusImage::GdiSelectFrame(int Index) {
    if (!FImpl || Index < 0 || Index >= FImpl->FrameCount)
        throw EInvalidGraphicOperation(L"Frame index out of range");
    if (Index == FImpl->Frame)
        return;
    Gdiplus::Bitmap* Image = FImpl->Live();
    // A frame that cannot be decoded is refused now, with the current frame still selected, rather than when it is
    // drawn.
    std::unique_ptr<TBitmap> Frame;
    if (Image->SelectActiveFrame(&FImpl->Dimension, UINT(Index)) == Gdiplus::Ok)
        Frame = DecodeFrame(*Image, FImpl->Width, FImpl->Height, DecodesWithAlpha());
    if (!Frame) {
        // Puts GDI+ back on the frame that Frame and FrameCache still describe; otherwise a later
        // decode of the current frame would deliver another one.
        Image->SelectActiveFrame(&FImpl->Dimension, UINT(FImpl->Frame));
        throw EInvalidGraphic(L"Frame " + std::to_wstring(Index) + L" of the " + ClassName() + L" data is damaged");
    }
    FImpl->Frame = Index;
    FImpl->FrameCache = std::move(Frame);
}

// Copies the raw value of one GDI+ property. Value is emptied first, and false means the picture
// is empty or has no such property. It may remake the GDI+ image through Live and can raise that
// method's errors.
bool TGdiPlusImage::GdiPropertyBytes(uint32_t PropId, std::vector<uint8_t>& Value) const {
    Value.clear();
    if (!FImpl)
        return false;
    Gdiplus::Bitmap* Image = FImpl->Live();
    const UINT Size = Image->GetPropertyItemSize(PROPID(PropId));
    if (Size < sizeof(Gdiplus::PropertyItem))
        return false;
    std::vector<uint8_t> Buffer(Size);
    auto* Item = reinterpret_cast<Gdiplus::PropertyItem*>(Buffer.data());
    if (Image->GetPropertyItem(PROPID(PropId), Size, Item) != Gdiplus::Ok || !Item->value)
        return false;
    // GDI+ returns the item's header and value in one block. The stated length is held to what
    // remains of the block after the header, so the copy cannot run past the buffer.
    const size_t Length = std::min<size_t>(Item->length, Size - sizeof(Gdiplus::PropertyItem));
    const auto* Bytes = static_cast<const uint8_t*>(Item->value);
    Value.assign(Bytes, Bytes + Length);
    return true;
}

// Returns the selected frame, decoding it if it was released. The reference lasts until
// ReleaseFrame, a change of frame or a new load. An empty picture returns a shared empty bitmap.
const TBitmap& TGdiPlusImage::FrameBitmap() const {
    static const TBitmap None;
    if (!FImpl)
        return None;
    if (!FImpl->FrameCache) {
        // The built-in decoder produces the first picture only, so any later frame must come from
        // the GDI+ image, where Live has that frame selected.
        std::unique_ptr<TBitmap> Frame = FImpl->Frame == 0 ? DecodeOwn(FImpl->Bytes) : nullptr;
        if (!Frame)
            Frame = DecodeFrame(*FImpl->Live(), FImpl->Width, FImpl->Height, DecodesWithAlpha());
        if (!Frame)
            throw EInvalidGraphic(L"The " + ClassName() + L" data is not a valid picture");
        FImpl->FrameCache = std::move(Frame);
    }
    return *FImpl->FrameCache;
}

// Gives back the memory of the decoded pixels; the picture stays loaded and the next drawing
// decodes again. References obtained from FrameBitmap end here.
void TGdiPlusImage::ReleaseFrame() const noexcept {
    if (FImpl)
        FImpl->FrameCache.reset();
}

void TGdiPlusImage::Draw(TCanvas& ACanvas, const TRect& Rect) {
    if (!Empty())
        const_cast<TBitmap&>(FrameBitmap()).Draw(ACanvas, Rect);
}

void TGdiPlusImage::DrawTransparent(TCanvas& ACanvas, const TRect& Rect, uint8_t Opacity) {
    if (!Empty())
        const_cast<TBitmap&>(FrameBitmap()).DrawTransparent(ACanvas, Rect, Opacity);
}

// Compresses a bitmap with the GDI+ encoder for this class's MIME type and loads the result as if
// it came from a file. An empty bitmap clears the picture.
void TGdiPlusImage::EncodeFrom(const TBitmap& Source) {
    if (Source.Empty()) {
        LoadFromBytes({});
        return;
    }
    GdiPlusSession::Ensure();
    Gdiplus::PixelFormat Format = PixelFormat24bppRGB;
    if (Source.PixelFormat() == TPixelFormat::pf32bit) {
        // Tells GDI+ how to read the fourth byte: ignore it, or take the colours as already
        // multiplied by it or as straight. A wrong choice here would darken or brighten
        // half-transparent pixels.
        switch (Source.AlphaFormat()) {
            case TAlphaFormat::afIgnored:
                Format = PixelFormat32bppRGB;
                break;
            case TAlphaFormat::afPremultiplied:
                Format = PixelFormat32bppPARGB;
                break;
            case TAlphaFormat::afDefined:
                Format = PixelFormat32bppARGB;
                break;
        }
    }
    CLSID Encoder;
    if (!FindEncoder(MimeType(), Encoder))
        throw EInvalidGraphicOperation(L"No encoder for " + std::wstring(MimeType()));
    // The wrapper reads the bitmap's rows in place (top-down, so the stride is positive).
    Gdiplus::Bitmap Wrapper(Source.Width(), Source.Height(), Source.BytesPerScanLine(), Format,
                            static_cast<BYTE*>(const_cast<void*>(Source.ScanLine(0))));
    TComPtr<IStream> Output(Platform::ComStreams::CreateMemoryStream(nullptr, 0));
    if (!Output)
        throw EInvalidGraphicOperation(L"Out of memory");
    Gdiplus::EncoderParameters Parameters{};
    ULONG Quality = 0;
    const int WantedQuality = EncoderQuality();
    // A negative quality means the encoder takes none, and Save then gets no parameters at all.
    // Otherwise it is held to 0..100; GDI+ receives only a pointer to Quality, which must
    // therefore live until Save returns.
    if (WantedQuality >= 0) {
        Quality = ULONG(std::clamp(WantedQuality, 0, 100));
        Parameters.Count = 1;
        Parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
        Parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
        Parameters.Parameter[0].NumberOfValues = 1;
        Parameters.Parameter[0].Value = &Quality;
    }
    if (Wrapper.GetLastStatus() != Gdiplus::Ok ||
        Wrapper.Save(Output.get(), &Encoder, WantedQuality >= 0 ? &Parameters : nullptr) != Gdiplus::Ok)
        throw EInvalidGraphicOperation(L"The picture could not be encoded");
    // Reading the output back through the normal load means the picture shows what was really
    // encoded, including any loss from compression, and passes the same checks as a file.
    LoadFromBytes(ReadWholeStream(Output.get()));
}

// A source of exactly this class hands over its encoded bytes, so nothing is recompressed. Any
// other graphic, including another compressed format, is turned into pixels and encoded anew. Null
// clears the picture.
void TGdiPlusImage::Assign(const TPersistent* Source) {
    if (!Source) {
        LoadFromBytes({});
        return;
    }
    if (Source == this)
        return;
    if (typeid(*Source) == typeid(*this)) {
        const auto& Other = static_cast<const TGdiPlusImage&>(*Source);
        std::vector<uint8_t> Bytes = Other.Data();
        LoadFromBytes(std::move(Bytes));
        CopySettingsFrom(Other);
        return;
    }
    if (const auto* Bitmap = dynamic_cast<const TBitmap*>(Source)) {
        EncodeFrom(*Bitmap);
        return;
    }
    if (const auto* Graphic = dynamic_cast<const TGraphic*>(Source)) {
        TBitmap Pixels;
        Pixels.Assign(Graphic);
        EncodeFrom(Pixels);
        return;
    }
    inherited::Assign(Source);
}

void TGdiPlusImage::AssignTo(TPersistent* Dest) const {
    auto* Bitmap = dynamic_cast<TBitmap*>(Dest);
    if (!Bitmap) {
        inherited::AssignTo(Dest);
        return;
    }
    if (Empty()) {
        Bitmap->Assign(nullptr);
        return;
    }
    Bitmap->Assign(&FrameBitmap());
    // The frame is premultiplied, but the receiving bitmap is given straight alpha. Only the copy
    // is converted; the cached frame stays premultiplied for drawing.
    if (HasAlpha())
        Bitmap->UnPreMultiplyAlpha();
}

// ---------------------------------------------------------------------------------------------------------------
TPngImage::TPngImage() = default;
TPngImage::~TPngImage() = default;

void TPngImage::CheckData(const std::vector<uint8_t>& Bytes) const {
    PictureFormats::TPngInfo Info;
    Refuse(PictureFormats::CheckPng(Bytes.data(), Bytes.size(), Info));
}

void TPngImage::Loaded() {
    PictureFormats::TPngInfo Info;
    // The result can be ignored because the same bytes passed CheckData before being taken; this
    // pass only collects the details.
    PictureFormats::CheckPng(Data().data(), Data().size(), Info);
    FBitDepth = Info.BitDepth;
    FColorType = Info.ColorType;
    FTransparencyMode = Info.Transparency;
    // Replaces the default taken from the decoded pixel format with what the file itself declares.
    FTransparent = FTransparencyMode != TPngTransparencyMode::ptmNone;
}

std::unique_ptr<TBitmap> TPngImage::DecodeOwn(const std::vector<uint8_t>& Bytes) const {
    return DecodePlainPng(Bytes);
}

bool TPngImage::SupportsPartialTransparency() const {
    return !Empty() && FTransparencyMode == TPngTransparencyMode::ptmPartial;
}

std::unique_ptr<TGraphic> TPngImage::Clone() const {
    auto Copy = std::make_unique<TPngImage>();
    Copy->Assign(this);
    Copy->SetModified(false);
    return Copy;
}

// ---------------------------------------------------------------------------------------------------------------
TGifImage::TGifImage() = default;
TGifImage::~TGifImage() = default;

void TGifImage::CheckData(const std::vector<uint8_t>& Bytes) const {
    PictureFormats::TGifInfo Info;
    Refuse(PictureFormats::CheckGif(Bytes.data(), Bytes.size(), Info));
}

// Reads delays and loop count from the GDI+ properties. Missing ones fall back to a delay of 0 and
// a single play, and the count of finished loops starts afresh.
void TGifImage::Loaded() {
    const int Count = GdiFrameCount();
    FDelays.assign(size_t(Count), 0);
    std::vector<uint8_t> Value;
    // The delays are 4-byte values in hundredths of a second, turned into milliseconds: 5 becomes
    // 50. The cap of 0x7FFFFF keeps the product within an int, and a list shorter than the frame
    // count leaves the rest at 0.
    if (GdiPropertyBytes(PropertyTagFrameDelay, Value))
        for (int i = 0; i < Count && size_t(i + 1) * 4 <= Value.size(); ++i)
            FDelays[size_t(i)] = int(std::min<uint32_t>(ReadU32(&Value[size_t(i) * 4]), 0x7FFFFF)) * 10;
    FLoopCount = 1;
    // Two bytes; 0 means repeat without end, as AdvanceFrame treats it.
    if (GdiPropertyBytes(PropertyTagLoopCount, Value) && Value.size() >= 2)
        FLoopCount = ReadU16(Value.data());
    FLoopsDone = 0;
}

int TGifImage::FrameCount() const {
    return GdiFrameCount();
}
int TGifImage::CurrentFrame() const {
    return GdiCurrentFrame();
}
void TGifImage::SetCurrentFrame(int Index) {
    GdiSelectFrame(Index);
}

int TGifImage::FrameDelay(int Index) const {
    if (Index < 0 || Index >= int(FDelays.size()))
        throw EInvalidGraphicOperation(L"Frame index out of range");
    return FDelays[size_t(Index)];
}

void TGifImage::SetAnimate(bool Value) {
    if (Value == FAnimate)
        return;
    FAnimate = Value;
    Changed();
}

void TGifImage::SetAnimationSpeed(int Value) {
    // Held to at least 1 because CurrentFrameInterval divides by it.
    FAnimationSpeed = std::max(Value, 1);
}

// The time in milliseconds to show the current frame. Speed is a percentage: a 50 ms frame at 200
// is shown for 25 ms, at 50 for 100 ms.
int TGifImage::CurrentFrameInterval() const {
    if (Empty())
        return 100;
    int Delay = FDelays.empty() ? 0 : FDelays[size_t(CurrentFrame())];
    // Delays of 10 ms or less, including a missing one, are shown as 100 ms, so such files do not
    // race.
    if (Delay <= 10)
        Delay = 100;
    // Calculated in 64 bits because a long delay at speed 1 exceeds an int. The lower bound of 10
    // ms keeps a high speed from yielding a zero interval.
    const int64_t Scaled = int64_t(Delay) * 100 / FAnimationSpeed;
    return int(std::clamp<int64_t>(Scaled, 10, 0x7FFFFFFF));
}

// Moves to the next frame, going back to the first while plays remain. False means the animation
// rests where it is: a single frame, the last play finished, or a damaged frame.
bool TGifImage::AdvanceFrame() {
    const int Count = FrameCount();
    if (Count <= 1)
        return false;
    int Next = CurrentFrame() + 1;
    if (Next >= Count) {
        const int Plays = FAnimateLoop == TGifLoopMode::glEndless ? 0
                          : FAnimateLoop == TGifLoopMode::glOnce  ? 1
                                                                  : FLoopCount;
        // The play now ending is not yet counted, hence the + 1. With 3 plays the wrap happens at
        // FLoopsDone 0 and 1 and is refused at 2, so the last frame stays on show.
        if (Plays != 0 && FLoopsDone + 1 >= Plays)
            return false;
        Next = 0;
    }
    try {
        SetCurrentFrame(Next);
    } catch (const EInvalidGraphic&) {
        return false;  // a frame that cannot be decoded ends the animation where it is
    }
    // Counted only after the first frame was really selected, so a failed wrap does not use up a
    // play.
    if (Next == 0)
        ++FLoopsDone;
    return true;
}

void TGifImage::ResetAnimation() {
    FLoopsDone = 0;
    if (!Empty())
        SetCurrentFrame(0);
}

std::unique_ptr<TGraphic> TGifImage::Clone() const {
    auto Copy = std::make_unique<TGifImage>();
    // Assign reloads the bytes, so the copy starts at its first frame with no loops done; the
    // animation settings are not part of the bytes and are copied one by one.
    Copy->Assign(this);
    Copy->FAnimate = FAnimate;
    Copy->FAnimationSpeed = FAnimationSpeed;
    Copy->FAnimateLoop = FAnimateLoop;
    Copy->SetModified(false);
    return Copy;
}

// ---------------------------------------------------------------------------------------------------------------
TJpegImage::TJpegImage() = default;
TJpegImage::~TJpegImage() = default;

void TJpegImage::CheckData(const std::vector<uint8_t>& Bytes) const {
    PictureFormats::TJpegInfo Info;
    Refuse(PictureFormats::CheckJpeg(Bytes.data(), Bytes.size(), Info));
}

void TJpegImage::SetCompressionQuality(int Value) {
    FCompressionQuality = std::clamp(Value, 1, 100);
}

std::unique_ptr<TGraphic> TJpegImage::Clone() const {
    auto Copy = std::make_unique<TJpegImage>();
    Copy->Assign(this);
    // Assign passes on the encoded bytes without compressing again, so the quality set here
    // affects only later encoding by the copy.
    Copy->FCompressionQuality = FCompressionQuality;
    Copy->SetModified(false);
    return Copy;
}

// ---------------------------------------------------------------------------------------------------------------
namespace {

[[noreturn]] void InvalidIcon() {
    throw EInvalidGraphic(L"Icon image is not valid");
}

// The icon's pixels, top-down, blue-green-red-alpha with straight alpha. Icons without an alpha channel take it
// from their mask.
bool IconPixels(HICON Icon, int& Width, int& Height, std::vector<uint8_t>& Pixels) {
    ICONINFO Info{};
    if (!Icon || !::GetIconInfo(Icon, &Info))
        return false;
    // GetIconInfo creates both bitmaps for the caller, who has to delete them; the wrappers do so
    // on each return below.
    UniqueGdiObject Color(Info.hbmColor), Mask(Info.hbmMask);
    BITMAP Bm{};
    if (!::GetObjectW(Color ? Color.get() : Mask.get(), sizeof(Bm), &Bm) || Bm.bmWidth <= 0 || Bm.bmHeight <= 0)
        return false;
    Width = Bm.bmWidth;
    // A monochrome icon has no colour bitmap, and its mask is twice as high as the icon because it
    // holds two images one above the other.
    Height = Color ? Bm.bmHeight : Bm.bmHeight / 2;
    if (Height <= 0)
        return false;
    UniqueMemoryDC DC(::CreateCompatibleDC(nullptr));
    auto Fetch = [&](HGDIOBJ Bitmap, int Rows, std::vector<uint8_t>& Out) {
        BITMAPINFO Bi{};
        Bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        Bi.bmiHeader.biWidth = Width;
        // The negative height asks for rows from the top down, the order the callers expect. The
        // system converts any source depth to 32 bits, so mask pixels arrive as black (0) or
        // white.
        Bi.bmiHeader.biHeight = -Rows;
        Bi.bmiHeader.biPlanes = 1;
        Bi.bmiHeader.biBitCount = 32;
        Bi.bmiHeader.biCompression = BI_RGB;
        Out.assign(size_t(Width) * size_t(Rows) * 4, 0);
        return ::GetDIBits(DC.get(), static_cast<HBITMAP>(Bitmap), 0, UINT(Rows), Out.data(), &Bi, DIB_RGB_COLORS) ==
               Rows;
    };
    std::vector<uint8_t> MaskPixels;
    if (!Mask || !Fetch(Mask.get(), Color ? Height : Height * 2, MaskPixels))
        return false;
    const size_t Count = size_t(Width) * size_t(Height);
    if (Color) {
        if (!Fetch(Color.get(), Height, Pixels))
            return false;
        bool AnyAlpha = false;
        // Older icons leave the fourth byte at 0 throughout, which would make them invisible. One
        // non-zero alpha anywhere is enough to take the channel as real.
        for (size_t i = 0; i < Count && !AnyAlpha; ++i)
            AnyAlpha = Pixels[i * 4 + 3] != 0;
        if (!AnyAlpha)
            for (size_t i = 0; i < Count; ++i) {
                // Mask black means the icon covers the pixel, white means the background shows.
                // Uncovered pixels are set to zero colour as well.
                const bool Opaque = MaskPixels[i * 4] == 0;
                Pixels[i * 4 + 3] = Opaque ? 255 : 0;
                if (!Opaque)
                    std::memset(&Pixels[i * 4], 0, 3);
            }
    } else {
        // Monochrome: the upper half is the AND mask, the lower half the XOR image.
        Pixels.assign(Count * 4, 0);
        for (size_t i = 0; i < Count; ++i) {
            // Only pixels whose mask is black are kept, as black or white. White-masked ones stay
            // fully transparent, including those that would invert the screen, which alpha cannot
            // express.
            const bool Opaque = MaskPixels[i * 4] == 0;
            const uint8_t Value = MaskPixels[(Count + i) * 4];
            if (Opaque) {
                std::memset(&Pixels[i * 4], Value, 3);
                Pixels[i * 4 + 3] = 255;
            }
        }
    }
    return true;
}

// A one-image .ico file with 32-bit colour and the matching mask.
std::vector<uint8_t> MakeIconFile(int Width, int Height, const std::vector<uint8_t>& Pixels) {
    const size_t ColorBytes = size_t(Width) * size_t(Height) * 4;
    // Mask rows hold one bit a pixel and are padded to 4 bytes: width 32 needs 4 bytes, width 33
    // needs (33 + 31) / 32 * 4 = 8.
    const size_t MaskStride = size_t((Width + 31) / 32) * 4;
    const size_t MaskBytes = MaskStride * size_t(Height);
    const size_t ImageBytes = sizeof(BITMAPINFOHEADER) + ColorBytes + MaskBytes;
    // 6 bytes of file header and 16 for the single directory entry, so the image starts at offset
    // 22. Zero filling provides the reserved fields and a mask that is opaque by default.
    std::vector<uint8_t> File(6 + 16 + ImageBytes, 0);
    auto Put16 = [&](size_t At, uint16_t V) {
        File[At] = uint8_t(V);
        File[At + 1] = uint8_t(V >> 8);
    };
    auto Put32 = [&](size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i)
            File[At + size_t(i)] = uint8_t(V >> (8 * i));
    };
    Put16(2, 1);  // type: icon
    Put16(4, 1);  // one image
    // The directory has one byte for each dimension, and 0 stands for 256.
    File[6] = uint8_t(Width >= 256 ? 0 : Width);
    File[7] = uint8_t(Height >= 256 ? 0 : Height);
    Put16(6 + 4, 1);   // planes
    Put16(6 + 6, 32);  // bits per pixel
    Put32(6 + 8, uint32_t(ImageBytes));
    Put32(6 + 12, 6 + 16);
    BITMAPINFOHEADER Header{};
    Header.biSize = sizeof(BITMAPINFOHEADER);
    Header.biWidth = Width;
    Header.biHeight = Height * 2;  // colour and mask
    Header.biPlanes = 1;
    Header.biBitCount = 32;
    Header.biCompression = BI_RGB;
    Header.biSizeImage = DWORD(ColorBytes + MaskBytes);
    uint8_t* Image = File.data() + 22;
    std::memcpy(Image, &Header, sizeof(Header));
    uint8_t* ColorRows = Image + sizeof(Header);
    uint8_t* MaskRows = ColorRows + ColorBytes;
    for (int Row = 0; Row < Height; ++Row) {
        const int SourceRow = Height - 1 - Row;  // bottom-up
        std::memcpy(ColorRows + size_t(Row) * size_t(Width) * 4, &Pixels[size_t(SourceRow) * size_t(Width) * 4],
                    size_t(Width) * 4);
        for (int X = 0; X < Width; ++X)
            if (Pixels[(size_t(SourceRow) * size_t(Width) + size_t(X)) * 4 + 3] == 0)
                MaskRows[size_t(Row) * MaskStride + size_t(X) / 8] |= uint8_t(0x80 >> (X % 8));
    }
    return File;
}

}  // namespace

TIcon::TIcon() = default;

TIcon::TIcon(HICON Owned) {
    Adopt(Owned, {});
}

TIcon::~TIcon() = default;

// The one place where the icon's state changes: it takes ownership of the handle, destroys the
// former one and drops the cached pixels. File is the data the handle was made from, or empty when
// there is none. Callers report the change themselves, so the constructor can use it silently.
void TIcon::Adopt(HICON Value, std::vector<uint8_t> File) {
    int W = 0, H = 0;
    if (Value) {
        ICONINFO Info{};
        if (::GetIconInfo(Value, &Info)) {
            UniqueGdiObject Color(Info.hbmColor), Mask(Info.hbmMask);
            BITMAP Bm{};
            if (::GetObjectW(Color ? Color.get() : Mask.get(), sizeof(Bm), &Bm)) {
                W = Bm.bmWidth;
                H = Color ? Bm.bmHeight : Bm.bmHeight / 2;
            }
        }
    }
    FHandle.reset(Value);
    FWidth = W;
    FHeight = H;
    FFile = std::move(File);
    FPixels.reset();
}

void TIcon::SetHandle(HICON Value) {
    // Setting the handle already owned must do nothing, as adopting it again would destroy it.
    if (Value == FHandle.get())
        return;
    Adopt(Value, {});
    Changed();
}

HICON TIcon::ReleaseHandle() {
    // Released first, so that clearing the rest cannot destroy the handle being returned. The
    // caller now has to destroy it.
    HICON Value = FHandle.release();
    Adopt(nullptr, {});
    Changed();
    return Value;
}

// The icon as a premultiplied bitmap, made on first use and kept until the next Adopt. When the
// bits cannot be read an empty bitmap is kept instead, which tells DrawTransparent to let the
// system draw.
const TBitmap& TIcon::Pixels() const {
    if (!FPixels) {
        auto Bitmap = std::make_unique<TBitmap>();
        int W = 0, H = 0;
        std::vector<uint8_t> Straight;
        if (IconPixels(FHandle.get(), W, H, Straight)) {
            Bitmap->SetSize(W, H);
            for (int Row = 0; Row < H; ++Row)
                std::memcpy(Bitmap->ScanLine(Row), &Straight[size_t(Row) * size_t(W) * 4], size_t(W) * 4);
            // The pixels from IconPixels are straight, so the bitmap is declared as such before
            // PreMultiplyAlpha converts it.
            Bitmap->SetAlphaFormat(TAlphaFormat::afDefined);
            Bitmap->PreMultiplyAlpha();
        }
        FPixels = std::move(Bitmap);
    }
    return *FPixels;
}

void TIcon::Draw(TCanvas& ACanvas, const TRect& Rect) {
    DrawTransparent(ACanvas, Rect, 255);
}

void TIcon::DrawTransparent(TCanvas& ACanvas, const TRect& Rect, uint8_t Opacity) {
    if (Empty() || Opacity == 0)
        return;
    auto& Bitmap = const_cast<TBitmap&>(Pixels());
    if (!Bitmap.Empty()) {
        Bitmap.DrawTransparent(ACanvas, Rect, Opacity);
        return;
    }
    // An icon whose bits cannot be read is drawn by the system, at full opacity.
    TRect R = Rect;
    // A mirrored rectangle is put in order, so that DrawIconEx gets no negative width or height.
    if (R.right < R.left)
        std::swap(R.left, R.right);
    if (R.bottom < R.top)
        std::swap(R.top, R.bottom);
    ::DrawIconEx(ACanvas.Handle(), R.left, R.top, FHandle.get(), Graphics::RectWidth(R), Graphics::RectHeight(R), 0,
                 nullptr, DI_NORMAL);
}

void TIcon::LoadFromStream(Streams::TStream& Stream) {
    std::vector<uint8_t> Bytes = Stream.ReadRemaining();
    if (Bytes.empty()) {
        Adopt(nullptr, {});
        Changed();
        return;
    }
    std::vector<PictureFormats::TIconImage> Images;
    Refuse(PictureFormats::ReadIconDirectory(Bytes.data(), Bytes.size(), Images));
    // Best first. The system may still refuse an image that is sound (a PNG of a kind it does not turn into an
    // icon); a smaller one then serves.
    for (const PictureFormats::TIconImage& Image : Images) {
        HICON Icon = ::CreateIconFromResourceEx(&Bytes[Image.Offset], DWORD(Image.Size), TRUE, 0x00030000, Image.Width,
                                                Image.Height, LR_DEFAULTCOLOR);
        if (Icon) {
            // The file bytes move into the icon only after the handle was made from them. The loop
            // must end here, because Image.Offset refers to Bytes, which is now empty.
            Adopt(Icon, std::move(Bytes));
            Changed();
            return;
        }
    }
    InvalidIcon();
}

void TIcon::SaveToStream(Streams::TStream& Stream) const {
    if (Empty())
        return;
    // A loaded icon is written back byte for byte, with every size the file contained. Only an
    // icon that came as a bare handle is built into a new file, with its single image.
    if (!FFile.empty()) {
        Stream.WriteBuffer(FFile.data(), FFile.size());
        return;
    }
    int W = 0, H = 0;
    std::vector<uint8_t> Straight;
    if (!IconPixels(FHandle.get(), W, H, Straight))
        throw EInvalidGraphicOperation(L"The icon cannot be read");
    const std::vector<uint8_t> File = MakeIconFile(W, H, Straight);
    Stream.WriteBuffer(File.data(), File.size());
}

void TIcon::LoadFromResourceName(HINSTANCE Instance, const std::wstring& ResName, int Size) {
    // The image is loaded unshared, so the handle is ours to destroy. Size 0 together with
    // LR_DEFAULTSIZE gives the system's standard icon size.
    HANDLE Icon = ::LoadImageW(Instance, ResName.c_str(), IMAGE_ICON, Size, Size, Size > 0 ? 0 : LR_DEFAULTSIZE);
    if (!Icon)
        throw Streams::EResNotFound(L"Resource " + ResName + L" not found");
    Adopt(static_cast<HICON>(Icon), {});
    Changed();
}

void TIcon::Assign(const TPersistent* Source) {
    if (!Source) {
        if (!Empty() || FHandle) {
            Adopt(nullptr, {});
            Changed();
        }
        return;
    }
    const auto* Other = dynamic_cast<const TIcon*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    if (Other == this)
        return;
    // Each TIcon destroys its own handle, so the source's is duplicated. The copy is checked
    // before Adopt, so a failure leaves this icon unchanged.
    HICON Copy = Other->FHandle ? ::CopyIcon(Other->FHandle.get()) : nullptr;
    if (Other->FHandle && !Copy)
        throw EInvalidGraphicOperation(L"Out of system resources");
    Adopt(Copy, Other->FFile);
    Changed();
}

void TIcon::AssignTo(TPersistent* Dest) const {
    auto* Bitmap = dynamic_cast<TBitmap*>(Dest);
    if (!Bitmap) {
        inherited::AssignTo(Dest);
        return;
    }
    Bitmap->Assign(&Pixels());
    if (!Bitmap->Empty())
        Bitmap->UnPreMultiplyAlpha();
}

std::unique_ptr<TGraphic> TIcon::Clone() const {
    auto Copy = std::make_unique<TIcon>();
    Copy->Assign(this);
    Copy->SetModified(false);
    return Copy;
}

// ---------------------------------------------------------------------------------------------------------------
TPicture::TPicture() = default;

TPicture::~TPicture() {
    // The handler holds a pointer to this picture, so it is removed before the members are
    // destroyed.
    if (FGraphic)
        FGraphic->SetOnChange({});
}

void TPicture::Changed() {
    if (FOnChange)
        FOnChange(this);
}

// Every change of graphic goes through here. The old graphic is silenced before it is destroyed,
// the new one is wired to pass its changes on, and a single notification follows. Null leaves the
// picture empty.
void TPicture::Replace(std::unique_ptr<TGraphic> Value) {
    if (FGraphic)
        FGraphic->SetOnChange({});
    FGraphic = std::move(Value);
    if (FGraphic)
        FGraphic->SetOnChange([this](Classes::TObject*) { Changed(); });
    Changed();
}

void TPicture::SetGraphic(const TGraphic* Value) {
    if (Value == FGraphic.get())
        return;
    // The caller keeps its graphic; the picture stores a clone, so later changes to either do not
    // affect the other.
    Replace(Value ? Value->Clone() : nullptr);
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value) {
    // If the caller wraps the very graphic held here, two owners would delete it. Letting go of
    // the passed pointer leaves this picture as the only owner.
    if (Value && Value.get() == FGraphic.get()) {
        (void)Value.release();  // already ours
        return;
    }
    Replace(std::move(Value));
}

// Returns the graphic as a bitmap. Anything else held at that moment is thrown away and replaced
// by an empty bitmap, not converted. The reference lasts until the graphic is next replaced.
TBitmap& TPicture::Bitmap() {
    if (auto* Bitmap = dynamic_cast<TBitmap*>(FGraphic.get()))
        return *Bitmap;
    Replace(std::make_unique<TBitmap>());
    return static_cast<TBitmap&>(*FGraphic);
}

int TPicture::Width() const {
    return FGraphic ? FGraphic->Width() : 0;
}
int TPicture::Height() const {
    return FGraphic ? FGraphic->Height() : 0;
}

// Recognises the format by its first bytes and returns an empty object of the fitting class, still
// to be loaded. Null means unknown.
std::unique_ptr<TGraphic> TPicture::GraphicForData(const uint8_t* Data, size_t Size) {
    auto Starts = [&](std::initializer_list<uint8_t> Prefix) {
        // The length is compared first, so data shorter than the prefix is not read past its end.
        return Size >= Prefix.size() && std::equal(Prefix.begin(), Prefix.end(), Data);
    };
    if (!Data)
        return nullptr;
    if (PictureFormats::IsPngSignature(Data, Size))
        return std::make_unique<TPngImage>();
    if (Starts({0xFF, 0xD8, 0xFF}))
        return std::make_unique<TJpegImage>();
    if (Starts({'G', 'I', 'F', '8'}))
        return std::make_unique<TGifImage>();
    if (Starts({'B', 'M'}))
        return std::make_unique<TBitmap>();
    if (Starts({0, 0, 1, 0}))
        return std::make_unique<TIcon>();
    return nullptr;
}

std::unique_ptr<TGraphic> TPicture::GraphicForExtension(const std::wstring& Extension) {
    const std::wstring Ext = SysUtils::LowerCaseAscii(Extension);
    if (Ext == L".bmp" || Ext == L".dib")
        return std::make_unique<TBitmap>();
    if (Ext == L".png")
        return std::make_unique<TPngImage>();
    if (Ext == L".jpg" || Ext == L".jpeg" || Ext == L".jpe" || Ext == L".jfif")
        return std::make_unique<TJpegImage>();
    if (Ext == L".gif")
        return std::make_unique<TGifImage>();
    if (Ext == L".ico")
        return std::make_unique<TIcon>();
    return nullptr;
}

std::unique_ptr<TGraphic> TPicture::GraphicForClassName(const std::wstring& ClassName) {
    auto Is = [&](const wchar_t* Name) { return SysUtils::SameTextAscii(ClassName, Name); };
    if (Is(TBitmap::ClassInfoName))
        return std::make_unique<TBitmap>();
    if (Is(TPngImage::ClassInfoName))
        return std::make_unique<TPngImage>();
    if (Is(TJpegImage::ClassInfoName))
        return std::make_unique<TJpegImage>();
    if (Is(TGifImage::ClassInfoName))
        return std::make_unique<TGifImage>();
    if (Is(TIcon::ClassInfoName))
        return std::make_unique<TIcon>();
    return nullptr;
}

void TPicture::LoadFromFile(const std::wstring& FileName) {
    Streams::TMemoryStream Bytes;
    Bytes.LoadFromFile(FileName);
    // The contents decide before the name does, so a PNG saved as .jpg loads as a PNG. The
    // extension counts only when the first bytes are not recognised.
    std::unique_ptr<TGraphic> Graphic = GraphicForData(Bytes.Memory(), size_t(Bytes.Size()));
    if (!Graphic)
        Graphic = GraphicForExtension(SysUtils::ExtractFileExt(FileName));
    if (!Graphic)
        throw EInvalidGraphic(L"Unknown picture file extension (" + SysUtils::ExtractFileExt(FileName) + L")");
    Graphic->LoadFromStream(Bytes);
    // Done before Replace connects the handler, so that listeners hear of the new picture once,
    // already loaded and unmodified.
    Graphic->SetModified(false);
    Replace(std::move(Graphic));
}

void TPicture::SaveToFile(const std::wstring& FileName) const {
    if (FGraphic)
        FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromStream(Streams::TStream& Stream) {
    Streams::TMemoryStream Bytes(Stream.ReadRemaining());
    if (Bytes.Size() == 0) {
        if (FGraphic)
            Replace(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> Graphic = GraphicForData(Bytes.Memory(), size_t(Bytes.Size()));
    if (!Graphic)
        throw EInvalidGraphic(L"Unknown picture format");
    Graphic->LoadFromStream(Bytes);
    Graphic->SetModified(false);
    Replace(std::move(Graphic));
}

void TPicture::SaveToStream(Streams::TStream& Stream) const {
    if (FGraphic)
        FGraphic->SaveToStream(Stream);
}

// Reads what WriteData wrote: one length byte, the class name, then the graphic's own data. Length
// 0 stands for an empty picture. The current graphic is replaced only after the new one has been
// read completely.
void TPicture::ReadData(Streams::TStream& Stream) {
    // Stored data that is cut short is a damaged picture like any other.
    auto CutShort = [&Stream](int64_t Needed) { return Stream.Size() - Stream.Position() < Needed; };
    uint8_t Length = 0;
    if (CutShort(1))
        throw EInvalidGraphic(L"The stored picture is cut short");
    Stream.ReadBuffer(&Length, 1);
    std::string Name(Length, '\0');
    // Compared with what is left in the stream before reading: a length byte of 9 with 5 bytes
    // remaining is refused here.
    if (CutShort(Length))
        throw EInvalidGraphic(L"The stored picture is cut short");
    if (Length)
        Stream.ReadBuffer(Name.data(), Length);
    if (Name.empty()) {
        Replace(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> Graphic = GraphicForClassName(std::wstring(Name.begin(), Name.end()));
    if (!Graphic)
        throw EInvalidGraphic(L"Unknown picture format " + std::wstring(Name.begin(), Name.end()));
    Graphic->ReadData(Stream);
    Graphic->SetModified(false);
    Replace(std::move(Graphic));
}

void TPicture::WriteData(Streams::TStream& Stream) const {
    const std::wstring Name = FGraphic ? FGraphic->ClassName() : std::wstring();
    // The length has a single byte, so at most 255 characters of the name are written; the same
    // figure limits the characters that follow, which keeps the two in step.
    const uint8_t Length = uint8_t(std::min<size_t>(Name.size(), 255));
    Stream.WriteBuffer(&Length, 1);
    const std::string Ascii(Name.begin(), Name.begin() + Length);
    if (Length)
        Stream.WriteBuffer(Ascii.data(), Length);
    if (FGraphic)
        FGraphic->WriteData(Stream);
}

// Takes a picture, a bare graphic or null. The graphic is cloned in each case, and assigning a
// picture to itself does nothing.
void TPicture::Assign(const TPersistent* Source) {
    if (!Source) {
        SetGraphic(static_cast<const TGraphic*>(nullptr));
        return;
    }
    if (const auto* Other = dynamic_cast<const TPicture*>(Source)) {
        if (Other != this)
            SetGraphic(Other->Graphic());
        return;
    }
    if (const auto* Graphic = dynamic_cast<const TGraphic*>(Source)) {
        SetGraphic(Graphic);
        return;
    }
    inherited::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) const {
    if (FGraphic && dynamic_cast<TGraphic*>(Dest)) {
        // The receiving graphic does the conversion through its own Assign, so a bitmap gets
        // pixels while a compressed class encodes them.
        Dest->Assign(FGraphic.get());
        return;
    }
    inherited::AssignTo(Dest);
}

}  // namespace Platform::Imaging
