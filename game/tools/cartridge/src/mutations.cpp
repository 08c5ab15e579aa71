// The faults the generator can write into a built image: a zeroed asset table word, a jump table
// entry of the main segment or of the 3D play overlay that leads past its routine, or a menu
// screen's descriptor word that points past the menus' data.
#include "tvn2_cartridge/mutations.h"

#include "menu_screens.h"

#include "tvn2/assets.h"
#include "tvn2/jump_tables.h"
#include "tvn2/menu.h"
#include "tvn2/text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tvn2_cartridge {
namespace {

// Turns a fault's text name into a Mutation and back, writes that fault into a built cartridge,
// and gives the message the changed image should stop with. The names below serve both
// parse_mutation and mutation_name, and apply_mutation, expected_stop_message and
// mutation_sites_identity find their places through the same helpers, so a change to a helper
// moves the write and what is reported about it together. Each fault replaces one big-endian word
// of the image, after which the digest is taken again.
constexpr std::string_view zeroed_asset_prefix = "zeroed-asset=";
constexpr std::string_view broken_jump_table_name = "broken-jump-table";
constexpr std::string_view broken_play_jump_table_name = "broken-play-jump-table";
constexpr std::string_view broken_screen_nodes_prefix = "broken-screen-nodes=";

// Stores the high byte first: the shifts run 24, 16, 8, 0, so 0x8016D200 goes in as 80 16 D2 00.
// The checked at() throws std::out_of_range for an offset beyond the image instead of writing past
// the vector.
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

// Uses the first table of either list. Any kind but broken_play_jump_table gets the main
// segment's, so callers settle with breaks_a_jump_table, or by passing one of the two kinds, that
// a jump table is meant.
const tvn2::ImageJumpTable& broken_table(Mutation::Kind kind) {
    return kind == Mutation::Kind::broken_play_jump_table ? tvn2::play_overlay_jump_tables().front()
                                                          : tvn2::main_segment_jump_tables().front();
}

// The ROM offset of a vram in the image: the play overlay's tables lie in its data, the main
// segment's in the boot copy.
std::uint32_t table_rom_offset(Mutation::Kind kind, std::uint32_t vram) {
    // Descriptor 3 is the play overlay. A vram keeps its distance from the overlay's load address
    // in the ROM: one 0x40 past play.vram lies 0x40 past rom_start.
    if (kind == Mutation::Kind::broken_play_jump_table) {
        const OverlayLayout& play = overlay_layouts()[3];
        return play.rom_start + (vram - play.vram);
    }
    return boot_rom_offset(vram);
}

bool breaks_a_jump_table(const Mutation& mutation) {
    return mutation.kind == Mutation::Kind::broken_jump_table ||
           mutation.kind == Mutation::Kind::broken_play_jump_table;
}

// Sub-overlay B, which holds the menus' ScreenInfoTable, and the ROM offset of a vram in its data.
const OverlayLayout& menu_overlay() {
    return overlay_layouts()[2];
}
std::uint32_t menu_rom_offset(std::uint32_t vram) {
    return menu_overlay().rom_start + (vram - menu_overlay().vram);
}

// The ROM offset of screen `s`'s ScreenInfoTable entry (its descriptor word, then its node count).
std::uint32_t screen_entry_rom(std::uint32_t s) {
    return menu_rom_offset(tvn2::menu::screen_info_table + tvn2::menu::screen_info_bytes * s);
}

// The node count of screen `s` in the image.
std::uint32_t screen_node_count(const std::vector<std::uint8_t>& image, std::uint32_t s) {
    // The count is a single byte of the entry, apart from the descriptor word, so it still reads
    // the same after broken-screen-nodes has replaced that word.
    return image.at(screen_entry_rom(s) + tvn2::menu::screen_info::count);
}

// The path's node count of screen `s` as the image's menu screens give it; 0 for a screen off it.
std::uint32_t path_node_count(std::uint32_t s) {
    for (const detail::MenuPathChoice& c : detail::menu_path_choices()) {
        // Choices that hold table bytes carry screen -1. The sign test keeps them out, since the
        // cast would turn -1 into 0xFFFFFFFF, a number parse_mutation accepts. The first choice
        // for a screen decides.
        if (c.screen >= 0 && static_cast<std::uint32_t>(c.screen) == s) {
            return c.node_count;
        }
    }
    return 0;
}

// A number in decimal or 0x hexadecimal with no sign; nothing for any other text.
std::optional<unsigned long long> parse_number(std::string_view text) {
    // The copy gives strtoull the terminating zero that a string_view need not have.
    const std::string number(text);
    // An empty text must be refused here, because strtoull would return 0 with `end` on the
    // terminator and it would pass as a number. A minus sign would be accepted too, and -1 wrapped
    // to the largest value.
    if (number.empty() || number[0] == '-' || number[0] == '+') {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    const unsigned long long n = std::strtoull(number.c_str(), &end, 0);
    // `end` must have reached the terminator, which refuses trailing text such as 12x.
    if (errno != 0 || end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return n;
}

// The ROM offset of the entry a jump table mutation changes.
std::uint32_t broken_entry_rom(Mutation::Kind kind) {
    // Entries are 4 bytes each, so entry e lies 4 * e past the table's start.
    return table_rom_offset(kind, broken_table(kind).table + 4 * broken_jump_table_entry);
}

// The u suffix makes the text an unsigned literal in the generated C++. Its 11 characters and the
// terminator fit the 16 bytes.
std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08Xu", v);
    return text;
}

} // namespace

// Gives nothing for an unknown name or a bad number. It looks only at the text; whether the fault
// can be written into a particular image is for apply_mutation to find out.
std::optional<Mutation> parse_mutation(std::string_view text) {
    if (text == broken_jump_table_name) {
        return Mutation{Mutation::Kind::broken_jump_table, 0};
    }
    if (text == broken_play_jump_table_name) {
        return Mutation{Mutation::Kind::broken_play_jump_table, 0};
    }
    if (text.starts_with(broken_screen_nodes_prefix)) {
        const auto n = parse_number(text.substr(broken_screen_nodes_prefix.size()));
        // The limit keeps the cast from dropping high bits: 0x100000005 would otherwise become
        // screen 5. Whether the menus have such a screen is checked in apply_mutation, which can
        // explain the refusal.
        if (!n || *n > 0xFFFFFFFFull) {
            return std::nullopt;
        }
        return Mutation{Mutation::Kind::broken_screen_nodes, 0, static_cast<std::uint32_t>(*n)};
    }
    if (!text.starts_with(zeroed_asset_prefix)) {
        return std::nullopt;
    }
    const auto n = parse_number(text.substr(zeroed_asset_prefix.size()));
    // File n is zeroed through table word n - 1, so starting at 2 keeps word 0 out of reach, and
    // the last file allowed is number asset_file_count.
    if (!n || *n < 2 || *n > tvn2::asset_file_count) {
        return std::nullopt;
    }
    return Mutation{Mutation::Kind::zeroed_asset, static_cast<std::uint32_t>(*n)};
}

// Numbers come out in decimal, so broken-screen-nodes=0x10 is named broken-screen-nodes=16, which
// parses to the same mutation.
std::string mutation_name(const Mutation& mutation) {
    if (mutation.kind == Mutation::Kind::broken_jump_table) {
        return std::string(broken_jump_table_name);
    }
    if (mutation.kind == Mutation::Kind::broken_play_jump_table) {
        return std::string(broken_play_jump_table_name);
    }
    if (mutation.kind == Mutation::Kind::broken_screen_nodes) {
        return std::string(broken_screen_nodes_prefix) + std::to_string(mutation.screen);
    }
    return std::string(zeroed_asset_prefix) + std::to_string(mutation.asset);
}

// Changes the image in place. The refusals below throw before anything is written, so a refused
// mutation leaves both the image and its digest as they were.
void apply_mutation(Cartridge& cartridge, const Mutation& mutation) {
    if (breaks_a_jump_table(mutation)) {
        put_be32(cartridge.image, broken_entry_rom(mutation.kind), broken_table(mutation.kind).routine_end);
    } else if (mutation.kind == Mutation::Kind::broken_screen_nodes) {
        // This has to come before the node count is read, since a screen number past the table
        // would address bytes that are no screen entry.
        if (mutation.screen >= tvn2::menu::screen_count) {
            throw std::runtime_error("broken-screen-nodes=" + std::to_string(mutation.screen) +
                                     ": the menus have screens 0-" + std::to_string(tvn2::menu::screen_count - 1));
        }
        if (screen_node_count(cartridge.image, mutation.screen) == 0) {
            std::string with_nodes;
            for (std::uint32_t s = 0; s < tvn2::menu::screen_count; ++s) {
                if (screen_node_count(cartridge.image, s) != 0) {
                    with_nodes += (with_nodes.empty() ? "" : " ") + std::to_string(s);
                }
            }
            throw std::runtime_error(
                "broken-screen-nodes=" + std::to_string(mutation.screen) + ": menu screen " +
                std::to_string(mutation.screen) +
                " has no nodes in this image, so nothing to break (the screens with nodes: " + with_nodes + ")");
        }
        // The node count stays as it was, so the screen still claims nodes, now starting at the
        // very end of the menu data. expected_stop_message prints this same address.
        put_be32(cartridge.image, screen_entry_rom(mutation.screen), menu_overlay().data_end);
    } else {
        // Table word n - 1 is where file n starts.
        const std::uint32_t at = tvn2::asset_table_rom + 4 * (mutation.asset - 1);
        // A word that is already 0 would leave the image unchanged, a mutation without a fault.
        if (be32(cartridge.image, at) == 0) {
            throw std::runtime_error("the table word of asset file " + std::to_string(mutation.asset) +
                                     " is already 0");
        }
        put_be32(cartridge.image, at, 0);
    }
    // Every branch that wrote a word comes through here, so the digest describes the changed
    // image.
    cartridge.digest = image_digest(cartridge.image);
}

// Needs no cartridge: addresses come from the layouts and jump tables that apply_mutation uses,
// and the node count from the menu path's choices. It doesn't check that the mutation can be
// applied; a screen off the path would be reported with 0 nodes.
std::string expected_stop_message(const Mutation& mutation) {
    if (breaks_a_jump_table(mutation)) {
        const tvn2::ImageJumpTable& t = broken_table(mutation.kind);
        char text[160];
        std::snprintf(text, sizeof text, "The image's jump table at 0x%08X of %s: entry %u leads to 0x%08X", t.table,
                      t.routine_name, broken_jump_table_entry, t.routine_end);
        return text;
    }
    if (mutation.kind == Mutation::Kind::broken_screen_nodes) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "menu screen %u: its %u node descriptors at 0x%08X lie outside the menu data (0x%08X-0x%08X)",
                      mutation.screen, path_node_count(mutation.screen), menu_overlay().data_end,
                      menu_overlay().text_end, menu_overlay().data_end);
        return text;
    }
    return "asset file " + std::to_string(mutation.asset) + " has a broken table entry";
}

// The list is built on the first call and the same one is returned afterwards, so the reference
// stays valid. It holds two of the four kinds; the other two are reached by name through
// parse_mutation.
const std::vector<Mutation>& build_mutations() {
    static const std::vector<Mutation> mutations{
        {Mutation::Kind::zeroed_asset, tvn2::asset_character_table},
        {Mutation::Kind::broken_jump_table, 0},
    };
    return mutations;
}

// Reads the words as they stand in the cartridge it is given, so calling it after apply_mutation
// would record the faulty word as the image's own.
std::string mutation_sites_identity(const Cartridge& cartridge) {
    std::string single_words;
    for (const Mutation::Kind kind : {Mutation::Kind::broken_jump_table, Mutation::Kind::broken_play_jump_table}) {
        const std::uint32_t at = broken_entry_rom(kind);
        single_words +=
            (single_words.empty() ? "{" : ", {") + hex32(at) + ", " + hex32(be32(cartridge.image, at)) + "}";
    }
    // Starts at 2 for the two jump table entries written above, and must count every pair added,
    // because it becomes the size of the generated array. Its parity also sets the layout: an even
    // count starts a new line, giving two pairs a line.
    std::size_t word_count = 2;
    for (std::uint32_t s = 0; s < tvn2::menu::screen_count; ++s) {
        if (screen_node_count(cartridge.image, s) != 0) {
            const std::uint32_t at = screen_entry_rom(s);
            single_words += std::string(word_count % 2 == 0 ? ",\n    {" : ", {") + hex32(at) + ", " +
                            hex32(be32(cartridge.image, at)) + "}";
            ++word_count;
        }
    }
    // The table's words rise with the files; the many empty files make runs of one value.
    std::string runs;
    std::size_t run_count = 0;
    for (std::uint32_t k = 0; k < tvn2::asset_table_words; ++k) {
        const std::uint32_t word = be32(cartridge.image, tvn2::asset_table_rom + 4 * k);
        // A run opens at word 0 and wherever a word differs from the one before: words 0, 5, 5, 9
        // give {0, 0}, {1, 5}, {3, 9}. Testing k == 0 first keeps k - 1 from wrapping.
        if (k == 0 || word != be32(cartridge.image, tvn2::asset_table_rom + 4 * (k - 1))) {
            runs +=
                std::string(run_count % 4 == 0 ? "\n    " : " ") + "{" + std::to_string(k) + ", " + hex32(word) + "},";
            ++run_count;
        }
    }
    return "// Where tvn2_make_cartridge --mutate writes its faults, with this image's words there (the\n"
           "// image's big-endian words at those ROM offsets): an image that is this one with one of them\n"
           "// changed is the same game with one fault written in.\n"
           "namespace mutation_sites {\n"
           "struct Word {\n"
           "    std::uint32_t rom, value;\n"
           "};\n"
           "// The single words the mutations change: the entry that broken-jump-table and\n"
           "// broken-play-jump-table change, then the descriptor word of each screen with nodes, which\n"
           "// broken-screen-nodes=S changes.\n"
           "inline constexpr std::array<Word, " +
           std::to_string(word_count) + "> words{{" + single_words +
           "}};\n"
           "// The asset table (zeroed-asset=N zeroes its word N - 1) as runs: word `first` and the words\n"
           "// after it, up to the next run's first or the table's end, hold `value`.\n"
           "struct Run {\n"
           "    std::uint32_t first, value;\n"
           "};\n"
           "inline constexpr std::uint32_t asset_table_rom = " +
           hex32(tvn2::asset_table_rom) +
           ";\n"
           "inline constexpr std::uint32_t asset_table_words = " +
           std::to_string(tvn2::asset_table_words) +
           ";\n"
           "inline constexpr std::array<Run, " +
           std::to_string(run_count) + "> asset_table_runs{{" + runs +
           "\n}};\n"
           "} // namespace mutation_sites\n";
}

} // namespace tvn2_cartridge
