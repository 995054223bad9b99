#pragma once
// Text splitting for the framework's text layout.

#include <string>
#include <vector>

namespace Orvex::StringUtils {

// Text cut at every occurrence of any of Separators (the one that occurs first wins at each step; the separator
// itself is dropped). Consecutive separators give empty pieces; a text without separators is one piece, so the
// result is never empty. Empty separators are ignored.
std::vector<std::wstring> SplitText(const std::wstring& Text, const std::vector<std::wstring>& Separators);

}  // namespace Orvex::StringUtils
