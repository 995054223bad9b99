#pragma once
// What the window benchmarks share: printing a line as UTF-8 at once (the figures show while a run goes on), a
// number with fixed decimals, the time in milliseconds from the performance counter, and the median of a series.
#include "Platform.SysUtils.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace BenchOutput {

inline void Print(const std::wstring& Line) {
    const std::string Text = Platform::SysUtils::WideToUtf8(Line) + "\n";
    fwrite(Text.data(), 1, Text.size(), stdout);
    fflush(stdout);
}

inline std::wstring Fixed(double Value, int Decimals) {
    wchar_t Buffer[64];
    swprintf(Buffer, 64, L"%.*f", Decimals, Value);
    return Buffer;
}

inline double Now() {
    static const double Frequency = [] {
        LARGE_INTEGER F;
        QueryPerformanceFrequency(&F);
        return double(F.QuadPart);
    }();
    LARGE_INTEGER C;
    QueryPerformanceCounter(&C);
    return double(C.QuadPart) * 1000.0 / Frequency;
}

inline double Median(std::vector<double> Values) {
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    const size_t Mid = Values.size() / 2;
    return Values.size() % 2 ? Values[Mid] : (Values[Mid - 1] + Values[Mid]) / 2;
}

}  // namespace BenchOutput
