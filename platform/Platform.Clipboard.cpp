#include "Platform.Clipboard.h"

#include <cstring>

namespace Platform::Clipboard {

namespace {

constexpr wchar_t ClipboardWindowClass[] = L"TavPlatformClipboardWindow";
// Another program (a clipboard viewer, a remote-desktop client) may hold the clipboard for a moment.
constexpr int OpenAttempts = 20;
constexpr DWORD OpenRetryDelayMs = 10;

// Closes the clipboard (nesting aware) when a scope ends, also by an exception.
class TOpenScope {
public:
    explicit TOpenScope(TClipboard& Clipboard) : FClipboard(Clipboard) { FClipboard.Open(); }
    ~TOpenScope() { FClipboard.Close(); }
    TOpenScope(const TOpenScope&) = delete;
    TOpenScope& operator=(const TOpenScope&) = delete;

private:
    TClipboard& FClipboard;
};

}  // namespace

TClipboard::~TClipboard() {
    if (FOpenCount > 0)
        CloseClipboard();
    if (FWindow)
        DestroyWindow(FWindow);
}

HWND TClipboard::OwnerWindow() {
    // EmptyClipboard with no window makes nobody the owner, and then SetClipboardData fails: a window is needed.
    if (FWindow)
        return FWindow;
    HINSTANCE Instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    Class.lpfnWndProc = DefWindowProcW;
    Class.hInstance = Instance;
    Class.lpszClassName = ClipboardWindowClass;
    RegisterClassExW(&Class);  // fails harmlessly when already registered
    FWindow = CreateWindowExW(0, ClipboardWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance, nullptr);
    return FWindow;
}

void TClipboard::Open() {
    if (FOpenCount == 0) {
        HWND Owner = OwnerWindow();
        bool Opened = false;
        for (int Attempt = 0; Attempt < OpenAttempts && !Opened; ++Attempt) {
            Opened = OpenClipboard(Owner) != FALSE;
            if (!Opened)
                Sleep(OpenRetryDelayMs);
        }
        if (!Opened)
            throw EClipboardException(L"Cannot open clipboard");
        FEmptied = false;
    }
    ++FOpenCount;
}

void TClipboard::Close() {
    if (FOpenCount == 0)
        return;
    if (--FOpenCount == 0) {
        CloseClipboard();
        FEmptied = false;
    }
}

void TClipboard::Clear() {
    TOpenScope Scope(*this);
    EmptyClipboard();
    FEmptied = true;
}

bool TClipboard::HasFormat(UINT Format) const {
    return IsClipboardFormatAvailable(Format) != FALSE;
}

std::wstring TClipboard::AsText() {
    TOpenScope Scope(*this);
    HANDLE Data = GetClipboardData(CF_UNICODETEXT);
    if (!Data)
        return {};
    const auto* Text = static_cast<const wchar_t*>(GlobalLock(Data));
    if (!Text)
        return {};
    // The block may be larger than the text and need not end in a null character: never read past it.
    const size_t Capacity = GlobalSize(Data) / sizeof(wchar_t);
    size_t Length = 0;
    while (Length < Capacity && Text[Length] != L'\0')
        ++Length;
    std::wstring Result;
    try {
        Result.assign(Text, Length);
    } catch (...) {
        GlobalUnlock(Data);  // the block stays usable for the next reader
        throw;
    }
    GlobalUnlock(Data);
    return Result;
}

void TClipboard::SetAsText(const std::wstring& Value) {
    TOpenScope Scope(*this);
    // Within one opening, several formats may be put side by side: empty only once.
    if (!FEmptied)
        Clear();
    const size_t Bytes = (Value.size() + 1) * sizeof(wchar_t);
    HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE, Bytes);
    if (!Block)
        throw EClipboardException(L"Out of memory while setting clipboard text");
    void* Target = GlobalLock(Block);
    if (!Target) {
        GlobalFree(Block);
        throw EClipboardException(L"Out of memory while setting clipboard text");
    }
    std::memcpy(Target, Value.c_str(), Bytes);
    GlobalUnlock(Block);
    // On success the system owns the block.
    if (!SetClipboardData(CF_UNICODETEXT, Block)) {
        GlobalFree(Block);
        throw EClipboardException(L"Cannot set clipboard text");
    }
}

TClipboard& Clipboard() {
    static TClipboard* Instance = new TClipboard;  // never freed: the system releases the window with the process
    return *Instance;
}

}  // namespace Platform::Clipboard
