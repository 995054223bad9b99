// The archive the program embeds: its languages, and for each of them both pages with English's keys in
// English's order, the placeholders and line breaks the wizard relies on, and real translations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform.Streams.h"
#include "Tav.Languages.AppLocalizations.h"
#include "Tav.Languages.h"

using namespace Tav::Languages;
using namespace Tav::Languages::AppLocalizations;
using Lng = TLanguageISO639;

namespace {

struct Pair {
    std::wstring Key;
    std::wstring Value;
    bool operator==(const Pair&) const = default;
};

std::string Narrow(const std::wstring& text) {
    return Platform::SysUtils::WideToUtf8(text);
}

// The pairs of a page in stored order (the managers sort them; the order matters here).
std::vector<Pair> ReadPairs(Platform::Streams::TStream& stream) {
    auto text = [&] {
        int32_t length = 0;
        stream.ReadBuffer(&length, 4);
        if (length < 0 || int64_t(length) * 2 > stream.Size() - stream.Position())
            throw Platform::Streams::EReadError(L"Stream read error");
        std::wstring result(size_t(length), L'\0');
        stream.ReadBuffer(result.data(), size_t(length) * 2);
        return result;
    };
    std::vector<Pair> pairs;
    while (stream.Position() < stream.Size()) {
        std::wstring key = text();
        pairs.push_back({std::move(key), text()});
    }
    return pairs;
}

std::vector<Pair> ReadPairs(TLanguageManagerReader& reader, const std::wstring& page, Lng language) {
    auto stream = reader.ReadPage(page, language);
    if (!stream) {
        ADD_FAILURE() << "page " << Narrow(page) << " is missing for " << Narrow(LanguageCode(language));
        return {};
    }
    return ReadPairs(*stream);
}

std::vector<std::wstring> Keys(const std::vector<Pair>& pairs) {
    std::vector<std::wstring> keys;
    for (const auto& p : pairs)
        keys.push_back(p.Key);
    return keys;
}

size_t Count(const std::wstring& text, const std::wstring& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::wstring::npos; pos = text.find(what, pos + what.size()))
        ++n;
    return n;
}

const wchar_t* const Pages[] = {L"mainui", L"DIALOGS"};

class LocalizationArchive : public ::testing::Test {
protected:
    TLanguageManagerResourceReader FReader{L"localizations"};
};

}  // namespace

TEST_F(LocalizationArchive, ListsTheEightLanguagesInOrder) {
    const std::vector<Lng> expected = {Lng::ISO_de, Lng::ISO_en, Lng::ISO_es, Lng::ISO_fr,
                                       Lng::ISO_ja, Lng::ISO_pt, Lng::ISO_ro, Lng::ISO_zh};
    EXPECT_EQ(FReader.GetLanguages(), expected);
}

TEST_F(LocalizationArchive, EnglishPagesHoldTheReferenceTexts) {
    const std::vector<Pair> mainui = {
        {L"caption", L"%s Uninstaller"},
        {L"btn_next", L"Next"},
        {L"btn_close", L"Close"},
        {L"btn_uninstall", L"Uninstall"},
        {L"welcome_title", L"Welcome to the %s uninstaller"},
        {L"welcome_text",
         L"This application will help you uninstall this program from your computer and automatically remove any "
         L"leftover files. To continue press uninstall."},
        {L"remove_settings_data", L"Remove program settings and data"},
        {L"processes_title", L"The following processes need to be closed"},
        {L"processes_text",
         L"The following processes are interrupting the installation. Please save any work you may have, and close "
         L"the applications."},
        {L"processes_killall", L"Terminate All"},
        {L"installing_title", L"Uninstalling..."},
        {L"installing_waitingforexit", L"Waiting for program to exit..."},
        {L"installing_s1", L"Prepare"},
        {L"installing_s2", L"Delete files"},
        {L"installing_s3", L"Remove records"},
        {L"success_title", L"The application was successfully uninstalled"},
        {L"success_text",
         L"The application has been successfully removed from your computer! You may now close this window."},
        {L"error_title", L"The uninstallation process has failed\r\n"},
        {L"error_text",
         L"Try checking if any of the files are open and close them if they are. Than retry the uninstall process. If "
         L"that still doesn't work, please restart your computer and try again."},
    };
    const std::vector<Pair> dialogs = {
        {L"areyousure", L"Are you sure?"},
        {L"error", L"Error"},
        {L"noversioninstalled_text", L"There is no version of this software installed."},
    };
    EXPECT_EQ(ReadPairs(FReader, L"mainui", Lng::ISO_en), mainui);
    EXPECT_EQ(ReadPairs(FReader, L"DIALOGS", Lng::ISO_en), dialogs);
}

TEST_F(LocalizationArchive, EveryLanguageHasBothPagesWithTheEnglishKeysInOrder) {
    for (Lng language : FReader.GetLanguages()) {
        SCOPED_TRACE(Narrow(LanguageCode(language)));
        auto marker = FReader.ReadPage(L"*", language);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->Size(), 0) << "language markers are empty";
        for (const wchar_t* page : Pages)
            EXPECT_EQ(Keys(ReadPairs(FReader, page, language)), Keys(ReadPairs(FReader, page, Lng::ISO_en)))
                << Narrow(page);
    }
}

TEST_F(LocalizationArchive, TextsKeepThePlaceholdersAndLineBreaksTheWizardNeeds) {
    for (Lng language : FReader.GetLanguages()) {
        SCOPED_TRACE(Narrow(LanguageCode(language)));
        for (const wchar_t* page : Pages) {
            for (const Pair& pair : ReadPairs(FReader, page, language)) {
                EXPECT_FALSE(pair.Value.empty()) << Narrow(pair.Key);
                if (pair.Key == L"caption" || pair.Key == L"welcome_title") {
                    EXPECT_EQ(Count(pair.Value, L"%s"), 1u) << Narrow(pair.Key) << ": " << Narrow(pair.Value);
                }
                if (pair.Key == L"error_title") {
                    EXPECT_TRUE(pair.Value.size() >= 2 && pair.Value.compare(pair.Value.size() - 2, 2, L"\r\n") == 0)
                        << Narrow(pair.Value);
                }
            }
        }
    }
}

TEST_F(LocalizationArchive, OtherLanguagesAreTranslationsNotEnglishCopies) {
    for (Lng language : FReader.GetLanguages()) {
        if (language == Lng::ISO_en)
            continue;
        SCOPED_TRACE(Narrow(LanguageCode(language)));
        size_t total = 0, differing = 0;
        for (const wchar_t* page : Pages) {
            const std::vector<Pair> english = ReadPairs(FReader, page, Lng::ISO_en);
            const std::vector<Pair> translated = ReadPairs(FReader, page, language);
            ASSERT_EQ(translated.size(), english.size());
            for (size_t i = 0; i < english.size(); ++i) {
                ++total;
                differing += translated[i].Value != english[i].Value;
            }
        }
        // A few short words may be spelled as in English ("Error" in Spanish); most texts are not.
        EXPECT_GE(differing * 4, total * 3) << differing << " of " << total << " texts differ from English";
    }
}

TEST_F(LocalizationArchive, ManagersReadEveryLanguageWithEnglishAsFallback) {
    for (Lng language : TLanguageManagerResourceReader(L"localizations").GetLanguages()) {
        SCOPED_TRACE(Narrow(LanguageCode(language)));
        TLanguageManagerWithFallback manager(language, Lng::ISO_en);
        manager.SetReader(new TLanguageManagerResourceReader(L"localizations"));
        for (const wchar_t* page : Pages)
            for (const Pair& pair : ReadPairs(FReader, page, language))
                EXPECT_EQ(manager.Str(pair.Key, page), pair.Value);
    }
}
