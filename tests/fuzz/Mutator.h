#pragma once
// The fuzz drivers' mutations: byte-level changes that hit length and size fields often, since the seeds are small.
// Standard C++ only, so that the native driver (native_fuzz.cpp) shares it with the Windows one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace FuzzSupport {

class TMutator {
public:
    explicit TMutator(uint64_t Seed) : FRandom(Seed) {}

    size_t Below(size_t N) { return N ? size_t(FRandom() % N) : 0; }

    std::vector<uint8_t> Mutate(const std::vector<uint8_t>& Source, const std::vector<uint8_t>& Other) {
        std::vector<uint8_t> B = Source;
        const size_t Steps = 1 + Below(4);
        for (size_t s = 0; s < Steps; ++s)
            MutateOnce(B, Other);
        if (B.size() > MaxSize)
            B.resize(MaxSize);
        return B;
    }

private:
    static constexpr size_t MaxSize = 1 << 20;

    void Put(std::vector<uint8_t>& B, size_t At, uint32_t Value, size_t Width, bool BigEndian) {
        for (size_t i = 0; i < Width && At + i < B.size(); ++i)
            B[At + i] = uint8_t(Value >> (8 * (BigEndian ? Width - 1 - i : i)));
    }

    void MutateOnce(std::vector<uint8_t>& B, const std::vector<uint8_t>& Other) {
        static const uint32_t Interesting[] = {
            0,      1,      2,       7,          8,          0x7F,       0x80,       0xFF,       0x100, 0x7FFF,
            0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFF00, 4096,  65535 * 2};
        if (B.empty()) {
            B.push_back(uint8_t(FRandom()));
            return;
        }
        const size_t At = Below(B.size());
        switch (Below(10)) {
            case 0:  // flip bits
                B[At] ^= uint8_t(1u << Below(8));
                break;
            case 1:  // a random byte
                B[At] = uint8_t(FRandom());
                break;
            case 2:
            case 3: {  // an interesting 16- or 32-bit value, either byte order
                uint32_t Value = Interesting[Below(std::size(Interesting))];
                if (Below(4) == 0)
                    Value = uint32_t(B.size() + Below(16)) - 8;
                Put(B, At, Value, Below(2) ? 4 : 2, Below(2) != 0);
                break;
            }
            case 4:  // add to a byte
                B[At] = uint8_t(B[At] + int(Below(33)) - 16);
                break;
            case 5:  // cut short
                B.resize(At);
                break;
            case 6: {  // remove a block
                const size_t Length = std::min(B.size() - At, 1 + Below(32));
                B.erase(B.begin() + ptrdiff_t(At), B.begin() + ptrdiff_t(At + Length));
                break;
            }
            case 7: {  // duplicate a block
                const size_t Length = std::min(B.size() - At, 1 + Below(64));
                const std::vector<uint8_t> Block(B.begin() + ptrdiff_t(At), B.begin() + ptrdiff_t(At + Length));
                B.insert(B.begin() + ptrdiff_t(Below(B.size() + 1)), Block.begin(), Block.end());
                break;
            }
            case 8: {  // insert random bytes
                std::vector<uint8_t> Block(1 + Below(16));
                for (uint8_t& Byte : Block)
                    Byte = uint8_t(FRandom());
                B.insert(B.begin() + ptrdiff_t(At), Block.begin(), Block.end());
                break;
            }
            case 9: {  // splice: this input's start with another input's end
                if (Other.empty())
                    break;
                const size_t From = Below(Other.size());
                B.resize(At);
                B.insert(B.end(), Other.begin() + ptrdiff_t(From), Other.end());
                break;
            }
        }
    }

    std::mt19937_64 FRandom;
};

}  // namespace FuzzSupport
