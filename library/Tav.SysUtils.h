#pragma once
// The program's own command line (options with "-" or "/", matched without case), rebuilding it for a
// restart, and two small string routines used while evaluating it.

#include <string>
#include <vector>

namespace Tav::SysUtils {

// The argument at Index (1 is the first, 0 the program's path) with a leading "/" turned into "-";
// "" when Index is out of range.
std::wstring GetParameter(int Index);
// Index of the first argument naming the option Name ("-name" or "/name", the argument's letters
// compared in lower case; Name itself is expected in lower case, without the dash), or -1.
int FindParameter(const std::wstring& Name);
bool HasParameter(const std::wstring& Name);
// The argument that follows the option; "" when the option is the last argument or is missing.
std::wstring GetParameterValue(const std::wstring& Name);
// All arguments joined by blanks for a restart, quoted where needed so that the new process's command-line
// splitting gives back exactly these arguments (blanks, tabs, quotes, backslashes, empty arguments).
std::wstring GetParametersLine();

// The pieces of Text between the occurrences of Delimiter; empty pieces are kept, "" gives no pieces.
std::vector<std::wstring> SplitString(const std::wstring& Text, wchar_t Delimiter);
std::wstring BooleanToString(bool Value);

}  // namespace Tav::SysUtils
