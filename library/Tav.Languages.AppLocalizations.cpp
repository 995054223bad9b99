#include "Tav.Languages.AppLocalizations.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace Tav::Languages::AppLocalizations {

using Platform::Streams::EReadError;
using Platform::Streams::TResourceStream;
using Platform::Streams::TStream;
using Platform::SysUtils::Exception;

static_assert(sizeof(wchar_t) == 2, "page texts are UTF-16 code units");

namespace {

const wchar_t* const SReadError = L"Stream read error";

std::wstring Placeholder(const std::wstring& APage, const std::wstring& AString) {
    return L"[[" + APage + L"@" + AString + L"]]";
}

int32_t ReadLength(TStream& stream) {
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, sizeof bytes);
    return int32_t(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                   (uint32_t(bytes[3]) << 24));
}

// One length-prefixed UTF-16LE text. The length is checked against what is left before anything is
// allocated, so a damaged length cannot ask for gigabytes.
std::wstring ReadText(TStream& stream, int64_t size) {
    const int32_t length = ReadLength(stream);
    if (length < 0 || int64_t(length) * 2 > size - stream.Position())
        throw EReadError(SReadError);
    std::wstring text(size_t(length), L'\0');
    if (length > 0)
        stream.ReadBuffer(text.data(), size_t(length) * 2);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TLanguageManagerReader::~TLanguageManagerReader() = default;

TLanguageManagerZipReader::TLanguageManagerZipReader() : FZipFile(std::make_unique<Platform::Zip::TZipFile>()) {}

TLanguageManagerZipReader::TLanguageManagerZipReader(std::unique_ptr<TStream> AStream) : TLanguageManagerZipReader() {
    FStream = std::move(AStream);
    FZipFile->Open(FStream.get());
}

TLanguageManagerZipReader::~TLanguageManagerZipReader() = default;

std::unique_ptr<TStream> TLanguageManagerZipReader::ReadPage(const std::wstring& PageName, TLanguageISO639 Language) {
    const std::wstring code = LanguageCode(Language);
    const std::wstring entry = PageName == L"*" ? code + L".locbin" : code + L"/" + PageName + L".locbin";
    const int index = FZipFile->IndexOf(entry);
    if (index < 0)
        return nullptr;
    return FZipFile->ReadStream(index);
}

std::vector<TLanguageISO639> TLanguageManagerZipReader::GetLanguages() {
    std::vector<ISO639_LanguageCode> codes;
    for (int i = 0; i < FZipFile->FileCount(); ++i) {
        const std::wstring& name = FZipFile->FileName(i);
        if (name.find(L'/') != std::wstring::npos)
            continue;
        const std::wstring base = Platform::SysUtils::ChangeFileExt(Platform::SysUtils::ExtractFileName(name), L"");
        const ISO639_LanguageCode code = StringToLanguageCode(base);
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    }
    return LanguageCodesToLanguages(codes);
}

TLanguageManagerResourceReader::TLanguageManagerResourceReader(const std::wstring& ResourceName) {
    try {
        FResStream = std::make_unique<TResourceStream>(::GetModuleHandleW(nullptr), ResourceName, RT_RCDATA);
    } catch (const Platform::Streams::EResNotFound&) {
        throw Exception(L"Language resource could not be opened.\r\"" + ResourceName + L"\"");
    }
    FZipFile->Open(FResStream.get());
}

// FResStream goes first, then the archive (base class), which no longer reads from it.
TLanguageManagerResourceReader::~TLanguageManagerResourceReader() = default;

// ---------------------------------------------------------------------------------------------
TLanguageManagerClass::~TLanguageManagerClass() = default;

bool TLanguageManagerClass::ParseStrInplace(std::wstring& AString) {
    if (AString.size() < 4 || AString.compare(0, 2, L"[[") != 0 || AString.compare(AString.size() - 2, 2, L"]]") != 0)
        return false;
    const std::wstring inner = AString.substr(2, AString.size() - 4);
    const size_t at = inner.find(L'@');
    if (at == std::wstring::npos)
        return false;
    AString = S(inner.substr(at + 1), inner.substr(0, at));
    return true;
}

std::wstring TLanguageManagerClass::ParseStr(const std::wstring& AString) {
    std::wstring result = AString;
    ParseStrInplace(result);
    return result;
}

std::wstring TLanguageManagerClass::ParseStrAll(const std::wstring& AString) {
    std::wstring result = AString;
    size_t pos = 0;
    for (;;) {
        const size_t start = result.find(L"[[", pos);
        if (start == std::wstring::npos)
            break;
        const size_t close = result.find(L"]]", start + 2);
        if (close == std::wstring::npos)
            break;
        std::wstring part = result.substr(start, close + 2 - start);
        ParseStrInplace(part);
        result.replace(start, close + 2 - start, part);
        pos = start + part.size();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
TLanguageManager::TLanguageManager(TLanguageISO639 ALanguage) : FLanguage(ALanguage) {}

TLanguageManager::~TLanguageManager() {
    AssignReader(nullptr, false);
}

void TLanguageManager::AssignReader(TLanguageManagerReader* Value, bool Owned) {
    TLanguageManagerReader* const old = FReader;
    const bool ownedOld = FOwnsReader;
    if (Value != old) {
        // Pages of another reader would be stale.
        FFile.clear();
    }
    FReader = Value;
    FOwnsReader = Value != nullptr && Owned;
    if (ownedOld && old != Value)
        delete old;
}

void TLanguageManager::SetReader(TLanguageManagerReader* Value) {
    AssignReader(Value, true);
}

void TLanguageManager::SetSharedReader(TLanguageManagerReader* Value) {
    AssignReader(Value, false);
}

const TLanguageManager::TPage* TLanguageManager::FindPage(const std::wstring& APage) const {
    for (const auto& page : FFile)
        if (page.ID == APage)
            return &page.Value;
    return nullptr;
}

void TLanguageManager::InitializePage(const std::wstring& APage) {
    if (!FReader)
        throw Exception(L"There is no language reader assigned.");
    TPage page;
    std::unique_ptr<TStream> stream = FReader->ReadPage(APage, FLanguage);
    if (stream) {
        const int64_t size = stream->Size();
        stream->SetPosition(0);
        while (stream->Position() < size) {
            std::wstring key = ReadText(*stream, size);
            std::wstring value = ReadText(*stream, size);
            page.push_back({std::move(key), std::move(value)});
        }
        // Stable, so that of duplicate keys the first one stored is the one found.
        std::stable_sort(page.begin(), page.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
    }
    // A missing page is cached too: it is never asked for again.
    FFile.push_back({APage, std::move(page)});
}

bool TLanguageManager::TryStringN(const std::wstring& AString, const std::wstring& APage, std::wstring& Value) {
    Value.clear();
    const TPage* page = FindPage(APage);
    if (!page) {
        InitializePage(APage);
        page = &FFile.back().Value;
    }
    const auto it =
        std::lower_bound(page->begin(), page->end(), AString,
                         [](const TListID<std::wstring>& item, const std::wstring& key) { return item.ID < key; });
    if (it == page->end() || it->ID != AString)
        return false;
    Value = it->Value;
    return true;
}

std::wstring TLanguageManager::StringN(const std::wstring& AString, const std::wstring& APage) {
    std::wstring value;
    TryStringN(AString, APage, value);
    return value;
}

std::wstring TLanguageManager::Str(const std::wstring& AString, const std::wstring& APage) {
    std::wstring value;
    if (!TryStringN(AString, APage, value))
        return Placeholder(APage, AString);
    return value;
}

// ---------------------------------------------------------------------------------------------
TLanguageManagerWithFallback::TLanguageManagerWithFallback(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback)
    : FPrimary(std::make_unique<TLanguageManager>(ALanguage)),
      FFallback(std::make_unique<TLanguageManager>(ALanguageFallback)) {}

// The inner managers only borrow the reader; their destructors do not touch it.
TLanguageManagerWithFallback::~TLanguageManagerWithFallback() = default;

void TLanguageManagerWithFallback::SetReader(TLanguageManagerReader* Value) {
    if (Value == FReader.get())
        return;
    FPrimary->SetSharedReader(Value);
    FFallback->SetSharedReader(Value);
    FReader.reset(Value);
}

std::wstring TLanguageManagerWithFallback::StringN(const std::wstring& AString, const std::wstring& APage) {
    std::wstring value;
    if (FPrimary->TryStringN(AString, APage, value) || FFallback->TryStringN(AString, APage, value))
        return value;
    return {};
}

std::wstring TLanguageManagerWithFallback::Str(const std::wstring& AString, const std::wstring& APage) {
    std::wstring value;
    if (FPrimary->TryStringN(AString, APage, value))
        return value;
    return FFallback->Str(AString, APage);
}

}  // namespace Tav::Languages::AppLocalizations
