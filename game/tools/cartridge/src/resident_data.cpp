// The data of the resident images: the main segment's initialised data that the boot, the frame
// system, the sound start, the text system, the character data, the arena and props and the mode
// loop read, the front-end shell's constants and save tables, and the asset files of the text
// system, the characters and the scene. Everything is written with the game tests' builders into
// the generator's guest memory at the addresses the game reads.
#include "resident_data.h"

#include "block_glyphs.h"
#include "menu_pictures.h"
#include "menu_screens.h"
#include "play_data_image.h"
#include "static_lists.h"

#include "rsp_testing/audio_ucode_image.h"
#include "sound_image.h"
#include "tvn2_cartridge/cartridge.h"
#include "tvn2_cartridge_data/arena_tables.h"
#include "tvn2_cartridge_data/asset_files.h"
#include "tvn2_cartridge_data/player_match_data.h"
#include "tvn2_cartridge_data/save_tables.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"
#include "tvn2_cartridge_data/stage_fixtures.h"
#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/audio.h"
#include "tvn2/characters.h"
#include "tvn2/frame_system.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/main_segment.h"
#include "tvn2/mode_loop.h"
#include "tvn2/play/moves.h"
#include "tvn2/scene.h"
#include "tvn2/text.h"

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace tvn2_cartridge::detail {
namespace {

void put_word(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}
void put_double(std::uint8_t* rdram, std::uint32_t addr, double v) {
    guestos::store_f64(rdram, guestos::sign_extend_addr(addr), v);
}

// The synthetic-table area: the save code's four descriptor lists, the 115 static records, the
// arena tables' helper arrays (0x240 bytes).
constexpr std::uint32_t descriptor_lists_at = synthetic_tables_start;
constexpr std::uint32_t descriptor_lists_bytes = 4 * 0x20;
constexpr std::uint32_t static_records_at = descriptor_lists_at + descriptor_lists_bytes;
constexpr std::uint32_t arena_helpers_at =
    (static_records_at + tvn2::character_list_count * tvn2::static_record::bytes + 0xF) & ~0xFu;
static_assert(arena_helpers_at + 0x240 <= play_lists_at); // the play data's lists lie above
constexpr std::uint32_t arena_model_file = 10;

// A 320-pixel NTSC mode of 525 lines, both field blocks alike; the frame system widens its copy.
constexpr std::uint32_t vi_mode_words[20] = {0x02000000u, 0x0000311Eu, 0x00000140u, 0x03E52239u, 0x0000020Du,
                                             0x00000C15u, 0x0C150C15u, 0x006C02ECu, 0x00000200u, 0x00000000u,
                                             0x00000280u, 0x00000400u, 0x002501FFu, 0x000E0204u, 0x00000002u,
                                             0x00000280u, 0x00000400u, 0x002501FFu, 0x000E0204u, 0x00000002u};

void put_vi_mode(std::uint8_t* rdram, std::uint32_t record) {
    for (std::uint32_t i = 0; i < 20; ++i) {
        put_word(rdram, record + 4 * i, vi_mode_words[i]);
    }
}

// Every record of ViModeTable (the scheduler picks one by TV type) and the frame system's three.
void put_vi_modes(std::uint8_t* rdram) {
    for (std::uint32_t m = 0; m < 56; ++m) {
        put_vi_mode(rdram, tvn2::vi_mode_table + tvn2::vi_mode_record_size * m);
    }
    for (const std::uint32_t record : {tvn2::vi_mode_ntsc, tvn2::vi_mode_mpal, tvn2::vi_mode_pal}) {
        put_vi_mode(rdram, record);
    }
}

// ModeOverlayTable: the nine words of each mode overlay's descriptor.
void put_overlay_descriptors(std::uint8_t* rdram) {
    const auto& layouts = overlay_layouts();
    for (std::uint32_t i = 0; i < layouts.size(); ++i) {
        const OverlayLayout& o = layouts[i];
        const std::uint32_t words[9] = {o.rom_start, o.rom_end,  o.vram,      o.vram,   o.text_end,
                                        o.text_end,  o.data_end, o.bss_start, o.bss_end};
        const std::uint32_t at = tvn2::mode_overlay_table + tvn2::overlay_descriptor_size * i;
        for (std::uint32_t k = 0; k < 9; ++k) {
            put_word(rdram, at + 4 * k, words[k]);
        }
    }
}

// The audio microcode's data in the main segment: everything below the graphics microcode's data.
constexpr std::uint32_t audio_ucode_data_bytes = tvn2::gfx_ucode_data[0] - tvn2::audio::ucode_data;
static_assert(audio_ucode_data_bytes == 0x2B0u && audio_ucode_data_bytes <= rsp_testing::ucode_data_len);

// The scene walk's and the audio library's doubles, the equal-power pan table, the one start-up
// effect preset and the audio microcode's data image.
void put_engine_constants(std::uint8_t* rdram) {
    tvn2_test::put_sdk_math_constants(rdram);
    put_double(rdram, tvn2::centroid_numerator, 1.0);
    put_double(rdram, tvn2::centroid_negative_bias, 4294967296.0);
    put_double(rdram, tvn2::depth_scale, 1.0);
    put_double(rdram, tvn2::view_test_limit, 2.0);
    guestos::store_f32(rdram, guestos::sign_extend_addr(tvn2::position_deg_to_rad),
                       static_cast<float>(tvn2_test::test_pi / 180.0));
    using namespace tvn2::audio;
    for (const auto& [a, v] :
         {std::pair{d_depth_divisor, 1000.0}, std::pair{d_negative_length, 4294967296.0},
          std::pair{d_usec_divisor, 1000000.0}, std::pair{d_usec_offset, 0.5}, std::pair{d_client_divisor, 1000000.0},
          std::pair{d_client_offset, 0.5}, std::pair{d_rate_one, 1.0}, std::pair{d_rate_scale, 8.0},
          std::pair{d_rate_low_scale, 65536.0}, std::pair{d_rate_low_bias, 2147483648.0},
          std::pair{d_pitch_limit, 1.99996}, std::pair{d_chorus_one, 1.0}, std::pair{d_low_pass_scale, 16384.0}}) {
        put_double(rdram, a, v);
    }
    for (std::uint32_t p = 0; p < 128; ++p) {
        guestos::store_u16(rdram, guestos::sign_extend_addr(equal_power_table + 2 * p),
                           static_cast<std::uint16_t>(p == 127 ? 0x7FFF : 256 * p));
    }
    put_word(rdram, startup_preset, 0);
    put_word(rdram, startup_preset + 4, 2000);
    put_word(rdram, preset_count_word, 1);
    put_word(rdram, preset_table, startup_preset);
    // Only the audio microcode's own data (its table, constants and interpolation table) lies in
    // the main segment, up to where the graphics microcode's data begins; the rest of the image is
    // the microcode's zeroed buffers, which would otherwise cover the scene walk's doubles.
    const rsp_testing::UcodeDataImage image;
    for (std::uint32_t i = 0; i < audio_ucode_data_bytes; ++i) {
        guestos::store_u8(rdram, guestos::sign_extend_addr(ucode_data + i), image.bytes()[i]);
    }
}

// The shell's constants: one texel row per screen row, the stage's steps and the camera path's.
void put_shell_constants(std::uint8_t* rdram) {
    namespace st = tvn2::frontend::stage;
    put_double(rdram, tvn2::frontend::vertical_scale_constant, 1.0);
    const std::pair<std::uint32_t, double> doubles[] = {
        {st::growth_step, 0.25},        {st::growth_limit, 0.9},      {st::shrink_step, 0.4}, {st::phase_scale, 1.0},
        {st::phase_base, 0.1},          {st::fade_low, 0.3},          {st::fade_high, 0.7},   {st::fade_scale, 300.0},
        {st::sparkle_size_scale, 0.01}, {st::ellipse_angle3, 0.0245}, {st::quad_radius, 10.0}};
    for (const auto& [at, v] : doubles) {
        put_double(rdram, at, v);
    }
    tvn2_test::put_camera_constants(rdram);
}

// The character (list index) whose figure wears the colours of body list 1 (demo_scene.h): the
// second of the two the image's matches are played by.
constexpr std::uint32_t second_figure_character = 2;

// Moves [from, from + length) to `to`, clearing the old place.
void move_block(ScratchMemory& memory, std::uint32_t from, std::uint32_t to, std::uint32_t length) {
    const std::vector<std::uint8_t> bytes = memory.take(from, length);
    guestos::fill_guest(memory.rdram(), guestos::sign_extend_addr(from), 0, length);
    tvn2_test::put_bytes(memory.rdram(), to, bytes);
}

// The save code's tables (the shell's SaveBlockTable, widths, selections and defaults) and the
// character list. The builder lays the descriptor lists and the static records out in free memory;
// they move into the main segment's synthetic-table area, and their pointers with them. Every
// character's profile comes from the generator's two profile-source files, its cards from entries
// 0-3 of the card sources and its names from messages 0 and 1.
void put_save_and_character_tables(ScratchMemory& memory) {
    std::uint8_t* rdram = memory.rdram();
    tvn2_test::install_save_tables(rdram);
    // Every pad's default control layout is the player's (player_match_data.h), not the save
    // tests' shifted one.
    tvn2_testing::put_player_control_layout(rdram, tvn2::fesave::option_record_default);
    put_menu_path_defaults(rdram);
    move_block(memory, tvn2_test::descriptor_lists, descriptor_lists_at, descriptor_lists_bytes);
    for (std::uint32_t k = 0; k < 4; ++k) {
        put_word(rdram, tvn2::fesave::selection_descriptors + 4 * k, descriptor_lists_at + 0x20 * k);
    }
    // The builder's records are 0x20 bytes apart; here they are packed at their own size.
    for (std::uint32_t i = 0; i < tvn2::character_list_count; ++i) {
        const std::uint32_t r = static_records_at + tvn2::static_record::bytes * i;
        move_block(memory, tvn2_test::character_records + 0x20 * i, r, tvn2::static_record::bytes);
        put_word(rdram, tvn2::character_code_list + 4 * i, r);
        tvn2_test::put16(rdram, r + tvn2::static_record::profile_source_200,
                         static_cast<std::uint16_t>(profile_source_200_file));
        tvn2_test::put16(rdram, r + tvn2::static_record::profile_source_40,
                         static_cast<std::uint16_t>(profile_source_40_file));
        // The second id is the list index: a member group keeps it, and the save stores it for
        // each member of the group.
        tvn2_test::put16(rdram, r + tvn2::static_record::second_id, static_cast<std::uint16_t>(i));
        // Character 2 takes its cards from the second set of card sources, whose first choice
        // gives its figure the colours of body list 1: the two characters of a one-on-one match
        // are told apart.
        if (i == second_figure_character) {
            tvn2_test::put16(rdram, r + tvn2::static_record::card_source_entry,
                             static_cast<std::uint16_t>(tvn2::cards_per_character));
        }
        // The two characters of a player's match are named after their figures' shirts (their
        // name messages 2 and 4, with the same second names 3 and 5), so that the picks, the
        // confirmation and the match card tell them apart; the others keep messages 0 and 1.
        if (i == 1 || i == second_figure_character) {
            tvn2_test::put16(rdram, r + tvn2::static_record::name_message, static_cast<std::uint16_t>(2 * i));
        }
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
        put_word(rdram, tvn2::default_profile_sources + 4 * k, profile_source_200_file << 16 | profile_source_40_file);
    }
}

// The arena's and the props' tables (their helper arrays in the synthetic-table area), whose
// models, palettes and images are asset files 10-12, the glare models and the props' files.
void put_scene_tables(std::uint8_t* rdram, std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    constexpr tvn2_test::ArenaFiles arena_files{arena_model_file, arena_model_file + 1, arena_model_file + 2};
    tvn2_test::put_arena_tables(rdram, arena_helpers_at, arena_files);
    tvn2_test::put_prop_part_lists(rdram, arena_files);
    for (auto& [n, file] : tvn2_test::scene_files(arena_files)) {
        files[n] = std::move(file);
    }
}

// The image's characters: the text tests' seven first ("ABC$%@#", kept at their places), then
// the letters, digits and marks the menu texts use (the brackets the confirmation's label of the
// match's time limit stands between among them). A character missing from the list is drawn with
// glyph 0 ('A'), so the space has a glyph of its own.
constexpr char image_characters[] = "ABC$%@#DEFGHIJKLMNOPQRSTUVWXYZ0123456789 :-?<>";
constexpr std::uint32_t image_character_count = sizeof(image_characters) - 1;

// The names of characters 1 and 2, the two a player's match is played by: their shirts' colours
// (each both its name and its second name, which the picks show under the figure). The names of
// the picks' two groups of members (messages 6 and 7, menu_screens.cpp).
const char* const figure_names[2] = {"ORANGE", "GREEN"};
const char* const group_names[2] = {"MEMBERS", "ALL"};

// `text` in the wide characters the names are read in (two bytes a character: the lead byte and
// the character's place in the image's character list).
std::string wide_text(const char* text) {
    std::string out;
    for (const char* c = text; *c != 0; ++c) {
        const char* at = std::strchr(image_characters, *c);
        if (at == nullptr) {
            throw std::logic_error(std::string("a name uses a character the image lacks: ") + *c);
        }
        out.push_back(static_cast<char>(tvn2_test::wide_lead));
        out.push_back(static_cast<char>(tvn2_test::wide_first + (at - image_characters)));
    }
    return out;
}

// The characters' asset files: eight card sources (entries 0-3, all values 0, every character's
// but character 2's; entries 4-7, character 2's, whose first byte, the record's first choice, is
// 1), the message table with the two names, and the two profile sources (all fields 0).
void add_character_files(std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    constexpr std::uint32_t per_set = tvn2::cards_per_character;
    std::vector<std::uint8_t> cards(2 * per_set * tvn2::card_source_entry_bytes, 0);
    for (std::uint32_t v = 0; v < per_set; ++v) {
        cards[(per_set + v) * tvn2::card_source_entry_bytes] = 1;
    }
    files[tvn2::asset_card_sources] = std::move(cards);
    files[tvn2::asset_message_table] = tvn2_test::text_bank(
        {"ABC", "CAB", wide_text(figure_names[0]), wide_text(figure_names[0]), wide_text(figure_names[1]),
         wide_text(figure_names[1]), wide_text(group_names[0]), wide_text(group_names[1])});
    files[profile_source_200_file] = std::vector<std::uint8_t>(200, 0);
    files[profile_source_40_file] = std::vector<std::uint8_t>(40, 0);
}

void put_be16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// The shell's list files: the sub-lists (file 97: a count, then a start and a count per sub-list,
// one empty sub-list here), the entry map (98: entry e maps to e, for 64 entries), the compact-record
// sources (631, the move-descriptor pool's 2303 records of 32 bytes) and the six
// name banks (99-104).
void add_list_files(std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    namespace ls = tvn2::frontend::shell::lists;
    std::vector<std::uint8_t> sublists;
    for (const std::uint32_t v : {1u, 0u, 0u}) {
        put_be16(sublists, v);
    }
    files[ls::sublist_file] = sublists;
    std::vector<std::uint8_t> map;
    for (std::uint32_t e = 0; e < 64; ++e) {
        put_be16(map, e);
    }
    files[ls::entry_map_file] = map;
    // The compact records' source is the move-descriptor pool the 3D overlay also loads, whole.
    files[ls::compact_source_file] = descriptor_pool();
    for (std::uint32_t n = 0; n < 6; ++n) {
        files[tvn2::frontend::shell::first_name_bank_file + n] = tvn2_test::text_bank({"A", "B", "C"});
    }
}

// Takes [addr, addr + length) out as an asset file and clears it: the game fills it at run time.
std::vector<std::uint8_t> take_file(ScratchMemory& memory, std::uint32_t addr, std::uint32_t length) {
    std::vector<std::uint8_t> bytes = memory.take(addr, length);
    guestos::fill_guest(memory.rdram(), guestos::sign_extend_addr(addr), 0, length);
    return bytes;
}

// Where the large font is built before it becomes asset file 1 (free memory of the scratch).
constexpr std::uint32_t large_font_source = 0x80400000u;
constexpr std::uint32_t large_font_bytes = image_character_count * tvn2::large_glyph_bytes;

// The image's character set and both fonts' glyphs, over the text tests' builders' data. A small
// glyph is the block glyph in rows 3-9, in columns 1-5 after a blank one (7 columns with the
// gap); a large one is it doubled, in rows 4-17 (12 columns). A 0 bit is ink, the leftmost column
// the highest bit.
void put_image_font(std::uint8_t* rdram) {
    tvn2_test::put_text(rdram, tvn2::narrow_character_list, image_characters);
    for (std::uint32_t i = 0; i < image_character_count; ++i) {
        tvn2_test::put8(rdram, tvn2::wide_character_table + 2 * i, tvn2_test::wide_lead);
        tvn2_test::put8(rdram, tvn2::wide_character_table + 2 * i + 1,
                        static_cast<std::uint8_t>(tvn2_test::wide_first + i));
        const BlockGlyph* g = block_glyph(image_characters[i]);
        const std::uint32_t small = tvn2::small_font_glyphs + tvn2::small_glyph_bytes * i;
        // Column 0 stays blank and the ink takes columns 1-5: a text image's first column is
        // not shown whole on the screen, and a glyph inked there (M, N, R, ...) lost its left
        // stroke at the start of a text.
        tvn2_test::put8(rdram, small + 1, static_cast<std::uint8_t>(0 << 4 | 6));
        for (std::uint32_t r = 0; r < 13; ++r) {
            std::uint16_t bits = 0xFFFF;
            for (std::uint32_t x = 0; x < 5; ++x) {
                if (r >= 3 && r < 10 && ink(g, r - 3, x)) {
                    bits = static_cast<std::uint16_t>(bits & ~(0x8000u >> (x + 1)));
                }
            }
            tvn2_test::put16(rdram, small + 2 + 2 * r, bits);
        }
        const std::uint32_t large = large_font_source + tvn2::large_glyph_bytes * i;
        tvn2_test::put8(rdram, large, 0);
        tvn2_test::put8(rdram, large + 1, 11);
        for (std::uint32_t r = 1; r <= 21; ++r) {
            std::uint32_t bits = 0xFFFFFFu;
            for (std::uint32_t x = 0; x < 10; ++x) {
                if (r >= 4 && r < 18 && ink(g, (r - 4) / 2, x / 2)) {
                    bits &= ~(0x800000u >> x);
                }
            }
            tvn2_test::put8(rdram, large + 3 * r, static_cast<std::uint8_t>(bits >> 16));
            tvn2_test::put8(rdram, large + 3 * r + 1, static_cast<std::uint8_t>(bits >> 8));
            tvn2_test::put8(rdram, large + 3 * r + 2, static_cast<std::uint8_t>(bits));
        }
    }
}

// RGBA 5551 of 8-bit channels.
std::uint16_t rgba5551(std::uint32_t r, std::uint32_t g, std::uint32_t b, bool opaque = true) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (opaque ? 1u : 0u));
}

// The palette a text image is drawn with (static_lists.cpp has its set-up list): 0 clear, the
// outline's 1 black, the ink's 15 white, greys and colours between.
void put_text_drawing(std::uint8_t* rdram) {
    const std::uint16_t palette[16] = {
        rgba5551(0, 0, 0, false), rgba5551(0, 0, 0),       rgba5551(64, 64, 64),    rgba5551(96, 96, 96),
        rgba5551(128, 128, 128),  rgba5551(160, 160, 160), rgba5551(255, 64, 64),   rgba5551(64, 128, 255),
        rgba5551(192, 192, 192),  rgba5551(208, 208, 208), rgba5551(255, 224, 64),  rgba5551(64, 224, 96),
        rgba5551(255, 160, 32),   rgba5551(160, 96, 255),  rgba5551(224, 224, 224), rgba5551(255, 255, 255)};
    for (std::uint32_t i = 0; i < 16; ++i) {
        tvn2_test::put16(rdram, tvn2::text_palette + 2 * i, palette[i]);
    }
}

} // namespace

ResidentData build_resident_data(ScratchMemory& memory, std::uint64_t seed) {
    std::uint8_t* rdram = memory.rdram();
    ResidentData out;

    // Main segment: the boot's and the frame system's first values, the mode loop's table and
    // first GameModeWord (every mode runs), the random seed, the VI modes.
    guestos::store_u8(rdram, guestos::sign_extend_addr(tvn2::frame_first_start_flag), 1);
    put_word(rdram, tvn2::unblank_pending_word, 1);
    put_word(rdram, tvn2::game_mode_word, 0);
    // The SDK's generator never leaves 0 once there, so the seed word is never 0.
    put_word(rdram, tvn2::random_seed, static_cast<std::uint32_t>(seed ^ (seed >> 32)) | 1u);
    put_overlay_descriptors(rdram);
    put_vi_modes(rdram);
    // The start-up effect list lies over the sound driver's command table from entry 0x49 on:
    // the list is written last, so those command bytes name no handler.
    put_sound_tables(rdram);
    put_engine_constants(rdram);

    // The save code's tables with the characters', and the engine's scene of arena and props.
    put_save_and_character_tables(memory);
    add_character_files(out.asset_files);
    add_list_files(out.asset_files);
    add_menu_picture_file(out.asset_files);
    put_scene_tables(rdram, out.asset_files);

    // The text system: character list, small default glyph and number texts are main-segment data;
    // the wide character table, small font, large font and icons are the asset files it loads.
    tvn2_test::install_character_set(rdram);
    tvn2_test::install_small_font(rdram);
    tvn2_test::install_number_text(rdram);
    tvn2_test::install_large_font(rdram, large_font_source);
    put_image_font(rdram);
    put_text_drawing(rdram);
    put_word(rdram, tvn2::large_font_block, 0); // the text start sets it
    for (std::uint32_t v = 0; v < 36; ++v) {
        tvn2_test::install_icon(rdram, v);
    }
    out.asset_files[tvn2::asset_character_table] =
        take_file(memory, tvn2::wide_character_table, tvn2::wide_character_table_bytes);
    out.asset_files[tvn2::asset_small_font] =
        take_file(memory, tvn2::small_font_glyphs, image_character_count * tvn2::small_glyph_bytes);
    out.asset_files[tvn2::asset_large_font] = take_file(memory, large_font_source, large_font_bytes);
    out.asset_files[tvn2::asset_text_icons] = take_file(memory, tvn2::text_icons, 36 * tvn2::text_icon_bytes);

    put_shell_constants(rdram);
    put_resident_static_lists(rdram);

    const OverlayLayout& shell = overlay_layouts()[0];
    memory.expect_only({{main_data_start, main_data_end}, {shell.text_end, shell.data_end}},
                       "the main segment and the shell");
    out.main_data = memory.take(main_data_start, main_data_end - main_data_start);
    out.shell_data = memory.take(shell.text_end, shell.data_end - shell.text_end);
    return out;
}

} // namespace tvn2_cartridge::detail
