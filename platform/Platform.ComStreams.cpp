#include "Platform.ComStreams.h"

#include "Platform.SystemFunctions.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstring>

namespace Platform::ComStreams {

namespace {

// The shell's memory stream, bound on first use (its DLL is not needed at start). Damaged pictures make the system's
// decoders seek and read past the end of the data: over the shell's stream they fail cleanly, where a stream over
// global memory has let a decoder crash on such a picture in the fuzz runs.
const Platform::SystemFunctions::TLateFunction<decltype(&::SHCreateMemStream)> LateSHCreateMemStream{
    L"shlwapi.dll", "SHCreateMemStream"};

}  // namespace

IStream* CreateMemoryStream(const void* Data, size_t Size) {
    if (Size > 0 && Data != nullptr && Size <= 0xFFFFFFFFu)
        if (const auto Create = LateSHCreateMemStream.Get())
            return Create(static_cast<const BYTE*>(Data), UINT(Size));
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
