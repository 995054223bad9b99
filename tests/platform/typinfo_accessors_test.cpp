// How registered accessors are kept and called: member pointers of a class whose TObject part is not at its start,
// virtual getters, callables too large to keep in place, and the range of every integer width.
#include <gtest/gtest.h>

#include "Platform.Classes.h"
#include "Platform.TypInfo.h"

#include <cstdint>
#include <string>

using namespace Platform::Classes;
using namespace Platform::TypInfo;

namespace AccessorShapes {

// Comes first in TOffsetThing, so that its TObject part starts further in: a member pointer used through TObject
// must still reach the right bytes.
struct TLeadingMixin {
    virtual ~TLeadingMixin() = default;
    int64_t Padding[3] = {11, 22, 33};
};

class TOffsetThing : public TLeadingMixin, public TPersistent {
    PLATFORM_CLASS(TOffsetThing, TPersistent)
public:
    int Field = 0;
    std::wstring Text;
    int Stored() const { return FStored; }
    void SetStored(int Value) { FStored = Value; }
    virtual std::wstring Label() const { return L"base"; }
    virtual void SetLabel(const std::wstring& Value) { FLabel = Value; }
    const std::wstring& LabelSet() const { return FLabel; }

private:
    int FStored = 0;
    std::wstring FLabel;
};

const TClassInfo& TOffsetThing::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TOffsetThing>()
                                     .Property(L"Field", &TOffsetThing::Field, &TOffsetThing::Field)
                                     .Property(L"Text", &TOffsetThing::Text, &TOffsetThing::Text)
                                     .Property(L"Stored", &TOffsetThing::Stored, &TOffsetThing::SetStored)
                                     .Property(L"Label", &TOffsetThing::Label, &TOffsetThing::SetLabel));
    return Info;
}

// Overrides the virtual accessors registered by its parent and publishes nothing of its own.
class TDerivedOffsetThing : public TOffsetThing {
    PLATFORM_CLASS_NO_PROPERTIES(TDerivedOffsetThing, TOffsetThing)
public:
    std::wstring Label() const override { return L"derived"; }
    void SetLabel(const std::wstring& Value) override { TOffsetThing::SetLabel(L"derived:" + Value); }
};

// Accessors that carry state: too large or not trivially copyable to be kept in place.
class TCapturing : public TPersistent {
    PLATFORM_CLASS(TCapturing, TPersistent)
public:
    std::wstring Value;
};

const TClassInfo& TCapturing::StaticClassInfo() {
    const std::wstring Prefix = L"prefix-that-does-not-fit-a-short-string:";
    static const TClassInfo Info(
        TClassInfoBuilder<TCapturing>()
            .Property(
                L"Value", [Prefix](TCapturing& C) { return Prefix + C.Value; },
                [Prefix](TCapturing& C, const std::wstring& V) { C.Value = V.substr(Prefix.size()); })
            .Property(L"Length", [Prefix](TCapturing& C) { return int(Prefix.size() + C.Value.size()); }));
    return Info;
}

// One field of every integer width, each read and written directly.
class TWidths : public TPersistent {
    PLATFORM_CLASS(TWidths, TPersistent)
public:
    int8_t I8 = 0;
    uint8_t U8 = 0;
    int16_t I16 = 0;
    uint16_t U16 = 0;
    int32_t I32 = 0;
    uint32_t U32 = 0;
    int64_t I64 = 0;
    uint64_t U64 = 0;
};

const TClassInfo& TWidths::StaticClassInfo() {
    using W = TWidths;
    static const TClassInfo Info(TClassInfoBuilder<W>()
                                     .Property(L"I8", &W::I8, &W::I8)
                                     .Property(L"U8", &W::U8, &W::U8)
                                     .Property(L"I16", &W::I16, &W::I16)
                                     .Property(L"U16", &W::U16, &W::U16)
                                     .Property(L"I32", &W::I32, &W::I32)
                                     .Property(L"U32", &W::U32, &W::U32)
                                     .Property(L"I64", &W::I64, &W::I64)
                                     .Property(L"U64", &W::U64, &W::U64));
    return Info;
}

}  // namespace AccessorShapes

namespace {

using namespace AccessorShapes;

TEST(TypInfoAccessors, MemberPointersReachTheirFieldsWhenTheObjectPartIsNotFirst) {
    TOffsetThing thing;
    SetOrdProp(&thing, L"Field", 17);
    SetStrProp(&thing, L"Text", L"hello");
    SetOrdProp(&thing, L"Stored", -5);
    EXPECT_EQ(thing.Field, 17);
    EXPECT_EQ(thing.Text, L"hello");
    EXPECT_EQ(thing.Stored(), -5);
    EXPECT_EQ(GetOrdProp(&thing, L"Field"), 17);
    EXPECT_EQ(GetStrProp(&thing, L"Text"), L"hello");
    EXPECT_EQ(GetOrdProp(&thing, L"Stored"), -5);
    // The bytes in front of the TObject part are untouched.
    EXPECT_EQ(thing.Padding[0], 11);
    EXPECT_EQ(thing.Padding[1], 22);
    EXPECT_EQ(thing.Padding[2], 33);
}

TEST(TypInfoAccessors, VirtualAccessorsCallTheOverrideOfTheInstance) {
    TOffsetThing base;
    TDerivedOffsetThing derived;
    EXPECT_EQ(GetStrProp(&base, L"Label"), L"base");
    EXPECT_EQ(GetStrProp(&derived, L"Label"), L"derived");
    SetStrProp(&base, L"Label", L"x");
    SetStrProp(&derived, L"Label", L"y");
    EXPECT_EQ(base.LabelSet(), L"x");
    EXPECT_EQ(derived.LabelSet(), L"derived:y");
    SetOrdProp(&derived, L"Field", 3);
    EXPECT_EQ(derived.Field, 3);
}

// The builder that held the callables is gone by the time they are called: the class information's own copies
// must still find the captured state.
TEST(TypInfoAccessors, CallablesWithStateOutliveTheBuilder) {
    TCapturing thing;
    thing.Value = L"v";
    const std::wstring Prefix = L"prefix-that-does-not-fit-a-short-string:";
    EXPECT_EQ(GetStrProp(&thing, L"Value"), Prefix + L"v");
    SetStrProp(&thing, L"Value", Prefix + L"w");
    EXPECT_EQ(thing.Value, L"w");
    EXPECT_EQ(GetOrdProp(&thing, L"Length"), int64_t(Prefix.size() + 1));
    EXPECT_FALSE(IsWritableProp(&thing, L"Length"));
}

TEST(TypInfoAccessors, IntegerPropertiesAcceptExactlyTheRangeOfTheirType) {
    struct TCase {
        const wchar_t* Name;
        int64_t Value;
        bool Accepted;
        int64_t ReadBack;  // what GetOrd gives after an accepted write
    };
    const TCase Cases[] = {
        {L"I8", -128, true, -128},
        {L"I8", 127, true, 127},
        {L"I8", 128, false, 0},
        {L"I8", -129, false, 0},
        {L"U8", 255, true, 255},
        {L"U8", 256, false, 0},
        {L"U8", -1, false, 0},
        {L"I16", -32768, true, -32768},
        {L"I16", 32768, false, 0},
        {L"U16", 65535, true, 65535},
        {L"U16", -1, false, 0},
        {L"I32", INT32_MIN, true, INT32_MIN},
        {L"I32", int64_t(INT32_MAX) + 1, false, 0},
        // An unsigned 32-bit value travels as a 32-bit integer: its negative form stands for the same bits.
        {L"U32", 4294967295LL, true, 4294967295LL},
        {L"U32", -1, true, 4294967295LL},
        {L"U32", INT32_MIN, true, 2147483648LL},
        {L"U32", int64_t(INT32_MIN) - 1, false, 0},
        {L"U32", 4294967296LL, false, 0},
        {L"I64", INT64_MIN, true, INT64_MIN},
        {L"I64", INT64_MAX, true, INT64_MAX},
        {L"U64", INT64_MAX, true, INT64_MAX},
        {L"U64", -1, false, 0},
    };
    for (const TCase& c : Cases) {
        TWidths widths;
        if (c.Accepted) {
            EXPECT_NO_THROW(SetOrdProp(&widths, c.Name, c.Value)) << c.Name << " " << c.Value;
            EXPECT_EQ(GetOrdProp(&widths, c.Name), c.ReadBack) << c.Name << " " << c.Value;
        } else {
            EXPECT_THROW(SetOrdProp(&widths, c.Name, c.Value), EPropertyConvertError) << c.Name << " " << c.Value;
            EXPECT_EQ(GetOrdProp(&widths, c.Name), 0) << c.Name << " " << c.Value;
        }
    }
    EXPECT_EQ(GetPropInfo(TWidths::StaticClassInfo(), L"I32")->Kind(), tkInteger);
    EXPECT_EQ(GetPropInfo(TWidths::StaticClassInfo(), L"U32")->Kind(), tkInteger);
    EXPECT_EQ(GetPropInfo(TWidths::StaticClassInfo(), L"U64")->Kind(), tkInt64);
}

}  // namespace
