// Picture lists and image lists: list operations and their notifications, copying, the stored form (exact
// layout, round trip, damaged and cut-short data), and icons that show image-list entries.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvex.Classes.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.ImageList.h"
#include "Platform.Classes.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.Streams.h"
#include "Platform.SysUtils.h"
#include "Platform.TypInfo.h"
#include "PixelHelpers.h"

using Orvex::Classes::FXPictureList;
using Orvex::ComponentClasses::FXIconSelect;
using Orvex::ImageList::FXImageList;
using Orvex::Types::FXIconType;
using Platform::Classes::EListError;
using Platform::Classes::TObject;
using Platform::Graphics::clBlue;
using Platform::Graphics::clLime;
using Platform::Graphics::clRed;
using Platform::Graphics::clWhite;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;
using Platform::Graphics::TPixelFormat;
using Platform::Graphics::TRect;
using Platform::Imaging::TPicture;
using Platform::Imaging::TPngImage;
using Platform::Streams::EReadError;
using Platform::Streams::TMemoryStream;
using Platform::SysUtils::EConvertError;
using TestSupport::PixelOf;
using TestSupport::SolidBitmap;

namespace {

// A picture holding a PNG (or, with AsBitmap, a bitmap) of one colour.
std::unique_ptr<TPicture> SolidPicture(int Width, int Height, TColor Color, bool AsBitmap = false) {
    auto Bitmap = SolidBitmap(Width, Height, Color);
    auto Picture = std::make_unique<TPicture>();
    if (AsBitmap) {
        Picture->Assign(Bitmap.get());
    } else {
        TPngImage Png;
        Png.Assign(Bitmap.get());
        Picture->Assign(&Png);
    }
    return Picture;
}

// The colour at the centre of a picture's graphic, drawn onto a bitmap of its size.
TColor CentreColour(const TPicture& Picture) {
    auto Target = SolidBitmap(Picture.Width(), Picture.Height(), clWhite);
    Target->Canvas().StretchDraw(TRect{0, 0, Picture.Width(), Picture.Height()}, Picture.Graphic());
    return PixelOf(*Target, Picture.Width() / 2, Picture.Height() / 2);
}

struct TChangeCounter {
    int Count = 0;
    Platform::Classes::TNotifyEvent Handler() {
        return [this](TObject*) { ++Count; };
    }
};

std::vector<uint8_t> Stored(const FXPictureList& List) {
    TMemoryStream Stream;
    List.WriteData(Stream);
    return Stream.Bytes();
}

template <class T>
void Put(std::vector<uint8_t>& Bytes, T Value) {
    const size_t At = Bytes.size();
    Bytes.resize(At + sizeof(Value));
    std::memcpy(Bytes.data() + At, &Value, sizeof(Value));
}

template <class T>
T Get(const std::vector<uint8_t>& Bytes, size_t At) {
    T Value{};
    std::memcpy(&Value, Bytes.data() + At, sizeof(Value));
    return Value;
}

// A list of a red PNG, an empty picture and a blue bitmap.
void FillThree(FXPictureList& List) {
    List.AddNew(SolidPicture(6, 4, clRed).get());
    List.AddNew(nullptr);
    List.AddNew(SolidPicture(3, 3, clBlue, true).get());
}

// ---------------------------------------------------------------------------------------------------------------

TEST(PictureList, AddDeleteAndReplaceKeepOrderAndNotifyOncePerChange) {
    FXPictureList List(nullptr);
    TChangeCounter Changes;
    List.SetOnChange(Changes.Handler());

    auto Red = SolidPicture(4, 4, clRed);
    List.AddNew(Red.get());
    List.AddNew(SolidPicture(5, 5, clLime).get());
    List.AddNew(SolidPicture(6, 6, clBlue).get());
    EXPECT_EQ(Changes.Count, 3);
    ASSERT_EQ(List.Count(), 3);
    ASSERT_NE(List.GetPicture(0), Red.get());  // a copy
    Red->Assign(nullptr);
    EXPECT_EQ(List.GetPicture(0)->Width(), 4);

    List.Delete(1);
    EXPECT_EQ(Changes.Count, 4);
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.GetPicture(0)->Width(), 4);
    EXPECT_EQ(List.GetPicture(1)->Width(), 6);

    auto Lime = SolidPicture(7, 7, clLime);
    List.SetPicture(0, Lime.get());
    EXPECT_EQ(Changes.Count, 5);
    EXPECT_EQ(List.GetPicture(0)->Width(), 7);
    EXPECT_EQ(CentreColour(*List.GetPicture(0)), clLime);
    List.SetPicture(0, List.GetPicture(0));  // itself: nothing to do
    EXPECT_EQ(Changes.Count, 5);

    // A stored picture that changes itself is a change of the list.
    List.GetPicture(1)->Assign(nullptr);
    EXPECT_EQ(Changes.Count, 6);

    List.Clear();
    EXPECT_EQ(Changes.Count, 7);
    EXPECT_EQ(List.Count(), 0);
    List.Clear();
    EXPECT_EQ(Changes.Count, 7);
}

TEST(PictureList, IndexesOutsideTheListAreRefused) {
    FXPictureList List(nullptr);
    List.AddNew(nullptr);
    for (int Index : {-1, 1, 1000}) {
        EXPECT_THROW(List.GetPicture(Index), EListError) << Index;
        EXPECT_THROW(List.SetPicture(Index, nullptr), EListError) << Index;
        EXPECT_THROW(List.Delete(Index), EListError) << Index;
    }
    EXPECT_EQ(List.Count(), 1);
}

TEST(PictureList, AddNewFromFileAppendsOnlyWhatLoads) {
    wchar_t Temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, Temp), 0u);
    const std::filesystem::path Folder =
        std::filesystem::path(Temp) / (L"orvex_imagelist_" + std::to_wstring(::GetCurrentProcessId()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    const std::wstring Good = (Folder / L"good.png").wstring();
    const std::wstring Bad = (Folder / L"bad.png").wstring();
    SolidPicture(8, 2, clRed)->SaveToFile(Good);
    {
        TMemoryStream Junk(std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
        Junk.SaveToFile(Bad);
    }

    FXPictureList List(nullptr);
    TChangeCounter Changes;
    List.SetOnChange(Changes.Handler());
    List.AddNewFromFile(Bad);
    List.AddNewFromFile((Folder / L"missing.png").wstring());
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(Changes.Count, 0);
    List.AddNewFromFile(Good);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(Changes.Count, 1);
    EXPECT_EQ(List.GetPicture(0)->Width(), 8);
    std::filesystem::remove_all(Folder);
}

TEST(PictureList, AssignReplacesTheDestinationWithCopiesAndNotifiesOnce) {
    FXPictureList Source(nullptr), Dest(nullptr);
    FillThree(Source);
    Dest.AddNew(SolidPicture(9, 9, clLime).get());
    TChangeCounter Changes;
    Dest.SetOnChange(Changes.Handler());
    Dest.Assign(&Source);
    EXPECT_EQ(Changes.Count, 1);
    ASSERT_EQ(Dest.Count(), 3);
    EXPECT_EQ(Dest.GetPicture(0)->Width(), 6);
    EXPECT_EQ(Dest.GetPicture(1)->Graphic(), nullptr);
    EXPECT_EQ(Dest.GetPicture(2)->Width(), 3);
    EXPECT_NE(Dest.GetPicture(0), Source.GetPicture(0));

    // A list assigned to itself keeps its pictures.
    Dest.Assign(&Dest);
    EXPECT_EQ(Dest.Count(), 3);
    EXPECT_EQ(Dest.GetPicture(0)->Width(), 6);

    TPicture NotAList;
    EXPECT_THROW(Dest.Assign(&NotAList), EConvertError);
    EXPECT_THROW(NotAList.Assign(&Dest), EConvertError);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(PictureListStoredForm, CountThenLengthPrefixedFilesWithEmptyPicturesAsZero) {
    FXPictureList List(nullptr);
    FillThree(List);
    const std::vector<uint8_t> Bytes = Stored(List);

    ASSERT_GE(Bytes.size(), 4u);
    EXPECT_EQ(Get<int32_t>(Bytes, 0), 3);
    size_t At = 4;
    const auto Entry = [&](const char* Signature) {
        const int64_t Length = Get<int64_t>(Bytes, At);
        At += 8;
        if (Signature) {
            EXPECT_GT(Length, 8);
            EXPECT_EQ(std::memcmp(Bytes.data() + At, Signature, std::strlen(Signature)), 0) << Signature;
        } else {
            EXPECT_EQ(Length, 0);
        }
        At += size_t(Length);
    };
    Entry("\x89PNG");
    Entry(nullptr);
    Entry("BM");
    EXPECT_EQ(At, Bytes.size());

    FXPictureList Empty(nullptr);
    EXPECT_EQ(Stored(Empty), std::vector<uint8_t>(4, 0));
}

TEST(PictureListStoredForm, ReadingBackGivesTheSamePicturesAndTheEmptyOneStaysEmpty) {
    FXPictureList List(nullptr);
    FillThree(List);
    TMemoryStream Stream;
    List.WriteData(Stream);
    const int64_t End = Stream.Size();
    const uint8_t Trailer[] = {1, 2, 3};
    Stream.WriteBuffer(Trailer, sizeof(Trailer));  // whatever the form file stores next
    Stream.SetPosition(0);

    FXPictureList Read(nullptr);
    Read.AddNew(SolidPicture(2, 2, clLime).get());  // replaced by what is read
    TChangeCounter Changes;
    Read.SetOnChange(Changes.Handler());
    Read.ReadData(Stream);
    EXPECT_EQ(Stream.Position(), End);
    EXPECT_EQ(Changes.Count, 1);
    ASSERT_EQ(Read.Count(), 3);
    ASSERT_NE(dynamic_cast<TPngImage*>(Read.GetPicture(0)->Graphic()), nullptr);
    EXPECT_EQ(Read.GetPicture(0)->Width(), 6);
    EXPECT_EQ(Read.GetPicture(0)->Height(), 4);
    EXPECT_EQ(CentreColour(*Read.GetPicture(0)), clRed);
    EXPECT_EQ(Read.GetPicture(1)->Graphic(), nullptr);
    ASSERT_NE(dynamic_cast<TBitmap*>(Read.GetPicture(2)->Graphic()), nullptr);
    EXPECT_EQ(CentreColour(*Read.GetPicture(2)), clBlue);
    EXPECT_EQ(Stored(Read), Stored(List));

    // The pictures that were read notify the list like any other.
    Read.GetPicture(1)->Assign(Read.GetPicture(0));
    EXPECT_EQ(Changes.Count, 2);
}

TEST(PictureListStoredForm, DataCutShortAnywhereRaisesAReadErrorAndKeepsTheList) {
    FXPictureList Source(nullptr);
    FillThree(Source);
    const std::vector<uint8_t> Full = Stored(Source);

    FXPictureList List(nullptr);
    List.AddNew(SolidPicture(2, 2, clLime).get());
    TChangeCounter Changes;
    List.SetOnChange(Changes.Handler());
    for (size_t Size = 0; Size < Full.size(); ++Size) {
        TMemoryStream Stream(std::vector<uint8_t>(Full.begin(), Full.begin() + Size));
        EXPECT_THROW(List.ReadData(Stream), EReadError) << Size << " of " << Full.size();
    }
    EXPECT_EQ(Changes.Count, 0);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.GetPicture(0)->Width(), 2);
}

TEST(PictureListStoredForm, ImpossibleSizesAndForeignBytesAreRefusedWithoutAllocating) {
    std::vector<uint8_t> Png;
    {
        FXPictureList One(nullptr);
        One.AddNew(SolidPicture(3, 3, clRed).get());
        const std::vector<uint8_t> Bytes = Stored(One);
        Png.assign(Bytes.begin() + 12, Bytes.end());
    }
    // The signature and part of the header, then noise.
    std::vector<uint8_t> BrokenPng(Png.size(), 0xAB);
    std::memcpy(BrokenPng.data(), Png.data(), 16);

    const auto Entries = [](int32_t Count, std::initializer_list<std::pair<int64_t, std::vector<uint8_t>>> Items) {
        std::vector<uint8_t> Bytes;
        Put(Bytes, Count);
        for (const auto& [Length, Data] : Items) {
            Put(Bytes, Length);
            Bytes.insert(Bytes.end(), Data.begin(), Data.end());
        }
        return Bytes;
    };
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    const Case Cases[] = {
        {"negative count", Entries(-1, {})},
        {"count far beyond the data", Entries(0x7FFFFFFF, {{0, {}}})},
        {"negative length", Entries(1, {{-5, {1, 2, 3, 4, 5}}})},
        {"largest length", Entries(1, {{INT64_MAX, {1, 2, 3}}})},
        {"length one beyond the data", Entries(1, {{int64_t(Png.size()) + 1, Png}})},
        {"bytes of no picture format",
         Entries(2, {{0, {}}, {12, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}}})},
        {"damaged picture", Entries(1, {{int64_t(BrokenPng.size()), BrokenPng}})},
    };
    for (const Case& C : Cases) {
        FXPictureList List(nullptr);
        List.AddNew(nullptr);
        TMemoryStream Stream(C.Bytes);
        try {
            List.ReadData(Stream);
            ADD_FAILURE() << C.Name << ": read without complaint";
        } catch (const EReadError& E) {
            EXPECT_NE(E.Message().find(L"picture list data is damaged"), std::wstring::npos) << C.Name;
        }
        EXPECT_EQ(List.Count(), 1) << C.Name;
    }

    // The same entry with its true length reads.
    FXPictureList List(nullptr);
    TMemoryStream Stream(Entries(1, {{int64_t(Png.size()), Png}}));
    List.ReadData(Stream);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.GetPicture(0)->Width(), 3);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ImageList, PublishesACopiedPictureListThatItOwns) {
    FXImageList Images(nullptr);
    ASSERT_NE(Images.Pictures(), nullptr);
    EXPECT_EQ(Images.Pictures()->Owner(), &Images);

    FXPictureList Other(nullptr);
    FillThree(Other);
    Platform::TypInfo::SetObjectProp(&Images, L"Pictures", &Other);
    EXPECT_NE(Images.Pictures(), &Other);
    ASSERT_EQ(Images.Pictures()->Count(), 3);
    EXPECT_EQ(Images.Pictures()->GetPicture(2)->Width(), 3);
    EXPECT_EQ(Platform::TypInfo::GetObjectProp(&Images, L"Pictures"), Images.Pictures());

    // Handing the list its own pictures keeps them.
    Images.SetPictures(Images.Pictures());
    EXPECT_EQ(Images.Pictures()->Count(), 3);
}

TEST(ImageList, AnIconShowsTheEntryAtItsIndexFittedAndCentred) {
    FXImageList Images(nullptr);
    Images.Pictures()->AddNew(SolidPicture(10, 10, clRed).get());
    Images.Pictures()->AddNew(SolidPicture(10, 10, clBlue).get());
    Images.Pictures()->AddNew(nullptr);

    FXIconSelect Icon(nullptr);
    Icon.SetTo(FXIconType::ImageList, true);
    Icon.SetSelectImageList(&Images);
    const auto Draw = [&](int Index) {
        Icon.SetSelectImageIndex(Index);
        auto Target = SolidBitmap(40, 20, clWhite);
        Icon.DrawIcon(Target->Canvas(), TRect{0, 0, 40, 20});
        return Target;
    };
    const auto Blank = [](TBitmap& Bitmap) {
        for (int Y = 0; Y < Bitmap.Height(); ++Y)
            for (int X = 0; X < Bitmap.Width(); ++X)
                if (PixelOf(Bitmap, X, Y) != clWhite)
                    return false;
        return true;
    };

    auto First = Draw(0);
    EXPECT_EQ(PixelOf(*First, 10, 0), clRed);  // 10 x 10 grows to 20 x 20, centred: 10..30
    EXPECT_EQ(PixelOf(*First, 29, 19), clRed);
    EXPECT_EQ(PixelOf(*First, 9, 10), clWhite);
    EXPECT_EQ(PixelOf(*First, 30, 10), clWhite);
    EXPECT_EQ(PixelOf(*Draw(1), 20, 10), clBlue);

    for (int Index : {-1, 2, 3, 100})  // before the list, an empty entry, beyond the list
        EXPECT_TRUE(Blank(*Draw(Index))) << Index;

    // Replacing and deleting entries change what the same index shows.
    Images.Pictures()->SetPicture(0, SolidPicture(4, 1, clLime).get());
    auto Replaced = Draw(0);
    EXPECT_EQ(PixelOf(*Replaced, 0, 10), clLime);  // 4 x 1 grows to 40 x 10, centred: 5..15
    EXPECT_EQ(PixelOf(*Replaced, 20, 4), clWhite);
    EXPECT_EQ(PixelOf(*Replaced, 20, 15), clWhite);
    Images.Pictures()->Delete(0);
    EXPECT_EQ(PixelOf(*Draw(0), 20, 10), clBlue);
    EXPECT_TRUE(Blank(*Draw(1)));
}

}  // namespace
