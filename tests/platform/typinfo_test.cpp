// The published-property registry: kinds, inheritance, lookup, paths, conversions and refusals.
#include <gtest/gtest.h>

#include "Platform.Classes.h"
#include "Platform.TypInfo.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Platform::Classes;
using namespace Platform::TypInfo;

namespace TestShapes {

// The enumerators count from 0 without gaps, so the ordinals are 0 to 2. Kind stores one of them,
// and Flags uses the same type for its elements, with one bit for each ordinal.
enum class TKind { Alpha, Beta, Gamma };
// The names must stand in the order of the enumerators, because they are matched by ordinal: 1
// reads as Beta and 3 has no name.
PLATFORM_ENUM_INFO(TKind, L"Alpha", L"Beta", L"Gamma")

class TSides : public TPersistent {
    PLATFORM_CLASS(TSides, TPersistent)
public:
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Sum() const { return Left + Top + Right; }
};

// The local static is built on the first call, and C++ lets one thread build it while others wait.
// Later calls return the same object, so tests can compare class information by address.
const TClassInfo& TSides::StaticClassInfo() {
    // A field pointer given twice is read and written directly. Sum has a getter and no setter,
    // which makes it read-only.
    static const TClassInfo Info(TClassInfoBuilder<TSides>()
                                     .Property(L"Left", &TSides::Left, &TSides::Left)
                                     .Property(L"Top", &TSides::Top, &TSides::Top)
                                     .Property(L"Right", &TSides::Right, &TSides::Right)
                                     .Property(L"Sum", &TSides::Sum));
    return Info;
}

// Shares Left and Top with TSides, lacks Right, and cannot be written through Top.
class TNarrowSides : public TPersistent {
    PLATFORM_CLASS(TNarrowSides, TPersistent)
public:
    int Left = 0;
    int FTop = 0;
    // Published without a setter, so copying from a TSides must leave FTop alone although the
    // names match.
    int Top() const { return FTop; }
};

const TClassInfo& TNarrowSides::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TNarrowSides>()
                                     .Property(L"Left", &TNarrowSides::Left, &TNarrowSides::Left)
                                     .Property(L"Top", &TNarrowSides::Top));
    return Info;
}

// Carries a property for each kind the tests need, on top of Name and Tag, which come from
// TComponent. Percent has no setter and serves as the read-only case.
class TThing : public TComponent {
    PLATFORM_CLASS(TThing, TComponent)
public:
    TThing() : TComponent(nullptr) {}

    const std::wstring& Caption() const { return FCaption; }
    virtual void SetCaption(const std::wstring& Value) { FCaption = Value; }
    TSides* Margins() const { return FMargins.get(); }
    // Copies Left from the given object, or sets it to 0 for null, and leaves Top and Right as
    // they are. The inner object is never replaced, so pointers from Margins() stay valid as long
    // as the TThing lives.
    void SetMargins(TSides* Value) { FMargins->Left = Value ? Value->Left : 0; }
    double Percent() const { return 42.5; }

    int Count = 0;
    int64_t Big = 0;
    uint8_t Small = 0;
    double Ratio = 0;
    bool Flag = false;
    TKind Kind = TKind::Alpha;
    // A bit set over TKind: bit 0 is Alpha, bit 1 Beta and bit 2 Gamma, so values up to 7 are
    // meaningful.
    uint32_t Flags = 0;
    TThing* Other = nullptr;  // not owned
    TNotifyEvent OnChange;

private:
    std::wstring FCaption;
    // Created with the object and never reset, which is why SetMargins can use it without a null
    // check and a path through Margins always finds an object.
    std::unique_ptr<TSides> FMargins = std::make_unique<TSides>();
};

const TClassInfo& TThing::StaticClassInfo() {
    // Default belongs to the property registered just before it: 0 to Count, true to Flag. Flags
    // needs SetProperty with the element type, because a plain uint32_t would not tell which names
    // its bits have.
    static const TClassInfo Info(TClassInfoBuilder<TThing>()
                                     .Property(L"Caption", &TThing::Caption, &TThing::SetCaption)
                                     .Property(L"Count", &TThing::Count, &TThing::Count)
                                     .Default(0)
                                     .Property(L"Big", &TThing::Big, &TThing::Big)
                                     .Property(L"Small", &TThing::Small, &TThing::Small)
                                     .Property(L"Ratio", &TThing::Ratio, &TThing::Ratio)
                                     .Property(L"Flag", &TThing::Flag, &TThing::Flag)
                                     .Default(true)
                                     .Property(L"Kind", &TThing::Kind, &TThing::Kind)
                                     .SetProperty(L"Flags", EnumTypeInfo(TKind{}), &TThing::Flags, &TThing::Flags)
                                     .Property(L"Margins", &TThing::Margins, &TThing::SetMargins)
                                     .Property(L"Other", &TThing::Other, &TThing::Other)
                                     .Property(L"Percent", &TThing::Percent)
                                     .Property(L"OnChange", &TThing::OnChange, &TThing::OnChange));
    return Info;
}

// Republishes Caption read-only with its own getter and adds one property.
class TSpecialThing : public TThing {
    PLATFORM_CLASS(TSpecialThing, TThing)
public:
    std::wstring FixedCaption() const { return L"fixed"; }
    std::wstring Extra;
};

const TClassInfo& TSpecialThing::StaticClassInfo() {
    // Names match without regard to case, so CAPTION replaces the inherited Caption. It is
    // registered without a setter, which makes the property read-only here though the base can
    // write it.
    static const TClassInfo Info(TClassInfoBuilder<TSpecialThing>()
                                     .Property(L"CAPTION", &TSpecialThing::FixedCaption)
                                     .Property(L"Extra", &TSpecialThing::Extra, &TSpecialThing::Extra));
    return Info;
}

// Only used by the threading test, so that its class information is built there for the first time.
class TFreshThing : public TComponent {
    PLATFORM_CLASS(TFreshThing, TComponent)
public:
    TFreshThing() : TComponent(nullptr) {}
    int Value = 7;
};

const TClassInfo& TFreshThing::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<TFreshThing>().Property(L"Value", &TFreshThing::Value, &TFreshThing::Value));
    return Info;
}

}  // namespace TestShapes

namespace {

using namespace TestShapes;

// Keeps the order of the list, so that comparing the names also checks the positions.
std::vector<std::wstring> Names(const std::vector<const TPropInfo*>& List) {
    std::vector<std::wstring> result;
    for (const TPropInfo* p : List)
        result.push_back(p->Name());
    return result;
}

TEST(TypInfoRegistry, KindsFollowTheAccessorTypes) {
    TThing thing;
    const struct {
        const wchar_t* Name;
        TTypeKind Kind;
        bool Writable;
    } cases[] = {
        {L"Name", tkString, true},    {L"Tag", tkInt64, true},       {L"Caption", tkString, true},
        {L"Count", tkInteger, true},  {L"Big", tkInt64, true},       {L"Small", tkInteger, true},
        {L"Ratio", tkFloat, true},    {L"Flag", tkBoolean, true},    {L"Kind", tkEnumeration, true},
        {L"Flags", tkSet, true},      {L"Margins", tkClass, true},   {L"Other", tkClass, true},
        {L"Percent", tkFloat, false}, {L"OnChange", tkMethod, true},
    };
    for (const auto& c : cases) {
        const TPropInfo* info = GetPropInfo(&thing, c.Name);
        // Stops the test here, since the following lines use info without a null check.
        ASSERT_NE(info, nullptr) << c.Name;
        EXPECT_EQ(info->Kind(), c.Kind) << c.Name;
        EXPECT_EQ(info->IsWritable(), c.Writable) << c.Name;
    }
    // Compares addresses: the property must refer to the one class information object of TSides,
    // not to a copy.
    EXPECT_EQ(GetPropInfo(&thing, L"Margins")->PropClass(), &TSides::StaticClassInfo());
    EXPECT_EQ(GetPropInfo(&thing, L"Kind")->EnumType()->Count(), 3);
}

TEST(TypInfoRegistry, SubclassListIsBaseListWithOverridesInPlaceAndOwnPropertiesAfter) {
    TSpecialThing special;
    // Taken from the registry instead of spelled out, so that the test states just what the
    // subclass changes.
    const std::vector<std::wstring> baseNames = Names(GetPropList(TThing::StaticClassInfo()));
    std::vector<std::wstring> expected = baseNames;
    // Index 2 because the inherited Name and Tag take places 0 and 1, and Caption is the first
    // property of TThing.
    expected[2] = L"CAPTION";  // the override keeps the base's place, under its own spelling
    expected.push_back(L"Extra");
    EXPECT_EQ(Names(GetPropList(&special)), expected);

    // Asked for in the base's spelling, yet the subclass's entry must answer.
    const TPropInfo* caption = GetPropInfo(&special, L"Caption");
    EXPECT_EQ(&caption->DeclaringClass(), &TSpecialThing::StaticClassInfo());
    EXPECT_FALSE(caption->IsWritable());
    EXPECT_EQ(GetStrProp(&special, L"caption"), L"fixed");
    // The base class is not affected by the subclass.
    TThing plain;
    EXPECT_TRUE(IsWritableProp(&plain, L"Caption"));
    EXPECT_FALSE(IsPublishedProp(&plain, L"Extra"));

    // Through a base pointer the instance still reports its own class.
    TComponent* asComponent = &special;
    EXPECT_EQ(asComponent->ClassName(), L"TSpecialThing");
    EXPECT_TRUE(asComponent->InheritsFrom(TThing::StaticClassInfo()));
    EXPECT_FALSE(plain.InheritsFrom(TSpecialThing::StaticClassInfo()));
}

TEST(TypInfoRegistry, LookupIgnoresCaseAndListFiltersAndSorts) {
    TThing thing;
    for (const wchar_t* name : {L"count", L"COUNT", L"CoUnT"})
        EXPECT_EQ(GetPropInfo(&thing, name), GetPropInfo(&thing, L"Count")) << name;
    // Case is ignored but blanks are not: the trailing space makes this another name.
    EXPECT_EQ(GetPropInfo(&thing, L"Count "), nullptr);
    // A null instance gives a null result here, not an exception.
    EXPECT_EQ(GetPropInfo(nullptr, L"Count"), nullptr);

    // Name comes before Caption in the registered order, so this sequence can come only from
    // sorting.
    const std::vector<std::wstring> strings{L"Caption", L"Name"};
    EXPECT_EQ(Names(GetPropList(&thing, TypeKindBit(tkString), true)), strings);
}

TEST(TypInfoRegistry, PathsResolveThroughObjectProperties) {
    TThing thing;
    // The part before the dot is read as an object property, and the last part is then written on
    // the object found there.
    SetOrdProp(&thing, L"Margins.Left", 12);
    EXPECT_EQ(thing.Margins()->Left, 12);
    EXPECT_EQ(GetOrdProp(&thing, L"margins.LEFT"), 12);
    EXPECT_EQ(PropType(&thing, L"Margins.Top"), tkInteger);

    TThing other;
    thing.Other = &other;
    SetStrProp(&thing, L"Other.Caption", L"via path");
    EXPECT_EQ(other.Caption(), L"via path");
    SetOrdProp(&thing, L"Other.Margins.Top", 3);
    EXPECT_EQ(other.Margins()->Top, 3);

    TObject* target = nullptr;
    const TPropInfo* info = nullptr;
    ASSERT_TRUE(FindPropPath(&thing, L"Other.Margins.Right", target, info));
    // The target is the object that holds the last property, here the inner margins of other, not
    // the object where the path began.
    EXPECT_EQ(target, other.Margins());
    EXPECT_EQ(info->Name(), L"Right");

    // With Other null, the first path below has no object to go on from. The rest fail on an
    // unknown name, on a step through a string, or on an empty part at the start, middle or end.
    thing.Other = nullptr;
    for (const wchar_t* bad :
         {L"Other.Caption", L"Margins.Nope", L"Caption.Left", L"Margins..Left", L"Margins.", L".Left", L""}) {
        EXPECT_FALSE(FindPropPath(&thing, bad, target, info)) << bad;
        EXPECT_FALSE(IsPublishedProp(&thing, bad)) << bad;
        // The same paths that the two queries answer with false make an access throw.
        EXPECT_THROW(GetOrdProp(&thing, bad), EPropertyError) << bad;
    }
}

TEST(TypInfoRegistry, ReadOnlyPropertiesRefuseWrites) {
    TThing thing;
    EXPECT_THROW(SetFloatProp(&thing, L"Percent", 1.0), EPropertyError);
    EXPECT_THROW(SetPropValue(&thing, L"Percent", 1.0), EPropertyError);
    // The last property of the path decides: Margins can be written, but Sum cannot.
    EXPECT_THROW(SetOrdProp(&thing, L"Margins.Sum", 1), EPropertyError);
    EXPECT_DOUBLE_EQ(GetFloatProp(&thing, L"Percent"), 42.5);
    EXPECT_FALSE(IsWritableProp(&thing, L"Percent"));
}

TEST(TypInfoRegistry, EnumerationsAndSetsByName) {
    TThing thing;
    thing.Kind = TKind::Beta;
    EXPECT_EQ(GetEnumProp(&thing, L"Kind"), L"Beta");
    EXPECT_EQ(GetPropValue(&thing, L"Kind"), TPropValue(L"Beta"));
    // False as the third argument asks for the ordinal instead of the name.
    EXPECT_EQ(GetPropValue(&thing, L"Kind", false), TPropValue(1));
    SetEnumProp(&thing, L"Kind", L"gamma");
    EXPECT_EQ(thing.Kind, TKind::Gamma);
    EXPECT_THROW(SetEnumProp(&thing, L"Kind", L"Delta"), EPropertyConvertError);
    // Gamma is 2, so 3 is the first ordinal past the end; the next line tries the one below the
    // start.
    EXPECT_THROW(SetOrdProp(&thing, L"Kind", 3), EPropertyConvertError);
    EXPECT_THROW(SetOrdProp(&thing, L"Kind", -1), EPropertyConvertError);
    EXPECT_EQ(thing.Kind, TKind::Gamma);
    EXPECT_EQ(GetEnumName(TKind::Alpha), L"Alpha");

    SetEnumProp(&thing, L"Flag", L"False");
    EXPECT_FALSE(thing.Flag);
    EXPECT_EQ(GetEnumProp(&thing, L"Flag"), L"False");

    SetSetProp(&thing, L"Flags", L"[Alpha, Gamma]");
    // Alpha is bit 0 and Gamma bit 2: 1 + 4 = 5.
    EXPECT_EQ(thing.Flags, 5u);
    EXPECT_EQ(GetSetProp(&thing, L"Flags"), L"Alpha,Gamma");
    EXPECT_EQ(GetSetProp(&thing, L"Flags", true), L"[Alpha,Gamma]");
    SetSetProp(&thing, L"Flags", L"");
    EXPECT_EQ(thing.Flags, 0u);
    EXPECT_THROW(SetSetProp(&thing, L"Flags", L"Alpha,Omega"), EPropertyConvertError);
    // The comma announces another element, and an empty one is refused, not skipped.
    EXPECT_THROW(SetSetProp(&thing, L"Flags", L"Alpha,"), EPropertyConvertError);
    EXPECT_THROW(SetOrdProp(&thing, L"Flags", 8), EPropertyConvertError);  // no fourth element
    // Still 0, so a refused text is not applied in part: Alpha on its own would have left 1.
    EXPECT_EQ(thing.Flags, 0u);
}

TEST(TypInfoRegistry, ValuesConvertWhereTheMeaningIsPlain) {
    TThing thing;
    SetPropValue(&thing, L"Count", L"42");
    EXPECT_EQ(thing.Count, 42);
    SetPropValue(&thing, L"Count", 2.5);  // nearest, ties to even
    EXPECT_EQ(thing.Count, 2);
    // Together with 2.5 this pins down ties to even: rounding halves up would give 3 and 4,
    // cutting off the fraction 2 and 3.
    SetPropValue(&thing, L"Count", 3.5);
    EXPECT_EQ(thing.Count, 4);
    // Too large for 32 bits, so the text must be converted at full 64-bit width.
    SetPropValue(&thing, L"Big", L"-9000000000");
    EXPECT_EQ(thing.Big, -9000000000LL);
    SetPropValue(&thing, L"Flag", L"TRUE");
    EXPECT_TRUE(thing.Flag);
    SetPropValue(&thing, L"Ratio", L"1.25");
    EXPECT_DOUBLE_EQ(thing.Ratio, 1.25);
    SetPropValue(&thing, L"Caption", 7);
    EXPECT_EQ(thing.Caption(), L"7");
    EXPECT_EQ(GetPropValue(&thing, L"Flag"), TPropValue(L"True"));
    EXPECT_EQ(GetPropValue(&thing, L"Flag", false), TPropValue(true));

    // Text for an integer must be a plain whole decimal number. 1.5 is refused as text, although
    // the double 2.5 was rounded above.
    for (const wchar_t* bad : {L"4x", L"", L"1.5", L"0x10"})
        EXPECT_THROW(SetPropValue(&thing, L"Count", bad), EPropertyConvertError) << bad;
    EXPECT_THROW(SetPropValue(&thing, L"Flag", L"maybe"), EPropertyConvertError);
    EXPECT_THROW(SetPropValue(&thing, L"Ratio", L"1,5"), EPropertyConvertError);
    EXPECT_THROW(SetPropValue(&thing, L"Caption", TPropValue()), EPropertyConvertError);
    // Out of the field's range: refused, value kept.
    EXPECT_THROW(SetOrdProp(&thing, L"Small", 256), EPropertyConvertError);
    // 2^40 does not fit an int. Cutting it down to 32 bits would store 0, so the check of Count at
    // the end would notice.
    EXPECT_THROW(SetOrdProp(&thing, L"Count", int64_t(1) << 40), EPropertyConvertError);
    SetOrdProp(&thing, L"Small", 255);
    EXPECT_EQ(thing.Small, 255);
    // The 4 stored from 3.5 has survived every refused write to Count since then.
    EXPECT_EQ(thing.Count, 4);
}

// Numbers in text are read in the program's one fixed notation, whatever the user's locale: ordinary values exactly
// (the double nearest the decimal), extreme ones within an ulp, anything else refused with the value kept.
TEST(TypInfoRegistry, NumbersFromTextAreExactOrRefused) {
    // Compared with EXPECT_EQ, so even a difference in the last bit fails.
    const struct {
        const wchar_t* Text;
        double Expected;
    } Exact[] = {
        {L"1.25", 1.25},
        {L" \t-0.5 ", -0.5},
        {L"+3", 3.0},
        {L"3.", 3.0},
        {L".5", 0.5},
        {L"0.1", 0.1},
        {L"2.5E-3", 2.5e-3},
        {L"1e3", 1000.0},
        {L"000123.4500", 123.45},
        {L"0.333333333333333", 0.333333333333333},  // as FloatToText writes a third
        {L"123456789012345", 123456789012345.0},
        {L"9007199254740993", 9007199254740992.0},  // 2^53 + 1: the nearest double, ties to even
    };
    for (const auto& Case : Exact) {
        // A new object for each text, so that a value left by the case before cannot pass for a
        // successful write.
        TThing thing;
        SetPropValue(&thing, L"Ratio", Case.Text);
        EXPECT_EQ(thing.Ratio, Case.Expected) << Case.Text;
    }
    {
        TThing thing;
        thing.Ratio = 1.0;
        SetPropValue(&thing, L"Ratio", L"-0");
        // -0.0 == 0.0 is true, so the sign has to be checked separately. Ratio started at 1.0,
        // which shows that a write took place.
        EXPECT_TRUE(thing.Ratio == 0.0 && std::signbit(thing.Ratio));
    }

    // These are compared with EXPECT_DOUBLE_EQ, which lets the two values lie up to 4 units in the
    // last place apart.
    const struct {
        const wchar_t* Text;
        double Expected;
    } Near[] = {
        {L"1.7976931348623157e308", 1.7976931348623157e308},
        {L"1e-300", 1e-300},
        {L"6.02214076e23", 6.02214076e23},
        {L"123456789012345678901234567890", 1.2345678901234568e29},  // digits past the 19th only scale
        {L"0.000000000000000000000000012345", 1.2345e-26},
    };
    for (const auto& Case : Near) {
        TThing thing;
        SetPropValue(&thing, L"Ratio", Case.Text);
        EXPECT_DOUBLE_EQ(thing.Ratio, Case.Expected) << Case.Text;
    }

    // Besides malformed text, this holds numbers outside the accepted range: 1e400 is too large
    // for a double, 1e-400 too small, and 4.9e-324 is refused although a subnormal double could
    // hold it. Neither infinity nor 0 is stored in their place.
    for (const wchar_t* Bad : {L"", L"-", L".", L"e5", L"1e", L"1e+", L"1.5.2", L"--1", L"1e5.5", L"1,5", L"0x10",
                               L"inf", L"nan", L"1 2", L"1e400", L"-1e400", L"1e-400", L"4.9e-324", L"1e99999999999"}) {
        TThing thing;
        // A starting value that none of the texts stands for, so any write would show.
        thing.Ratio = 7.0;
        EXPECT_THROW(SetPropValue(&thing, L"Ratio", Bad), EPropertyConvertError) << Bad;
        EXPECT_EQ(thing.Ratio, 7.0);
    }
}

TEST(TypInfoRegistry, TypedAccessRefusesOtherKindsAndForeignInstances) {
    TThing thing;
    EXPECT_THROW(GetStrProp(&thing, L"Count"), EPropertyConvertError);
    // No silent widening: an integer property is not readable as a float through the typed getter.
    EXPECT_THROW(GetFloatProp(&thing, L"Count"), EPropertyConvertError);
    EXPECT_THROW(GetOrdProp(&thing, L"Caption"), EPropertyConvertError);
    EXPECT_THROW(GetEnumProp(&thing, L"Count"), EPropertyConvertError);

    // A property of the subclass used on an instance of the base class.
    const TPropInfo* extra = GetPropInfo(TSpecialThing::StaticClassInfo(), L"Extra");
    // Using the TPropInfo directly skips the lookup by name, so the accessor itself must notice
    // that a plain TThing has no Extra.
    EXPECT_THROW(extra->GetStr(&thing), EPropertyError);
    EXPECT_THROW(extra->SetStr(&thing, L"x"), EPropertyError);

    // An object property takes objects of its class only.
    TSides sides;
    EXPECT_THROW(SetObjectProp(&thing, L"Other", &sides), EPropertyConvertError);
    TSpecialThing special;
    // An instance of a subclass is accepted, because a TSpecialThing is also a TThing.
    SetObjectProp(&thing, L"Other", &special);
    EXPECT_EQ(thing.Other, &special);
    EXPECT_EQ(GetObjectProp(&thing, L"Other"), &special);
    SetPropValue(&thing, L"Other", nullptr);
    EXPECT_EQ(thing.Other, nullptr);
}

TEST(TypInfoRegistry, EventsAreSetAndReadWithTheirOwnType) {
    TThing thing;
    int calls = 0;
    // The template argument turns the lambda into the event type of the property; a lambda's own
    // type would not match it.
    SetMethodProp<TNotifyEvent>(&thing, L"OnChange", [&](TObject*) { ++calls; });
    ASSERT_TRUE(thing.OnChange);
    GetMethodProp<TNotifyEvent>(&thing, L"OnChange")(&thing);
    EXPECT_EQ(calls, 1);
    using TOther = std::function<void(int)>;
    // A different function type is refused in both directions, not converted.
    EXPECT_THROW(SetMethodProp<TOther>(&thing, L"OnChange", [](int) {}), EPropertyConvertError);
    EXPECT_THROW(GetMethodProp<TOther>(&thing, L"OnChange"), EPropertyConvertError);
    EXPECT_THROW(GetPropValue(&thing, L"OnChange"), EPropertyConvertError);
}

TEST(TypInfoRegistry, DefaultsAndRegistrationMistakes) {
    TThing thing;
    EXPECT_TRUE(GetPropInfo(&thing, L"Count")->IsDefaultValue(&thing));
    thing.Count = 1;
    EXPECT_FALSE(GetPropInfo(&thing, L"Count")->IsDefaultValue(&thing));
    // A new object need not hold its registered default: Flag starts as false while its default is
    // true, so the default is compared with the value and never assigned by registration.
    EXPECT_FALSE(GetPropInfo(&thing, L"Flag")->IsDefaultValue(&thing));  // default True, value false
    // Big was registered without a Default, which must be told apart from a default of 0.
    EXPECT_FALSE(GetPropInfo(&thing, L"Big")->Default().has_value());

    // A default that does not fit the property's type is reported when the class information is
    // built, not at a later read.
    EXPECT_THROW(
        TClassInfo(TClassInfoBuilder<TSides>().Property(L"Left", &TSides::Left, &TSides::Left).Default(L"wide")),
        EPropertyError);
    // Left and LEFT are the same name, and within one class that is a mistake. The same match
    // against a parent's property is an override, as in TSpecialThing.
    EXPECT_THROW(TClassInfo(TClassInfoBuilder<TSides>()
                                .Property(L"Left", &TSides::Left, &TSides::Left)
                                .Property(L"LEFT", &TSides::Top, &TSides::Top)),
                 EPropertyError);
}

TEST(TypInfoRegistry, AssignCopiesSharedWritablePropertiesOnly) {
    TSides source;
    source.Left = 1;
    source.Top = 2;
    source.Right = 3;
    TNarrowSides narrow;
    // Properties are paired by name. Left is copied, Right has no partner in the destination, and
    // Top has no setter there, so both are passed over without an error.
    AssignPublishedProps(&narrow, &source);
    EXPECT_EQ(narrow.Left, 1);
    EXPECT_EQ(narrow.FTop, 0);  // read-only on the destination

    TSides copy;
    AssignPublishedProps(&copy, &source);
    // 1 + 2 + 3 = 6, so all three fields arrived. Sum itself is read-only and is worked out from
    // them.
    EXPECT_EQ(copy.Sum(), 6);
}

TEST(TypInfoRegistry, FirstUseFromSeveralThreadsAtOnce) {
    constexpr int threads = 8;
    // One object for each thread, so the threads share the class information but no property
    // value.
    std::vector<std::unique_ptr<TFreshThing>> things;
    for (int i = 0; i < threads; ++i)
        things.push_back(std::make_unique<TFreshThing>());
    std::atomic<int> ready{0}, good{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] {
            ++ready;
            // Each thread spins until all 8 have started, so that their first lookups fall as
            // close together as possible.
            while (ready < threads) {
            }
            for (int round = 0; round < 200; ++round) {
                SetOrdProp(things[size_t(i)].get(), L"value", i + round);
                // The value changes with thread and round: thread 3 writes and expects 13 in round
                // 10. A wrong value ends the thread before it adds to good, and the final count
                // falls short of 8.
                if (GetOrdProp(things[size_t(i)].get(), L"Value") != i + round)
                    return;
            }
            ++good;
        });
    // All threads must be joined before good is read and before things, which they use by
    // reference, goes away.
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(good, threads);
    EXPECT_EQ(GetPropList(things[0].get()).size(), 3u);  // Name, Tag, Value
}

}  // namespace
