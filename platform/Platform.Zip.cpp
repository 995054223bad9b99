#include "Platform.Zip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace Platform::Zip {

using Platform::Streams::EStreamError;
using Platform::Streams::TFileStream;
using Platform::Streams::TMemoryStream;
using Platform::Streams::TSeekOrigin;
using Platform::Streams::TStream;

namespace {

constexpr uint32_t LocalHeaderSignature = 0x04034B50;
constexpr uint32_t CentralHeaderSignature = 0x02014B50;
constexpr uint32_t EndOfCentralDirSignature = 0x06054B50;
constexpr uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr size_t LocalHeaderSize = 30;
constexpr size_t CentralHeaderSize = 46;
constexpr size_t EndOfCentralDirSize = 22;
constexpr size_t Zip64LocatorSize = 20;
constexpr size_t MaxCommentSize = 0xFFFF;

constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagStrongEncryption = 0x0040;
constexpr uint16_t FlagUtf8 = 0x0800;

// Deflate cannot expand data by more than about 1032:1; a header claiming more is damaged, and this
// keeps the output buffer proportional to the bytes that are really there.
constexpr uint64_t MaxDeflateRatio = 1032;
constexpr uint64_t DeflateSlack = 1024;

uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

[[noreturn]] void Damaged(const std::wstring& what) {
    throw EZipException(L"The zip archive is damaged: " + what);
}

std::wstring Quoted(const std::wstring& name) {
    return L"\"" + name + L"\"";
}

std::wstring DecodeName(const std::string& raw, uint16_t flag) {
    if (raw.empty())
        return {};
    // Names flagged as UTF-8, and names that happen to be valid UTF-8 (plain ASCII included), are
    // taken as UTF-8; other names come from DOS writers and use code page 437.
    int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, raw.data(), int(raw.size()), nullptr, 0);
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    if (length <= 0) {
        if (flag & FlagUtf8)
            Damaged(L"an entry name is not valid UTF-8");
        codePage = 437;
        flags = 0;
        length = ::MultiByteToWideChar(codePage, flags, raw.data(), int(raw.size()), nullptr, 0);
        if (length <= 0)
            Damaged(L"an entry name cannot be decoded");
    }
    std::wstring result(size_t(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, raw.data(), int(raw.size()), result.data(), length);
    return result;
}

// Exactly Count bytes at Offset; the range has been checked against the stream's size already, so a
// short read means the stream changed or lied about its size.
void ReadAt(TStream& stream, int64_t offset, void* buffer, size_t count) {
    try {
        stream.Seek(offset, TSeekOrigin::soBeginning);
        stream.ReadBuffer(buffer, count);
    } catch (const EStreamError&) {
        Damaged(L"the archive is truncated");
    }
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& input, uint32_t expectedSize, const std::wstring& name) {
    std::vector<uint8_t> output(expectedSize);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw EZipException(L"Decompression cannot start for zip entry " + Quoted(name));
    // Pointers and counts of zlib are 32-bit; entry sizes are 32-bit as well (no ZIP64).
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    // One spare byte: output beyond the declared size shows up as used spare space.
    uint8_t spare = 0;
    z.next_out = output.empty() ? &spare : output.data();
    z.avail_out = output.empty() ? 1 : uInt(output.size());
    int rc = inflate(&z, Z_FINISH);
    if ((rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_out == 0 && !output.empty()) {
        z.next_out = &spare;
        z.avail_out = 1;
        rc = inflate(&z, Z_FINISH);
    }
    const uLong produced = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced != expectedSize)
        Damaged(L"the compressed data of " + Quoted(name) + L" is invalid");
    return output;
}

}  // namespace

TZipFile::TZipFile() = default;

TZipFile::~TZipFile() {
    // The stream may already be gone (owners free it first); nothing here touches it.
    Close();
}

void TZipFile::Open(TStream* ZipFileStream) {
    Close();
    if (!ZipFileStream)
        throw EZipException(L"No stream to open the zip archive on");
    FStream = ZipFileStream;
    try {
        ReadCentralDirectory();
    } catch (...) {
        Close();
        throw;
    }
}

void TZipFile::Open(const std::wstring& ZipFileName) {
    auto file =
        std::make_unique<TFileStream>(ZipFileName, Platform::Streams::fmOpenRead | Platform::Streams::fmShareDenyWrite);
    Open(file.get());
    FOwnedStream = std::move(file);
}

void TZipFile::Close() {
    FStream = nullptr;
    FOwnedStream.reset();
    FStreamSize = 0;
    FCentralDirectoryOffset = 0;
    FFiles.clear();
    FComment.clear();
}

void TZipFile::ReadCentralDirectory() {
    TStream& stream = *FStream;
    FStreamSize = stream.Size();
    if (FStreamSize < int64_t(EndOfCentralDirSize))
        throw EZipException(L"The data is not a zip archive");

    // The end record sits at the very end, followed only by the archive comment.
    const size_t tailSize = size_t(std::min<int64_t>(FStreamSize, EndOfCentralDirSize + MaxCommentSize));
    const int64_t tailStart = FStreamSize - int64_t(tailSize);
    std::vector<uint8_t> tail(tailSize);
    ReadAt(stream, tailStart, tail.data(), tail.size());
    size_t eocd = SIZE_MAX;
    for (size_t i = tailSize - EndOfCentralDirSize + 1; i-- > 0;) {
        if (Get32(&tail[i]) == EndOfCentralDirSignature && i + EndOfCentralDirSize + Get16(&tail[i + 20]) <= tailSize) {
            eocd = i;
            break;
        }
    }
    if (eocd == SIZE_MAX)
        throw EZipException(L"The data is not a zip archive");
    const uint8_t* e = &tail[eocd];
    const int64_t eocdOffset = tailStart + int64_t(eocd);
    const uint16_t diskNumber = Get16(e + 4), centralDisk = Get16(e + 6);
    const uint16_t entriesOnDisk = Get16(e + 8), totalEntries = Get16(e + 10);
    const uint32_t centralSize = Get32(e + 12), centralOffset = Get32(e + 16);
    FComment.assign(reinterpret_cast<const char*>(e + EndOfCentralDirSize), Get16(e + 20));

    if (eocd >= Zip64LocatorSize && Get32(&tail[eocd - Zip64LocatorSize]) == Zip64LocatorSignature)
        throw EZipException(L"ZIP64 archives are not supported");
    if (diskNumber != 0 || centralDisk != 0 || entriesOnDisk != totalEntries)
        throw EZipException(L"Zip archives that span several disks are not supported");
    if (uint64_t(centralOffset) + centralSize > uint64_t(eocdOffset))
        Damaged(L"the central directory lies outside the archive");
    if (uint64_t(totalEntries) * CentralHeaderSize > centralSize)
        Damaged(L"the central directory is too small for its entries");

    FCentralDirectoryOffset = centralOffset;
    std::vector<uint8_t> dir(centralSize);
    ReadAt(stream, centralOffset, dir.data(), dir.size());

    FFiles.reserve(totalEntries);
    size_t pos = 0;
    for (unsigned n = 0; n < totalEntries; ++n) {
        if (dir.size() - pos < CentralHeaderSize || Get32(&dir[pos]) != CentralHeaderSignature)
            Damaged(L"a central directory entry is invalid");
        const uint8_t* h = &dir[pos];
        TZipHeader header;
        header.MadeByVersion = Get16(h + 4);
        header.RequiredVersion = Get16(h + 6);
        header.Flag = Get16(h + 8);
        header.CompressionMethod = Get16(h + 10);
        header.ModifiedDateTime = Get32(h + 12);
        header.CRC32 = Get32(h + 16);
        header.CompressedSize = Get32(h + 20);
        header.UncompressedSize = Get32(h + 24);
        const size_t nameLength = Get16(h + 28), extraLength = Get16(h + 30), commentLength = Get16(h + 32);
        header.DiskNumberStart = Get16(h + 34);
        header.InternalAttributes = Get16(h + 36);
        header.ExternalAttributes = Get32(h + 38);
        header.LocalHeaderOffset = Get32(h + 42);
        const size_t entrySize = CentralHeaderSize + nameLength + extraLength + commentLength;
        if (dir.size() - pos < entrySize)
            Damaged(L"a central directory entry runs past the directory");
        header.RawFileName.assign(reinterpret_cast<const char*>(h + CentralHeaderSize), nameLength);
        header.FileName = DecodeName(header.RawFileName, header.Flag);
        // Local header and data come before the central directory.
        if (uint64_t(header.LocalHeaderOffset) + LocalHeaderSize + nameLength + header.CompressedSize >
            uint64_t(FCentralDirectoryOffset))
            Damaged(L"the data of " + Quoted(header.FileName) + L" lies outside the archive");
        FFiles.push_back(std::move(header));
        pos += entrySize;
    }
}

std::vector<std::wstring> TZipFile::FileNames() const {
    std::vector<std::wstring> result;
    result.reserve(FFiles.size());
    for (const auto& file : FFiles)
        result.push_back(file.FileName);
    return result;
}

void TZipFile::CheckIndex(int Index) const {
    if (!FStream)
        throw EZipException(L"The zip archive is not open");
    if (Index < 0 || size_t(Index) >= FFiles.size())
        throw EZipException(L"Zip entry index out of range: " + std::to_wstring(Index));
}

const std::wstring& TZipFile::FileName(int Index) const {
    CheckIndex(Index);
    return FFiles[size_t(Index)].FileName;
}

const TZipHeader& TZipFile::FileInfo(int Index) const {
    CheckIndex(Index);
    return FFiles[size_t(Index)];
}

int TZipFile::IndexOf(const std::wstring& FileName) const {
    for (size_t i = 0; i < FFiles.size(); ++i)
        if (FFiles[i].FileName == FileName)
            return int(i);
    return -1;
}

std::vector<uint8_t> TZipFile::Read(int Index) {
    CheckIndex(Index);
    const TZipHeader& header = FFiles[size_t(Index)];
    const std::wstring& name = header.FileName;
    if (header.Flag & (FlagEncrypted | FlagStrongEncryption))
        throw EZipException(L"The zip entry " + Quoted(name) + L" is encrypted; encrypted entries are not supported");
    if (header.CompressionMethod != zcStored && header.CompressionMethod != zcDeflate)
        throw EZipException(L"The zip entry " + Quoted(name) + L" uses compression method " +
                            std::to_wstring(header.CompressionMethod) + L", which is not supported");

    uint8_t local[LocalHeaderSize];
    ReadAt(*FStream, header.LocalHeaderOffset, local, sizeof local);
    if (Get32(local) != LocalHeaderSignature)
        Damaged(L"the local header of " + Quoted(name) + L" is invalid");
    const uint64_t dataOffset =
        uint64_t(header.LocalHeaderOffset) + LocalHeaderSize + Get16(local + 26) + Get16(local + 28);
    if (dataOffset + header.CompressedSize > uint64_t(FCentralDirectoryOffset))
        Damaged(L"the data of " + Quoted(name) + L" lies outside the archive");

    std::vector<uint8_t> data(header.CompressedSize);
    ReadAt(*FStream, int64_t(dataOffset), data.data(), data.size());
    if (header.CompressionMethod == zcDeflate) {
        if (header.UncompressedSize > uint64_t(header.CompressedSize) * MaxDeflateRatio + DeflateSlack)
            Damaged(L"the size of " + Quoted(name) + L" is implausible");
        data = Inflate(data, header.UncompressedSize, name);
    } else if (header.CompressedSize != header.UncompressedSize) {
        Damaged(L"the sizes of the stored entry " + Quoted(name) + L" differ");
    }

    if (uint32_t(crc32(0L, data.data(), uInt(data.size()))) != header.CRC32)
        throw EZipException(L"CRC error in zip entry " + Quoted(name));
    return data;
}

std::vector<uint8_t> TZipFile::Read(const std::wstring& FileName) {
    const int index = IndexOf(FileName);
    if (index < 0)
        throw EZipException(L"The zip archive has no entry " + Quoted(FileName));
    return Read(index);
}

std::unique_ptr<TMemoryStream> TZipFile::ReadStream(int Index) {
    return std::make_unique<TMemoryStream>(Read(Index));
}

void TZipFile::Extract(int Index, TStream& Target) {
    const std::vector<uint8_t> data = Read(Index);
    Target.WriteBuffer(data.data(), data.size());
}

}  // namespace Platform::Zip
