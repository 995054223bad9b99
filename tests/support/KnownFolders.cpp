#include "KnownFolders.h"

#include <objbase.h>

namespace TestSupport {

std::wstring KnownFolder(REFKNOWNFOLDERID Id, DWORD Flags) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(::SHGetKnownFolderPath(Id, Flags, nullptr, &path)) && path)
        result = path;
    ::CoTaskMemFree(path);
    return result;
}

}  // namespace TestSupport
