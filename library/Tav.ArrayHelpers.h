#pragma once
// Class-method utilities on dynamic arrays of any element type: building, searching, copying, iterating,
// sorting, reordering, shuffling, appending, inserting and deleting. TArrayUtilsBase is the base set (the
// UI framework's Orvex.ArrayHelpers uses it as it is); TArrayUtils adds reverse searches, set-like
// operations, bulk deletes and replacements.
//
// Equality is T's operator==, the default ordering T's operator<. An index outside the array makes the
// changing operations do nothing (Insert at or past the end appends) and the searches give -1, instead of
// touching memory that is not the array's; Pop and Shift of an empty array give a default element.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace Tav::ArrayHelpers {

template <typename T>
class TArrayUtilsBase {
public:
    using TArray = std::vector<T>;
    using TArrayIndexCallback = std::function<T(int Index)>;
    using TArrayFindItemCallback = std::function<bool(const T& Item)>;
    using TArrayEachCallbackConst = std::function<void(const T& Item)>;
    using TArrayEachCallback = std::function<void(T& Item)>;
    // -1 when A comes before B, 1 when after; any other value counts as equal.
    using TArrayDualCallback = std::function<int(const T& A, const T& B)>;

    TArrayUtilsBase() = delete;

    static TArray Build(int Length, const TArrayIndexCallback& Callback) {
        TArray result;
        if (Length <= 0)
            return result;
        result.reserve(size_t(Length));
        for (int i = 0; i < Length; ++i)
            result.push_back(Callback(i));
        return result;
    }

    static bool Contains(const T& x, const TArray& Values) { return GetIndex(x, Values) != -1; }
    // Some element of Values is contained in Search.
    static bool ContainsAny(const TArray& Search, const TArray& Values) {
        for (const T& value : Values)
            if (Contains(value, Search))
                return true;
        return false;
    }
    static bool Contains(const TArray& Values, const TArrayFindItemCallback& Callback) {
        return GetIndex(Values, Callback) != -1;
    }

    static bool CheckEquality(const TArray& First, const TArray& Second) {
        if (First.size() != Second.size())
            return false;
        for (size_t i = 0; i < First.size(); ++i)
            if (!(First[i] == Second[i]))
                return false;
        return true;
    }

    static TArray CreateCopy(const TArray& Source) { return Source; }
    static void CopyTo(const TArray& Source, TArray& Destination) { Destination = Source; }

    static int GetIndex(const T& x, const TArray& Values) {
        for (size_t i = 0; i < Values.size(); ++i)
            if (Values[i] == x)
                return int(i);
        return -1;
    }
    static int GetIndex(const TArray& Values, const TArrayFindItemCallback& Callback) {
        for (size_t i = 0; i < Values.size(); ++i)
            if (Callback(Values[i]))
                return int(i);
        return -1;
    }

    static void ForEach(const TArray& Values, const TArrayEachCallbackConst& Callback) {
        for (const T& value : Values)
            Callback(value);
    }
    static void ForEach(TArray& Values, const TArrayEachCallback& Callback) {
        for (T& value : Values)
            Callback(value);
    }

    static void SortGeneric(TArray& Values) {
        Sort(Values, [](const T& A, const T& B) { return A < B ? -1 : (B < A ? 1 : 0); });
    }
    static void Sort(TArray& Values, const TArrayDualCallback& Callback) {
        DoQuickSort(Values, Callback, 0, Count(Values) - 1);
    }

    static void Flip(TArray& Values) { std::reverse(Values.begin(), Values.end()); }

    // Takes the element at Source out and re-inserts it at Destination.
    static void Move(TArray& Values, int Source, int Destination) {
        if (!InRange(Values, Source) || !InRange(Values, Destination) || Source == Destination)
            return;
        const auto first = Values.begin();
        if (Source < Destination)
            std::rotate(first + Source, first + Source + 1, first + Destination + 1);
        else
            std::rotate(first + Destination, first + Source, first + Source + 1);
    }
    static void Switch(TArray& Values, int Source, int Destination) {
        if (InRange(Values, Source) && InRange(Values, Destination))
            std::swap(Values[size_t(Source)], Values[size_t(Destination)]);
    }

    static void Shuffle(TArray& Values) {
        if (Values.size() < 2)
            return;
        DoFisherYatesShuffle(Values, 0, Count(Values) - 1);
    }

    static int AddValue(TArray& Values) {
        Values.emplace_back();
        return Count(Values) - 1;
    }
    static int AddValue(const T& Value, TArray& Values) {
        Values.push_back(Value);
        return Count(Values) - 1;
    }
    static void AddValues(const TArray& Values, TArray& Destination) {
        const TArray copy = Values;  // Values may be Destination itself
        Destination.insert(Destination.end(), copy.begin(), copy.end());
    }
    // The new index, or -1 when Value was already there (the array is then unchanged).
    static int AddValueUnique(const T& Value, TArray& Values) {
        if (Contains(Value, Values))
            return -1;
        return AddValue(Value, Values);
    }
    static TArray Concat(const TArray& Primary, const TArray& Secondary) {
        TArray result;
        result.reserve(Primary.size() + Secondary.size());
        result.insert(result.end(), Primary.begin(), Primary.end());
        result.insert(result.end(), Secondary.begin(), Secondary.end());
        return result;
    }

    // Grows by one default element at Index; at or past the end it appends.
    static void Insert(int Index, TArray& Values) { Insert(Index, T{}, Values); }
    static void Insert(int Index, const T& Value, TArray& Values) {
        if (Index < 0)
            return;
        if (Index >= Count(Values))
            Values.push_back(Value);
        else
            Values.insert(Values.begin() + Index, Value);
    }
    static void Delete(int Index, TArray& Values) {
        if (InRange(Values, Index))
            Values.erase(Values.begin() + Index);
    }
    // Deletes the first element equal to Value; true when there was one.
    static bool DeleteValue(const T& Value, TArray& Values) {
        const int index = GetIndex(Value, Values);
        if (index == -1)
            return false;
        Delete(index, Values);
        return true;
    }

    static T Pop(TArray& Values) {
        if (Values.empty())
            return T{};
        T result = std::move(Values.back());
        Values.pop_back();
        return result;
    }
    static T Shift(TArray& Values) {
        if (Values.empty())
            return T{};
        T result = std::move(Values.front());
        Values.erase(Values.begin());
        return result;
    }

    static void SetLength(int Length, TArray& Values) { Values.resize(size_t(std::max(Length, 0))); }
    static int Count(const TArray& Values) { return int(Values.size()); }

    // Hoare-style quick sort of Left..Right with the middle element as pivot.
    static void DoQuickSort(TArray& Values, const TArrayDualCallback& Callback, int Left, int Right) {
        if (Left < 0 || Right < 0 || Left >= Right || Right >= Count(Values))
            return;
        const T pivot = Values[size_t((Left + Right) / 2)];
        int i = Left;
        int j = Right;
        do {
            while (i <= Right && Callback(Values[size_t(i)], pivot) == -1)
                ++i;
            while (j >= Left && Callback(Values[size_t(j)], pivot) == 1)
                --j;
            if (i <= j) {
                std::swap(Values[size_t(i)], Values[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (Left < j)
            DoQuickSort(Values, Callback, Left, j);
        if (i < Right)
            DoQuickSort(Values, Callback, i, Right);
    }

    static void DoFisherYatesShuffle(TArray& Values, int Left, int Right) {
        std::mt19937 random(uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        if (Left < 0 || Right >= Count(Values) || Right < Left + 1)
            return;
        for (int r = Right; r >= Left + 1; --r) {
            std::uniform_int_distribution<int> pick(0, r - Left);
            std::swap(Values[size_t(r)], Values[size_t(Left + pick(random))]);
        }
    }

protected:
    static bool InRange(const TArray& Values, int Index) { return Index >= 0 && Index < Count(Values); }
};

template <typename T>
class TArrayUtils : public TArrayUtilsBase<T> {
    using Base = TArrayUtilsBase<T>;

public:
    using Base::GetIndex;
    using typename Base::TArray;
    using typename Base::TArrayDualCallback;

    // First index at or after StartingValue whose element equals x; -1 when none or past the end.
    static int GetIndex(const T& x, const TArray& Values, int StartingValue) {
        for (int i = std::max(StartingValue, 0); i < Base::Count(Values); ++i)
            if (Values[size_t(i)] == x)
                return i;
        return -1;
    }
    static int GetIndexDownTo(const T& x, const TArray& Values) {
        return GetIndexDownTo(x, Values, Base::Count(Values) - 1);
    }
    // Last index at or below StartingValue whose element equals x, or -1.
    static int GetIndexDownTo(const T& x, const TArray& Values, int StartingValue) {
        for (int i = std::min(StartingValue, Base::Count(Values) - 1); i >= 0; --i)
            if (Values[size_t(i)] == x)
                return i;
        return -1;
    }

    // Checked against the growing Destination, so duplicates inside Values are added once.
    static void AddValuesUnique(const TArray& Values, TArray& Destination) {
        const TArray copy = Values;  // Values may be Destination itself
        for (const T& value : copy)
            Base::AddValueUnique(value, Destination);
    }
    static TArray Subtract(const TArray& Primary, const TArray& Secondary) {
        TArray result = Primary;
        DeleteValues(Secondary, result);
        return result;
    }
    // One occurrence for each element of Values.
    static void DeleteValues(const TArray& Values, TArray& Destination) {
        const TArray copy = Values;  // Values may be Destination itself
        for (const T& value : copy)
            Base::DeleteValue(value, Destination);
    }
    static void DeleteAllMatchingValues(const T& Value, TArray& Values) {
        const T value = Value;  // Value may be an element of Values
        for (int i = Base::Count(Values) - 1; i >= 0; --i)
            if (Values[size_t(i)] == value)
                Base::Delete(i, Values);
    }
    // Replaces the first occurrence; true when there was one.
    static bool ReplaceValue(const T& Value, const T& NewValue, TArray& Values) {
        const int index = GetIndex(Value, Values);
        if (index == -1)
            return false;
        Values[size_t(index)] = NewValue;
        return true;
    }
    static void ReplaceAllMatchingValues(const T& Value, const T& NewValue, TArray& Values) {
        const T value = Value;  // either may be an element of Values
        const T newValue = NewValue;
        for (int i = Base::Count(Values) - 1; i >= 0; --i)
            if (Values[size_t(i)] == value)
                Values[size_t(i)] = newValue;
    }

    // The library's generic sort (stable, so equal elements keep their order), Callback as the comparison.
    static void DoGenericsCollect(TArray& Values, const TArrayDualCallback& Callback) {
        std::stable_sort(Values.begin(), Values.end(),
                         [&Callback](const T& A, const T& B) { return Callback(A, B) == -1; });
    }
};

}  // namespace Tav::ArrayHelpers
