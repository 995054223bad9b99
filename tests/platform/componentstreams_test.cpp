// The component stream writer and reader: a round trip of every property kind, sub-objects and defined binary
// data; defaults left out; damaged, cut and hostile data refused with EReadError; the class registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.ComponentStreams.h"
#include "Platform.Streams.h"
#include "Platform.TypInfo.h"

using namespace Platform::ComponentStreams;
using Platform::Classes::TComponent;
using Platform::Classes::TPersistent;
using Platform::Streams::EReadError;
using Platform::Streams::TMemoryStream;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;
using Platform::TypInfo::TEnumInfo;

namespace {

enum class TShade { Light, Medium, Dark };
PLATFORM_ENUM_INFO(TShade, L"Light", L"Medium", L"Dark")

const TEnumInfo& ShadeSet() {
    static const TEnumInfo Info(L"TShades", {L"Light", L"Medium", L"Dark"});
    return Info;
}

class TCorner : public TPersistent {
    PLATFORM_CLASS(TCorner, TPersistent)
public:
    int Radius = 0;
    std::wstring Label;
};
const TClassInfo& TCorner::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TCorner>()
                                     .Property(L"Radius", &TCorner::Radius, &TCorner::Radius)
                                     .Default(0)
                                     .Property(L"Label", &TCorner::Label, &TCorner::Label)
                                     .Default(L""));
    return Info;
}

class TProbe : public TComponent, public IStreamDefinedProperties {
    PLATFORM_CLASS(TProbe, TComponent)
public:
    using TComponent::TComponent;
    int Count = 7;
    int64_t Big = 0;
    double Ratio = 0;
    std::wstring Caption;
    bool Flag = true;
    TShade Shade = TShade::Light;
    uint32_t Shades = 0;
    TCorner Corner;
    std::function<void()> Handler;
    std::vector<uint8_t> Blob;
    int ReadOnly() const { return 42; }
    int LoadedCalls = 0;
    bool ReadingWhileSet = false;

    void SetCaption(const std::wstring& Value) {
        Caption = Value;
        ReadingWhileSet = IsReading();
    }
    void Loaded() override {
        ++LoadedCalls;
        TComponent::Loaded();
    }
    void DefineProperties(TFiler& Filer) override {
        Filer.DefineBinaryProperty(
            L"Blob", [this](Platform::Streams::TStream& S) { Blob = S.ReadRemaining(); },
            [this](Platform::Streams::TStream& S) {
                if (!Blob.empty())
                    S.WriteBuffer(Blob.data(), Blob.size());
            },
            !Blob.empty());
    }
};
const TClassInfo& TProbe::StaticClassInfo() {
    using C = TProbe;
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     .Property(L"Count", &C::Count, &C::Count)
                                     .Default(7)
                                     .Property(L"Big", &C::Big, &C::Big)
                                     .Default(0)
                                     .Property(L"Ratio", &C::Ratio, &C::Ratio)
                                     .Property(L"Caption", &C::Caption, &C::SetCaption)
                                     .Default(L"")
                                     .Property(L"Flag", &C::Flag, &C::Flag)
                                     .Default(true)
                                     .Property(L"Shade", &C::Shade, &C::Shade)
                                     .Default(TShade::Light)
                                     .SetProperty(L"Shades", ShadeSet(), &C::Shades, &C::Shades)
                                     .Property(L"Corner", [](C& P) { return &P.Corner; })
                                     .Property(L"Handler", &C::Handler, &C::Handler)
                                     .Property(L"ReadOnly", &C::ReadOnly));
    return Info;
}

std::vector<uint8_t> Written(TComponent* Instance) {
    TMemoryStream Stream;
    WriteComponent(Stream, Instance);
    return Stream.Bytes();
}

TEST(ComponentStreams, RoundTripOfEveryPropertyKindSubObjectsAndDefinedData) {
    TProbe Source(nullptr);
    Source.SetName(L"Probe1");
    Source.Count = -5;
    Source.Big = int64_t(1) << 40;
    Source.Ratio = 2.5;
    Source.Caption = L"Grüße \u4E2D";
    Source.Flag = false;
    Source.Shade = TShade::Dark;
    Source.Shades = 0b101;
    Source.Corner.Radius = 9;
    Source.Corner.Label = L"tl";
    Source.Blob = {1, 0, 255, 7};

    TMemoryStream Stream(Written(&Source));
    TProbe Target(nullptr);
    ASSERT_NO_THROW(ReadComponent(Stream, &Target));
    EXPECT_EQ(Target.Name(), L"Probe1");
    EXPECT_EQ(Target.Count, -5);
    EXPECT_EQ(Target.Big, int64_t(1) << 40);
    EXPECT_DOUBLE_EQ(Target.Ratio, 2.5);
    EXPECT_EQ(Target.Caption, L"Grüße \u4E2D");
    EXPECT_FALSE(Target.Flag);
    EXPECT_EQ(Target.Shade, TShade::Dark);
    EXPECT_EQ(Target.Shades, 0b101u);
    EXPECT_EQ(Target.Corner.Radius, 9);
    EXPECT_EQ(Target.Corner.Label, L"tl");
    EXPECT_EQ(Target.Blob, (std::vector<uint8_t>{1, 0, 255, 7}));
    EXPECT_TRUE(Target.ReadingWhileSet) << "properties are set while the component is reading";
    EXPECT_EQ(Target.LoadedCalls, 1);
    EXPECT_FALSE(Target.IsLoading());
    EXPECT_FALSE(Target.IsReading());
    EXPECT_EQ(Stream.Position(), Stream.Size()) << "the reader stops at the end of the component";
}

TEST(ComponentStreams, DefaultsAreLeftOutAndReadingKeepsWhatTheStreamDoesNotName) {
    TProbe Plain(nullptr);
    const std::vector<uint8_t> Bytes = Written(&Plain);
    TProbe Changed(nullptr);
    Changed.Count = 3;
    Changed.Caption = L"kept";
    const std::vector<uint8_t> Larger = Written(&Changed);
    EXPECT_LT(Bytes.size(), Larger.size());

    TMemoryStream Stream(Bytes);
    TProbe Target(nullptr);
    Target.Caption = L"unchanged";
    ReadComponent(Stream, &Target);
    EXPECT_EQ(Target.Caption, L"unchanged");
    EXPECT_EQ(Target.Count, 7);
}

TEST(ComponentStreams, EveryCutOfAStreamIsRefusedAndNothingCrashes) {
    TProbe Source(nullptr);
    Source.Caption = L"abc";
    Source.Corner.Radius = 4;
    Source.Blob = {9, 9, 9};
    const std::vector<uint8_t> Bytes = Written(&Source);
    for (size_t Length = 0; Length < Bytes.size(); ++Length) {
        TMemoryStream Stream(std::vector<uint8_t>(Bytes.begin(), Bytes.begin() + Length));
        TProbe Target(nullptr);
        EXPECT_THROW(ReadComponent(Stream, &Target), EReadError) << "cut at " << Length;
        EXPECT_FALSE(Target.IsReading()) << "cut at " << Length;
    }
}

TEST(ComponentStreams, DamagedDataIsRefused) {
    TProbe Source(nullptr);
    Source.Caption = L"abc";
    const std::vector<uint8_t> Good = Written(&Source);

    struct Case {
        const char* What;
        std::function<void(std::vector<uint8_t>&)> Damage;
    };
    const Case Cases[] = {
        {"signature", [](std::vector<uint8_t>& B) { B[0] = 'X'; }},
        {"flags", [](std::vector<uint8_t>& B) { B[4] = 3; }},
        {"class name length beyond the data",
         [](std::vector<uint8_t>& B) {
             B[5] = 0xFF;
             B[6] = 0xFF;
             B[7] = 0xFF;
             B[8] = 0x7F;
         }},
        {"another class", [](std::vector<uint8_t>& B) { B[9] = 'Q'; }},
    };
    for (const Case& C : Cases) {
        std::vector<uint8_t> Bytes = Good;
        C.Damage(Bytes);
        TMemoryStream Stream(Bytes);
        TProbe Target(nullptr);
        EXPECT_THROW(ReadComponent(Stream, &Target), EReadError) << C.What;
    }

    // A property that the class does not publish, and a read-only one.
    for (const wchar_t* Name : {L"Missing", L"ReadOnly", L"Handler", L"Corner"}) {
        TMemoryStream Stream;
        Stream.WriteBuffer(ComponentStreamSignature, 4);
        auto Text = [&](const std::string& S) {
            const uint32_t N = uint32_t(S.size());
            Stream.WriteBuffer(&N, 4);
            Stream.WriteBuffer(S.data(), S.size());
        };
        const uint8_t Zero = 0;
        Stream.WriteBuffer(&Zero, 1);
        Text("TProbe");
        Text("");
        Text(Platform::SysUtils::WideToUtf8(Name));
        const uint8_t Int32Tag = 1;
        const int32_t Value = 1;
        Stream.WriteBuffer(&Int32Tag, 1);
        Stream.WriteBuffer(&Value, 4);
        Stream.WriteBuffer(&Zero, 1);
        Stream.WriteBuffer(&Zero, 1);
        Stream.SetPosition(0);
        TProbe Target(nullptr);
        EXPECT_THROW(ReadComponent(Stream, &Target), EReadError) << Platform::SysUtils::WideToUtf8(Name);
    }
}

TEST(ComponentStreams, ReadingWithoutAnInstanceCreatesTheRegisteredClass) {
    RegisterClass<TProbe>();
    EXPECT_EQ(FindClass(L"tprobe"), &TProbe::StaticClassInfo());
    TProbe Source(nullptr);
    Source.Count = 11;
    TMemoryStream Stream(Written(&Source));
    TComponent Owner(nullptr);
    TComponent* Read = ReadComponent(Stream, nullptr, &Owner);
    ASSERT_NE(dynamic_cast<TProbe*>(Read), nullptr);
    EXPECT_EQ(static_cast<TProbe*>(Read)->Count, 11);
    EXPECT_EQ(Read->Owner(), &Owner);

    UnRegisterClass(TProbe::StaticClassInfo());
    EXPECT_EQ(FindClass(L"TProbe"), nullptr);
    TMemoryStream Again(Written(&Source));
    EXPECT_THROW(ReadComponent(Again, nullptr, &Owner), EReadError);
    EXPECT_EQ(Owner.ComponentCount(), 1) << "a class that is not registered creates nothing";
}

}  // namespace
