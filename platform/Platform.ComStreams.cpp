#include "Platform.ComStreams.h"

#include <windows.h>

#include <cstring>

namespace Platform::ComStreams {

IStream* CreateMemoryStream(const void* Data, size_t Size) {
    HGLOBAL Memory = nullptr;
    if (Size > 0) {
        if (Data == nullptr)
            return nullptr;
        Memory = ::GlobalAlloc(GMEM_MOVEABLE, Size);
        if (Memory == nullptr)
            return nullptr;
        void* Bytes = ::GlobalLock(Memory);
        if (Bytes == nullptr) {
            ::GlobalFree(Memory);
            return nullptr;
        }
        std::memcpy(Bytes, Data, Size);
        ::GlobalUnlock(Memory);
    }
    // The stream frees the memory when its last reference goes; without memory it allocates its own.
    IStream* Stream = nullptr;
    if (FAILED(::CreateStreamOnHGlobal(Memory, TRUE, &Stream))) {
        if (Memory != nullptr)
            ::GlobalFree(Memory);
        return nullptr;
    }
    return Stream;
}

}  // namespace Platform::ComStreams
