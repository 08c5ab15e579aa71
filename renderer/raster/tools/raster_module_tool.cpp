// Build step for the raster specialisation modules: parses a module with the SPIR-V optimizer the
// program specialises it with and, when that succeeds, writes it as a word array to a header.
// Exit status 1 (failing the build) when the module cannot be read or parsed.
// Usage: prism_raster_module_tool <module.spv> <header.h> <symbol>
#include "prism/gpu/spirv_optimizer.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <module.spv> <header.h> <symbol>\n", argv[0]);
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    if (bytes.empty() || bytes.size() % 4 != 0) {
        std::fprintf(stderr, "%s: not a SPIR-V module (%zu bytes)\n", argv[1], bytes.size());
        return 1;
    }
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); i++) {
        const auto b = [&](size_t k) { return uint32_t(uint8_t(bytes[i * 4 + k])); };
        words[i] = b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
    }
    Prism::SpirvOptimizer optimizer;
    if (!optimizer.parse(words.data(), words.size() * 4)) {
        std::fprintf(stderr, "%s: the SPIR-V specialiser cannot parse this module\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "#pragma once\n#include <cstdint>\nstatic const uint32_t %s[] = {\n", argv[3]);
    for (size_t i = 0; i < words.size(); i++) {
        std::fprintf(out, "0x%08xu,%s", words[i], (i % 8 == 7) ? "\n" : "");
    }
    std::fprintf(out, "\n};\n");
    const bool ok = std::fclose(out) == 0;
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        std::remove(argv[2]);
    }
    return ok ? 0 : 1;
}
