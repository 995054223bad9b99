// Language codes: the fixed member order, the table's names, and the conversions between codes, locale
// names and members.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Tav.Languages.h"

using namespace Tav::Languages;
using Lng = TLanguageISO639;

namespace {

ISO639_LanguageCode Code(const wchar_t (&text)[3]) {
    return {text[0], text[1]};
}

std::vector<std::wstring> Words(const std::wstring& text) {
    std::wistringstream in(text);
    std::vector<std::wstring> words;
    for (std::wstring w; in >> w;)
        words.push_back(w);
    return words;
}

}  // namespace

TEST(LanguageTable, MembersFollowTheFixedCodeOrder) {
    const std::vector<std::wstring> order = Words(
        L"xx aa af ak an as av ae ay az ba bm bi bo br ca cs ce cu cv kw co cr cy da de dv dz eo et eu fo fj fi fr fy "
        L"ff gd ga gl gv gn gu ht ha sh hz ho hr hu ig io ii iu ie ia id ik is it jv ja kl kn ks kr kk km ki rw ky kv "
        L"kg ko kj ku lo la lv li ln lt lb lu lg mh ml mr mg mt mo mn mi ms my na nv nr nd ng ne nl nn nb no ny oc oj "
        L"or om os pi pl pt qu rm ro rn ru sg sa si sk sl se sm sn sd so st es sq sc sr ss su sw sv ty ta tt te tg tl "
        L"th ti to tn ts tk tr tw ug uk ur uz ve vi vo wa wo xh yi za zu ab zh ps am ar bg cn mk el fa he hi hy en ee "
        L"ka pa bn bs ch be yo");
    ASSERT_EQ(order.size(), size_t(LanguageCount));
    for (int i = 0; i < LanguageCount; ++i) {
        const Lng member = Lng(i);
        EXPECT_EQ(LanguageCode(member), order[size_t(i)]) << "ordinal " << i;
        // Every code is distinct and lower case, so it converts back to its own member (ISO_xx included).
        EXPECT_EQ(LanguageCodeToLanguage(LanguageInfo(member).Code), member) << "ordinal " << i;
        EXPECT_NE(LanguageEnglishName(member), L"") << "ordinal " << i;
    }
}

TEST(LanguageTable, NativeNamesExistExactlyOnTheListedRows) {
    const std::vector<std::wstring> listed = Words(
        L"xx af az bm ca cs cy da de eo et eu fi fr ff ga gl ha hr hu id is it ja kn kk rw ky ko la lv lt mt ms nl nb "
        L"no pl pt ro rn ru si sk sl so es sq sr sw sv ta te th tr uk ur uz vi wo zu zh ps ar bg cn el fa he hi en ee "
        L"ka pa bn bs ch be yo");
    ASSERT_EQ(listed.size(), 79u);
    const std::set<std::wstring> expected(listed.begin(), listed.end());
    std::set<std::wstring> withNative;
    for (int i = 0; i < LanguageCount; ++i)
        if (!LanguageNativeName(Lng(i)).empty())
            withNative.insert(LanguageCode(Lng(i)));
    EXPECT_EQ(withNative, expected);
}

TEST(LanguageTable, TellingRowsHaveTheirExactNames) {
    struct Row {
        Lng Member;
        int Ordinal;
        const wchar_t* English;
        const wchar_t* Native;
    };
    const Row rows[] = {
        {Lng::ISO_xx, 0, L"No Language", L"No Language"},
        {Lng::ISO_de, 25, L"German", L"Deutsch"},
        {Lng::ISO_fr, 34, L"French", L"Fran\u00E7ais"},
        {Lng::ISO_ja, 61, L"Japanese", L"\u65E5\u672C\u8A9E"},
        {Lng::ISO_pt, 113, L"Portuguese", L"Portugu\u00EAs"},
        {Lng::ISO_ro, 116, L"Romanian", L"Rom\u00E2n\u0103"},
        {Lng::ISO_es, 130, L"Spanish", L"Espa\u00F1ol"},
        {Lng::ISO_zh, 166, L"Mandarin", L"\u666E\u901A\u8BDD"},
        {Lng::ISO_cn, 171, L"Cantonese", L"\u5E7F\u5DDE\u8BDD / \u5EE3\u5DDE\u8A71"},
        {Lng::ISO_en, 178, L"English", L"English"},
        {Lng::ISO_yo, 186, L"Yruba", L"\u00C8d\u00E8 Yor\u00F9b\u00E1"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(int(row.Member), row.Ordinal);
        EXPECT_EQ(LanguageEnglishName(row.Member), row.English) << row.Ordinal;
        EXPECT_EQ(LanguageNativeName(row.Member), row.Native) << row.Ordinal;
    }
    EXPECT_EQ(LanguageCode(Lng::ISO_cn), L"cn");
}

TEST(LanguageTable, AValueOutsideTheEnumerationReadsAsNoLanguage) {
    EXPECT_EQ(LanguageCode(Lng(200)), L"xx");
    EXPECT_EQ(LanguageEnglishName(Lng(255)), L"No Language");
}

TEST(LanguageCodes, ConvertTextsToCodesAndCodesToMembers) {
    EXPECT_EQ(StringToLanguageCode(L"de-DE"), Code(L"de"));
    EXPECT_EQ(StringToLanguageCode(L"JA"), Code(L"JA"));  // no case change
    EXPECT_EQ(LanguageCodeToLanguage(StringToLanguageCode(L"ja")), Lng::ISO_ja);
    EXPECT_EQ(LanguageCodeToLanguage(Code(L"EN")), Lng::ISO_xx);
    EXPECT_EQ(LanguageCodeToLanguage(Code(L"eN")), Lng::ISO_xx);
    EXPECT_EQ(LanguageCodeToLanguage(Code(L"qq")), Lng::ISO_xx);
    EXPECT_EQ(LanguageCodeToLanguage(Code(L"zh")), Lng::ISO_zh);
    EXPECT_EQ(LanguageCodeToLanguage(Code(L"cn")), Lng::ISO_cn);
    // Texts shorter than a code match no member.
    for (const wchar_t* shortText : {L"", L"d", L"x"})
        EXPECT_EQ(LanguageCodeToLanguage(StringToLanguageCode(shortText)), Lng::ISO_xx) << shortText;
}

TEST(LanguageCodes, ConvertListsLeavingOutUnknownCodes) {
    EXPECT_EQ(LanguageCodesToLanguages({Code(L"de"), Code(L"qq"), Code(L"en")}),
              (std::vector<Lng>{Lng::ISO_de, Lng::ISO_en}));
    EXPECT_EQ(LanguageCodesToLanguages({Code(L"xx"), Code(L"ZH")}), std::vector<Lng>{});
    EXPECT_EQ(LanguageCodesToLanguages({Code(L"ro"), Code(L"de"), Code(L"ro")}),
              (std::vector<Lng>{Lng::ISO_ro, Lng::ISO_de, Lng::ISO_ro}));
}

TEST(LanguageCodes, LocaleNamesGiveTheirLanguage) {
    const struct {
        const wchar_t* Locale;
        Lng Expected;
    } cases[] = {
        {L"de-DE", Lng::ISO_de}, {L"zh-CN", Lng::ISO_zh}, {L"sv-SE", Lng::ISO_sv}, {L"EN-us", Lng::ISO_en},
        {L"ja", Lng::ISO_ja},    {L"", Lng::ISO_xx},      {L"x", Lng::ISO_xx},     {L"qq-QQ", Lng::ISO_xx},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocaleNameToLanguage(c.Locale), c.Expected) << c.Locale;
}

TEST(LanguageCodes, UserDefaultLanguageComesFromTheUserLocale) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ASSERT_GT(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
    EXPECT_EQ(GetUserDefaultLanguage(), LocaleNameToLanguage(name)) << name;
}

TEST(LanguageCodes, ArchiveLanguagesShowTheirNativeNames) {
    const std::vector<Lng> archive = {Lng::ISO_de, Lng::ISO_en, Lng::ISO_es, Lng::ISO_fr,
                                      Lng::ISO_ja, Lng::ISO_pt, Lng::ISO_ro, Lng::ISO_zh};
    const std::vector<std::wstring> expected = {
        L"Deutsch",        L"English",          L"Espa\u00F1ol",      L"Fran\u00E7ais", L"\u65E5\u672C\u8A9E",
        L"Portugu\u00EAs", L"Rom\u00E2n\u0103", L"\u666E\u901A\u8BDD"};
    std::vector<std::wstring> names;
    for (Lng language : archive)
        names.push_back(LanguageNativeName(language));
    EXPECT_EQ(names, expected);
}
