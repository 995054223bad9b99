#include "Orvex.ComponentClasses.h"

#include <exception>

#include "Orvex.Graphics.h"
#include "Orvex.ImageList.h"
#include "Platform.SysUtils.h"
#include "Tav.Graphics.h"

namespace Orvex::ComponentClasses {

using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;
using Tav::Graphics::TDrawMode;

namespace {

// Trunc(Value * Scaling), kept inside the integer range (a float outside it has no integer to truncate to).
int ScaleTrunc(int Value, float Scaling) {
    return Platform::SysUtils::Trunc(double(Value) * double(Scaling));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXPointGeneric::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<FXPointGeneric>()
                                     .Property(L"X", &FXPointGeneric::GetX, &FXPointGeneric::SetX)
                                     .Property(L"Y", &FXPointGeneric::GetY, &FXPointGeneric::SetY));
    return Info;
}

TPoint FXPointGeneric::GetPoint() const {
    return TPoint{GetX(), GetY()};
}

void FXPointGeneric::SetPoint(TPoint Value) {
    SetX(Value.x);
    SetY(Value.y);
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXSideValues::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<FXSideValues>()
                                     .Property(L"Top", &FXSideValues::Top, &FXSideValues::SetTop)
                                     .Default(0)
                                     .Property(L"Left", &FXSideValues::Left, &FXSideValues::SetLeft)
                                     .Default(0)
                                     .Property(L"Bottom", &FXSideValues::Bottom, &FXSideValues::SetBottom)
                                     .Default(0)
                                     .Property(L"Right", &FXSideValues::Right, &FXSideValues::SetRight)
                                     .Default(0)
                                     .Property(L"Around", &FXSideValues::Around, &FXSideValues::SetAround)
                                     .Default(0)
                                     .Property(L"Horizontal", &FXSideValues::Horizontal, &FXSideValues::SetHorizontal)
                                     .Default(0)
                                     .Property(L"Vertical", &FXSideValues::Vertical, &FXSideValues::SetVertical)
                                     .Default(0)
                                     .Property(L"OnChange", &FXSideValues::OnChange, &FXSideValues::SetOnChange));
    return Info;
}

void FXSideValues::Changed() {
    if (FOnChange)
        FOnChange(this);
}

void FXSideValues::Store(int& Field, int Value) {
    if (Field == Value)
        return;
    Field = Value;
    Changed();
}

void FXSideValues::SetLeft(int Value) {
    Store(FLeft, Value);
}
void FXSideValues::SetTop(int Value) {
    Store(FTop, Value);
}
void FXSideValues::SetRight(int Value) {
    Store(FRight, Value);
}
void FXSideValues::SetBottom(int Value) {
    Store(FBottom, Value);
}
void FXSideValues::SetAround(int Value) {
    Store(FAround, Value);
}
void FXSideValues::SetHorizontal(int Value) {
    Store(FHorizontal, Value);
}
void FXSideValues::SetVertical(int Value) {
    Store(FVertical, Value);
}

TRect FXSideValues::RectangleExpand(TRect ARect) const noexcept {
    ARect.left -= AbsoluteLeft();
    ARect.top -= AbsoluteTop();
    ARect.right += AbsoluteRight();
    ARect.bottom += AbsoluteBottom();
    return ARect;
}

TRect FXSideValues::RectangleInflate(TRect ARect) const noexcept {
    ARect.left += AbsoluteLeft();
    ARect.top += AbsoluteTop();
    ARect.right -= AbsoluteRight();
    ARect.bottom -= AbsoluteBottom();
    return ARect;
}

void FXSideValues::ScaleChanged(float Scaling) {
    for (int* Field : {&FLeft, &FTop, &FRight, &FBottom, &FAround, &FHorizontal, &FVertical})
        *Field = ScaleTrunc(*Field, Scaling);
    Changed();
}

void FXSideValues::AssignTo(TPersistent* Dest) const {
    auto* Other = dynamic_cast<FXSideValues*>(Dest);
    if (!Other) {
        inherited::AssignTo(Dest);
        return;
    }
    Other->FLeft = FLeft;
    Other->FTop = FTop;
    Other->FRight = FRight;
    Other->FBottom = FBottom;
    Other->FAround = FAround;
    Other->FHorizontal = FHorizontal;
    Other->FVertical = FVertical;
    Other->Changed();
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXRoundEllipseSettings::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<FXRoundEllipseSettings>()
            .Property(L"RoundWidth", &FXRoundEllipseSettings::RoundWidth, &FXRoundEllipseSettings::SetRoundWidth)
            .Default(0)
            .Property(L"RoundHeight", &FXRoundEllipseSettings::RoundHeight, &FXRoundEllipseSettings::SetRoundHeight)
            .Default(0)
            .Property(L"OnChange", &FXRoundEllipseSettings::OnChange, &FXRoundEllipseSettings::SetOnChange));
    return Info;
}

void FXRoundEllipseSettings::Changed() {
    if (FOnChange)
        FOnChange(this);
}

void FXRoundEllipseSettings::SetRoundWidth(int Value) {
    if (FRoundWidth == Value)
        return;
    FRoundWidth = Value;
    Changed();
}

void FXRoundEllipseSettings::SetRoundHeight(int Value) {
    if (FRoundHeight == Value)
        return;
    FRoundHeight = Value;
    Changed();
}

void FXRoundEllipseSettings::ScaleChanged(float Scaling) {
    FRoundWidth = ScaleTrunc(FRoundWidth, Scaling);
    FRoundHeight = ScaleTrunc(FRoundHeight, Scaling);
    Changed();
}

void FXRoundEllipseSettings::AssignTo(TPersistent* Dest) const {
    auto* Other = dynamic_cast<FXRoundEllipseSettings*>(Dest);
    if (!Other) {
        inherited::AssignTo(Dest);
        return;
    }
    Other->FRoundWidth = FRoundWidth;
    Other->FRoundHeight = FRoundHeight;
    Other->Changed();
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXIconSelect::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<FXIconSelect>()
            .Property(L"Enabled", &FXIconSelect::Enabled, &FXIconSelect::SetEnabled)
            .Default(false)
            .Property(L"IconType", &FXIconSelect::IconType, &FXIconSelect::SetIconType)
            .Default(FXIconType::SegoeIcon)
            .Property(L"SelectPicture", &FXIconSelect::SelectPicture, &FXIconSelect::SetSelectPicture)
            .Property(L"SelectBitmap", &FXIconSelect::SelectBitmap, &FXIconSelect::SetSelectBitmap)
            .Property(L"SelectSegoe", &FXIconSelect::SelectSegoe, &FXIconSelect::SetSelectSegoe)
            .Default(std::wstring())
            .Property(L"SelectImageIndex", &FXIconSelect::SelectImageIndex, &FXIconSelect::SetSelectImageIndex)
            .Default(-1)
            .Property(L"SelectImageList", &FXIconSelect::SelectImageList, &FXIconSelect::SetSelectImageList)
            .Property(L"OnChange", &FXIconSelect::OnChange, &FXIconSelect::SetOnChange));
    return Info;
}

FXIconSelect::FXIconSelect(TPersistent* AOwner) : FXPersistent(AOwner), FSegoeText(1, wchar_t(0xE734)) {
    EnsurePicture();
    EnsureBitmap();
}

FXIconSelect::~FXIconSelect() {
    if (FImageList)
        FImageList->RemoveReferrer(this);
    // The owned objects' change events point back at this icon.
    if (FPicture)
        FPicture->SetOnChange({});
    if (FBitMap)
        FBitMap->SetOnChange({});
}

void FXIconSelect::Changed() {
    if (FOnChange)
        FOnChange(this);
}

TPicture& FXIconSelect::EnsurePicture() {
    if (!FPicture) {
        FPicture = std::make_unique<TPicture>();
        FPicture->SetOnChange([this](TObject*) {
            if (!FCopying && FType == FXIconType::Image)
                Changed();
        });
    }
    return *FPicture;
}

TBitmap& FXIconSelect::EnsureBitmap() {
    if (!FBitMap) {
        FBitMap = std::make_unique<TBitmap>();
        FBitMap->SetOnChange([this](TObject*) {
            if (!FCopying && FType == FXIconType::BitMap)
                Changed();
        });
    }
    return *FBitMap;
}

void FXIconSelect::SetEnabled(bool Value) {
    if (Value == Enabled())
        return;
    if (Value) {
        FType = FActiveType;
    } else {
        FActiveType = FType;
        FType = FXIconType::None;
    }
    Changed();
}

void FXIconSelect::SetIconType(FXIconType Value) {
    if (Value == FType)
        return;
    FType = Value;
    Changed();
}

namespace {

// Holds a flag for a scope, restoring what it was (so that nested copies keep it set).
class TFlagScope {
public:
    explicit TFlagScope(bool& Flag) : FFlag(Flag), FPrevious(Flag) { FFlag = true; }
    ~TFlagScope() { FFlag = FPrevious; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FPrevious;
};

}  // namespace

void FXIconSelect::SetSelectPicture(const TPicture* Value) {
    TPicture& Picture = EnsurePicture();
    if (Value != &Picture) {
        TFlagScope Copying(FCopying);
        Picture.Assign(Value);
    }
    if (FType == FXIconType::Image)
        Changed();
}

void FXIconSelect::SetSelectBitmap(const TBitmap* Value) {
    TBitmap& Bitmap = EnsureBitmap();
    if (Value != &Bitmap) {
        TFlagScope Copying(FCopying);
        Bitmap.Assign(Value);
    }
    if (FType == FXIconType::BitMap)
        Changed();
}

void FXIconSelect::SetSelectSegoe(const std::wstring& Value) {
    if (Value == FSegoeText)
        return;
    FSegoeText = Value;
    if (FType == FXIconType::SegoeIcon)
        Changed();
}

void FXIconSelect::SetSelectImageIndex(int Value) {
    FImageIndex = Value;
    if (FType == FXIconType::ImageList)
        Changed();
}

void FXIconSelect::LinkImageList(FXImageList* Value) {
    if (Value == FImageList)
        return;
    if (FImageList)
        FImageList->RemoveReferrer(this);
    FImageList = Value;
    if (FImageList)
        FImageList->AddReferrer(this);
}

void FXIconSelect::SetSelectImageList(FXImageList* Value) {
    LinkImageList(Value);
    if (FType == FXIconType::ImageList)
        Changed();
}

void FXIconSelect::SetTo(FXIconType AType, bool AEnabled) {
    SetIconType(AType);
    SetEnabled(AEnabled);
}

void FXIconSelect::AssignTo(TPersistent* Dest) const {
    auto* Other = dynamic_cast<FXIconSelect*>(Dest);
    if (!Other) {
        inherited::AssignTo(Dest);
        return;
    }
    if (Other == this)
        return;
    {
        TFlagScope Copying(Other->FCopying);
        Other->FType = FType;
        Other->EnsurePicture().Assign(FPicture.get());
        Other->EnsureBitmap().Assign(FBitMap.get());
        Other->FSegoeText = FSegoeText;
        Other->FImageIndex = FImageIndex;
        Other->LinkImageList(FImageList);
    }
    Other->Changed();
}

void FXIconSelect::DrawIcon(TCanvas& Canvas, const TRect& ARectangle) const {
    switch (FType) {
        case FXIconType::Image:
            if (FPicture && FPicture->Graphic())
                Tav::Graphics::DrawGraphicInRect(Canvas, ARectangle, FPicture->Graphic(), TDrawMode::CenterFit, 0);
            break;
        case FXIconType::BitMap:
            if (FBitMap)
                Tav::Graphics::DrawGraphicInRect(Canvas, ARectangle, FBitMap.get(), TDrawMode::CenterFit, 0);
            break;
        case FXIconType::ImageList:
            if (!FImageList || FImageIndex < 0 || FImageIndex >= FImageList->Pictures()->Count())
                break;
            // An entry that cannot be drawn must not break the control's painting.
            try {
                TPicture* Picture = FImageList->Pictures()->GetPicture(FImageIndex);
                if (Picture->Graphic() && !Picture->Graphic()->Empty())
                    Tav::Graphics::DrawGraphicInRect(Canvas, ARectangle, Picture->Graphic(), TDrawMode::CenterFit, 0);
            } catch (const std::exception&) {
            }
            break;
        case FXIconType::SegoeIcon:
            // The glyphs take the colour the caller set on the canvas's font.
            Orvex::Graphics::DrawGlyphText(Canvas, FSegoeText, Canvas.Font().Color(), ARectangle);
            break;
        case FXIconType::None:
            break;
    }
}

void FXIconSelect::FreeUnusedAssets() {
    if (FType != FXIconType::Image && FPicture && FPicture->Graphic() && !FPicture->Graphic()->Empty()) {
        FPicture->SetOnChange({});
        FPicture.reset();
    }
    if (FType != FXIconType::BitMap && FBitMap && !FBitMap->Empty()) {
        FBitMap->SetOnChange({});
        FBitMap.reset();
    }
}

}  // namespace Orvex::ComponentClasses
