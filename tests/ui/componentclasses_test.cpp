// Grouped sub-objects of controls: side values, rounded-corner settings, generic points, copying by published
// properties, icon selections (change rules, copying, freeing, drawing) and the themed component base.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvex.Classes.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.Components.h"
#include "Orvex.ImageList.h"
#include "Platform.Classes.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Platform.TypInfo.h"
#include "PixelHelpers.h"

using namespace Orvex::ComponentClasses;
using Orvex::Classes::FXAssignPersistent;
using Orvex::Components::FXComponent;
using Orvex::ImageList::FXImageList;
using Platform::Classes::TComponent;
using Platform::Graphics::clBlue;
using Platform::Graphics::clRed;
using Platform::Graphics::clWhite;
using Platform::Graphics::TColor;
using Platform::Graphics::TPixelFormat;
using Platform::Imaging::TPngImage;
using Platform::SysUtils::EConvertError;
using Platform::TypInfo::GetOrdProp;
using Platform::TypInfo::GetPropInfo;
using Platform::TypInfo::GetStrProp;
using Platform::TypInfo::SetEnumProp;
using Platform::TypInfo::SetOrdProp;
using Platform::TypInfo::SetStrProp;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;
using TestSupport::PixelOf;
using TestSupport::SolidBitmap;

namespace {

// Counts the change notifications of one sub-object.
struct TChangeCounter {
    int Count = 0;
    TObject* LastSender = nullptr;
    TNotifyEvent Handler() {
        return [this](TObject* Sender) {
            ++Count;
            LastSender = Sender;
        };
    }
};

// A control stand-in that publishes sub-objects the way controls do, so that dotted paths reach them.
class TGroupOwner : public TComponent {
    PLATFORM_CLASS(TGroupOwner, TComponent)
public:
    explicit TGroupOwner(TComponent* AOwner)
        : TComponent(AOwner),
          FMargins(std::make_unique<FXSideValues>(this)),
          FCorners(std::make_unique<FXRoundEllipseSettings>(this)),
          FImage(std::make_unique<FXIconSelect>(this)) {}
    FXSideValues* MarginsFill() const { return FMargins.get(); }
    FXRoundEllipseSettings* CornerPreferenceCustomized() const { return FCorners.get(); }
    FXIconSelect* Image() const { return FImage.get(); }

private:
    std::unique_ptr<FXSideValues> FMargins;
    std::unique_ptr<FXRoundEllipseSettings> FCorners;
    std::unique_ptr<FXIconSelect> FImage;
};

const TClassInfo& TGroupOwner::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TGroupOwner>()
                                     .Property(L"MarginsFill", &TGroupOwner::MarginsFill)
                                     .Property(L"CornerPreferenceCustomized", &TGroupOwner::CornerPreferenceCustomized)
                                     .Property(L"Image", &TGroupOwner::Image));
    return Info;
}

// A point bound to two plain fields; records the order of the writes.
class TFieldPoint : public FXPointGeneric {
    PLATFORM_CLASS_NO_PROPERTIES(TFieldPoint, FXPointGeneric)
public:
    using FXPointGeneric::FXPointGeneric;
    int GetX() const override { return FX; }
    int GetY() const override { return FY; }
    void SetX(int Value) override {
        FX = Value;
        Writes += L"X";
    }
    void SetY(int Value) override {
        FY = Value;
        Writes += L"Y";
    }
    std::wstring Writes;

private:
    int FX = 0;
    int FY = 0;
};

// Another class of the copy-by-name family: it shares X with the point and has a name of its own.
class TOtherAssignable : public FXAssignPersistent {
    PLATFORM_CLASS(TOtherAssignable, FXAssignPersistent)
public:
    using FXAssignPersistent::FXAssignPersistent;
    int X = 0;
    std::wstring Caption;
};

const TClassInfo& TOtherAssignable::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TOtherAssignable>()
                                     .Property(L"X", &TOtherAssignable::X, &TOtherAssignable::X)
                                     .Property(L"Caption", &TOtherAssignable::Caption, &TOtherAssignable::Caption));
    return Info;
}

// How many pixels of the bitmap differ from Background, and whether any of them lies outside Inside.
struct TInk {
    int Count = 0;
    bool Outside = false;
};
TInk InkOf(TBitmap& Bitmap, TColor Background, const TRect& Inside) {
    TInk Ink;
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
        for (int X = 0; X < Bitmap.Width(); ++X)
            if (PixelOf(Bitmap, X, Y) != Background) {
                ++Ink.Count;
                const POINT P{X, Y};
                if (!::PtInRect(&Inside, P))
                    Ink.Outside = true;
            }
    return Ink;
}

// ---------------------------------------------------------------------------------------------------------------

TEST(SideValues, AbsoluteValuesCountShorthandsOncePerTotal) {
    FXSideValues Values(nullptr);
    Values.SetLeft(5);
    Values.SetRight(4);
    Values.SetTop(1);
    Values.SetBottom(6);
    Values.SetHorizontal(3);
    Values.SetVertical(7);
    Values.SetAround(2);
    EXPECT_EQ(Values.AbsoluteLeft(), 10);
    EXPECT_EQ(Values.AbsoluteRight(), 9);
    EXPECT_EQ(Values.AbsoluteTop(), 10);
    EXPECT_EQ(Values.AbsoluteBottom(), 15);
    EXPECT_EQ(Values.AbsoluteHorizontal(), 5 + 4 + 3 + 2);
    EXPECT_EQ(Values.AbsoluteVertical(), 1 + 6 + 7 + 2);

    const TRect Expanded = Values.RectangleExpand(TRect{100, 100, 200, 200});
    EXPECT_EQ(Expanded.left, 90);
    EXPECT_EQ(Expanded.top, 90);
    EXPECT_EQ(Expanded.right, 209);
    EXPECT_EQ(Expanded.bottom, 215);
    // Shrinking is not clamped: a small rectangle turns inside out.
    const TRect Inflated = Values.RectangleInflate(TRect{0, 0, 12, 100});
    EXPECT_EQ(Inflated.left, 10);
    EXPECT_EQ(Inflated.top, 10);
    EXPECT_EQ(Inflated.right, 3);
    EXPECT_EQ(Inflated.bottom, 85);
}

TEST(SideValues, EachPublishedValueNotifiesOncePerRealChange) {
    const wchar_t* Names[] = {L"Top", L"Left", L"Bottom", L"Right", L"Around", L"Horizontal", L"Vertical"};
    for (const wchar_t* Name : Names) {
        FXSideValues Values(nullptr);
        TChangeCounter Changes;
        Values.SetOnChange(Changes.Handler());
        EXPECT_TRUE(GetPropInfo(&Values, Name)->IsDefaultValue(&Values)) << Name;
        SetOrdProp(&Values, Name, 0);
        EXPECT_EQ(Changes.Count, 0) << Name;
        SetOrdProp(&Values, Name, 8);
        SetOrdProp(&Values, Name, 8);
        EXPECT_EQ(Changes.Count, 1) << Name;
        EXPECT_EQ(Changes.LastSender, &Values) << Name;
        EXPECT_EQ(GetOrdProp(&Values, Name), 8) << Name;
        EXPECT_FALSE(GetPropInfo(&Values, Name)->IsDefaultValue(&Values)) << Name;
    }
}

TEST(SideValues, ScaleTruncatesEveryValueAndNotifiesOnce) {
    FXSideValues Values(nullptr);
    Values.SetLeft(5);
    Values.SetTop(-5);
    Values.SetRight(3);
    Values.SetBottom(1);
    Values.SetAround(10);
    Values.SetHorizontal(7);
    Values.SetVertical(0);
    TChangeCounter Changes;
    Values.SetOnChange(Changes.Handler());
    Values.ScaleChanged(1.5f);
    EXPECT_EQ(Changes.Count, 1);
    EXPECT_EQ(Values.Left(), 7);  // 7.5, truncated rather than rounded
    EXPECT_EQ(Values.Top(), -7);  // towards zero
    EXPECT_EQ(Values.Right(), 4);
    EXPECT_EQ(Values.Bottom(), 1);
    EXPECT_EQ(Values.Around(), 15);
    EXPECT_EQ(Values.Horizontal(), 10);
    EXPECT_EQ(Values.Vertical(), 0);
}

TEST(SideValues, AssignCopiesAllSevenValuesAndNotifiesTheDestinationOnce) {
    FXSideValues Source(nullptr), Dest(nullptr);
    Source.SetTop(1);
    Source.SetLeft(2);
    Source.SetBottom(3);
    Source.SetRight(4);
    Source.SetAround(5);
    Source.SetHorizontal(6);
    Source.SetVertical(7);
    TChangeCounter SourceChanges, DestChanges;
    Source.SetOnChange(SourceChanges.Handler());
    Dest.SetOnChange(DestChanges.Handler());
    Dest.Assign(&Source);
    EXPECT_EQ(DestChanges.Count, 1);
    EXPECT_EQ(DestChanges.LastSender, &Dest);
    EXPECT_EQ(SourceChanges.Count, 0);
    EXPECT_EQ(Dest.Top(), 1);
    EXPECT_EQ(Dest.Left(), 2);
    EXPECT_EQ(Dest.Bottom(), 3);
    EXPECT_EQ(Dest.Right(), 4);
    EXPECT_EQ(Dest.Around(), 5);
    EXPECT_EQ(Dest.Horizontal(), 6);
    EXPECT_EQ(Dest.Vertical(), 7);
}

TEST(SideValues, AssigningBetweenUnrelatedClassesRaisesTheConversionError) {
    FXSideValues Values(nullptr);
    FXRoundEllipseSettings Corners(nullptr);
    FXIconSelect Icon(nullptr);
    EXPECT_THROW(Values.Assign(&Corners), EConvertError);
    EXPECT_THROW(Corners.Assign(&Values), EConvertError);
    EXPECT_THROW(Icon.Assign(&Values), EConvertError);
    EXPECT_THROW(Values.Assign(nullptr), EConvertError);
}

TEST(RoundEllipseSettings, NotifiesOnRealChangesScalesAndAssigns) {
    FXRoundEllipseSettings Corners(nullptr);
    TChangeCounter Changes;
    Corners.SetOnChange(Changes.Handler());
    Corners.SetRoundWidth(0);
    Corners.SetRoundHeight(0);
    EXPECT_EQ(Changes.Count, 0);
    Corners.SetRoundWidth(9);
    Corners.SetRoundWidth(9);
    Corners.SetRoundHeight(5);
    EXPECT_EQ(Changes.Count, 2);

    Corners.ScaleChanged(1.5f);
    EXPECT_EQ(Changes.Count, 3);
    EXPECT_EQ(Corners.RoundWidth(), 13);
    EXPECT_EQ(Corners.RoundHeight(), 7);

    FXRoundEllipseSettings Copy(nullptr);
    TChangeCounter CopyChanges;
    Copy.SetOnChange(CopyChanges.Handler());
    Copy.Assign(&Corners);
    EXPECT_EQ(CopyChanges.Count, 1);
    EXPECT_EQ(Copy.RoundWidth(), 13);
    EXPECT_EQ(Copy.RoundHeight(), 7);
}

TEST(GroupedProperties, DottedPathsReachTheSubObjectsOfAControl) {
    TGroupOwner Owner(nullptr);
    TChangeCounter Changes;
    Owner.MarginsFill()->SetOnChange(Changes.Handler());
    SetOrdProp(&Owner, L"MarginsFill.Top", 12);
    EXPECT_EQ(Owner.MarginsFill()->Top(), 12);
    EXPECT_EQ(GetOrdProp(&Owner, L"MarginsFill.Top"), 12);
    EXPECT_EQ(Changes.Count, 1);

    SetOrdProp(&Owner, L"CornerPreferenceCustomized.RoundWidth", 8);
    EXPECT_EQ(Owner.CornerPreferenceCustomized()->RoundWidth(), 8);

    SetStrProp(&Owner, L"Image.SelectSegoe", L"\uE73E");
    EXPECT_EQ(Owner.Image()->SelectSegoe(), L"\uE73E");
    SetEnumProp(&Owner, L"Image.IconType", L"BitMap");
    EXPECT_EQ(Owner.Image()->IconType(), FXIconType::BitMap);
    EXPECT_EQ(Owner.MarginsFill()->Owner(), &Owner);
    EXPECT_EQ(Owner.Image()->GetOwner(), &Owner);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(PointGeneric, PointGoesThroughTheBoundAccessorsXFirst) {
    TFieldPoint Point(nullptr);
    Point.SetPoint(TPoint{3, 4});
    EXPECT_EQ(Point.Writes, L"XY");
    EXPECT_EQ(Point.GetPoint().x, 3);
    EXPECT_EQ(Point.GetPoint().y, 4);
    EXPECT_EQ(GetOrdProp(&Point, L"X"), 3);
    SetOrdProp(&Point, L"Y", 9);
    EXPECT_EQ(Point.GetY(), 9);
}

TEST(AssignPersistent, CopiesThePublishedPropertiesBothClassesShare) {
    TFieldPoint Source(nullptr), Dest(nullptr);
    Source.SetPoint(TPoint{11, 22});
    Dest.Assign(&Source);
    EXPECT_EQ(Dest.GetX(), 11);
    EXPECT_EQ(Dest.GetY(), 22);
    EXPECT_EQ(Dest.Writes, L"XY");  // name order

    TOtherAssignable Other(nullptr);
    Other.X = 5;
    Other.Caption = L"kept";
    Dest.Assign(&Other);  // only X is shared
    EXPECT_EQ(Dest.GetX(), 5);
    EXPECT_EQ(Dest.GetY(), 22);
    Other.Assign(&Source);
    EXPECT_EQ(Other.X, 11);
    EXPECT_EQ(Other.Caption, L"kept");

    FXSideValues Unrelated(nullptr);
    EXPECT_THROW(Dest.Assign(&Unrelated), EConvertError);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(IconSelect, StartsDisabledWithTheDefaultGlyphAndStoresItsDefaults) {
    FXIconSelect Icon(nullptr);
    EXPECT_EQ(Icon.IconType(), FXIconType::None);
    EXPECT_FALSE(Icon.Enabled());
    EXPECT_EQ(Icon.SelectSegoe(), std::wstring(1, wchar_t(0xE734)));
    EXPECT_EQ(Icon.SelectImageIndex(), -1);
    EXPECT_EQ(Icon.SelectImageList(), nullptr);
    ASSERT_NE(Icon.SelectPicture(), nullptr);
    EXPECT_EQ(Icon.SelectPicture()->Graphic(), nullptr);
    ASSERT_NE(Icon.SelectBitmap(), nullptr);
    EXPECT_TRUE(Icon.SelectBitmap()->Empty());

    // A form file writes IconType = None and omits SegoeIcon; Enabled and the glyphs as their defaults say.
    const auto* IconType = GetPropInfo(&Icon, L"IconType");
    EXPECT_FALSE(IconType->IsDefaultValue(&Icon));
    EXPECT_TRUE(GetPropInfo(&Icon, L"Enabled")->IsDefaultValue(&Icon));
    EXPECT_TRUE(GetPropInfo(&Icon, L"SelectImageIndex")->IsDefaultValue(&Icon));
    EXPECT_FALSE(GetPropInfo(&Icon, L"SelectSegoe")->IsDefaultValue(&Icon));

    Icon.SetEnabled(true);
    EXPECT_EQ(Icon.IconType(), FXIconType::SegoeIcon);
    EXPECT_TRUE(IconType->IsDefaultValue(&Icon));
    Icon.SetSelectSegoe(L"");
    EXPECT_TRUE(GetPropInfo(&Icon, L"SelectSegoe")->IsDefaultValue(&Icon));
}

TEST(IconSelect, DisablingRemembersTheTypeThatEnablingRestores) {
    const FXIconType Types[] = {FXIconType::Image, FXIconType::BitMap, FXIconType::ImageList, FXIconType::SegoeIcon};
    for (FXIconType Type : Types) {
        FXIconSelect Icon(nullptr);
        Icon.SetIconType(Type);
        TChangeCounter Changes;
        Icon.SetOnChange(Changes.Handler());
        Icon.SetEnabled(true);  // already enabled
        EXPECT_EQ(Changes.Count, 0);
        Icon.SetEnabled(false);
        EXPECT_EQ(Icon.IconType(), FXIconType::None);
        Icon.SetEnabled(false);
        Icon.SetEnabled(true);
        EXPECT_EQ(Icon.IconType(), Type) << int(Type);
        EXPECT_EQ(Changes.Count, 2) << int(Type);
    }

    FXIconSelect Icon(nullptr);
    Icon.SetTo(FXIconType::BitMap, false);
    EXPECT_EQ(Icon.IconType(), FXIconType::None);
    Icon.SetEnabled(true);
    EXPECT_EQ(Icon.IconType(), FXIconType::BitMap);
    Icon.SetTo(FXIconType::Image, true);
    EXPECT_EQ(Icon.IconType(), FXIconType::Image);
}

TEST(IconSelect, SelectionsNotifyOnlyWhileTheirTypeIsShown) {
    FXImageList List(nullptr);
    auto Red = SolidBitmap(4, 4, clRed);
    TPicture Picture;
    Picture.Assign(Red.get());

    struct Case {
        const wchar_t* Name;
        FXIconType UsedBy;
        std::function<void(FXIconSelect&)> Select;
        int ExpectedWhenShown;  // for two identical selections in a row
    };
    const Case Cases[] = {
        {L"SelectPicture", FXIconType::Image, [&](FXIconSelect& I) { I.SetSelectPicture(&Picture); }, 2},
        {L"SelectBitmap", FXIconType::BitMap, [&](FXIconSelect& I) { I.SetSelectBitmap(Red.get()); }, 2},
        {L"SelectSegoe", FXIconType::SegoeIcon, [](FXIconSelect& I) { I.SetSelectSegoe(L"\uE73E"); }, 1},
        // The list may have changed under the same index, so these notify on every write.
        {L"SelectImageIndex", FXIconType::ImageList, [](FXIconSelect& I) { I.SetSelectImageIndex(0); }, 2},
        {L"SelectImageList", FXIconType::ImageList, [&](FXIconSelect& I) { I.SetSelectImageList(&List); }, 2},
    };
    const FXIconType Types[] = {FXIconType::None, FXIconType::Image, FXIconType::BitMap, FXIconType::ImageList,
                                FXIconType::SegoeIcon};
    for (const Case& C : Cases)
        for (FXIconType Type : Types) {
            FXIconSelect Icon(nullptr);
            Icon.SetIconType(Type);
            TChangeCounter Changes;
            Icon.SetOnChange(Changes.Handler());
            C.Select(Icon);
            C.Select(Icon);
            EXPECT_EQ(Changes.Count, Type == C.UsedBy ? C.ExpectedWhenShown : 0) << C.Name << " " << int(Type);
            Icon.SetSelectImageList(nullptr);
        }
}

TEST(IconSelect, OwnedPictureAndBitmapAreCopiesWhoseOwnChangesNotifyWhenShown) {
    auto Red = SolidBitmap(4, 4, clRed);
    FXIconSelect Icon(nullptr);
    Icon.SetSelectBitmap(Red.get());
    ASSERT_NE(Icon.SelectBitmap(), Red.get());
    Red->SetSize(2, 2);
    EXPECT_EQ(Icon.SelectBitmap()->Width(), 4);

    TChangeCounter Changes;
    Icon.SetOnChange(Changes.Handler());
    Icon.SelectBitmap()->SetSize(6, 6);  // not shown
    Icon.SelectPicture()->Assign(Red.get());
    EXPECT_EQ(Changes.Count, 0);

    Icon.SetIconType(FXIconType::BitMap);
    Changes.Count = 0;
    Icon.SelectBitmap()->SetSize(8, 8);
    EXPECT_GE(Changes.Count, 1);
    Changes.Count = 0;
    Icon.SelectPicture()->Assign(nullptr);
    EXPECT_EQ(Changes.Count, 0);

    Icon.SetIconType(FXIconType::Image);
    Changes.Count = 0;
    Icon.SelectPicture()->Assign(Red.get());
    EXPECT_EQ(Changes.Count, 1);
}

TEST(IconSelect, AssignCopiesEverythingButTheRememberedTypeAndNotifiesOnce) {
    FXImageList List(nullptr);
    auto Red = SolidBitmap(4, 3, clRed);
    auto Blue = SolidBitmap(5, 2, clBlue);
    TPicture Picture;
    Picture.Assign(Blue.get());

    FXIconSelect Source(nullptr);
    Source.SetSelectPicture(&Picture);
    Source.SetSelectBitmap(Red.get());
    Source.SetSelectSegoe(L"\uE91F\uE73E");
    Source.SetSelectImageIndex(2);
    Source.SetSelectImageList(&List);
    Source.SetTo(FXIconType::ImageList, true);

    FXIconSelect Dest(nullptr);
    Dest.SetTo(FXIconType::BitMap, false);  // remembers BitMap
    TChangeCounter Changes;
    Dest.SetOnChange(Changes.Handler());
    Dest.Assign(&Source);
    EXPECT_EQ(Changes.Count, 1);
    EXPECT_EQ(Dest.IconType(), FXIconType::ImageList);
    EXPECT_EQ(Dest.SelectSegoe(), L"\uE91F\uE73E");
    EXPECT_EQ(Dest.SelectImageIndex(), 2);
    EXPECT_EQ(Dest.SelectImageList(), &List);
    ASSERT_NE(Dest.SelectPicture(), Source.SelectPicture());
    EXPECT_EQ(Dest.SelectPicture()->Width(), 5);
    ASSERT_NE(Dest.SelectBitmap(), Source.SelectBitmap());
    EXPECT_EQ(Dest.SelectBitmap()->Width(), 4);

    Dest.SetEnabled(false);
    Dest.SetEnabled(true);
    EXPECT_EQ(Dest.IconType(), FXIconType::ImageList);  // its own memory, from the copied type

    // Each icon holds its own reference to the list.
    Source.SetSelectImageList(nullptr);
    EXPECT_EQ(Dest.SelectImageList(), &List);
}

TEST(IconSelect, AFreedImageListLeavesNoReferenceBehind) {
    FXIconSelect Icon(nullptr);
    TChangeCounter Changes;
    {
        FXImageList List(nullptr);
        Icon.SetTo(FXIconType::ImageList, true);
        Icon.SetSelectImageList(&List);
        Icon.SetSelectImageList(&List);
        Icon.SetSelectImageIndex(0);
        Icon.SetOnChange(Changes.Handler());
    }
    EXPECT_EQ(Icon.SelectImageList(), nullptr);
    EXPECT_EQ(Changes.Count, 1);
    auto Target = SolidBitmap(10, 10, clWhite);
    Icon.DrawIcon(Target->Canvas(), TRect{0, 0, 10, 10});
    EXPECT_EQ(InkOf(*Target, clWhite, TRect{}).Count, 0);

    // And an icon that goes first takes itself off the list's records, so the list's end touches nothing freed.
    FXImageList List(nullptr);
    {
        FXIconSelect Gone(nullptr);
        Gone.SetSelectImageList(&List);
    }
}

TEST(IconSelect, FreeUnusedAssetsKeepsOnlyWhatTheTypeShowsAndSettersRecreate) {
    auto Red = SolidBitmap(4, 4, clRed);
    TPicture Picture;
    Picture.Assign(Red.get());

    FXIconSelect Icon(nullptr);
    Icon.SetIconType(FXIconType::BitMap);
    Icon.SetSelectPicture(&Picture);
    Icon.SetSelectBitmap(Red.get());
    Icon.FreeUnusedAssets();
    EXPECT_EQ(Icon.SelectPicture(), nullptr);
    ASSERT_NE(Icon.SelectBitmap(), nullptr);

    Icon.SetIconType(FXIconType::Image);
    Icon.FreeUnusedAssets();
    EXPECT_EQ(Icon.SelectBitmap(), nullptr);

    TChangeCounter Changes;
    Icon.SetOnChange(Changes.Handler());
    Icon.SetSelectPicture(&Picture);
    ASSERT_NE(Icon.SelectPicture(), nullptr);
    EXPECT_EQ(Icon.SelectPicture()->Width(), 4);
    EXPECT_EQ(Changes.Count, 1);
    Icon.SelectPicture()->Assign(nullptr);  // the new picture notifies like the first one
    EXPECT_EQ(Changes.Count, 2);

    // Empty assets are kept: there is nothing to free.
    FXIconSelect Fresh(nullptr);
    Fresh.FreeUnusedAssets();
    EXPECT_NE(Fresh.SelectPicture(), nullptr);
    EXPECT_NE(Fresh.SelectBitmap(), nullptr);

    // Copying from an icon whose assets were freed gives empty ones.
    FXIconSelect Copy(nullptr);
    Copy.SetSelectBitmap(Red.get());
    Icon.SetIconType(FXIconType::Image);
    Copy.Assign(&Icon);
    ASSERT_NE(Copy.SelectBitmap(), nullptr);
    EXPECT_TRUE(Copy.SelectBitmap()->Empty());
}

// ---------------------------------------------------------------------------------------------------------------

TEST(IconSelectDrawing, PicturesAndBitmapsAreFittedCentredKeepingTheirAspect) {
    auto Red = SolidBitmap(20, 10, clRed);
    TPngImage Png;
    Png.Assign(Red.get());
    TPicture Picture;
    Picture.Assign(&Png);

    struct Case {
        const wchar_t* Name;
        FXIconType Type;
    };
    for (const Case& C : {Case{L"Image", FXIconType::Image}, Case{L"BitMap", FXIconType::BitMap}}) {
        FXIconSelect Icon(nullptr);
        Icon.SetSelectPicture(&Picture);
        Icon.SetSelectBitmap(Red.get());
        Icon.SetIconType(C.Type);
        auto Target = SolidBitmap(60, 60, clWhite);
        Icon.DrawIcon(Target->Canvas(), TRect{10, 10, 50, 50});
        // 20 x 10 into 40 x 40: 40 x 20, centred vertically.
        EXPECT_EQ(PixelOf(*Target, 10, 20), clRed) << C.Name;
        EXPECT_EQ(PixelOf(*Target, 49, 39), clRed) << C.Name;
        EXPECT_EQ(PixelOf(*Target, 30, 19), clWhite) << C.Name;
        EXPECT_EQ(PixelOf(*Target, 30, 40), clWhite) << C.Name;
        EXPECT_EQ(InkOf(*Target, clWhite, TRect{10, 20, 50, 40}).Outside, false) << C.Name;
    }
}

TEST(IconSelectDrawing, NothingIsDrawnWithoutSomethingToShow) {
    auto Red = SolidBitmap(8, 8, clRed);
    FXIconSelect Icon(nullptr);
    Icon.SetSelectBitmap(Red.get());
    Icon.SetSelectSegoe(L"\u25A0");
    const auto Empty = [](FXIconSelect& I) {
        auto Target = SolidBitmap(20, 20, clWhite);
        I.DrawIcon(Target->Canvas(), TRect{0, 0, 20, 20});
        return InkOf(*Target, clWhite, TRect{}).Count == 0;
    };
    EXPECT_TRUE(Empty(Icon));             // None
    Icon.SetIconType(FXIconType::Image);  // its picture is empty
    EXPECT_TRUE(Empty(Icon));
    Icon.SetIconType(FXIconType::ImageList);  // no list
    EXPECT_TRUE(Empty(Icon));
    Icon.SetIconType(FXIconType::BitMap);
    Icon.FreeUnusedAssets();
    Icon.SetIconType(FXIconType::Image);
    Icon.FreeUnusedAssets();
    Icon.SetIconType(FXIconType::BitMap);  // freed
    EXPECT_TRUE(Empty(Icon));
}

TEST(IconSelectDrawing, GlyphsLieOnTopOfEachOtherAtTheHeightOfTheFirst) {
    const TRect Box{10, 10, 50, 50};
    const auto Draw = [&](const std::wstring& Glyphs) {
        FXIconSelect Icon(nullptr);
        Icon.SetTo(FXIconType::SegoeIcon, true);
        Icon.SetSelectSegoe(Glyphs);
        auto Target = SolidBitmap(60, 60, clWhite);
        TCanvas& Canvas = Target->Canvas();
        Canvas.Font().SetName(L"Tahoma");
        Canvas.Font().SetHeight(-9);
        Canvas.Font().SetColor(clBlue);
        Icon.DrawIcon(Canvas, Box);
        // The caller's font comes back unchanged.
        EXPECT_EQ(Canvas.Font().Name(), L"Tahoma");
        EXPECT_EQ(Canvas.Font().Height(), -9);
        return Target;
    };
    auto First = Draw(L"I");
    auto Both = Draw(L"I-");
    const TInk FirstInk = InkOf(*First, clWhite, Box);
    const TInk BothInk = InkOf(*Both, clWhite, Box);
    ASSERT_GT(FirstInk.Count, 0);
    EXPECT_FALSE(FirstInk.Outside);
    EXPECT_FALSE(BothInk.Outside);
    EXPECT_GT(BothInk.Count, FirstInk.Count);
    // The first glyph is drawn exactly as it is alone, in the font's colour; the second only adds to it.
    bool SawFontColour = false;
    for (int Y = 0; Y < 60; ++Y)
        for (int X = 0; X < 60; ++X) {
            const TColor Alone = PixelOf(*First, X, Y);
            if (Alone == clBlue)
                SawFontColour = true;
            if (Alone != clWhite) {
                EXPECT_NE(PixelOf(*Both, X, Y), clWhite) << X << "," << Y;
            }
        }
    EXPECT_TRUE(SawFontColour);
}

// ---------------------------------------------------------------------------------------------------------------

// Records the order in which themed components updated.
class TThemedComponent : public FXComponent {
    PLATFORM_CLASS_NO_PROPERTIES(TThemedComponent, FXComponent)
public:
    TThemedComponent(TComponent* AOwner, std::wstring Label, std::wstring& Log)
        : FXComponent(AOwner), FLabel(std::move(Label)), FLog(Log) {}
    void UpdateColors() override { FLog += FLabel; }

private:
    std::wstring FLabel;
    std::wstring& FLog;
};

TEST(ThemedComponent, UpdatesItselfThenTheOwnedComponentsThatFollowTheTheme) {
    std::wstring Log;
    TThemedComponent Root(nullptr, L"R", Log);
    auto* A = new TThemedComponent(&Root, L"A", Log);
    new TComponent(&Root);  // not themed: skipped
    new TThemedComponent(A, L"a", Log);
    new TThemedComponent(&Root, L"B", Log);

    Root.UpdateTheme(false);
    EXPECT_EQ(Log, L"R");
    Log.clear();
    Root.UpdateTheme(true);
    EXPECT_EQ(Log, L"RAaB");
    ASSERT_EQ(Root.GetChildComponents().size(), 3u);
    EXPECT_EQ(Root.GetChildComponents()[0], A);
}

}  // namespace
