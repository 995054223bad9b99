#pragma once
// Removing folders safely: a tree delete that never follows links and reports what it leaves behind,
// the gate that refuses folders Windows and the user's profile cannot do without, and a checked file delete.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace Platform::IOUtils {

// True when the attributes carry FILE_ATTRIBUTE_REPARSE_POINT: the default link test of the tree delete.
bool HasReparsePointAttribute(const std::wstring& path, DWORD attributes);

struct TDeleteOptions {
    // Decides whether an entry (full normal path, attributes as listed) is a link to be removed itself
    // rather than walked into. Every reparse point counts; tests replace this to stand in for links
    // they cannot create. An empty function means the default.
    std::function<bool(const std::wstring& path, DWORD attributes)> IsReparsePoint = HasReparsePointAttribute;
};

struct TDeleteResult {
    bool Removed = false;                // the folder no longer exists
    std::vector<std::wstring> Failures;  // entries that could not be removed (full normal paths); their
                                         // parent folders stay as well but are not listed
    DWORD FirstError = ERROR_SUCCESS;    // the system's error code of the first failure
};

// Deletes Folder with everything below it, going on past entries that cannot be removed. Links
// (junctions, symbolic links, mount points) are removed themselves; nothing behind them is touched,
// also when Folder itself is one. A missing folder, or an empty name, counts as removed. A path that
// names a file is not deleted and is reported as a failure. Accepts paths deeper than MAX_PATH.
// For a folder name that comes from outside, ask IsSafeFolderToRemove first: this function does not.
TDeleteResult DeleteDirectoryTree(const std::wstring& Folder, const TDeleteOptions& Options = {});

// The path gate for a recursive delete of a folder whose name came from outside. False (with a fixed
// English reason) for: an empty, relative or device path; "." or ".." components; characters that are
// not allowed in file names (wildcards, stream names); drive and share roots; the Windows folder, anything
// inside it and anything that contains it; the system and temporary folders, the Program Files and
// Common Files folders, the profiles root, the user profile and its shell roots (application data,
// desktop, Start menu, documents and the like), the common ones, and every folder that contains one of
// them. Also catches the same folders reached through short names, links or another drive mapping.
// Folders below those roots (an application's own folder) are allowed. Touches nothing.
bool IsSafeFolderToRemove(const std::wstring& Folder, std::wstring* Reason = nullptr);

// Deletes a file. False when there is no file of that name; raises EInOutError (with the system's
// message, the path and the error code) when an existing file cannot be deleted.
bool DeleteFileChecked(const std::wstring& FileName);

}  // namespace Platform::IOUtils
