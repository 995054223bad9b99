#include "Tav.SysUtils.h"

#include "Platform.SysUtils.h"

namespace Tav::SysUtils {

using namespace Platform::SysUtils;

std::wstring GetParameter(int Index) {
    std::wstring result = ParamStr(Index);
    if (!result.empty() && result[0] == L'/')
        result[0] = L'-';
    return result;
}

int FindParameter(const std::wstring& Name) {
    const int count = ParamCount();
    for (int index = 1; index <= count; ++index) {
        const std::wstring s = GetParameter(index);
        // A lone "-" is no option, and only one dash is removed: "--help" is not "help".
        if (s.size() <= 1 || s[0] != L'-')
            continue;
        if (LowerCaseAscii(s.substr(1)) == Name)
            return index;
    }
    return -1;
}

bool HasParameter(const std::wstring& Name) {
    return FindParameter(Name) != -1;
}

std::wstring GetParameterValue(const std::wstring& Name) {
    const int index = FindParameter(Name);
    // Without the option, index + 1 would be 0: the program's own path, which is nobody's option value.
    if (index == -1)
        return {};
    return GetParameter(index + 1);
}

std::wstring GetParametersLine() {
    std::wstring result;
    const int count = ParamCount();
    for (int index = 1; index <= count; ++index) {
        std::wstring s = GetParameter(index);
        if (s.find(L' ') != std::wstring::npos) {
            // Backslashes right before the closing quote would escape it when the restarted program splits
            // its command line ("C:\My Folder\" would swallow every later argument): double them.
            size_t trailing = 0;
            while (trailing < s.size() && s[s.size() - 1 - trailing] == L'\\')
                ++trailing;
            s = L"\"" + s + std::wstring(trailing, L'\\') + L"\"";
        }
        result += s;
        if (index < count)
            result += L' ';
    }
    return result;
}

std::vector<std::wstring> SplitString(const std::wstring& Text, wchar_t Delimiter) {
    std::vector<std::wstring> result;
    if (Text.empty())
        return result;
    size_t start = 0;
    for (;;) {
        const size_t pos = Text.find(Delimiter, start);
        if (pos == std::wstring::npos) {
            result.push_back(Text.substr(start));
            break;
        }
        result.push_back(Text.substr(start, pos - start));
        start = pos + 1;
    }
    return result;
}

std::wstring BooleanToString(bool Value) {
    return Value ? L"true" : L"false";
}

}  // namespace Tav::SysUtils
