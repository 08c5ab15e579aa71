// The faults the generator can write into a built image: a zeroed asset table word, or a jump
// table entry of the main segment or of the 3D play overlay that leads past its routine.
#include "tvn2_cartridge/mutations.h"

#include "tvn2/assets.h"
#include "tvn2/jump_tables.h"
#include "tvn2/text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tvn2_cartridge {
namespace {

constexpr std::string_view zeroed_asset_prefix = "zeroed-asset=";
constexpr std::string_view broken_jump_table_name = "broken-jump-table";
constexpr std::string_view broken_play_jump_table_name = "broken-play-jump-table";

void put_be32(std::vector<std::uint8_t>& image, std::uint32_t at, std::uint32_t v) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        image.at(at + i) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}

std::uint32_t be32(const std::vector<std::uint8_t>& image, std::uint32_t at) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        v = v << 8 | image.at(at + i);
    }
    return v;
}

const tvn2::ImageJumpTable& broken_table(Mutation::Kind kind) {
    return kind == Mutation::Kind::broken_play_jump_table ? tvn2::play_overlay_jump_tables().front()
                                                          : tvn2::main_segment_jump_tables().front();
}

// The ROM offset of a vram in the image: the play overlay's tables lie in its data, the main
// segment's in the boot copy.
std::uint32_t table_rom_offset(Mutation::Kind kind, std::uint32_t vram) {
    if (kind == Mutation::Kind::broken_play_jump_table) {
        const OverlayLayout& play = overlay_layouts()[3];
        return play.rom_start + (vram - play.vram);
    }
    return boot_rom_offset(vram);
}

bool breaks_a_jump_table(const Mutation& mutation) {
    return mutation.kind != Mutation::Kind::zeroed_asset;
}

} // namespace

std::optional<Mutation> parse_mutation(std::string_view text) {
    if (text == broken_jump_table_name) {
        return Mutation{Mutation::Kind::broken_jump_table, 0};
    }
    if (text == broken_play_jump_table_name) {
        return Mutation{Mutation::Kind::broken_play_jump_table, 0};
    }
    if (!text.starts_with(zeroed_asset_prefix)) {
        return std::nullopt;
    }
    const std::string number(text.substr(zeroed_asset_prefix.size()));
    if (number.empty() || number[0] == '-' || number[0] == '+') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(number.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || n < 2 || n > tvn2::asset_file_count) {
        return std::nullopt;
    }
    return Mutation{Mutation::Kind::zeroed_asset, static_cast<std::uint32_t>(n)};
}

std::string mutation_name(const Mutation& mutation) {
    if (mutation.kind == Mutation::Kind::broken_jump_table) {
        return std::string(broken_jump_table_name);
    }
    if (mutation.kind == Mutation::Kind::broken_play_jump_table) {
        return std::string(broken_play_jump_table_name);
    }
    return std::string(zeroed_asset_prefix) + std::to_string(mutation.asset);
}

void apply_mutation(Cartridge& cartridge, const Mutation& mutation) {
    if (breaks_a_jump_table(mutation)) {
        const tvn2::ImageJumpTable& t = broken_table(mutation.kind);
        put_be32(cartridge.image, table_rom_offset(mutation.kind, t.table + 4 * broken_jump_table_entry),
                 t.routine_end);
    } else {
        // Table word n - 1 is where file n starts.
        const std::uint32_t at = tvn2::asset_table_rom + 4 * (mutation.asset - 1);
        if (be32(cartridge.image, at) == 0) {
            throw std::runtime_error("the table word of asset file " + std::to_string(mutation.asset) +
                                     " is already 0");
        }
        put_be32(cartridge.image, at, 0);
    }
    cartridge.digest = image_digest(cartridge.image);
}

std::string expected_stop_message(const Mutation& mutation) {
    if (breaks_a_jump_table(mutation)) {
        const tvn2::ImageJumpTable& t = broken_table(mutation.kind);
        char text[160];
        std::snprintf(text, sizeof text, "The image's jump table at 0x%08X of %s: entry %u leads to 0x%08X", t.table,
                      t.routine_name, broken_jump_table_entry, t.routine_end);
        return text;
    }
    return "asset file " + std::to_string(mutation.asset) + " has a broken table entry";
}

const std::vector<Mutation>& build_mutations() {
    static const std::vector<Mutation> mutations{
        {Mutation::Kind::zeroed_asset, tvn2::asset_character_table},
        {Mutation::Kind::broken_jump_table, 0},
    };
    return mutations;
}

} // namespace tvn2_cartridge
