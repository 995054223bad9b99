// The theme manager's life from the program's start: it exists before the main block runs (nothing here asks for
// it first), has read the system's appearance, and already reports the exceptions that escape to the application.
// test-needs: appearance
#include <gtest/gtest.h>

#include "Orvex.ThemeManager.h"
#include "Orvex.Utilities.h"
#include "Platform.Forms.h"

using namespace Orvex::ThemeManager;

namespace {

TEST(ThemeManagerStart, ExistsFromTheStartWithTheSystemAppearanceAndTheExceptionHandler) {
    ASSERT_TRUE(ThemeManagerAssigned());
    EXPECT_TRUE(bool(Platform::Forms::Application().OnException()));
    EXPECT_EQ(ThemeManager().DarkTheme(), Orvex::Utilities::GetAppsUseDarkTheme());
    EXPECT_EQ(ThemeManager().AccentColor(), Orvex::Utilities::GetSystemAccentColor(true));

    // Freed (as at the end of the program), it takes the handler with it; the next use makes a new one.
    FreeThemeManager();
    EXPECT_FALSE(ThemeManagerAssigned());
    EXPECT_FALSE(bool(Platform::Forms::Application().OnException()));
    ThemeManager();
    EXPECT_TRUE(bool(Platform::Forms::Application().OnException()));
    FreeThemeManager();
}

TEST(ThemeManagerStart, ColorOfKindOfALightDarkSetFollowsTheManagersTheme) {
    Orvex::Colors::FXCompleteColorSets Colors;
    for (const auto Mode : {Orvex::Types::FXDarkSetting::ForceDark, Orvex::Types::FXDarkSetting::ForceLight}) {
        ThemeManager().SetDarkThemeMode(Mode);
        const bool Dark = ThemeManager().DarkTheme();
        SCOPED_TRACE(Dark);
        EXPECT_EQ(GetColorOfKind(Colors, Orvex::Colors::ColorKindBackground), Colors.BackGround(Dark));
        EXPECT_EQ(GetColorOfKind(Colors, Orvex::Colors::ColorKindForeground), Colors.ForeGround(Dark));
        EXPECT_EQ(GetColorOfKind(Colors, Orvex::Colors::ColorKindBackgroundInterior), Colors.BackGroundInterior(Dark));
        EXPECT_EQ(GetColorOfKind(Colors, Orvex::Colors::ColorKindAccent), Colors.Accent());
    }
}

}  // namespace
