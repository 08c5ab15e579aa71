// The graphics microcode's synthetic segments and their identity. Each segment is a fixed stream
// of words (the same for every seed), different for each segment, so the four hashes differ. The
// hashes are taken over the bytes as the boot copy leaves them in guest memory (host-order words),
// which is what the renderer hashes when a graphics task names the segment.
#include "graphics_ucode.h"

#include "tvn2/frame_system.h"

#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

namespace tvn2_cartridge {

const std::array<MicrocodeSegment, 4>& graphics_microcode_layout() {
    // Each segment runs up to the next data the game's code names: selector 0's text up to
    // selector 1's, that one up to the heap's rover word; the data segments up to selector 1's
    // data and up to the camera bands' scale constant.
    static const std::array<MicrocodeSegment, 4> layout{{
        {true, tvn2::gfx_ucode_text[0], 0x13A0u},
        {false, tvn2::gfx_ucode_data[0], 0x420u},
        {true, tvn2::gfx_ucode_text[1], 0x11A0u},
        {false, tvn2::gfx_ucode_data[1], 0x410u},
    }};
    return layout;
}

std::array<MicrocodeSegment, 4> graphics_microcode(std::span<const std::uint8_t> image) {
    std::array<MicrocodeSegment, 4> out = graphics_microcode_layout();
    for (MicrocodeSegment& s : out) {
        const std::uint32_t at = boot_rom_offset(s.vram);
        if (at + s.length > image.size()) {
            throw std::runtime_error("the image is too short for the graphics microcode");
        }
        std::vector<std::uint8_t> guest(s.length);
        for (std::uint32_t i = 0; i < s.length; ++i) {
            guest[i] = image[at + (i ^ 3u)];
        }
        s.hash = XXH3_64bits(guest.data(), guest.size());
    }
    return out;
}

namespace detail {

namespace {

// A 32-bit mix of (segment, word index): xorshift-multiply, as in MurmurHash3's finaliser.
std::uint32_t microcode_word(std::uint32_t segment, std::uint32_t index) {
    std::uint32_t x = (segment + 1) * 0x9E3779B9u ^ index * 0x85EBCA6Bu;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

} // namespace

void put_graphics_microcode(std::vector<std::uint8_t>& main_data) {
    const auto& layout = graphics_microcode_layout();
    for (std::uint32_t n = 0; n < layout.size(); ++n) {
        const MicrocodeSegment& s = layout[n];
        const std::size_t base = s.vram - main_data_start;
        if (s.vram < main_data_start || base + s.length > main_data.size()) {
            throw std::runtime_error("the graphics microcode lies outside the main segment's data");
        }
        for (std::uint32_t i = 0; i < s.length; i += 4) {
            const std::uint32_t w = microcode_word(n, i / 4);
            for (std::uint32_t b = 0; b < 4; ++b) {
                std::uint8_t& byte = main_data[base + i + b];
                if (byte != 0) {
                    char text[120];
                    std::snprintf(text, sizeof text,
                                  "the main segment's data at 0x%08zX overlaps the graphics microcode",
                                  main_data_start + base + i + b);
                    throw std::runtime_error(text);
                }
                byte = static_cast<std::uint8_t>(w >> (24 - 8 * b));
            }
        }
    }
}

std::string graphics_microcode_identity(const Cartridge& cartridge) {
    std::string out =
        "// The graphics microcode's segments (text or data, guest address, length, XXH3-64 of the bytes\n"
        "// in guest memory), which the test build registers as the named microcode.\n"
        "inline constexpr const char* graphics_microcode_name = \"";
    out += graphics_microcode_name;
    out += "\";\n"
           "struct MicrocodeSegment {\n"
           "    bool text;\n"
           "    std::uint32_t vram, length;\n"
           "    std::uint64_t hash;\n"
           "};\n"
           "inline constexpr MicrocodeSegment graphics_microcode[] = {\n";
    for (const MicrocodeSegment& s : cartridge.graphics_microcode) {
        char line[96];
        std::snprintf(line, sizeof line, "    {%s, 0x%08" PRIX32 "u, 0x%" PRIX32 "u, 0x%016" PRIX64 "ull},\n",
                      s.text ? "true" : "false", s.vram, s.length, s.hash);
        out += line;
    }
    out += "};\n";
    return out;
}

} // namespace detail
} // namespace tvn2_cartridge
