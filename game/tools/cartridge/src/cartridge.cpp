// Assembles the synthetic cartridge: header, seeded code ranges, the data images built in the
// generator's guest memory, the segment-one block, and the asset files with their table.
#include "tvn2_cartridge/cartridge.h"
#include "tvn2_cartridge/mutations.h"

#include "demo_scene.h"
#include "graphics_ucode.h"
#include "overlay_data.h"
#include "play_data_image.h"
#include "resident_data.h"
#include "scratch_memory.h"
#include "sound_image.h"
#include "stage_scene.h"
#include "static_lists.h"

#include "tvn2/assets.h"
#include "tvn2/frame_system.h"
#include "tvn2/jump_tables.h"
#include "tvn2_cartridge_data/asset_rom.h"

#include "quorix_testing/rom_builder.h"

#include <xxhash.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace tvn2_cartridge {
namespace {

// SplitMix64: a stream of words from the seed for the bytes no routine reads.
class SeedStream {
public:
    explicit SeedStream(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }

private:
    std::uint64_t state_;
};

void fill_seeded(quorix_testing::RomBuilder& rom, SeedStream& stream, std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t at = begin; at < end; at += 4) {
        rom.put_u32(at, stream.next());
    }
}

void write_header(quorix_testing::RomBuilder& rom) {
    rom.put_u32(0x04, header_clock_rate);
    rom.put_u32(0x08, tvn2::entrypoint_vram);
    rom.set_header_name(header_name);
    for (std::uint32_t i = 0; i < 4; ++i) {
        rom.put_u8(header_game_code_offset + i, static_cast<std::uint8_t>(header_game_code[i]));
    }
}

// The frame preamble calls the display list at +0x10 of this block through segment 1: the
// viewport, then the frame's set-up list.
void write_segment_one_block(quorix_testing::RomBuilder& rom) {
    std::uint32_t at = tvn2::segment_one_rom;
    for (const std::uint32_t w : detail::segment_one_block()) {
        rom.put_u32(at, w);
        at += 4;
    }
}

// Jump tables in a data image that starts at vram `data_start`: entry k leads to a place inside
// its routine, as the translated switch's cases lie there (the game start checks the main
// segment's tables, each load of an overlay the tables it copies).
void put_jump_tables(std::vector<std::uint8_t>& data, std::uint32_t data_start,
                     std::span<const tvn2::ImageJumpTable> tables) {
    for (const tvn2::ImageJumpTable& t : tables) {
        for (std::uint32_t k = 0; k < t.entries; ++k) {
            const std::uint32_t target = t.routine + (4 * (k + 1)) % (t.routine_end - t.routine);
            const std::size_t at = t.table + 4 * k - data_start;
            if (std::any_of(data.begin() + at, data.begin() + at + 4, [](std::uint8_t b) { return b != 0; })) {
                throw std::runtime_error("a builder wrote into the jump table of " + std::string(t.routine_name));
            }
            for (std::uint32_t i = 0; i < 4; ++i) {
                data[at + i] = static_cast<std::uint8_t>(target >> (24 - 8 * i));
            }
        }
    }
}

void write_asset_files(quorix_testing::RomBuilder& rom,
                       const std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    tvn2_testing::AssetTableBuilder assets;
    const std::uint32_t last = files.empty() ? 0 : files.rbegin()->first;
    for (std::uint32_t n = 1; n <= last; ++n) {
        const auto it = files.find(n);
        assets.add_stored(it == files.end() ? std::vector<std::uint8_t>{} : it->second);
    }
    assets.write(rom);
}

} // namespace

const std::array<OverlayLayout, 4>& overlay_layouts() {
    // ROM image = text then data; the BSS ends below the next image in memory (the shell's below
    // the sub-overlays, theirs and the 3D overlay's below the game heap). The numbers are each
    // section's own bounds, as the section table and the images' data give them.
    static const std::array<OverlayLayout, 4> layouts{{
        {"front-end shell", 2, 0x4BF40u, 0x71A90u, 0x800E6AF0u, 0x80104190u, 0x8010C640u, 0x8010C640u, 0x80119450u},
        {"front-end sub-overlay A", 3, 0x71A90u, 0x84710u, 0x80119450u, 0x801240D0u, 0x8012C0D0u, 0x8012C0D0u,
         0x80130000u},
        {"front-end sub-overlay B", 4, 0x84710u, 0xE11A0u, 0x80119450u, 0x8016A580u, 0x80175EE0u, 0x80175EE0u,
         tvn2::heap_arena},
        {"3D play overlay", 5, 0xE11A0u, 0x152DF0u, 0x800E6AF0u, 0x801515F0u, 0x80158740u, 0x80158740u,
         tvn2::heap_arena},
    }};
    return layouts;
}

// The section table's rows: index, ROM address, vram and size, the numbers the table itself gives.
const std::array<CodeRange, 6>& code_ranges() {
    static const std::array<CodeRange, 6> ranges{{
        {0, 0x1000u, 0x80000400u, 0x50u},
        {1, 0x1050u, 0x80000450u, 0x391D0u},
        {2, 0x4BF40u, 0x800E6AF0u, 0x1D6A0u},
        {3, 0x71A90u, 0x80119450u, 0xAC80u},
        {4, 0x84710u, 0x80119450u, 0x51130u},
        {5, 0xE11A0u, 0x800E6AF0u, 0x6AB00u},
    }};
    return ranges;
}

Cartridge make_cartridge(std::uint64_t seed) {
    quorix_testing::RomBuilder rom(image_size);
    write_header(rom);
    SeedStream stream(seed);
    fill_seeded(rom, stream, 0x40, boot_rom);
    for (const CodeRange& c : code_ranges()) {
        fill_seeded(rom, stream, c.rom, c.rom + c.size);
    }

    detail::ScratchMemory memory;
    const detail::ResidentData resident = detail::build_resident_data(memory, seed);
    std::vector<std::uint8_t> main_data = resident.main_data;
    std::map<std::uint32_t, std::vector<std::uint8_t>> asset_files = resident.asset_files;
    std::vector<std::uint8_t> shell_data = resident.shell_data;
    detail::put_stage_scene(memory, shell_data, asset_files);
    const OverlayLayout& shell = overlay_layouts()[0];
    rom.put_bytes(shell.rom_start + (shell.text_end - shell.vram), shell_data);
    for (std::uint32_t i = 1; i < overlay_layouts().size(); ++i) {
        const OverlayLayout& o = overlay_layouts()[i];
        detail::OverlayData overlay = detail::build_overlay_data(memory, i);
        if (o.rom_start == tvn2::play_overlay_rom) {
            put_jump_tables(overlay.data, o.text_end, tvn2::play_overlay_jump_tables());
        }
        rom.put_bytes(o.rom_start + (o.text_end - o.vram), overlay.data);
        detail::merge_main_data(main_data, overlay.main_data, o.name);
        for (const auto& [n, file] : overlay.asset_files) {
            // A file that the resident images' readers load too must be the same file.
            const auto [it, added] = asset_files.emplace(n, file);
            if (!added && it->second != file) {
                throw std::runtime_error(std::string("asset file ") + std::to_string(n) + " of " + o.name +
                                         " disagrees with the resident images'");
            }
        }
    }
    const detail::CodeRangeWords pads = detail::play_code_range_words(memory);
    rom.put_bytes(boot_rom_offset(pads.vram), pads.bytes);
    detail::put_demo_scene(memory, main_data, asset_files);
    put_jump_tables(main_data, main_data_start, tvn2::main_segment_jump_tables());
    detail::put_graphics_microcode(main_data);
    rom.put_bytes(boot_rom_offset(main_data_start), main_data);
    write_segment_one_block(rom);
    for (const detail::RomBlock& b : detail::sound_rom_blocks()) {
        rom.put_bytes(b.rom, b.bytes);
    }
    write_asset_files(rom, asset_files);

    Cartridge out;
    out.image = rom.big_endian();
    out.digest = image_digest(out.image);
    out.asset_files = std::move(asset_files);
    out.graphics_microcode = graphics_microcode(out.image);
    return out;
}

std::uint64_t image_digest(std::span<const std::uint8_t> image) {
    std::vector<std::uint8_t> padded(image.begin(), image.end());
    padded.resize((padded.size() + 3) & ~std::size_t{3}, 0);
    return XXH3_64bits(padded.data(), padded.size());
}

std::string image_header_name(std::span<const std::uint8_t> image) {
    const std::size_t length = std::strlen(header_name);
    if (image.size() < header_name_offset + length) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(image.data()) + header_name_offset, length);
}

std::string identity_header(const Cartridge& cartridge) {
    char digest[32];
    std::snprintf(digest, sizeof digest, "0x%016" PRIX64 "ull", cartridge.digest);
    return "// Generated by tvn2_make_cartridge: the synthetic cartridge that the program's test build\n"
           "// accepts in place of the supported ROM.\n"
           "#pragma once\n\n"
           "#include <array>\n"
           "#include <cstdint>\n\n"
           "namespace tvn2_cartridge_identity {\n"
           "inline constexpr std::uint64_t rom_hash = " +
           std::string(digest) +
           ";\n"
           "inline constexpr std::uint64_t rom_size = " +
           std::to_string(cartridge.image.size()) +
           ";\n"
           "inline constexpr const char* header_name = \"" +
           image_header_name(cartridge.image) + "\";\n" + detail::graphics_microcode_identity(cartridge) +
           mutation_sites_identity(cartridge) + "} // namespace tvn2_cartridge_identity\n";
}

} // namespace tvn2_cartridge
