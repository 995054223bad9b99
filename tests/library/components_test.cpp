// Persistent sub-objects copied by property name: what is copied between objects of the same and of different
// classes, what is left alone (events, the owner, read-only and unmatched properties), conversion between kinds,
// and the picture control's GIF settings copied by name and applied to its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Platform.TypInfo.h"
#include "Tav.Components.h"
#include "Tav.Visual.Image.h"
#include "test_gif.h"

using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TPersistent;
using Platform::Imaging::TGifImage;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;
using Tav::Components::TMPersistent;
using Tav::Visual::Image::TavImage;
using Tav::Visual::Image::TavImageGif;

namespace {

enum class TShade : uint8_t { Light, Dark };
PLATFORM_ENUM_INFO(TShade, L"Light", L"Dark")

// Two settings classes that share some property names, with different kinds for one of them.
class TPenSettings : public TMPersistent {
    PLATFORM_CLASS(TPenSettings, TMPersistent)
public:
    using TMPersistent::TMPersistent;
    int Size = 1;
    std::wstring Caption;
    TShade Shade = TShade::Light;
    bool Bold = false;
    double Scale = 1.0;
    int OnlyOnPen = 0;
    TNotifyEvent OnChange;
};

class TBrushSettings : public TMPersistent {
    PLATFORM_CLASS(TBrushSettings, TMPersistent)
public:
    using TMPersistent::TMPersistent;
    int Size = 1;
    std::wstring Caption;
    std::wstring Shade;  // the same name as a text
    bool Bold = false;
    int OnlyOnBrush = 0;
    TNotifyEvent OnChange;
    int Count() const { return 7; }  // read-only
};

// A persistent object of another family.
class TOtherPersistent : public TPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(TOtherPersistent, TPersistent)
};

}  // namespace

const TClassInfo& TPenSettings::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TPenSettings>()
                                     .Property(L"Size", &TPenSettings::Size, &TPenSettings::Size)
                                     .Property(L"Caption", &TPenSettings::Caption, &TPenSettings::Caption)
                                     .Property(L"Shade", &TPenSettings::Shade, &TPenSettings::Shade)
                                     .Property(L"Bold", &TPenSettings::Bold, &TPenSettings::Bold)
                                     .Property(L"Scale", &TPenSettings::Scale, &TPenSettings::Scale)
                                     .Property(L"OnlyOnPen", &TPenSettings::OnlyOnPen, &TPenSettings::OnlyOnPen)
                                     .Property(L"OnChange", &TPenSettings::OnChange, &TPenSettings::OnChange));
    return Info;
}

const TClassInfo& TBrushSettings::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<TBrushSettings>()
            .Property(L"Size", &TBrushSettings::Size, &TBrushSettings::Size)
            .Property(L"Caption", &TBrushSettings::Caption, &TBrushSettings::Caption)
            .Property(L"Shade", &TBrushSettings::Shade, &TBrushSettings::Shade)
            .Property(L"Bold", &TBrushSettings::Bold, &TBrushSettings::Bold)
            .Property(L"OnlyOnBrush", &TBrushSettings::OnlyOnBrush, &TBrushSettings::OnlyOnBrush)
            .Property(L"Count", &TBrushSettings::Count)
            .Property(L"OnChange", &TBrushSettings::OnChange, &TBrushSettings::OnChange));
    return Info;
}

TEST(AssignByName, CopiesEveryPropertyOfTheSameClassButEventsAndOwner) {
    TOtherPersistent OwnerA, OwnerB;
    TPenSettings From(&OwnerA), To(&OwnerB);
    From.Size = 5;
    From.Caption = L"Pen";
    From.Shade = TShade::Dark;
    From.Bold = true;
    From.Scale = 2.5;
    From.OnlyOnPen = 9;
    int SourceEvents = 0, TargetEvents = 0;
    From.OnChange = [&](TObject*) { ++SourceEvents; };
    To.OnChange = [&](TObject*) { ++TargetEvents; };

    To.Assign(&From);
    EXPECT_EQ(To.Size, 5);
    EXPECT_EQ(To.Caption, L"Pen");
    EXPECT_EQ(To.Shade, TShade::Dark);
    EXPECT_TRUE(To.Bold);
    EXPECT_DOUBLE_EQ(To.Scale, 2.5);
    EXPECT_EQ(To.OnlyOnPen, 9);
    // The target keeps its own handler and its own owner.
    To.OnChange(&To);
    EXPECT_EQ(TargetEvents, 1);
    EXPECT_EQ(SourceEvents, 0);
    EXPECT_EQ(To.Owner(), &OwnerB);
    EXPECT_EQ(To.GetOwner(), &OwnerB);
}

TEST(AssignByName, BetweenClassesCopiesTheSharedNamesAndConvertsKinds) {
    TPenSettings Pen(nullptr);
    Pen.Size = 3;
    Pen.Caption = L"Shared";
    Pen.Shade = TShade::Dark;
    Pen.Bold = true;
    Pen.OnlyOnPen = 4;
    TBrushSettings Brush(nullptr);
    Brush.OnlyOnBrush = 8;

    Brush.Assign(&Pen);
    EXPECT_EQ(Brush.Size, 3);
    EXPECT_EQ(Brush.Caption, L"Shared");
    EXPECT_EQ(Brush.Shade, L"Dark") << "an enumeration arrives as its name";
    EXPECT_TRUE(Brush.Bold);
    EXPECT_EQ(Brush.OnlyOnBrush, 8) << "a name the source lacks is left alone";
    EXPECT_EQ(Brush.Count(), 7) << "a read-only property is left alone";

    // And back: the name becomes the enumeration value again.
    TPenSettings Back(nullptr);
    Brush.Shade = L"Light";
    Back.Shade = TShade::Dark;
    Brush.Assign(&Brush);  // onto itself: nothing changes
    Back.Assign(&Brush);
    EXPECT_EQ(Back.Shade, TShade::Light);
}

TEST(AssignByName, AnotherKindOfSourceGoesToTheInheritedAssign) {
    TPenSettings Pen(nullptr);
    TOtherPersistent Other;
    EXPECT_THROW(Pen.Assign(&Other), Platform::SysUtils::EConvertError);
    EXPECT_THROW(Pen.Assign(nullptr), Platform::SysUtils::EConvertError);
}

namespace {}  // namespace

TEST(AssignByName, GifSettingsCopyIntoAnotherImageAndReachItsPicture) {
    TavImage Source(nullptr), Target(nullptr);
    Source.GifSettings()->SetEnable(true);
    Source.GifSettings()->SetAnimationSpeed(40);
    const std::vector<uint8_t> Gif = TestGif::MakeGif({0, 1}, 20);
    ASSERT_TRUE(Tav::Visual::Image::LoadPictureFromData(*Target.Picture(), Gif.data(), Gif.size()));
    auto* Picture = dynamic_cast<TGifImage*>(Target.Picture()->Graphic());
    ASSERT_NE(Picture, nullptr);
    ASSERT_FALSE(Picture->Animate());

    // Through the published property, as a form file or the designer sets it.
    Platform::TypInfo::SetObjectProp(&Target, L"GifSettings", Source.GifSettings());
    EXPECT_TRUE(Target.GifSettings()->Enable());
    EXPECT_EQ(Target.GifSettings()->AnimationSpeed(), 40);
    EXPECT_EQ(Target.GifSettings()->Owner(), &Target) << "the settings stay the target's own";
    EXPECT_NE(Target.GifSettings(), Source.GifSettings());
    EXPECT_TRUE(Picture->Animate());
    EXPECT_EQ(Picture->AnimationSpeed(), 40);

    // Settings without a picture control behind them are copied all the same.
    TavImageGif Loose(nullptr);
    Loose.Assign(Target.GifSettings());
    EXPECT_TRUE(Loose.Enable());
    EXPECT_EQ(Loose.AnimationSpeed(), 40);
    Loose.SetEnable(false);  // reaches no picture
    EXPECT_TRUE(Picture->Animate());

    // By name, each setting on its own.
    Platform::TypInfo::SetOrdProp(&Target, L"GifSettings.Enable", 0);
    EXPECT_FALSE(Picture->Animate());
    Platform::TypInfo::SetPropValue(&Target, L"GifSettings.AnimationSpeed", L"150");
    EXPECT_EQ(Picture->AnimationSpeed(), 150);
}
