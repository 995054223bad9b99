// test-needs: install
// Start-up of the real program with nothing installed: the message, its language, the exit code.
#include "PebblenoteInstallation.h"
#include "UninstallerRun.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

std::string Utf8(const std::wstring& text) {
    return Platform::SysUtils::WideToUtf8(text);
}

class NothingInstalled : public ::testing::Test {
protected:
    void SetUp() override { RemoveAllInstallations(); }
};

TEST_F(NothingInstalled, PrintsTheMessageInTheChosenLanguageAndEndsWithTen) {
    const std::wstring defaultLanguage = DefaultProgramLanguage();
    const struct {
        const wchar_t* arguments;
        std::wstring language;
    } cases[] = {
        {L"", defaultLanguage},
        {L"-language de", L"de"},
        {L"/LANGUAGE ja", L"ja"},
        {L"-language DE", defaultLanguage},  // codes are taken as written
        {L"-language sv", defaultLanguage},  // not in the archive
        {L"-language", defaultLanguage},     // no value
        {L"-help", defaultLanguage},         // the lookup comes before the help
        {L"-silent -language fr", L"fr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.arguments));
        const RunResult run = RunUninstallerFromCmd(c.arguments);
        EXPECT_EQ(run.ExitCode, 10u);
        const std::wstring expected = LocalizedText(c.language, L"noversioninstalled_text", L"DIALOGS");
        EXPECT_EQ(SplitOutputLines(run.Output), std::vector<std::string>{Utf8(expected)});
    }
}

TEST_F(NothingInstalled, GermanTextIsATranslation) {
    EXPECT_NE(LocalizedText(L"de", L"noversioninstalled_text", L"DIALOGS"),
              LocalizedText(L"en", L"noversioninstalled_text", L"DIALOGS"));
}

}  // namespace
