// The native fuzz driver of our own picture readers (Platform.PictureFormats, which is standard C++ only), built for
// the machine that runs the build with AddressSanitizer and UndefinedBehaviorSanitizer by scripts/fuzz.sh: every
// input lies in a buffer of exactly its size, so a read one byte past the end, an overflow or any undefined
// behaviour ends the run with the sanitizer's report (and the input saved). It complements the Windows driver
// (parser_fuzz.cpp), whose inputs reach the system's decoders but whose reads are not checked byte by byte.
//
//   native_fuzz SEEDS_FOLDER [CASES_FOLDER] SECONDS RANDOM_SEED FINDINGS_FOLDER
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Mutator.h"
#include "Platform.PictureFormats.h"

namespace PF = Platform::PictureFormats;

namespace {

std::string FindingsFolder;
const std::vector<uint8_t>* Current = nullptr;
std::string CurrentExtension;

// Called by the sanitizer as it ends the process over a finding.
void SaveCurrent() {
    if (!Current)
        return;
    const std::string Path = FindingsFolder + "/native-finding" + CurrentExtension;
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Current->data()), std::streamsize(Current->size()));
    std::fprintf(stderr, "FINDING (native): input saved as %s\n", Path.c_str());
}

// Every reader of the extension's format; the result only says whether the main one accepted the input.
bool Read(const std::string& Extension, const std::vector<uint8_t>& Input) {
    // A copy of exactly the input's size, so that the sanitizer sees a read past its end.
    const std::unique_ptr<uint8_t[]> Exact(new uint8_t[Input.size() ? Input.size() : 1]);
    std::copy(Input.begin(), Input.end(), Exact.get());
    const uint8_t* Data = Input.empty() ? nullptr : Exact.get();
    const size_t Size = Input.size();
    if (Extension == ".png") {
        PF::TPngInfo Info;
        return PF::CheckPng(Data, Size, Info) == nullptr;
    }
    if (Extension == ".gif") {
        PF::TGifInfo Info;
        return PF::CheckGif(Data, Size, Info) == nullptr;
    }
    if (Extension == ".jpg") {
        PF::TJpegInfo Info;
        return PF::CheckJpeg(Data, Size, Info) == nullptr;
    }
    if (Extension == ".ico") {
        std::vector<PF::TIconImage> Images;
        const bool Accepted = PF::ReadIconDirectory(Data, Size, Images) == nullptr;
        for (const PF::TIconImage& Image : Images)
            if (Image.Offset > Size || Image.Size > Size - Image.Offset) {
                std::fprintf(stderr, "FINDING: an icon image outside the file\n");
                std::abort();
            }
        return Accepted;
    }
    if (Extension == ".bmp") {
        PF::TDibInfo Info;
        if (PF::ReadBmpFile(Data, Size, Info))
            return false;
        // Into a buffer of exactly the rows the header allows, at 3 or 4 bytes a pixel.
        const size_t Stride = size_t(Info.Width) * (Info.Decodes32 ? 4 : 3);
        std::vector<uint8_t> Pixels(Stride * size_t(Info.Height));
        return PF::DecodeDib(Data + PF::BmpFileHeaderSize, Size - PF::BmpFileHeaderSize, Info, Pixels.data(), Stride) ==
               nullptr;
    }
    return false;
}

std::map<std::string, std::vector<std::vector<uint8_t>>> LoadPools(const std::vector<std::string>& Folders) {
    std::map<std::string, std::vector<std::vector<uint8_t>>> Pools;
    for (const std::string& Folder : Folders)
        for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
            const std::string Extension = Entry.path().extension().string();
            if (!Entry.is_regular_file() || (Extension != ".png" && Extension != ".gif" && Extension != ".jpg" &&
                                             Extension != ".ico" && Extension != ".bmp"))
                continue;
            std::ifstream File(Entry.path(), std::ios::binary);
            Pools[Extension].emplace_back(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
        }
    return Pools;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: native_fuzz SEEDS_FOLDER [CASES_FOLDER] SECONDS RANDOM_SEED FINDINGS_FOLDER\n");
        return 2;
    }
    std::vector<std::string> Folders = {argv[1]};
    if (argc == 6)
        Folders.push_back(argv[2]);
    const double Seconds = std::atof(argv[argc - 3]);
    const uint64_t RandomSeed = std::strtoull(argv[argc - 2], nullptr, 10);
    FindingsFolder = argv[argc - 1];
    std::filesystem::create_directories(FindingsFolder);
    auto Pools = LoadPools(Folders);
    if (Pools.empty()) {
        std::fprintf(stderr, "no seeds found\n");
        return 2;
    }
    __sanitizer_set_death_callback(SaveCurrent);
    FuzzSupport::TMutator Mutator(RandomSeed);
    const auto Start = std::chrono::steady_clock::now();
    uint64_t Inputs = 0, Accepted = 0;
    std::vector<std::string> Order;
    for (const auto& Entry : Pools)
        Order.push_back(Entry.first);
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() < Seconds) {
        for (int Batch = 0; Batch < 200; ++Batch) {
            const std::string& Extension = Order[Inputs % Order.size()];
            auto& Pool = Pools[Extension];
            const std::vector<uint8_t> Input =
                Mutator.Mutate(Pool[Mutator.Below(Pool.size())], Pool[Mutator.Below(Pool.size())]);
            Current = &Input;
            CurrentExtension = Extension;
            ++Inputs;
            if (Read(Extension, Input)) {
                ++Accepted;
                if (Pool.size() < 300)
                    Pool.push_back(Input);
            }
        }
    }
    std::printf("native fuzz: %llu inputs, %llu accepted, random seed %llu, no findings\n",
                static_cast<unsigned long long>(Inputs), static_cast<unsigned long long>(Accepted),
                static_cast<unsigned long long>(RandomSeed));
    return 0;
}
