// Whole-file reads and writes for the platform layer's tests of real files.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform_testing {

// The file's bytes; empty when it cannot be read.
inline std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes or replaces the file with `text`.
inline void write_all(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace platform_testing
