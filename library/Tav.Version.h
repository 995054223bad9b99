#pragma once
// A four-part version number (major.minor.maintenance.build) as the uninstall registry key records it.

#include <cstdint>
#include <string>

namespace Tav::Version {

struct TVersion {
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Maintenance = 0;
    uint32_t Build = 0;

    static TVersion Empty();
    static TVersion Create(uint32_t AMajor, uint32_t AMinor, uint32_t AMaintenance, uint32_t ABuild);
    static TVersion Create(const std::wstring& AString);  // as Parse

    void Clear();
    // Splits at ".", else ",", else "-" (the first of them that occurs) into up to four parts. The text
    // comes from outside the program: a part that is not a whole number in range counts as 0, nothing
    // raises, and the other parts are still taken.
    void Parse(const std::wstring& From);
    bool IsEmpty() const;
    // -1, 0 or 1; Major decides first, then Minor, Maintenance and Build.
    int CompareTo(const TVersion& Version) const;
    bool NewerThan(const TVersion& Version) const;
    bool OlderThan(const TVersion& Version) const;
    std::wstring ToString() const;
    std::wstring ToString(wchar_t Separator) const;

    friend bool operator==(const TVersion& A, const TVersion& B) { return A.CompareTo(B) == 0; }
    friend bool operator!=(const TVersion& A, const TVersion& B) { return A.CompareTo(B) != 0; }
    friend bool operator<(const TVersion& A, const TVersion& B) { return A.CompareTo(B) < 0; }
    friend bool operator<=(const TVersion& A, const TVersion& B) { return A.CompareTo(B) <= 0; }
    friend bool operator>(const TVersion& A, const TVersion& B) { return A.CompareTo(B) > 0; }
    friend bool operator>=(const TVersion& A, const TVersion& B) { return A.CompareTo(B) >= 0; }
};

}  // namespace Tav::Version
