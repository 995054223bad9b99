#include "Orvex.StringUtils.h"

namespace Orvex::StringUtils {

std::vector<std::wstring> SplitText(const std::wstring& Text, const std::vector<std::wstring>& Separators) {
    std::vector<std::wstring> Result;
    size_t Start = 0;
    for (;;) {
        size_t Found = std::wstring::npos;
        size_t FoundLength = 0;
        for (const std::wstring& Separator : Separators) {
            if (Separator.empty())
                continue;
            const size_t At = Text.find(Separator, Start);
            if (At < Found) {
                Found = At;
                FoundLength = Separator.size();
            }
        }
        if (Found == std::wstring::npos) {
            Result.push_back(Text.substr(Start));
            return Result;
        }
        Result.push_back(Text.substr(Start, Found - Start));
        Start = Found + FoundLength;
    }
}

}  // namespace Orvex::StringUtils
