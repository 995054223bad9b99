// The framework's start and end as the program's entry and the test main call them: the end takes down what the
// start made, a second end does nothing, and a new start after an end works as the first.
#include <gtest/gtest.h>

#include "Orvex.Startup.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Application.h"
#include "Platform.Imaging.h"
#include "Platform.SystemFunctions.h"

namespace {

TEST(FrameworkStart, EndsWhatItStartedAndStartsAgainAfterItsEnd) {
    using Orvex::ThemeManager::ThemeManagerAssigned;
    using Platform::Imaging::GdiPlusSession;
    // Started by the test main, as by the program's entry.
    ASSERT_TRUE(ThemeManagerAssigned());
    EXPECT_TRUE(bool(Platform::Forms::Application().OnException()));
    GdiPlusSession::Ensure();

    Orvex::Startup::FinalizeFramework();
    EXPECT_FALSE(ThemeManagerAssigned());
    EXPECT_FALSE(bool(Platform::Forms::Application().OnException()));
    EXPECT_FALSE(GdiPlusSession::Active());
    Orvex::Startup::FinalizeFramework();  // nothing left to end

    Orvex::Startup::InitializeFramework();
    EXPECT_TRUE(ThemeManagerAssigned());
    EXPECT_TRUE(bool(Platform::Forms::Application().OnException()));
    EXPECT_NE(Platform::SystemFunctions::SystemFunctions().DwmIsCompositionEnabled, nullptr);
    const Orvex::ThemeManager::FXThemeManager* Manager = &Orvex::ThemeManager::ThemeManager();
    Orvex::Startup::InitializeFramework();  // started already: the same manager stays
    EXPECT_EQ(&Orvex::ThemeManager::ThemeManager(), Manager);
}

}  // namespace
