// The theme walk from the system setting to the screen: switching "AppsUseLightTheme" of the current user makes the
// theme manager's poll repaint an open framework form and the controls on it in the other theme, and the form
// reports AppTheme. The setting is saved first and put back afterwards, also when a test fails.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ErrorReports.h"
#include "MessagePump.h"
#include "Orvex.Colors.h"
#include "Orvex.Controls.h"
#include "Orvex.Forms.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Utilities.h"
#include "PixelHelpers.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"

using Orvex::Colors::DefaultDarkBackground;
using Orvex::Colors::DefaultDarkFocusBackground;
using Orvex::Colors::DefaultLightBackground;
using Orvex::Colors::DefaultLightFocusBackground;
using Orvex::Forms::FXForm;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Orvex::Types::FXThemeType;
using Platform::Classes::TComponent;
using Platform::Classes::TObject;
using Platform::Graphics::TColor;
using Platform::Threads::ProcessMessagesUntil;

namespace {

// The poll runs every 100 ms; Patience only bounds the waits for it.
using TestSupport::Patience;
using TestSupport::PumpFor;
using TestSupport::WindowPixel;

// The user's "AppsUseLightTheme" as it was when the object was made, put back (or removed again) when it goes.
class TSavedLightThemeSetting {
public:
    TSavedLightThemeSetting() {
        HKEY Key = nullptr;
        FKeyExisted = RegOpenKeyExW(HKEY_CURRENT_USER, Key_, 0, KEY_READ, &Key) == ERROR_SUCCESS;
        if (!FKeyExisted)
            return;
        DWORD Size = 0;
        if (RegQueryValueExW(Key, Name_, nullptr, &FType, nullptr, &Size) == ERROR_SUCCESS) {
            FData.resize(Size);
            FExisted = RegQueryValueExW(Key, Name_, nullptr, &FType, FData.data(), &Size) == ERROR_SUCCESS;
            FData.resize(Size);
        }
        RegCloseKey(Key);
    }
    ~TSavedLightThemeSetting() {
        if (FExisted) {
            RegSetKeyValueW(HKEY_CURRENT_USER, Key_, Name_, FType, FData.data(), DWORD(FData.size()));
            return;
        }
        RegDeleteKeyValueW(HKEY_CURRENT_USER, Key_, Name_);
        if (!FKeyExisted)
            RegDeleteKeyW(HKEY_CURRENT_USER, Key_);  // made by Set; deleted only while it has no subkeys
    }
    TSavedLightThemeSetting(const TSavedLightThemeSetting&) = delete;
    TSavedLightThemeSetting& operator=(const TSavedLightThemeSetting&) = delete;

    static bool Set(bool Light) {
        const DWORD Value = Light ? 1 : 0;
        return RegSetKeyValueW(HKEY_CURRENT_USER, Key_, Name_, REG_DWORD, &Value, sizeof(Value)) == ERROR_SUCCESS;
    }

private:
    static constexpr const wchar_t* Key_ = Orvex::Utilities::PersonalizeKey;
    static constexpr const wchar_t* Name_ = Orvex::Utilities::AppsUseLightThemeValue;
    bool FKeyExisted = false;
    bool FExisted = false;
    DWORD FType = REG_NONE;
    std::vector<BYTE> FData;
};

// An opaque control in the theme's interior colour, so that its pixels tell it apart from the form's.
class TThemedBlock : public Orvex::Controls::FXWindowsControl {
public:
    explicit TThemedBlock(TComponent* AOwner) : FXWindowsControl(AOwner) { SetTransparent(false); }
    ~TThemedBlock() override { DestroyHandle(); }

protected:
    void UpdateColors() override { FFill = ThemeManager().SystemColor.BackGroundInterior(); }
    void PaintBuffer() override {
        SetColor(FFill);
        PaintBackground(false);
        FXWindowsControl::PaintBuffer();
    }

private:
    TColor FFill = 0;
};

// A shown framework form with a themed control, in a light system, with a theme manager that follows the system.
class ThemeWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Platform::Forms::Application().Initialize();
        TestSupport::FailOnErrorReports();
    }
    static void TearDownTestSuite() { TestSupport::RestoreErrorReports(); }

    void SetUp() override {
        ASSERT_TRUE(TSavedLightThemeSetting::Set(true));
        Orvex::ThemeManager::FreeThemeManager();  // a new one reads the light setting
        ASSERT_EQ(ThemeManager().DarkThemeMode(), FXDarkSetting::Auto);
        ASSERT_FALSE(ThemeManager().DarkTheme());

        Form = std::make_unique<FXForm>(nullptr);
        Form->AfterConstruction();
        Form->SetBounds(80, 80, 520, 360);
        Block = new TThemedBlock(Form.get());
        Block->SetParent(Form.get());
        Block->SetBounds(30, 80, 140, 100);
        Form->SetOnThemeChange([this](TObject* Sender, FXThemeType Change) {
            EXPECT_EQ(Sender, Form.get());
            Reports.push_back(Change);
        });
        Form->Show();
        ASSERT_TRUE(
            ProcessMessagesUntil([&] { return Form->HandleAllocated() && IsWindowVisible(Form->Handle()); }, Patience));
        Block->AllocateHandles();
        PumpFor(50);
        Reports.clear();  // those of construction and of showing
    }
    void TearDown() override {
        Form.reset();
        Orvex::ThemeManager::FreeThemeManager();
    }

    TColor FormPixel() const { return WindowPixel(Form->Handle(), 400, 250); }  // clear of title bar and block
    TColor BlockPixel() const { return WindowPixel(Block->Handle(), 70, 50); }

    // Switches the system setting and waits until the form shows the Background the theme manager gives it.
    void SwitchSystemTo(bool Light, TColor Background, TColor Interior) {
        ASSERT_TRUE(TSavedLightThemeSetting::Set(Light));
        const bool Shown = ProcessMessagesUntil([&] { return FormPixel() == Background; }, Patience);
        ASSERT_TRUE(Shown) << "the form still shows " << std::hex << FormPixel() << " instead of " << Background;
        PumpFor(50);
        EXPECT_EQ(ThemeManager().DarkTheme(), !Light);
        EXPECT_EQ(Form->Color(), Background);
        EXPECT_EQ(FormPixel(), Background);
        EXPECT_EQ(Form->CustomTitleBar().BackgroundColor(), Background);
        EXPECT_EQ(BlockPixel(), Interior) << "the form's control repainted too";
        ASSERT_FALSE(Reports.empty());
        EXPECT_EQ(Reports.back(), FXThemeType::AppTheme);
        for (FXThemeType Report : Reports)
            EXPECT_EQ(Report, FXThemeType::AppTheme);
    }

    TSavedLightThemeSetting Saved;  // outlives SetUp and TearDown: restored also when a test fails
    std::unique_ptr<FXForm> Form;
    TThemedBlock* Block = nullptr;  // owned by Form
    std::vector<FXThemeType> Reports;
};

}  // namespace

TEST_F(ThemeWalk, ASystemSwitchRepaintsTheOpenFormInTheOtherThemeAndBack) {
    ASSERT_EQ(FormPixel(), DefaultLightBackground);
    ASSERT_EQ(BlockPixel(), DefaultLightFocusBackground);
    // The poll leaves a form alone while the setting stays as it is.
    PumpFor(300);
    EXPECT_TRUE(Reports.empty());

    SwitchSystemTo(false, DefaultDarkBackground, DefaultDarkFocusBackground);
    Reports.clear();
    SwitchSystemTo(true, DefaultLightBackground, DefaultLightFocusBackground);
}
