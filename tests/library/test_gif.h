#pragma once
// Test helper: small animated GIFs made in memory.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace TestGif {

// A GIF89a of one-colour 2 x 2 frames (palette index per frame: 0 red, 1 blue, 2 green, 3 black), each DelayCs
// hundredths of a second, with a loop extension asking for endless play.
inline std::vector<uint8_t> MakeGif(const std::vector<uint8_t>& FrameColors, int DelayCs) {
    std::vector<uint8_t> G;
    auto Put = [&G](std::initializer_list<int> Bytes) {
        for (int B : Bytes)
            G.push_back(uint8_t(B));
    };
    Put({'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0});
    Put({255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0});
    Put({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    for (const uint8_t Index : FrameColors) {
        Put({0x21, 0xF9, 4, 1 << 2, DelayCs, 0, 0, 0});
        Put({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2});
        // Codes of 3 bits: a clear code before every pair of pixels keeps them that wide.
        std::vector<uint8_t> Data;
        uint32_t Bits = 0;
        int Count = 0;
        for (const int Code : {4, int(Index), int(Index), 4, int(Index), int(Index), 5}) {
            Bits |= uint32_t(Code) << Count;
            Count += 3;
            while (Count >= 8) {
                Data.push_back(uint8_t(Bits));
                Bits >>= 8;
                Count -= 8;
            }
        }
        if (Count)
            Data.push_back(uint8_t(Bits));
        G.push_back(uint8_t(Data.size()));
        for (const uint8_t B : Data)
            G.push_back(B);
        G.push_back(0);
    }
    G.push_back(0x3B);
    return G;
}

}  // namespace TestGif
