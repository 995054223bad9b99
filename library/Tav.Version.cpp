#include "Tav.Version.h"

#include "Platform.SysUtils.h"
#include "Tav.SysUtils.h"

namespace Tav::Version {

TVersion TVersion::Empty() {
    return TVersion{};
}

TVersion TVersion::Create(uint32_t AMajor, uint32_t AMinor, uint32_t AMaintenance, uint32_t ABuild) {
    return TVersion{AMajor, AMinor, AMaintenance, ABuild};
}

TVersion TVersion::Create(const std::wstring& AString) {
    TVersion result;
    result.Parse(AString);
    return result;
}

void TVersion::Clear() {
    *this = TVersion{};
}

void TVersion::Parse(const std::wstring& From) {
    std::vector<std::wstring> parts;
    if (From.find(L'.') != std::wstring::npos)
        parts = Tav::SysUtils::SplitString(From, L'.');
    else if (From.find(L',') != std::wstring::npos)
        parts = Tav::SysUtils::SplitString(From, L',');
    else if (From.find(L'-') != std::wstring::npos)
        parts = Tav::SysUtils::SplitString(From, L'-');
    else
        parts = {From};

    Clear();
    uint32_t* const fields[] = {&Major, &Minor, &Maintenance, &Build};
    for (size_t i = 0; i < parts.size() && i < 4; ++i) {
        uint32_t value = 0;
        *fields[i] = Platform::SysUtils::TryStrToUInt(parts[i], value) ? value : 0;
    }
}

bool TVersion::IsEmpty() const {
    return Major == 0 && Minor == 0 && Maintenance == 0 && Build == 0;
}

int TVersion::CompareTo(const TVersion& Version) const {
    const uint32_t mine[] = {Major, Minor, Maintenance, Build};
    const uint32_t theirs[] = {Version.Major, Version.Minor, Version.Maintenance, Version.Build};
    for (int i = 0; i < 4; ++i) {
        if (mine[i] > theirs[i])
            return 1;
        if (mine[i] < theirs[i])
            return -1;
    }
    return 0;
}

bool TVersion::NewerThan(const TVersion& Version) const {
    return CompareTo(Version) == 1;
}

bool TVersion::OlderThan(const TVersion& Version) const {
    return CompareTo(Version) == -1;
}

std::wstring TVersion::ToString() const {
    return ToString(L'.');
}

std::wstring TVersion::ToString(wchar_t Separator) const {
    return std::to_wstring(Major) + Separator + std::to_wstring(Minor) + Separator + std::to_wstring(Maintenance) +
           Separator + std::to_wstring(Build);
}

}  // namespace Tav::Version
