#pragma once
// Move-only owners for operating-system handles: the close function and the empty value are part of
// the type, so a file handle (empty: INVALID_HANDLE_VALUE) and a process handle (empty: NULL) cannot
// be mixed up, and nothing is closed twice.

#include <windows.h>
#include <tlhelp32.h>

#include <utility>

namespace Platform::Handles {

// Traits: `type`, `invalid()` (the empty value) and `close(type)`.
template <typename Traits>
class UniqueAny {
public:
    using T = typename Traits::type;

    UniqueAny() noexcept = default;
    explicit UniqueAny(T value) noexcept : FValue(value) {}
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : FValue(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~UniqueAny() { reset(); }

    T get() const noexcept { return FValue; }
    explicit operator bool() const noexcept { return FValue != Traits::invalid(); }

    T release() noexcept { return std::exchange(FValue, Traits::invalid()); }
    void reset(T value = Traits::invalid()) noexcept {
        const T old = std::exchange(FValue, value);
        if (old != Traits::invalid())
            Traits::close(old);
    }
    // Address for an out-parameter; whatever was held is closed first.
    T* put() noexcept {
        reset();
        return &FValue;
    }

private:
    T FValue = Traits::invalid();
};

template <typename H, auto Close>
struct NullIsEmpty {
    using type = H;
    static type invalid() noexcept { return nullptr; }
    static void close(type h) noexcept { Close(h); }
};
template <auto Close>
struct InvalidValueIsEmpty {
    using type = HANDLE;
    static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(type h) noexcept { Close(h); }
};

// Process, thread, event and other kernel handles whose empty value is NULL.
using UniqueHandle = UniqueAny<NullIsEmpty<HANDLE, ::CloseHandle>>;
// Files and Toolhelp snapshots, whose empty value is INVALID_HANDLE_VALUE.
using UniqueFile = UniqueAny<InvalidValueIsEmpty<::CloseHandle>>;
using UniqueSnapshot = UniqueFile;
using UniqueFind = UniqueAny<InvalidValueIsEmpty<::FindClose>>;
using UniqueHKey = UniqueAny<NullIsEmpty<HKEY, ::RegCloseKey>>;
using UniqueModule = UniqueAny<NullIsEmpty<HMODULE, ::FreeLibrary>>;
using UniqueGdiObject = UniqueAny<NullIsEmpty<HGDIOBJ, ::DeleteObject>>;
using UniqueMemoryDC = UniqueAny<NullIsEmpty<HDC, ::DeleteDC>>;
using UniqueIcon = UniqueAny<NullIsEmpty<HICON, ::DestroyIcon>>;
using UniqueLocal = UniqueAny<NullIsEmpty<HLOCAL, ::LocalFree>>;

}  // namespace Platform::Handles
