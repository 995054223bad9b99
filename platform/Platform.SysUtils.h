#pragma once
// Run-time basics every layer stands on: the exception classes, the program's own parameters,
// strict number conversion, ASCII case mapping, file-name and file-system helpers, text encoding.

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::SysUtils {

// The general exception class: a fixed text, kept as UTF-16 (what() gives UTF-8).
class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    const std::wstring& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FWhat.c_str(); }

private:
    std::wstring FMessage;
    std::string FWhat;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};
class EArgumentError : public Exception {
public:
    using Exception::Exception;
};
// File-system failures; ErrorCode is the system's error code when one is known.
class EInOutError : public Exception {
public:
    EInOutError(std::wstring message, DWORD errorCode = 0) : Exception(std::move(message)), ErrorCode(errorCode) {}
    DWORD ErrorCode;
};
class EOSError : public Exception {
public:
    EOSError(std::wstring message, DWORD errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
    DWORD ErrorCode;
};

// The system's text for an error code, without the trailing line break.
std::wstring SysErrorMessage(DWORD errorCode);
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(DWORD errorCode);

// The program's arguments as the system splits its command line; index 0 is the program's path.
// Out-of-range indexes give "".
int ParamCount();
std::wstring ParamStr(int index);
// A command line split into arguments by the rules of the system's own splitting (which every program's start-up
// code follows), element 0 being the program as the line names it: blanks (spaces, tabs) outside quotes separate
// arguments; quotes group and are dropped; 2n backslashes before a quote give n and the quote groups, 2n+1 give n
// and a literal quote; other backslashes stay; inside quotes a doubled quote gives a literal one and ends the
// quoted part. The program's name ends at its closing quote, or at the first blank, with no escapes. An empty
// line gives nothing.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);
// Replaces the arguments seen by ParamCount/ParamStr (element 0 is the program path); nullopt
// restores the real command line. For tests of code that reads options.
void OverrideParams(std::optional<std::vector<std::wstring>> params);

// Strict decimal conversion: optional sign, digits only, within range; otherwise EConvertError.
int32_t StrToInt(const std::wstring& text);
bool TryStrToInt(const std::wstring& text, int32_t& value);
uint32_t StrToUInt(const std::wstring& text);
bool TryStrToUInt(const std::wstring& text, uint32_t& value);
std::wstring IntToStr(int64_t value);

std::wstring LowerCaseAscii(std::wstring text);
std::wstring UpperCaseAscii(std::wstring text);
bool SameTextAscii(const std::wstring& a, const std::wstring& b);
// Two file names as the file system compares them: ordinal, any letter case.
bool SameFileName(const std::wstring& a, const std::wstring& b);
// Locale-aware lower case of the user's locale (LCMapStringEx with linguistic casing).
std::wstring AnsiLowerCase(const std::wstring& text);

// Every occurrence of `from` replaced by `to`; `ignoreCase` compares ASCII letters without case.
std::wstring StringReplaceAll(const std::wstring& text,
                              const std::wstring& from,
                              const std::wstring& to,
                              bool ignoreCase = false);
// The first occurrence only.
std::wstring StringReplaceFirst(const std::wstring& text,
                                const std::wstring& from,
                                const std::wstring& to,
                                bool ignoreCase = false);

// File names ("\" and "/" both separate).
std::wstring IncludeTrailingPathDelimiter(const std::wstring& path);
std::wstring ExcludeTrailingPathDelimiter(const std::wstring& path);
std::wstring ExtractFilePath(const std::wstring& fileName);  // folder with trailing separator
std::wstring ExtractFileDir(const std::wstring& fileName);   // folder without trailing separator
std::wstring ExtractFileName(const std::wstring& fileName);
std::wstring ExtractFileExt(const std::wstring& fileName);  // with the dot, "" when none
std::wstring ChangeFileExt(const std::wstring& fileName, const std::wstring& extension);

bool FileExists(const std::wstring& fileName);         // an existing file, not a folder
bool DirectoryExists(const std::wstring& folder);      // an existing folder
bool ForceDirectories(const std::wstring& folder);     // creates missing parents; true when it exists after
std::wstring GetModuleName(HMODULE module = nullptr);  // full path of a module (of the program by default)
std::wstring GetEnvironmentVariableText(const std::wstring& name);  // "" when undefined

std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

// Floating-point to int without the undefined behaviour of a plain conversion: NaN gives 0, values beyond int's
// range give its limits.
inline int ToIntClamped(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// Nearest integer with ties to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), done by hand so that a changed
// floating-point rounding mode (some drivers and plug-ins change it) cannot move the result; clamped as above.
inline int Round(double value) {
    const double floorValue = std::floor(value);
    const double fraction = value - floorValue;
    double result = floorValue;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floorValue, 2.0) != 0))
        result = floorValue + 1;
    return ToIntClamped(result);
}

// Towards zero, clamped as above.
inline int Trunc(double value) {
    return ToIntClamped(std::trunc(value));
}

// Ends the process at once with the exit code.
[[noreturn]] void Halt(int exitCode);

}  // namespace Platform::SysUtils
