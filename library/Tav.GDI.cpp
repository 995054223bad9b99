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

// The tent filter of one axis for Count shown positions from First on (counted in the picture's own direction, so
// that a mirrored rectangle reads them backwards). Each position has Taps weights that sum to WeightOne, for the
// source indices Start, Start + 1, ... as they lie before mirroring (positions with fewer taps end in zero
// weights, and their number is even); Offset holds the same taps mirrored into the source, in bytes from the start
// of a row, and Pair the weights two by two (the first in the low half), as the filters multiply them.
struct TAxisFilter {
    int Taps = 0;
    std::vector<int> Start;
    std::vector<uint16_t> Weight;
    std::vector<int> Offset;
    std::vector<uint32_t> Pair;
};

TAxisFilter MakeAxisFilter(int SourceSize, int64_t ShownSize, int64_t First, int Count, int BytesPerPixel) {
    const double Step = double(SourceSize) / double(ShownSize);
    // One source pixel when enlarging (bilinear); one shown pixel when reducing, so that every source pixel
    // counts and fine detail averages out rather than aliasing.
    const double Radius = std::max(Step, 1.0);
    // The taps of position I: the source pixels whose centres lie strictly inside the tent around its centre.
    const auto Window = [&](int I, double& Centre, int& Start) {
        Centre = (double(First + I) + 0.5) * Step - 0.5;
        Start = int(std::floor(Centre - Radius)) + 1;
        return int(std::ceil(Centre + Radius)) - Start;
    };
    TAxisFilter Filter;
    double Centre = 0;
    int Start = 0;
    for (int I = 0; I < Count; ++I)
        Filter.Taps = std::max(Filter.Taps, Window(I, Centre, Start));
    Filter.Taps += Filter.Taps % 2;
    const int Taps = Filter.Taps;
    Filter.Start.resize(size_t(Count));
    Filter.Weight.assign(size_t(Count) * size_t(Taps), 0);
    if (BytesPerPixel > 0)
        Filter.Offset.resize(size_t(Count) * size_t(Taps));
    std::vector<double> Exact(size_t(Taps), 0.0);
    for (int I = 0; I < Count; ++I) {
        const int N = Window(I, Centre, Start);
        Filter.Start[size_t(I)] = Start;
        double Sum = 0;
        for (int K = 0; K < N; ++K) {
            Exact[size_t(K)] = std::max(0.0, 1.0 - std::abs(double(Start + K) - Centre) / Radius);
            Sum += Exact[size_t(K)];
        }
        // Rounded weights whose sum is made exact on the largest one.
        uint16_t* Weights = &Filter.Weight[size_t(I) * size_t(Taps)];
        int Total = 0, Largest = 0;
        for (int K = 0; K < N; ++K) {
            Weights[K] = uint16_t(std::lround(Exact[size_t(K)] / Sum * WeightOne));
            Total += Weights[K];
            if (Weights[K] > Weights[Largest])
                Largest = K;
        }
        Weights[Largest] = uint16_t(Weights[Largest] + WeightOne - Total);
        if (BytesPerPixel > 0) {
            int* Offsets = &Filter.Offset[size_t(I) * size_t(Taps)];
            for (int K = 0; K < Taps; ++K)
                Offsets[K] = MirroredIndex(int64_t(Start) + std::min(K, N - 1), SourceSize) * BytesPerPixel;
        }
    }
    Filter.Pair.resize(Filter.Weight.size() / 2);
    for (size_t I = 0; I < Filter.Pair.size(); ++I)
        Filter.Pair[I] = uint32_t(Filter.Weight[2 * I]) | uint32_t(Filter.Weight[2 * I + 1]) << 16;
    return Filter;
}

// One source pixel as blue, green, red, alpha bytes; without alpha in the source it is opaque.
template <int BytesPerPixel, bool HasAlpha>
inline uint32_t LoadPixel(const uint8_t* P) {
    if constexpr (BytesPerPixel == 4) {
        uint32_t Value;
        std::memcpy(&Value, P, 4);
        return HasAlpha ? Value : Value | 0xFF000000u;
    } else {
        return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | 0xFF000000u;
    }
}

// Count horizontally filtered pixels of one source row (blue, green, red, alpha with FractionBits more bits),
// from the filter's positions First on. Two taps at a time: their pixels interleaved channel by channel and
// multiplied with the pair of weights in one step.
template <int BytesPerPixel, bool HasAlpha>
void FilterRow(const uint8_t* Row, const TAxisFilter& Filter, int First, int Count, uint16_t* Out) {
    const int Taps = Filter.Taps;
    const int* Offset = Filter.Offset.data() + size_t(First) * size_t(Taps);
    const uint32_t* Pair = Filter.Pair.data() + size_t(First) * size_t(Taps / 2);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Half = _mm_set1_epi32(1 << (RowShift - 1));
    for (int X = 0; X < Count; ++X, Out += 4) {
        __m128i Sum = Zero;
        for (int K = 0; K < Taps; K += 2, ++Pair) {
            const __m128i A = _mm_cvtsi32_si128(int(LoadPixel<BytesPerPixel, HasAlpha>(Row + Offset[K])));
            const __m128i B = _mm_cvtsi32_si128(int(LoadPixel<BytesPerPixel, HasAlpha>(Row + Offset[K + 1])));
            const __m128i Both = _mm_unpacklo_epi16(_mm_unpacklo_epi8(A, Zero), _mm_unpacklo_epi8(B, Zero));
            Sum = _mm_add_epi32(Sum, _mm_madd_epi16(Both, _mm_set1_epi32(int(*Pair))));
        }
        Offset += Taps;
        Sum = _mm_srli_epi32(_mm_add_epi32(Sum, Half), RowShift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), _mm_packs_epi32(Sum, Sum));
    }
}

// Pairs of pixels (Count rounded up to even) filtered down the ring rows Rows with the weight pairs Pairs, as
// blue, green, red, alpha bytes.
void FilterColumns(const uint16_t* const* Rows, const uint32_t* Pairs, int Taps, int Count, uint8_t* Out) {
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Half = _mm_set1_epi32(1 << (ResultShift - 1));
    for (int X = 0; X < Count; X += 2) {
        __m128i Low = Zero, High = Zero;
        for (int K = 0; K < Taps; K += 2) {
            const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[K] + size_t(X) * 4));
            const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[K + 1] + size_t(X) * 4));
            const __m128i W = _mm_set1_epi32(int(Pairs[K / 2]));
            Low = _mm_add_epi32(Low, _mm_madd_epi16(_mm_unpacklo_epi16(A, B), W));
            High = _mm_add_epi32(High, _mm_madd_epi16(_mm_unpackhi_epi16(A, B), W));
        }
        Low = _mm_srli_epi32(_mm_add_epi32(Low, Half), ResultShift);
        High = _mm_srli_epi32(_mm_add_epi32(High, Half), ResultShift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + size_t(X) * 4),
                         _mm_packus_epi16(_mm_packs_epi32(Low, High), Zero));
    }
}

// Count filtered pixels composed over the target pixels from Out on, Step bytes apart (negative when the picture
// is mirrored): premultiplied "over". A 24-bit target counts as opaque.
template <int TargetBytesPerPixel>
void ComposeRow(const uint8_t* In, int Count, uint8_t* Out, int Step) {
    for (int X = 0; X < Count; ++X, In += 4, Out += Step) {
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

    const bool Source24 = Source.PixelFormat() == TPixelFormat::pf24bit;
    const TAlphaFormat Alpha = Source24 ? TAlphaFormat::afIgnored : Source.AlphaFormat();
    const TAxisFilter Horizontal = MakeAxisFilter(SourceWidth, Right - Left, FirstX, Columns, Source24 ? 3 : 4);
    const TAxisFilter Vertical = MakeAxisFilter(SourceHeight, Bottom - Top, FirstY, Rows, 0);

    // Horizontally filtered rows, as many as the vertical filter reads at once (and one more), filtered when the
    // output rows first reach them; the ring is indexed by the unmirrored source row.
    const int RingRows = Vertical.Taps + 1;
    const size_t ColumnBytes = size_t(RingRows) * 4 * sizeof(uint16_t);
    int StripWidth = int(std::clamp<size_t>(RingBudget / ColumnBytes, 2, size_t(Columns) + 1));
    StripWidth -= StripWidth % 2;  // the vertical filter takes pixels two by two
    std::vector<uint16_t> Ring(size_t(RingRows) * size_t(StripWidth) * 4);
    std::vector<uint8_t> Line(size_t(StripWidth) * 4);
    std::vector<const uint16_t*> TapRows(size_t(Vertical.Taps));
    // Straight alpha is premultiplied a row at a time before filtering.
    std::vector<uint8_t> Premultiplied(Alpha == TAlphaFormat::afDefined ? size_t(SourceWidth) * 4 : 0);
    const int TargetBytes = Target.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
    const int Base = Vertical.Start[0];

    for (int Strip = 0; Strip < Columns; Strip += StripWidth) {
        const int Width = std::min(StripWidth, Columns - Strip);
        // Ring rows are an even number of pixels long; a last odd pixel is filtered along but not drawn.
        const size_t Samples = size_t(Width + Width % 2) * 4;
        const auto RingRow = [&](int Row) { return &Ring[size_t((Row - Base) % RingRows) * Samples]; };
        const auto FilterSourceRow = [&](int Row) {
            const auto* Pixels = static_cast<const uint8_t*>(Source.ScanLine(MirroredIndex(Row, SourceHeight)));
            uint16_t* Out = RingRow(Row);
            switch (Alpha) {
                case TAlphaFormat::afIgnored:
                    if (Source24)
                        FilterRow<3, false>(Pixels, Horizontal, Strip, Width, Out);
                    else
                        FilterRow<4, false>(Pixels, Horizontal, Strip, Width, Out);
                    break;
                case TAlphaFormat::afDefined:
                    for (int X = 0; X < SourceWidth; ++X) {
                        const uint8_t* In = Pixels + size_t(X) * 4;
                        uint8_t* To = &Premultiplied[size_t(X) * 4];
                        To[0] = uint8_t(Div255(uint32_t(In[0]) * In[3]));
                        To[1] = uint8_t(Div255(uint32_t(In[1]) * In[3]));
                        To[2] = uint8_t(Div255(uint32_t(In[2]) * In[3]));
                        To[3] = In[3];
                    }
                    FilterRow<4, true>(Premultiplied.data(), Horizontal, Strip, Width, Out);
                    break;
                case TAlphaFormat::afPremultiplied:
                    FilterRow<4, true>(Pixels, Horizontal, Strip, Width, Out);
                    break;
            }
        };
        int Next = Base;  // the next source row to filter into the ring
        for (int Y = 0; Y < Rows; ++Y) {
            const int Start = Vertical.Start[size_t(Y)];
            for (Next = std::max(Next, Start); Next < Start + Vertical.Taps; ++Next)
                FilterSourceRow(Next);
            for (int K = 0; K < Vertical.Taps; ++K)
                TapRows[size_t(K)] = RingRow(Start + K);
            FilterColumns(TapRows.data(), &Vertical.Pair[size_t(Y) * size_t(Vertical.Taps / 2)], Vertical.Taps, Width,
                          Line.data());
            auto* Out = static_cast<uint8_t*>(Target.ScanLine(MirrorY ? Y1 - 1 - Y : Y0 + Y));
            const int Column = MirrorX ? X1 - 1 - Strip : X0 + Strip;
            Out += size_t(Column) * size_t(TargetBytes);
            if (TargetBytes == 4)
                ComposeRow<4>(Line.data(), Width, Out, MirrorX ? -4 : 4);
            else
                ComposeRow<3>(Line.data(), Width, Out, MirrorX ? -3 : 3);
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
