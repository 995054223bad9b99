// The built program's icon as the shell and the window manager take it from the executable: every size of the
// icon group is there, each image loads on its own, and it shows the pebble with its mark on a clear background.
#include "UninstallerRun.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using namespace TestSupport;

#pragma pack(push, 2)
struct TGroupIconEntry {
    BYTE Width, Height, ColorCount, Reserved;
    WORD Planes, BitCount;
    DWORD BytesInRes;
    WORD Id;
};
struct TGroupIconHeader {
    WORD Reserved, Type, Count;
};
#pragma pack(pop)

struct TModule {
    HMODULE Handle = nullptr;
    ~TModule() {
        if (Handle)
            ::FreeLibrary(Handle);
    }
};

// Top-down 32-bit pixels (0xAARRGGBB) of Icon drawn at Size on a background of Background.
std::vector<uint32_t> Drawn(HICON Icon, int Size, uint32_t Background) {
    BITMAPINFO Info{};
    Info.bmiHeader = {sizeof(BITMAPINFOHEADER), Size, -Size, 1, 32, BI_RGB};
    void* Bits = nullptr;
    HDC Dc = ::CreateCompatibleDC(nullptr);
    HBITMAP Bitmap = ::CreateDIBSection(Dc, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    std::vector<uint32_t> Pixels;
    if (Bitmap && Bits) {
        HGDIOBJ Old = ::SelectObject(Dc, Bitmap);
        auto* Target = static_cast<uint32_t*>(Bits);
        std::fill(Target, Target + Size * Size, Background);
        ::DrawIconEx(Dc, 0, 0, Icon, Size, Size, 0, nullptr, DI_NORMAL);
        ::GdiFlush();
        Pixels.assign(Target, Target + Size * Size);
        ::SelectObject(Dc, Old);
    }
    if (Bitmap)
        ::DeleteObject(Bitmap);
    ::DeleteDC(Dc);
    return Pixels;
}

int Red(uint32_t P) {
    return int(P >> 16 & 0xFF);
}
int Green(uint32_t P) {
    return int(P >> 8 & 0xFF);
}
int Blue(uint32_t P) {
    return int(P & 0xFF);
}

TEST(ProgramIcon, EverySizeLoadsAndShowsThePebbleWithItsMark) {
    TModule Exe;
    Exe.Handle =
        ::LoadLibraryExW(UninstallerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(Exe.Handle) << "cannot open the program's resources";
    HRSRC Group = ::FindResourceW(Exe.Handle, L"MAINICON", RT_GROUP_ICON);
    ASSERT_TRUE(Group);
    const auto* Header = static_cast<const TGroupIconHeader*>(::LockResource(::LoadResource(Exe.Handle, Group)));
    ASSERT_TRUE(Header);
    ASSERT_GE(::SizeofResource(Exe.Handle, Group), sizeof(TGroupIconHeader) + Header->Count * sizeof(TGroupIconEntry));
    const auto* Entries = reinterpret_cast<const TGroupIconEntry*>(Header + 1);

    std::set<int> Sizes;
    const uint32_t Background = 0xFFFF0000;  // opaque red: neither the pebble's blue nor the mark's white
    for (WORD I = 0; I < Header->Count; ++I) {
        const int Size = Entries[I].Width ? Entries[I].Width : 256;
        SCOPED_TRACE(testing::Message() << Size << " px");
        Sizes.insert(Size);
        EXPECT_EQ(Entries[I].BitCount, 32);
        HRSRC Image = ::FindResourceW(Exe.Handle, MAKEINTRESOURCEW(Entries[I].Id), RT_ICON);
        ASSERT_TRUE(Image);
        auto* Data = static_cast<BYTE*>(::LockResource(::LoadResource(Exe.Handle, Image)));
        ASSERT_TRUE(Data);
        HICON Icon = ::CreateIconFromResourceEx(Data, ::SizeofResource(Exe.Handle, Image), TRUE, 0x00030000, Size, Size,
                                                LR_DEFAULTCOLOR);
        ASSERT_TRUE(Icon) << "the image does not load";
        ICONINFO Parts{};
        ASSERT_TRUE(::GetIconInfo(Icon, &Parts));
        BITMAP Colour{};
        ::GetObjectW(Parts.hbmColor ? Parts.hbmColor : Parts.hbmMask, sizeof Colour, &Colour);
        EXPECT_EQ(Colour.bmWidth, Size);
        for (HBITMAP Bitmap : {Parts.hbmColor, Parts.hbmMask})
            if (Bitmap)
                ::DeleteObject(Bitmap);

        const std::vector<uint32_t> Pixels = Drawn(Icon, Size, Background);
        ::DestroyIcon(Icon);
        ASSERT_EQ(Pixels.size(), size_t(Size * Size));
        auto At = [&](int X, int Y) { return Pixels[size_t(Y) * size_t(Size) + size_t(X)]; };
        EXPECT_EQ(At(0, 0) & 0xFFFFFF, Background & 0xFFFFFF) << "the corner shows what is under the icon";
        EXPECT_EQ(At(Size - 1, Size - 1) & 0xFFFFFF, Background & 0xFFFFFF);
        const uint32_t Body = At(Size / 2, Size * 35 / 100);
        EXPECT_GT(Blue(Body), 150);
        EXPECT_GT(Blue(Body), Red(Body) + 60) << "the upper pebble is blue";
        const uint32_t Mark = At(Size / 2, Size * 53 / 100);
        EXPECT_GT(Red(Mark), 230);
        EXPECT_GT(Green(Mark), 230);
        EXPECT_GT(Blue(Mark), 230) << "the mark across the middle is white";
    }
    EXPECT_EQ(Sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));

    // The window's and the taskbar's icons: the system picks its sizes from the group.
    for (int Size : {16, 32}) {
        HANDLE Icon = ::LoadImageW(Exe.Handle, L"MAINICON", IMAGE_ICON, Size, Size, LR_DEFAULTCOLOR);
        EXPECT_TRUE(Icon) << Size << " px";
        if (Icon)
            ::DestroyIcon(static_cast<HICON>(Icon));
    }
}

}  // namespace
