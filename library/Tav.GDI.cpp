#include "Tav.GDI.h"

#include <gdiplus.h>
#include <objidl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
