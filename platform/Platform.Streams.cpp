#include "Platform.Streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Platform::Streams {

using Platform::SysUtils::SysErrorMessage;

namespace {

const wchar_t* const SReadError = L"Stream read error";
const wchar_t* const SWriteError = L"Stream write error";
const wchar_t* const SSeekError = L"Invalid stream position";
const wchar_t* const SReadOnlyStream = L"Stream is read-only";
const wchar_t* const SMemoryStreamSize = L"Out of memory while expanding memory stream";

// ReadFile/WriteFile move at most a DWORD at a time; larger requests are split.
constexpr size_t MaxChunk = size_t(1) << 30;

// Position arithmetic of the memory streams, refusing results before the start or out of range.
size_t ResolveSeek(int64_t Offset, TSeekOrigin Origin, size_t Position, size_t Size) {
    int64_t base = 0;
    switch (Origin) {
        case TSeekOrigin::soBeginning:
            base = 0;
            break;
        case TSeekOrigin::soCurrent:
            base = int64_t(Position);
            break;
        case TSeekOrigin::soEnd:
            base = int64_t(Size);
            break;
    }
    if ((Offset > 0 && base > std::numeric_limits<int64_t>::max() - Offset))
        throw EStreamError(SSeekError);
    const int64_t target = base + Offset;
    if (target < 0 || uint64_t(target) > uint64_t(std::numeric_limits<size_t>::max()))
        throw EStreamError(SSeekError);
    return size_t(target);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TStream::~TStream() = default;

int64_t TStream::Size() {
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t result = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return result;
}

void TStream::SetSize(int64_t) {
    throw EStreamError(L"Stream size cannot be changed");
}

void TStream::ReadBuffer(void* Buffer, size_t Count) {
    auto* out = static_cast<uint8_t*>(Buffer);
    while (Count > 0) {
        const size_t done = Read(out, Count);
        if (done == 0)
            throw EReadError(SReadError);
        out += done;
        Count -= done;
    }
}

void TStream::WriteBuffer(const void* Buffer, size_t Count) {
    const auto* in = static_cast<const uint8_t*>(Buffer);
    while (Count > 0) {
        const size_t done = Write(in, Count);
        if (done == 0)
            throw EWriteError(SWriteError);
        in += done;
        Count -= done;
    }
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    if (Count <= 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    std::vector<uint8_t> buffer(size_t(std::min<int64_t>(Count, 64 * 1024)));
    int64_t left = Count;
    while (left > 0) {
        const size_t chunk = size_t(std::min<int64_t>(left, int64_t(buffer.size())));
        Source.ReadBuffer(buffer.data(), chunk);
        WriteBuffer(buffer.data(), chunk);
        left -= int64_t(chunk);
    }
    return Count;
}

std::vector<uint8_t> TStream::ReadRemaining() {
    const int64_t left = Size() - Position();
    if (left <= 0)
        return {};
    std::vector<uint8_t> result(static_cast<size_t>(left));
    ReadBuffer(result.data(), result.size());
    return result;
}

// ---------------------------------------------------------------------------------------------
size_t TCustomMemoryStream::Read(void* Buffer, size_t Count) {
    if (FPosition >= FSize || Count == 0)
        return 0;
    const size_t done = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, static_cast<const uint8_t*>(FMemory) + FPosition, done);
    FPosition += done;
    return done;
}

size_t TCustomMemoryStream::Write(const void*, size_t) {
    throw EWriteError(SReadOnlyStream);
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    FPosition = ResolveSeek(Offset, Origin, FPosition, FSize);
    return int64_t(FPosition);
}

void TCustomMemoryStream::SaveToStream(TStream& Stream) {
    if (FSize > 0)
        Stream.WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const std::wstring& FileName) {
    TFileStream file(FileName, fmCreate);
    SaveToStream(file);
}

// ---------------------------------------------------------------------------------------------
TMemoryStream::TMemoryStream(std::vector<uint8_t> Bytes) : FData(std::move(Bytes)) {
    Sync();
}

size_t TMemoryStream::Write(const void* Buffer, size_t Count) {
    if (Count == 0)
        return 0;
    if (Count > FData.max_size() - FPosition)
        throw EWriteError(SMemoryStreamSize);
    const size_t end = FPosition + Count;
    if (end > FData.size()) {
        try {
            FData.resize(end);  // a position beyond the end leaves zeros in the gap
        } catch (const std::bad_alloc&) {
            throw EWriteError(SMemoryStreamSize);
        }
    }
    std::memcpy(FData.data() + FPosition, Buffer, Count);
    FPosition = end;
    Sync();
    return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0 || uint64_t(NewSize) > uint64_t(FData.max_size()))
        throw EStreamError(SMemoryStreamSize);
    try {
        FData.resize(size_t(NewSize));
    } catch (const std::bad_alloc&) {
        throw EStreamError(SMemoryStreamSize);
    }
    Sync();
}

void TMemoryStream::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
    Sync();
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
    Stream.SetPosition(0);
    const int64_t size = Stream.Size();
    SetSize(size);
    FPosition = 0;
    if (size > 0)
        Stream.ReadBuffer(FData.data(), size_t(size));
}

void TMemoryStream::LoadFromFile(const std::wstring& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

// ---------------------------------------------------------------------------------------------
size_t THandleStream::Read(void* Buffer, size_t Count) {
    DWORD done = 0;
    if (!::ReadFile(FHandle, Buffer, DWORD(std::min(Count, MaxChunk)), &done, nullptr))
        return 0;
    return done;
}

size_t THandleStream::Write(const void* Buffer, size_t Count) {
    DWORD done = 0;
    if (!::WriteFile(FHandle, Buffer, DWORD(std::min(Count, MaxChunk)), &done, nullptr))
        return 0;
    return done;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LARGE_INTEGER distance{}, result{};
    distance.QuadPart = Offset;
    if (!::SetFilePointerEx(FHandle, distance, &result, methods[int(Origin)]))
        throw EStreamError(std::wstring(SSeekError) + L". " + SysErrorMessage(::GetLastError()));
    return result.QuadPart;
}

void THandleStream::SetSize(int64_t NewSize) {
    const int64_t position = Position();
    Seek(NewSize, TSeekOrigin::soBeginning);
    if (!::SetEndOfFile(FHandle)) {
        const DWORD error = ::GetLastError();
        Seek(position, TSeekOrigin::soBeginning);
        throw EStreamError(L"Stream size cannot be changed. " + SysErrorMessage(error));
    }
    Seek(position, TSeekOrigin::soBeginning);
}

// ---------------------------------------------------------------------------------------------
TFileStream::TFileStream(const std::wstring& AFileName, uint16_t Mode)
    : THandleStream(INVALID_HANDLE_VALUE), FFileName(AFileName) {
    DWORD access = 0, share = 0, disposition = 0;
    if ((Mode & fmCreate) == fmCreate) {
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        share = FILE_SHARE_READ;
    } else {
        switch (Mode & 0x0003) {
            case fmOpenWrite:
                access = GENERIC_WRITE;
                break;
            case fmOpenReadWrite:
                access = GENERIC_READ | GENERIC_WRITE;
                break;
            default:
                access = GENERIC_READ;
                break;
        }
        disposition = OPEN_EXISTING;
        switch (Mode & 0x00F0) {
            case fmShareExclusive:
                share = 0;
                break;
            case fmShareDenyWrite:
                share = FILE_SHARE_READ;
                break;
            case fmShareDenyRead:
                share = FILE_SHARE_WRITE;
                break;
            case fmShareDenyNone:
                share = FILE_SHARE_READ | FILE_SHARE_WRITE;
                break;
            default:  // compatibility mode behaves as exclusive for writers, shared for readers
                share = (access == GENERIC_READ) ? FILE_SHARE_READ : 0;
                break;
        }
    }
    FFile.reset(::CreateFileW(AFileName.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!FFile) {
        const DWORD error = ::GetLastError();
        if (disposition == CREATE_ALWAYS)
            throw EFCreateError(L"Cannot create file \"" + AFileName + L"\". " + SysErrorMessage(error), error);
        throw EFOpenError(L"Cannot open file \"" + AFileName + L"\". " + SysErrorMessage(error), error);
    }
    FHandle = FFile.get();
}

TFileStream::~TFileStream() = default;

// ---------------------------------------------------------------------------------------------
TResourceStream::TResourceStream(HINSTANCE Instance, const std::wstring& ResName, LPCWSTR ResType) {
    Initialize(Instance, ResName.c_str(), ResType, ResName);
}

TResourceStream::TResourceStream(HINSTANCE Instance, UINT ResID, LPCWSTR ResType) {
    Initialize(Instance, MAKEINTRESOURCEW(ResID), ResType, L"#" + std::to_wstring(ResID));
}

void TResourceStream::Initialize(HINSTANCE Instance, LPCWSTR Name, LPCWSTR ResType, const std::wstring& DisplayName) {
    HRSRC info = ::FindResourceW(Instance, Name, ResType);
    HGLOBAL handle = info ? ::LoadResource(Instance, info) : nullptr;
    const void* data = handle ? ::LockResource(handle) : nullptr;
    if (!data)
        throw EResNotFound(L"Resource " + DisplayName + L" not found");
    // Resources of a loaded module need no unlocking or freeing: they live as long as the module.
    SetPointer(data, ::SizeofResource(Instance, info));
}

}  // namespace Platform::Streams
