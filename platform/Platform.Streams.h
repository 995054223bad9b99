#pragma once
// Byte streams: the abstract stream with positioned reads and writes, and its memory, handle, file and
// resource forms. Readers of binary formats use ReadBuffer, which fails instead of returning short.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Handles.h"
#include "Platform.SysUtils.h"

namespace Platform::Streams {

class EStreamError : public Platform::SysUtils::Exception {
public:
    using Exception::Exception;
};
// Fewer bytes were there than a reader needed ("Stream read error").
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// A file could not be opened or created; ErrorCode is the system's error code.
class EFOpenError : public EStreamError {
public:
    EFOpenError(std::wstring message, DWORD errorCode) : EStreamError(std::move(message)), ErrorCode(errorCode) {}
    DWORD ErrorCode;
};
class EFCreateError : public EFOpenError {
public:
    using EFOpenError::EFOpenError;
};
class EResNotFound : public EStreamError {
public:
    using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream();

    // Up to Count bytes from the current position; the number transferred (0 at the end).
    virtual size_t Read(void* Buffer, size_t Count) = 0;
    virtual size_t Write(const void* Buffer, size_t Count) = 0;
    // The new position. Seeking before the start raises EStreamError; beyond the end is allowed.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize);

    // Exactly Count bytes or EReadError / EWriteError.
    void ReadBuffer(void* Buffer, size_t Count);
    void WriteBuffer(const void* Buffer, size_t Count);
    // Count bytes of Source from its position; Count 0 copies all of Source from its start.
    int64_t CopyFrom(TStream& Source, int64_t Count);
    // The rest of the stream from the current position.
    std::vector<uint8_t> ReadRemaining();
};

// Reads from memory that someone else owns (or that a subclass manages); writing is refused.
class TCustomMemoryStream : public TStream {
public:
    size_t Read(void* Buffer, size_t Count) override;
    size_t Write(const void* Buffer, size_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return int64_t(FSize); }

    const void* Memory() const { return FMemory; }
    void SaveToStream(TStream& Stream);
    void SaveToFile(const std::wstring& FileName);

protected:
    void SetPointer(const void* Ptr, size_t Size) {
        FMemory = Ptr;
        FSize = Size;
    }

    const void* FMemory = nullptr;
    size_t FSize = 0;
    size_t FPosition = 0;
};

// A growable stream in memory.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> Bytes);

    size_t Write(const void* Buffer, size_t Count) override;
    void SetSize(int64_t NewSize) override;

    void Clear();
    void LoadFromStream(TStream& Stream);
    void LoadFromFile(const std::wstring& FileName);
    // The contents (Size() bytes).
    const std::vector<uint8_t>& Bytes() const { return FData; }
    using TCustomMemoryStream::Memory;
    uint8_t* Memory() { return FData.data(); }

private:
    void Sync() { SetPointer(FData.data(), FData.size()); }

    std::vector<uint8_t> FData;
};

// A stream over a file handle that someone else owns.
class THandleStream : public TStream {
public:
    explicit THandleStream(HANDLE AHandle) : FHandle(AHandle) {}

    size_t Read(void* Buffer, size_t Count) override;
    size_t Write(const void* Buffer, size_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    HANDLE Handle() const { return FHandle; }

protected:
    HANDLE FHandle;
};

// Open modes: one access value combined with one share value, or fmCreate (create or truncate).
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a file it opens and closes itself.
class TFileStream : public THandleStream {
public:
    // EFOpenError / EFCreateError when the file cannot be opened or created.
    TFileStream(const std::wstring& AFileName, uint16_t Mode);
    ~TFileStream() override;
    const std::wstring& FileName() const { return FFileName; }

private:
    std::wstring FFileName;
    Platform::Handles::UniqueFile FFile;
};

// Read-only stream over a resource of a module; the bytes stay in the module's image.
class TResourceStream : public TCustomMemoryStream {
public:
    // ResName is matched without regard to case by the system ("#123" names a number);
    // EResNotFound when the module has no such resource.
    TResourceStream(HINSTANCE Instance, const std::wstring& ResName, LPCWSTR ResType);
    TResourceStream(HINSTANCE Instance, UINT ResID, LPCWSTR ResType);

private:
    void Initialize(HINSTANCE Instance, LPCWSTR Name, LPCWSTR ResType, const std::wstring& DisplayName);
};

}  // namespace Platform::Streams
