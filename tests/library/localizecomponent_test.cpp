// Translating components: which properties change, recursion through owned and contained components.
#include <gtest/gtest.h>

#include "Platform.Classes.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Tav.Languages.AppLocalizations.Objects.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Platform::Classes;
using namespace Platform::TypInfo;
using namespace Tav::Languages;
using namespace Tav::Languages::AppLocalizations;
using namespace Tav::Languages::AppLocalizations::Objects;

namespace LocalizeShapes {

// Answers from a map and remembers every lookup in order (as "page@key").
class TMapManager : public TLanguageManagerClass {
public:
    explicit TMapManager(std::map<std::pair<std::wstring, std::wstring>, std::wstring> Texts)
        : FTexts(std::move(Texts)) {}
    void SetReader(TLanguageManagerReader*) override {}
    TLanguageManagerReader* GetReader() override { return nullptr; }
    TLanguageISO639 GetLanguage() override { return TLanguageISO639::ISO_en; }
    std::wstring StringN(const std::wstring& AString, const std::wstring& APage) override {
        Lookups.push_back(APage + L"@" + AString);
        const auto it = FTexts.find({APage, AString});
        return it == FTexts.end() ? std::wstring() : it->second;
    }
    std::wstring Str(const std::wstring& AString, const std::wstring& APage) override {
        Lookups.push_back(APage + L"@" + AString);
        const auto it = FTexts.find({APage, AString});
        return it == FTexts.end() ? L"[[" + APage + L"@" + AString + L"]]" : it->second;
    }

    std::vector<std::wstring> Lookups;

private:
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> FTexts;
};

// A control-like component with two writable texts, one read-only text and a number; it can contain controls it
// does not own, as a windowed control does.
class TTextThing : public TComponent {
    PLATFORM_CLASS(TTextThing, TComponent)
public:
    explicit TTextThing(TComponent* AOwner, std::wstring ACaption = L"") : TComponent(AOwner), Caption(ACaption) {}

    std::wstring Caption;
    std::wstring Hint;
    int Count = 0;
    std::wstring Fixed() const { return L"[[mainui@fixed]]"; }
    std::vector<TComponent*> Contained;  // not owned

    int ContainedControlCount() const override { return int(Contained.size()); }
    TComponent* ContainedControl(int Index) const override { return Contained.at(size_t(Index)); }
};

const TClassInfo& TTextThing::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TTextThing>()
                                     .Property(L"Caption", &TTextThing::Caption, &TTextThing::Caption)
                                     .Property(L"Hint", &TTextThing::Hint, &TTextThing::Hint)
                                     .Property(L"Count", &TTextThing::Count, &TTextThing::Count)
                                     .Property(L"Fixed", &TTextThing::Fixed));
    return Info;
}

}  // namespace LocalizeShapes

namespace {

using namespace LocalizeShapes;

TMapManager MakeManager() {
    return TMapManager({{{L"mainui", L"caption"}, L"%s Uninstaller"},
                        {{L"mainui", L"btn_next"}, L"Next"},
                        {{L"mainui", L"fixed"}, L"changed"},
                        {{L"a", L"b@c"}, L"first at sign splits"},
                        {{L"p", L"one"}, L"One"},
                        {{L"p", L"two"}, L"Two"},
                        {{L"p", L"three"}, L"Three"}});
}

TEST(LocalizeComponent, OnlyWholeStringPlaceholdersAreReplaced) {
    struct Case {
        const wchar_t* Before;
        const wchar_t* After;
    };
    const Case cases[] = {
        {L"[[mainui@caption]]", L"%s Uninstaller"},
        {L"Hello [[mainui@caption]]", L"Hello [[mainui@caption]]"},
        {L"[[mainui@caption]] ", L"[[mainui@caption]] "},
        {L"[[mainuicaption]]", L"[[mainuicaption]]"},
        {L"[[a@b@c]]", L"first at sign splits"},
        {L"[[mainui@nosuchkey]]", L"[[mainui@nosuchkey]]"},
        {L"", L""},
        {L"Plain", L"Plain"},
    };
    for (const Case& c : cases) {
        TMapManager manager = MakeManager();
        TTextThing thing(nullptr, c.Before);
        thing.Hint = L"[[mainui@btn_next]]";
        LocalizeComponent(&thing, &manager, 0);
        EXPECT_EQ(thing.Caption, c.After) << c.Before;
        EXPECT_EQ(thing.Hint, L"Next") << c.Before;
    }
}

TEST(LocalizeComponent, ReadOnlyAndNonStringPropertiesAreNotTouched) {
    TMapManager manager = MakeManager();
    TTextThing thing(nullptr, L"[[mainui@caption]]");
    thing.SetName(L"Label1");
    thing.Count = 5;
    LocalizeComponent(&thing, &manager, LocalizeRecursive);
    EXPECT_EQ(thing.Fixed(), L"[[mainui@fixed]]");
    const std::vector<std::wstring> asked{L"mainui@caption"};  // never asked about the read-only text
    EXPECT_EQ(manager.Lookups, asked);
    EXPECT_EQ(thing.Name(), L"Label1");
    EXPECT_EQ(thing.Count, 5);
}

TEST(LocalizeComponent, RecursionFollowsBitZeroOfTheFlags) {
    for (const int flags : {0, 2, LocalizeRecursive, LocalizeRecursive | 2}) {
        TMapManager manager = MakeManager();
        TTextThing form(nullptr, L"[[p@one]]");
        auto* child = new TTextThing(&form, L"[[p@two]]");
        auto* grandchild = new TTextThing(child, L"[[p@three]]");
        LocalizeComponent(&form, &manager, flags);
        const bool recursive = (flags & 1) != 0;
        EXPECT_EQ(form.Caption, L"One") << flags;
        EXPECT_EQ(child->Caption, recursive ? L"Two" : L"[[p@two]]") << flags;
        EXPECT_EQ(grandchild->Caption, recursive ? L"Three" : L"[[p@three]]") << flags;
    }
}

TEST(LocalizeComponent, OwnedComponentsComeBeforeContainedControlsAndDoubleVisitsAreHarmless) {
    TMapManager manager = MakeManager();
    TTextThing form(nullptr);
    auto* panel = new TTextThing(&form, L"[[p@one]]");
    auto* ownedOnly = new TTextThing(panel, L"[[p@two]]");
    auto* ownedAndContained = new TTextThing(&form, L"[[mainui@caption]]");
    TTextThing containedOnly(nullptr, L"[[p@three]]");  // owned by nobody on the form
    panel->Contained = {ownedAndContained, &containedOnly};

    LocalizeComponent(&form, &manager, LocalizeRecursive);
    EXPECT_EQ(panel->Caption, L"One");
    EXPECT_EQ(ownedOnly->Caption, L"Two");
    EXPECT_EQ(ownedAndContained->Caption, L"%s Uninstaller");
    EXPECT_EQ(containedOnly.Caption, L"Three");
    // The panel's owned component before its contained controls; the second visit of the control that is both
    // owned by the form and contained in the panel finds nothing left to ask for.
    const std::vector<std::wstring> order{L"p@one", L"p@two", L"mainui@caption", L"p@three"};
    EXPECT_EQ(manager.Lookups, order);
}

TEST(LocalizeComponent, NothingHappensWithoutComponentOrManager) {
    TMapManager manager = MakeManager();
    LocalizeComponent(nullptr, &manager, LocalizeRecursive);
    TTextThing thing(nullptr, L"[[mainui@caption]]");
    LocalizeComponent(&thing, nullptr, LocalizeRecursive);
    EXPECT_EQ(thing.Caption, L"[[mainui@caption]]");
    EXPECT_TRUE(manager.Lookups.empty());
}

TEST(Localize, UsesTheGlobalManagerWithTheEmbeddedArchive) {
    Global::InitializeGlobalLanguageManager(TLanguageISO639::ISO_en, TLanguageISO639::ISO_en,
                                            new TLanguageManagerResourceReader(L"localizations"));
    TTextThing form(nullptr, L"[[mainui@caption]]");
    auto* button = new TTextThing(&form, L"Hello [[mainui@caption]]");
    Localize(&form, LocalizeRecursive);
    EXPECT_EQ(form.Caption, L"%s Uninstaller");
    EXPECT_EQ(button->Caption, L"Hello [[mainui@caption]]");

    Global::FreeGlobalLanguageManager();
    TTextThing late(nullptr, L"[[mainui@caption]]");
    Localize(&late, LocalizeRecursive);  // no manager: left as it is
    EXPECT_EQ(late.Caption, L"[[mainui@caption]]");
}

}  // namespace
