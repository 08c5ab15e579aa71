// The data of the resident images: the main segment's initialised data that the boot, the frame
// system, the sound start, the text system and the mode loop read, the front-end shell's
// constants, and the sources of the text system's asset files. Everything is written with the
// game tests' builders into the generator's guest memory at the addresses the game reads.
#include "resident_data.h"

#include "audio_ucode_image.h"
#include "support/sdk_math_constants.h"
#include "support/stage_fixtures.h"
#include "support/text_fixtures.h"
#include "tvn2_cartridge/cartridge.h"

#include "tvn2/audio.h"
#include "tvn2/frame_system.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/main_segment.h"
#include "tvn2/mode_loop.h"
#include "tvn2/scene.h"
#include "tvn2/text.h"

#include <utility>

namespace tvn2_cartridge::detail {
namespace {

void put_word(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}
void put_double(std::uint8_t* rdram, std::uint32_t addr, double v) {
    guestos::store_f64(rdram, guestos::sign_extend_addr(addr), v);
}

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
    const rsp_testing::UcodeDataImage image;
    for (std::uint32_t i = 0; i < rsp_testing::ucode_data_len; ++i) {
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

// Takes [addr, addr + length) out as an asset file and clears it: the game fills it at run time.
std::vector<std::uint8_t> take_file(ScratchMemory& memory, std::uint32_t addr, std::uint32_t length) {
    std::vector<std::uint8_t> bytes = memory.take(addr, length);
    guestos::fill_guest(memory.rdram(), guestos::sign_extend_addr(addr), 0, length);
    return bytes;
}

// Where the large font is built before it becomes asset file 1 (free memory of the scratch).
constexpr std::uint32_t large_font_source = 0x80400000u;
constexpr std::uint32_t large_font_bytes = 7 * tvn2::large_glyph_bytes;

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
    put_engine_constants(rdram);

    // The text system: character list, small default glyph and number texts are main-segment data;
    // the wide character table, small font, large font and icons are the asset files it loads.
    tvn2_test::install_character_set(rdram);
    tvn2_test::install_small_font(rdram);
    tvn2_test::install_number_text(rdram);
    tvn2_test::install_large_font(rdram, large_font_source);
    put_word(rdram, tvn2::large_font_block, 0); // the text start sets it
    for (std::uint32_t v = 0; v < 36; ++v) {
        tvn2_test::install_icon(rdram, v);
    }
    out.asset_files[tvn2::asset_character_table] =
        take_file(memory, tvn2::wide_character_table, tvn2::wide_character_table_bytes);
    out.asset_files[tvn2::asset_small_font] = take_file(memory, tvn2::small_font_glyphs, 7 * tvn2::small_glyph_bytes);
    out.asset_files[tvn2::asset_large_font] = take_file(memory, large_font_source, large_font_bytes);
    out.asset_files[tvn2::asset_text_icons] = take_file(memory, tvn2::text_icons, 36 * tvn2::text_icon_bytes);

    put_shell_constants(rdram);

    const OverlayLayout& shell = overlay_layouts()[0];
    memory.expect_only({{main_data_start, main_data_end}, {shell.text_end, shell.data_end}},
                       "the main segment and the shell");
    out.main_data = memory.take(main_data_start, main_data_end - main_data_start);
    out.shell_data = memory.take(shell.text_end, shell.data_end - shell.text_end);
    return out;
}

} // namespace tvn2_cartridge::detail
