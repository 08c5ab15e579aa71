// The cartridge's sound data. Every bank holds one wave, a square tone in ADPCM frames (scale 8,
// the zero codebook, nibbles +7 and -7 in turns of 16 samples); every table's sounds are one of a
// few streams that set the effect send to dry, load one envelope and play their notes:
// - the sound-effect table (the default table, bound to the second block's bank): sound 0 holds
//   one note for good, the looped sound repeats a note for good, every other sound is one short
//   note;
// - the resident music table (bound to the fourth block's bank), which the music requests name:
//   four short phrases, each repeated for good;
// - the three loadable bank sets: one short note for every id of their ranges, but the roster
//   call's announcer voices of set A, a note of about a second.
// The wave of each bank sits at the bank's sample base. The main segment's tables make the
// sound-effect requests 1025-1052 play short notes, give every music request but 0 a phrase at its
// volume as written, and name no event sound.
#include "sound_image.h"

#include "tvn2/sound_driver.h"
#include "tvn2/sound_effects.h"
#include "tvn2/sound_glue.h"
#include "tvn2_cartridge_data/sound_data.h"

#include "guestos/guest_memory.h"

#include <stdexcept>
#include <string>

namespace tvn2_cartridge::detail {
namespace {

using tvn2_testing::Bytes;
namespace cmd = tvn2_testing::cmd;
namespace sfx = tvn2::sfx;

constexpr std::uint32_t effect_send_handler = 0x80026A64u; // func_80026A64, the stream's effect send (one byte)
// Event codes with a rumble pattern byte (the pattern table ends where the remap table begins).
constexpr std::uint32_t event_code_count = sfx::remap_table - sfx::rumble_patterns;

// The opening of every stream: all of it dry, and an envelope that holds the full level while
// the note sounds and releases over 20 steps.
Bytes opening() {
    return {effect_send_command, 127, cmd::envelope, 1, 127, 1, 127, 1, 127, 20};
}
Bytes with_opening(std::initializer_list<std::uint8_t> rest) {
    Bytes b = opening();
    b.insert(b.end(), rest);
    return b;
}
// Jump back to the stream's start: the phrase repeats for good.
constexpr std::uint8_t again[] = {cmd::jump, 0, 0, 0, 0, 0, 0};
Bytes repeated(std::initializer_list<std::uint8_t> notes) {
    Bytes b = with_opening(notes);
    b.insert(b.end(), std::begin(again), std::end(again));
    return b;
}

Bytes short_note() {
    return with_opening({0x3C, 24, cmd::end});
}
Bytes announcement() {
    return with_opening({0x3C, 120, cmd::end});
}
Bytes held_note() {
    return with_opening({0x3C, 0xFF, 0xFF, cmd::end}); // duration 0x7FFF: held for good
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}

// A SoundTable of `count` sounds whose streams are `streams`, sound i playing streams[pick(i)];
// one program, mapped to wave 0.
template <typename Pick> Bytes shared_table(std::uint32_t count, const std::vector<Bytes>& streams, Pick pick) {
    Bytes b(tvn2::sound::table::sounds + tvn2::sound::table::sound_size * count, 0);
    put32(b, tvn2::sound::table::count, count);
    put32(b, tvn2::sound::table::wave_map, static_cast<std::uint32_t>(b.size()));
    b.resize(b.size() + 4, 0); // wave map {0}, padded
    std::vector<std::uint32_t> at;
    for (const Bytes& s : streams) {
        at.push_back(static_cast<std::uint32_t>(b.size()));
        b.insert(b.end(), s.begin(), s.end());
        b.resize((b.size() + 3) & ~std::size_t{3}, 0);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        put32(b, tvn2::sound::table::sounds + tvn2::sound::table::sound_size * i, at.at(pick(i)));
    }
    return b;
}

Bytes one_wave_bank() {
    tvn2_testing::Wave wave;
    wave.sample = 0;
    wave.length = 9 * wave_frames;
    wave.type = 0;   // compressed, with the zero codebook
    wave.root = 244; // a shift of (244 - 48) as a signed byte, -60: note 60 plays the wave at its rate
    return tvn2_testing::build_bank({wave});
}

Bytes square_wave() {
    Bytes b(9 * wave_frames, 0);
    for (std::uint32_t f = 0; f < wave_frames; ++f) {
        b[9 * f] = 0x80; // scale 8, predictor 0
        for (std::uint32_t k = 1; k < 9; ++k) {
            b[9 * f + k] = (f & 1) == 0 ? 0x77 : 0x99;
        }
    }
    return b;
}

void add_block(std::vector<RomBlock>& out, std::uint32_t rom, Bytes bytes, std::uint32_t room, const char* what) {
    if (bytes.size() > room) {
        throw std::runtime_error(std::string("the sound data of ") + what + " is larger than the block the game loads");
    }
    out.push_back({rom, std::move(bytes)});
}

void write_s16(std::uint8_t* rdram, std::uint32_t addr, std::int16_t v) {
    guestos::store_u16(rdram, guestos::sign_extend_addr(addr), static_cast<std::uint16_t>(v));
}
void write_u32(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}

} // namespace

void put_sound_tables(std::uint8_t* rdram) {
    tvn2_testing::install_command_table(rdram);
    write_u32(rdram, tvn2::sound::command_table + 4u * (effect_send_command & 0x7Fu), effect_send_handler);
    tvn2_testing::poke_driver_constants(rdram);

    // Music: request 0 is silence, the others the four phrases in turn at one volume.
    for (std::uint32_t r = 0; r < 32; ++r) {
        write_s16(rdram, sfx::music_tracks + 2 * r,
                  r == 0 ? std::int16_t{-1} : static_cast<std::int16_t>((r - 1) % music_sound_count));
        write_s16(rdram, sfx::music_volumes + 2 * r, music_volume);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_s16(rdram, sfx::default_volumes + 2 * k, music_volume);
    }

    // Sound effects 1025-1052 are sounds 1-28; no event code names a sound.
    for (std::uint32_t n = sfx::remap_first; n <= sfx::remap_last; ++n) {
        write_s16(rdram, sfx::remap_table + 2 * (n - sfx::remap_first),
                  static_cast<std::int16_t>(1 + n - sfx::remap_first));
    }
    for (std::uint32_t code = 0; code < event_code_count; ++code) {
        write_s16(rdram, sfx::event_sounds + 2 * code, -1);
    }

    // The bank sets play nothing until they are loaded.
    for (const std::uint32_t current : {sfx::set_a_current, sfx::set_b_current, sfx::set_c_current}) {
        write_s16(rdram, current, -1);
    }
}

std::vector<RomBlock> sound_rom_blocks() {
    std::vector<RomBlock> out;
    const Bytes bank = one_wave_bank();
    const Bytes wave = square_wave();

    // The sound start's blocks: S1 the default bank, S3 the sound-effect table on bank S2, S5 the
    // music table on bank S4.
    add_block(out, tvn2::sound_block_s1.rom, bank, tvn2::sound_block_s1.size, "the default bank");
    add_block(out, tvn2::sound_bank_s1_data_rom, wave, tvn2::sound_block_s2.rom - tvn2::sound_bank_s1_data_rom,
              "the default bank's wave");
    add_block(out, tvn2::sound_block_s2.rom, bank, tvn2::sound_block_s2.size, "the sound-effect bank");
    add_block(out, tvn2::sound_bank_s2_data_rom, wave, tvn2::sound_block_s5.rom - tvn2::sound_bank_s2_data_rom,
              "the sound-effect bank's wave");
    add_block(out, tvn2::sound_block_s3.rom,
              shared_table(effect_sound_count, {short_note(), held_note(), repeated({0x3C, 48})},
                           [](std::uint32_t i) {
                               return i == held_tone_sound ? 1u : i == sfx::looped_sound ? 2u : 0u;
                           }),
              tvn2::sound_block_s3.size, "the sound-effect table");
    add_block(out, tvn2::sound_block_s4.rom, bank, tvn2::sound_block_s4.size, "the music bank");
    add_block(out, tvn2::sound_bank_s4_data_rom, wave, 0x100000, "the music bank's wave");
    std::vector<Bytes> phrases;
    for (std::uint32_t k = 0; k < music_sound_count; ++k) {
        const auto n = static_cast<std::uint8_t>(0x3C + k);
        phrases.push_back(
            repeated({n, 24, static_cast<std::uint8_t>(n + 4), 24, static_cast<std::uint8_t>(n + 7), 24, 0x60, 24}));
    }
    add_block(out, tvn2::sound_block_s5.rom,
              shared_table(music_sound_count, phrases, [](std::uint32_t i) { return i; }), tvn2::sound_block_s5.size,
              "the music table");

    // The loadable sets: each part's table covers the ids of its range.
    struct Part {
        const sfx::BankPart* part;
        std::uint32_t count;
        std::int64_t announcer; // the part's announcer voice, -1 none
    };
    constexpr std::int64_t second_part_last = announcer_last_voice - set_a_first_part_voices;
    const Part parts[] = {{&sfx::set_a1, set_a_first_part_voices, announcer_voice},
                          {&sfx::set_a2, 87, second_part_last},
                          {&sfx::set_b, 36, -1},
                          {&sfx::set_c1, 63, -1},
                          {&sfx::set_c2, 116, -1}};
    static_assert(announcer_voice < set_a_first_part_voices && announcer_last_voice >= set_a_first_part_voices);
    for (const auto& [p, count, announcer] : parts) {
        add_block(
            out, p->table_rom,
            shared_table(count, {short_note(), announcement()},
                         [a = announcer](std::uint32_t i) { return static_cast<std::int64_t>(i) == a ? 1u : 0u; }),
            p->table_size, "a bank set's table");
        add_block(out, p->bank_rom, bank, p->bank_size, "a bank set's bank");
        add_block(out, p->samples_rom, wave, 0x10000, "a bank set's wave");
    }
    return out;
}

} // namespace tvn2_cartridge::detail
