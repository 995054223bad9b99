#pragma once
// Read-only zip archives on any stream: the central directory, entry names in archive order, and the
// contents of stored and deflated entries, checked against their sizes and CRC-32.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Streams.h"
#include "Platform.SysUtils.h"

namespace Platform::Zip {

// Every failure of the archive: not a zip, damaged or truncated, an unsupported feature, a CRC mismatch,
// a name that is not in the archive.
class EZipException : public Platform::SysUtils::Exception {
public:
    using Exception::Exception;
};

inline constexpr uint16_t zcStored = 0;
inline constexpr uint16_t zcDeflate = 8;

// One entry of the central directory, as stored.
struct TZipHeader {
    uint16_t MadeByVersion = 0;
    uint16_t RequiredVersion = 0;
    uint16_t Flag = 0;
    uint16_t CompressionMethod = 0;
    uint32_t ModifiedDateTime = 0;  // DOS date in the high word, DOS time in the low word
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint32_t LocalHeaderOffset = 0;
    std::string RawFileName;  // bytes as stored (UTF-8 or the DOS code page)
    std::wstring FileName;
};

class TZipFile {
public:
    TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;
    ~TZipFile();

    // Reads the directory of the archive in ZipFileStream, which is not owned and must outlive the
    // archive's use (offsets count from the stream's start). EZipException when it is no valid archive;
    // the archive is then closed.
    void Open(Platform::Streams::TStream* ZipFileStream);
    // The same on a file that the archive opens and closes itself.
    void Open(const std::wstring& ZipFileName);
    void Close();
    bool IsOpen() const { return FStream != nullptr; }

    int FileCount() const { return int(FFiles.size()); }
    // Entry names in archive order, forward slashes as stored.
    std::vector<std::wstring> FileNames() const;
    const std::wstring& FileName(int Index) const;
    const TZipHeader& FileInfo(int Index) const;
    const std::string& Comment() const { return FComment; }
    // Index of the first entry named exactly FileName (case-sensitive), -1 when none.
    int IndexOf(const std::wstring& FileName) const;

    // The decompressed contents of an entry; EZipException when it is damaged or cannot be decompressed.
    std::vector<uint8_t> Read(int Index);
    std::vector<uint8_t> Read(const std::wstring& FileName);
    std::unique_ptr<Platform::Streams::TMemoryStream> ReadStream(int Index);
    void Extract(int Index, Platform::Streams::TStream& Target);

private:
    void CheckIndex(int Index) const;
    void ReadCentralDirectory();

    Platform::Streams::TStream* FStream = nullptr;  // not owned unless it is FOwnedStream
    std::unique_ptr<Platform::Streams::TStream> FOwnedStream;
    int64_t FStreamSize = 0;
    int64_t FCentralDirectoryOffset = 0;  // local data lies before it
    std::vector<TZipHeader> FFiles;
    std::string FComment;
};

}  // namespace Platform::Zip
