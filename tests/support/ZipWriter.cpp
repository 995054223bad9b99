#include "ZipWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace TestSupport {

void Set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}

std::string RawDeflate(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

BuiltZip MakeZip(const std::vector<ZipItem>& items, const std::string& comment) {
    BuiltZip zip;
    auto& b = zip.Bytes;
    struct Meta {
        uint32_t Crc, Compressed, Size;
        uint16_t Method, Flag;
    };
    std::vector<Meta> metas;
    for (const auto& item : items) {
        const std::string payload = item.Deflate ? RawDeflate(item.Data) : item.Data;
        bool ascii = true;
        for (unsigned char c : item.Name)
            ascii = ascii && c < 0x80;
        const Meta m{uint32_t(crc32(0, reinterpret_cast<const Bytef*>(item.Data.data()), uInt(item.Data.size()))),
                     uint32_t(payload.size()), uint32_t(item.Data.size()), uint16_t(item.Deflate ? 8 : 0),
                     uint16_t(ascii ? 0 : 0x800)};
        metas.push_back(m);
        zip.LocalOffsets.push_back(b.size());
        Put32(b, 0x04034B50);
        Put16(b, 20);
        Put16(b, m.Flag);
        Put16(b, m.Method);
        Put16(b, 0);
        Put16(b, 0x21);
        Put32(b, m.Crc);
        Put32(b, m.Compressed);
        Put32(b, m.Size);
        Put16(b, uint32_t(item.Name.size()));
        Put16(b, 0);
        b.insert(b.end(), item.Name.begin(), item.Name.end());
        b.insert(b.end(), payload.begin(), payload.end());
    }
    zip.CentralOffset = b.size();
    for (size_t i = 0; i < items.size(); ++i) {
        const Meta& m = metas[i];
        zip.CentralOffsets.push_back(b.size());
        Put32(b, 0x02014B50);
        Put16(b, 20);
        Put16(b, 20);
        Put16(b, m.Flag);
        Put16(b, m.Method);
        Put16(b, 0);
        Put16(b, 0x21);
        Put32(b, m.Crc);
        Put32(b, m.Compressed);
        Put32(b, m.Size);
        Put16(b, uint32_t(items[i].Name.size()));
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put32(b, uint32_t(zip.LocalOffsets[i]));
        b.insert(b.end(), items[i].Name.begin(), items[i].Name.end());
    }
    const size_t centralSize = b.size() - zip.CentralOffset;
    zip.EndOffset = b.size();
    Put32(b, 0x06054B50);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, uint32_t(items.size()));
    Put16(b, uint32_t(items.size()));
    Put32(b, uint32_t(centralSize));
    Put32(b, uint32_t(zip.CentralOffset));
    Put16(b, uint32_t(comment.size()));
    b.insert(b.end(), comment.begin(), comment.end());
    return zip;
}

}  // namespace TestSupport
