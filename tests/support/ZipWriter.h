#pragma once
// Test helper: builds small zip archives in memory (stored or raw-deflated entries) so that readers can be
// tested on exact bytes, including archives that are damaged on purpose afterwards.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// Little-endian writers for byte buffers (std::string or std::vector<uint8_t>).
template <class Buffer>
void Put16(Buffer& b, uint32_t v) {
    b.push_back(typename Buffer::value_type(v & 0xFF));
    b.push_back(typename Buffer::value_type((v >> 8) & 0xFF));
}
template <class Buffer>
void Put32(Buffer& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrite in place, for damaging a built archive.
void Set16(std::vector<uint8_t>& b, size_t at, uint32_t v);
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v);

struct ZipItem {
    std::string Name;  // UTF-8; a name outside ASCII gets the UTF-8 flag
    std::string Data;
    bool Deflate = true;
};

struct BuiltZip {
    std::vector<uint8_t> Bytes;
    std::vector<size_t> LocalOffsets;    // of each local header
    std::vector<size_t> CentralOffsets;  // of each central directory entry
    size_t CentralOffset = 0;
    size_t EndOffset = 0;  // of the end-of-central-directory record
};

// Raw deflate (no zlib header), as zip entries of method 8 hold it.
std::string RawDeflate(const std::string& data);

// One archive with the items in this order and the given archive comment.
BuiltZip MakeZip(const std::vector<ZipItem>& items, const std::string& comment = {});

}  // namespace TestSupport
