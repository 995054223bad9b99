// TArrayUtils of the general library (full set) and of the UI framework (base set).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Orvex.ArrayHelpers.h"
#include "Tav.ArrayHelpers.h"

namespace {

using Strings = std::vector<std::wstring>;
using SU = Tav::ArrayHelpers::TArrayUtils<std::wstring>;
using IU = Tav::ArrayHelpers::TArrayUtils<int>;

// "abcd" -> {"a", "b", "c", "d"}: keeps the tables short.
Strings S(const std::wstring& letters) {
    Strings result;
    for (wchar_t c : letters)
        result.emplace_back(1, c);
    return result;
}

TEST(ArrayUtilsReorder, MoveTakesOutAndReinserts) {
    struct Case {
        int Source, Destination;
        const wchar_t* Expected;
    };
    const Case cases[] = {
        {0, 2, L"bcad"}, {3, 1, L"adbc"}, {0, 3, L"bcda"},  {3, 0, L"dabc"},
        {1, 1, L"abcd"}, {2, 3, L"abdc"}, {-1, 2, L"abcd"}, {0, 4, L"abcd"},  // outside the array: nothing happens
    };
    for (const auto& c : cases) {
        Strings v = S(L"abcd");
        SU::Move(v, c.Source, c.Destination);
        EXPECT_EQ(v, S(c.Expected)) << c.Source << " -> " << c.Destination;
    }
}

TEST(ArrayUtilsReorder, FlipAndSwitch) {
    const std::pair<const wchar_t*, const wchar_t*> flips[] = {
        {L"abcd", L"dcba"}, {L"abc", L"cba"}, {L"a", L"a"}, {L"", L""}};
    for (const auto& [from, to] : flips) {
        Strings v = S(from);
        SU::Flip(v);
        EXPECT_EQ(v, S(to));
    }
    Strings v = S(L"abcd");
    SU::Switch(v, 0, 3);
    EXPECT_EQ(v, S(L"dbca"));
    SU::Switch(v, 1, 7);
    EXPECT_EQ(v, S(L"dbca"));
}

TEST(ArrayUtilsSearch, ForwardAndDownwardIndexes) {
    const Strings xyx = S(L"xyx");
    EXPECT_EQ(SU::GetIndex(L"x", xyx), 0);
    EXPECT_EQ(SU::GetIndex(L"z", xyx), -1);
    EXPECT_EQ(SU::GetIndexDownTo(L"x", xyx), 2);
    EXPECT_EQ(SU::GetIndexDownTo(L"z", xyx), -1);
    EXPECT_EQ(SU::GetIndexDownTo(L"x", Strings{}), -1);

    struct Case {
        int Start, Forward, Downward;
    };
    const Case cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 2, 2}, {3, -1, 2}, {-1, 0, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(SU::GetIndex(L"x", xyx, c.Start), c.Forward) << "start " << c.Start;
        EXPECT_EQ(SU::GetIndexDownTo(L"x", xyx, c.Start), c.Downward) << "start " << c.Start;
    }

    EXPECT_EQ(SU::GetIndex(xyx, [](const std::wstring& s) { return s == L"y"; }), 1);
    EXPECT_TRUE(SU::Contains(xyx, [](const std::wstring& s) { return s == L"x"; }));
    EXPECT_FALSE(SU::Contains(xyx, [](const std::wstring& s) { return s.empty(); }));
    EXPECT_TRUE(SU::ContainsAny(S(L"abc"), S(L"zc")));
    EXPECT_FALSE(SU::ContainsAny(S(L"abc"), S(L"xyz")));
    EXPECT_FALSE(SU::ContainsAny(S(L"abc"), Strings{}));
}

TEST(ArrayUtilsSearch, CallbackScanStopsAtTheFirstMatch) {
    int calls = 0;
    EXPECT_TRUE(IU::Contains({1, 2, 3, 2}, [&](const int& x) {
        ++calls;
        return x == 2;
    }));
    EXPECT_EQ(calls, 2);
}

TEST(ArrayUtilsChange, AddValueUniqueAndSetOperations) {
    Strings v = S(L"ab");
    EXPECT_EQ(SU::AddValueUnique(L"c", v), 2);
    EXPECT_EQ(SU::AddValueUnique(L"a", v), -1);
    EXPECT_EQ(v, S(L"abc"));

    SU::AddValuesUnique(S(L"cddea"), v);  // duplicates inside the source go in once
    EXPECT_EQ(v, S(L"abcde"));

    EXPECT_EQ(SU::Subtract(S(L"abacd"), S(L"ad")), S(L"bac"));  // one occurrence each
    EXPECT_EQ(SU::Concat(S(L"ab"), S(L"ca")), S(L"abca"));

    Strings self = S(L"ab");
    SU::AddValues(self, self);
    EXPECT_EQ(self, S(L"abab"));
}

TEST(ArrayUtilsChange, DeletesAndReplacements) {
    const std::pair<const wchar_t*, const wchar_t*> deleteAll[] = {
        {L"xyxx", L"y"}, {L"xxxx", L""}, {L"yzy", L"yzy"}, {L"", L""}};
    for (const auto& [from, to] : deleteAll) {
        Strings v = S(from);
        SU::DeleteAllMatchingValues(L"x", v);
        EXPECT_EQ(v, S(to)) << from;
    }

    Strings v = S(L"xyxx");
    SU::DeleteAllMatchingValues(v[0], v);  // the value may live inside the array
    EXPECT_EQ(v, S(L"y"));

    v = S(L"abab");
    EXPECT_TRUE(SU::DeleteValue(L"b", v));
    EXPECT_FALSE(SU::DeleteValue(L"z", v));
    EXPECT_EQ(v, S(L"aab"));
    SU::DeleteValues(S(L"aa"), v);
    EXPECT_EQ(v, S(L"b"));

    v = S(L"abab");
    EXPECT_TRUE(SU::ReplaceValue(L"b", L"c", v));
    EXPECT_FALSE(SU::ReplaceValue(L"z", L"c", v));
    EXPECT_EQ(v, S(L"acab"));
    SU::ReplaceAllMatchingValues(L"a", L"d", v);
    EXPECT_EQ(v, S(L"dcdb"));
}

TEST(ArrayUtilsChange, InsertAndDeleteByIndex) {
    struct Case {
        int Index;
        const wchar_t* AfterInsert;
        const wchar_t* AfterDelete;
    };
    const Case cases[] = {
        {0, L"Xabc", L"bc"},  {1, L"aXbc", L"ac"}, {3, L"abcX", L"abc"},  // at the end: append; nothing to delete there
        {7, L"abcX", L"abc"},  // past the end: append; deleting there must not take the last element
        {-1, L"abc", L"abc"},
    };
    for (const auto& c : cases) {
        Strings v = S(L"abc");
        SU::Insert(c.Index, L"X", v);
        EXPECT_EQ(v, S(c.AfterInsert)) << "insert at " << c.Index;
        v = S(L"abc");
        SU::Delete(c.Index, v);
        EXPECT_EQ(v, S(c.AfterDelete)) << "delete at " << c.Index;
    }
    Strings v = S(L"ab");
    SU::Insert(1, v);
    EXPECT_EQ(v, (Strings{L"a", L"", L"b"}));
}

TEST(ArrayUtilsChange, PopShiftAndLength) {
    Strings v = S(L"abc");
    EXPECT_EQ(SU::Pop(v), L"c");
    EXPECT_EQ(SU::Shift(v), L"a");
    EXPECT_EQ(v, S(L"b"));
    EXPECT_EQ(SU::AddValue(v), 1);
    EXPECT_EQ(SU::AddValue(L"z", v), 2);
    EXPECT_EQ(v, (Strings{L"b", L"", L"z"}));
    SU::SetLength(1, v);
    EXPECT_EQ(SU::Count(v), 1);
    v.clear();
    EXPECT_EQ(SU::Pop(v), L"");
    EXPECT_EQ(SU::Shift(v), L"");
    EXPECT_EQ(SU::Count(v), 0);
}

TEST(ArrayUtilsBuild, BuildCopyAndIterate) {
    std::vector<int> order;
    const auto squares = IU::Build(4, [&](int i) {
        order.push_back(i);
        return i * i;
    });
    EXPECT_EQ(squares, (std::vector<int>{0, 1, 4, 9}));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(IU::Build(0, [](int i) { return i; }).empty());

    auto copy = IU::CreateCopy(squares);
    copy[0] = 42;
    EXPECT_EQ(squares[0], 0);
    EXPECT_TRUE(IU::CheckEquality(squares, {0, 1, 4, 9}));
    EXPECT_FALSE(IU::CheckEquality(squares, copy));
    EXPECT_FALSE(IU::CheckEquality(squares, {0, 1, 4}));

    std::vector<int> destination{7};
    IU::CopyTo(squares, destination);
    EXPECT_EQ(destination, squares);

    IU::ForEach(destination, [](int& x) { x += 1; });
    EXPECT_EQ(destination, (std::vector<int>{1, 2, 5, 10}));
    int sum = 0;
    IU::ForEach(squares, [&](const int& x) { sum += x; });
    EXPECT_EQ(sum, 14);
}

TEST(ArrayUtilsSort, QuickSortAgreesWithTheStandardSort) {
    std::mt19937 random(12345);
    for (int size = 0; size <= 40; ++size) {
        std::vector<int> v(static_cast<size_t>(size));
        for (auto& x : v)
            x = int(random() % 7);  // plenty of duplicates
        auto expected = v;
        std::sort(expected.begin(), expected.end());

        auto generic = v;
        IU::SortGeneric(generic);
        EXPECT_EQ(generic, expected) << "size " << size;

        auto descending = v;
        IU::Sort(descending, [](const int& a, const int& b) { return a > b ? -1 : (a < b ? 1 : 0); });
        EXPECT_EQ(descending, std::vector<int>(expected.rbegin(), expected.rend())) << "size " << size;

        auto collected = v;
        IU::DoGenericsCollect(collected, [](const int& a, const int& b) { return a < b ? -1 : (a > b ? 1 : 0); });
        EXPECT_EQ(collected, expected) << "size " << size;
    }
}

TEST(ArrayUtilsSort, RangeSortLeavesTheRestAndStringsSortOrdinally) {
    std::vector<int> v{9, 5, 3, 1, 0};
    IU::DoQuickSort(
        v, [](const int& a, const int& b) { return a < b ? -1 : (a > b ? 1 : 0); }, 1, 3);
    EXPECT_EQ(v, (std::vector<int>{9, 1, 3, 5, 0}));

    Strings s{L"b", L"B", L"a", L"\u00e4", L"A"};
    SU::SortGeneric(s);
    EXPECT_EQ(s, (Strings{L"A", L"B", L"a", L"b", L"\u00e4"}));
}

TEST(ArrayUtilsShuffle, SmallArraysStayAndLargerOnesKeepTheirElements) {
    std::vector<int> none;
    IU::Shuffle(none);
    EXPECT_TRUE(none.empty());
    std::vector<int> one{5};
    IU::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{5});

    std::vector<int> many(50);
    for (int i = 0; i < 50; ++i)
        many[size_t(i)] = i;
    const auto original = many;
    IU::Shuffle(many);
    auto sorted = many;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, original);
    EXPECT_NE(many, original);  // 1 in 50! to fail by chance

    // A range shuffle touches only its range.
    many = original;
    IU::DoFisherYatesShuffle(many, 10, 19);
    EXPECT_TRUE(std::equal(many.begin(), many.begin() + 10, original.begin()));
    EXPECT_TRUE(std::equal(many.begin() + 20, many.end(), original.begin() + 20));
}

TEST(OrvexArrayUtils, OffersTheBaseSet) {
    using OU = Orvex::ArrayHelpers::TArrayUtils<std::wstring>;
    Strings v = S(L"abcd");
    OU::Move(v, 0, 2);
    EXPECT_EQ(v, S(L"bcad"));
    EXPECT_EQ(OU::AddValueUnique(L"a", v), -1);
    OU::DeleteValue(L"c", v);
    EXPECT_EQ(v, S(L"bad"));
    OU::TArrayDualCallback byText = [](const std::wstring& a, const std::wstring& b) {
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    };
    OU::Sort(v, byText);
    EXPECT_EQ(v, S(L"abd"));
}

}  // namespace
