// Builders of sound tables, wave banks and sequences, and the test command table.
#include "tvn2_cartridge_data/sound_data.h"

#include "tvn2/guest_float.h"
#include "tvn2/sound_driver.h"

#include "guestos/guest_memory.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace tvn2_testing {

namespace {

namespace snd = tvn2::sound;

// Stores the word big-endian whatever the host's order, so 0x01020304 becomes the bytes 01 02 03
// 04. A write past the end first grows the buffer with zeros, so callers may fill fields in any
// order.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 4) {
        b.resize(at + 4);
    }
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
}
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    if (b.size() < at + 2) {
        b.resize(at + 2);
    }
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
// Rounds the size up to a multiple of 4 with zero bytes: 5 becomes 8, and 8 stays 8.
void align4(Bytes& b) {
    b.resize((b.size() + 3) & ~std::size_t{3});
}
// Appends `data` aligned to 4; v0 = its offset.
std::uint32_t append(Bytes& b, const Bytes& data) {
    // The padding goes in front of the new data, not behind it, so the buffer can end unaligned
    // until the next append or a closing align4. Empty data returns an offset that the next append
    // then shares.
    align4(b);
    const auto at = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), data.begin(), data.end());
    return at;
}

void write_word(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}
void write_double(std::uint8_t* rdram, std::uint32_t addr, double v) {
    guestos::store_f64(rdram, guestos::sign_extend_addr(addr), v);
}

// The command handlers by their vrams, as the command table holds them: 0x80026400 is
// func_80026400.
constexpr std::pair<std::uint8_t, std::uint32_t> numbering[] = {
    {cmd::end, 0x80026400u},
    {cmd::loop_start, 0x800268A4u},
    {cmd::loop_end, 0x800235BCu},
    {cmd::program, 0x80026420u},
    {cmd::envelope, 0x8002647Cu},
    {cmd::tempo, 0x800265A4u},
    {cmd::velocity_on, 0x80026944u},
    {cmd::standing_velocity, 0x80026960u},
    {cmd::note_pan, 0x80026974u},
    {cmd::expression, 0x80026B64u},
    {cmd::note_map, 0x80026998u},
    {cmd::gate, 0x8002669Cu},
    {cmd::release_lead, 0x80026688u},
    {cmd::envelope_index, 0x80023470u},
    {cmd::jump, 0x800269F4u},
    {cmd::sub_sound, 0x80026B74u},
    {cmd::fixed_duration, 0x800267B4u},
    {cmd::trill, 0x80026910u},
    {cmd::vibrato, 0x800266C0u},
    {cmd::preset, 0x80026C90u},
    {cmd::tie_on, 0x80026888u},
    {cmd::detune, 0x80026814u},
    {cmd::bend_range, 0x80026C44u},
    {cmd::transpose, 0x800267F4u},
    {cmd::random_pan, 0x80026B14u},
    {cmd::pan_speed, 0x80026C80u},
    {cmd::glide, 0x80026450u},
    {cmd::velocity_off, 0x80026954u},
    {cmd::marker, 0x80026CD4u},
};

// 45 handlers, more than `numbering` binds. Only install_full_command_table reads them, by
// position and not by command byte.
constexpr std::uint32_t all_handlers[] = {
    0x80026400u, 0x800269F4u, 0x800268A4u, 0x800235BCu, 0x80026420u, 0x80026998u, 0x800269E0u, 0x8002647Cu, 0x80023470u,
    0x800265A4u, 0x800267B4u, 0x80026D44u, 0x800267E4u, 0x80026944u, 0x80026954u, 0x80026960u, 0x80026B64u, 0x80026974u,
    0x80026A64u, 0x80026C80u, 0x800267F4u, 0x80026804u, 0x80026814u, 0x80026C44u, 0x80026450u, 0x80026470u, 0x800266C0u,
    0x80026730u, 0x800267A4u, 0x80026910u, 0x80026938u, 0x8002686Cu, 0x8002687Cu, 0x80026888u, 0x80026898u, 0x80026688u,
    0x8002669Cu, 0x80026A74u, 0x80026AC4u, 0x80026B14u, 0x80026B74u, 0x80026C90u, 0x80026CD4u, 0x80026990u, 0x800269ECu,
};

} // namespace

void install_command_table(std::uint8_t* rdram) {
    // All 128 entries get the handler of cmd::end first, so a byte that `numbering` leaves out
    // still finds a handler. This fill has to come before the loop below, or it would wipe the
    // numbered entries.
    for (std::uint32_t i = 0; i < 128; ++i) {
        write_word(rdram, snd::command_table + 4 * i, 0x80026400u);
    }
    for (const auto& [byte, vram] : numbering) {
        // The table is indexed by the low seven bits of the command byte: a byte of 0x85 would
        // land in entry 5, at offset 0x14.
        write_word(rdram, snd::command_table + 4u * (byte & 0x7Fu), vram);
    }
}

void install_full_command_table(std::uint8_t* rdram) {
    constexpr std::uint32_t n = sizeof(all_handlers) / sizeof(all_handlers[0]);
    for (std::uint32_t i = 0; i < 128; ++i) {
        // The 45 handlers repeat through the 128 entries: entry 45 holds the first one again, and
        // each handler comes up at least twice.
        write_word(rdram, snd::command_table + 4 * i, all_handlers[i % n]);
    }
    // Written last because the cycle may have put another handler in the marker's entry. That
    // handler keeps at least one other entry, so none is lost from the table.
    write_word(rdram, snd::command_table + 4u * (snd::marker_command & 0x7Fu), 0x80026CD4u);
}

void poke_driver_constants(std::uint8_t* rdram) {
    // ln 2 / 12 is the exponent of one semitone: exp(12 * ln 2 / 12) = 2, an octave.
    write_double(rdram, snd::d_pitch_factor, std::log(2.0) / 12.0);
    write_double(rdram, snd::d_highest_ratio, 1.99996);
    write_double(rdram, snd::d_bend_centre, 64.0);
    // The coefficients 1/0! to 1/6! of the Taylor series of exp, the same for both tables. Summed
    // at ln 2 they give about 1.99998 rather than 2.
    const double taylor[7] = {1.0, 1.0, 1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720};
    for (int i = 0; i < 7; ++i) {
        write_double(rdram, snd::d_exp_above[i], taylor[i]);
        write_double(rdram, snd::d_exp_below[i], taylor[i]);
    }
    write_double(rdram, snd::d_fine_tune, 128.0);
    write_double(rdram, snd::d_envelope_index, 1.0);
    write_double(rdram, snd::d_envelope_map, 1.0);
    write_double(rdram, snd::d_envelope_command, 1.0);
    write_double(rdram, snd::d_vibrato_depth, 64.0);
    // 2 pi, one full turn in radians.
    write_double(rdram, snd::d_vibrato_rate, 6.283185307179586);
    write_double(rdram, snd::d_vibrato_down_rate, 6.283185307179586);
    write_double(rdram, snd::d_vibrato_down_depth, 64.0);
    write_double(rdram, snd::d_detune, 64.0);
    write_double(rdram, snd::d_bend_range, 1.0 / 32);
}

Bytes stream(std::initializer_list<std::uint8_t> bytes) {
    return Bytes(bytes);
}

// The links in the bank are byte offsets from its start, not addresses. With three waves the roots
// lie at 0x30, the tuning words at 0x34, the array of wave offsets at 0x40 and the first wave
// record at 0x4C.
Bytes build_bank(const std::vector<Wave>& waves) {
    const auto n = static_cast<std::uint32_t>(waves.size());
    Bytes b(0x30, 0);
    put32(b, 0x20, n);
    Bytes roots;
    for (const Wave& w : waves) {
        roots.push_back(w.root);
    }
    put32(b, 0x24, append(b, roots));
    Bytes tuning(4 * n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The fine tuning fills only the first byte of its big-endian word: 0x10 is stored as 10
        // 00 00 00.
        put32(tuning, 4 * i, static_cast<std::uint32_t>(static_cast<std::uint8_t>(waves[i].fine)) << 24);
    }
    put32(b, 0x28, append(b, tuning));
    // The array is reserved with zeros because each record's offset is known only once that record
    // is appended.
    const std::uint32_t array = append(b, Bytes(4 * n, 0));
    put32(b, 0x2C, array);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Wave& w = waves[i];
        Bytes t(0x20, 0);
        put32(t, 0x00, w.sample);
        put32(t, 0x04, w.length);
        t[0x08] = w.type;
        const std::uint32_t at = append(b, t);
        put32(b, array + 4 * i, at);
        // The record has already been copied into the bank, so the loop and book offsets are
        // written there and not into `t`. A wave without one keeps offset 0, which cannot be
        // mistaken for a block, since the header lies there.
        if (w.loop) {
            Bytes loop(16, 0);
            // Integer division: a length of 9 gives 4.
            put32(loop, 0x4, w.length / 2);
            put32(loop, 0x8, 0xFFFFFFFFu);
            put32(b, at + 0x0C, append(b, loop));
        }
        if (w.type == 0) {
            Bytes book(8 + 32, 0);
            put32(book, 0, 2);
            put32(book, 4, 1);
            put32(b, at + 0x10, append(b, book));
        }
    }
    align4(b);
    return b;
}

// Each sound takes a pair of words after the 0x18-byte header, its stream offset and its priority.
// With two sounds the pairs end at 0x28, where the wave map starts, and the streams follow it.
Bytes build_table(const std::vector<Sound>& sounds, const std::vector<std::uint16_t>& wave_map) {
    const auto n = static_cast<std::uint32_t>(sounds.size());
    Bytes b(0x18 + 8 * n, 0);
    put32(b, 0x00, n);
    Bytes map(2 * wave_map.size(), 0);
    for (std::size_t i = 0; i < wave_map.size(); ++i) {
        put16(map, 2 * i, wave_map[i]);
    }
    put32(b, 0x14, append(b, map));
    for (std::uint32_t i = 0; i < n; ++i) {
        put32(b, 0x18 + 8 * i, append(b, sounds[i].stream));
        put32(b, 0x1C + 8 * i, static_cast<std::uint32_t>(sounds[i].priority));
    }
    // A stream can have any length, so the last one may leave the size off a multiple of 4.
    align4(b);
    return b;
}

// Builds the header, then three parallel arrays with one word per track, then the data they point
// to, all linked by offsets from the start. With two tracks the arrays lie at 0x2C, 0x34 and 0x3C,
// and the envelopes at 0x44.
Bytes build_sequence(const Sequence& s) {
    const auto t = static_cast<std::uint32_t>(s.tracks.size());
    Bytes b(0x2C, 0);
    put32(b, 0x04, t);
    const std::uint32_t tracks = append(b, Bytes(4 * t, 0));
    const std::uint32_t volumes = append(b, Bytes(4 * t, 0));
    const std::uint32_t pitches = append(b, Bytes(4 * t, 0));
    put32(b, 0x0C, tracks);
    put32(b, 0x10, volumes);
    put32(b, 0x14, pitches);
    Bytes env;
    for (const auto& e : s.envelopes) {
        env.insert(env.end(), e.begin(), e.end());
    }
    // Envelopes are packed end to end with no padding between them. With none, seven zero bytes
    // stand in, because an empty append would give this field the same offset as the note maps.
    // The note maps and the wave map below get zero bytes for the same reason.
    put32(b, 0x18, append(b, env.empty() ? Bytes(7, 0) : env));
    Bytes maps;
    for (const auto& m : s.note_maps) {
        maps.insert(maps.end(), m.begin(), m.end());
    }
    put32(b, 0x1C, append(b, maps.empty() ? Bytes(6, 0) : maps));
    Bytes wave_map(2 * s.wave_map.size(), 0);
    for (std::size_t i = 0; i < s.wave_map.size(); ++i) {
        put16(wave_map, 2 * i, s.wave_map[i]);
    }
    put32(b, 0x20, append(b, wave_map.empty() ? Bytes(2, 0) : wave_map));
    // Without a conductor the word at 0x24 stays 0.
    if (!s.conductor.empty()) {
        put32(b, 0x24, append(b, s.conductor));
    }
    for (std::uint32_t i = 0; i < t; ++i) {
        const Track& tr = s.tracks[i];
        // Entry i of all three arrays belongs to track i. An empty part appends nothing and leaves
        // its entry 0, so a missing stream does not shift the tracks after it.
        if (!tr.stream.empty()) {
            put32(b, tracks + 4 * i, append(b, tr.stream));
        }
        if (!tr.volume.empty()) {
            put32(b, volumes + 4 * i, append(b, tr.volume));
        }
        if (!tr.pitch.empty()) {
            put32(b, pitches + 4 * i, append(b, tr.pitch));
        }
    }
    align4(b);
    return b;
}

} // namespace tvn2_testing
