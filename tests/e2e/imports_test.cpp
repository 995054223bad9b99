// The DLLs the built program imports: those that only some runs need are bound when first used, and must not
// creep back into the import table, where each is loaded (and costs start time and memory) in every run.
#include "UninstallerRun.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The DLL names of the import directory of the PE file at Path, in lower case; empty when it cannot be read.
std::vector<std::string> ImportedLibraries(const std::wstring& Path) {
    std::ifstream File(Platform::SysUtils::WideToUtf8(Path), std::ios::binary);
    const std::vector<char> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    std::vector<std::string> Names;
    auto Read = [&Bytes](size_t Offset, auto& Value) {
        if (Offset > Bytes.size() || Bytes.size() - Offset < sizeof(Value))
            return false;
        std::memcpy(&Value, Bytes.data() + Offset, sizeof(Value));
        return true;
    };
    IMAGE_DOS_HEADER Dos{};
    IMAGE_NT_HEADERS64 Nt{};
    if (!Read(0, Dos) || Dos.e_magic != IMAGE_DOS_SIGNATURE || !Read(size_t(Dos.e_lfanew), Nt) ||
        Nt.Signature != IMAGE_NT_SIGNATURE || Nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return Names;
    const size_t SectionsAt =
        size_t(Dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + Nt.FileHeader.SizeOfOptionalHeader;
    // File offset of a relative virtual address, through the section that holds it.
    auto Offset = [&](DWORD Rva) -> size_t {
        for (WORD I = 0; I < Nt.FileHeader.NumberOfSections; ++I) {
            IMAGE_SECTION_HEADER S{};
            if (!Read(SectionsAt + I * sizeof(S), S))
                break;
            if (Rva >= S.VirtualAddress && Rva < S.VirtualAddress + std::max(S.Misc.VirtualSize, S.SizeOfRawData))
                return size_t(Rva - S.VirtualAddress) + S.PointerToRawData;
        }
        return SIZE_MAX;
    };
    const DWORD Directory = Nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (size_t At = Offset(Directory);; At += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR Entry{};
        if (!Read(At, Entry) || Entry.Name == 0)
            break;
        std::string Name;
        for (size_t C = Offset(Entry.Name); C < Bytes.size() && Bytes[C] != 0; ++C)
            Name += char(std::tolower(static_cast<unsigned char>(Bytes[C])));
        Names.push_back(Name);
    }
    return Names;
}

TEST(ProgramImports, LeaveTheLibrariesOfRareTasksToTheirFirstUse) {
    const std::vector<std::string> Imports = ImportedLibraries(TestSupport::UninstallerPath());
    ASSERT_NE(std::find(Imports.begin(), Imports.end(), "kernel32.dll"), Imports.end())
        << "the import table was not read";
    // Screen readers (oleacc, oleaut32), restarts and icons (shell32), the progress bar's timer (winmm), and what
    // gdi32 and ole32 offer themselves (msimg32's blending, shlwapi's memory streams).
    for (const char* Late : {"oleacc.dll", "oleaut32.dll", "shell32.dll", "winmm.dll", "msimg32.dll", "shlwapi.dll"})
        EXPECT_EQ(std::find(Imports.begin(), Imports.end(), Late), Imports.end()) << Late;
}

}  // namespace
