// Benchmark: removing an installation folder the way the uninstaller does, against a delete written for speed
// alone and against "rd /s /q" of the system's cmd.exe, on identical trees.
//
//   removal_bench [--rounds N] [--files N] [--folders N] [--seed N] [--mode step|program|both] [--skip-rd]
//
// Every round builds identical trees (one per contestant) below %LOCALAPPDATA%\Programs\Pebblenote Bench, each
// also holding the files of a real installation, flushes them to disk, and then removes them in an order that
// rotates from round to round. Every contestant runs as a process of its own, started and waited for in the same
// way, so that each figure holds one process start:
//   step       MainUnit::DoUninstallStep(2) on the record FillAppInfo makes for its tree (this program, --remove);
//   program    the built TavsUninstaller.exe -silent, whose uninstall key names its tree (the whole program run);
//   walk       a plain recursive delete by path (list, delete, clear read-only where refused, remove the folder),
//              which is what rd does on Windows (this program, --remove);
//   reference  a delete written for speed alone: every entry opened relative to its folder's handle, listed
//              through that handle and deleted as its handle closes; no checks. The limit ours is measured
//              against (this program, --remove);
//   rd         cmd.exe /c rd /s /q on its tree. Under Wine it goes through the shell's file operation (several
//              ms an entry), so beating it says little there.
// Besides the medians, every contestant is set against the reference delete of the same round (paired ratios);
// their median and spread over the rounds are printed.
#include "KnownFolders.h"
#include "MainUnit.h"
#include "PebblenoteInstallation.h"
#include "Platform.Handles.h"
#include "Platform.IOUtils.h"
#include "Platform.SysUtils.h"
#include "ProcessRunner.h"
#include "ProcessStart.h"
#include "UninstallerRun.h"

#include <windows.h>
#include <objbase.h>
#include <winternl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Platform::SysUtils::IncludeTrailingPathDelimiter;

void Print(const std::wstring& line) {
    const std::string text = Platform::SysUtils::WideToUtf8(line) + "\n";
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

std::wstring Fixed(double value, int decimals) {
    wchar_t buffer[64];
    swprintf(buffer, 64, L"%.*f", decimals, value);
    return buffer;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

template <typename Action>
double Time(Action action) {
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    action();
    ::QueryPerformanceCounter(&end);
    return Seconds(start, end);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Check(bool ok, const std::wstring& what) {
    if (!ok)
        throw Platform::SysUtils::Exception(what + L" (error " + std::to_wstring(::GetLastError()) + L")");
}

// ---------------------------------------------------------------------------------------------
// The tree: drawn once from the seed, written as often as needed.

struct TFileSpec {
    std::wstring Path;  // relative to the tree's root
    size_t Size = 0;
    bool ReadOnly = false;
};

struct TTreeLayout {
    std::vector<std::wstring> Folders;  // relative, parents before children
    std::vector<TFileSpec> Files;
    uint64_t Bytes = 0;
    int ReadOnlyFiles = 0;
    int MaxDepth = 0;
};

constexpr size_t MaxFileSize = 64 * 1024;

TTreeLayout MakeTreeLayout(int fileCount, int folderCount, uint32_t seed) {
    static const wchar_t* const folderWords[] = {L"bin",    L"lib",    L"resources", L"locales", L"plugins",
                                                 L"assets", L"themes", L"icons",     L"help",    L"Sample Notes"};
    static const wchar_t* const fileWords[] = {L"core",  L"module", L"strings", L"image", L"theme",
                                               L"index", L"data",   L"view",    L"style", L"manifest"};
    static const wchar_t* const extensions[] = {L".dll", L".png", L".json", L".txt", L".dat", L".pak", L".js", L".css"};
    constexpr int deepestFolder = 6;

    std::mt19937 random(seed);
    TTreeLayout layout;
    struct TFolderNode {
        std::wstring Path;
        int Depth;
    };
    std::vector<TFolderNode> nodes{{L"", 0}};  // the root itself
    std::vector<size_t> open{0};               // folders that may still get subfolders
    for (int i = 0; i < folderCount; ++i) {
        const size_t parent = open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(random)];
        const TFolderNode& parentNode = nodes[parent];
        std::wstring name = std::wstring(folderWords[random() % std::size(folderWords)]) + L"_" + std::to_wstring(i);
        TFolderNode node{parentNode.Path.empty() ? name : parentNode.Path + L"\\" + name, parentNode.Depth + 1};
        layout.MaxDepth = std::max(layout.MaxDepth, node.Depth);
        layout.Folders.push_back(node.Path);
        nodes.push_back(std::move(node));
        if (nodes.back().Depth < deepestFolder)
            open.push_back(nodes.size() - 1);
    }

    // Sizes spread evenly over the orders of magnitude, as in real program folders: many small files,
    // a few large ones; some empty.
    std::uniform_real_distribution<double> logSize(0.0, std::log(double(MaxFileSize)));
    for (int i = 0; i < fileCount; ++i) {
        const TFolderNode& folder = nodes[std::uniform_int_distribution<size_t>(0, nodes.size() - 1)(random)];
        TFileSpec file;
        const std::wstring name = std::wstring(fileWords[random() % std::size(fileWords)]) + std::to_wstring(i) +
                                  extensions[random() % std::size(extensions)];
        file.Path = folder.Path.empty() ? name : folder.Path + L"\\" + name;
        file.Size = random() % 32 == 0 ? 0 : std::min(MaxFileSize, size_t(std::exp(logSize(random))));
        file.ReadOnly = random() % 20 == 0;
        layout.Bytes += file.Size;
        layout.ReadOnlyFiles += file.ReadOnly ? 1 : 0;
        layout.Files.push_back(std::move(file));
    }
    return layout;
}

// Writes the tree; every file's data reaches the disk before its handle closes, so that no contestant's time
// includes writing back another tree (or its own).
void WriteTree(const std::wstring& root, const TTreeLayout& layout, const std::vector<char>& content) {
    Check(Platform::SysUtils::ForceDirectories(root), L"cannot create " + root);
    const std::wstring base = IncludeTrailingPathDelimiter(root);
    for (const std::wstring& folder : layout.Folders)
        Check(::CreateDirectoryW((base + folder).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS,
              L"cannot create " + base + folder);
    for (size_t i = 0; i < layout.Files.size(); ++i) {
        const TFileSpec& file = layout.Files[i];
        const std::wstring path = base + file.Path;
        Platform::Handles::UniqueFile handle(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        Check(bool(handle), L"cannot create " + path);
        DWORD written = 0;
        const size_t offset = (i * 7919) % (content.size() - MaxFileSize);
        Check(file.Size == 0 ||
                  (::WriteFile(handle.get(), content.data() + offset, DWORD(file.Size), &written, nullptr) &&
                   written == file.Size),
              L"cannot write " + path);
        Check(file.Size == 0 || ::FlushFileBuffers(handle.get()), L"cannot flush " + path);
        handle.reset();
        if (file.ReadOnly)
            Check(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY), L"cannot protect " + path);
    }
}

// Writes the trees side by side (one thread each); the first error, if any, is raised here.
void WriteTrees(const std::vector<std::wstring>& roots, const TTreeLayout& layout, const std::vector<char>& content) {
    std::vector<std::wstring> errors(roots.size());
    std::vector<std::thread> writers;
    for (size_t i = 0; i < roots.size(); ++i) {
        writers.emplace_back([&, i] {
            try {
                WriteTree(roots[i], layout, content);
            } catch (const std::exception& error) {
                errors[i] = Platform::SysUtils::Utf8ToWide(error.what());
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    for (const std::wstring& error : errors)
        if (!error.empty())
            throw Platform::SysUtils::Exception(error);
}

struct TCount {
    int Files = 0;
    int Folders = 0;  // the root included
    bool Empty() const { return Files == 0 && Folders == 0; }
};

void CountInto(const std::wstring& folder, TCount& count) {
    ++count.Folders;
    WIN32_FIND_DATAW data;
    Platform::Handles::UniqueFind find(::FindFirstFileW((IncludeTrailingPathDelimiter(folder) + L"*").c_str(), &data));
    if (!find)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CountInto(IncludeTrailingPathDelimiter(folder) + name, count);
        else
            ++count.Files;
    } while (::FindNextFileW(find.get(), &data));
}

// What is left of a tree (nothing at all when its root is gone).
TCount CountTree(const std::wstring& root) {
    TCount count;
    if (Platform::SysUtils::DirectoryExists(root))
        CountInto(root, count);
    return count;
}

std::wstring Describe(const TCount& count) {
    return count.Empty() ? std::wstring(L"nothing")
                         : std::to_wstring(count.Files) + L" files, " + std::to_wstring(count.Folders) + L" folders";
}

// Starts a program (no window, standard handles on NUL) and waits for it; returns its exit code.
DWORD RunAndWait(const std::wstring& commandLine) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    Platform::Handles::UniqueFile nul(::CreateFileW(
        L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.get();
    TestSupport::StartedProcess started = TestSupport::StartProcess(
        commandLine, {.InheritHandles = true, .CreationFlags = CREATE_NO_WINDOW, .Startup = &startup});
    ::SetLastError(started.Error);
    Check(bool(started), L"cannot start " + commandLine);
    ::WaitForSingleObject(started.Process.get(), INFINITE);
    DWORD code = DWORD(-1);
    ::GetExitCodeProcess(started.Process.get(), &code);
    return code;
}

std::wstring Quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

// ---------------------------------------------------------------------------------------------
// The deletes this program runs in a process of its own (--remove KIND FOLDER).

// The plain tree delete: no path gate, no link checks, short paths only.
bool PlainRemove(const std::wstring& folder) {
    bool removed = true;
    const std::wstring base = IncludeTrailingPathDelimiter(folder);
    WIN32_FIND_DATAW data;
    Platform::Handles::UniqueFind find(::FindFirstFileExW((base + L"*").c_str(), FindExInfoBasic, &data,
                                                          FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (find) {
        do {
            if (data.cFileName[0] == L'.' &&
                (data.cFileName[1] == 0 || (data.cFileName[1] == L'.' && data.cFileName[2] == 0)))
                continue;
            const std::wstring path = base + data.cFileName;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removed = PlainRemove(path) && removed;
            } else if (!::DeleteFileW(path.c_str())) {
                removed = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
                          ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL) && ::DeleteFileW(path.c_str()) &&
                          removed;
            }
        } while (::FindNextFileW(find.get(), &data));
    }
    find.reset();
    return ::RemoveDirectoryW(folder.c_str()) && removed;
}

// The delete written for speed: one open per entry, relative to its folder's handle (no path is parsed from
// the root again), the folder listed through that same handle, and a file deleted as its handle closes.
class TReferenceDelete {
public:
    bool Remove(const std::wstring& folder) {
        Platform::Handles::UniqueFile root(
            ::CreateFileW(folder.c_str(), DELETE | FILE_LIST_DIRECTORY | SYNCHRONIZE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!root)
            return false;
        const bool emptied = Empty(root.get(), 0);
        return MarkForDelete(root.get()) && emptied;
    }

private:
    // The disposition flag: the entry goes when its last handle closes.
    static bool MarkForDelete(HANDLE handle) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
    }

    // Opens a child of Folder by its name alone.
    static HANDLE OpenChild(HANDLE folder, const wchar_t* name, size_t nameBytes, ACCESS_MASK access, ULONG options) {
        UNICODE_STRING objectName{USHORT(nameBytes), USHORT(nameBytes), const_cast<PWSTR>(name)};
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, folder, nullptr);
        IO_STATUS_BLOCK status{};
        HANDLE handle = nullptr;
        const NTSTATUS result = ::NtCreateFile(
            &handle, access | SYNCHRONIZE, &attributes, &status, nullptr, 0,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
            options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
        return result >= 0 ? handle : nullptr;
    }

    // Deletes everything in the folder; false when something stays.
    bool Empty(HANDLE folder, size_t depth) {
        if (FBuffers.size() <= depth)
            FBuffers.resize(depth + 1, std::vector<ULONGLONG>(ListingBytes / sizeof(ULONGLONG)));
        bool emptied = true;
        for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;; kind = FileFullDirectoryInfo) {
            // A deeper level may add buffers to the list; this level's own keeps its place in memory.
            if (!::GetFileInformationByHandleEx(folder, kind, FBuffers[depth].data(), DWORD(ListingBytes)))
                return ::GetLastError() == ERROR_NO_MORE_FILES && emptied;
            for (size_t offset = 0;;) {
                const auto* record = reinterpret_cast<const FILE_FULL_DIR_INFO*>(
                    reinterpret_cast<const BYTE*>(FBuffers[depth].data()) + offset);
                const size_t next = record->NextEntryOffset;
                const std::wstring_view name(record->FileName, record->FileNameLength / sizeof(wchar_t));
                const DWORD attributes = record->FileAttributes;
                if (name != L"." && name != L"..") {
                    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                        emptied = RemoveFolder(folder, name, depth) && emptied;
                    else
                        emptied = RemoveFile(folder, name, attributes) && emptied;
                }
                if (next == 0)
                    break;
                offset += next;
            }
        }
    }

    bool RemoveFolder(HANDLE parent, std::wstring_view name, size_t depth) {
        Platform::Handles::UniqueFile child(OpenChild(parent, name.data(), name.size() * sizeof(wchar_t),
                                                      DELETE | FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE));
        if (!child)
            return false;
        const bool emptied = Empty(child.get(), depth + 1);
        return MarkForDelete(child.get()) && emptied;
    }

    bool RemoveFile(HANDLE parent, std::wstring_view name, DWORD attributes) {
        const size_t bytes = name.size() * sizeof(wchar_t);
        if (!(attributes & FILE_ATTRIBUTE_READONLY)) {
            Platform::Handles::UniqueFile file(
                OpenChild(parent, name.data(), bytes, DELETE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE));
            return bool(file);
        }
        // A read-only file cannot be opened for deletion: its attribute is cleared through the handle first.
        Platform::Handles::UniqueFile file(
            OpenChild(parent, name.data(), bytes, DELETE | FILE_WRITE_ATTRIBUTES, FILE_NON_DIRECTORY_FILE));
        if (!file)
            return false;
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        return ::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof(basic)) &&
               MarkForDelete(file.get());
    }

    static constexpr size_t ListingBytes = 64 * 1024;
    std::vector<std::vector<ULONGLONG>> FBuffers;  // one listing buffer per depth
};

// The body of a --remove run; its exit code tells whether everything went.
int RemoveInThisProcess(const std::wstring& kind, const std::wstring& folder) {
    if (kind == L"step") {
        MainUnit::FillAppInfo(folder, true);
        MainUnit::UninstallError = false;
        MainUnit::DoUninstallStep(2);
        return MainUnit::UninstallError ? 1 : 0;
    }
    if (kind == L"walk")
        return PlainRemove(folder) ? 0 : 1;
    if (kind == L"reference")
        return TReferenceDelete().Remove(folder) ? 0 : 1;
    if (kind == L"nothing")  // what starting this program costs
        return 0;
    return 2;
}

// ---------------------------------------------------------------------------------------------

struct TOptions {
    int Rounds = 3;
    int Files = 20000;
    int Folders = 2000;
    uint32_t Seed = 20240611;
    bool Step = true;
    bool Program = true;
    bool Rd = true;
};

bool ParseOptions(int argc, wchar_t** argv, TOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == L"--rounds" && hasValue)
            options.Rounds = std::max(1, Platform::SysUtils::StrToInt(argv[++i]));
        else if (a == L"--files" && hasValue)
            options.Files = std::max(0, Platform::SysUtils::StrToInt(argv[++i]));
        else if (a == L"--folders" && hasValue)
            options.Folders = std::max(0, Platform::SysUtils::StrToInt(argv[++i]));
        else if (a == L"--seed" && hasValue)
            options.Seed = Platform::SysUtils::StrToUInt(argv[++i]);
        else if (a == L"--mode" && hasValue) {
            const std::wstring mode = argv[++i];
            options.Step = mode == L"step" || mode == L"both";
            options.Program = mode == L"program" || mode == L"both";
            if (!options.Step && !options.Program)
                return false;
        } else if (a == L"--skip-rd")
            options.Rd = false;
        else
            return false;
    }
    return true;
}

enum class Contestant { Step, Program, Walk, Reference, Rd };

const wchar_t* NameOf(Contestant c) {
    switch (c) {
        case Contestant::Step:
            return L"step 2";
        case Contestant::Program:
            return L"uninstaller -silent";
        case Contestant::Walk:
            return L"plain walk";
        case Contestant::Reference:
            return L"reference delete";
        default:
            return L"rd /s /q";
    }
}
const wchar_t* FolderOf(Contestant c) {
    switch (c) {
        case Contestant::Step:
            return L"step";
        case Contestant::Program:
            return L"program";
        case Contestant::Walk:
            return L"walk";
        case Contestant::Reference:
            return L"reference";
        default:
            return L"rd";
    }
}

TestSupport::InstallOptions TreeInstallation(const std::wstring& folder) {
    TestSupport::InstallOptions options;
    options.InstallDir = folder;
    options.ExtraFiles = 0;  // the generated tree stands for them
    options.CreateData = false;
    options.CreateDesktopShortcut = false;
    options.RegisterIdentity = false;
    return options;
}

// "1.23 [1.10 - 1.31]": the median of paired ratios and their range.
std::wstring Spread(const std::vector<double>& ratios) {
    if (ratios.empty())
        return L"-";
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    return Fixed(Median(ratios), 2) + L" [" + Fixed(*low, 2) + L" - " + Fixed(*high, 2) + L"]";
}

int Run(const TOptions& options) {
    const std::wstring benchRoot =
        TestSupport::KnownFolder(FOLDERID_LocalAppData, KF_FLAG_CREATE) + L"\\Programs\\Pebblenote Bench";
    const std::wstring cmd = TestSupport::SystemFolderFile(L"cmd.exe");
    const std::wstring uninstaller = TestSupport::UninstallerPath();
    const std::wstring self = Quoted(Platform::SysUtils::GetModuleName());
    Check(Platform::SysUtils::FileExists(uninstaller), L"the uninstaller is not built: " + uninstaller);

    std::vector<Contestant> contestants;
    if (options.Step)
        contestants.push_back(Contestant::Step);
    if (options.Program)
        contestants.push_back(Contestant::Program);
    contestants.push_back(Contestant::Walk);
    contestants.push_back(Contestant::Reference);
    if (options.Rd)
        contestants.push_back(Contestant::Rd);
    const auto ours = [](Contestant c) { return c == Contestant::Step || c == Contestant::Program; };
    const auto commandFor = [&](Contestant c, const std::wstring& folder) {
        switch (c) {
            case Contestant::Step:
                return self + L" --remove step " + Quoted(folder);
            case Contestant::Program:
                return Quoted(uninstaller) + L" -silent";
            case Contestant::Walk:
                return self + L" --remove walk " + Quoted(folder);
            case Contestant::Reference:
                return self + L" --remove reference " + Quoted(folder);
            default:
                return Quoted(cmd) + L" /c rd /s /q " + Quoted(folder);
        }
    };

    const TTreeLayout layout = MakeTreeLayout(options.Files, options.Folders, options.Seed);
    std::vector<char> content(MaxFileSize * 2);
    std::mt19937 contentRandom(options.Seed);
    for (char& c : content)
        c = char(contentRandom());

    Print(L"removal: " + std::to_wstring(layout.Files.size()) + L" files (" + std::to_wstring(layout.ReadOnlyFiles) +
          L" read-only, " + Fixed(double(layout.Bytes) / (1024.0 * 1024.0), 1) + L" MB) in " +
          std::to_wstring(layout.Folders.size()) + L" folders up to " + std::to_wstring(layout.MaxDepth) +
          L" deep, seed " + std::to_wstring(options.Seed) + L", " + std::to_wstring(options.Rounds) + L" rounds");
    Print(
        L"  each tree also holds the 4 files of a fixture installation (stand-in executable, read-only and "
        L"hidden files); trees are flushed to disk before the timing; every contestant is one process run");

    std::map<Contestant, std::vector<double>> times;
    std::map<Contestant, TCount> worstLeft;
    bool sound = true;
    for (int round = 0; round < options.Rounds; ++round) {
        TestSupport::RemoveAllInstallations();
        TestSupport::RemoveTree(benchRoot);
        // The program's tree is created last, so the uninstall key names it.
        std::vector<Contestant> creation = contestants;
        std::stable_sort(creation.begin(), creation.end(), [](Contestant a, Contestant b) {
            return (a == Contestant::Program ? 1 : 0) < (b == Contestant::Program ? 1 : 0);
        });
        std::vector<std::wstring> roots;
        for (Contestant c : creation) {
            roots.push_back(benchRoot + L"\\" + FolderOf(c));
            TestSupport::CreateInstallation(TreeInstallation(roots.back()));
        }
        WriteTrees(roots, layout, content);

        std::wstring line = L"round " + std::to_wstring(round + 1) + L":";
        std::vector<Contestant> order = contestants;
        std::rotate(order.begin(), order.begin() + (round % order.size()), order.end());
        std::map<Contestant, double> roundTimes;
        for (Contestant c : order) {
            const std::wstring folder = benchRoot + L"\\" + FolderOf(c);
            DWORD code = 0;
            const double seconds = Time([&] { code = RunAndWait(commandFor(c, folder)); });
            // rd reports nothing useful in its exit code; what it left is counted below.
            if (code != 0 && c != Contestant::Rd) {
                Print(L"  " + std::wstring(NameOf(c)) + L" ended with exit code " + std::to_wstring(code));
                if (ours(c))
                    sound = false;
            }
            roundTimes[c] = seconds;
            times[c].push_back(seconds);
            const TCount left = CountTree(folder);
            if (left.Files + left.Folders > worstLeft[c].Files + worstLeft[c].Folders)
                worstLeft[c] = left;
            if (ours(c) && !left.Empty()) {
                Print(L"  " + std::wstring(NameOf(c)) + L" left " + Describe(left));
                sound = false;
            }
        }
        for (Contestant c : contestants)
            line += L" " + std::wstring(NameOf(c)) + L" " + Fixed(roundTimes[c], 3) + L" s,";
        line.pop_back();
        Print(line);
    }

    // What every figure carries besides the tree: the start of its process, and the uninstaller's fixed work.
    std::vector<double> selfStart, cmdStart, bareProgram, gate;
    for (int i = 0; i < 3; ++i) {
        selfStart.push_back(Time([&] { RunAndWait(self + L" --remove nothing -"); }));
        cmdStart.push_back(Time([&] { RunAndWait(Quoted(cmd) + L" /c exit"); }));
        TestSupport::RemoveAllInstallations();
        const std::wstring folder = benchRoot + L"\\bare";
        TestSupport::CreateInstallation(TreeInstallation(folder));
        gate.push_back(Time([&] { Platform::IOUtils::IsSafeFolderToRemove(folder); }));
        bareProgram.push_back(Time([&] { RunAndWait(Quoted(uninstaller) + L" -silent"); }));
    }
    TestSupport::RemoveAllInstallations();
    TestSupport::RemoveTree(benchRoot);

    std::wstring medians = L"median:";
    for (Contestant c : contestants)
        medians += L" " + std::wstring(NameOf(c)) + L" " + Fixed(Median(times[c]), 3) + L" s,";
    medians.pop_back();
    Print(medians);

    // Each contestant against the reference delete of the same round: the machine's mood of the moment
    // (other builds, the disk's write-back) weighs on both alike.
    const auto paired = [&](Contestant c, Contestant base) {
        std::vector<double> ratios;
        for (size_t r = 0; r < times[c].size(); ++r)
            ratios.push_back(times[c][r] / times[base][r]);
        return ratios;
    };
    Print(L"paired ratios, per round (median [lowest - highest] of " + std::to_wstring(options.Rounds) + L"):");
    for (Contestant c : contestants)
        if (c != Contestant::Reference)
            Print(L"  " + std::wstring(NameOf(c)) + L" / reference delete: " +
                  Spread(paired(c, Contestant::Reference)));
    if (options.Rd) {
        for (Contestant c : contestants) {
            if (!ours(c))
                continue;
            const std::vector<double> ratios = paired(c, Contestant::Rd);
            Print(L"  " + std::wstring(NameOf(c)) + L" / rd: " + Spread(ratios) + L" (target <= 1.20: " +
                  (Median(ratios) <= 1.2 ? L"met" : L"MISSED") + L")");
        }
    }
    std::wstring left = L"left behind (worst round):";
    for (Contestant c : contestants)
        left += L" " + std::wstring(NameOf(c)) + L" " + Describe(worstLeft[c]) + L";";
    left.pop_back();
    Print(left);
    Print(L"fixed costs (median of 3): starting removal_bench " + Fixed(Median(selfStart), 3) +
          L" s, cmd.exe /c exit " + Fixed(Median(cmdStart), 3) + L" s; uninstaller -silent on a bare installation " +
          Fixed(Median(bareProgram), 3) + L" s; path gate " + Fixed(Median(gate) * 1000.0, 1) + L" ms per folder");
    if (!sound)
        Print(L"FAILED: our removal reported an error or left something behind");
    return sound ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--remove") {
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        int result = 1;
        try {
            result = RemoveInThisProcess(argv[2], argv[3]);
        } catch (const std::exception&) {
        }
        if (SUCCEEDED(com))
            ::CoUninitialize();
        return result;
    }
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        Print(
            L"usage: removal_bench [--rounds N] [--files N] [--folders N] [--seed N] [--mode step|program|both]"
            L" [--skip-rd]");
        return 2;
    }
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 1;
    try {
        result = Run(options);
    } catch (const std::exception& error) {
        Print(L"error: " + Platform::SysUtils::Utf8ToWide(error.what()));
    }
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return result;
}
