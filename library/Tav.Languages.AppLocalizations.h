#pragma once
// Texts by key and page: readers that deliver a language's pages from a localization archive, and the
// managers that cache the pages, fall back to a second language and fill in [[page@key]] placeholders.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Streams.h"
#include "Platform.Zip.h"
#include "Tav.Languages.h"

namespace Tav::Languages::AppLocalizations {

// ---------------------------------------------------------------------------------------------
// Readers

class TLanguageManagerReader {
public:
    TLanguageManagerReader() = default;
    TLanguageManagerReader(const TLanguageManagerReader&) = delete;
    TLanguageManagerReader& operator=(const TLanguageManagerReader&) = delete;
    virtual ~TLanguageManagerReader();

    // A new stream with the page's pairs, owned by the caller, or nullptr when the language has no such
    // page. The page name "*" is the language's root page (its marker entry).
    virtual std::unique_ptr<Platform::Streams::TStream> ReadPage(const std::wstring& PageName,
                                                                 TLanguageISO639 Language) = 0;
    // The languages available, in the reader's order.
    virtual std::vector<TLanguageISO639> GetLanguages() = 0;
};

// Pages from a zip archive: "<code>.locbin" marks a language, "<code>/<page>.locbin" holds a page.
class TLanguageManagerZipReader : public TLanguageManagerReader {
public:
    // Opens the archive in AStream, which the reader then owns; EZipException when it is no valid zip.
    explicit TLanguageManagerZipReader(std::unique_ptr<Platform::Streams::TStream> AStream);
    ~TLanguageManagerZipReader() override;

    // Damaged entries raise EZipException.
    std::unique_ptr<Platform::Streams::TStream> ReadPage(const std::wstring& PageName,
                                                         TLanguageISO639 Language) override;
    // Every top-level entry's first two letters, first occurrence first; codes outside the table are left out.
    std::vector<TLanguageISO639> GetLanguages() override;

protected:
    // The archive is not open yet: a subclass opens FZipFile on a stream of its own.
    TLanguageManagerZipReader();

    std::unique_ptr<Platform::Zip::TZipFile> FZipFile;

private:
    std::unique_ptr<Platform::Streams::TStream> FStream;  // when given to the constructor
};

// The archive embedded in the program as an RT_RCDATA resource.
class TLanguageManagerResourceReader : public TLanguageManagerZipReader {
public:
    // The resource name is matched without regard to case. A missing resource raises
    // Platform::SysUtils::Exception "Language resource could not be opened." CR "\"<name>\"";
    // a damaged archive raises EZipException.
    explicit TLanguageManagerResourceReader(const std::wstring& ResourceName);
    ~TLanguageManagerResourceReader() override;

private:
    std::unique_ptr<Platform::Streams::TResourceStream> FResStream;
};

// ---------------------------------------------------------------------------------------------
// Managers

// In all lookups AString is the key and APage the page name, both compared exactly.
class TLanguageManagerClass {
public:
    TLanguageManagerClass() = default;
    TLanguageManagerClass(const TLanguageManagerClass&) = delete;
    TLanguageManagerClass& operator=(const TLanguageManagerClass&) = delete;
    virtual ~TLanguageManagerClass();

    // Takes ownership of Value (nullptr allowed); a reader it owned before is freed.
    virtual void SetReader(TLanguageManagerReader* Value) = 0;
    virtual TLanguageManagerReader* GetReader() = 0;
    virtual TLanguageISO639 GetLanguage() = 0;
    // The text, or "" when it is missing.
    virtual std::wstring StringN(const std::wstring& AString, const std::wstring& APage) = 0;
    // The text, or the placeholder "[[APage@AString]]" when it is missing.
    virtual std::wstring Str(const std::wstring& AString, const std::wstring& APage) = 0;

    std::wstring S(const std::wstring& AString, const std::wstring& APage) { return Str(AString, APage); }
    std::wstring SN(const std::wstring& AString, const std::wstring& APage) { return StringN(AString, APage); }

    // A string that is one whole placeholder "[[page@key]]" becomes S(key, page) and the result is true;
    // anything else (other text around it, no "@") is left as it is and the result is false.
    // The first "@" separates page and key.
    bool ParseStrInplace(std::wstring& AString);
    std::wstring ParseStr(const std::wstring& AString);
    // Every placeholder inside a longer text; replacements are not searched again.
    std::wstring ParseStrAll(const std::wstring& AString);
};

// One language. Lookups raise Platform::SysUtils::Exception "There is no language reader assigned."
// without a reader, and EReadError when a page ends inside a pair; a missing page is an empty page.
class TLanguageManager : public TLanguageManagerClass {
public:
    template <typename T>
    struct TListID {
        std::wstring ID;
        T Value;
    };
    using TPage = std::vector<TListID<std::wstring>>;

    explicit TLanguageManager(TLanguageISO639 ALanguage);
    ~TLanguageManager() override;

    void SetReader(TLanguageManagerReader* Value) override;
    // Uses Value without owning it: the fallback manager shares its reader with its inner managers.
    void SetSharedReader(TLanguageManagerReader* Value);
    TLanguageManagerReader* GetReader() override { return FReader; }
    TLanguageISO639 GetLanguage() override { return FLanguage; }

    // Loads the page on its first use (once, also when it is missing).
    bool TryStringN(const std::wstring& AString, const std::wstring& APage, std::wstring& Value);
    std::wstring StringN(const std::wstring& AString, const std::wstring& APage) override;
    std::wstring Str(const std::wstring& AString, const std::wstring& APage) override;

private:
    void AssignReader(TLanguageManagerReader* Value, bool Owned);
    const TPage* FindPage(const std::wstring& APage) const;
    void InitializePage(const std::wstring& APage);

    TLanguageISO639 FLanguage;
    TLanguageManagerReader* FReader = nullptr;  // owned when FOwnsReader
    bool FOwnsReader = false;
    std::vector<TListID<TPage>> FFile;  // page cache, in load order
};

// A chosen language with a second one for texts the first lacks.
class TLanguageManagerWithFallback : public TLanguageManagerClass {
public:
    TLanguageManagerWithFallback(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback);
    ~TLanguageManagerWithFallback() override;

    // Owns Value and shares it with both inner managers.
    void SetReader(TLanguageManagerReader* Value) override;
    TLanguageManagerReader* GetReader() override { return FReader.get(); }
    TLanguageISO639 GetLanguage() override { return FPrimary->GetLanguage(); }
    TLanguageISO639 GetFallbackLanguage() { return FFallback->GetLanguage(); }

    std::wstring StringN(const std::wstring& AString, const std::wstring& APage) override;
    std::wstring Str(const std::wstring& AString, const std::wstring& APage) override;

private:
    std::unique_ptr<TLanguageManager> FPrimary;
    std::unique_ptr<TLanguageManager> FFallback;
    std::unique_ptr<TLanguageManagerReader> FReader;  // the inner managers hold it without owning it
};

}  // namespace Tav::Languages::AppLocalizations
