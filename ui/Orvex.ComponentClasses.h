#pragma once
// Grouped properties that controls publish and forms store with dotted names: side values (margins and paddings
// with shorthand fields), rounded-corner settings, a generic point, and the icon selection.

#include <memory>
#include <string>

#include "Orvex.Classes.h"
#include "Orvex.Types.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"

namespace Orvex::ImageList {
class FXImageList;
}

namespace Orvex::ComponentClasses {

using Orvex::Classes::FXAssignPersistent;
using Orvex::Classes::FXPersistent;
using Orvex::ImageList::FXImageList;
using Orvex::Types::FXIconType;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TPersistent;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;
using Platform::Imaging::TPicture;

// A point whose X and Y live somewhere else: descendants bind them (a control's size or position). Published:
// X, Y (through the virtual accessors); Assign copies them by name.
class FXPointGeneric : public FXAssignPersistent {
    PLATFORM_CLASS(FXPointGeneric, FXAssignPersistent)
public:
    using FXAssignPersistent::FXAssignPersistent;

    virtual TPoint GetPoint() const;
    // SetX, then SetY.
    virtual void SetPoint(TPoint Value);
    virtual int GetX() const = 0;
    virtual int GetY() const = 0;
    virtual void SetX(int Value) = 0;
    virtual void SetY(int Value) = 0;
};

// Values for the four sides with shorthands: Around counts on every side, Horizontal on left and right, Vertical
// on top and bottom. Published (default 0 each): Top, Left, Bottom, Right, Around, Horizontal, Vertical;
// OnChange. A setter fires OnChange only when the value changes.
class FXSideValues : public FXPersistent {
    PLATFORM_CLASS(FXSideValues, FXPersistent)
public:
    explicit FXSideValues(TPersistent* AOwner) : FXPersistent(AOwner) {}

    int Left() const noexcept { return FLeft; }
    int Top() const noexcept { return FTop; }
    int Right() const noexcept { return FRight; }
    int Bottom() const noexcept { return FBottom; }
    int Around() const noexcept { return FAround; }
    int Horizontal() const noexcept { return FHorizontal; }
    int Vertical() const noexcept { return FVertical; }
    void SetLeft(int Value);
    void SetTop(int Value);
    void SetRight(int Value);
    void SetBottom(int Value);
    void SetAround(int Value);
    void SetHorizontal(int Value);
    void SetVertical(int Value);

    // What each side amounts to; Around and Horizontal (Vertical) count once in the totals.
    int AbsoluteLeft() const noexcept { return FLeft + FHorizontal + FAround; }
    int AbsoluteRight() const noexcept { return FRight + FHorizontal + FAround; }
    int AbsoluteTop() const noexcept { return FTop + FVertical + FAround; }
    int AbsoluteBottom() const noexcept { return FBottom + FVertical + FAround; }
    int AbsoluteHorizontal() const noexcept { return FLeft + FRight + FHorizontal + FAround; }
    int AbsoluteVertical() const noexcept { return FTop + FBottom + FVertical + FAround; }

    // ARect grown by the absolute values on every side.
    TRect RectangleExpand(TRect ARect) const noexcept;
    // ARect shrunk by the absolute values on every side (not clamped: it may turn inside out).
    TRect RectangleInflate(TRect ARect) const noexcept;

    // Every value becomes Trunc(value * Scaling); OnChange fires once.
    void ScaleChanged(float Scaling);

    // Into another FXSideValues: all seven values, then the destination's OnChange once.
    void AssignTo(TPersistent* Dest) const override;

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    void Changed();

private:
    void Store(int& Field, int Value);

    int FLeft = 0;
    int FTop = 0;
    int FRight = 0;
    int FBottom = 0;
    int FAround = 0;
    int FHorizontal = 0;
    int FVertical = 0;
    TNotifyEvent FOnChange;
};

// The corner size of a rounded rectangle. Published (default 0 each): RoundWidth, RoundHeight; OnChange.
class FXRoundEllipseSettings : public FXPersistent {
    PLATFORM_CLASS(FXRoundEllipseSettings, FXPersistent)
public:
    explicit FXRoundEllipseSettings(TPersistent* AOwner) : FXPersistent(AOwner) {}

    int RoundWidth() const noexcept { return FRoundWidth; }
    int RoundHeight() const noexcept { return FRoundHeight; }
    void SetRoundWidth(int Value);
    void SetRoundHeight(int Value);

    // Both values become Trunc(value * Scaling); OnChange fires once.
    void ScaleChanged(float Scaling);
    // Into another FXRoundEllipseSettings: both values, then the destination's OnChange once.
    void AssignTo(TPersistent* Dest) const override;

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    void Changed();

private:
    int FRoundWidth = 0;
    int FRoundHeight = 0;
    TNotifyEvent FOnChange;
};

// What a control shows as its icon: a picture, a bitmap, an entry of an image list or glyphs of the icon font.
//
// Published: Enabled (default False; IconType other than None), IconType (stored default SegoeIcon, so a form
// file writes None and omits SegoeIcon), SelectPicture, SelectBitmap (both copied into owned objects),
// SelectSegoe (stored when not empty), SelectImageIndex (default -1), SelectImageList (not owned), OnChange.
//
// OnChange fires when what is shown may have changed: IconType and Enabled on a change; a selection only while
// the icon type uses it (SelectSegoe when it changes; SelectImageIndex and SelectImageList on every write, as the
// list's contents may have changed under the same index); the owned picture and bitmap when they change
// themselves while in use. A new icon has type None, remembers SegoeIcon for Enabled, and shows U+E734.
class FXIconSelect : public FXPersistent {
    PLATFORM_CLASS(FXIconSelect, FXPersistent)
public:
    explicit FXIconSelect(TPersistent* AOwner);
    ~FXIconSelect() override;

    bool Enabled() const noexcept { return FType != FXIconType::None; }
    // True brings back the type the icon had when it was disabled; False remembers it and selects None.
    void SetEnabled(bool Value);
    FXIconType IconType() const noexcept { return FType; }
    void SetIconType(FXIconType Value);

    // Null after FreeUnusedAssets freed it; the setter makes a new one.
    TPicture* SelectPicture() const noexcept { return FPicture.get(); }
    void SetSelectPicture(const TPicture* Value);
    TBitmap* SelectBitmap() const noexcept { return FBitMap.get(); }
    void SetSelectBitmap(const TBitmap* Value);
    const std::wstring& SelectSegoe() const noexcept { return FSegoeText; }
    void SetSelectSegoe(const std::wstring& Value);
    int SelectImageIndex() const noexcept { return FImageIndex; }
    void SetSelectImageIndex(int Value);
    FXImageList* SelectImageList() const noexcept { return FImageList; }
    void SetSelectImageList(FXImageList* Value);

    // IconType := AType, then Enabled := AEnabled.
    void SetTo(FXIconType AType, bool AEnabled);
    // Into another FXIconSelect: type, picture, bitmap, glyphs, image index and image list (not the type kept
    // for Enabled), then the destination's OnChange once.
    void AssignTo(TPersistent* Dest) const override;

    // The selected icon fitted into ARectangle, centred and keeping its aspect. Glyphs are drawn in the canvas's
    // font colour, one over the other, at the height that fits the first; an image-list entry that does not
    // exist draws nothing.
    void DrawIcon(TCanvas& Canvas, const TRect& ARectangle) const;
    // Frees the picture or bitmap while the icon type does not use it and it holds something.
    void FreeUnusedAssets();

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    void Changed();

private:
    TPicture& EnsurePicture();
    TBitmap& EnsureBitmap();
    void LinkImageList(FXImageList* Value);

    FXIconType FType = FXIconType::None;
    std::unique_ptr<TPicture> FPicture;
    std::unique_ptr<TBitmap> FBitMap;
    std::wstring FSegoeText;
    int FImageIndex = -1;
    FXImageList* FImageList = nullptr;  // not owned
    FXIconType FActiveType = FXIconType::SegoeIcon;
    TNotifyEvent FOnChange;
    // Set while a setter copies into the picture or bitmap, whose own change events would notify a second time.
    bool FCopying = false;
};

}  // namespace Orvex::ComponentClasses
