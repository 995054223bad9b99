#pragma once
// The system clipboard: text in and out (UTF-16), format queries, emptying, and an explicit open/close pair that
// lets several operations run under one opening.

#include <windows.h>

#include <string>

#include "Platform.SysUtils.h"

namespace Platform::Clipboard {

// The clipboard could not be opened (another program holds it) or refused the data.
class EClipboardException : public Platform::SysUtils::Exception {
public:
    using Exception::Exception;
};

// Use it on one thread (the main thread in this program). Every operation opens the clipboard for itself unless
// an Open is in force; Open and Close nest, and the clipboard is released at the outermost Close.
class TClipboard {
public:
    TClipboard() = default;
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;
    ~TClipboard();

    // Takes the clipboard (waiting a short, bounded time while another program holds it);
    // EClipboardException when it stays taken.
    void Open();
    void Close();
    bool IsOpen() const noexcept { return FOpenCount > 0; }

    // Empties the clipboard and makes this program its owner.
    void Clear();
    // Whether data of Format (CF_UNICODETEXT, CF_BITMAP, a registered format, ...) is available.
    bool HasFormat(UINT Format) const;

    // The text on the clipboard (CF_UNICODETEXT, up to the first null character); "" when there is none.
    std::wstring AsText();
    // Replaces the clipboard's contents with Value.
    void SetAsText(const std::wstring& Value);

private:
    HWND OwnerWindow();

    HWND FWindow = nullptr;  // hidden message-only window that owns what this program puts there; owned
    int FOpenCount = 0;
    bool FEmptied = false;  // Clear ran during the current opening
};

// The program's clipboard object, made on first use.
TClipboard& Clipboard();

}  // namespace Platform::Clipboard
