#include "Tav.GDI.h"

#include <emmintrin.h>
#include <gdiplus.h>
#include <objidl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform.ComStreams.h"

namespace Tav::GDI {

using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TAlphaFormat;
using Platform::Graphics::TPixelFormat;
using Platform::Imaging::GdiPlusSession;
using Platform::Imaging::TPngTransparencyMode;

namespace {

// Releases a COM interface on scope exit.
struct TStreamOwner {
    IStream* Stream = nullptr;
    ~TStreamOwner() {
        if (Stream)
            Stream->Release();
    }
};

// The PNG's pixels with straight alpha exactly as the file holds them (the picture class keeps its decoded frame
// premultiplied, from which the straight values cannot be recovered). False when GDI+ cannot decode the data.
bool DecodeStraightAlpha(const TPngImage& Png, TBitmap& Bitmap) {
    const std::vector<uint8_t>& Bytes = Png.Data();
    if (Bytes.empty() || Bytes.size() > UINT_MAX)
        return false;
    GdiPlusSession::Ensure();
    TStreamOwner Owner{Platform::ComStreams::CreateMemoryStream(Bytes.data(), Bytes.size())};
    if (!Owner.Stream)
        return false;
    Gdiplus::Bitmap Source(Owner.Stream, FALSE);
    if (Source.GetLastStatus() != Gdiplus::Ok)
        return false;
    const int W = int(Source.GetWidth()), H = int(Source.GetHeight());
    if (W <= 0 || H <= 0)
        return false;
    Bitmap.SetSize(0, 0);
    Bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    Bitmap.SetSize(W, H);
    Gdiplus::BitmapData Data{};
    Data.Width = UINT(W);
    Data.Height = UINT(H);
    Data.Stride = Bitmap.BytesPerScanLine();
    Data.PixelFormat = PixelFormat32bppARGB;
    Data.Scan0 = Bitmap.ScanLine(0);
    Gdiplus::Rect Area(0, 0, W, H);
    if (Source.LockBits(&Area, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                        &Data) != Gdiplus::Ok)
        return false;
    Source.UnlockBits(&Data);
    return true;
}

// How GDI+ is to read a bitmap's pixels in place.
Gdiplus::PixelFormat WrapFormat(const TBitmap& Bitmap) {
    if (Bitmap.PixelFormat() == TPixelFormat::pf24bit)
        return PixelFormat24bppRGB;
    switch (Bitmap.AlphaFormat()) {
        case TAlphaFormat::afPremultiplied:
            return PixelFormat32bppPARGB;
        case TAlphaFormat::afDefined:
            return PixelFormat32bppARGB;
        case TAlphaFormat::afIgnored:
            break;
    }
    // The fourth byte of a bitmap drawn by GDI is usually 0: read as alpha, the picture would vanish.
    return PixelFormat32bppRGB;
}

// --- Resampling --------------------------------------------------------------------------------------------

// Weights are fixed point with WeightBits fraction bits. Horizontally filtered samples keep FractionBits below the
// 8 bits of a channel, so that the result is rounded once, in the vertical pass; a full channel (255 <<
// FractionBits) times a whole weight (WeightOne) still fits 32 bits, and a uniform picture comes out exact.
constexpr int WeightBits = 14;
constexpr int WeightOne = 1 << WeightBits;
constexpr int FractionBits = 7;
constexpr int RowShift = WeightBits - FractionBits;
constexpr int ResultShift = WeightBits + FractionBits;
// The ring of filtered rows stays below this; a wider picture is resampled in strips of columns.
constexpr size_t RingBudget = 256 * 1024;

// x / 255 rounded, for x up to 255 * 255.
inline uint32_t Div255(uint32_t X) {
    X += 128;
    return (X + (X >> 8)) >> 8;
}

// A source index beyond the borders mirrored back into 0..Size-1: ... 1 0 | 0 1 ... Size-1 | Size-1 ...
int MirroredIndex(int64_t Index, int Size) {
    const int64_t Period = 2 * int64_t(Size);
    Index %= Period;
    if (Index < 0)
        Index += Period;
    return int(Index < Size ? Index : Period - 1 - Index);
}

// Two weights of neighbouring taps (the first in the low half of each 32 bits), repeated across a vector, as the
// filters multiply them.
struct alignas(16) TWeightPair {
    uint32_t Lanes[4];
    __m128i Get() const { return _mm_load_si128(reinterpret_cast<const __m128i*>(Lanes)); }
};

// The tent filter of one axis for Count shown positions from First on (counted in the picture's own direction, so
// that a mirrored rectangle reads them backwards). Each position has Taps weights that sum to WeightOne, for the
// source indices Start, Start + 1, ... as they lie before mirroring (positions with fewer taps end in zero
// weights, and their number is even). Pair holds the weights two by two: Taps / 2 pairs per position.
struct TAxisFilter {
    int Taps = 0;
    std::vector<int> Start;
    std::vector<TWeightPair> Pair;
};

TAxisFilter MakeAxisFilter(int SourceSize, int64_t ShownSize, int64_t First, int Count) {
    const double Step = double(SourceSize) / double(ShownSize);
    // One source pixel when enlarging (bilinear); one shown pixel when reducing, so that every source pixel
    // counts and fine detail averages out rather than aliasing.
    const double Radius = std::max(Step, 1.0);
    // The taps of each position: the source pixels whose centres lie strictly inside the tent around its centre
    // (the centres lie within the picture's size, so that truncation gives floor and ceiling).
    TAxisFilter Filter;
    Filter.Start.resize(size_t(Count));
    std::vector<double> Centres(static_cast<size_t>(Count));
    std::vector<int> Ends(static_cast<size_t>(Count));
    for (int I = 0; I < Count; ++I) {
        const double Centre = (double(First + I) + 0.5) * Step - 0.5;
        const double Low = Centre - Radius, High = Centre + Radius;
        const int Below = int(Low) - (double(int(Low)) > Low), Above = int(High) + (double(int(High)) < High);
        Centres[size_t(I)] = Centre;
        Filter.Start[size_t(I)] = Below + 1;
        Ends[size_t(I)] = Above;
        Filter.Taps = std::max(Filter.Taps, Above - Below - 1);
    }
    Filter.Taps += Filter.Taps % 2;
    const int Taps = Filter.Taps;
    Filter.Pair.resize(size_t(Count) * size_t(Taps / 2));
    std::vector<double> Exact(size_t(Taps), 0.0);
    std::vector<uint16_t> Weights(size_t(Taps), 0);
    for (int I = 0; I < Count; ++I) {
        const double Centre = Centres[size_t(I)];
        const int Start = Filter.Start[size_t(I)], N = Ends[size_t(I)] - Start;
        double Sum = 0;
        for (int K = 0; K < N; ++K) {
            Exact[size_t(K)] = std::max(0.0, 1.0 - std::abs(double(Start + K) - Centre) / Radius);
            Sum += Exact[size_t(K)];
        }
        // Rounded weights whose sum is made exact on the largest one.
        std::fill(Weights.begin(), Weights.end(), uint16_t(0));
        int Total = 0, Largest = 0;
        for (int K = 0; K < N; ++K) {
            Weights[size_t(K)] = uint16_t(std::lround(Exact[size_t(K)] / Sum * WeightOne));
            Total += Weights[size_t(K)];
            if (Weights[size_t(K)] > Weights[size_t(Largest)])
                Largest = K;
        }
        Weights[size_t(Largest)] = uint16_t(Weights[size_t(Largest)] + WeightOne - Total);
        TWeightPair* Pairs = &Filter.Pair[size_t(I) * size_t(Taps / 2)];
        for (int K = 0; K < Taps; K += 2) {
            const uint32_t Both = uint32_t(Weights[size_t(K)]) | uint32_t(Weights[size_t(K) + 1]) << 16;
            Pairs[K / 2] = TWeightPair{{Both, Both, Both, Both}};
        }
    }
    return Filter;
}

// How the bytes of a source pixel are read.
enum class TSourceKind { Rgb24, Opaque32, Premultiplied32, Straight32 };

// One source pixel as blue, green, red, alpha bytes, premultiplied; without alpha in the source it is opaque.
template <TSourceKind Kind>
inline uint32_t LoadPixel(const uint8_t* P) {
    if constexpr (Kind == TSourceKind::Rgb24) {
        return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | 0xFF000000u;
    } else {
        uint32_t Value;
        std::memcpy(&Value, P, 4);
        if constexpr (Kind == TSourceKind::Opaque32)
            return Value | 0xFF000000u;
        if constexpr (Kind == TSourceKind::Straight32) {
            const uint32_t A = Value >> 24;
            return Div255((Value & 0xFF) * A) | Div255((Value >> 8 & 0xFF) * A) << 8 |
                   Div255((Value >> 16 & 0xFF) * A) << 16 | A << 24;
        }
        return Value;
    }
}

// The source pixels that the filter of a strip of columns reads, as 32-bit premultiplied pixels side by side, so
// that the taps of every position lie next to each other, even where the picture is mirrored beyond its borders.
// Columns holds the mirrored source column of each entry; from Inside to Outside the entries are the source
// columns Columns[Inside] on in order.
template <TSourceKind Kind>
void LoadSpan(const uint8_t* Row, const int* Columns, int Length, int Inside, int Outside, uint32_t* Out) {
    constexpr int Bytes = Kind == TSourceKind::Rgb24 ? 3 : 4;
    for (int K = 0; K < Inside; ++K)
        Out[K] = LoadPixel<Kind>(Row + size_t(Columns[K]) * Bytes);
    if (Inside < Outside) {
        const uint8_t* P = Row + size_t(Columns[Inside]) * Bytes;
        int Last = Outside;
        if constexpr (Kind == TSourceKind::Rgb24) {
            // Three bytes at a time read as four: the fourth is the next pixel's, or the row's padding; only the
            // row's last pixel may end where the bitmap's memory does.
            --Last;
            for (int K = Inside; K < Last; ++K, P += 3) {
                uint32_t Value;
                std::memcpy(&Value, P, 4);
                Out[K] = Value | 0xFF000000u;
            }
        } else {
            for (int K = Inside; K < Last; ++K, P += 4)
                Out[K] = LoadPixel<Kind>(P);
        }
        for (int K = Last; K < Outside; ++K, P += Bytes)
            Out[K] = LoadPixel<Kind>(P);
    }
    for (int K = Outside; K < Length; ++K)
        Out[K] = LoadPixel<Kind>(Row + size_t(Columns[K]) * Bytes);
}

// Count horizontally filtered pixels (blue, green, red, alpha with FractionBits more bits) of the pixels of a span,
// the taps of each position starting at its entry Base[X]. The pixels of two taps are interleaved channel by
// channel and multiplied with their pair of weights in one step; four taps come with one load.
void FilterRow(const uint32_t* Span, const int* Base, const TWeightPair* Pairs, int Taps, int Count, uint16_t* Out) {
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Half = _mm_set1_epi32(1 << (RowShift - 1));
    for (int X = 0; X < Count; ++X, Out += 4) {
        const uint32_t* P = Span + Base[X];
        __m128i Sum = Zero;
        int K = 0;
        for (; K + 4 <= Taps; K += 4, P += 4, Pairs += 2) {
            // Pixels 0 1 2 3 as 0 2 | 1 3, then byte by byte: 0 and 1 interleaved, then 2 and 3.
            const __m128i Four = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), 0xD8);
            const __m128i Both = _mm_unpacklo_epi8(Four, _mm_unpackhi_epi64(Four, Four));
            Sum = _mm_add_epi32(Sum, _mm_madd_epi16(_mm_unpacklo_epi8(Both, Zero), Pairs[0].Get()));
            Sum = _mm_add_epi32(Sum, _mm_madd_epi16(_mm_unpackhi_epi8(Both, Zero), Pairs[1].Get()));
        }
        if (K < Taps) {
            const __m128i Two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P));
            const __m128i Both = _mm_unpacklo_epi8(Two, _mm_srli_si128(Two, 4));
            Sum = _mm_add_epi32(Sum, _mm_madd_epi16(_mm_unpacklo_epi8(Both, Zero), Pairs[0].Get()));
            ++Pairs;
        }
        Sum = _mm_srli_epi32(_mm_add_epi32(Sum, Half), RowShift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_packs_epi32(Sum, Sum));
    }
}

// Count pixels filtered down the ring rows Rows with the weight pairs Pairs, as blue, green, red, alpha bytes;
// four at a time (the ring rows are a multiple of four pixels long), the last ones stored as far as Count goes.
void FilterColumns(const uint16_t* const* Rows, const TWeightPair* Pairs, int Taps, int Count, uint8_t* Out) {
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Half = _mm_set1_epi32(1 << (ResultShift - 1));
    for (int X = 0; X < Count; X += 4, Out += 16) {
        __m128i Sums[4] = {Zero, Zero, Zero, Zero};
        for (int K = 0; K < Taps; K += 2) {
            const auto* A = reinterpret_cast<const __m128i*>(Rows[K] + size_t(X) * 4);
            const auto* B = reinterpret_cast<const __m128i*>(Rows[K + 1] + size_t(X) * 4);
            const __m128i W = Pairs[K / 2].Get();
            for (int Two = 0; Two < 2; ++Two) {  // pixels 0 and 1, then 2 and 3
                const __m128i Upper = _mm_loadu_si128(A + Two), Lower = _mm_loadu_si128(B + Two);
                __m128i* Sum = &Sums[2 * Two];
                Sum[0] = _mm_add_epi32(Sum[0], _mm_madd_epi16(_mm_unpacklo_epi16(Upper, Lower), W));
                Sum[1] = _mm_add_epi32(Sum[1], _mm_madd_epi16(_mm_unpackhi_epi16(Upper, Lower), W));
            }
        }
        for (__m128i& Sum : Sums)
            Sum = _mm_srli_epi32(_mm_add_epi32(Sum, Half), ResultShift);
        const __m128i Pixels = _mm_packus_epi16(_mm_packs_epi32(Sums[0], Sums[1]), _mm_packs_epi32(Sums[2], Sums[3]));
        if (X + 4 <= Count) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), Pixels);
        } else {
            alignas(16) uint8_t Last[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(Last), Pixels);
            std::memcpy(Out, Last, size_t(Count - X) * 4);
        }
    }
}

// Count filtered pixels composed over the target pixels from Out on, Step bytes apart (negative when the picture
// is mirrored): premultiplied "over". A 24-bit target counts as opaque. An opaque source covers the target: its
// pixels are stored as they are.
template <int TargetBytesPerPixel, bool Opaque>
void ComposeRow(const uint8_t* In, int Count, uint8_t* Out, int Step) {
    for (int X = 0; X < Count; ++X, In += 4, Out += Step) {
        if constexpr (Opaque) {
            std::memcpy(Out, In, TargetBytesPerPixel);
        } else {
            const uint32_t A = In[3];
            // Colour above alpha can only come from a source that broke the premultiplied rule; it must not spread.
            const uint32_t B = std::min<uint32_t>(In[0], A), G = std::min<uint32_t>(In[1], A),
                           R = std::min<uint32_t>(In[2], A);
            const uint32_t Rest = 255 - A;
            Out[0] = uint8_t(B + Div255(Out[0] * Rest));
            Out[1] = uint8_t(G + Div255(Out[1] * Rest));
            Out[2] = uint8_t(R + Div255(Out[2] * Rest));
            if constexpr (TargetBytesPerPixel == 4)
                Out[3] = uint8_t(A + Div255(Out[3] * Rest));
        }
    }
}

}  // namespace

void CreateAlphaBitmap(TBitmap& Bitmap, int Width, int Height) {
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    Bitmap.SetSize(0, 0);
    Bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    Bitmap.SetAlphaFormat(TAlphaFormat::afPremultiplied);
    Bitmap.SetSize(Width, Height);
    if (Height > 0 && Width > 0)
        std::memset(Bitmap.ScanLine(0), 0, size_t(Bitmap.BytesPerScanLine()) * size_t(Height));
}

bool ClipToCanvas(TCanvas& Canvas, TRect& Rect) {
    if (Rect.right <= Rect.left || Rect.bottom <= Rect.top)
        return false;
    TRect Box{};
    switch (::GetClipBox(Canvas.Handle(), &Box)) {
        case NULLREGION:
            return false;
        case ERROR:
            return true;  // nothing known about the context: keep the whole rectangle
        default: {
            const TRect Whole = Rect;
            return ::IntersectRect(&Rect, &Whole, &Box) != FALSE;
        }
    }
}

void AssignPngToBitmap(TBitmap& Bitmap, const TPngImage* Png, bool Premultiplied) {
    if (!Png || Png->Empty()) {
        Bitmap.Assign(nullptr);
        return;
    }
    const bool Partial = Png->TransparencyMode() == TPngTransparencyMode::ptmPartial && Png->BitDepth() == 8;
    if (!Partial || !DecodeStraightAlpha(*Png, Bitmap)) {
        Bitmap.Assign(Png);
        return;
    }
    if (Premultiplied) {
        for (int Y = 0; Y < Bitmap.Height(); ++Y) {
            auto* P = static_cast<uint8_t*>(Bitmap.ScanLine(Y));
            for (int X = 0; X < Bitmap.Width(); ++X, P += 4) {
                const unsigned A = P[3];
                P[0] = uint8_t(P[0] * A / 255);
                P[1] = uint8_t(P[1] * A / 255);
                P[2] = uint8_t(P[2] * A / 255);
            }
        }
    }
    Bitmap.SetAlphaFormat(Premultiplied ? TAlphaFormat::afPremultiplied : TAlphaFormat::afDefined);
}

void AssignGraphicToBitmap(TBitmap& Bitmap, const TGraphic* Graphic) {
    if (const auto* Png = dynamic_cast<const TPngImage*>(Graphic))
        AssignPngToBitmap(Bitmap, Png, true);
    else
        Bitmap.Assign(Graphic);
}

void DrawGraphicOpacity(TCanvas& Canvas, const TRect& ARect, TGraphic* Graphic, uint8_t Opacity) {
    if (!Graphic)
        return;
    Canvas.Changing();
    if (Opacity == 255) {
        Canvas.StretchDraw(ARect, Graphic);
    } else if (auto* Bitmap = dynamic_cast<TBitmap*>(Graphic)) {
        Canvas.StretchDraw(ARect, Bitmap, Opacity);
    } else {
        TBitmap Converted;
        AssignGraphicToBitmap(Converted, Graphic);
        Canvas.StretchDraw(ARect, &Converted, Opacity);
    }
    Canvas.Changed();
}

void GdiDrawBitmap(HDC DC,
                   const TRect& ARect,
                   const TBitmap& Bitmap,
                   uint8_t Opacity,
                   bool HighQualityMode,
                   bool Tile) {
    if (Bitmap.Empty() || !DC)
        return;
    GdiPlusSession::Ensure();
    // The rows are top-down, so GDI+ reads them from the first scan line with a positive stride; ScanLine also
    // flushes what GDI still has to draw into the bitmap.
    auto* Scan0 = static_cast<BYTE*>(const_cast<void*>(Bitmap.ScanLine(0)));
    Gdiplus::Bitmap Image(Bitmap.Width(), Bitmap.Height(), Bitmap.BytesPerScanLine(), WrapFormat(Bitmap), Scan0);
    if (Image.GetLastStatus() != Gdiplus::Ok)
        return;
    ::GdiFlush();
    Gdiplus::Graphics Graphics(DC);
    Graphics.SetSmoothingMode(Gdiplus::SmoothingModeDefault);
    Graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Graphics.SetInterpolationMode(HighQualityMode ? Gdiplus::InterpolationModeHighQuality
                                                  : Gdiplus::InterpolationModeHighQualityBilinear);
    // A flipped rectangle mirrors the picture: the drawing goes into the normal rectangle through a mirroring
    // transform, which every GDI+ handles alike (negative destination sizes are not honoured everywhere).
    const bool MirrorX = ARect.right < ARect.left, MirrorY = ARect.bottom < ARect.top;
    const Gdiplus::REAL Left = Gdiplus::REAL(std::min(ARect.left, ARect.right));
    const Gdiplus::REAL Top = Gdiplus::REAL(std::min(ARect.top, ARect.bottom));
    const Gdiplus::REAL Width = Gdiplus::REAL(std::abs(RectWidth(ARect)));
    const Gdiplus::REAL Height = Gdiplus::REAL(std::abs(RectHeight(ARect)));
    Gdiplus::RectF Dest(Left, Top, Width, Height);
    if (MirrorX || MirrorY) {
        Graphics.TranslateTransform(MirrorX ? 2 * Left + Width : 0, MirrorY ? 2 * Top + Height : 0);
        Graphics.ScaleTransform(MirrorX ? -1.0f : 1.0f, MirrorY ? -1.0f : 1.0f);
    }
    if (Tile || Opacity < 255) {
        Gdiplus::ColorMatrix Matrix{};
        for (int I = 0; I < 5; ++I)
            Matrix.m[I][I] = 1.0f;
        Matrix.m[3][3] = Gdiplus::REAL(Opacity) / 255.0f;
        Gdiplus::ImageAttributes Attributes;
        Attributes.SetColorMatrix(&Matrix, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
        if (Tile)
            Attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY, Gdiplus::Color(255, 0, 0, 0));
        Graphics.DrawImage(&Image, Dest, 0, 0, Gdiplus::REAL(Bitmap.Width()), Gdiplus::REAL(Bitmap.Height()),
                           Gdiplus::UnitPixel, &Attributes);
    } else {
        Graphics.DrawImage(&Image, Dest);
    }
    Graphics.Flush(Gdiplus::FlushIntentionSync);
}

void GdiDrawBitmap(TCanvas& Canvas,
                   const TRect& ARect,
                   TGraphic* Graphic,
                   uint8_t Opacity,
                   bool HighQualityMode,
                   bool Tile) {
    if (!Graphic)
        return;
    if (const auto* Bitmap = dynamic_cast<const TBitmap*>(Graphic)) {
        GdiDrawBitmap(Canvas.Handle(), ARect, *Bitmap, Opacity, HighQualityMode, Tile);
    } else {
        TBitmap Converted;
        AssignGraphicToBitmap(Converted, Graphic);
        GdiDrawBitmap(Canvas.Handle(), ARect, Converted, Opacity, HighQualityMode, Tile);
    }
    Canvas.Changed();
}

void DrawBitmapResampled(TBitmap& Target, const TRect& Dest, const TBitmap& Source) {
    const int SourceWidth = Source.Width(), SourceHeight = Source.Height();
    if (SourceWidth <= 0 || SourceHeight <= 0 || Target.Width() <= 0 || Target.Height() <= 0)
        return;
    const bool MirrorX = Dest.right < Dest.left, MirrorY = Dest.bottom < Dest.top;
    const int64_t Left = std::min(Dest.left, Dest.right), Right = std::max(Dest.left, Dest.right);
    const int64_t Top = std::min(Dest.top, Dest.bottom), Bottom = std::max(Dest.top, Dest.bottom);
    // Only what lies inside the target is computed.
    const int X0 = int(std::max<int64_t>(Left, 0)), X1 = int(std::min<int64_t>(Right, Target.Width()));
    const int Y0 = int(std::max<int64_t>(Top, 0)), Y1 = int(std::min<int64_t>(Bottom, Target.Height()));
    if (X0 >= X1 || Y0 >= Y1)
        return;
    const int Columns = X1 - X0, Rows = Y1 - Y0;
    // The first visible position of each axis in the picture's own direction: a mirrored axis starts at the far
    // edge of the rectangle.
    const int64_t FirstX = MirrorX ? Right - X1 : X0 - Left;
    const int64_t FirstY = MirrorY ? Bottom - Y1 : Y0 - Top;

    TSourceKind Kind = TSourceKind::Rgb24;
    if (Source.PixelFormat() == TPixelFormat::pf32bit) {
        switch (Source.AlphaFormat()) {
            case TAlphaFormat::afIgnored:
                Kind = TSourceKind::Opaque32;
                break;
            case TAlphaFormat::afPremultiplied:
                Kind = TSourceKind::Premultiplied32;
                break;
            case TAlphaFormat::afDefined:
                Kind = TSourceKind::Straight32;
                break;
        }
    }
    const auto Load = Kind == TSourceKind::Rgb24             ? LoadSpan<TSourceKind::Rgb24>
                      : Kind == TSourceKind::Opaque32        ? LoadSpan<TSourceKind::Opaque32>
                      : Kind == TSourceKind::Premultiplied32 ? LoadSpan<TSourceKind::Premultiplied32>
                                                             : LoadSpan<TSourceKind::Straight32>;
    // Without alpha in the source every filtered pixel comes out opaque (the weights sum to exactly one), and
    // "over" an opaque pixel is that pixel.
    const bool Opaque = Kind == TSourceKind::Rgb24 || Kind == TSourceKind::Opaque32;
    const TAxisFilter Horizontal = MakeAxisFilter(SourceWidth, Right - Left, FirstX, Columns);
    const TAxisFilter Vertical = MakeAxisFilter(SourceHeight, Bottom - Top, FirstY, Rows);

    // Horizontally filtered rows, as many as the vertical filter reads at once (and one more), filtered when the
    // output rows first reach them; the ring is indexed by the unmirrored source row.
    const int RingRows = Vertical.Taps + 1;
    const size_t ColumnBytes = size_t(RingRows) * 4 * sizeof(uint16_t);
    int StripWidth = int(std::clamp<size_t>(RingBudget / ColumnBytes, 4, size_t(Columns) + 3));
    StripWidth -= StripWidth % 4;  // the vertical filter takes pixels four by four
    std::vector<uint16_t> Ring(size_t(RingRows) * size_t(StripWidth) * 4);
    std::vector<uint8_t> Line(size_t(StripWidth) * 4);
    std::vector<const uint16_t*> TapRows(size_t(Vertical.Taps));
    std::vector<int> Bases(static_cast<size_t>(StripWidth));
    std::vector<int> SpanColumns;
    std::vector<uint32_t> Span;
    // The pixels are reached from the first scan line on (the rows are top-down); ScanLine also flushes what GDI
    // still has to draw into the bitmaps.
    const auto* SourceBits = static_cast<const uint8_t*>(Source.ScanLine(0));
    const size_t SourceStride = size_t(Source.BytesPerScanLine());
    auto* TargetBits = static_cast<uint8_t*>(Target.ScanLine(0));
    const size_t TargetStride = size_t(Target.BytesPerScanLine());
    const int TargetBytes = Target.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
    const int Base = Vertical.Start[0];

    for (int Strip = 0; Strip < Columns; Strip += StripWidth) {
        const int Width = std::min(StripWidth, Columns - Strip);
        // The source columns the strip reads, once each, and where the taps of each of its positions begin.
        const int SpanStart = Horizontal.Start[size_t(Strip)];
        const int Length = Horizontal.Start[size_t(Strip + Width - 1)] + Horizontal.Taps - SpanStart;
        SpanColumns.resize(size_t(Length));
        Span.resize(size_t(Length));
        for (int K = 0; K < Length; ++K)
            SpanColumns[size_t(K)] = MirroredIndex(int64_t(SpanStart) + K, SourceWidth);
        const int Inside = std::clamp(-SpanStart, 0, Length);
        const int Outside = int(std::clamp<int64_t>(int64_t(SourceWidth) - SpanStart, Inside, Length));
        for (int X = 0; X < Width; ++X)
            Bases[size_t(X)] = Horizontal.Start[size_t(Strip + X)] - SpanStart;
        const TWeightPair* Pairs = &Horizontal.Pair[size_t(Strip) * size_t(Horizontal.Taps / 2)];
        // Ring rows are a multiple of four pixels long; the pixels beyond the strip are filtered along but not drawn.
        const size_t Samples = size_t((Width + 3) / 4 * 4) * 4;
        const auto RingRow = [&](int Row) { return &Ring[size_t((Row - Base) % RingRows) * Samples]; };
        int Next = Base;  // the next source row to filter into the ring
        for (int Y = 0; Y < Rows; ++Y) {
            const int Start = Vertical.Start[size_t(Y)];
            for (Next = std::max(Next, Start); Next < Start + Vertical.Taps; ++Next) {
                const uint8_t* Pixels = SourceBits + size_t(MirroredIndex(Next, SourceHeight)) * SourceStride;
                Load(Pixels, SpanColumns.data(), Length, Inside, Outside, Span.data());
                FilterRow(Span.data(), Bases.data(), Pairs, Horizontal.Taps, Width, RingRow(Next));
            }
            for (int K = 0; K < Vertical.Taps; ++K)
                TapRows[size_t(K)] = RingRow(Start + K);
            const TWeightPair* Weights = &Vertical.Pair[size_t(Y) * size_t(Vertical.Taps / 2)];
            uint8_t* Out = TargetBits + size_t(MirrorY ? Y1 - 1 - Y : Y0 + Y) * TargetStride;
            const int Column = MirrorX ? X1 - 1 - Strip : X0 + Strip;
            Out += size_t(Column) * size_t(TargetBytes);
            if (Opaque && TargetBytes == 4 && !MirrorX) {
                FilterColumns(TapRows.data(), Weights, Vertical.Taps, Width, Out);
                continue;
            }
            FilterColumns(TapRows.data(), Weights, Vertical.Taps, Width, Line.data());
            const int Step = MirrorX ? -TargetBytes : TargetBytes;
            if (TargetBytes == 4)
                (Opaque ? ComposeRow<4, true> : ComposeRow<4, false>)(Line.data(), Width, Out, Step);
            else
                (Opaque ? ComposeRow<3, true> : ComposeRow<3, false>)(Line.data(), Width, Out, Step);
        }
    }
}

void CopyRectOpacity(TCanvas& Canvas,
                     const TRect& DestRect,
                     TCanvas& SourceCanvas,
                     const TRect& SourceRect,
                     uint8_t Opacity) {
    Canvas.Changing();
    HDC Dest = Canvas.Handle();
    HDC Source = SourceCanvas.Handle();
    ::GdiFlush();
    const BLENDFUNCTION Blend{AC_SRC_OVER, 0, Opacity, 0};
    ::GdiAlphaBlend(Dest, DestRect.left, DestRect.top, RectWidth(DestRect), RectHeight(DestRect), Source,
                    SourceRect.left, SourceRect.top, RectWidth(SourceRect), RectHeight(SourceRect), Blend);
    Canvas.Changed();
}

}  // namespace Tav::GDI
