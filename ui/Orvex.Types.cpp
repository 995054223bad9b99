#include "Orvex.Types.h"

#include <gdiplus.h>

#include <algorithm>

#include "Platform.Imaging.h"

namespace Orvex::Types {

double PercentToFraction(FXPercent Value) {
    return double(Value) / 100.0;
}

uint8_t PercentToAlpha(FXPercent Value) {
    const double Fraction = std::clamp(PercentToFraction(Value), 0.0, 1.0);
    return uint8_t(Round(Fraction * 255.0));
}

// ---------------------------------------------------------------------------------------------------------------

FXAlphaColor FXAlphaColor::Make(TColor Color, uint8_t Alpha) {
    const TColor RGB = Platform::Graphics::ColorToRGB(Color);
    return FXAlphaColor(uint32_t(Alpha) << 24 | uint32_t(Platform::Graphics::GetRed(RGB)) << 16 |
                        uint32_t(Platform::Graphics::GetGreen(RGB)) << 8 | uint32_t(Platform::Graphics::GetBlue(RGB)));
}

std::unique_ptr<Gdiplus::SolidBrush> FXAlphaColor::MakeSolidBrush() const {
    Platform::Imaging::GdiPlusSession::Ensure();
    return std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(Gdiplus::ARGB(Value)));
}

std::unique_ptr<Gdiplus::Pen> FXAlphaColor::MakePen(float Width) const {
    Platform::Imaging::GdiPlusSession::Ensure();
    return std::make_unique<Gdiplus::Pen>(Gdiplus::Color(Gdiplus::ARGB(Value)), Width);
}

// ---------------------------------------------------------------------------------------------------------------

TRect RectOffset(const TRect& Rect, int DX, int DY) {
    return TRect{Rect.left + DX, Rect.top + DY, Rect.right + DX, Rect.bottom + DY};
}

TRect RectFromPoints(TPoint A, TPoint B) {
    return TRect{std::min(A.x, B.x), std::min(A.y, B.y), std::max(A.x, B.x), std::max(A.y, B.y)};
}

TRect RectScalePercent(const TRect& Rect, FXPercent PercentX, FXPercent PercentY) {
    TRect Result = Rect;
    Result.right = Rect.left + Round(PercentToFraction(PercentX) * RectWidth(Rect));
    Result.bottom = Rect.top + Round(PercentToFraction(PercentY) * RectHeight(Rect));
    return Result;
}

TRoundRect::TRoundRect(const TRect& ARect, int Corners) : Rect(ARect) {
    SetRoundness(Corners);
}

TRoundRect::TRoundRect(const TRect& ARect, int CornerX, int CornerY) : Rect(ARect) {
    SetRoundness((CornerX + CornerY) / 2);
}

// ---------------------------------------------------------------------------------------------------------------

std::wstring IntToHexText(int64_t Value) {
    static constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    std::wstring Text(16, L'0');
    uint64_t Bits = uint64_t(Value);
    for (int I = 15; I >= 0; --I) {
        Text[size_t(I)] = Digits[Bits & 0xF];
        Bits >>= 4;
    }
    size_t Start = 0;
    while (Text.size() - Start > 2 && Text[Start] == L'0')
        ++Start;
    return Text.substr(Start);
}

}  // namespace Orvex::Types
