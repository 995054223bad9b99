#include "Tav.Languages.h"

#include <windows.h>

namespace Tav::Languages {

static_assert(uint8_t(TLanguageISO639::ISO_en) == 178 && uint8_t(TLanguageISO639::ISO_yo) == LanguageCount - 1,
              "the members' ordinals are fixed");

namespace {

// One row per member, in member order. Names are shown only for the archive's languages; the others are
// there so every code converts both ways.
// clang-format off
const TLanguageInfo LanguageTable[LanguageCount] = {
    {{L'x', L'x'}, L"No Language", L"No Language"},
    {{L'a', L'a'}, L"Afar", L""},
    {{L'a', L'f'}, L"Afrikaans", L"Afrikaans"},
    {{L'a', L'k'}, L"Akan", L""},
    {{L'a', L'n'}, L"Aragonese", L""},
    {{L'a', L's'}, L"Assamese", L""},
    {{L'a', L'v'}, L"Avaric", L""},
    {{L'a', L'e'}, L"Avestan", L""},
    {{L'a', L'y'}, L"Aymara", L""},
    {{L'a', L'z'}, L"Azerbaijani", L"Azərbaycan dili"},
    {{L'b', L'a'}, L"Bashkir", L""},
    {{L'b', L'm'}, L"Bambara", L"Bamanankan"},
    {{L'b', L'i'}, L"Bislama", L""},
    {{L'b', L'o'}, L"Tibetan", L""},
    {{L'b', L'r'}, L"Breton", L""},
    {{L'c', L'a'}, L"Catalan", L"Català"},
    {{L'c', L's'}, L"Czech", L"Čeština"},
    {{L'c', L'e'}, L"Chechen", L""},
    {{L'c', L'u'}, L"Church Slavic", L""},
    {{L'c', L'v'}, L"Chuvash", L""},
    {{L'k', L'w'}, L"Cornish", L""},
    {{L'c', L'o'}, L"Corsican", L""},
    {{L'c', L'r'}, L"Cree", L""},
    {{L'c', L'y'}, L"Welsh", L"Cymraeg"},
    {{L'd', L'a'}, L"Danish", L"Dansk"},
    {{L'd', L'e'}, L"German", L"Deutsch"},
    {{L'd', L'v'}, L"Divehi", L""},
    {{L'd', L'z'}, L"Dzongkha", L""},
    {{L'e', L'o'}, L"Esperanto", L"Esperanto"},
    {{L'e', L't'}, L"Estonian", L"Eesti"},
    {{L'e', L'u'}, L"Basque", L"Euskara"},
    {{L'f', L'o'}, L"Faroese", L""},
    {{L'f', L'j'}, L"Fijian", L""},
    {{L'f', L'i'}, L"Finnish", L"Suomi"},
    {{L'f', L'r'}, L"French", L"Français"},
    {{L'f', L'y'}, L"Western Frisian", L""},
    {{L'f', L'f'}, L"Fulah", L"Fulfulde"},
    {{L'g', L'd'}, L"Scottish Gaelic", L""},
    {{L'g', L'a'}, L"Irish", L"Gaeilge"},
    {{L'g', L'l'}, L"Galician", L"Galego"},
    {{L'g', L'v'}, L"Manx", L""},
    {{L'g', L'n'}, L"Guarani", L""},
    {{L'g', L'u'}, L"Gujarati", L""},
    {{L'h', L't'}, L"Haitian Creole", L""},
    {{L'h', L'a'}, L"Hausa", L"Hausa"},
    {{L's', L'h'}, L"Serbo-Croatian", L""},
    {{L'h', L'z'}, L"Herero", L""},
    {{L'h', L'o'}, L"Hiri Motu", L""},
    {{L'h', L'r'}, L"Croatian", L"Hrvatski"},
    {{L'h', L'u'}, L"Hungarian", L"Magyar"},
    {{L'i', L'g'}, L"Igbo", L""},
    {{L'i', L'o'}, L"Ido", L""},
    {{L'i', L'i'}, L"Sichuan Yi", L""},
    {{L'i', L'u'}, L"Inuktitut", L""},
    {{L'i', L'e'}, L"Interlingue", L""},
    {{L'i', L'a'}, L"Interlingua", L""},
    {{L'i', L'd'}, L"Indonesian", L"Bahasa Indonesia"},
    {{L'i', L'k'}, L"Inupiaq", L""},
    {{L'i', L's'}, L"Icelandic", L"Íslenska"},
    {{L'i', L't'}, L"Italian", L"Italiano"},
    {{L'j', L'v'}, L"Javanese", L""},
    {{L'j', L'a'}, L"Japanese", L"日本語"},
    {{L'k', L'l'}, L"Kalaallisut", L""},
    {{L'k', L'n'}, L"Kannada", L"ಕನ್ನಡ"},
    {{L'k', L's'}, L"Kashmiri", L""},
    {{L'k', L'r'}, L"Kanuri", L""},
    {{L'k', L'k'}, L"Kazakh", L"Қазақ тілі"},
    {{L'k', L'm'}, L"Khmer", L""},
    {{L'k', L'i'}, L"Kikuyu", L""},
    {{L'r', L'w'}, L"Kinyarwanda", L"Ikinyarwanda"},
    {{L'k', L'y'}, L"Kyrgyz", L"Кыргызча"},
    {{L'k', L'v'}, L"Komi", L""},
    {{L'k', L'g'}, L"Kongo", L""},
    {{L'k', L'o'}, L"Korean", L"한국어"},
    {{L'k', L'j'}, L"Kuanyama", L""},
    {{L'k', L'u'}, L"Kurdish", L""},
    {{L'l', L'o'}, L"Lao", L""},
    {{L'l', L'a'}, L"Latin", L"Latina"},
    {{L'l', L'v'}, L"Latvian", L"Latviešu"},
    {{L'l', L'i'}, L"Limburgish", L""},
    {{L'l', L'n'}, L"Lingala", L""},
    {{L'l', L't'}, L"Lithuanian", L"Lietuvių"},
    {{L'l', L'b'}, L"Luxembourgish", L""},
    {{L'l', L'u'}, L"Luba-Katanga", L""},
    {{L'l', L'g'}, L"Ganda", L""},
    {{L'm', L'h'}, L"Marshallese", L""},
    {{L'm', L'l'}, L"Malayalam", L""},
    {{L'm', L'r'}, L"Marathi", L""},
    {{L'm', L'g'}, L"Malagasy", L""},
    {{L'm', L't'}, L"Maltese", L"Malti"},
    {{L'm', L'o'}, L"Moldavian", L""},
    {{L'm', L'n'}, L"Mongolian", L""},
    {{L'm', L'i'}, L"Maori", L""},
    {{L'm', L's'}, L"Malay", L"Bahasa Melayu"},
    {{L'm', L'y'}, L"Burmese", L""},
    {{L'n', L'a'}, L"Nauru", L""},
    {{L'n', L'v'}, L"Navajo", L""},
    {{L'n', L'r'}, L"South Ndebele", L""},
    {{L'n', L'd'}, L"North Ndebele", L""},
    {{L'n', L'g'}, L"Ndonga", L""},
    {{L'n', L'e'}, L"Nepali", L""},
    {{L'n', L'l'}, L"Dutch", L"Nederlands"},
    {{L'n', L'n'}, L"Norwegian Nynorsk", L""},
    {{L'n', L'b'}, L"Norwegian Bokmål", L"Norsk bokmål"},
    {{L'n', L'o'}, L"Norwegian", L"Norsk"},
    {{L'n', L'y'}, L"Chichewa", L""},
    {{L'o', L'c'}, L"Occitan", L""},
    {{L'o', L'j'}, L"Ojibwa", L""},
    {{L'o', L'r'}, L"Oriya", L""},
    {{L'o', L'm'}, L"Oromo", L""},
    {{L'o', L's'}, L"Ossetian", L""},
    {{L'p', L'i'}, L"Pali", L""},
    {{L'p', L'l'}, L"Polish", L"Polski"},
    {{L'p', L't'}, L"Portuguese", L"Português"},
    {{L'q', L'u'}, L"Quechua", L""},
    {{L'r', L'm'}, L"Romansh", L""},
    {{L'r', L'o'}, L"Romanian", L"Română"},
    {{L'r', L'n'}, L"Kirundi", L"Ikirundi"},
    {{L'r', L'u'}, L"Russian", L"Русский"},
    {{L's', L'g'}, L"Sango", L""},
    {{L's', L'a'}, L"Sanskrit", L""},
    {{L's', L'i'}, L"Sinhala", L"සිංහල"},
    {{L's', L'k'}, L"Slovak", L"Slovenčina"},
    {{L's', L'l'}, L"Slovenian", L"Slovenščina"},
    {{L's', L'e'}, L"Northern Sami", L""},
    {{L's', L'm'}, L"Samoan", L""},
    {{L's', L'n'}, L"Shona", L""},
    {{L's', L'd'}, L"Sindhi", L""},
    {{L's', L'o'}, L"Somali", L"Soomaali"},
    {{L's', L't'}, L"Southern Sotho", L""},
    {{L'e', L's'}, L"Spanish", L"Español"},
    {{L's', L'q'}, L"Albanian", L"Shqip"},
    {{L's', L'c'}, L"Sardinian", L""},
    {{L's', L'r'}, L"Serbian", L"Српски"},
    {{L's', L's'}, L"Swati", L""},
    {{L's', L'u'}, L"Sundanese", L""},
    {{L's', L'w'}, L"Swahili", L"Kiswahili"},
    {{L's', L'v'}, L"Swedish", L"Svenska"},
    {{L't', L'y'}, L"Tahitian", L""},
    {{L't', L'a'}, L"Tamil", L"தமிழ்"},
    {{L't', L't'}, L"Tatar", L""},
    {{L't', L'e'}, L"Telugu", L"తెలుగు"},
    {{L't', L'g'}, L"Tajik", L""},
    {{L't', L'l'}, L"Tagalog", L""},
    {{L't', L'h'}, L"Thai", L"ไทย"},
    {{L't', L'i'}, L"Tigrinya", L""},
    {{L't', L'o'}, L"Tongan", L""},
    {{L't', L'n'}, L"Tswana", L""},
    {{L't', L's'}, L"Tsonga", L""},
    {{L't', L'k'}, L"Turkmen", L""},
    {{L't', L'r'}, L"Turkish", L"Türkçe"},
    {{L't', L'w'}, L"Twi", L""},
    {{L'u', L'g'}, L"Uyghur", L""},
    {{L'u', L'k'}, L"Ukrainian", L"Українська"},
    {{L'u', L'r'}, L"Urdu", L"اردو"},
    {{L'u', L'z'}, L"Uzbek", L"Oʻzbekcha"},
    {{L'v', L'e'}, L"Venda", L""},
    {{L'v', L'i'}, L"Vietnamese", L"Tiếng Việt"},
    {{L'v', L'o'}, L"Volapük", L""},
    {{L'w', L'a'}, L"Walloon", L""},
    {{L'w', L'o'}, L"Wolof", L"Wolof"},
    {{L'x', L'h'}, L"Xhosa", L""},
    {{L'y', L'i'}, L"Yiddish", L""},
    {{L'z', L'a'}, L"Zhuang", L""},
    {{L'z', L'u'}, L"Zulu", L"isiZulu"},
    {{L'a', L'b'}, L"Abkhazian", L""},
    {{L'z', L'h'}, L"Mandarin", L"普通话"},
    {{L'p', L's'}, L"Pashto", L"پښتو"},
    {{L'a', L'm'}, L"Amharic", L""},
    {{L'a', L'r'}, L"Arabic", L"العربية"},
    {{L'b', L'g'}, L"Bulgarian", L"Български"},
    {{L'c', L'n'}, L"Cantonese", L"广州话 / 廣州話"},
    {{L'm', L'k'}, L"Macedonian", L""},
    {{L'e', L'l'}, L"Greek", L"Ελληνικά"},
    {{L'f', L'a'}, L"Persian", L"فارسی"},
    {{L'h', L'e'}, L"Hebrew", L"עברית"},
    {{L'h', L'i'}, L"Hindi", L"हिन्दी"},
    {{L'h', L'y'}, L"Armenian", L""},
    {{L'e', L'n'}, L"English", L"English"},
    {{L'e', L'e'}, L"Ewe", L"Eʋegbe"},
    {{L'k', L'a'}, L"Georgian", L"ქართული"},
    {{L'p', L'a'}, L"Punjabi", L"ਪੰਜਾਬੀ"},
    {{L'b', L'n'}, L"Bengali", L"বাংলা"},
    {{L'b', L's'}, L"Bosnian", L"Bosanski"},
    {{L'c', L'h'}, L"Chamorro", L"Chamoru"},
    {{L'b', L'e'}, L"Belarusian", L"Беларуская"},
    {{L'y', L'o'}, L"Yruba", L"Èdè Yorùbá"},
};
// clang-format on

// Never a character of a code in the table: fills codes made from texts shorter than two characters.
constexpr wchar_t NoCodeCharacter = L'\0';

wchar_t LowerAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? wchar_t(c + (L'a' - L'A')) : c;
}

}  // namespace

const TLanguageInfo& LanguageInfo(TLanguageISO639 Language) {
    const size_t index = size_t(Language);
    return LanguageTable[index < size_t(LanguageCount) ? index : 0];
}

std::wstring LanguageCode(TLanguageISO639 Language) {
    const ISO639_LanguageCode& code = LanguageInfo(Language).Code;
    return std::wstring(code.begin(), code.end());
}

std::wstring LanguageEnglishName(TLanguageISO639 Language) {
    return LanguageInfo(Language).EnglishName;
}

std::wstring LanguageNativeName(TLanguageISO639 Language) {
    return LanguageInfo(Language).NativeName;
}

TLanguageISO639 LocaleNameToLanguage(const std::wstring& LocaleName) {
    ISO639_LanguageCode code = StringToLanguageCode(LocaleName);
    for (wchar_t& c : code)
        c = LowerAscii(c);
    return LanguageCodeToLanguage(code);
}

TLanguageISO639 GetUserDefaultLanguage() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};  // 85 characters
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0)
        return TLanguageISO639::ISO_xx;
    return LocaleNameToLanguage(name);
}

ISO639_LanguageCode StringToLanguageCode(const std::wstring& Text) {
    ISO639_LanguageCode code{NoCodeCharacter, NoCodeCharacter};
    for (size_t i = 0; i < code.size() && i < Text.size(); ++i)
        code[i] = Text[i];
    return code;
}

TLanguageISO639 LanguageCodeToLanguage(const ISO639_LanguageCode& Code) {
    for (int i = 0; i < LanguageCount; ++i)
        if (LanguageTable[i].Code == Code)
            return TLanguageISO639(i);
    return TLanguageISO639::ISO_xx;
}

std::vector<TLanguageISO639> LanguageCodesToLanguages(const std::vector<ISO639_LanguageCode>& Codes) {
    std::vector<TLanguageISO639> result;
    result.reserve(Codes.size());
    for (const ISO639_LanguageCode& code : Codes) {
        const TLanguageISO639 language = LanguageCodeToLanguage(code);
        if (language != TLanguageISO639::ISO_xx)
            result.push_back(language);
    }
    return result;
}

}  // namespace Tav::Languages
