#pragma once
// Drawing on GDI: colours, fonts, brushes and pens with change notification, the canvas over a device context,
// the abstract picture class and the device-independent bitmap. Decoded picture formats are in Platform.Imaging.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.Handles.h"
#include "Platform.Streams.h"
#include "Platform.SysUtils.h"

namespace Platform::Graphics {

using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TPersistent;

// Geometry is the system's own: rectangles exclude their right and bottom edges.
using TRect = RECT;
using TPoint = POINT;
using TSize = SIZE;

constexpr TRect Rect(int Left, int Top, int Right, int Bottom) {
    return TRect{Left, Top, Right, Bottom};
}
constexpr TRect Bounds(int Left, int Top, int Width, int Height) {
    return TRect{Left, Top, Left + Width, Top + Height};
}
constexpr TPoint Point(int X, int Y) {
    return TPoint{X, Y};
}
constexpr int RectWidth(const TRect& R) {
    return R.right - R.left;
}
constexpr int RectHeight(const TRect& R) {
    return R.bottom - R.top;
}

// A picture could not be read: unknown format, damaged data.
class EInvalidGraphic : public SysUtils::Exception {
public:
    using Exception::Exception;
};
// An operation that the graphic or canvas cannot do in its state (no device context, scan line out of range, ...).
class EInvalidGraphicOperation : public SysUtils::Exception {
public:
    using Exception::Exception;
};

// ---------------------------------------------------------------------------------------------------------------
// Colours: red in the low byte, then green, then blue. The high byte 0xFF marks a system colour whose low byte is
// a GetSysColor index; clNone and clDefault are markers that no drawing call resolves.
using TColor = uint32_t;

inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
inline constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
inline constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
inline constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
inline constexpr TColor clMenu = clSystemColor | COLOR_MENU;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
inline constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
inline constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
inline constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
inline constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
inline constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
inline constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
inline constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
inline constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
inline constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
inline constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
inline constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
inline constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
inline constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
inline constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
inline constexpr TColor clHotLight = clSystemColor | COLOR_HOTLIGHT;
inline constexpr TColor clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;
inline constexpr TColor clMenuHighlight = clSystemColor | COLOR_MENUHILIGHT;
inline constexpr TColor clMenuBar = clSystemColor | COLOR_MENUBAR;

constexpr TColor MakeColor(uint8_t Red, uint8_t Green, uint8_t Blue) {
    return TColor(Red) | (TColor(Green) << 8) | (TColor(Blue) << 16);
}
constexpr uint8_t GetRed(TColor Color) {
    return uint8_t(Color & 0xFF);
}
constexpr uint8_t GetGreen(TColor Color) {
    return uint8_t((Color >> 8) & 0xFF);
}
constexpr uint8_t GetBlue(TColor Color) {
    return uint8_t((Color >> 16) & 0xFF);
}
constexpr bool IsSystemColor(TColor Color) {
    return (Color & 0xFF000000) == clSystemColor;
}

// System colours become their current RGB value; any other value is returned as it is.
TColor ColorToRGB(TColor Color);
// Colour names as form files write them ("clBtnFace"); false / "" when the value or name has none.
bool ColorToIdent(TColor Color, std::wstring& Ident);
bool IdentToColor(const std::wstring& Ident, TColor& Color);
// A name when there is one, else "$00BBGGRR". StringToColor takes a name, a "$" hexadecimal or a decimal number
// (negative ones as the 32-bit pattern, as older form files write system colours); EConvertError otherwise.
std::wstring ColorToString(TColor Color);
TColor StringToColor(const std::wstring& Text);

// ---------------------------------------------------------------------------------------------------------------
// A small set of enumeration values (up to 32), one bit per value.
template <typename E>
class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> Items) {
        for (E Item : Items)
            FBits |= Bit(Item);
    }
    static constexpr TEnumSet FromBits(uint32_t Bits) {
        TEnumSet S;
        S.FBits = Bits;
        return S;
    }
    constexpr uint32_t Bits() const { return FBits; }
    constexpr bool Contains(E Item) const { return (FBits & Bit(Item)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TEnumSet& Include(E Item) {
        FBits |= Bit(Item);
        return *this;
    }
    constexpr TEnumSet& Exclude(E Item) {
        FBits &= ~Bit(Item);
        return *this;
    }
    constexpr TEnumSet operator|(TEnumSet Other) const { return FromBits(FBits | Other.FBits); }
    constexpr TEnumSet operator&(TEnumSet Other) const { return FromBits(FBits & Other.FBits); }
    constexpr TEnumSet operator-(TEnumSet Other) const { return FromBits(FBits & ~Other.FBits); }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    static constexpr uint32_t Bit(E Item) { return uint32_t(1) << static_cast<unsigned>(Item); }
    uint32_t FBits = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Fonts, brushes and pens: values with a lazily created GDI handle. OnChange fires once for every change that
// alters what would be drawn, never for a setter that stores the value already held.
class TGraphicsObject : public TPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(TGraphicsObject, TPersistent)
public:
    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    virtual void Changed();

private:
    TNotifyEvent FOnChange;
};

enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
PLATFORM_ENUM_INFO(TFontStyle, L"fsBold", L"fsItalic", L"fsUnderline", L"fsStrikeOut")
using TFontStyles = TEnumSet<TFontStyle>;

enum class TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
PLATFORM_ENUM_INFO(TFontPitch, L"fpDefault", L"fpVariable", L"fpFixed")

enum class TFontQuality : uint8_t {
    fqDefault,
    fqDraft,
    fqProof,
    fqNonAntialiased,
    fqAntialiased,
    fqClearType,
    fqClearTypeNatural
};
PLATFORM_ENUM_INFO(TFontQuality,
                   L"fqDefault",
                   L"fqDraft",
                   L"fqProof",
                   L"fqNonAntialiased",
                   L"fqAntialiased",
                   L"fqClearType",
                   L"fqClearTypeNatural")

using TFontCharset = uint8_t;

// A logical font. Height < 0 is the character height in pixels, > 0 the cell height, 0 the system's default;
// Size is in points at PixelsPerInch (96 unless set) and is derived from Height: Size = -Height * 72 / PPI.
class TFont : public TGraphicsObject {
    PLATFORM_CLASS(TFont, TGraphicsObject)
public:
    TFont();
    ~TFont() override;

    // From another TFont: everything drawn (name, height, style, colour, quality, pitch, charset, orientation).
    // When the two PixelsPerInch differ, the point size is kept rather than the pixel height.
    void Assign(const TPersistent* Source) override;

    // Made on first use and kept until a change of the face; the previous handle lives until the next call so
    // that a canvas can deselect it first.
    HFONT Handle();
    // The face as a LOGFONTW (what Handle creates).
    LOGFONTW LogFont() const;

    const std::wstring& Name() const noexcept { return FName; }
    void SetName(const std::wstring& Value);
    int Height() const noexcept { return FHeight; }
    void SetHeight(int Value);
    int Size() const;
    void SetSize(int Value);
    TFontStyles Style() const noexcept { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    TFontQuality Quality() const noexcept { return FQuality; }
    void SetQuality(TFontQuality Value);
    TFontPitch Pitch() const noexcept { return FPitch; }
    void SetPitch(TFontPitch Value);
    TFontCharset Charset() const noexcept { return FCharset; }
    void SetCharset(TFontCharset Value);
    // Angle of the base line in tenths of a degree.
    int Orientation() const noexcept { return FOrientation; }
    void SetOrientation(int Value);
    // Changes only how Size maps to Height; nothing drawn changes, so OnChange does not fire.
    int PixelsPerInch() const noexcept { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value);

private:
    void FaceChanged();

    std::wstring FName = L"Segoe UI";
    int FHeight = -12;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontQuality FQuality = TFontQuality::fqDefault;
    TFontPitch FPitch = TFontPitch::fpDefault;
    TFontCharset FCharset = DEFAULT_CHARSET;
    int FOrientation = 0;
    int FPixelsPerInch = 96;
    Handles::UniqueGdiObject FHandle;
    bool FHandleCurrent = false;
};

enum class TBrushStyle : uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
PLATFORM_ENUM_INFO(TBrushStyle,
                   L"bsSolid",
                   L"bsClear",
                   L"bsHorizontal",
                   L"bsVertical",
                   L"bsFDiagonal",
                   L"bsBDiagonal",
                   L"bsCross",
                   L"bsDiagCross")

class TBrush : public TGraphicsObject {
    PLATFORM_CLASS(TBrush, TGraphicsObject)
public:
    TBrush();
    ~TBrush() override;
    void Assign(const TPersistent* Source) override;

    // A hollow brush for bsClear; kept like TFont's handle.
    HBRUSH Handle();

    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const noexcept { return FStyle; }
    void SetStyle(TBrushStyle Value);

private:
    void HandleChanged();

    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    Handles::UniqueGdiObject FHandle;
    bool FHandleCurrent = false;
};

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
PLATFORM_ENUM_INFO(TPenStyle,
                   L"psSolid",
                   L"psDash",
                   L"psDot",
                   L"psDashDot",
                   L"psDashDotDot",
                   L"psClear",
                   L"psInsideFrame")

class TPen : public TGraphicsObject {
    PLATFORM_CLASS(TPen, TGraphicsObject)
public:
    TPen();
    ~TPen() override;
    void Assign(const TPersistent* Source) override;

    // Wide patterned pens are geometric pens, so dashes stay dashes at any width.
    HPEN Handle();

    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    // At least 1; smaller values are taken as 1.
    int Width() const noexcept { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const noexcept { return FStyle; }
    void SetStyle(TPenStyle Value);

private:
    void HandleChanged();

    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
    Handles::UniqueGdiObject FHandle;
    bool FHandleCurrent = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Text formats of TCanvas::TextRect; each maps to one DrawTextW flag.
enum class TTextFormatFlag : uint8_t {
    tfBottom,
    tfCalcRect,
    tfCenter,
    tfEditControl,
    tfEndEllipsis,
    tfPathEllipsis,
    tfExpandTabs,
    tfExternalLeading,
    tfLeft,
    tfNoClip,
    tfNoPrefix,
    tfRight,
    tfRtlReading,
    tfSingleLine,
    tfTop,
    tfVerticalCenter,
    tfWordBreak,
    tfHidePrefix,
    tfNoFullWidthCharBreak,
    tfPrefixOnly,
    tfWordEllipsis
};
using TTextFormat = TEnumSet<TTextFormatFlag>;
UINT TextFormatToDrawTextFlags(TTextFormat Format);

class TGraphic;

// Drawing on a device context. The font, brush and pen are selected when a drawing call first needs them and
// again after they change; the objects that were selected before are put back when the canvas lets go of the
// context (SetHandle, Refresh, destruction). Every drawing call is surrounded by Changing and Changed.
class TCanvas : public TPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(TCanvas, TPersistent)
public:
    TCanvas();
    // Borrows DC: the canvas restores its selections but never releases the context.
    explicit TCanvas(HDC DC);
    ~TCanvas() override;

    // The context; CreateHandle is asked for one when there is none. EInvalidGraphicOperation when there is
    // still none ("Canvas does not allow drawing").
    HDC Handle();
    bool HandleAllocated() const noexcept { return FHandle != nullptr; }
    // Lets go of the current context (Release, when given, is called for it after the selections are undone)
    // and takes Value, borrowed unless Release is given.
    void SetHandle(HDC Value, std::function<void(HDC)> Release = {});
    // Undoes the selections; they are made again on the next drawing call.
    void Refresh();

    TFont& Font() noexcept { return *FFont; }
    TBrush& Brush() noexcept { return *FBrush; }
    TPen& Pen() noexcept { return *FPen; }
    void SetFont(const TFont& Value) { FFont->Assign(&Value); }
    void SetBrush(const TBrush& Value) { FBrush->Assign(&Value); }
    void SetPen(const TPen& Value) { FPen->Assign(&Value); }

    // The raster operation of CopyRect and of drawing opaque bitmaps (SRCCOPY by default).
    DWORD CopyMode() const noexcept { return FCopyMode; }
    void SetCopyMode(DWORD Value) { FCopyMode = Value; }

    TPoint PenPos();
    void SetPenPos(TPoint Value) { MoveTo(Value.x, Value.y); }
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Polyline(const std::vector<TPoint>& Points);
    void Polygon(const std::vector<TPoint>& Points);

    // Text at (X, Y) in the font's colour; the background is the brush colour unless the brush is bsClear.
    // The pen position moves to the end of the text.
    void TextOut(int X, int Y, const std::wstring& Text);
    // DrawTextW in Rect. With tfCalcRect nothing is drawn and Rect receives the size the text needs. Returns
    // the height of the text.
    int TextRect(TRect& Rect, const std::wstring& Text, TTextFormat Format = {});
    int TextRect(const TRect& Rect, const std::wstring& Text, TTextFormat Format = {});
    // Text at (X, Y), clipped to Rect.
    void TextRect(const TRect& Rect, int X, int Y, const std::wstring& Text);
    // Extents of one line in the current font; an empty text measures (0, 0).
    TSize TextExtent(const std::wstring& Text);
    int TextWidth(const std::wstring& Text) { return TextExtent(Text).cx; }
    int TextHeight(const std::wstring& Text) { return TextExtent(Text).cy; }

    // Paints Rect with the brush (nothing for bsClear).
    void FillRect(const TRect& Rect);
    // A one-pixel border in the brush.
    void FrameRect(const TRect& Rect);
    // Outlined with the pen, filled with the brush.
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const TRect& Rect) { Rectangle(Rect.left, Rect.top, Rect.right, Rect.bottom); }
    // X3, Y3: width and height of the corner ellipse.
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void RoundRect(const TRect& Rect, int CX, int CY) {
        RoundRect(Rect.left, Rect.top, Rect.right, Rect.bottom, CX, CY);
    }
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Ellipse(const TRect& Rect) { Ellipse(Rect.left, Rect.top, Rect.right, Rect.bottom); }

    // Graphics at their own size at (X, Y), or stretched into Rect; Opacity 0..255 scales their alpha.
    // A null graphic draws nothing.
    void Draw(int X, int Y, TGraphic* Graphic);
    void Draw(int X, int Y, TGraphic* Graphic, uint8_t Opacity);
    void StretchDraw(const TRect& Rect, TGraphic* Graphic);
    void StretchDraw(const TRect& Rect, TGraphic* Graphic, uint8_t Opacity);
    // Source of Canvas stretched into Dest with CopyMode.
    void CopyRect(const TRect& Dest, TCanvas& Canvas, const TRect& Source);

    // The pixel's colour (CLR_INVALID outside the clip region).
    TColor Pixels(int X, int Y);
    void SetPixels(int X, int Y, TColor Value);
    TRect ClipRect();

    // Serialises painting from several threads: a worker that paints holds the lock for the whole drawing.
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const noexcept { return FLockCount; }

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& OnChanging() const noexcept { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }
    virtual void Changing();
    virtual void Changed();

protected:
    // Called by Handle when there is no context; subclasses that make their own call SetHandle here.
    virtual void CreateHandle() {}

private:
    enum TState : uint8_t { stFont = 1, stBrush = 2, stPen = 4 };
    void RequireState(uint8_t State);
    void DeselectAll();
    void FontChanged();
    void BrushChanged();
    void PenChanged();

    HDC FHandle = nullptr;
    std::function<void(HDC)> FRelease;
    uint8_t FState = 0;
    HGDIOBJ FOriginalFont = nullptr;
    HGDIOBJ FOriginalBrush = nullptr;
    HGDIOBJ FOriginalPen = nullptr;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    DWORD FCopyMode = SRCCOPY;
    CRITICAL_SECTION FLock;
    int FLockCount = 0;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
};

// Holds a canvas's lock for a scope.
class TCanvasLock {
public:
    explicit TCanvasLock(TCanvas& Canvas) : FCanvas(Canvas) { FCanvas.Lock(); }
    ~TCanvasLock() { FCanvas.Unlock(); }
    TCanvasLock(const TCanvasLock&) = delete;
    TCanvasLock& operator=(const TCanvasLock&) = delete;

private:
    TCanvas& FCanvas;
};

// ---------------------------------------------------------------------------------------------------------------
// A picture of any kind. Draw and DrawTransparent are what TCanvas::Draw and StretchDraw call.
class TGraphic : public TPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(TGraphic, TPersistent)
public:
    ~TGraphic() override;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    // Whether pixels can be partly transparent (a real alpha channel).
    virtual bool SupportsPartialTransparency() const { return false; }

    // Stretched into Rect. A Rect whose right is left of its left (or bottom above top) mirrors the picture.
    virtual void Draw(TCanvas& ACanvas, const TRect& Rect) = 0;
    // The same with the picture's alpha scaled by Opacity / 255. The base draws onto a copy of what lies under
    // Rect and blends that copy back with Opacity, which works for any graphic.
    virtual void DrawTransparent(TCanvas& ACanvas, const TRect& Rect, uint8_t Opacity);

    // The picture's own file format. LoadFromStream reads the rest of the stream; damaged or foreign data raises
    // EInvalidGraphic and leaves the graphic as it was.
    virtual void LoadFromStream(Streams::TStream& Stream) = 0;
    virtual void SaveToStream(Streams::TStream& Stream) const = 0;
    void LoadFromFile(const std::wstring& FileName);
    void SaveToFile(const std::wstring& FileName) const;
    // The form-file payload (what TPicture stores after the class name); the file format unless overridden.
    virtual void ReadData(Streams::TStream& Stream) { LoadFromStream(Stream); }
    virtual void WriteData(Streams::TStream& Stream) const { SaveToStream(Stream); }

    // A new graphic of the same class holding the same picture.
    virtual std::unique_ptr<TGraphic> Clone() const = 0;
    // ".bmp", ".png", ...
    virtual std::wstring DefaultExtension() const = 0;

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    bool Modified() const noexcept { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

protected:
    TGraphic() = default;
    // Marks the graphic modified and fires OnChange.
    virtual void Changed();

    bool FTransparent = false;

private:
    TNotifyEvent FOnChange;
    bool FModified = false;
};

enum class TPixelFormat : uint8_t { pf24bit, pf32bit };
PLATFORM_ENUM_INFO(TPixelFormat, L"pf24bit", L"pf32bit")
// How the fourth byte of a 32-bit pixel is used: not at all, as alpha with the colours already multiplied by it,
// or as straight alpha (colours not multiplied; drawing premultiplies a copy).
enum class TAlphaFormat : uint8_t { afIgnored, afPremultiplied, afDefined };
PLATFORM_ENUM_INFO(TAlphaFormat, L"afIgnored", L"afPremultiplied", L"afDefined")
// tmAuto takes the transparent colour from the bottom-left pixel; tmFixed uses TransparentColor as set.
enum class TTransparentMode : uint8_t { tmAuto, tmFixed };
PLATFORM_ENUM_INFO(TTransparentMode, L"tmAuto", L"tmFixed")

// A device-independent section of 24 or 32 bits per pixel, stored top-down: ScanLine(0) is the top row and rows
// follow each other at BytesPerScanLine. Pixels are blue, green, red (, alpha) bytes.
class TBitmap : public TGraphic {
    PLATFORM_CLASS_NO_PROPERTIES(TBitmap, TGraphic)
public:
    TBitmap();
    TBitmap(int AWidth, int AHeight, TPixelFormat APixelFormat = TPixelFormat::pf32bit);
    ~TBitmap() override;

    // From a TBitmap: a copy of its pixels and settings. Other graphics convert themselves (AssignTo); null
    // empties the bitmap.
    void Assign(const TPersistent* Source) override;

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetWidth(int Value) { SetSize(Value, FHeight); }
    void SetHeight(int Value) { SetSize(FWidth, Value); }
    // Negative sizes become 0. The top-left part of the old picture is kept; new pixels are 0.
    void SetSize(int AWidth, int AHeight);

    TPixelFormat PixelFormat() const noexcept { return FPixelFormat; }
    // Converts the pixels; from 24 to 32 bits the alpha bytes become 255.
    void SetPixelFormat(TPixelFormat Value);
    TAlphaFormat AlphaFormat() const noexcept { return FAlphaFormat; }
    // Only says how the pixels are to be read; they are not converted (see PreMultiplyAlpha).
    void SetAlphaFormat(TAlphaFormat Value);
    // Converts straight alpha to premultiplied and sets afPremultiplied, and back (afDefined). 32 bits only.
    void PreMultiplyAlpha();
    void UnPreMultiplyAlpha();

    // Row Row of the picture (0 = top); EInvalidGraphicOperation outside 0..Height-1. Pending GDI drawing is
    // flushed first, so the row shows what the canvas drew.
    void* ScanLine(int Row);
    const void* ScanLine(int Row) const;
    int BytesPerScanLine() const noexcept;

    // The canvas over the bitmap's memory context; its drawing calls mark the bitmap changed.
    TCanvas& Canvas();
    // The section (null when empty). It stays selected into the canvas's context: draw through Canvas.
    HBITMAP Handle() const noexcept { return static_cast<HBITMAP>(FHandle.get()); }

    bool SupportsPartialTransparency() const override;
    TTransparentMode TransparentMode() const noexcept { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);
    // The colour that Transparent leaves out; with tmAuto the bottom-left pixel's (clDefault for an empty bitmap).
    TColor TransparentColor() const;
    // Sets tmFixed.
    void SetTransparentColor(TColor Value);

    void Draw(TCanvas& ACanvas, const TRect& Rect) override;
    void DrawTransparent(TCanvas& ACanvas, const TRect& Rect, uint8_t Opacity) override;

    // BMP files: 24 and 32 bits are kept as they are; other depths, palettes and RLE are converted to 24 bits.
    // They are read by Platform.PictureFormats: damaged data, or a picture above its ceiling or larger than its
    // compressed data can code, raises EInvalidGraphic before anything is allocated and leaves the bitmap as it was.
    void LoadFromStream(Streams::TStream& Stream) override;
    void SaveToStream(Streams::TStream& Stream) const override;
    // A packed device-independent bitmap (header, colours, pixels) as resources and the clipboard hold it; read
    // like a BMP file.
    void LoadFromDib(const void* Data, size_t Size);
    // An RT_BITMAP resource; EResNotFound when the module has none of that name.
    void LoadFromResourceName(HINSTANCE Instance, const std::wstring& ResName);
    void LoadFromResourceID(HINSTANCE Instance, int ResID);
    // The form-file payload: a 32-bit byte count, then the BMP file. Data cut short raises EInvalidGraphic.
    void ReadData(Streams::TStream& Stream) override;
    void WriteData(Streams::TStream& Stream) const override;

    std::unique_ptr<TGraphic> Clone() const override;
    std::wstring DefaultExtension() const override { return L".bmp"; }

private:
    class TBitmapCanvas;
    friend class TBitmapCanvas;

    // A new section replaces the current one (pixels are the caller's to fill).
    void Recreate(int AWidth, int AHeight, TPixelFormat Format);
    void Install(Handles::UniqueGdiObject Section, void* Bits, int AWidth, int AHeight, TPixelFormat Format);
    HDC MemoryDC();
    // Pixels ready for AlphaBlend with per-pixel alpha: this bitmap itself when it can be used as it is,
    // otherwise Scratch filled with a premultiplied (and, when asked, mirrored) copy.
    const TBitmap& AlphaSource(TBitmap& Scratch, bool MirrorX, bool MirrorY, bool KeyTransparent) const;

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = TPixelFormat::pf32bit;
    TAlphaFormat FAlphaFormat = TAlphaFormat::afIgnored;
    TTransparentMode FTransparentMode = TTransparentMode::tmAuto;
    TColor FTransparentColor = clDefault;
    Handles::UniqueGdiObject FHandle;
    uint8_t* FBits = nullptr;
    Handles::UniqueMemoryDC FDC;
    HGDIOBJ FOriginalBitmap = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace Platform::Graphics
