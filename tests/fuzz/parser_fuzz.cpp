// The fuzz driver of the parsers of outside data: pictures (through TPicture, the picture classes and our own
// readers in Platform.PictureFormats), stored pictures, picture lists and the localization archive with its pages.
// It mutates seeds made at build time (tests/fuzz/make_seeds.py) and the regression cases (tests/fuzz/cases), feeds
// each input to every parser of its kind in this one process, and reports a finding for
//   - a crash (an exception the system raises: access violation, stack overflow, ...), which ends the run;
//   - a hang: one input that runs longer than the hang limit (the watchdog ends the run);
//   - an over-allocation: the process's memory above the ceiling, while an input runs or at its peak;
//   - an error of the wrong kind (damaged data must raise the parser's own error, nothing else), and a valid
//     seed refused.
// Each finding's input is saved in the findings folder. Exit code 0 when there was none, 1 otherwise, 2 for a usage
// error.
//
//   parser_fuzz --seeds FOLDER [--cases FOLDER] [--seconds N] [--seed N] [--memory-mb N] [--hang-ms N]
//               [--findings FOLDER]
//   parser_fuzz --replay FILE...     each file once through the parsers of its kind (by extension)
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "Mutator.h"
#include "Orvex.Classes.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.PictureFormats.h"
#include "Platform.Streams.h"
#include "Platform.Zip.h"
#include "Tav.Languages.AppLocalizations.h"

using namespace Platform::Graphics;
using namespace Platform::Imaging;
using Platform::Streams::EReadError;
using Platform::Streams::TMemoryStream;
using Platform::Zip::EZipException;

namespace {

enum class TKind { Archive, Picture, PictureList, StoredPicture, Unknown };

TKind KindOf(const std::wstring& Extension) {
    static const std::map<std::wstring, TKind> Kinds = {
        {L".zip", TKind::Archive},       {L".png", TKind::Picture},     {L".gif", TKind::Picture},
        {L".jpg", TKind::Picture},       {L".bmp", TKind::Picture},     {L".ico", TKind::Picture},
        {L".plist", TKind::PictureList}, {L".bin", TKind::PictureList}, {L".stored", TKind::StoredPicture},
    };
    const auto It = Kinds.find(Extension);
    return It == Kinds.end() ? TKind::Unknown : It->second;
}

struct TSeed {
    std::wstring Name;
    std::wstring Extension;
    TKind Kind = TKind::Unknown;
    std::vector<uint8_t> Bytes;
};

// ---------------------------------------------------------------------------------------------------------------
// What the crash filter and the watchdog need, set up before the run so that they never allocate.

struct TRun {
    wchar_t Findings[MAX_PATH] = L"fuzz-findings";
    std::atomic<const uint8_t*> Data{nullptr};
    std::atomic<size_t> Size{0};
    std::atomic<uint64_t> Started{0};  // tick count when the input began, 0 while idle
    wchar_t Extension[16] = L".bin";
    uint64_t HangMs = 10000;
    uint64_t MemoryCeiling = uint64_t(1024) << 20;
    std::atomic<bool> Stop{false};
};
TRun Run;

void Say(const char* Text) {
    DWORD Written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), Text, DWORD(std::strlen(Text)), &Written, nullptr);
}

// Writes the current input as Findings\<What>-<tick><extension>, without touching the heap.
void SaveCurrent(const wchar_t* What) {
    wchar_t Path[MAX_PATH * 2];
    std::swprintf(Path, std::size(Path), L"%ls\\%ls-%llu%ls", Run.Findings, What,
                  static_cast<unsigned long long>(::GetTickCount64()), Run.Extension);
    HANDLE File = ::CreateFileW(Path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return;
    DWORD Written = 0;
    const uint8_t* Data = Run.Data.load();
    if (Data)
        ::WriteFile(File, Data, DWORD(Run.Size.load()), &Written, nullptr);
    ::CloseHandle(File);
    char Line[MAX_PATH * 2 + 64];
    std::snprintf(Line, sizeof(Line), "  input saved as %ls\n", Path);
    Say(Line);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* Info) {
    char Line[128];
    std::snprintf(Line, sizeof(Line), "FINDING crash: exception 0x%08lX at %p\n",
                  static_cast<unsigned long>(Info->ExceptionRecord->ExceptionCode),
                  Info->ExceptionRecord->ExceptionAddress);
    Say(Line);
    SaveCurrent(L"crash");
    ::TerminateProcess(::GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

uint64_t MemoryInUse(uint64_t* Peak = nullptr) {
    PROCESS_MEMORY_COUNTERS_EX Counters{};
    Counters.cb = sizeof(Counters);
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&Counters),
                                sizeof(Counters)))
        return 0;
    if (Peak)
        *Peak = Counters.PeakWorkingSetSize;
    return std::max<uint64_t>(Counters.WorkingSetSize, Counters.PrivateUsage);
}

// Ends the run when an input hangs or the process's memory passes the ceiling.
DWORD WINAPI Watchdog(void*) {
    while (!Run.Stop.load()) {
        ::Sleep(20);
        const uint64_t Started = Run.Started.load();
        if (!Started)
            continue;
        const uint64_t Used = MemoryInUse();
        if (Used > Run.MemoryCeiling) {
            char Line[128];
            std::snprintf(Line, sizeof(Line), "FINDING over-allocation: %llu MB in use\n",
                          static_cast<unsigned long long>(Used >> 20));
            Say(Line);
            SaveCurrent(L"memory");
            ::TerminateProcess(::GetCurrentProcess(), 1);
        }
        if (::GetTickCount64() - Started > Run.HangMs) {
            char Line[128];
            std::snprintf(Line, sizeof(Line), "FINDING hang: one input ran longer than %llu ms\n",
                          static_cast<unsigned long long>(Run.HangMs));
            Say(Line);
            SaveCurrent(L"hang");
            ::TerminateProcess(::GetCurrentProcess(), 1);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The parsers. Each returns whether the input was accepted; damaged input raises the parser's own error, which
// RunTargets counts as a refusal; anything else escapes to RunTargets as a finding.

struct TExpectedError {};  // thrown by the targets for the errors that their parser documents

template <typename F>
bool Refusing(F&& Body) {
    try {
        Body();
        return true;
    } catch (const EInvalidGraphic&) {
        throw TExpectedError{};
    }
}

// Draws and converts a loaded graphic, as the program does with pictures it shows.
void Exercise(TGraphic& Graphic) {
    if (Graphic.Empty())
        return;
    TBitmap Dest(16, 16, TPixelFormat::pf24bit);
    Dest.Canvas().StretchDraw(Rect(0, 0, 16, 16), &Graphic);
    Dest.Canvas().StretchDraw(Rect(0, 0, 16, 16), &Graphic, 128);
    if (auto* Gif = dynamic_cast<TGifImage*>(&Graphic)) {
        Gif->SetAnimateLoop(TGifLoopMode::glEndless);
        for (int i = 0; i < 6 && Gif->AdvanceFrame(); ++i)
            Dest.Canvas().Draw(0, 0, Gif);
    }
    TBitmap Copy;
    Copy.Assign(&Graphic);
}

bool CheckOwnReader(const std::vector<uint8_t>& Bytes, const std::wstring& Extension) {
    namespace PF = Platform::PictureFormats;
    PF::TRefusal Problem = nullptr;
    if (Extension == L".png") {
        PF::TPngInfo Info;
        Problem = PF::CheckPng(Bytes.data(), Bytes.size(), Info);
    } else if (Extension == L".gif") {
        PF::TGifInfo Info;
        Problem = PF::CheckGif(Bytes.data(), Bytes.size(), Info);
    } else if (Extension == L".jpg") {
        PF::TJpegInfo Info;
        Problem = PF::CheckJpeg(Bytes.data(), Bytes.size(), Info);
    } else if (Extension == L".ico") {
        std::vector<PF::TIconImage> Images;
        Problem = PF::ReadIconDirectory(Bytes.data(), Bytes.size(), Images);
    } else if (Extension == L".bmp") {
        PF::TDibInfo Info;
        Problem = PF::ReadBmpFile(Bytes.data(), Bytes.size(), Info);
        if (!Problem) {
            // Into a buffer of exactly the size the header allows.
            const size_t Stride = size_t(Info.Width) * (Info.Decodes32 ? 4 : 3);
            std::vector<uint8_t> Pixels(Stride * size_t(Info.Height));
            Problem = PF::DecodeDib(Bytes.data() + PF::BmpFileHeaderSize, Bytes.size() - PF::BmpFileHeaderSize, Info,
                                    Pixels.data(), Stride);
        }
    }
    return Problem == nullptr;
}

bool LoadPicture(const std::vector<uint8_t>& Bytes) {
    return Refusing([&] {
        TPicture Picture;
        TMemoryStream Stream(Bytes);
        Picture.LoadFromStream(Stream);
        if (Picture.Graphic())
            Exercise(*Picture.Graphic());
    });
}

// The class the extension names, given the data whatever it starts with; bitmaps and icons saved again must load.
bool LoadAsItsClass(const std::vector<uint8_t>& Bytes, const std::wstring& Extension) {
    return Refusing([&] {
        std::unique_ptr<TGraphic> Graphic = TPicture::GraphicForExtension(Extension);
        TMemoryStream Stream(Bytes);
        Graphic->LoadFromStream(Stream);
        Exercise(*Graphic);
        if (dynamic_cast<TBitmap*>(Graphic.get()) || dynamic_cast<TIcon*>(Graphic.get())) {
            TMemoryStream Saved;
            Graphic->SaveToStream(Saved);
            Saved.SetPosition(0);
            std::unique_ptr<TGraphic> Again = TPicture::GraphicForExtension(Extension);
            try {
                Again->LoadFromStream(Saved);
            } catch (const EInvalidGraphic&) {
                throw std::runtime_error("a saved picture does not load again");
            }
        }
    });
}

bool ReadStoredPicture(const std::vector<uint8_t>& Bytes) {
    return Refusing([&] {
        TPicture Picture;
        TMemoryStream Stream(Bytes);
        Picture.ReadData(Stream);
        if (Picture.Graphic())
            Exercise(*Picture.Graphic());
    });
}

bool ReadPictureList(const std::vector<uint8_t>& Bytes) {
    Orvex::Classes::FXPictureList List(nullptr);
    try {
        TMemoryStream Stream(Bytes);
        List.ReadData(Stream);
    } catch (const EReadError&) {
        throw TExpectedError{};
    }
    // What was read is written and read back.
    TMemoryStream Stored;
    List.WriteData(Stored);
    Stored.SetPosition(0);
    Orvex::Classes::FXPictureList Again(nullptr);
    try {
        Again.ReadData(Stored);
    } catch (const EReadError&) {
        throw std::runtime_error("a stored picture list does not read back");
    }
    return true;
}

bool ReadArchive(const std::vector<uint8_t>& Bytes) {
    using namespace Tav::Languages::AppLocalizations;
    try {
        {
            TMemoryStream Stream(Bytes);
            Platform::Zip::TZipFile Zip;
            Zip.Open(&Stream);
            for (int i = 0; i < std::min(Zip.FileCount(), 64); ++i) {
                try {
                    Zip.Read(i);
                } catch (const EZipException&) {
                }
            }
        }
        TLanguageManagerZipReader Reader(std::make_unique<TMemoryStream>(Bytes));
        std::vector<Tav::Languages::TLanguageISO639> Languages = Reader.GetLanguages();
        Languages.resize(std::min<size_t>(Languages.size(), 3));
        for (auto Language : Languages) {
            TLanguageManager Manager(Language);
            Manager.SetSharedReader(&Reader);
            for (const wchar_t* Page : {L"mainui", L"DIALOGS", L"*"})
                Manager.StringN(L"caption", Page);
            Manager.ParseStrAll(L"[[mainui@caption]] and [[DIALOGS@ok]] [[@]] [[mainui@]]");
        }
    } catch (const EZipException&) {
        throw TExpectedError{};
    } catch (const EReadError&) {
        throw TExpectedError{};
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
struct TCounts {
    uint64_t Inputs = 0, Accepted = 0, Refused = 0, Findings = 0;
};
std::map<std::wstring, TCounts> CountsByTarget;
uint64_t Findings = 0;

void Finding(const std::wstring& Target, const char* What) {
    char Line[512];
    std::snprintf(Line, sizeof(Line), "FINDING %ls: %s\n", Target.c_str(), What);
    Say(Line);
    SaveCurrent(L"error");
    ++Findings;
    ++CountsByTarget[Target].Findings;
}

// Runs one target on the current input; true when it accepted the input.
template <typename F>
bool RunTarget(const std::wstring& Target, F&& Body) {
    TCounts& Counts = CountsByTarget[Target];
    ++Counts.Inputs;
    Run.Started.store(std::max<uint64_t>(::GetTickCount64(), 1));
    bool Accepted = false;
    try {
        Accepted = Body();
    } catch (const TExpectedError&) {
    } catch (const Platform::SysUtils::Exception& E) {
        char What[400];
        std::snprintf(What, sizeof(What), "wrong kind of error: %s (%ls)", typeid(E).name(), E.Message().c_str());
        Finding(Target, What);
    } catch (const std::exception& E) {
        char What[400];
        std::snprintf(What, sizeof(What), "wrong kind of error: %s (%s)", typeid(E).name(), E.what());
        Finding(Target, What);
    } catch (...) {
        Finding(Target, "wrong kind of error: not a standard exception");
    }
    Run.Started.store(0);
    (Accepted ? Counts.Accepted : Counts.Refused)++;
    uint64_t Peak = 0;
    MemoryInUse(&Peak);
    static uint64_t ReportedPeak = 0;
    if (Peak > Run.MemoryCeiling && Peak > ReportedPeak) {
        ReportedPeak = Peak;
        char What[128];
        std::snprintf(What, sizeof(What), "over-allocation: the peak reached %llu MB",
                      static_cast<unsigned long long>(Peak >> 20));
        Finding(Target, What);
    }
    return Accepted;
}

// Every parser of the input's kind; true when the main one (the program's own path) accepted it.
bool RunTargets(TKind Kind, const std::wstring& Extension, const std::vector<uint8_t>& Bytes) {
    Run.Data.store(Bytes.data());
    Run.Size.store(Bytes.size());
    std::wcsncpy(Run.Extension, Extension.c_str(), std::size(Run.Extension) - 1);
    switch (Kind) {
        case TKind::Picture: {
            RunTarget(L"PictureFormats" + Extension, [&] { return CheckOwnReader(Bytes, Extension); });
            RunTarget(L"class of " + Extension, [&] { return LoadAsItsClass(Bytes, Extension); });
            return RunTarget(L"TPicture.LoadFromStream", [&] { return LoadPicture(Bytes); });
        }
        case TKind::StoredPicture:
            return RunTarget(L"TPicture.ReadData", [&] { return ReadStoredPicture(Bytes); });
        case TKind::PictureList:
            return RunTarget(L"FXPictureList.ReadData", [&] { return ReadPictureList(Bytes); });
        case TKind::Archive:
            return RunTarget(L"localization archive", [&] { return ReadArchive(Bytes); });
        case TKind::Unknown:
            break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
std::vector<TSeed> LoadFolder(const std::wstring& Folder) {
    std::vector<TSeed> Seeds;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error)) {
        if (!Entry.is_regular_file())
            continue;
        TSeed Seed;
        Seed.Name = Entry.path().filename().wstring();
        Seed.Extension = Entry.path().extension().wstring();
        std::transform(Seed.Extension.begin(), Seed.Extension.end(), Seed.Extension.begin(), ::towlower);
        Seed.Kind = KindOf(Seed.Extension);
        if (Seed.Kind == TKind::Unknown)
            continue;
        if (Seed.Kind == TKind::PictureList)
            Seed.Extension = L".plist";
        TMemoryStream Stream;
        Stream.LoadFromFile(Entry.path().wstring());
        Seed.Bytes = Stream.Bytes();
        Seeds.push_back(std::move(Seed));
    }
    std::sort(Seeds.begin(), Seeds.end(), [](const TSeed& A, const TSeed& B) { return A.Name < B.Name; });
    return Seeds;
}

int Usage() {
    Say("usage: parser_fuzz --seeds FOLDER [--cases FOLDER] [--seconds N] [--seed N] [--memory-mb N] "
        "[--hang-ms N] [--findings FOLDER]\n       parser_fuzz --replay FILE...\n");
    return 2;
}

void PrintSummary(double Seconds) {
    char Line[512];
    for (const auto& [Target, Counts] : CountsByTarget) {
        std::snprintf(Line, sizeof(Line), "  %-28ls %9llu inputs %9llu accepted %9llu refused %4llu findings\n",
                      Target.c_str(), static_cast<unsigned long long>(Counts.Inputs),
                      static_cast<unsigned long long>(Counts.Accepted), static_cast<unsigned long long>(Counts.Refused),
                      static_cast<unsigned long long>(Counts.Findings));
        Say(Line);
    }
    uint64_t Peak = 0;
    MemoryInUse(&Peak);
    std::snprintf(Line, sizeof(Line), "fuzz: %.0f s, peak memory %llu MB, %llu findings\n", Seconds,
                  static_cast<unsigned long long>(Peak >> 20), static_cast<unsigned long long>(Findings));
    Say(Line);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring SeedsFolder, CasesFolder;
    std::vector<std::wstring> Replay;
    double Seconds = 60;
    uint64_t RandomSeed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int i = 1; i < argc; ++i) {
        const std::wstring Arg = argv[i];
        const bool HasValue = i + 1 < argc;
        if (Arg == L"--replay") {
            Replay.assign(argv + i + 1, argv + argc);
            break;
        } else if (Arg == L"--seeds" && HasValue) {
            SeedsFolder = argv[++i];
        } else if (Arg == L"--cases" && HasValue) {
            CasesFolder = argv[++i];
        } else if (Arg == L"--seconds" && HasValue) {
            Seconds = std::wcstod(argv[++i], nullptr);
        } else if (Arg == L"--seed" && HasValue) {
            RandomSeed = std::wcstoull(argv[++i], nullptr, 10);
        } else if (Arg == L"--memory-mb" && HasValue) {
            Run.MemoryCeiling = std::wcstoull(argv[++i], nullptr, 10) << 20;
        } else if (Arg == L"--hang-ms" && HasValue) {
            Run.HangMs = std::wcstoull(argv[++i], nullptr, 10);
        } else if (Arg == L"--findings" && HasValue) {
            std::wcsncpy(Run.Findings, argv[++i], MAX_PATH - 1);
        } else {
            return Usage();
        }
    }
    if (SeedsFolder.empty() && Replay.empty())
        return Usage();
    std::filesystem::create_directories(Run.Findings);
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetUnhandledExceptionFilter(CrashFilter);
    std::set_terminate([] {
        Say("FINDING crash: the program terminated\n");
        SaveCurrent(L"crash");
        ::TerminateProcess(::GetCurrentProcess(), 1);
    });
    HANDLE Dog = ::CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    const auto Start = std::chrono::steady_clock::now();
    const auto Elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    };

    if (!Replay.empty()) {
        for (const std::wstring& File : Replay) {
            TSeed Seed;
            std::filesystem::path Path(File);
            Seed.Extension = Path.extension().wstring();
            std::transform(Seed.Extension.begin(), Seed.Extension.end(), Seed.Extension.begin(), ::towlower);
            TMemoryStream Stream;
            Stream.LoadFromFile(File);
            const bool Accepted = RunTargets(KindOf(Seed.Extension), Seed.Extension, Stream.Bytes());
            char Line[MAX_PATH * 2];
            std::snprintf(Line, sizeof(Line), "%ls: %s\n", File.c_str(), Accepted ? "accepted" : "refused");
            Say(Line);
        }
    } else {
        std::vector<TSeed> Seeds = LoadFolder(SeedsFolder);
        if (Seeds.empty()) {
            Say("no seeds found\n");
            return 2;
        }
        // The seeds are valid files: each must be accepted as it is.
        for (const TSeed& Seed : Seeds)
            if (!RunTargets(Seed.Kind, Seed.Extension, Seed.Bytes))
                Finding(Seed.Name, "a valid seed is refused");
        // The regression cases once as they are (refused or not, nothing else may happen), then as seeds too.
        if (!CasesFolder.empty())
            for (TSeed& Case : LoadFolder(CasesFolder)) {
                RunTargets(Case.Kind, Case.Extension, Case.Bytes);
                Seeds.push_back(std::move(Case));
            }
        char Line[256];
        std::snprintf(Line, sizeof(Line), "fuzz: %zu seeds, %.0f s, random seed %llu, memory ceiling %llu MB\n",
                      Seeds.size(), Seconds, static_cast<unsigned long long>(RandomSeed),
                      static_cast<unsigned long long>(Run.MemoryCeiling >> 20));
        Say(Line);

        // One pool of inputs per extension, each drawn from as often as the others however fast its parsers are.
        // Inputs that were accepted join their pool, so that mutations reach past the first checks of a format;
        // the seeds themselves always stay.
        struct TPool {
            std::vector<TSeed> Inputs;
            size_t Seeds = 0;
        };
        std::map<std::wstring, TPool> Pools;
        for (const TSeed& Seed : Seeds) {
            TPool& Pool = Pools[Seed.Extension];
            Pool.Inputs.push_back(Seed);
            Pool.Seeds = Pool.Inputs.size();
        }
        std::vector<TPool*> Order;
        for (auto& Entry : Pools)
            Order.push_back(&Entry.second);
        constexpr size_t PoolLimit = 300;
        FuzzSupport::TMutator Mutator(RandomSeed);
        for (size_t Round = 0; Elapsed() < Seconds; ++Round) {
            TPool& Pool = *Order[Round % Order.size()];
            const TSeed& Base = Pool.Inputs[Mutator.Below(Pool.Inputs.size())];
            const TSeed& Other = Pool.Inputs[Mutator.Below(Pool.Inputs.size())];
            TSeed Input = Base;
            Input.Bytes = Mutator.Mutate(Base.Bytes, Other.Bytes);
            if (RunTargets(Input.Kind, Input.Extension, Input.Bytes)) {
                if (Pool.Inputs.size() < PoolLimit)
                    Pool.Inputs.push_back(std::move(Input));
                else
                    Pool.Inputs[Pool.Seeds + Mutator.Below(PoolLimit - Pool.Seeds)] = std::move(Input);
            }
        }
    }
    Run.Stop.store(true);
    ::WaitForSingleObject(Dog, 1000);
    PrintSummary(Elapsed());
    return Findings == 0 ? 0 : 1;
}
