// Application identity registration: the Start-menu shortcut with its AppUserModelID property, the identity
// key and the icon file, per user and per machine, and the refusals and failures of both directions. Every test
// uses its own identity ("com.tavtests.<test>") and application name, and removes their traces first and last;
// the expected places are worked out here from the known folders, independently of the unit.
#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KnownFolders.h"
#include "Platform.Forms.h"
#include "Platform.Handles.h"
#include "Platform.SysUtils.h"
#include "Tav.Windows.h"
#include "Tav.WindowsRT.AppRegistration.h"
#include "Tav.WindowsRT.h"

using namespace Tav::WindowsRT;
using namespace Tav::WindowsRT::AppRegistration;
using Platform::SysUtils::DirectoryExists;
using Platform::SysUtils::EInOutError;
using Platform::SysUtils::Exception;
using Platform::SysUtils::FileExists;

namespace {

// Each char is copied into one wchar_t with no code page conversion. That is enough for ASCII text
// such as the test name that SetUp passes in.
std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

using TestSupport::KnownFolder;

// True selects the per-machine hive and false the per-user one, as everywhere in these tests.
// Writing below HKEY_LOCAL_MACHINE normally needs administrator rights, so the per-machine tests
// depend on how the test program was started.
HKEY Hive(bool global) {
    return global ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}
// The identity is appended unchecked, so a backslash in it gives a nested key.
// IdentityThatIsNotOneNameIsRefused relies on this to build its victim key.
std::wstring IdentityBelowHive(const std::wstring& id) {
    return L"Software\\Classes\\AppUserModelId\\" + id;
}

// Any failure to open the key counts as missing, a refused access included.
bool RawKeyExists(bool global, const std::wstring& below) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(Hive(global), below.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// RegCreateKeyExW also creates missing keys on the way, so asking for Key() + "\Sub" makes the
// identity key as well. A failed ASSERT leaves only this helper, and the calling test goes on.
void RawCreateKey(bool global, const std::wstring& below) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(Hive(global), below.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

// The size is in bytes and must count the terminating null: "C:\old.ico" has 10 characters, so (10
// + 1) * 2 = 22 bytes. RegSetKeyValueW creates the key when it is missing, so a test can plant a
// value before anything is registered.
void RawSetString(bool global, const std::wstring& below, const wchar_t* name, const std::wstring& value) {
    ASSERT_EQ(::RegSetKeyValueW(Hive(global), below.c_str(), name, REG_SZ, value.c_str(),
                                DWORD((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void RawSetDword(bool global, const std::wstring& below, const wchar_t* name, DWORD value) {
    ASSERT_EQ(::RegSetKeyValueW(Hive(global), below.c_str(), name, REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
}

// Returns nullopt when the value is missing, is not a REG_SZ or does not fit the buffer of 2048
// characters. RegGetValueW makes sure that the text is null-terminated, so the buffer can be
// turned into a string directly.
std::optional<std::wstring> RawString(bool global, const std::wstring& below, const wchar_t* name) {
    wchar_t buffer[2048];
    DWORD size = sizeof(buffer);
    if (::RegGetValueW(Hive(global), below.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

// The optional keeps a missing value apart from a stored 0, which the ShowInSettings checks need.
std::optional<DWORD> RawDword(bool global, const std::wstring& below, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (::RegGetValueW(Hive(global), below.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Binary mode keeps line ends as they are. The stream closes on return, so the code under test can
// open or replace the file straight away.
void WriteFile(const std::wstring& fileName, const std::string& content) {
    std::ofstream out(fileName.c_str(), std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that cannot be opened gives an empty string, so callers notice it by checking the size.
std::string ReadFile(const std::wstring& fileName) {
    std::ifstream in(fileName.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a shortcut file holds, read back through the shell link object.
struct TShortcut {
    // Stays false when the link object cannot be created, the file does not load or the property
    // store is not available. The other fields then keep their defaults.
    bool Loaded = false;
    std::wstring Target, Arguments, Description, WorkingDirectory, IconFile;
    // Starts at -1 so that an index that was not read cannot pass for the usual 0.
    int IconIndex = -1;
    // nullopt where the system's shell link cannot read properties back (Wine keeps none).
    std::optional<std::wstring> AppUserModelID;
};

// The calling thread normally needs COM initialised, because otherwise CoCreateInstance fails and
// the result comes back with Loaded false. Failures are reported through the returned fields, so
// the caller has to check them.
TShortcut ReadShortcut(const std::wstring& fileName) {
    TShortcut result;
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return result;
    IPersistFile* file = nullptr;
    IPropertyStore* store = nullptr;
    // The steps run in this order and stop at the first failure. A pointer that was not reached
    // stays null, which the releases at the end test for.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(fileName.c_str(), STGM_READ)) &&
        SUCCEEDED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store)))) {
        // Set before the fields are read: a getter that fails later shows up as "<failed>" in its
        // own field, not as a link that did not load.
        result.Loaded = true;
        wchar_t text[MAX_PATH * 4];
        // The getter is the argument, so it has already filled text by the time this lambda copies
        // the buffer. The marker "<failed>" makes a comparison with a real path or argument fail
        // visibly.
        auto take = [&](HRESULT hr) { return SUCCEEDED(hr) ? std::wstring(text) : std::wstring(L"<failed>"); };
        // The buffer is shared by all the getters. Emptying it before each call keeps the previous
        // field's text from showing up when a getter succeeds without writing anything.
        text[0] = 0;
        // SLGP_RAWPATH asks for the path as it is stored, without expanding environment variables.
        result.Target = take(link->GetPath(text, MAX_PATH * 4, nullptr, SLGP_RAWPATH));
        text[0] = 0;
        result.Arguments = take(link->GetArguments(text, MAX_PATH * 4));
        text[0] = 0;
        result.Description = take(link->GetDescription(text, MAX_PATH * 4));
        text[0] = 0;
        result.WorkingDirectory = take(link->GetWorkingDirectory(text, MAX_PATH * 4));
        text[0] = 0;
        result.IconFile = take(link->GetIconLocation(text, MAX_PATH * 4, &result.IconIndex));
        PROPVARIANT value;
        ::PropVariantInit(&value);
        const HRESULT hr = store->GetValue(PKEY_AppUserModel_ID, &value);
        if (SUCCEEDED(hr))
            result.AppUserModelID = value.vt == VT_LPWSTR ? std::wstring(value.pwszVal) : std::wstring(L"<none>");
        else if (hr != E_NOTIMPL)
            result.AppUserModelID = L"<failed>";
        ::PropVariantClear(&value);
    }
    // Each successful QueryInterface added a reference of its own, so each pointer is released
    // separately, and the link itself last.
    if (store)
        store->Release();
    if (file)
        file->Release();
    link->Release();
    return result;
}

// The shortcut loads as a link to the executable and, where the system can read it back, carries the identity.
void ExpectIdentity(const TShortcut& link, const std::wstring& id) {
    EXPECT_TRUE(link.Loaded);
    EXPECT_FALSE(link.Target.empty());
    if (link.AppUserModelID) {
        EXPECT_EQ(*link.AppUserModelID, id);
    }
}

// Opens a file without any sharing, so that deleting it fails while the guard lives.
class TFileLock {
public:
    // OPEN_EXISTING means that the file must already be there. A share mode of 0 also makes the
    // opening fail while another handle has the file open for reading or writing.
    explicit TFileLock(const std::wstring& fileName)
        : FFile(::CreateFileW(fileName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    // Tests assert this before they provoke a failure: without the handle the deletion would
    // succeed, and the test would fail for a misleading reason.
    bool Locked() const { return bool(FFile); }

private:
    Platform::Handles::UniqueFile FFile;
};

// --- Small pieces ------------------------------------------------------------------------------------------------

TEST(WinBooleanTest, ConvertsWithTheDefaultForWinDefault) {
    EXPECT_TRUE(ToBoolean(TWinBoolean::WinDefault, true));
    EXPECT_FALSE(ToBoolean(TWinBoolean::WinDefault, false));
    // With an explicit value the fallback must make no difference, so both fallbacks are tried.
    for (const bool fallback : {false, true}) {
        EXPECT_TRUE(ToBoolean(TWinBoolean::WinTrue, fallback));
        EXPECT_FALSE(ToBoolean(TWinBoolean::WinFalse, fallback));
    }
}

TEST(IconLocationTest, SplitsTheIndexOffTheFileName) {
    struct Case {
        const wchar_t* Location;
        const wchar_t* File;
        int Index;
    };
    // The text after the last comma decides. In "C:\One,5\app.exe" that is "5\app.exe", which is
    // no integer, so the whole text stays the file name with index 0. In "C:\Apps\a,b.exe,1" it is
    // "1", and the earlier comma remains in the name.
    const Case cases[] = {
        {L"C:\\Apps\\app.exe,2", L"C:\\Apps\\app.exe", 2},
        {L"C:\\Apps\\app.exe, - 3 ", L"C:\\Apps\\app.exe", -3},  // blanks removed
        {L"app.dll,7", L"app.dll", 7},
        {L"C:\\Apps\\app.exe", L"C:\\Apps\\app.exe", 0},
        {L"C:\\Apps\\app.exe,x1", L"C:\\Apps\\app.exe,x1", 0},  // no integer
        {L"C:\\Apps\\app.exe,", L"C:\\Apps\\app.exe,", 0},      // nothing after the comma
        {L"C:\\One,5\\app.exe", L"C:\\One,5\\app.exe", 0},      // the comma is in a folder name
        {L"C:\\Apps\\a,b.exe,1", L"C:\\Apps\\a,b.exe", 1},      // the last comma counts
        {L"", L"", 0},
    };
    for (const Case& c : cases) {
        std::wstring file;
        // Starts at a value that no row expects, so the rows with index 0 also prove that the
        // function writes the index.
        int index = -1;
        ParseIconLocation(c.Location, file, index);
        EXPECT_EQ(file, c.File) << c.Location;
        EXPECT_EQ(index, c.Index) << c.Location;
    }

    // A file that exists is taken whole, even when its name looks like "file,index".
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends the path with a backslash, so the name can follow directly. Without the
    // check for an existing file this name would split into "tavtests icon" and 4.
    const std::wstring existing = std::wstring(temp) + L"tavtests icon,4";
    WriteFile(existing, "x");
    std::wstring file;
    int index = -1;
    ParseIconLocation(existing, file, index);
    EXPECT_EQ(file, existing);
    EXPECT_EQ(index, 0);
    ::DeleteFileW(existing.c_str());
}

TEST(IconFileTest, GivesAnIconWithoutAlphaItsTransparencyFromTheMask) {
    // 16x16, colour without alpha channel; the mask makes the left half transparent.
    BITMAPINFO info{};
    // A positive height means rows stored from the bottom up. All rows of this picture are the
    // same, so the checks below do not depend on the row order.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, 16, 1, 32, BI_RGB};
    // This memory belongs to the DIB section and is valid only as long as the color bitmap exists.
    void* bits = nullptr;
    Platform::Handles::UniqueGdiObject color(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(color);
    // The top byte is the alpha value. It is 0 in all 16 * 16 = 256 pixels, so the colour data
    // alone cannot tell which pixels are opaque.
    for (int i = 0; i < 256; ++i)
        static_cast<uint32_t*>(bits)[i] = 0x00112233;
    // CreateBitmap expects rows padded to 16 bits. At one bit per pixel, a row of 16 pixels takes
    // exactly 2 bytes.
    uint8_t maskRows[16 * 2];
    for (int row = 0; row < 16; ++row) {
        // The highest bit is the leftmost pixel, and a set bit in an icon's mask means
        // transparent.
        maskRows[row * 2] = 0xFF;  // x 0..7 transparent
        maskRows[row * 2 + 1] = 0x00;
    }
    Platform::Handles::UniqueGdiObject mask(::CreateBitmap(16, 16, 1, 1, maskRows));
    // TRUE makes it an icon and not a cursor, so the two hotspot values are ignored.
    // CreateIconIndirect copies both bitmaps, which therefore stay owned by their own handles
    // here.
    ICONINFO iconInfo{TRUE, 0, 0, static_cast<HBITMAP>(mask.get()), static_cast<HBITMAP>(color.get())};
    Platform::Handles::UniqueIcon icon(::CreateIconIndirect(&iconInfo));
    ASSERT_TRUE(icon);

    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring fileName = std::wstring(temp) + L"tavtests-noalpha.ico";
    ASSERT_TRUE(SaveIconToFile(icon.get(), fileName));
    // The whole file is read and then deleted before the checks, so a failed assertion below
    // leaves nothing in the temporary folder.
    const std::string data = ReadFile(fileName);
    ::DeleteFileW(fileName.c_str());

    // File header 6, directory entry 16, bitmap header 40, colour 16 * 16 * 4 = 1024 and mask 16 *
    // 4 = 64, since mask rows are padded to 4 bytes: 1150 bytes in all. This must be an ASSERT
    // because the reads below index into the data.
    ASSERT_EQ(data.size(), size_t(6 + 16 + 40 + 16 * 16 * 4 + 16 * 4));
    // Reads little-endian numbers. The casts to uint8_t keep bytes from 0x80 upwards from being
    // sign-extended.
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    EXPECT_EQ(u16(2), 1);             // icon
    EXPECT_EQ(u16(4), 1);             // one image
    EXPECT_EQ(uint8_t(data[6]), 16);  // width
    EXPECT_EQ(u16(6 + 6), 32);        // bits per pixel
    // The image follows the 6 + 16 = 22 bytes of header and directory entry, so its size is 1150 -
    // 22 = 1128.
    EXPECT_EQ(u32(6 + 8), uint32_t(data.size() - 22));
    EXPECT_EQ(u32(6 + 12), 22u);          // image offset
    EXPECT_EQ(int32_t(u32(22 + 8)), 32);  // colour and mask heights together
    const size_t pixels = 22 + 40;
    // Column 0 lies in the masked half and keeps alpha 0. Column 15 lies outside it and must have
    // been given alpha 0xFF, with its colour unchanged.
    EXPECT_EQ(u32(pixels + 0 * 4), 0x00112233u);   // transparent
    EXPECT_EQ(u32(pixels + 15 * 4), 0xFF112233u);  // opaque

    // And the file is an icon the system can load again.
    const std::wstring again = std::wstring(temp) + L"tavtests-again.ico";
    ASSERT_TRUE(SaveIconToFile(icon.get(), again));
    // A size of 0 without LR_DEFAULTSIZE loads the image at its own size.
    Platform::Handles::UniqueIcon loaded(
        static_cast<HICON>(::LoadImageW(nullptr, again.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)));
    EXPECT_TRUE(loaded);
    ::DeleteFileW(again.c_str());
}

TEST(AppRegistrationDefaultsTest, StartWithBothPlacesAndAnIconFromTheExecutable) {
    TAppRegistration registration;
    EXPECT_EQ(registration.RegistrationOptions(),
              (TRegistrationOptions{TRegistrationOption::StartMenu, TRegistrationOption::Registry}));
    EXPECT_TRUE(registration.WantsAppIconPath());
    EXPECT_EQ(registration.AppShowInSettings(), TWinBoolean::WinDefault);
    EXPECT_EQ(registration.IdentityKeyPath(false), L"");  // no identity yet

    registration.SetAppExecutable(L"C:\\Program Files\\Pebble\\Pebble App.exe");
    // Until a name is set, the executable's file name stands in for it, extension included.
    EXPECT_EQ(registration.AppName(), L"Pebble App.exe");
    registration.SetAppName(L"Pebble");
    EXPECT_EQ(registration.AppName(), L"Pebble");
    // No such executable, so there is no icon to save.
    registration.SetAppUserModelID(L"com.tavtests.defaults");
    // The identity is set by now, so the empty results come from the missing executable and not
    // from a missing identity.
    EXPECT_FALSE(registration.GetAppIcon());
    EXPECT_EQ(registration.AppIconPath(), L"");
}

TEST(CurrentAppTest, DescribesTheRunningProgram) {
    TCurrentAppRegistration& app = CurrentApp();
    // Both calls must give the same object, since the identity it describes belongs to the whole
    // process.
    EXPECT_EQ(&app, &CurrentApp());
    const std::wstring module = Platform::SysUtils::GetModuleName();
    EXPECT_EQ(app.AppExecutable(), module);
    app.SetAppExecutable(L"C:\\elsewhere.exe");  // read-only: ignored
    EXPECT_EQ(app.AppExecutable(), module);
    EXPECT_EQ(app.AppName(), Platform::SysUtils::ExtractFileName(module));

    // The identity is the process's own; before one is set it is the executable's file name.
    PWSTR explicitId = nullptr;
    // The answer is kept in a bool because the string is freed right after. The default name can
    // only be checked when nothing in this process has set an identity before.
    const bool hadOne = SUCCEEDED(::GetCurrentProcessExplicitAppUserModelID(&explicitId)) && explicitId;
    ::CoTaskMemFree(explicitId);
    if (!hadOne) {
        EXPECT_EQ(app.AppUserModelID(), Platform::SysUtils::ExtractFileName(module));
    }
    app.SetAppUserModelID(L"com.tavtests.currentapp");
    // The earlier string is already freed. Without the reset, a call that fails without writing
    // the pointer would lead to a second free of the same memory below.
    explicitId = nullptr;
    if (SUCCEEDED(::GetCurrentProcessExplicitAppUserModelID(&explicitId)) && explicitId) {
        EXPECT_EQ(app.AppUserModelID(), L"com.tavtests.currentapp");
    }
    ::CoTaskMemFree(explicitId);

    // Its icon is a copy of the application's: a handle of its own with the same picture size.
    const HICON own = Platform::Forms::Application().Icon().Handle();
    ASSERT_TRUE(own);
    const auto icon = app.GetAppIcon();
    ASSERT_TRUE(icon);
    // With a handle of its own, the copy can be destroyed without taking the application's icon
    // with it.
    EXPECT_NE(icon.get(), own);
    ICONINFO ownInfo{}, copyInfo{};
    ASSERT_TRUE(::GetIconInfo(own, &ownInfo));
    ASSERT_TRUE(::GetIconInfo(icon.get(), &copyInfo));
    BITMAP ownBits{}, copyBits{};
    ::GetObjectW(ownInfo.hbmColor, sizeof ownBits, &ownBits);
    ::GetObjectW(copyInfo.hbmColor, sizeof copyBits, &copyBits);
    EXPECT_EQ(copyBits.bmWidth, ownBits.bmWidth);
    EXPECT_EQ(copyBits.bmHeight, ownBits.bmHeight);
    // GetIconInfo creates new bitmaps that the caller must delete. The colour bitmap is null for a
    // black and white icon, hence the test in the loop.
    for (HBITMAP bitmap : {ownInfo.hbmColor, ownInfo.hbmMask, copyInfo.hbmColor, copyInfo.hbmMask})
        if (bitmap)
            ::DeleteObject(bitmap);
}

// --- Registration in the real places -----------------------------------------------------------------------------

class AppRegistrationTest : public ::testing::Test {
protected:
    // The order matters: Cleanup builds its paths from Id and AppName, so both must be set before
    // it runs. Calling it here removes what an interrupted earlier run left behind.
    void SetUp() override {
        Name = Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Id = L"com.tavtests." + Name;
        AppName = L"TavTests " + Name;
        // A program that carries an icon everywhere, so that there is one to save.
        Executable = Tav::Windows::SystemFolder() + L"\\notepad.exe";
        ASSERT_TRUE(FileExists(Executable));
        Cleanup();
        Registration.SetAppUserModelID(Id);
        Registration.SetAppName(AppName);
        Registration.SetAppExecutable(Executable);
    }
    void TearDown() override { Cleanup(); }

    // Results are ignored because most of these entries are normally absent. The attributes are
    // reset first since DeleteFileW refuses a read-only file, and both scopes are cleared
    // whichever one the test used.
    void Cleanup() {
        for (const bool global : {false, true}) {
            ::RegDeleteTreeW(Hive(global), IdentityBelowHive(Id).c_str());
            ::RegDeleteKeyW(Hive(global), IdentityBelowHive(Id).c_str());
            ::SetFileAttributesW(Shortcut(global).c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(Shortcut(global).c_str());
        }
        ::SetFileAttributesW(IconFile().c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(IconFile().c_str());
        // An entry may be a file or a folder, so both deletions are tried and the unsuitable one
        // simply fails. RemoveDirectoryW removes only an empty folder.
        for (const std::wstring& extra : Extra) {
            ::DeleteFileW(extra.c_str());
            ::RemoveDirectoryW(extra.c_str());
        }
    }

    // The default name comes from the fixture's AppName and not from Registration. A test that
    // changes the registered name must pass the file name it expects.
    std::wstring Shortcut(bool global, const std::wstring& fileName = L"") const {
        return KnownFolder(global ? FOLDERID_CommonPrograms : FOLDERID_Programs) + L"\\" +
               (fileName.empty() ? AppName + L".lnk" : fileName);
    }
    // The path depends on the identity alone, so the per-user and per-machine registrations share
    // one icon file.
    std::wstring IconFile() const {
        return KnownFolder(FOLDERID_LocalAppData) + L"\\Microsoft\\Windows\\Notifications\\ActionCenter\\" + Id +
               L".ico";
    }
    std::wstring Key() const { return IdentityBelowHive(Id); }

    // The message must match exactly. Only the library's Exception is caught, so an error of
    // another type leaves the helper and fails the test.
    void ExpectRaises(const std::function<void()>& action, const wchar_t* message) {
        try {
            action();
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }

    // Expects the caller to have set the launch arguments and description compared below, and to
    // have registered in this one scope only, as the opposite scope must report false.
    void ExpectRegisteredIn(bool global) {
        SCOPED_TRACE(global ? "per machine" : "per user");
        EXPECT_EQ(Registration.ShortcutPath(global), Shortcut(global));
        EXPECT_EQ(Registration.IdentityKeyPath(global),
                  (global ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\") + Key());
        EXPECT_EQ(Registration.IconFilePath(), IconFile());
        EXPECT_TRUE(Registration.Registered(global));
        EXPECT_FALSE(Registration.Registered(!global));
        EXPECT_TRUE(Registration.RegisteredAny());

        const TShortcut link = ReadShortcut(Shortcut(global));
        // Leaves only this helper when the link does not load, so the registry and icon checks are
        // then skipped while the test itself continues.
        ASSERT_TRUE(link.Loaded);
        ExpectIdentity(link, Id);
        EXPECT_EQ(link.Target, Executable);
        EXPECT_EQ(link.WorkingDirectory, Platform::SysUtils::ExtractFileDir(Executable));
        EXPECT_EQ(link.Arguments, L"--from-start-menu");
        EXPECT_EQ(link.Description, L"Notes that stay");
        EXPECT_EQ(link.IconFile, IconFile());
        EXPECT_EQ(link.IconIndex, 0);

        EXPECT_EQ(RawString(global, Key(), L"DisplayName"), AppName);
        EXPECT_EQ(RawString(global, Key(), L"IconUri"), IconFile());
        // The default setting must write no value at all, which is different from writing 0.
        EXPECT_EQ(RawDword(global, Key(), L"ShowInSettings"), std::nullopt);

        // The icon file is the executable's icon, loadable at its size.
        ASSERT_TRUE(FileExists(IconFile()));
        Platform::Handles::UniqueIcon loaded(
            static_cast<HICON>(::LoadImageW(nullptr, IconFile().c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)));
        EXPECT_TRUE(loaded);
    }

    // Checks the shared icon file as well, so it holds only when the other scope is not registered
    // either.
    void ExpectGone(bool global) {
        EXPECT_FALSE(FileExists(Shortcut(global)));
        EXPECT_FALSE(RawKeyExists(global, Key()));
        EXPECT_FALSE(FileExists(IconFile()));
        EXPECT_FALSE(Registration.Registered(global));
    }

    std::wstring Name, Id, AppName, Executable;
    std::vector<std::wstring> Extra;  // further files or folders a test made
    // The framework builds a new fixture object for each test, so options set in one test do not
    // reach the next.
    TAppRegistration Registration;
};

TEST_F(AppRegistrationTest, RegistersAndUnregistersPerUser) {
    Registration.SetAppLaunchArguments(L"--from-start-menu");
    Registration.SetAppDescription(L"Notes that stay");
    Registration.RegisterApp(false);
    ExpectRegisteredIn(false);

    Registration.UnRegisterApp(false);
    ExpectGone(false);
    EXPECT_FALSE(Registration.RegisteredAny());
}

TEST_F(AppRegistrationTest, RegistersAndUnregistersPerMachine) {
    Registration.SetAppLaunchArguments(L"--from-start-menu");
    Registration.SetAppDescription(L"Notes that stay");
    Registration.RegisterApp(true);
    ExpectRegisteredIn(true);

    // UnRegisterAll is given no scope, so it has to find the per-machine registration by itself.
    Registration.UnRegisterAll();
    ExpectGone(true);
    EXPECT_FALSE(Registration.RegisteredAny());
}

TEST_F(AppRegistrationTest, RegistersOnAThreadWithoutComAndLeavesComAsItFoundIt) {
    bool registered = false;
    HRESULT comAfterwards = E_FAIL;
    std::thread worker([&] {
        // An exception that leaves a thread function ends the whole program, so a failure is
        // caught here and shows as registered staying false.
        try {
            Registration.RegisterApp(false);
            registered = true;
        } catch (const Exception&) {
        }
        // S_OK: the registration did not leave COM initialised on this thread.
        comAfterwards = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE, for COM that was already initialised, is a success too and also needs its
        // matching CoUninitialize.
        if (SUCCEEDED(comAfterwards))
            ::CoUninitialize();
    });
    // After the join both results can be read without further synchronisation.
    worker.join();
    EXPECT_TRUE(registered);
    EXPECT_EQ(comAfterwards, S_OK);
    ExpectIdentity(ReadShortcut(Shortcut(false)), Id);
}

TEST_F(AppRegistrationTest, ReplacesAnExistingShortcutFile) {
    // Plants a plain text file exactly where the shortcut belongs, so registering has to overwrite
    // it instead of loading it.
    WriteFile(Shortcut(false), "not a shortcut");
    Registration.RegisterApp(false);
    ExpectIdentity(ReadShortcut(Shortcut(false)), Id);
}

TEST_F(AppRegistrationTest, UnRegisterAllWithNothingRegisteredDoesNothing) {
    EXPECT_NO_THROW(Registration.UnRegisterAll());
    for (const bool global : {false, true}) {
        EXPECT_FALSE(RawKeyExists(global, Key()));
        EXPECT_FALSE(FileExists(Shortcut(global)));
    }
}

TEST_F(AppRegistrationTest, UnRegisterAllRemovesALoneIdentityKey) {
    for (const bool global : {false, true}) {
        // Creates the identity key together with a subkey. RegDeleteKeyW cannot delete a key that
        // has subkeys, so the removal must take the whole tree.
        RawCreateKey(global, Key() + L"\\Sub");
        // The key without its shortcut does not count as registered, yet UnRegisterAll must still
        // remove it.
        EXPECT_FALSE(Registration.Registered(global));
    }
    EXPECT_NO_THROW(Registration.UnRegisterAll());
    EXPECT_FALSE(RawKeyExists(false, Key()));
    EXPECT_FALSE(RawKeyExists(true, Key()));
}

TEST_F(AppRegistrationTest, UnRegisterAllRemovesALoneShortcut) {
    Registration.SetRegistrationOptions({TRegistrationOption::StartMenu});
    Registration.RegisterApp(true);
    ASSERT_TRUE(FileExists(Shortcut(true)));
    EXPECT_FALSE(RawKeyExists(true, Key()));
    // Registered asks for the shortcut and the key together, even when the options chose only one
    // of them.
    EXPECT_FALSE(Registration.Registered(true));

    Registration.UnRegisterAll();
    EXPECT_FALSE(FileExists(Shortcut(true)));
    EXPECT_FALSE(FileExists(IconFile()));
}

TEST_F(AppRegistrationTest, RegistryOnlyWritesNoShortcut) {
    Registration.SetRegistrationOptions({TRegistrationOption::Registry});
    Registration.RegisterApp(false);
    EXPECT_TRUE(RawKeyExists(false, Key()));
    EXPECT_FALSE(FileExists(Shortcut(false)));
    EXPECT_FALSE(Registration.Registered(false));
}

TEST_F(AppRegistrationTest, EmptyIdentityRaisesBeforeTouchingAnything) {
    // The first registration leaves a shortcut under the application name. Its path does not
    // contain the identity, so it is still found once the identity is emptied.
    Registration.SetRegistrationOptions({TRegistrationOption::StartMenu});
    Registration.RegisterApp(false);
    ASSERT_TRUE(FileExists(Shortcut(false)));

    Registration.SetAppUserModelID(L"");
    Registration.SetRegistrationOptions({TRegistrationOption::StartMenu, TRegistrationOption::Registry});
    ExpectRaises([&] { Registration.RegisterApp(false); }, L"App User Model ID is empty.");
    ExpectRaises([&] { Registration.UnRegisterApp(false); }, L"App User Model ID is empty.");
    // The shortcut is there, so this scope counts as registered in part and is unregistered: that refuses too.
    ExpectRaises([&] { Registration.UnRegisterAll(); }, L"App User Model ID is empty.");
    EXPECT_FALSE(Registration.Registered(false));
    // The refusal has to come before the first deletion, so the shortcut and the icon from the
    // first registration are both still there.
    EXPECT_TRUE(FileExists(Shortcut(false)));
    EXPECT_TRUE(FileExists(IconFile()));
}

TEST_F(AppRegistrationTest, IdentityThatIsNotOneNameIsRefused) {
    // A key below the identity's parent that a path built from such an identity would reach.
    const std::wstring victim = Id + L"\\child";
    RawCreateKey(false, IdentityBelowHive(victim));
    // The last entry needs its explicit length of 2, since a plain literal would end at the null
    // character. A registry call would stop there too and reach the key of Id itself.
    const std::wstring identities[] = {victim, L"..\\" + Id, Id + L"/x", L"   ", Id + std::wstring(L"\0x", 2)};
    for (const std::wstring& identity : identities) {
        SCOPED_TRACE(Platform::SysUtils::WideToUtf8(identity));
        Registration.SetAppUserModelID(identity);
        // Unregistering is tried first, as it is the direction that could delete the victim key.
        ExpectRaises([&] { Registration.UnRegisterApp(false); }, L"App User Model ID is not valid.");
        ExpectRaises([&] { Registration.RegisterApp(false); }, L"App User Model ID is not valid.");
        EXPECT_FALSE(Registration.Registered(false));
    }
    EXPECT_TRUE(RawKeyExists(false, IdentityBelowHive(victim)));
    EXPECT_FALSE(FileExists(Shortcut(false)));
    // The icon file is never placed outside its folder.
    Registration.SetAppUserModelID(L"..\\" + Id);
    EXPECT_EQ(Registration.IconFilePath(), L"");
    EXPECT_EQ(Registration.AppIconPath(), L"");
}

TEST_F(AppRegistrationTest, ShortcutNameReplacesCharactersThatFileNamesCannotHold) {
    const std::pair<std::wstring, std::wstring> names[] = {
        {AppName + L" A:B", AppName + L" A_B.lnk"},
        {AppName + L" <x>|\"y\"?*\\z", AppName + L" _x___y____z.lnk"},
        {AppName + L" AC/DC", AppName + L" AC_DC.lnk"},
    };
    for (const auto& [name, fileName] : names) {
        Registration.SetAppName(name);
        EXPECT_EQ(Registration.ShortcutPath(false), Shortcut(false, fileName));
        EXPECT_EQ(Registration.ShortcutPath(true), Shortcut(true, fileName));
    }

    Registration.SetAppName(AppName + L" A:B");
    // Noted before registering, so TearDown removes the file even when a check fails. Cleanup
    // itself knows only the default shortcut name.
    Extra.push_back(Shortcut(false, AppName + L" A_B.lnk"));
    Registration.RegisterApp(false);
    ExpectIdentity(ReadShortcut(Shortcut(false, AppName + L" A_B.lnk")), Id);
    // Only the file name is altered, and the key keeps the name as it was given.
    EXPECT_EQ(RawString(false, Key(), L"DisplayName"), AppName + L" A:B");
    Registration.UnRegisterApp(false);
    EXPECT_FALSE(FileExists(Shortcut(false, AppName + L" A_B.lnk")));
}

TEST_F(AppRegistrationTest, ShowInSettingsIsWrittenOnlyWhenChosen) {
    Registration.SetRegistrationOptions({TRegistrationOption::Registry});
    // 7 is a value that neither explicit choice writes. Finding it unchanged proves that
    // WinDefault leaves an existing value alone, neither overwriting nor deleting it.
    const std::pair<TWinBoolean, DWORD> cases[] = {
        {TWinBoolean::WinDefault, 7}, {TWinBoolean::WinTrue, 1}, {TWinBoolean::WinFalse, 0}};
    for (const auto& [setting, expected] : cases) {
        RawSetDword(false, Key(), L"ShowInSettings", 7);
        Registration.SetAppShowInSettings(setting);
        Registration.RegisterApp(false);
        EXPECT_EQ(RawDword(false, Key(), L"ShowInSettings"), expected) << int(setting);
    }
}

TEST_F(AppRegistrationTest, WithoutAnIconWantedDeletesIconUriAndSetsNoIconLocation) {
    // An old value is planted so that the test can tell deleting IconUri from merely not writing
    // it.
    RawSetString(false, Key(), L"IconUri", L"C:\\old.ico");
    Registration.SetWantsAppIconPath(false);
    Registration.RegisterApp(false);
    EXPECT_EQ(RawString(false, Key(), L"IconUri"), std::nullopt);
    EXPECT_EQ(RawString(false, Key(), L"DisplayName"), AppName);
    const TShortcut link = ReadShortcut(Shortcut(false));
    ASSERT_TRUE(link.Loaded);
    EXPECT_EQ(link.IconFile, L"");
    EXPECT_FALSE(FileExists(IconFile()));
}

TEST_F(AppRegistrationTest, UsesAGivenIconLocation) {
    // A file with an index: the shortcut takes both, the key only names existing files.
    Registration.SetAppIconPath(Executable + L",3");
    Registration.RegisterApp(false);
    TShortcut link = ReadShortcut(Shortcut(false));
    EXPECT_EQ(link.IconFile, Executable);
    EXPECT_EQ(link.IconIndex, 3);
    // "notepad.exe,3" is not the name of an existing file, so the key gets no IconUri although the
    // shortcut can use the location.
    EXPECT_EQ(RawString(false, Key(), L"IconUri"), std::nullopt);
    EXPECT_FALSE(FileExists(IconFile()));

    // The second registration goes over the first without unregistering, so the icon index must go
    // back from 3 to 0.
    Registration.SetAppIconPath(Executable);
    Registration.RegisterApp(false);
    link = ReadShortcut(Shortcut(false));
    EXPECT_EQ(link.IconFile, Executable);
    EXPECT_EQ(link.IconIndex, 0);
    EXPECT_EQ(RawString(false, Key(), L"IconUri"), Executable);
}

TEST_F(AppRegistrationTest, FailedShortcutStopsTheRegistration) {
    // A folder where the shortcut should go cannot be replaced by a file.
    ASSERT_TRUE(::CreateDirectoryW(Shortcut(false).c_str(), nullptr));
    Extra.push_back(Shortcut(false));
    ExpectRaises([&] { Registration.RegisterApp(false); }, L"Failed to register application in start menu.");
    // The shortcut is made before the key, so a failure there must leave the registry untouched.
    EXPECT_FALSE(RawKeyExists(false, Key()));
    EXPECT_TRUE(DirectoryExists(Shortcut(false)));
}

TEST_F(AppRegistrationTest, UnregisteringRemovesReadOnlyHiddenAndSystemFiles) {
    for (const bool global : {false, true}) {
        SCOPED_TRACE(global ? "per machine" : "per user");
        // The scopes are registered one after the other and not together, because ExpectGone also
        // wants the shared icon file to be gone.
        Registration.RegisterApp(global);
        const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        ASSERT_TRUE(::SetFileAttributesW(Shortcut(global).c_str(), attributes));
        ASSERT_TRUE(::SetFileAttributesW(IconFile().c_str(), attributes));
        EXPECT_NO_THROW(Registration.UnRegisterAll());
        ExpectGone(global);
    }
}

TEST_F(AppRegistrationTest, ShortcutThatCannotBeDeletedStopsTheUnregistration) {
    Registration.RegisterApp(false);
    {
        // The inner block ends the lock before the checks and before TearDown, which has to delete
        // this file.
        TFileLock lock(Shortcut(false));
        ASSERT_TRUE(lock.Locked());
        ExpectRaises([&] { Registration.UnRegisterApp(false); }, L"Failed to unregister application in start menu.");
    }
    EXPECT_TRUE(FileExists(Shortcut(false)));
    // The shortcut is removed first. When that fails, the key and the icon must stay, so the
    // registration remains complete and can be unregistered again.
    EXPECT_TRUE(RawKeyExists(false, Key()));
    EXPECT_TRUE(FileExists(IconFile()));
}

TEST_F(AppRegistrationTest, IconFileThatCannotBeDeletedRaisesTheFileSystemError) {
    Registration.RegisterApp(false);
    // The lock covers the rest of the test body and ends before TearDown deletes the icon.
    TFileLock lock(IconFile());
    ASSERT_TRUE(lock.Locked());
    try {
        Registration.UnRegisterApp(false);
        ADD_FAILURE() << "nothing raised";
    } catch (const EInOutError& e) {
        // The error must carry the system's code and name the file, unlike the fixed messages for
        // a failed shortcut.
        EXPECT_NE(e.ErrorCode, 0u);
        EXPECT_NE(e.Message().find(IconFile()), std::wstring::npos) << Platform::SysUtils::WideToUtf8(e.Message());
    }
    // The earlier steps ran.
    EXPECT_FALSE(FileExists(Shortcut(false)));
    // The icon goes last, so its failure comes after the shortcut and the key are gone, and
    // neither is put back.
    EXPECT_FALSE(RawKeyExists(false, Key()));
}

}  // namespace
