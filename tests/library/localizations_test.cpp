// Language readers and managers on small archives built here: language lists, page parsing, fallback,
// the page cache, reader ownership, placeholder parsing and the global Lang.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform.Streams.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Tav.Languages.AppLocalizations.h"
#include "Tav.Languages.h"
#include "ZipWriter.h"

using namespace Tav::Languages;
using namespace Tav::Languages::AppLocalizations;
using Platform::Streams::EReadError;
using Platform::Streams::TMemoryStream;
using Platform::Streams::TStream;
using TestSupport::MakeZip;
using TestSupport::Put16;
using TestSupport::Put32;
using TestSupport::ZipItem;
using Lng = TLanguageISO639;

namespace {

// ---- page files ---------------------------------------------------------------------------------
void PutText(std::string& b, const std::wstring& text) {
    Put32(b, uint32_t(text.size()));
    for (wchar_t c : text)
        Put16(b, uint16_t(c));
}

std::string Page(const std::vector<std::pair<std::wstring, std::wstring>>& pairs) {
    std::string b;
    for (const auto& [key, value] : pairs) {
        PutText(b, key);
        PutText(b, value);
    }
    return b;
}

std::unique_ptr<TLanguageManagerZipReader> ZipReader(const std::vector<ZipItem>& entries) {
    return std::make_unique<TLanguageManagerZipReader>(std::make_unique<TMemoryStream>(MakeZip(entries).Bytes));
}

// A reader in front of another one that counts the pages asked for and its own destruction.
class CountingReader : public TLanguageManagerReader {
public:
    CountingReader(std::unique_ptr<TLanguageManagerReader> inner, int* destroyed = nullptr)
        : FInner(std::move(inner)), FDestroyed(destroyed) {}
    ~CountingReader() override {
        if (FDestroyed)
            ++*FDestroyed;
    }
    std::unique_ptr<TStream> ReadPage(const std::wstring& PageName, TLanguageISO639 Language) override {
        ++Calls[{PageName, Language}];
        return FInner ? FInner->ReadPage(PageName, Language) : nullptr;
    }
    std::vector<TLanguageISO639> GetLanguages() override {
        return FInner ? FInner->GetLanguages() : std::vector<TLanguageISO639>{};
    }

    std::map<std::pair<std::wstring, TLanguageISO639>, int> Calls;

private:
    std::unique_ptr<TLanguageManagerReader> FInner;
    int* FDestroyed;
};

// English and German texts as the tests need them: German lacks one key and the whole page "DIALOGS".
std::vector<ZipItem> SampleArchive() {
    return {
        {"de.locbin", ""},
        {"de/mainui.locbin", Page({{L"btn_next", L"Weiter"}, {L"caption", L"%s Deinstallation"}})},
        {"en.locbin", ""},
        {"en/mainui.locbin",
         Page({{L"caption", L"%s Uninstaller"},
               {L"btn_next", L"Next"},
               {L"btn_close", L"Close"},
               {L"error_title", L"The uninstallation process has failed\r\n"}}),
         false},
        {"en/DIALOGS.locbin", Page({{L"error", L"Error"}})},
        {"en/a.locbin", Page({{L"b@c", L"key with at sign"}, {L"k", L"[[mainui@btn_next]]"}})},
    };
}

}  // namespace

// ---- readers ------------------------------------------------------------------------------------

TEST(LanguageZipReader, ListsLanguagesByTheirTopLevelMarkers) {
    const struct {
        const char* Name;
        std::vector<ZipItem> Entries;
        std::vector<Lng> Expected;
    } cases[] = {
        {"a page without marker adds nothing",
         {{"fr.locbin", ""}, {"fr/mainui.locbin", ""}, {"de/mainui.locbin", ""}},
         {Lng::ISO_fr}},
        {"no-language and unknown markers", {{"xx.locbin", ""}, {"qq.locbin", ""}, {"ro.locbin", ""}}, {Lng::ISO_ro}},
        {"same first two letters", {{"en.locbin", ""}, {"en-US.locbin", ""}}, {Lng::ISO_en}},
        {"archive order, not sorted",
         {{"ro.locbin", ""}, {"de.locbin", ""}, {"ja.locbin", ""}},
         {Lng::ISO_ro, Lng::ISO_de, Lng::ISO_ja}},
        {"upper-case and one-letter names", {{"DE.locbin", ""}, {"d.locbin", ""}, {"es", ""}}, {Lng::ISO_es}},
        {"folders only", {{"de/", ""}, {"de/x.locbin", ""}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZipReader(c.Entries)->GetLanguages(), c.Expected) << c.Name;
}

TEST(LanguageZipReader, ReadsPagesAndTheRootPage) {
    auto reader = ZipReader({{"fr.locbin", Page({{L"root", L"racine"}})}, {"fr/mainui.locbin", "abc", false}});
    auto page = reader->ReadPage(L"mainui", Lng::ISO_fr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ReadRemaining(), (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(reader->ReadPage(L"MAINUI", Lng::ISO_fr), nullptr);  // page names are case-sensitive
    EXPECT_EQ(reader->ReadPage(L"mainui", Lng::ISO_de), nullptr);

    TLanguageManager manager(Lng::ISO_fr);
    manager.SetReader(reader.release());
    EXPECT_EQ(manager.Str(L"root", L"*"), L"racine");
}

TEST(LanguageResourceReader, OpensTheEmbeddedArchive) {
    TLanguageManagerResourceReader reader(L"localizations");
    const auto languages = reader.GetLanguages();
    EXPECT_NE(std::find(languages.begin(), languages.end(), Lng::ISO_en), languages.end());
    EXPECT_NE(reader.ReadPage(L"mainui", Lng::ISO_en), nullptr);
}

TEST(LanguageResourceReader, ReportsAMissingResourceByName) {
    try {
        TLanguageManagerResourceReader reader(L"nosuchresource");
        FAIL() << "a missing resource was opened";
    } catch (const Platform::SysUtils::Exception& e) {
        EXPECT_EQ(e.Message(), L"Language resource could not be opened.\r\"nosuchresource\"");
    }
}

// ---- one language -------------------------------------------------------------------------------

TEST(LanguageManager, LooksUpTextsByKeyAndPage) {
    TLanguageManager manager(Lng::ISO_en);
    manager.SetReader(ZipReader(SampleArchive()).release());
    EXPECT_EQ(manager.GetLanguage(), Lng::ISO_en);
    EXPECT_EQ(manager.Str(L"btn_next", L"mainui"), L"Next");
    EXPECT_EQ(manager.S(L"error", L"DIALOGS"), L"Error");
    EXPECT_EQ(manager.Str(L"caption", L"mainui"), L"%s Uninstaller");  // not formatted
    EXPECT_EQ(manager.Str(L"error_title", L"mainui"), L"The uninstallation process has failed\r\n");

    EXPECT_EQ(manager.Str(L"nosuchkey", L"mainui"), L"[[mainui@nosuchkey]]");
    EXPECT_EQ(manager.StringN(L"nosuchkey", L"mainui"), L"");
    EXPECT_EQ(manager.SN(L"btn_close", L"mainui"), L"Close");
    // Keys and page names compare exactly.
    EXPECT_EQ(manager.Str(L"Caption", L"mainui"), L"[[mainui@Caption]]");
    EXPECT_EQ(manager.Str(L"error", L"dialogs"), L"[[dialogs@error]]");

    std::wstring value = L"left over";
    EXPECT_FALSE(manager.TryStringN(L"nosuchkey", L"mainui", value));
    EXPECT_EQ(value, L"");
    EXPECT_TRUE(manager.TryStringN(L"btn_next", L"mainui", value));
    EXPECT_EQ(value, L"Next");
}

TEST(LanguageManager, ReadsEmptyPagesAndEmptyKeys) {
    TLanguageManager manager(Lng::ISO_en);
    manager.SetReader(ZipReader({{"en.locbin", ""},
                                 {"en/empty.locbin", ""},
                                 {"en/odd.locbin", Page({{L"z", L"last"}, {L"", L"empty key"}, {L"e", L""}})}})
                          .release());
    EXPECT_EQ(manager.Str(L"anything", L"empty"), L"[[empty@anything]]");
    EXPECT_EQ(manager.Str(L"", L"odd"), L"empty key");
    EXPECT_EQ(manager.Str(L"z", L"odd"), L"last");
    std::wstring value;
    EXPECT_TRUE(manager.TryStringN(L"e", L"odd", value));  // an empty text is a text
    EXPECT_EQ(value, L"");
}

TEST(LanguageManager, DamagedPageRaisesReadErrorToTheCaller) {
    const std::string whole = Page({{L"key", L"value"}});
    std::string negative;
    Put32(negative, 0xFFFFFFFF);
    std::string huge;  // would be 4 GB of text if trusted
    Put32(huge, 0x7FFFFFFF);
    huge += "ab";
    const struct {
        const char* Name;
        std::string Data;
    } cases[] = {
        {"cut inside the key length", whole.substr(0, 2)},
        {"cut inside the key", whole.substr(0, 4 + 3)},
        {"value length missing", whole.substr(0, 4 + 6)},
        {"cut inside the value", whole.substr(0, whole.size() - 1)},
        {"second pair cut short", whole + whole.substr(0, 5)},
        {"negative length", negative},
        {"length past the end", huge},
    };
    for (const auto& c : cases) {
        TLanguageManager manager(Lng::ISO_en);
        manager.SetReader(ZipReader({{"en.locbin", ""}, {"en/mainui.locbin", c.Data}}).release());
        try {
            manager.Str(L"key", L"mainui");
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), L"Stream read error") << c.Name;
        }
    }
}

TEST(LanguageManager, WithoutReaderTheFirstLookupRaises) {
    TLanguageManager manager(Lng::ISO_en);
    try {
        manager.Str(L"caption", L"mainui");
        FAIL() << "a lookup without reader passed";
    } catch (const Platform::SysUtils::Exception& e) {
        EXPECT_EQ(e.Message(), L"There is no language reader assigned.");
    }
}

TEST(LanguageManager, AsksTheReaderForEachPageOnlyOnce) {
    auto* reader = new CountingReader(ZipReader(SampleArchive()));
    TLanguageManager manager(Lng::ISO_en);
    manager.SetReader(reader);
    for (int i = 0; i < 3; ++i) {
        manager.Str(L"btn_next", L"mainui");
        manager.Str(L"nosuchkey", L"mainui");
        manager.Str(L"x", L"nosuchpage");
    }
    EXPECT_EQ(reader->Calls.size(), 2u);
    EXPECT_EQ((reader->Calls[{L"mainui", Lng::ISO_en}]), 1);
    EXPECT_EQ((reader->Calls[{L"nosuchpage", Lng::ISO_en}]), 1);
}

TEST(LanguageManager, OwnsItsReader) {
    int destroyed = 0;
    {
        TLanguageManager manager(Lng::ISO_en);
        manager.SetReader(new CountingReader(nullptr, &destroyed));
        manager.SetReader(new CountingReader(nullptr, &destroyed));  // the first one is freed now
        EXPECT_EQ(destroyed, 1);
        manager.SetReader(manager.GetReader());  // the same reader again is kept
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(LanguageManager, ANewReaderDropsPagesOfTheOldOne) {
    TLanguageManager manager(Lng::ISO_en);
    manager.SetReader(ZipReader({{"en.locbin", ""}, {"en/p.locbin", Page({{L"k", L"old"}})}}).release());
    EXPECT_EQ(manager.Str(L"k", L"p"), L"old");
    manager.SetReader(ZipReader({{"en.locbin", ""}, {"en/p.locbin", Page({{L"k", L"new"}})}}).release());
    EXPECT_EQ(manager.Str(L"k", L"p"), L"new");
}

// ---- with fallback ------------------------------------------------------------------------------

TEST(LanguageManagerWithFallback, FallsBackToTheSecondLanguageThenToThePlaceholder) {
    TLanguageManagerWithFallback manager(Lng::ISO_de, Lng::ISO_en);
    manager.SetReader(ZipReader(SampleArchive()).release());
    EXPECT_EQ(manager.GetLanguage(), Lng::ISO_de);
    EXPECT_EQ(manager.GetFallbackLanguage(), Lng::ISO_en);

    EXPECT_EQ(manager.Str(L"btn_next", L"mainui"), L"Weiter");
    EXPECT_EQ(manager.Str(L"btn_close", L"mainui"), L"Close");  // key only in English
    EXPECT_EQ(manager.Str(L"error", L"DIALOGS"), L"Error");     // page only in English
    EXPECT_EQ(manager.Str(L"nosuchkey", L"mainui"), L"[[mainui@nosuchkey]]");
    EXPECT_EQ(manager.Str(L"x", L"nosuchpage"), L"[[nosuchpage@x]]");

    EXPECT_EQ(manager.StringN(L"btn_next", L"mainui"), L"Weiter");
    EXPECT_EQ(manager.StringN(L"btn_close", L"mainui"), L"Close");
    EXPECT_EQ(manager.StringN(L"nosuchkey", L"mainui"), L"");
}

TEST(LanguageManagerWithFallback, ALanguageMissingFromTheArchiveGivesTheFallbackTexts) {
    TLanguageManagerWithFallback manager(Lng::ISO_sv, Lng::ISO_en);
    manager.SetReader(ZipReader(SampleArchive()).release());
    EXPECT_EQ(manager.Str(L"btn_next", L"mainui"), L"Next");
}

TEST(LanguageManagerWithFallback, ReadsEachPageOncePerLanguage) {
    auto* reader = new CountingReader(ZipReader(SampleArchive()));
    TLanguageManagerWithFallback manager(Lng::ISO_de, Lng::ISO_en);
    manager.SetReader(reader);
    for (int i = 0; i < 3; ++i) {
        manager.Str(L"btn_close", L"mainui");
        manager.Str(L"error", L"DIALOGS");
    }
    EXPECT_EQ((reader->Calls[{L"mainui", Lng::ISO_de}]), 1);
    EXPECT_EQ((reader->Calls[{L"mainui", Lng::ISO_en}]), 1);
    EXPECT_EQ((reader->Calls[{L"DIALOGS", Lng::ISO_de}]), 1);
    EXPECT_EQ((reader->Calls[{L"DIALOGS", Lng::ISO_en}]), 1);
}

TEST(LanguageManagerWithFallback, OwnsTheSharedReaderOnce) {
    int destroyed = 0;
    {
        TLanguageManagerWithFallback manager(Lng::ISO_de, Lng::ISO_en);
        auto* reader = new CountingReader(ZipReader(SampleArchive()), &destroyed);
        manager.SetReader(reader);
        EXPECT_EQ(manager.GetReader(), reader);
        manager.Str(L"btn_close", L"mainui");
    }
    EXPECT_EQ(destroyed, 1);  // freed by the outer manager only
}

// ---- placeholders -------------------------------------------------------------------------------

class Placeholders : public ::testing::Test {
protected:
    void SetUp() override { FManager.SetReader(ZipReader(SampleArchive()).release()); }
    TLanguageManager FManager{Lng::ISO_en};
};

TEST_F(Placeholders, ParseStrInplaceReplacesOnlyAWholePlaceholder) {
    const struct {
        const wchar_t* Input;
        bool Replaced;
        const wchar_t* Output;
    } cases[] = {
        {L"[[mainui@caption]]", true, L"%s Uninstaller"},
        {L"[[mainui@nosuchkey]]", true, L"[[mainui@nosuchkey]]"},
        {L"[[a@b@c]]", true, L"key with at sign"},  // the first "@" separates
        {L"[[@]]", true, L"[[@]]"},
        {L"Hello [[mainui@caption]]", false, L"Hello [[mainui@caption]]"},
        {L"[[mainui@caption]] ", false, L"[[mainui@caption]] "},
        {L"[[mainuicaption]]", false, L"[[mainuicaption]]"},
        {L"[[]]", false, L"[[]]"},
        {L"[[x", false, L"[[x"},
        {L"", false, L""},
        {L"Next", false, L"Next"},
    };
    for (const auto& c : cases) {
        std::wstring text = c.Input;
        EXPECT_EQ(FManager.ParseStrInplace(text), c.Replaced) << c.Input;
        EXPECT_EQ(text, c.Output) << c.Input;
        EXPECT_EQ(FManager.ParseStr(c.Input), c.Output) << c.Input;
    }
}

TEST_F(Placeholders, ParseStrAllReplacesEveryPlaceholderInAText) {
    const struct {
        const wchar_t* Input;
        const wchar_t* Output;
    } cases[] = {
        {L"Hello [[mainui@caption]]", L"Hello %s Uninstaller"},
        {L"[[mainui@btn_next]] [[mainui@btn_close]]", L"Next Close"},
        {L"[[mainuicaption]] [[mainui@btn_next]]", L"[[mainuicaption]] Next"},
        {L"a]]b[[mainui@btn_next]]c[[", L"a]]bNextc[["},
        {L"[[mainui@nosuchkey]]!", L"[[mainui@nosuchkey]]!"},
        {L"[[a@k]]", L"[[mainui@btn_next]]"},  // a replacement is not searched again
        {L"[[x", L"[[x"},
        {L"no placeholder", L"no placeholder"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FManager.ParseStrAll(c.Input), c.Output) << c.Input;
}

// ---- the global manager -------------------------------------------------------------------------

namespace G = Tav::Languages::AppLocalizations::Global;

class GlobalManager : public ::testing::Test {
protected:
    void SetUp() override { G::FreeGlobalLanguageManager(); }
    void TearDown() override { G::FreeGlobalLanguageManager(); }
};

TEST_F(GlobalManager, LangWithoutManagerGivesThePlaceholder) {
    EXPECT_EQ(G::GlobalLanguageManager(), nullptr);
    EXPECT_EQ(G::Lang(L"caption", L"mainui"), L"[[mainui@caption]]");
}

TEST_F(GlobalManager, CreatesAFallbackManagerOnlyForASecondLanguage) {
    G::CreateGlobalLanguageManager(Lng::ISO_de, Lng::ISO_en);
    EXPECT_NE(dynamic_cast<TLanguageManagerWithFallback*>(G::GlobalLanguageManager()), nullptr);
    for (auto fallback : {Lng::ISO_en, Lng::ISO_xx}) {
        G::CreateGlobalLanguageManager(Lng::ISO_en, fallback);
        auto* plain = dynamic_cast<TLanguageManager*>(G::GlobalLanguageManager());
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->GetLanguage(), Lng::ISO_en);
    }
    EXPECT_EQ(G::GlobalLanguageManager()->GetReader(), nullptr);
}

TEST_F(GlobalManager, LangUsesTheInitializedManagerAndItsReader) {
    int destroyed = 0;
    G::InitializeGlobalLanguageManager(Lng::ISO_de, Lng::ISO_en,
                                       new CountingReader(ZipReader(SampleArchive()), &destroyed));
    EXPECT_EQ(G::GlobalLanguageManager()->GetLanguage(), Lng::ISO_de);
    EXPECT_EQ(G::Lang(L"btn_next", L"mainui"), L"Weiter");
    EXPECT_EQ(G::Lang(L"error", L"DIALOGS"), L"Error");
    EXPECT_EQ(G::Lang(L"nosuchkey", L"mainui"), L"[[mainui@nosuchkey]]");

    G::CreateGlobalLanguageManager(Lng::ISO_en, Lng::ISO_en);  // the old manager goes with its reader
    EXPECT_EQ(destroyed, 1);
    G::FreeGlobalLanguageManager();
    EXPECT_EQ(G::GlobalLanguageManager(), nullptr);
    EXPECT_EQ(G::Lang(L"btn_next", L"mainui"), L"[[mainui@btn_next]]");
}

TEST_F(GlobalManager, ReadsTheEmbeddedEnglishTexts) {
    G::InitializeGlobalLanguageManager(Lng::ISO_en, Lng::ISO_en, new TLanguageManagerResourceReader(L"localizations"));
    EXPECT_EQ(G::Lang(L"installing_title", L"mainui"), L"Uninstalling...");
    EXPECT_EQ(G::Lang(L"areyousure", L"DIALOGS"), L"Are you sure?");
    EXPECT_EQ(G::GlobalLanguageManager()->ParseStr(L"[[mainui@caption]]"), L"%s Uninstaller");
}
