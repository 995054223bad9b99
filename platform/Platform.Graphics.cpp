#include "Platform.Graphics.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <limits>

#include "Platform.PictureFormats.h"

namespace Platform::Graphics {

using Handles::UniqueGdiObject;
using Handles::UniqueMemoryDC;
using TypInfo::TClassInfo;
using TypInfo::TClassInfoBuilder;

namespace {

struct TColorName {
    TColor Value;
    const wchar_t* Name;
};

const TColorName ColorNames[] = {
    {clBlack, L"clBlack"},
    {clMaroon, L"clMaroon"},
    {clGreen, L"clGreen"},
    {clOlive, L"clOlive"},
    {clNavy, L"clNavy"},
    {clPurple, L"clPurple"},
    {clTeal, L"clTeal"},
    {clGray, L"clGray"},
    {clSilver, L"clSilver"},
    {clRed, L"clRed"},
    {clLime, L"clLime"},
    {clYellow, L"clYellow"},
    {clBlue, L"clBlue"},
    {clFuchsia, L"clFuchsia"},
    {clAqua, L"clAqua"},
    {clWhite, L"clWhite"},
    {clScrollBar, L"clScrollBar"},
    {clBackground, L"clBackground"},
    {clActiveCaption, L"clActiveCaption"},
    {clInactiveCaption, L"clInactiveCaption"},
    {clMenu, L"clMenu"},
    {clWindow, L"clWindow"},
    {clWindowFrame, L"clWindowFrame"},
    {clMenuText, L"clMenuText"},
    {clWindowText, L"clWindowText"},
    {clCaptionText, L"clCaptionText"},
    {clActiveBorder, L"clActiveBorder"},
    {clInactiveBorder, L"clInactiveBorder"},
    {clAppWorkSpace, L"clAppWorkSpace"},
    {clHighlight, L"clHighlight"},
    {clHighlightText, L"clHighlightText"},
    {clBtnFace, L"clBtnFace"},
    {clBtnShadow, L"clBtnShadow"},
    {clGrayText, L"clGrayText"},
    {clBtnText, L"clBtnText"},
    {clInactiveCaptionText, L"clInactiveCaptionText"},
    {clBtnHighlight, L"clBtnHighlight"},
    {cl3DDkShadow, L"cl3DDkShadow"},
    {cl3DLight, L"cl3DLight"},
    {clInfoText, L"clInfoText"},
    {clInfoBk, L"clInfoBk"},
    {clHotLight, L"clHotLight"},
    {clGradientActiveCaption, L"clGradientActiveCaption"},
    {clGradientInactiveCaption, L"clGradientInactiveCaption"},
    {clMenuHighlight, L"clMenuHighlight"},
    {clMenuBar, L"clMenuBar"},
    {clNone, L"clNone"},
    {clDefault, L"clDefault"},
};

// Drawing is one call; a flipped rectangle is normalised and the flip remembered.
struct TNormalRect {
    TRect R;
    bool MirrorX;
    bool MirrorY;
};
TNormalRect Normalize(const TRect& Rect) {
    TNormalRect N{Rect, Rect.right < Rect.left, Rect.bottom < Rect.top};
    if (N.MirrorX)
        std::swap(N.R.left, N.R.right);
    if (N.MirrorY)
        std::swap(N.R.top, N.R.bottom);
    return N;
}

// Restores a DC setting on scope exit.
class TStretchModeScope {
public:
    TStretchModeScope(HDC DC, int Mode) : FDC(DC), FOld(::SetStretchBltMode(DC, Mode)) {}
    ~TStretchModeScope() {
        if (FOld)
            ::SetStretchBltMode(FDC, FOld);
    }

private:
    HDC FDC;
    int FOld;
};

BOOL Blend(HDC Dest, const TRect& R, HDC Source, int Width, int Height, uint8_t Opacity, bool PerPixel) {
    BLENDFUNCTION Fn{AC_SRC_OVER, 0, Opacity, BYTE(PerPixel ? AC_SRC_ALPHA : 0)};
    return ::GdiAlphaBlend(Dest, R.left, R.top, RectWidth(R), RectHeight(R), Source, 0, 0, Width, Height, Fn);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
TColor ColorToRGB(TColor Color) {
    if (IsSystemColor(Color))
        return TColor(::GetSysColor(int(Color & 0xFF)));
    return Color;
}

bool ColorToIdent(TColor Color, std::wstring& Ident) {
    for (const TColorName& Entry : ColorNames)
        if (Entry.Value == Color) {
            Ident = Entry.Name;
            return true;
        }
    return false;
}

bool IdentToColor(const std::wstring& Ident, TColor& Color) {
    for (const TColorName& Entry : ColorNames)
        if (SysUtils::SameTextAscii(Ident, Entry.Name)) {
            Color = Entry.Value;
            return true;
        }
    return false;
}

std::wstring ColorToString(TColor Color) {
    std::wstring Ident;
    if (ColorToIdent(Color, Ident))
        return Ident;
    wchar_t Buffer[16];
    std::swprintf(Buffer, 16, L"$%08X", unsigned(Color));
    return Buffer;
}

TColor StringToColor(const std::wstring& Text) {
    TColor Color = 0;
    if (IdentToColor(Text, Color))
        return Color;
    if (Text.size() >= 2 && Text.size() <= 9 && Text[0] == L'$') {
        uint32_t Value = 0;
        for (size_t i = 1; i < Text.size(); ++i) {
            const wchar_t c = Text[i];
            unsigned Digit;
            if (c >= L'0' && c <= L'9')
                Digit = unsigned(c - L'0');
            else if (c >= L'a' && c <= L'f')
                Digit = unsigned(c - L'a' + 10);
            else if (c >= L'A' && c <= L'F')
                Digit = unsigned(c - L'A' + 10);
            else
                throw SysUtils::EConvertError(L"'" + Text + L"' is not a valid colour value");
            Value = (Value << 4) | Digit;
        }
        return Value;
    }
    int32_t Signed = 0;
    if (SysUtils::TryStrToInt(Text, Signed))
        return TColor(Signed);
    uint32_t Unsigned = 0;
    if (SysUtils::TryStrToUInt(Text, Unsigned))
        return Unsigned;
    throw SysUtils::EConvertError(L"'" + Text + L"' is not a valid colour value");
}

UINT TextFormatToDrawTextFlags(TTextFormat Format) {
    static const struct {
        TTextFormatFlag Flag;
        UINT Value;
    } Map[] = {
        {TTextFormatFlag::tfBottom, DT_BOTTOM},
        {TTextFormatFlag::tfCalcRect, DT_CALCRECT},
        {TTextFormatFlag::tfCenter, DT_CENTER},
        {TTextFormatFlag::tfEditControl, DT_EDITCONTROL},
        {TTextFormatFlag::tfEndEllipsis, DT_END_ELLIPSIS},
        {TTextFormatFlag::tfPathEllipsis, DT_PATH_ELLIPSIS},
        {TTextFormatFlag::tfExpandTabs, DT_EXPANDTABS},
        {TTextFormatFlag::tfExternalLeading, DT_EXTERNALLEADING},
        {TTextFormatFlag::tfLeft, DT_LEFT},
        {TTextFormatFlag::tfNoClip, DT_NOCLIP},
        {TTextFormatFlag::tfNoPrefix, DT_NOPREFIX},
        {TTextFormatFlag::tfRight, DT_RIGHT},
        {TTextFormatFlag::tfRtlReading, DT_RTLREADING},
        {TTextFormatFlag::tfSingleLine, DT_SINGLELINE},
        {TTextFormatFlag::tfTop, DT_TOP},
        {TTextFormatFlag::tfVerticalCenter, DT_VCENTER},
        {TTextFormatFlag::tfWordBreak, DT_WORDBREAK},
        {TTextFormatFlag::tfHidePrefix, DT_HIDEPREFIX},
        {TTextFormatFlag::tfNoFullWidthCharBreak, DT_NOFULLWIDTHCHARBREAK},
        {TTextFormatFlag::tfPrefixOnly, DT_PREFIXONLY},
        {TTextFormatFlag::tfWordEllipsis, DT_WORD_ELLIPSIS},
    };
    UINT Flags = 0;
    for (const auto& Entry : Map)
        if (Format.Contains(Entry.Flag))
            Flags |= Entry.Value;
    return Flags;
}

// ---------------------------------------------------------------------------------------------------------------
void TGraphicsObject::Changed() {
    if (FOnChange)
        FOnChange(this);
}

const TClassInfo& TFont::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TFont>()
                                     .Property(L"Charset", &TFont::Charset, &TFont::SetCharset)
                                     .Property(L"Color", &TFont::Color, &TFont::SetColor)
                                     .Property(L"Height", &TFont::Height, &TFont::SetHeight)
                                     .Property(L"Name", &TFont::Name, &TFont::SetName)
                                     .Property(L"Orientation", &TFont::Orientation, &TFont::SetOrientation)
                                     .Default(0)
                                     .Property(L"Pitch", &TFont::Pitch, &TFont::SetPitch)
                                     .Default(TFontPitch::fpDefault)
                                     .Property(L"Size", &TFont::Size, &TFont::SetSize)
                                     .SetProperty(
                                         L"Style", EnumTypeInfo(TFontStyle{}),
                                         [](TFont& F) { return F.Style().Bits(); },
                                         [](TFont& F, uint32_t Bits) { F.SetStyle(TFontStyles::FromBits(Bits)); })
                                     .Property(L"Quality", &TFont::Quality, &TFont::SetQuality)
                                     .Default(TFontQuality::fqDefault));
    return Info;
}

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::Assign(const TPersistent* Source) {
    const auto* Other = dynamic_cast<const TFont*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    if (Other == this)
        return;
    const int NewHeight =
        Other->FPixelsPerInch == FPixelsPerInch ? Other->FHeight : -::MulDiv(Other->Size(), FPixelsPerInch, 72);
    const bool FaceDiffers = FName != Other->FName || FHeight != NewHeight || FStyle != Other->FStyle ||
                             FQuality != Other->FQuality || FPitch != Other->FPitch || FCharset != Other->FCharset ||
                             FOrientation != Other->FOrientation;
    if (!FaceDiffers && FColor == Other->FColor)
        return;
    FName = Other->FName;
    FHeight = NewHeight;
    FStyle = Other->FStyle;
    FQuality = Other->FQuality;
    FPitch = Other->FPitch;
    FCharset = Other->FCharset;
    FOrientation = Other->FOrientation;
    FColor = Other->FColor;
    if (FaceDiffers)
        FHandleCurrent = false;
    Changed();
}

LOGFONTW TFont::LogFont() const {
    LOGFONTW LF{};
    LF.lfHeight = FHeight;
    LF.lfEscapement = FOrientation;
    LF.lfOrientation = FOrientation;
    LF.lfWeight = FStyle.Contains(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL;
    LF.lfItalic = FStyle.Contains(TFontStyle::fsItalic);
    LF.lfUnderline = FStyle.Contains(TFontStyle::fsUnderline);
    LF.lfStrikeOut = FStyle.Contains(TFontStyle::fsStrikeOut);
    LF.lfCharSet = FCharset;
    LF.lfOutPrecision = OUT_DEFAULT_PRECIS;
    LF.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    static const BYTE Qualities[] = {DEFAULT_QUALITY,          DRAFT_QUALITY,       PROOF_QUALITY,
                                     NONANTIALIASED_QUALITY,   ANTIALIASED_QUALITY, CLEARTYPE_QUALITY,
                                     CLEARTYPE_NATURAL_QUALITY};
    LF.lfQuality = Qualities[static_cast<int>(FQuality)];
    static const BYTE Pitches[] = {DEFAULT_PITCH, VARIABLE_PITCH, FIXED_PITCH};
    LF.lfPitchAndFamily = Pitches[static_cast<int>(FPitch)];
    const size_t Length = std::min(FName.size(), size_t(LF_FACESIZE - 1));
    std::wmemcpy(LF.lfFaceName, FName.data(), Length);
    LF.lfFaceName[Length] = L'\0';
    return LF;
}

HFONT TFont::Handle() {
    if (!FHandleCurrent || !FHandle) {
        const LOGFONTW LF = LogFont();
        HFONT Font = ::CreateFontIndirectW(&LF);
        if (!Font)
            throw EInvalidGraphicOperation(L"Out of system resources");
        FHandle.reset(Font);
        FHandleCurrent = true;
    }
    return static_cast<HFONT>(FHandle.get());
}

void TFont::FaceChanged() {
    FHandleCurrent = false;
    Changed();
}

void TFont::SetName(const std::wstring& Value) {
    if (Value.empty() || Value == FName)
        return;
    FName = Value;
    FaceChanged();
}

void TFont::SetHeight(int Value) {
    if (Value == FHeight)
        return;
    FHeight = Value;
    FaceChanged();
}

int TFont::Size() const {
    return -::MulDiv(FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(int Value) {
    SetHeight(-::MulDiv(Value, FPixelsPerInch, 72));
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle)
        return;
    FStyle = Value;
    FaceChanged();
}

void TFont::SetColor(TColor Value) {
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();  // the text colour is the canvas's business; the face stays
}

void TFont::SetQuality(TFontQuality Value) {
    if (Value == FQuality)
        return;
    FQuality = Value;
    FaceChanged();
}

void TFont::SetPitch(TFontPitch Value) {
    if (Value == FPitch)
        return;
    FPitch = Value;
    FaceChanged();
}

void TFont::SetCharset(TFontCharset Value) {
    if (Value == FCharset)
        return;
    FCharset = Value;
    FaceChanged();
}

void TFont::SetOrientation(int Value) {
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    FaceChanged();
}

void TFont::SetPixelsPerInch(int Value) {
    if (Value > 0)
        FPixelsPerInch = Value;
}

// ---------------------------------------------------------------------------------------------------------------
const TClassInfo& TBrush::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TBrush>()
                                     .Property(L"Color", &TBrush::Color, &TBrush::SetColor)
                                     .Default(int64_t(clWhite))
                                     .Property(L"Style", &TBrush::Style, &TBrush::SetStyle)
                                     .Default(TBrushStyle::bsSolid));
    return Info;
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::Assign(const TPersistent* Source) {
    const auto* Other = dynamic_cast<const TBrush*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    if (Other->FColor == FColor && Other->FStyle == FStyle)
        return;
    FColor = Other->FColor;
    FStyle = Other->FStyle;
    HandleChanged();
}

HBRUSH TBrush::Handle() {
    if (!FHandleCurrent || !FHandle) {
        LOGBRUSH LB{BS_SOLID, ColorToRGB(FColor), 0};
        switch (FStyle) {
            case TBrushStyle::bsSolid:
                break;
            case TBrushStyle::bsClear:
                LB.lbStyle = BS_HOLLOW;
                break;
            default: {
                static const ULONG_PTR Hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                                                    HS_BDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
                LB.lbStyle = BS_HATCHED;
                LB.lbHatch = Hatches[static_cast<int>(FStyle) - static_cast<int>(TBrushStyle::bsHorizontal)];
            }
        }
        HBRUSH Brush = ::CreateBrushIndirect(&LB);
        if (!Brush)
            throw EInvalidGraphicOperation(L"Out of system resources");
        FHandle.reset(Brush);
        FHandleCurrent = true;
    }
    return static_cast<HBRUSH>(FHandle.get());
}

void TBrush::HandleChanged() {
    FHandleCurrent = false;
    Changed();
}

void TBrush::SetColor(TColor Value) {
    if (Value == FColor)
        return;
    FColor = Value;
    HandleChanged();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (Value == FStyle)
        return;
    FStyle = Value;
    HandleChanged();
}

// ---------------------------------------------------------------------------------------------------------------
const TClassInfo& TPen::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TPen>()
                                     .Property(L"Color", &TPen::Color, &TPen::SetColor)
                                     .Default(int64_t(clBlack))
                                     .Property(L"Style", &TPen::Style, &TPen::SetStyle)
                                     .Default(TPenStyle::psSolid)
                                     .Property(L"Width", &TPen::Width, &TPen::SetWidth)
                                     .Default(1));
    return Info;
}

TPen::TPen() = default;
TPen::~TPen() = default;

void TPen::Assign(const TPersistent* Source) {
    const auto* Other = dynamic_cast<const TPen*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    if (Other->FColor == FColor && Other->FWidth == FWidth && Other->FStyle == FStyle)
        return;
    FColor = Other->FColor;
    FWidth = Other->FWidth;
    FStyle = Other->FStyle;
    HandleChanged();
}

HPEN TPen::Handle() {
    if (!FHandleCurrent || !FHandle) {
        static const int Styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        const int Style = Styles[static_cast<int>(FStyle)];
        const COLORREF Color = ColorToRGB(FColor);
        HPEN Pen;
        const bool Patterned = Style == PS_DASH || Style == PS_DOT || Style == PS_DASHDOT || Style == PS_DASHDOTDOT;
        if (Patterned && FWidth > 1) {
            LOGBRUSH LB{BS_SOLID, Color, 0};
            Pen = ::ExtCreatePen(PS_GEOMETRIC | Style | PS_ENDCAP_FLAT, DWORD(FWidth), &LB, 0, nullptr);
        } else {
            Pen = ::CreatePen(Style, Style == PS_NULL ? 0 : FWidth, Color);
        }
        if (!Pen)
            throw EInvalidGraphicOperation(L"Out of system resources");
        FHandle.reset(Pen);
        FHandleCurrent = true;
    }
    return static_cast<HPEN>(FHandle.get());
}

void TPen::HandleChanged() {
    FHandleCurrent = false;
    Changed();
}

void TPen::SetColor(TColor Value) {
    if (Value == FColor)
        return;
    FColor = Value;
    HandleChanged();
}

void TPen::SetWidth(int Value) {
    Value = std::max(Value, 1);
    if (Value == FWidth)
        return;
    FWidth = Value;
    HandleChanged();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Value == FStyle)
        return;
    FStyle = Value;
    HandleChanged();
}

// ---------------------------------------------------------------------------------------------------------------
TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
    ::InitializeCriticalSection(&FLock);
    FFont->SetOnChange([this](TObject*) { FontChanged(); });
    FBrush->SetOnChange([this](TObject*) { BrushChanged(); });
    FPen->SetOnChange([this](TObject*) { PenChanged(); });
}

TCanvas::TCanvas(HDC DC) : TCanvas() {
    FHandle = DC;
}

TCanvas::~TCanvas() {
    SetHandle(nullptr);
    ::DeleteCriticalSection(&FLock);
}

HDC TCanvas::Handle() {
    if (!FHandle)
        CreateHandle();
    if (!FHandle)
        throw EInvalidGraphicOperation(L"Canvas does not allow drawing");
    return FHandle;
}

void TCanvas::SetHandle(HDC Value, std::function<void(HDC)> Release) {
    if (Value == FHandle && !Release)
        return;
    DeselectAll();
    if (FHandle && FRelease && FHandle != Value)
        FRelease(FHandle);
    FHandle = Value;
    FRelease = std::move(Release);
}

void TCanvas::Refresh() {
    DeselectAll();
}

void TCanvas::DeselectAll() {
    if (FHandle) {
        if (FOriginalFont)
            ::SelectObject(FHandle, FOriginalFont);
        if (FOriginalBrush)
            ::SelectObject(FHandle, FOriginalBrush);
        if (FOriginalPen)
            ::SelectObject(FHandle, FOriginalPen);
    }
    FOriginalFont = FOriginalBrush = FOriginalPen = nullptr;
    FState = 0;
}

void TCanvas::RequireState(uint8_t State) {
    const uint8_t Missing = State & ~FState;
    if (!Missing)
        return;
    HDC DC = Handle();
    if (Missing & stFont) {
        HGDIOBJ Old = ::SelectObject(DC, FFont->Handle());
        if (!FOriginalFont)
            FOriginalFont = Old;
        ::SetTextColor(DC, ColorToRGB(FFont->Color()));
        FState |= stFont;
    }
    if (Missing & stPen) {
        HGDIOBJ Old = ::SelectObject(DC, FPen->Handle());
        if (!FOriginalPen)
            FOriginalPen = Old;
        FState |= stPen;
    }
    if (Missing & stBrush) {
        HBRUSH Brush = FBrush->Handle();
        ::UnrealizeObject(Brush);
        HGDIOBJ Old = ::SelectObject(DC, Brush);
        if (!FOriginalBrush)
            FOriginalBrush = Old;
        const COLORREF Color = ColorToRGB(FBrush->Color());
        if (FBrush->Style() == TBrushStyle::bsSolid) {
            ::SetBkColor(DC, Color);
            ::SetBkMode(DC, OPAQUE);
        } else {
            // Hatches need a background colour that differs from the brush; transparent mode never paints it.
            ::SetBkColor(DC, ~Color & 0xFFFFFF);
            ::SetBkMode(DC, TRANSPARENT);
        }
        FState |= stBrush;
    }
}

// A changed object is deselected at once: its old handle is deleted when it is next asked for one.
void TCanvas::FontChanged() {
    if ((FState & stFont) && FHandle) {
        ::SelectObject(FHandle, FOriginalFont ? FOriginalFont : ::GetStockObject(SYSTEM_FONT));
        FState &= ~stFont;
    }
}

void TCanvas::BrushChanged() {
    if ((FState & stBrush) && FHandle) {
        ::SelectObject(FHandle, FOriginalBrush ? FOriginalBrush : ::GetStockObject(HOLLOW_BRUSH));
        FState &= ~stBrush;
    }
}

void TCanvas::PenChanged() {
    if ((FState & stPen) && FHandle) {
        ::SelectObject(FHandle, FOriginalPen ? FOriginalPen : ::GetStockObject(BLACK_PEN));
        FState &= ~stPen;
    }
}

void TCanvas::Changing() {
    if (FOnChanging)
        FOnChanging(this);
}

void TCanvas::Changed() {
    if (FOnChange)
        FOnChange(this);
}

TPoint TCanvas::PenPos() {
    TPoint P{};
    ::GetCurrentPositionEx(Handle(), &P);
    return P;
}

void TCanvas::MoveTo(int X, int Y) {
    ::MoveToEx(Handle(), X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y) {
    Changing();
    RequireState(stPen | stBrush);
    ::LineTo(FHandle, X, Y);
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
    if (Points.empty())
        return;
    Changing();
    RequireState(stPen | stBrush);
    ::Polyline(FHandle, Points.data(), int(Points.size()));
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
    if (Points.empty())
        return;
    Changing();
    RequireState(stPen | stBrush);
    ::Polygon(FHandle, Points.data(), int(Points.size()));
    Changed();
}

namespace {
int TextLength(const std::wstring& Text) {
    return int(std::min(Text.size(), size_t(std::numeric_limits<int>::max())));
}
}  // namespace

void TCanvas::TextOut(int X, int Y, const std::wstring& Text) {
    Changing();
    RequireState(stFont | stBrush);
    ::ExtTextOutW(FHandle, X, Y, 0, nullptr, Text.c_str(), UINT(TextLength(Text)), nullptr);
    ::MoveToEx(FHandle, X + TextWidth(Text), Y, nullptr);
    Changed();
}

int TCanvas::TextRect(TRect& Rect, const std::wstring& Text, TTextFormat Format) {
    const UINT Flags = TextFormatToDrawTextFlags(Format);
    const bool Calc = (Flags & DT_CALCRECT) != 0;
    if (!Calc)
        Changing();
    RequireState(stFont | stBrush);
    const int Height = ::DrawTextW(FHandle, Text.c_str(), TextLength(Text), &Rect, Flags);
    if (!Calc)
        Changed();
    return Height;
}

int TCanvas::TextRect(const TRect& Rect, const std::wstring& Text, TTextFormat Format) {
    TRect Copy = Rect;
    return TextRect(Copy, Text, Format);
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const std::wstring& Text) {
    Changing();
    RequireState(stFont | stBrush);
    UINT Options = ETO_CLIPPED;
    if (FBrush->Style() != TBrushStyle::bsClear)
        Options |= ETO_OPAQUE;
    ::ExtTextOutW(FHandle, X, Y, Options, &Rect, Text.c_str(), UINT(TextLength(Text)), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const std::wstring& Text) {
    TSize Size{0, 0};
    if (Text.empty())
        return Size;  // the system's answer for no text varies; callers rely on 0 for an empty line
    RequireState(stFont);
    if (!::GetTextExtentPoint32W(FHandle, Text.c_str(), TextLength(Text), &Size))
        Size = TSize{0, 0};
    return Size;
}

void TCanvas::FillRect(const TRect& Rect) {
    if (FBrush->Style() == TBrushStyle::bsClear)
        return;
    Changing();
    RequireState(stBrush);
    ::FillRect(FHandle, &Rect, FBrush->Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& Rect) {
    Changing();
    RequireState(stBrush);
    ::FrameRect(FHandle, &Rect, FBrush->Handle());
    Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    Changing();
    RequireState(stPen | stBrush);
    ::Rectangle(FHandle, X1, Y1, X2, Y2);
    Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    Changing();
    RequireState(stPen | stBrush);
    ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
    Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    Changing();
    RequireState(stPen | stBrush);
    ::Ellipse(FHandle, X1, Y1, X2, Y2);
    Changed();
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty())
        return;
    StretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic, uint8_t Opacity) {
    if (!Graphic || Graphic->Empty())
        return;
    StretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic, Opacity);
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty())
        return;
    Changing();
    Handle();
    Graphic->Draw(*this, Rect);
    Changed();
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic, uint8_t Opacity) {
    if (!Graphic || Graphic->Empty())
        return;
    Changing();
    Handle();
    Graphic->DrawTransparent(*this, Rect, Opacity);
    Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Canvas, const TRect& Source) {
    Changing();
    RequireState(stBrush);
    HDC SourceDC = Canvas.Handle();
    ::StretchBlt(FHandle, Dest.left, Dest.top, RectWidth(Dest), RectHeight(Dest), SourceDC, Source.left, Source.top,
                 RectWidth(Source), RectHeight(Source), FCopyMode);
    Changed();
}

TColor TCanvas::Pixels(int X, int Y) {
    return TColor(::GetPixel(Handle(), X, Y));
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
    Changing();
    ::SetPixel(Handle(), X, Y, ColorToRGB(Value));
    Changed();
}

TRect TCanvas::ClipRect() {
    TRect R{};
    ::GetClipBox(Handle(), &R);
    return R;
}

void TCanvas::Lock() {
    ::EnterCriticalSection(&FLock);
    ++FLockCount;
}

void TCanvas::Unlock() {
    --FLockCount;
    ::LeaveCriticalSection(&FLock);
}

bool TCanvas::TryLock() {
    if (!::TryEnterCriticalSection(&FLock))
        return false;
    ++FLockCount;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
TGraphic::~TGraphic() = default;

void TGraphic::SetTransparent(bool Value) {
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    Changed();
}

void TGraphic::Changed() {
    FModified = true;
    if (FOnChange)
        FOnChange(this);
}

void TGraphic::DrawTransparent(TCanvas& ACanvas, const TRect& Rect, uint8_t Opacity) {
    if (Opacity == 0 || Empty())
        return;
    if (Opacity == 255) {
        Draw(ACanvas, Rect);
        return;
    }
    const TNormalRect N = Normalize(Rect);
    const int W = RectWidth(N.R), H = RectHeight(N.R);
    if (W <= 0 || H <= 0)
        return;
    HDC Dest = ACanvas.Handle();
    TBitmap Under(W, H, TPixelFormat::pf32bit);
    HDC UnderDC = Under.Canvas().Handle();
    ::BitBlt(UnderDC, 0, 0, W, H, Dest, N.R.left, N.R.top, SRCCOPY);
    TRect Local = Rect;
    ::OffsetRect(&Local, -N.R.left, -N.R.top);
    Draw(Under.Canvas(), Local);
    ::GdiFlush();
    Blend(Dest, N.R, UnderDC, W, H, Opacity, false);
}

void TGraphic::LoadFromFile(const std::wstring& FileName) {
    Streams::TFileStream Stream(FileName, Streams::fmOpenRead | Streams::fmShareDenyWrite);
    LoadFromStream(Stream);
}

void TGraphic::SaveToFile(const std::wstring& FileName) const {
    Streams::TFileStream Stream(FileName, Streams::fmCreate);
    SaveToStream(Stream);
}

// ---------------------------------------------------------------------------------------------------------------
class TBitmap::TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& Owner) : FOwner(Owner) {}
    void Changed() override {
        TCanvas::Changed();
        FOwner.Changed();
    }

protected:
    void CreateHandle() override { SetHandle(FOwner.MemoryDC()); }

private:
    TBitmap& FOwner;
};

namespace {

constexpr int MaxDimension = 65535;
constexpr int64_t MaxPixels = int64_t(1) << 28;

int StrideOf(int Width, int BitCount) {
    return int(((int64_t(Width) * BitCount + 31) / 32) * 4);
}
int BitCountOf(TPixelFormat Format) {
    return Format == TPixelFormat::pf24bit ? 24 : 32;
}

// A top-down section of the given size; null handle for an empty size.
UniqueGdiObject CreateSection(int Width, int Height, TPixelFormat Format, void*& Bits) {
    Bits = nullptr;
    if (Width <= 0 || Height <= 0)
        return {};
    if (Width > MaxDimension || Height > MaxDimension || int64_t(Width) * Height > MaxPixels)
        throw EInvalidGraphicOperation(L"Bitmap too large: " + SysUtils::IntToStr(Width) + L" x " +
                                       SysUtils::IntToStr(Height));
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = Width;
    Info.bmiHeader.biHeight = -Height;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = WORD(BitCountOf(Format));
    Info.bmiHeader.biCompression = BI_RGB;
    HBITMAP Section = ::CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    if (!Section || !Bits)
        throw EInvalidGraphicOperation(L"Out of system resources");
    std::memset(Bits, 0, size_t(StrideOf(Width, BitCountOf(Format))) * size_t(Height));
    return UniqueGdiObject(Section);
}

[[noreturn]] void InvalidBitmap(const wchar_t* Reason = L"Bitmap image is not valid") {
    throw EInvalidGraphic(Reason);
}

// Rows of a decoded bitmap waiting to be installed.
struct TDecoded {
    UniqueGdiObject Section;
    void* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    TPixelFormat Format = TPixelFormat::pf24bit;
};

// Decodes a DIB whose header PictureFormats has accepted (size within the ceiling, data enough for it) into a new
// section. Every failure is the picture's own error: a section that cannot be had for a picture within the ceiling
// is no operation the caller asked for, and nothing is installed.
TDecoded DecodeDib(const uint8_t* Dib, size_t Size, const PictureFormats::TDibInfo& Info) {
    TDecoded Result;
    Result.Width = Info.Width;
    Result.Height = Info.Height;
    Result.Format = Info.Decodes32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit;
    try {
        Result.Section = CreateSection(Result.Width, Result.Height, Result.Format, Result.Bits);
    } catch (const EInvalidGraphicOperation& E) {
        InvalidBitmap(E.Message().c_str());
    }
    const size_t Stride = size_t(StrideOf(Result.Width, BitCountOf(Result.Format)));
    if (const PictureFormats::TRefusal Problem =
            PictureFormats::DecodeDib(Dib, Size, Info, static_cast<uint8_t*>(Result.Bits), Stride))
        InvalidBitmap(Problem);
    return Result;
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int AWidth, int AHeight, TPixelFormat APixelFormat) {
    void* Bits = nullptr;
    UniqueGdiObject Section = CreateSection(AWidth, AHeight, APixelFormat, Bits);
    Install(std::move(Section), Bits, AWidth, AHeight, APixelFormat);
}

TBitmap::~TBitmap() {
    // The canvas lets go of the memory context before the context and the section go.
    FCanvas.reset();
    if (FDC && FOriginalBitmap)
        ::SelectObject(FDC.get(), FOriginalBitmap);
}

// A size with a zero side has no section but keeps the other side, so that SetWidth then SetHeight works.
void TBitmap::Install(UniqueGdiObject Section, void* Bits, int AWidth, int AHeight, TPixelFormat Format) {
    if (FDC) {
        HGDIOBJ Previous = ::SelectObject(FDC.get(), Section ? Section.get() : FOriginalBitmap);
        if (!FOriginalBitmap)
            FOriginalBitmap = Previous;
    }
    FHandle = std::move(Section);  // the old section is deselected by now
    FBits = FHandle ? static_cast<uint8_t*>(Bits) : nullptr;
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    FPixelFormat = Format;
}

HDC TBitmap::MemoryDC() {
    if (!FDC) {
        FDC.reset(::CreateCompatibleDC(nullptr));
        if (!FDC)
            throw EInvalidGraphicOperation(L"Out of system resources");
        if (FHandle)
            FOriginalBitmap = ::SelectObject(FDC.get(), FHandle.get());
        else
            FOriginalBitmap = ::GetCurrentObject(FDC.get(), OBJ_BITMAP);
    }
    return FDC.get();
}

TCanvas& TBitmap::Canvas() {
    if (!FCanvas)
        FCanvas = std::make_unique<TBitmapCanvas>(*this);
    return *FCanvas;
}

int TBitmap::BytesPerScanLine() const noexcept {
    return StrideOf(FWidth, BitCountOf(FPixelFormat));
}

void* TBitmap::ScanLine(int Row) {
    return const_cast<void*>(static_cast<const TBitmap*>(this)->ScanLine(Row));
}

const void* TBitmap::ScanLine(int Row) const {
    if (Row < 0 || Row >= FHeight || !FBits)
        throw EInvalidGraphicOperation(L"Scan line index out of range");
    ::GdiFlush();
    return FBits + size_t(Row) * size_t(BytesPerScanLine());
}

void TBitmap::SetSize(int AWidth, int AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    void* Bits = nullptr;
    UniqueGdiObject Section = CreateSection(AWidth, AHeight, FPixelFormat, Bits);
    if (Section && FBits) {
        ::GdiFlush();
        const int OldStride = BytesPerScanLine();
        const int NewStride = StrideOf(AWidth, BitCountOf(FPixelFormat));
        const size_t RowBytes = size_t(std::min(AWidth, FWidth)) * (BitCountOf(FPixelFormat) / 8);
        for (int Row = 0; Row < std::min(AHeight, FHeight); ++Row)
            std::memcpy(static_cast<uint8_t*>(Bits) + size_t(Row) * NewStride, FBits + size_t(Row) * OldStride,
                        RowBytes);
    }
    Install(std::move(Section), Bits, AWidth, AHeight, FPixelFormat);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == FPixelFormat)
        return;
    void* Bits = nullptr;
    UniqueGdiObject Section = CreateSection(FWidth, FHeight, Value, Bits);
    if (Section && FBits) {
        ::GdiFlush();
        const int OldStride = BytesPerScanLine();
        const int NewStride = StrideOf(FWidth, BitCountOf(Value));
        for (int Row = 0; Row < FHeight; ++Row) {
            const uint8_t* S = FBits + size_t(Row) * OldStride;
            uint8_t* D = static_cast<uint8_t*>(Bits) + size_t(Row) * NewStride;
            for (int X = 0; X < FWidth; ++X) {
                if (Value == TPixelFormat::pf32bit) {
                    D[X * 4 + 0] = S[X * 3 + 0];
                    D[X * 4 + 1] = S[X * 3 + 1];
                    D[X * 4 + 2] = S[X * 3 + 2];
                    D[X * 4 + 3] = 255;
                } else {
                    D[X * 3 + 0] = S[X * 4 + 0];
                    D[X * 3 + 1] = S[X * 4 + 1];
                    D[X * 3 + 2] = S[X * 4 + 2];
                }
            }
        }
    }
    Install(std::move(Section), Bits, FWidth, FHeight, Value);
    if (Value == TPixelFormat::pf24bit)
        FAlphaFormat = TAlphaFormat::afIgnored;
    Changed();
}

void TBitmap::SetAlphaFormat(TAlphaFormat Value) {
    if (Value == FAlphaFormat)
        return;
    FAlphaFormat = Value;
    Changed();
}

void TBitmap::PreMultiplyAlpha() {
    if (FPixelFormat != TPixelFormat::pf32bit)
        throw EInvalidGraphicOperation(L"Alpha needs a 32-bit bitmap");
    if (FAlphaFormat != TAlphaFormat::afPremultiplied && FBits) {
        ::GdiFlush();
        const size_t Count = size_t(FWidth) * size_t(FHeight);
        for (size_t i = 0; i < Count; ++i) {
            uint8_t* P = FBits + i * 4;
            const unsigned A = P[3];
            P[0] = uint8_t(P[0] * A / 255);
            P[1] = uint8_t(P[1] * A / 255);
            P[2] = uint8_t(P[2] * A / 255);
        }
    }
    FAlphaFormat = TAlphaFormat::afPremultiplied;
    Changed();
}

void TBitmap::UnPreMultiplyAlpha() {
    if (FPixelFormat != TPixelFormat::pf32bit)
        throw EInvalidGraphicOperation(L"Alpha needs a 32-bit bitmap");
    if (FAlphaFormat == TAlphaFormat::afPremultiplied && FBits) {
        ::GdiFlush();
        const size_t Count = size_t(FWidth) * size_t(FHeight);
        for (size_t i = 0; i < Count; ++i) {
            uint8_t* P = FBits + i * 4;
            const unsigned A = P[3];
            for (int c = 0; c < 3; ++c)
                P[c] = A == 0 ? 0 : uint8_t(std::min(255u, (P[c] * 255u + A / 2) / A));
        }
    }
    FAlphaFormat = TAlphaFormat::afDefined;
    Changed();
}

bool TBitmap::SupportsPartialTransparency() const {
    return FPixelFormat == TPixelFormat::pf32bit && FAlphaFormat != TAlphaFormat::afIgnored;
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == FTransparentMode)
        return;
    FTransparentMode = Value;
    if (Value == TTransparentMode::tmAuto)
        FTransparentColor = clDefault;
    Changed();
}

TColor TBitmap::TransparentColor() const {
    if (FTransparentMode == TTransparentMode::tmFixed)
        return FTransparentColor;
    if (Empty())
        return clDefault;
    const auto* P = static_cast<const uint8_t*>(ScanLine(FHeight - 1));
    return MakeColor(P[2], P[1], P[0]);
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (FTransparentMode == TTransparentMode::tmFixed && Value == FTransparentColor)
        return;
    FTransparentColor = Value;
    FTransparentMode = TTransparentMode::tmFixed;
    Changed();
}

const TBitmap& TBitmap::AlphaSource(TBitmap& Scratch, bool MirrorX, bool MirrorY, bool KeyTransparent) const {
    const bool Is32 = FPixelFormat == TPixelFormat::pf32bit;
    if (Is32 && FAlphaFormat == TAlphaFormat::afPremultiplied && !MirrorX && !MirrorY && !KeyTransparent)
        return *this;
    Scratch.SetPixelFormat(TPixelFormat::pf32bit);
    Scratch.SetSize(FWidth, FHeight);
    Scratch.FAlphaFormat = TAlphaFormat::afPremultiplied;
    ::GdiFlush();
    const COLORREF Key = ColorToRGB(TransparentColor()) & 0xFFFFFF;
    const int SourceStride = BytesPerScanLine();
    const int Bpp = Is32 ? 4 : 3;
    for (int Row = 0; Row < FHeight; ++Row) {
        const uint8_t* S = FBits + size_t(MirrorY ? FHeight - 1 - Row : Row) * SourceStride;
        uint8_t* D = Scratch.FBits + size_t(Row) * Scratch.BytesPerScanLine();
        for (int X = 0; X < FWidth; ++X) {
            const uint8_t* P = S + size_t(MirrorX ? FWidth - 1 - X : X) * Bpp;
            uint8_t* Q = D + size_t(X) * 4;
            if (Is32 && FAlphaFormat == TAlphaFormat::afPremultiplied) {
                std::memcpy(Q, P, 4);
            } else if (Is32 && FAlphaFormat == TAlphaFormat::afDefined) {
                const unsigned A = P[3];
                Q[0] = uint8_t(P[0] * A / 255);
                Q[1] = uint8_t(P[1] * A / 255);
                Q[2] = uint8_t(P[2] * A / 255);
                Q[3] = uint8_t(A);
            } else if (KeyTransparent && MakeColor(P[2], P[1], P[0]) == Key) {
                std::memset(Q, 0, 4);
            } else {
                Q[0] = P[0];
                Q[1] = P[1];
                Q[2] = P[2];
                Q[3] = 255;
            }
        }
    }
    return Scratch;
}

void TBitmap::Draw(TCanvas& ACanvas, const TRect& Rect) {
    if (Empty())
        return;
    HDC Dest = ACanvas.Handle();
    const bool HasAlpha = SupportsPartialTransparency();
    if (!HasAlpha && !Transparent()) {
        HDC Source = MemoryDC();
        ::GdiFlush();
        if (RectWidth(Rect) == FWidth && RectHeight(Rect) == FHeight) {
            ::BitBlt(Dest, Rect.left, Rect.top, FWidth, FHeight, Source, 0, 0, ACanvas.CopyMode());
        } else {
            TStretchModeScope Mode(Dest, COLORONCOLOR);
            ::StretchBlt(Dest, Rect.left, Rect.top, RectWidth(Rect), RectHeight(Rect), Source, 0, 0, FWidth, FHeight,
                         ACanvas.CopyMode());
        }
        return;
    }
    DrawTransparent(ACanvas, Rect, 255);
}

void TBitmap::DrawTransparent(TCanvas& ACanvas, const TRect& Rect, uint8_t Opacity) {
    if (Empty() || Opacity == 0)
        return;
    const TNormalRect N = Normalize(Rect);
    if (RectWidth(N.R) == 0 || RectHeight(N.R) == 0)
        return;
    HDC Dest = ACanvas.Handle();
    const bool HasAlpha = SupportsPartialTransparency();
    const bool Key = !HasAlpha && Transparent();
    if (!HasAlpha && !Key && !N.MirrorX && !N.MirrorY) {
        HDC Source = MemoryDC();
        ::GdiFlush();
        Blend(Dest, N.R, Source, FWidth, FHeight, Opacity, false);
        return;
    }
    TBitmap Scratch;
    const TBitmap& Source = AlphaSource(Scratch, N.MirrorX, N.MirrorY, Key);
    HDC SourceDC = const_cast<TBitmap&>(Source).MemoryDC();
    ::GdiFlush();
    Blend(Dest, N.R, SourceDC, FWidth, FHeight, Opacity, true);
}

void TBitmap::Assign(const TPersistent* Source) {
    if (!Source) {
        SetSize(0, 0);
        return;
    }
    const auto* Other = dynamic_cast<const TBitmap*>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    if (Other == this)
        return;
    void* Bits = nullptr;
    UniqueGdiObject Section = CreateSection(Other->FWidth, Other->FHeight, Other->FPixelFormat, Bits);
    if (Section && Other->FBits) {
        ::GdiFlush();
        std::memcpy(Bits, Other->FBits, size_t(Other->BytesPerScanLine()) * size_t(Other->FHeight));
    }
    Install(std::move(Section), Bits, Other->FWidth, Other->FHeight, Other->FPixelFormat);
    FAlphaFormat = Other->FAlphaFormat;
    FTransparentMode = Other->FTransparentMode;
    FTransparentColor = Other->FTransparentColor;
    FTransparent = Other->FTransparent;
    Changed();
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(this);
    Copy->SetModified(false);
    return Copy;
}

void TBitmap::LoadFromDib(const void* Data, size_t Size) {
    const auto* Dib = static_cast<const uint8_t*>(Data);
    PictureFormats::TDibInfo Info;
    if (const PictureFormats::TRefusal Problem = PictureFormats::ReadDibHeader(Dib, Size, 0, Info))
        InvalidBitmap(Problem);
    TDecoded D = DecodeDib(Dib, Size, Info);
    Install(std::move(D.Section), D.Bits, D.Width, D.Height, D.Format);
    FAlphaFormat = TAlphaFormat::afIgnored;
    Changed();
}

void TBitmap::LoadFromStream(Streams::TStream& Stream) {
    const std::vector<uint8_t> Bytes = Stream.ReadRemaining();
    if (Bytes.empty()) {
        // An empty bitmap saves as nothing, so nothing loads as an empty bitmap.
        Install({}, nullptr, 0, 0, FPixelFormat);
        Changed();
        return;
    }
    PictureFormats::TDibInfo Info;
    if (const PictureFormats::TRefusal Problem = PictureFormats::ReadBmpFile(Bytes.data(), Bytes.size(), Info))
        InvalidBitmap(Problem);
    constexpr size_t Header = PictureFormats::BmpFileHeaderSize;
    TDecoded D = DecodeDib(Bytes.data() + Header, Bytes.size() - Header, Info);
    Install(std::move(D.Section), D.Bits, D.Width, D.Height, D.Format);
    FAlphaFormat = TAlphaFormat::afIgnored;
    Changed();
}

void TBitmap::SaveToStream(Streams::TStream& Stream) const {
    if (Empty())
        return;
    ::GdiFlush();
    const int Stride = BytesPerScanLine();
    const DWORD ImageSize = DWORD(Stride) * DWORD(FHeight);
    BITMAPFILEHEADER File{};
    BITMAPINFOHEADER Info{};
    File.bfType = 0x4D42;
    File.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    File.bfSize = File.bfOffBits + ImageSize;
    Info.biSize = sizeof(BITMAPINFOHEADER);
    Info.biWidth = FWidth;
    Info.biHeight = FHeight;  // bottom-up, as every reader expects
    Info.biPlanes = 1;
    Info.biBitCount = WORD(BitCountOf(FPixelFormat));
    Info.biCompression = BI_RGB;
    Info.biSizeImage = ImageSize;
    Info.biXPelsPerMeter = Info.biYPelsPerMeter = 3780;  // 96 dots per inch
    Stream.WriteBuffer(&File, sizeof(File));
    Stream.WriteBuffer(&Info, sizeof(Info));
    for (int Row = FHeight - 1; Row >= 0; --Row)
        Stream.WriteBuffer(FBits + size_t(Row) * Stride, size_t(Stride));
}

void TBitmap::LoadFromResourceName(HINSTANCE Instance, const std::wstring& ResName) {
    HRSRC Info = ::FindResourceW(Instance, ResName.c_str(), RT_BITMAP);
    if (!Info)
        throw Streams::EResNotFound(L"Resource " + ResName + L" not found");
    HGLOBAL Global = ::LoadResource(Instance, Info);
    const void* Data = Global ? ::LockResource(Global) : nullptr;
    if (!Data)
        throw Streams::EResNotFound(L"Resource " + ResName + L" not found");
    LoadFromDib(Data, ::SizeofResource(Instance, Info));
}

void TBitmap::LoadFromResourceID(HINSTANCE Instance, int ResID) {
    LoadFromResourceName(Instance, L"#" + SysUtils::IntToStr(ResID));
}

void TBitmap::ReadData(Streams::TStream& Stream) {
    // Stored data that is cut short is a damaged picture like any other.
    int32_t Size = 0;
    if (Stream.Size() - Stream.Position() < int64_t(sizeof(Size)))
        InvalidBitmap();
    Stream.ReadBuffer(&Size, sizeof(Size));
    if (Size < 0 || Size > Stream.Size() - Stream.Position())
        InvalidBitmap();
    std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
    if (Size > 0)
        Stream.ReadBuffer(Bytes.data(), Bytes.size());
    Streams::TMemoryStream Memory(std::move(Bytes));
    LoadFromStream(Memory);
}

void TBitmap::WriteData(Streams::TStream& Stream) const {
    Streams::TMemoryStream Memory;
    SaveToStream(Memory);
    const int32_t Size = int32_t(Memory.Size());
    Stream.WriteBuffer(&Size, sizeof(Size));
    if (Size > 0)
        Stream.WriteBuffer(Memory.Memory(), size_t(Size));
}

}  // namespace Platform::Graphics
