// TVersion: parsing the registry's version text, comparing and formatting.
#include <gtest/gtest.h>

#include "Platform.SysUtils.h"
#include "Tav.Version.h"

using Tav::Version::TVersion;

namespace {

std::string Show(const TVersion& v) {
    return Platform::SysUtils::WideToUtf8(v.ToString());
}

TEST(TVersionParse, TakesUpToFourPartsAndTreatsBadPartsAsZero) {
    const std::pair<std::wstring, TVersion> cases[] = {
        {L"1.11.0", {1, 11, 0, 0}},
        {L"2,5", {2, 5, 0, 0}},
        {L"7", {7, 0, 0, 0}},
        {L"3-1-4", {3, 1, 4, 0}},
        {L"1.2.3.4", {1, 2, 3, 4}},
        {L"1.2.3.4.5.6", {1, 2, 3, 4}},  // parts after the fourth are ignored
        {L"", {0, 0, 0, 0}},
        {L"1.x.3", {1, 0, 3, 0}},  // outside input: a bad part is 0, the others still count
        {L"1..3", {1, 0, 3, 0}},
        {L"beta", {0, 0, 0, 0}},
        {L"1.2-rc1", {1, 0, 0, 0}},                          // "." wins over "-": "2-rc1" is one (bad) part
        {L"2,5-1", {2, 0, 0, 0}},                            // "," wins over "-"
        {L"4294967295.4294967296", {4294967295u, 0, 0, 0}},  // out of range
        {L"1.-2.3", {1, 0, 3, 0}},                           // negative
        {L" 1.2", {0, 2, 0, 0}},                             // the conversion is strict
    };
    for (const auto& [text, expected] : cases) {
        TVersion v{9, 9, 9, 9};
        EXPECT_NO_THROW(v.Parse(text));
        EXPECT_EQ(Show(v), Show(expected)) << Platform::SysUtils::WideToUtf8(text);
        EXPECT_EQ(Show(TVersion::Create(text)), Show(expected)) << Platform::SysUtils::WideToUtf8(text);
    }
}

TEST(TVersion, CompareToDecidesByTheFirstDifferingPart) {
    const TVersion base = TVersion::Create(1, 2, 3, 4);
    const std::pair<TVersion, int> cases[] = {
        {TVersion::Create(1, 2, 3, 4), 0},
        {TVersion::Create(2, 0, 0, 0), -1},
        {TVersion::Create(0, 9, 9, 9), 1},
        {TVersion::Create(1, 3, 0, 0), -1},
        {TVersion::Create(1, 2, 4, 0), -1},
        {TVersion::Create(1, 2, 3, 5), -1},
        {TVersion::Create(1, 2, 3, 3), 1},
        {TVersion::Create(1, 2, 3, 0xFFFFFFFFu), -1},  // unsigned: large numbers are large
    };
    for (const auto& [other, expected] : cases) {
        SCOPED_TRACE(Show(other));
        EXPECT_EQ(base.CompareTo(other), expected);
        EXPECT_EQ(other.CompareTo(base), -expected);
        EXPECT_EQ(base.NewerThan(other), expected == 1);
        EXPECT_EQ(base.OlderThan(other), expected == -1);
        EXPECT_EQ(base == other, expected == 0);
        EXPECT_EQ(base != other, expected != 0);
        EXPECT_EQ(base < other, expected < 0);
        EXPECT_EQ(base <= other, expected <= 0);
        EXPECT_EQ(base > other, expected > 0);
        EXPECT_EQ(base >= other, expected >= 0);
    }
}

TEST(TVersion, EmptyClearAndToString) {
    EXPECT_TRUE(TVersion::Empty().IsEmpty());
    TVersion v = TVersion::Create(10, 0, 2, 1);
    EXPECT_FALSE(v.IsEmpty());
    EXPECT_FALSE(TVersion::Create(0, 0, 0, 1).IsEmpty());
    EXPECT_EQ(v.ToString(), L"10.0.2.1");
    EXPECT_EQ(v.ToString(L','), L"10,0,2,1");
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.ToString(), L"0.0.0.0");
}

}  // namespace
