// Keeps what a sound test rendered as a 16-bit stereo WAV file in the test's temporary folder
// (gtest's TempDir), to listen to; the path is printed. Nothing is written into the source tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tvn2_testing {

inline void keep_test_wav(const char* name, const std::vector<std::int16_t>& stereo, std::uint32_t rate) {
    const std::string path = ::testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return;
    }
    const auto bytes = static_cast<std::uint32_t>(stereo.size() * 2);
    auto u32 = [f](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1); // PCM
    u16(2); // stereo
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    std::fwrite(stereo.data(), 2, stereo.size(), f);
    std::fclose(f);
    std::printf("kept %s\n", path.c_str());
}

} // namespace tvn2_testing
