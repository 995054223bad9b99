// Read-only zip archives: directory, names, stored and deflated entries, and damaged archives that must
// fail with EZipException instead of crashing or allocating without bound.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform.Streams.h"
#include "Platform.Zip.h"
#include "ZipWriter.h"

using Platform::Streams::TFileStream;
using Platform::Streams::TMemoryStream;
using Platform::Zip::EZipException;
using Platform::Zip::TZipFile;
using TestSupport::BuiltZip;
using TestSupport::MakeZip;
using TestSupport::Put32;
using TestSupport::Set16;
using TestSupport::Set32;
using TestSupport::ZipItem;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::string Repetitive(size_t size) {
    std::string s;
    for (size_t i = 0; s.size() < size; ++i)
        s += "line " + std::to_string(i % 97) + " of a text that compresses well\r\n";
    s.resize(size);
    return s;
}

// The three entries most cases use: a stored one, a deflated one, a deflated one of 0 bytes.
std::vector<ZipItem> SampleItems() {
    return {{"stored.txt", "plain stored bytes", false},
            {"dir/deflated.txt", Repetitive(5000), true},
            {"empty.txt", "", true}};
}

// Opens the archive and reads every entry: the outcome every damaged archive must reach safely.
void OpenAndReadAll(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream(bytes);
    TZipFile zip;
    zip.Open(&stream);
    for (int i = 0; i < zip.FileCount(); ++i)
        zip.Read(i);
}

}  // namespace

// ---- reading ----------------------------------------------------------------------------------

TEST(ZipFile, ListsEntriesInArchiveOrderAndReadsStoredAndDeflatedData) {
    const std::string big = Repetitive(300000);  // several inflate rounds of output
    const BuiltZip built = MakeZip({{"b.txt", "second letter first", false},
                                    {"dir/", "", false},
                                    {"dir/a.bin", big, true},
                                    {"Ordner/\xE6\x97\xA5\xE6\x9C\xAC.txt", "utf-8 name", true},
                                    {"empty.txt", "", true}});
    TMemoryStream stream(built.Bytes);
    TZipFile zip;
    zip.Open(&stream);
    ASSERT_TRUE(zip.IsOpen());
    const std::vector<std::wstring> expected = {L"b.txt", L"dir/", L"dir/a.bin", L"Ordner/\u65E5\u672C.txt",
                                                L"empty.txt"};
    EXPECT_EQ(zip.FileNames(), expected);

    EXPECT_EQ(zip.Read(L"b.txt"), Bytes("second letter first"));
    EXPECT_EQ(zip.Read(2), Bytes(big));
    EXPECT_EQ(zip.FileInfo(2).CompressionMethod, Platform::Zip::zcDeflate);
    EXPECT_LT(zip.FileInfo(2).CompressedSize, big.size() / 10);
    EXPECT_EQ(zip.Read(L"Ordner/\u65E5\u672C.txt"), Bytes("utf-8 name"));
    EXPECT_TRUE(zip.Read(L"empty.txt").empty());
    EXPECT_TRUE(zip.Read(L"dir/").empty());

    auto page = zip.ReadStream(0);
    EXPECT_EQ(page->Size(), 19);
    EXPECT_EQ(page->Position(), 0);
    TMemoryStream target;
    zip.Extract(2, target);
    EXPECT_EQ(target.Bytes(), Bytes(big));
}

TEST(ZipFile, FindsNamesExactlyAndReportsMissingOnes) {
    const BuiltZip built = MakeZip(SampleItems());
    TMemoryStream stream(built.Bytes);
    TZipFile zip;
    zip.Open(&stream);
    EXPECT_EQ(zip.IndexOf(L"dir/deflated.txt"), 1);
    EXPECT_EQ(zip.IndexOf(L"DIR/deflated.txt"), -1);
    EXPECT_EQ(zip.IndexOf(L"deflated.txt"), -1);
    EXPECT_EQ(zip.IndexOf(L"dir\\deflated.txt"), -1);
    EXPECT_THROW(zip.Read(L"missing.txt"), EZipException);
    EXPECT_THROW(zip.Read(3), EZipException);
    EXPECT_THROW(zip.Read(-1), EZipException);
}

TEST(ZipFile, ReadsAnEmptyArchiveAndOneWithAComment) {
    {
        const BuiltZip built = MakeZip({});
        TMemoryStream stream(built.Bytes);
        TZipFile zip;
        zip.Open(&stream);
        EXPECT_EQ(zip.FileCount(), 0);
    }
    const BuiltZip built = MakeZip(SampleItems(), "an archive comment PK\x05\x06 with a fake signature");
    TMemoryStream stream(built.Bytes);
    TZipFile zip;
    zip.Open(&stream);
    EXPECT_EQ(zip.FileCount(), 3);
    EXPECT_EQ(zip.Comment(), "an archive comment PK\x05\x06 with a fake signature");
    EXPECT_EQ(zip.Read(1), Bytes(Repetitive(5000)));
}

TEST(ZipFile, ClosingForgetsTheArchive) {
    const BuiltZip built = MakeZip(SampleItems());
    TMemoryStream stream(built.Bytes);
    TZipFile zip;
    zip.Open(&stream);
    zip.Close();
    EXPECT_FALSE(zip.IsOpen());
    EXPECT_EQ(zip.FileCount(), 0);
    EXPECT_THROW(zip.Read(0), EZipException);
}

TEST(ZipFile, OpensAnArchiveFile) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring path = std::wstring(temp) + L"tav_zip_test_" + std::to_wstring(GetCurrentProcessId()) + L".zip";
    {
        TFileStream file(path, Platform::Streams::fmCreate);
        const BuiltZip built = MakeZip(SampleItems());
        file.WriteBuffer(built.Bytes.data(), built.Bytes.size());
    }
    {
        TZipFile zip;
        zip.Open(path);
        EXPECT_EQ(zip.Read(L"stored.txt"), Bytes("plain stored bytes"));
    }
    EXPECT_TRUE(DeleteFileW(path.c_str()));  // the archive let go of the file
}

// ---- damaged archives ---------------------------------------------------------------------------

struct Damage {
    const char* Name;
    std::function<void(BuiltZip&)> Apply;
    bool FailsOnOpen;  // otherwise Open succeeds and reading the damaged entry fails
    const wchar_t* MessagePart;
};

class ZipDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(ZipDamage, FailsWithAClearZipException) {
    const Damage& damage = GetParam();
    BuiltZip built = MakeZip(SampleItems());
    damage.Apply(built);
    TMemoryStream stream(built.Bytes);
    TZipFile zip;
    try {
        zip.Open(&stream);
        ASSERT_FALSE(damage.FailsOnOpen) << "Open accepted the damaged archive";
        for (int i = 0; i < zip.FileCount(); ++i)
            zip.Read(i);
        FAIL() << "reading the damaged entry succeeded";
    } catch (const EZipException& e) {
        EXPECT_NE(e.Message().find(damage.MessagePart), std::wstring::npos) << std::string(e.what());
        if (damage.FailsOnOpen) {
            EXPECT_FALSE(zip.IsOpen());
        }
    }
}

constexpr size_t EndEntries = 10, EndSize = 12, EndOffsetField = 16;
constexpr size_t CentralFlag = 8, CentralMethod = 10, CentralCrc = 16, CentralCompressed = 20, CentralSize = 24,
                 CentralLocalOffset = 42;

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ZipDamage,
    ::testing::Values(
        Damage{"NotAZip", [](BuiltZip& z) { z.Bytes = Bytes("this is plain text and no archive at all"); }, true,
               L"not a zip"},
        Damage{"EmptyStream", [](BuiltZip& z) { z.Bytes.clear(); }, true, L"not a zip"},
        Damage{"DirectoryOffsetPastEnd", [](BuiltZip& z) { Set32(z.Bytes, z.EndOffset + EndOffsetField, 0x7FFFFFF0); },
               true, L"central directory"},
        Damage{"DirectorySizePastEnd", [](BuiltZip& z) { Set32(z.Bytes, z.EndOffset + EndSize, 0xFFFFFF00); }, true,
               L"central directory"},
        Damage{"MoreEntriesThanTheDirectoryHolds",
               [](BuiltZip& z) {
                   Set16(z.Bytes, z.EndOffset + EndEntries, 4);
                   Set16(z.Bytes, z.EndOffset + EndEntries - 2, 4);
               },
               true, L"damaged"},
        Damage{"DirectoryEntrySignature", [](BuiltZip& z) { z.Bytes[z.CentralOffsets[1]] = 'X'; }, true, L"damaged"},
        Damage{"LocalOffsetPastEnd",
               [](BuiltZip& z) { Set32(z.Bytes, z.CentralOffsets[1] + CentralLocalOffset, 0xFFFFFFF0); }, true,
               L"outside the archive"},
        Damage{"CompressedSizePastEnd",
               [](BuiltZip& z) { Set32(z.Bytes, z.CentralOffsets[1] + CentralCompressed, 0xFFFFFFF0); }, true,
               L"outside the archive"},
        Damage{"SpansDisks", [](BuiltZip& z) { Set16(z.Bytes, z.EndOffset + 4, 1); }, true, L"disks"},
        Damage{"LocalHeaderSignature", [](BuiltZip& z) { z.Bytes[z.LocalOffsets[1]] = 'X'; }, false, L"local header"},
        Damage{"LocalNameLengthRunsIntoDirectory", [](BuiltZip& z) { Set16(z.Bytes, z.LocalOffsets[1] + 26, 0xFFFF); },
               false, L"outside the archive"},
        Damage{"StoredDataChanged", [](BuiltZip& z) { z.Bytes[z.LocalOffsets[0] + 30 + 10 + 3] ^= 0x20; }, false,
               L"CRC"},
        Damage{"DirectoryCrcChanged", [](BuiltZip& z) { z.Bytes[z.CentralOffsets[1] + CentralCrc] ^= 1; }, false,
               L"CRC"},
        Damage{"DeflatedDataGarbled",
               [](BuiltZip& z) {
                   for (size_t i = 0; i < 8; ++i)
                       z.Bytes[z.LocalOffsets[1] + 30 + 16 + i] = 0xFF;
               },
               false, L"damaged"},
        Damage{"DeflatedDataCutShort",
               [](BuiltZip& z) {
                   Set32(z.Bytes, z.CentralOffsets[1] + CentralCompressed,
                         uint32_t(z.LocalOffsets[2] - z.LocalOffsets[1] - 30 - 16 - 20));
               },
               false, L"compressed data"},
        Damage{"UncompressedSizeTooSmall", [](BuiltZip& z) { Set32(z.Bytes, z.CentralOffsets[1] + CentralSize, 4999); },
               false, L"compressed data"},
        Damage{"UncompressedSizeTooLarge", [](BuiltZip& z) { Set32(z.Bytes, z.CentralOffsets[1] + CentralSize, 5001); },
               false, L"compressed data"},
        Damage{"ImplausibleUncompressedSize",  // 4 GB claimed for a few hundred bytes: no such buffer
               [](BuiltZip& z) { Set32(z.Bytes, z.CentralOffsets[1] + CentralSize, 0xFFFFFFF0); }, false,
               L"implausible"},
        Damage{"StoredSizesDiffer", [](BuiltZip& z) { Set32(z.Bytes, z.CentralOffsets[0] + CentralSize, 17); }, false,
               L"differ"},
        Damage{"UnsupportedMethod", [](BuiltZip& z) { Set16(z.Bytes, z.CentralOffsets[1] + CentralMethod, 12); }, false,
               L"method 12"},
        Damage{"Encrypted", [](BuiltZip& z) { Set16(z.Bytes, z.CentralOffsets[0] + CentralFlag, 1); }, false,
               L"encrypted"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.Name); });

TEST(ZipFile, RefusesZip64Archives) {
    BuiltZip built = MakeZip(SampleItems());
    std::vector<uint8_t> locator;
    Put32(locator, 0x07064B50);
    Put32(locator, 0);
    Put32(locator, 0);
    Put32(locator, 0);
    Put32(locator, 1);
    built.Bytes.insert(built.Bytes.begin() + std::ptrdiff_t(built.EndOffset), locator.begin(), locator.end());
    TMemoryStream stream(built.Bytes);
    TZipFile zip;
    try {
        zip.Open(&stream);
        FAIL() << "a ZIP64 archive was opened";
    } catch (const EZipException& e) {
        EXPECT_NE(e.Message().find(L"ZIP64"), std::wstring::npos);
    }
}

TEST(ZipFile, EveryTruncationFailsCleanly) {
    const BuiltZip built = MakeZip(SampleItems());
    for (size_t length = 0; length < built.Bytes.size(); ++length) {
        const std::vector<uint8_t> cut(built.Bytes.begin(), built.Bytes.begin() + std::ptrdiff_t(length));
        EXPECT_THROW(OpenAndReadAll(cut), EZipException) << "cut at " << length;
    }
}

TEST(ZipFile, NoSingleByteDamageEscapesAsAnythingButZipException) {
    const BuiltZip built = MakeZip(SampleItems());
    for (size_t at = 0; at < built.Bytes.size(); ++at) {
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            std::vector<uint8_t> bytes = built.Bytes;
            bytes[at] ^= mask;
            try {
                OpenAndReadAll(bytes);  // damage in unused fields (times, versions) may pass unnoticed
            } catch (const EZipException&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << "byte " << at << " ^ " << int(mask) << ": " << e.what();
            }
        }
    }
}
