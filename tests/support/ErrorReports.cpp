#include "ErrorReports.h"

#include <gtest/gtest.h>

#include "Orvex.ThemeManager.h"
#include "Platform.SysUtils.h"

namespace TestSupport {

void FailOnErrorReports() {
    Orvex::ThemeManager::SetThemeManagerDialogs({.ShowReport = [](const auto& Report) {
        ADD_FAILURE() << "error report: " << Platform::SysUtils::WideToUtf8(Report.Text);
        return 0;
    }});
}

void RestoreErrorReports() {
    Orvex::ThemeManager::SetThemeManagerDialogs({});
}

}  // namespace TestSupport
