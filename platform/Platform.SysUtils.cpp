#include "Platform.SysUtils.h"

#include <algorithm>
#include <climits>

namespace Platform::SysUtils {

namespace {

std::optional<std::vector<std::wstring>>& ParamsOverride() {
    static std::optional<std::vector<std::wstring>> params;
    return params;
}

const std::vector<std::wstring>& SystemParams() {
    static const std::vector<std::wstring> params = [] {
        std::vector<std::wstring> result = SplitCommandLine(::GetCommandLineW());
        // Element 0 is the program's real path, whatever the command line wrote.
        const std::wstring module = GetModuleName();
        if (result.empty())
            result.push_back(module);
        else
            result[0] = module;
        return result;
    }();
    return params;
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

const std::vector<std::wstring>& Params() {
    const auto& over = ParamsOverride();
    return over ? *over : SystemParams();
}

wchar_t LowerAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c;
}
wchar_t UpperAscii(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
}

size_t Find(const std::wstring& text, const std::wstring& what, size_t from, bool ignoreCase) {
    if (!ignoreCase)
        return text.find(what, from);
    if (what.empty())
        return from <= text.size() ? from : std::wstring::npos;
    auto it = std::search(text.begin() + std::min(from, text.size()), text.end(), what.begin(), what.end(),
                          [](wchar_t a, wchar_t b) { return LowerAscii(a) == LowerAscii(b); });
    return it == text.end() ? std::wstring::npos : size_t(it - text.begin());
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

size_t LastSeparator(const std::wstring& fileName) {
    const size_t pos = fileName.find_last_of(L"\\/:");
    return pos;
}

bool ParseDecimal(const std::wstring& text, bool allowSign, int64_t low, int64_t high, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (allowSign && i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i == text.size())
        return false;
    int64_t result = 0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return false;
        result = result * 10 + (c - L'0');
        if (result > high + (negative ? 1 : 0))
            return false;
    }
    if (negative)
        result = -result;
    if (result < low || result > high)
        return false;
    value = result;
    return true;
}

}  // namespace

Exception::Exception(std::wstring message) : FMessage(std::move(message)), FWhat(WideToUtf8(FMessage)) {}

std::wstring SysErrorMessage(DWORD errorCode) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, errorCode, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        text = L"System error " + std::to_wstring(errorCode);
    return text;
}

void RaiseLastOSError() {
    RaiseLastOSError(::GetLastError());
}

void RaiseLastOSError(DWORD errorCode) {
    throw EOSError(L"System Error.  Code: " + std::to_wstring(errorCode) + L".\r\n" + SysErrorMessage(errorCode),
                   errorCode);
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> result;
    if (line.empty())
        return result;
    size_t i = 0;
    const size_t n = line.size();
    // The program's name: no escapes, so that a folder ending in a backslash reads as it stands.
    if (line[0] == L'"') {
        const size_t close = line.find(L'"', 1);
        result.emplace_back(line.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
        i = close == std::wstring_view::npos ? n : close + 1;
    } else {
        while (i < n && !IsBlank(line[i]))
            ++i;
        result.emplace_back(line.substr(0, i));
    }
    while (true) {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::wstring argument;
        size_t backslashes = 0;  // directly before the current character
        // 0: outside quotes; 1: inside; 2: a quote closed the quoted part, unless the next one makes it a literal.
        int quotes = 0;
        while (i < n && !(quotes == 0 && IsBlank(line[i]))) {
            const wchar_t c = line[i];
            if (c == L'\\') {
                argument += c;
                ++backslashes;
                ++i;
                continue;
            }
            if (c != L'"') {
                argument += c;
                backslashes = 0;
                ++i;
                continue;
            }
            // Half the backslashes stay; an odd one out makes this quote a literal.
            argument.resize(argument.size() - (backslashes + 1) / 2);
            if (backslashes % 2 == 1)
                argument += L'"';
            else
                ++quotes;
            backslashes = 0;
            ++i;
            // A run of quotes: every third in a row, counting the ones that opened and closed the quoted part, is
            // a literal quote, after which the run stands outside quotes.
            while (i < n && line[i] == L'"') {
                if (++quotes == 3) {
                    argument += L'"';
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2)
                quotes = 0;
        }
        result.push_back(std::move(argument));
    }
    return result;
}

int ParamCount() {
    return int(Params().size()) - 1;
}

std::wstring ParamStr(int index) {
    const auto& params = Params();
    if (index < 0 || size_t(index) >= params.size())
        return {};
    return params[size_t(index)];
}

void OverrideParams(std::optional<std::vector<std::wstring>> params) {
    ParamsOverride() = std::move(params);
}

int32_t StrToInt(const std::wstring& text) {
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(L"'" + text + L"' is not a valid integer value");
    return value;
}

bool TryStrToInt(const std::wstring& text, int32_t& value) {
    int64_t v = 0;
    if (!ParseDecimal(text, true, INT32_MIN, INT32_MAX, v))
        return false;
    value = int32_t(v);
    return true;
}

uint32_t StrToUInt(const std::wstring& text) {
    uint32_t value = 0;
    if (!TryStrToUInt(text, value))
        throw EConvertError(L"'" + text + L"' is not a valid integer value");
    return value;
}

bool TryStrToUInt(const std::wstring& text, uint32_t& value) {
    int64_t v = 0;
    if (!ParseDecimal(text, false, 0, UINT32_MAX, v))
        return false;
    value = uint32_t(v);
    return true;
}

std::wstring IntToStr(int64_t value) {
    return std::to_wstring(value);
}

std::wstring LowerCaseAscii(std::wstring text) {
    for (auto& c : text)
        c = LowerAscii(c);
    return text;
}

std::wstring UpperCaseAscii(std::wstring text) {
    for (auto& c : text)
        c = UpperAscii(c);
    return text;
}

bool SameTextAscii(const std::wstring& a, const std::wstring& b) {
    return LowerCaseAscii(a) == LowerCaseAscii(b);
}

bool SameFileName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring AnsiLowerCase(const std::wstring& text) {
    if (text.empty())
        return text;
    const DWORD flags = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;
    const int length = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text.c_str(), int(text.size()), nullptr, 0,
                                       nullptr, nullptr, 0);
    if (length <= 0)
        return LowerCaseAscii(text);
    std::wstring result(size_t(length), L'\0');
    ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, text.c_str(), int(text.size()), result.data(), length, nullptr,
                    nullptr, 0);
    return result;
}

std::wstring StringReplaceAll(const std::wstring& text,
                              const std::wstring& from,
                              const std::wstring& to,
                              bool ignoreCase) {
    if (from.empty())
        return text;
    std::wstring result;
    size_t pos = 0;
    for (;;) {
        const size_t hit = Find(text, from, pos, ignoreCase);
        if (hit == std::wstring::npos)
            break;
        result.append(text, pos, hit - pos).append(to);
        pos = hit + from.size();
    }
    result.append(text, pos, std::wstring::npos);
    return result;
}

std::wstring StringReplaceFirst(const std::wstring& text,
                                const std::wstring& from,
                                const std::wstring& to,
                                bool ignoreCase) {
    if (from.empty())
        return text;
    const size_t hit = Find(text, from, 0, ignoreCase);
    if (hit == std::wstring::npos)
        return text;
    return text.substr(0, hit) + to + text.substr(hit + from.size());
}

std::wstring IncludeTrailingPathDelimiter(const std::wstring& path) {
    if (!path.empty() && IsSeparator(path.back()))
        return path;
    return path + L"\\";
}

std::wstring ExcludeTrailingPathDelimiter(const std::wstring& path) {
    if (!path.empty() && IsSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::wstring ExtractFilePath(const std::wstring& fileName) {
    const size_t pos = LastSeparator(fileName);
    return pos == std::wstring::npos ? std::wstring() : fileName.substr(0, pos + 1);
}

std::wstring ExtractFileDir(const std::wstring& fileName) {
    const size_t pos = LastSeparator(fileName);
    if (pos == std::wstring::npos)
        return {};
    // Keep the separator of a root ("C:\") so that the result still names that root.
    if (pos > 0 && IsSeparator(fileName[pos]) && fileName[pos - 1] != L':' && !IsSeparator(fileName[pos - 1]))
        return fileName.substr(0, pos);
    return fileName.substr(0, pos + 1);
}

std::wstring ExtractFileName(const std::wstring& fileName) {
    const size_t pos = LastSeparator(fileName);
    return pos == std::wstring::npos ? fileName : fileName.substr(pos + 1);
}

std::wstring ExtractFileExt(const std::wstring& fileName) {
    const size_t pos = fileName.find_last_of(L".\\/:");
    if (pos == std::wstring::npos || fileName[pos] != L'.')
        return {};
    return fileName.substr(pos);
}

std::wstring ChangeFileExt(const std::wstring& fileName, const std::wstring& extension) {
    const size_t pos = fileName.find_last_of(L".\\/:");
    if (pos == std::wstring::npos || fileName[pos] != L'.')
        return fileName + extension;
    return fileName.substr(0, pos) + extension;
}

bool FileExists(const std::wstring& fileName) {
    if (fileName.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(fileName.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& folder) {
    if (folder.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::wstring& folder) {
    const std::wstring dir = ExcludeTrailingPathDelimiter(folder);
    if (dir.empty())
        return false;
    if (DirectoryExists(dir))
        return true;
    const std::wstring parent = ExtractFileDir(dir);
    if (!parent.empty() && parent != dir && !DirectoryExists(parent) && !ForceDirectories(parent))
        return false;
    return ::CreateDirectoryW(dir.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring GetModuleName(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring GetEnvironmentVariableText(const std::wstring& name) {
    if (name.empty())
        return {};
    const DWORD needed = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name.c_str(), value.data(), needed);
    value.resize(length < needed ? length : 0);
    return value;
}

std::string WideToUtf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length, nullptr, nullptr);
    return result;
}

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

void Halt(int exitCode) {
    fflush(stdout);
    fflush(stderr);
    ::ExitProcess(UINT(exitCode));
}

}  // namespace Platform::SysUtils
