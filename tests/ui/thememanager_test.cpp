// The theme manager against the real appearance settings of the current user ("AppsUseLightTheme", the DWM
// "AccentColor"; each test saves and restores them): the dark-mode poll, the accent colour, the forced modes, the
// notifications to forms and listeners, the error report, and the window system's dark-mode switches.
// test-needs: appearance
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Orvex.Registry.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Utilities.h"
#include "Orvex.Windows.DarkmodeApi.h"
#include "Platform.Classes.h"
#include "Platform.Forms.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"
#include "Platform.Timers.h"
#include "Platform.TypInfo.h"
#include "MessagePump.h"
#include "ProcessStart.h"
#include "Tav.Windows.ThemeApi.h"

using namespace Orvex::ThemeManager;
using Orvex::Types::FXAnimateSelection;
using Orvex::Types::FXDarkSetting;
using Orvex::Utilities::AccentColorValue;
using Orvex::Utilities::AccentKey;
using Orvex::Utilities::AppsUseLightThemeValue;
using Orvex::Utilities::PersonalizeKey;
using Platform::Classes::TObject;
using Platform::Threads::ProcessMessagesUntil;

namespace {

using TestSupport::Patience;
using TestSupport::PumpFor;

// One registry value of the current user as it was before a test, put back afterwards (or removed again, with
// its key when the test created that).
class TSavedValue {
public:
    TSavedValue(std::wstring Key, std::wstring Name) : FKey(std::move(Key)), FName(std::move(Name)) {
        HKEY key = nullptr;
        FKeyExisted = RegOpenKeyExW(HKEY_CURRENT_USER, FKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (!FKeyExisted)
            return;
        DWORD size = 0;
        if (RegQueryValueExW(key, FName.c_str(), nullptr, &FType, nullptr, &size) == ERROR_SUCCESS) {
            FData.resize(size);
            if (RegQueryValueExW(key, FName.c_str(), nullptr, &FType, FData.data(), &size) == ERROR_SUCCESS)
                FExisted = true;
        }
        RegCloseKey(key);
    }
    ~TSavedValue() {
        if (FExisted) {
            RegSetKeyValueW(HKEY_CURRENT_USER, FKey.c_str(), FName.c_str(), FType, FData.data(), DWORD(FData.size()));
            return;
        }
        RegDeleteKeyValueW(HKEY_CURRENT_USER, FKey.c_str(), FName.c_str());
        if (!FKeyExisted)
            RegDeleteKeyW(HKEY_CURRENT_USER, FKey.c_str());  // only when empty of subkeys, as it was made here
    }

    void SetDword(DWORD Value) const {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, FKey.c_str(), FName.c_str(), REG_DWORD, &Value, sizeof(Value)),
                  ERROR_SUCCESS);
    }
    void SetString(const std::wstring& Value) const {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, FKey.c_str(), FName.c_str(), REG_SZ, Value.c_str(),
                                  DWORD((Value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    void Delete() const { RegDeleteKeyValueW(HKEY_CURRENT_USER, FKey.c_str(), FName.c_str()); }

private:
    std::wstring FKey;
    std::wstring FName;
    bool FKeyExisted = false;
    bool FExisted = false;
    DWORD FType = REG_NONE;
    std::vector<BYTE> FData;
};

// What an updated object saw when its update arrived.
struct TUpdate {
    std::wstring Who;
    bool UpdateChildren;
    bool DarkTheme;
    TColor Background;
};

void Record(std::vector<TUpdate>& Log, const std::wstring& Who, bool UpdateChildren) {
    Log.push_back({Who, UpdateChildren, ThemeManager().DarkTheme(), ThemeManager().SystemColor.BackGround()});
}

class TRecorder : public TObject, public IFXComponent {
public:
    TRecorder(std::wstring Name, std::vector<TUpdate>& Log) : FName(std::move(Name)), FLog(Log) {}
    void UpdateTheme(bool UpdateChildren) override { Record(FLog, FName, UpdateChildren); }

private:
    std::wstring FName;
    std::vector<TUpdate>& FLog;
};

// A framework form as the screen lists it; OnUpdate runs after the update is recorded.
class TThemedForm : public Platform::Forms::TForm, public IFXComponent {
public:
    TThemedForm(std::wstring Name, std::vector<TUpdate>& Log) : TForm(nullptr), FName(std::move(Name)), FLog(Log) {}
    void UpdateTheme(bool UpdateChildren) override {
        Record(FLog, FName, UpdateChildren);
        if (OnUpdate)
            OnUpdate();
    }
    std::function<void()> OnUpdate;

private:
    std::wstring FName;
    std::vector<TUpdate>& FLog;
};

// Every test starts with the system in light mode, with a known accent, and a fresh manager; nothing it shows
// blocks.
class ThemeManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application sends the exceptions of timers and queued calls to its exception handler.
        Platform::Forms::Application().Initialize();
        FreeThemeManager();
        LightTheme.SetDword(1);
        Accent.SetDword(0xFFD47800);
        FXThemeManagerDialogs dialogs;
        dialogs.ShowReport = [this](const FXExceptionReport& report) {
            Reports.push_back(report);
            if (ThrowFromReport)
                throw std::runtime_error("the dialog broke");
            return ReportAnswer;
        };
        dialogs.Confirm = [this](const std::wstring& title, const std::wstring& text, TMsgDlgButtons buttons) {
            Confirmations.push_back(title + L"|" + text);
            EXPECT_TRUE(buttons.Contains(Platform::UITypes::TMsgDlgBtn::mbYes));
            EXPECT_TRUE(buttons.Contains(Platform::UITypes::TMsgDlgBtn::mbNo));
            return ConfirmAnswer;
        };
        dialogs.ErrorBox = [this](const std::wstring& text) { ErrorBoxes.push_back(text); };
        dialogs.Halt = [this](int code) { Halts.push_back(code); };
        SetThemeManagerDialogs(dialogs);
        Orvex::Registry::SetRegistryMessageHook([this](const std::wstring& text) { RegistryMessages.push_back(text); });
    }
    void TearDown() override {
        if (ThemeManagerAssigned())
            ThemeManager().RemoveListener(&Listener);
        FreeThemeManager();
        SetThemeManagerDialogs({});
        Orvex::Registry::SetRegistryMessageHook(nullptr);
        EXPECT_TRUE(RegistryMessages.empty());  // polling a setting never opens a message box
    }

    // Pumps until the manager's theme is Dark.
    bool WaitForTheme(bool Dark) {
        return ProcessMessagesUntil([&] { return ThemeManager().DarkTheme() == Dark; }, Patience);
    }
    size_t ListenerUpdates() const {
        size_t count = 0;
        for (const TUpdate& update : Log)
            count += update.Who == L"listener";
        return count;
    }

    TSavedValue LightTheme{PersonalizeKey, AppsUseLightThemeValue};
    TSavedValue Accent{AccentKey, AccentColorValue};
    std::vector<TUpdate> Log;
    TRecorder Listener{L"listener", Log};

    std::vector<FXExceptionReport> Reports;
    int ReportAnswer = 0;
    bool ThrowFromReport = false;
    std::vector<std::wstring> Confirmations;
    TModalResult ConfirmAnswer = Platform::UITypes::mrNo;
    std::vector<std::wstring> ErrorBoxes;
    std::vector<int> Halts;
    std::vector<std::wstring> RegistryMessages;
};

// --- Construction and the global -------------------------------------------------------------------------------

TEST_F(ThemeManagerTest, IsCreatedOnFirstUseWithItsDefaults) {
    EXPECT_FALSE(ThemeManagerAssigned());
    FXThemeManager& manager = ThemeManager();
    EXPECT_TRUE(ThemeManagerAssigned());
    EXPECT_EQ(&ThemeManager(), &manager);

    EXPECT_FALSE(manager.DarkTheme());
    EXPECT_EQ(manager.DarkThemeMode(), FXDarkSetting::Auto);
    EXPECT_FALSE(manager.Designing());
    EXPECT_EQ(manager.FormFont(), L"Segoe UI");
    EXPECT_TRUE(manager.IconFont() == L"Segoe Fluent Icons" || manager.IconFont() == L"Segoe MDL2 Assets");
    EXPECT_EQ(manager.FormFontHeight(), 22);
    EXPECT_EQ(manager.SmallFontHeight(), 16);
    EXPECT_EQ(manager.LargeFontHeight(), 28);
    EXPECT_EQ(manager.SystemMenuAnimation(), FXAnimateSelection::Linear);
    EXPECT_FALSE(manager.SystemMenuFlat());
    EXPECT_TRUE(manager.SystemMenuEnableRadius());
    EXPECT_TRUE(manager.SystemMenuEnableBorder());
    EXPECT_TRUE(manager.AutoAccentColor());
    EXPECT_TRUE(manager.HandleApplicationExceptions());
    EXPECT_TRUE(manager.ExceptionDisplayHalt());
    EXPECT_EQ(manager.GetThemePrimaryColor(), 0xFFFFFFu);

    // The light colours with the lightened accent.
    EXPECT_EQ(manager.SystemColor.BackGround(), Orvex::Colors::DefaultLightBackground);
    EXPECT_EQ(manager.SystemColor.ForeGround(), Orvex::Colors::DefaultLightForeground);
    EXPECT_EQ(manager.AccentColor(), 0xFFAA32u);
    EXPECT_EQ(manager.SystemColor.Accent(), 0xFFAA32u);
    EXPECT_EQ(manager.SystemColorSet.Accent(), 0xFFAA32u);
    EXPECT_EQ(manager.SystemGrayControl.Accent(), 0xFFAA32u);
    EXPECT_EQ(manager.SystemAccentInteractStates.None(), 0xFFAA32u);
    EXPECT_EQ(manager.SystemAccentInteractStates.Hover(), 0xFFC34Bu);
    EXPECT_EQ(manager.SystemAccentInteractStates.Press(), 0xE69119u);
    EXPECT_EQ(manager.SystemToolTip().LightBackGround(), Orvex::Colors::DefaultLightBackground);

    // Published as the design environment sees them.
    EXPECT_EQ(Platform::TypInfo::GetEnumProp(&manager, L"DarkThemeMode"), L"Auto");
    EXPECT_EQ(Platform::TypInfo::GetStrProp(&manager, L"FormFont"), L"Segoe UI");
    EXPECT_FALSE(Platform::TypInfo::IsWritableProp(&manager, L"Designing"));
}

TEST_F(ThemeManagerTest, StartsDarkWhenTheSystemWantsDarkApps) {
    LightTheme.SetDword(0);
    EXPECT_TRUE(ThemeManager().DarkTheme());
    EXPECT_EQ(ThemeManager().SystemColor.BackGround(), Orvex::Colors::DefaultDarkBackground);
    EXPECT_EQ(ThemeManager().GetThemePrimaryColor(), 0u);
}

// --- The dark-mode poll ----------------------------------------------------------------------------------------

TEST_F(ThemeManagerTest, ASystemSwitchReachesFormsAndListenersWithTheNewTheme) {
    TThemedForm first(L"form 1", Log);
    Platform::Forms::TForm plain(nullptr);  // not a framework form: left alone
    TThemedForm second(L"form 2", Log);
    ThemeManager().AddListener(&Listener);
    ThemeManager().AddListener(&first);  // reached as a form: updated once only
    PumpFor(300);
    EXPECT_TRUE(Log.empty());  // nothing changed, nothing sent

    LightTheme.SetDword(0);
    ASSERT_TRUE(WaitForTheme(true));
    ASSERT_EQ(Log.size(), 3u);
    const wchar_t* order[] = {L"form 1", L"form 2", L"listener"};  // the screen's order, then the listeners
    for (size_t i = 0; i < Log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Log[i].Who, order[i]);
        EXPECT_TRUE(Log[i].UpdateChildren);
        EXPECT_TRUE(Log[i].DarkTheme);
        EXPECT_EQ(Log[i].Background, Orvex::Colors::DefaultDarkBackground);
    }

    Log.clear();
    LightTheme.SetDword(1);
    ASSERT_TRUE(WaitForTheme(false));
    ASSERT_EQ(Log.size(), 3u);
    EXPECT_FALSE(Log.back().DarkTheme);
    EXPECT_EQ(Log.back().Background, Orvex::Colors::DefaultLightBackground);
    ThemeManager().RemoveListener(&first);
}

TEST_F(ThemeManagerTest, AFormFreedDuringTheWalkIsNotUpdated) {
    auto* first = new TThemedForm(L"form 1", Log);
    auto* second = new TThemedForm(L"form 2", Log);
    first->OnUpdate = [&] { delete second; };
    ThemeManager().UpdateSettings();
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Who, L"form 1");
    delete first;
}

TEST_F(ThemeManagerTest, AMissingSettingMeansLightAndAnyOtherValueDark) {
    LightTheme.SetDword(0);
    ASSERT_TRUE(ThemeManager().DarkTheme());
    LightTheme.Delete();
    EXPECT_FALSE(Orvex::Utilities::GetAppsUseDarkTheme());
    ASSERT_TRUE(WaitForTheme(false));
    // Any value other than 1 asks for dark apps.
    LightTheme.SetDword(2);
    EXPECT_TRUE(Orvex::Utilities::GetAppsUseDarkTheme());
    // Even one that is no number: it is there and it is not 1 (and polling it opens no message box).
    LightTheme.SetString(L"1");
    EXPECT_TRUE(Orvex::Utilities::GetAppsUseDarkTheme());
    ASSERT_TRUE(WaitForTheme(true));
}

TEST_F(ThemeManagerTest, ARemovedListenerHearsNothing) {
    ThemeManager().AddListener(&Listener);
    ThemeManager().AddListener(&Listener);
    ThemeManager().UpdateSettings();
    EXPECT_EQ(ListenerUpdates(), 1u);
    ThemeManager().RemoveListener(&Listener);
    ThemeManager().UpdateSettings();
    EXPECT_EQ(ListenerUpdates(), 1u);
}

TEST_F(ThemeManagerTest, InAutoModeASetThemeFollowsTheSystemAgainAtTheNextTick) {
    ThemeManager().SetDarkTheme(true);
    EXPECT_TRUE(ThemeManager().DarkTheme());
    EXPECT_TRUE(WaitForTheme(false));
}

// --- Forced modes ----------------------------------------------------------------------------------------------

TEST_F(ThemeManagerTest, ForcedModesIgnoreTheSystem) {
    ThemeManager().AddListener(&Listener);
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    EXPECT_TRUE(ThemeManager().DarkTheme());
    EXPECT_EQ(ListenerUpdates(), 1u);
    PumpFor(400);  // the system is light meanwhile
    EXPECT_TRUE(ThemeManager().DarkTheme());

    LightTheme.SetDword(0);
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    EXPECT_FALSE(ThemeManager().DarkTheme());
    EXPECT_EQ(ListenerUpdates(), 2u);
    PumpFor(400);  // the system is dark meanwhile
    EXPECT_FALSE(ThemeManager().DarkTheme());
    EXPECT_EQ(ListenerUpdates(), 2u);

    // The same mode again changes nothing.
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    EXPECT_EQ(ListenerUpdates(), 2u);
}

TEST_F(ThemeManagerTest, BackToAutoKeepsTheThemeUntilTheNextTick) {
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    ASSERT_TRUE(ThemeManager().DarkTheme());
    ThemeManager().SetDarkThemeMode(FXDarkSetting::Auto);
    EXPECT_TRUE(ThemeManager().DarkTheme());
    EXPECT_TRUE(WaitForTheme(false));
}

// --- Accent colour ---------------------------------------------------------------------------------------------

TEST_F(ThemeManagerTest, TheAccentIsReadFromTheSystemAndDefaultsWhenAbsent) {
    struct TCase {
        std::optional<DWORD> Stored;
        TColor Plain;
        TColor Lightened;
    };
    const TCase cases[] = {
        {0xFFD77800, 0xD77800, 0xFFAA32},    // an opaque alpha byte is dropped
        {0x80D77800, 0x80D77800, 0xFFAA32},  // any other stays
        {0xFF000000, 0x000000, 0x323232},
        {std::nullopt, 0xD77800, 0xFFAA32},  // absent: the default
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored ? std::to_string(*c.Stored) : std::string("absent"));
        if (c.Stored)
            Accent.SetDword(*c.Stored);
        else
            Accent.Delete();
        EXPECT_EQ(Orvex::Utilities::GetSystemAccentColor(false), c.Plain);
        EXPECT_EQ(Orvex::Utilities::GetSystemAccentColor(true), c.Lightened);
    }
    // A value that is no number is ignored like a missing one.
    Accent.SetString(L"blue");
    EXPECT_EQ(Orvex::Utilities::GetSystemAccentColor(false), Orvex::Utilities::DefaultSystemAccentColor);
}

TEST_F(ThemeManagerTest, AnAccentChangeIsTakenAtTheNextSettingsUpdate) {
    ThemeManager().AddListener(&Listener);
    Accent.SetDword(0xFF102030);
    // Forms call this for every colorization broadcast: once a second at most.
    ThemeManager().MeasuredUpdateSettings();
    EXPECT_EQ(ListenerUpdates(), 0u);
    EXPECT_EQ(ThemeManager().AccentColor(), 0xFFAA32u);

    ThemeManager().LastUpdate -= 1000;
    ThemeManager().MeasuredUpdateSettings();
    EXPECT_EQ(ListenerUpdates(), 1u);
    EXPECT_EQ(ThemeManager().AccentColor(), 0x425262u);
    EXPECT_EQ(ThemeManager().SystemColor.Accent(), 0x425262u);
    EXPECT_FALSE(Log.back().DarkTheme);
    ThemeManager().MeasuredUpdateSettings();
    EXPECT_EQ(ListenerUpdates(), 1u);
}

TEST_F(ThemeManagerTest, SettingTheAccentTurnsTheSystemAccentOff) {
    ThemeManager().AddListener(&Listener);
    const TColor current = ThemeManager().AccentColor();
    // The current value still counts while the system accent is followed.
    ThemeManager().SetAccentColor(current);
    EXPECT_FALSE(ThemeManager().AutoAccentColor());
    EXPECT_EQ(ListenerUpdates(), 1u);
    ThemeManager().SetAccentColor(current);
    EXPECT_EQ(ListenerUpdates(), 1u);

    ThemeManager().SetAccentColor(0x123456);
    EXPECT_EQ(ThemeManager().SystemColor.Accent(), 0x123456u);
    EXPECT_EQ(ThemeManager().SystemAccentInteractStates.None(), 0x123456u);
    Accent.SetDword(0xFF000000);
    ThemeManager().UpdateSettings();
    EXPECT_EQ(ThemeManager().AccentColor(), 0x123456u);  // the system accent is not read any more

    ThemeManager().SetAutoAccentColor(true);
    EXPECT_EQ(ThemeManager().AccentColor(), 0x323232u);
}

// --- Fonts, colour sets, menus ---------------------------------------------------------------------------------

TEST_F(ThemeManagerTest, ASettingsUpdateResetsTheFonts) {
    ThemeManager().SetFormFont(L"Arial");
    ThemeManager().SetFormFontHeight(40);
    ThemeManager().SetIconFont(L"Wingdings");
    ThemeManager().UpdateSettings();
    EXPECT_EQ(ThemeManager().FormFont(), L"Segoe UI");
    EXPECT_EQ(ThemeManager().FormFontHeight(), 22);
    EXPECT_NE(ThemeManager().IconFont(), L"Wingdings");
}

TEST_F(ThemeManagerTest, LoadColorSetCopiesTheCurrentColours) {
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    Orvex::Colors::FXColorSet single;
    ThemeManager().LoadColorSet(single);
    EXPECT_EQ(single.BackGround(), Orvex::Colors::DefaultDarkBackground);
    EXPECT_EQ(single.Accent(), ThemeManager().AccentColor());
    Orvex::Colors::FXCompleteColorSet complete;
    ThemeManager().LoadColorSet(complete);
    EXPECT_EQ(complete.BackGroundInterior(), Orvex::Colors::DefaultDarkFocusBackground);
    Orvex::Colors::FXColorSets plural;
    plural.SetLightBackGround(0x010203);
    ThemeManager().LoadColorSet(plural);
    EXPECT_EQ(plural.LightBackGround(), Orvex::Colors::DefaultLightBackground);
    EXPECT_EQ(plural.Accent(), ThemeManager().AccentColor());
    Orvex::Colors::FXCompleteColorSets completePlural;
    ThemeManager().LoadColorSet(completePlural);
    EXPECT_EQ(completePlural.Accent(), ThemeManager().AccentColor());
}

// Stands in for the framework's popup menu, which is recognised by its class name.
class FXPopupMenu : public TObject {
    PLATFORM_CLASS(FXPopupMenu, TObject)
public:
    FXAnimateSelection AnimationType = FXAnimateSelection::Instant;
    bool EnableBorder = false;
    bool EnableRadius = false;
    bool FlatMenu = true;
};
const Platform::TypInfo::TClassInfo& FXPopupMenu::StaticClassInfo() {
    static const Platform::TypInfo::TClassInfo Info(
        Platform::TypInfo::TClassInfoBuilder<FXPopupMenu>()
            .Property(L"AnimationType", &FXPopupMenu::AnimationType, &FXPopupMenu::AnimationType)
            .Property(L"EnableBorder", &FXPopupMenu::EnableBorder, &FXPopupMenu::EnableBorder)
            .Property(L"EnableRadius", &FXPopupMenu::EnableRadius, &FXPopupMenu::EnableRadius)
            .Property(L"FlatMenu", &FXPopupMenu::FlatMenu, &FXPopupMenu::FlatMenu));
    return Info;
}
class TMyPopupMenu : public FXPopupMenu {
    PLATFORM_CLASS_NO_PROPERTIES(TMyPopupMenu, FXPopupMenu)
};
class TOtherMenu : public TObject {
    PLATFORM_CLASS(TOtherMenu, TObject)
public:
    FXAnimateSelection AnimationType = FXAnimateSelection::Instant;
    bool FlatMenu = true;
};
const Platform::TypInfo::TClassInfo& TOtherMenu::StaticClassInfo() {
    static const Platform::TypInfo::TClassInfo Info(
        Platform::TypInfo::TClassInfoBuilder<TOtherMenu>()
            .Property(L"AnimationType", &TOtherMenu::AnimationType, &TOtherMenu::AnimationType)
            .Property(L"FlatMenu", &TOtherMenu::FlatMenu, &TOtherMenu::FlatMenu));
    return Info;
}

TEST_F(ThemeManagerTest, OnlyFrameworkPopupMenusTakeTheSystemMenuLook) {
    ThemeManager().SetSystemMenuAnimation(FXAnimateSelection::Square);
    TMyPopupMenu menu;
    ThemeManager().ProcessSystemMenu(&menu);
    EXPECT_EQ(menu.AnimationType, FXAnimateSelection::Square);
    EXPECT_TRUE(menu.EnableBorder);
    EXPECT_TRUE(menu.EnableRadius);
    EXPECT_FALSE(menu.FlatMenu);

    TOtherMenu other;
    ThemeManager().ProcessSystemMenu(&other);
    EXPECT_EQ(other.AnimationType, FXAnimateSelection::Instant);
    EXPECT_TRUE(other.FlatMenu);
    ThemeManager().ProcessSystemMenu(nullptr);
}

// --- Exceptions ------------------------------------------------------------------------------------------------

TEST_F(ThemeManagerTest, TheErrorReportOffersCloseCopyAndHalt) {
    ThemeManager().ShowException(Platform::SysUtils::Exception(L"Something broke"));
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Title, L"Application error");
    EXPECT_EQ(Reports[0].Text, L"Something broke");
    ASSERT_EQ(Reports[0].Buttons.size(), 3u);
    EXPECT_EQ(Reports[0].Buttons[0].Text, L"Close");
    EXPECT_TRUE(Reports[0].Buttons[0].Highlight);
    EXPECT_EQ(Reports[0].Buttons[1].Text, L"Copy");
    EXPECT_EQ(Reports[0].Buttons[1].FontIcon, L"\uE8C8");
    EXPECT_FALSE(Reports[0].Buttons[1].Highlight);
    EXPECT_EQ(Reports[0].Buttons[2].Text, L"Halt");
    EXPECT_EQ(Reports[0].Buttons[2].FontIcon, L"\uECE4");
    EXPECT_TRUE(Confirmations.empty());

    ThemeManager().SetExceptionDisplayHalt(false);
    ReportAnswer = 2;  // not offered: ignored
    ThemeManager().ShowException(std::runtime_error("plain"));
    ASSERT_EQ(Reports.size(), 2u);
    EXPECT_EQ(Reports[1].Text, L"plain");
    EXPECT_EQ(Reports[1].Buttons.size(), 2u);
    EXPECT_TRUE(Confirmations.empty());
    EXPECT_TRUE(Halts.empty());
}

TEST_F(ThemeManagerTest, HaltAsksFirstAndEndsOnlyOnYes) {
    ReportAnswer = 2;
    ConfirmAnswer = Platform::UITypes::mrNo;
    ThemeManager().ShowException(std::runtime_error("x"));
    ASSERT_EQ(Confirmations.size(), 1u);
    EXPECT_EQ(Confirmations[0],
              L"Are you sure?|Are you sure you want to halt the application? Data may be lost or corrupted.");
    EXPECT_TRUE(Halts.empty());

    ConfirmAnswer = Platform::UITypes::mrYes;
    ThemeManager().ShowException(std::runtime_error("x"));
    EXPECT_EQ(Halts, std::vector<int>{HaltExitCode});
}

TEST_F(ThemeManagerTest, CopyPutsTheTextOnTheClipboard) {
    ReportAnswer = 1;
    ThemeManager().ShowException(Platform::SysUtils::Exception(L"Clipboard text \u00E9"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring text;
    if (data != nullptr) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    EXPECT_EQ(text, L"Clipboard text \u00E9");
}

TEST_F(ThemeManagerTest, AReportThatCannotBeShownFallsBackToTheErrorBox) {
    ThrowFromReport = true;
    ThemeManager().ShowException(std::runtime_error("original"));
    EXPECT_EQ(ErrorBoxes, std::vector<std::wstring>{L"Could not display error.\rthe dialog broke"});
}

TEST_F(ThemeManagerTest, ExceptionsThatEscapeToTheApplicationAreReported) {
    ThemeManager();
    Platform::Threads::TThread::Queue([] { throw Platform::SysUtils::Exception(L"escaped"); });
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !Reports.empty(); }, Patience));
    EXPECT_EQ(Reports[0].Text, L"escaped");

    // Not handled by the manager: the platform's standard error box.
    ThemeManager().SetHandleApplicationExceptions(false);
    Platform::Threads::TThread::Queue([] { throw std::runtime_error("standard"); });
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !ErrorBoxes.empty(); }, Patience));
    EXPECT_EQ(ErrorBoxes[0], L"standard");
    EXPECT_EQ(Reports.size(), 1u);

    // Freed: the handler goes with it.
    FreeThemeManager();
    EXPECT_FALSE(Platform::Forms::Application().OnException());
    // (Kept from the application's own message box, which would wait for a click.)
    std::vector<std::string> seen;
    Platform::Forms::Application().SetOnException([&](TObject*, const std::exception& e) { seen.push_back(e.what()); });
    Platform::Threads::TThread::Queue([] { throw std::runtime_error("after"); });
    EXPECT_TRUE(ProcessMessagesUntil([&] { return !seen.empty(); }, Patience));
    Platform::Forms::Application().SetOnException(nullptr);
    EXPECT_EQ(Reports.size(), 1u);
    EXPECT_EQ(ErrorBoxes.size(), 1u);
}

// --- Dark-mode switches ----------------------------------------------------------------------------------------

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(DarkmodeApi, WithoutTheExportsEverySwitchSaysNotSupported) {
    namespace Api = Orvex::Windows::DarkmodeApi;
    // Wine has none of the undocumented exports.
    if (RunningUnderWine()) {
        EXPECT_FALSE(Api::DarkModeSupported());
        EXPECT_FALSE(Tav::Windows::ThemeApi::DarkModeSupported());
    }
    if (Api::DarkModeSupported())
        GTEST_SKIP() << "this system has the dark-mode exports";

    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EXPECT_FALSE(Api::EnableWindowDarkMode(window, true));
    EXPECT_FALSE(Api::EnableWindowDarkMode(nullptr, false));
    EXPECT_FALSE(Api::SetBackdropType(window, 2));
    EXPECT_FALSE(Api::QueryAppsDarkMode());
    EXPECT_FALSE(Api::IsHighContrastOn());
    Api::EnableAppDarkMode(true);
    Api::EnableAppDarkMode(false);
    if (window != nullptr)
        DestroyWindow(window);
}

TEST(DarkmodeApi, UxThemeComesFromTheSystemFolderOnly) {
    const HMODULE module = Orvex::Windows::DarkmodeApi::UxThemeModule();
    // The child run below claims a Windows 10 build that has the exports.
    if (!Platform::SysUtils::GetEnvironmentVariableText(L"TAV_DARKMODE_CHILD").empty()) {
        const auto version = Orvex::Utilities::GetWindowsVersionInfo();
        EXPECT_EQ(version.Major, 10u);
        EXPECT_GE(version.Build, 17763u);
        ASSERT_NE(module, nullptr);
    }
    if (module == nullptr)
        GTEST_SKIP() << "this system is too old for the dark-mode exports";
    wchar_t path[MAX_PATH + 1] = {};
    ASSERT_GT(GetModuleFileNameW(module, path, MAX_PATH + 1), 0u);
    wchar_t system[MAX_PATH + 1] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH + 1), 0u);
    const std::wstring folder = Platform::SysUtils::ExtractFileDir(path);
    EXPECT_EQ(CompareStringOrdinal(folder.c_str(), -1, system, -1, TRUE), CSTR_EQUAL) << "loaded from " << folder;
}

// Wine claims Windows 7 unless told otherwise, which stops the set-up before the library is even loaded. Told to
// claim Windows 10 for this program, it has the version but not the exports: the path that must neither crash nor
// switch anything. The dark-mode tests run again in a child process that starts with that claim.
TEST(DarkmodeApi, AWindows10BuildWithoutTheExportsIsNotSupported) {
    if (!RunningUnderWine())
        GTEST_SKIP() << "the claimed version is a Wine setting";
    if (!Platform::SysUtils::GetEnvironmentVariableText(L"TAV_DARKMODE_CHILD").empty())
        GTEST_SKIP() << "this is the child run";

    const std::wstring program = Platform::SysUtils::GetModuleName();
    const std::wstring key = L"Software\\Wine\\AppDefaults\\" + Platform::SysUtils::ExtractFileName(program);
    const std::wstring version = L"win10";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Version", REG_SZ, version.c_str(),
                              DWORD((version.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    SetEnvironmentVariableW(L"TAV_DARKMODE_CHILD", L"1");
    const std::wstring command = L"\"" + program + L"\" --gtest_color=no --gtest_filter=DarkmodeApi.*";
    const TestSupport::StartedProcess started =
        TestSupport::StartProcess(command, {.ApplicationName = program, .InheritHandles = true});
    SetEnvironmentVariableW(L"TAV_DARKMODE_CHILD", nullptr);
    DWORD exitCode = 99;
    if (started) {
        WaitForSingleObject(started.Process.get(), 60000);
        GetExitCodeProcess(started.Process.get(), &exitCode);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    ASSERT_TRUE(started);
    EXPECT_EQ(exitCode, 0u) << "the child run failed (its output is above)";
}

TEST(DarkmodeApi, ALibraryBesideTheProgramIsNeverTakenForASystemOne) {
    // Planted in the program's folder under a name the system folder lacks, where the default search finds it.
    const std::wstring name = L"tav-planted-uxtheme.dll";
    const std::wstring planted = Platform::SysUtils::ExtractFileDir(Platform::SysUtils::GetModuleName()) + L"\\" + name;
    wchar_t system[MAX_PATH + 1] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH + 1), 0u);
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\uxtheme.dll").c_str(), planted.c_str(), FALSE));
    const HMODULE found = LoadLibraryW(name.c_str());
    EXPECT_NE(found, nullptr) << "the plant is not where the default search looks";
    if (found != nullptr)
        FreeLibrary(found);
    EXPECT_FALSE(Tav::Windows::ThemeApi::LoadSystemLibrary(name));
    EXPECT_TRUE(DeleteFileW(planted.c_str()));
}

TEST(DarkmodeApi, OnlyBareSystemLibraryNamesAreLoaded) {
    // A path would let the caller, not the system folder, decide which file is loaded.
    EXPECT_FALSE(Tav::Windows::ThemeApi::LoadSystemLibrary(L".\\uxtheme.dll"));
    EXPECT_FALSE(Tav::Windows::ThemeApi::LoadSystemLibrary(L"C:\\uxtheme.dll"));
    EXPECT_FALSE(Tav::Windows::ThemeApi::LoadSystemLibrary(L""));
    EXPECT_FALSE(Tav::Windows::ThemeApi::LoadSystemLibrary(L"tav-no-such-library.dll"));
    EXPECT_TRUE(Tav::Windows::ThemeApi::LoadSystemLibrary(L"uxtheme.dll"));
}

}  // namespace
