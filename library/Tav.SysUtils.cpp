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

namespace {

// One argument written so that the system's command-line splitting gives it back unchanged: arguments
// without blanks, tabs or quotes stay as they are; others are enclosed in quotes, with each quote inside
// escaped and the backslashes before a quote (and before the closing quote) doubled. An empty argument
// becomes "" so that it is not lost.
std::wstring QuoteArgument(const std::wstring& Argument) {
    if (!Argument.empty() && Argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return Argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : Argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted += L'"';
}

}  // namespace

std::wstring GetParametersLine() {
    std::wstring result;
    const int count = ParamCount();
    for (int index = 1; index <= count; ++index) {
        result += QuoteArgument(GetParameter(index));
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
