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
    // Files (full normal path) to leave where they are, with the folders that hold them; not failures.
    std::function<bool(const std::wstring& path)> Keep;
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

// The path gate for a recursive delete of a folder whose name came from outside. Built once for a run: it
// asks the system for the folders that no application may claim, and then answers for any number of
// folders. A folder is refused (with a fixed English reason) when: its name is empty, relative or a device
// path; it has "." or ".." components or characters that file names cannot have (wildcards, stream
// names); it is a drive or share root; it is, or contains, one of the protected folders; or it lies inside
// the Windows folder. The protected folders are the Windows, system and temporary folders, every folder the
// system knows by an identifier (the user's and the common ones: profile, application data, desktop, Start
// menu, documents, saved games, favourites, the per-user programs root, ...), every user's profile folder
// (those of the profile list and every folder below the profiles root), and what the caller adds. The same
// folders reached through short names, links or another drive mapping are recognised by file identity.
// Folders below those (an application's own folder) are allowed. Touches nothing.
class TFolderGate {
public:
    struct TProtectedFolder {
        std::wstring Path;          // normalised
        bool GuardsInside = false;  // nothing below it may go either (the Windows folder)
    };

    TFolderGate();

    // One more folder that this run must not remove or empty (the vendor folder above a data folder, say).
    void Protect(const std::wstring& Folder);
    bool IsSafe(const std::wstring& Folder, std::wstring* Reason = nullptr) const;
    // The protected folders, normalised (for diagnostics and tests).
    std::vector<std::wstring> ProtectedPaths() const;

private:
    struct TIdentity {
        DWORD Volume = 0;
        ULONGLONG Index = 0;
        bool Itself = false;  // the protected folder itself, not a folder that contains it
        bool GuardsInside = false;
        size_t Folder = 0;  // index into FFolders
    };
    void AddIdentities(size_t Index);
    bool CheckAgainstProtected(const std::wstring& folder, std::wstring& reason) const;

    std::vector<TProtectedFolder> FFolders;
    std::vector<TIdentity> FIdentities;
};

// TFolderGate().IsSafe(Folder, Reason): for a single answer; a run that asks about several folders keeps
// one gate.
bool IsSafeFolderToRemove(const std::wstring& Folder, std::wstring* Reason = nullptr);

// The full path of a name (relative to the current folder, "." and ".." resolved, "/" as "\\"); "" when the
// system cannot form one.
std::wstring FullPathName(const std::wstring& Path);

// Folder is Base or lies below it, compared by file identity: every spelling of a folder counts (letter case,
// short names, forward slashes, "..", another drive letter for the same folder). False when Base does not exist.
bool IsSameOrInsideFolder(const std::wstring& Folder, const std::wstring& Base);

// Deletes a file. False when there is no file of that name; raises EInOutError (with the system's
// message, the path and the error code) when an existing file cannot be deleted.
bool DeleteFileChecked(const std::wstring& FileName);

}  // namespace Platform::IOUtils
