// Streams: memory, file and handle streams, the read error of ReadBuffer, and resource streams over the
// archive every test executable embeds.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform.Streams.h"

using namespace Platform::Streams;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A private folder below the temporary folder, removed with its files at the end.
class TempFolder {
public:
    TempFolder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        FPath = std::wstring(temp) + L"tav_streams_test_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(FPath.c_str(), nullptr);
    }
    ~TempFolder() {
        for (const auto& file : FFiles)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(FPath.c_str());
    }
    std::wstring File(const std::wstring& name) {
        FFiles.push_back(FPath + L"\\" + name);
        return FFiles.back();
    }

private:
    std::wstring FPath;
    std::vector<std::wstring> FFiles;
};

}  // namespace

TEST(MemoryStream, WritesReadsAndSeeks) {
    TMemoryStream s;
    s.WriteBuffer("hello world", 11);
    EXPECT_EQ(s.Size(), 11);
    EXPECT_EQ(s.Position(), 11);

    EXPECT_EQ(s.Seek(-5, TSeekOrigin::soEnd), 6);
    char word[6] = {};
    s.ReadBuffer(word, 5);
    EXPECT_STREQ(word, "world");
    EXPECT_EQ(s.Read(word, 5), 0u);  // at the end

    s.SetPosition(6);
    s.WriteBuffer("there!", 6);  // overwrites and extends
    EXPECT_EQ(s.Bytes(), Bytes("hello there!"));
    EXPECT_EQ(s.Seek(-2, TSeekOrigin::soCurrent), 10);

    s.SetPosition(14);  // beyond the end: writing fills the gap with zeros
    s.WriteBuffer("x", 1);
    EXPECT_EQ(s.Bytes(), Bytes(std::string("hello there!\0\0x", 15)));

    s.SetSize(5);
    EXPECT_EQ(s.Bytes(), Bytes("hello"));
    EXPECT_THROW(s.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
    EXPECT_THROW(s.Seek(-6, TSeekOrigin::soEnd), EStreamError);

    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
}

TEST(MemoryStream, ReadBufferRaisesReadErrorWhenBytesAreMissing) {
    TMemoryStream s(Bytes("abc"));
    char buffer[8];
    s.ReadBuffer(buffer, 2);
    try {
        s.ReadBuffer(buffer, 2);
        FAIL() << "a short read passed";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), L"Stream read error");
    }
    // The error is one of the program's exceptions, so generic handlers see it.
    s.SetPosition(0);
    EXPECT_THROW(s.ReadBuffer(buffer, 4), Platform::SysUtils::Exception);
    s.SetPosition(0);
    EXPECT_NO_THROW(s.ReadBuffer(buffer, 0));
}

TEST(MemoryStream, CopiesFromOtherStreams) {
    TMemoryStream source(Bytes("0123456789"));
    source.SetPosition(7);
    TMemoryStream all;
    EXPECT_EQ(all.CopyFrom(source, 0), 10);  // 0: everything from the start
    EXPECT_EQ(all.Bytes(), Bytes("0123456789"));

    source.SetPosition(2);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(source, 3), 3);
    EXPECT_EQ(part.Bytes(), Bytes("234"));
    source.SetPosition(8);
    EXPECT_THROW(part.CopyFrom(source, 3), EReadError);

    source.SetPosition(4);
    EXPECT_EQ(source.ReadRemaining(), Bytes("456789"));
    EXPECT_TRUE(source.ReadRemaining().empty());
}

TEST(FileStream, CreatesWritesAndReadsAFile) {
    TempFolder folder;
    const std::wstring path = folder.File(L"data.bin");
    {
        TFileStream file(path, fmCreate);
        file.WriteBuffer("file contents", 13);
        EXPECT_EQ(file.Size(), 13);
        EXPECT_EQ(file.FileName(), path);
    }
    {
        TFileStream file(path, fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(file.Size(), 13);
        EXPECT_EQ(file.Seek(5, TSeekOrigin::soBeginning), 5);
        char text[9] = {};
        file.ReadBuffer(text, 8);
        EXPECT_STREQ(text, "contents");
        EXPECT_THROW(file.ReadBuffer(text, 1), EReadError);
        EXPECT_THROW(file.WriteBuffer("x", 1), EWriteError);  // opened for reading only
    }
    {
        TFileStream file(path, fmOpenReadWrite);
        file.SetSize(4);
        EXPECT_EQ(file.Size(), 4);
        TMemoryStream copy;
        copy.LoadFromStream(file);
        EXPECT_EQ(copy.Bytes(), Bytes("file"));
    }
    {
        TFileStream file(path, fmCreate);  // truncates
        EXPECT_EQ(file.Size(), 0);
    }
}

TEST(FileStream, ReportsFilesThatCannotBeOpenedOrCreated) {
    TempFolder folder;
    const std::wstring missing = folder.File(L"missing.bin");
    try {
        TFileStream file(missing, fmOpenRead);
        FAIL() << "a missing file was opened";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find(L"Cannot open file \"" + missing + L"\""), std::wstring::npos);
        EXPECT_EQ(e.ErrorCode, DWORD(ERROR_FILE_NOT_FOUND));
    }
    const std::wstring nested = folder.File(L"no\\such\\folder.bin");
    EXPECT_THROW(TFileStream(nested, fmCreate), EFCreateError);
}

TEST(FileStream, SharingModesKeepOtherWritersOut) {
    TempFolder folder;
    const std::wstring path = folder.File(L"shared.bin");
    TMemoryStream(Bytes("abc")).SaveToFile(path);
    TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(TFileStream(path, fmOpenWrite | fmShareDenyNone), EFOpenError);
    EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone));
    TMemoryStream loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Bytes(), Bytes("abc"));
}

TEST(HandleStream, WorksOnAHandleItDoesNotOwn) {
    TempFolder folder;
    const std::wstring path = folder.File(L"handle.bin");
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    {
        THandleStream s(h);
        s.WriteBuffer("through a handle", 16);
        s.SetPosition(8);
        char text[9] = {};
        s.ReadBuffer(text, 8);
        EXPECT_STREQ(text, "a handle");
    }
    // Still open after the stream is gone.
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 16);
    CloseHandle(h);
}

TEST(ResourceStream, ReadsAnRcdataResourceWhateverTheCaseOfItsName) {
    for (const wchar_t* name : {L"LOCALIZATIONS", L"localizations", L"Localizations"}) {
        TResourceStream s(GetModuleHandleW(nullptr), name, RT_RCDATA);
        ASSERT_GT(s.Size(), 22);
        uint8_t signature[4];
        s.ReadBuffer(signature, 4);
        EXPECT_EQ(std::memcmp(signature, "PK\x03\x04", 4), 0) << "the embedded archive is a zip";
        EXPECT_THROW(s.WriteBuffer("x", 1), EStreamError);
    }
}

TEST(ResourceStream, RaisesWhenTheResourceIsMissing) {
    try {
        TResourceStream s(GetModuleHandleW(nullptr), L"NoSuchResource", RT_RCDATA);
        FAIL() << "a missing resource was opened";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), L"Resource NoSuchResource not found");
    }
    EXPECT_THROW(TResourceStream(GetModuleHandleW(nullptr), 4711, RT_RCDATA), EResNotFound);
    // Same name, other type.
    EXPECT_THROW(TResourceStream(GetModuleHandleW(nullptr), L"LOCALIZATIONS", RT_BITMAP), EResNotFound);
}
