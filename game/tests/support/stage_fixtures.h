// Builders for the front-end stage's guest data in tests: camera transition tables with their
// track records and key tracks, and the overlay constants of the spline and the camera path at
// the values the game means by them.
#pragma once

#include "tvn2/frontend_stage.h"
#include "tvn2/sdk.h"

#include "guestos/guest_memory.h"

#include <cstdint>
#include <vector>

namespace tvn2_test {

struct TrackKey {
    std::int16_t value;
    std::uint16_t time;
};
using Track = std::vector<TrackKey>; // the end key (time 0x7FFF) is added by the builder

struct Transition {
    std::uint16_t from;
    std::uint16_t to;
    Track tracks[6]; // position x, y, z, angles about x, y, z
};

// Lays out transitions at `base`: the table (8-byte entries, then the zero end entry), the
// six-word track records and the tracks with their end keys. Returns the table's address.
inline std::uint32_t write_camera_table(std::uint8_t* rdram, std::uint32_t base, const std::vector<Transition>& ts) {
    auto w32 = [rdram](std::uint32_t a, std::uint32_t v) { guestos::store_u32(rdram, guestos::sign_extend_addr(a), v); };
    auto w16 = [rdram](std::uint32_t a, std::uint16_t v) { guestos::store_u16(rdram, guestos::sign_extend_addr(a), v); };
    const std::uint32_t table = base;
    std::uint32_t at = table + 8u * static_cast<std::uint32_t>(ts.size() + 1);
    for (std::size_t i = 0; i < ts.size(); ++i) {
        const std::uint32_t record = at;
        at += 24;
        w32(table + 8u * static_cast<std::uint32_t>(i), record);
        w16(table + 8u * static_cast<std::uint32_t>(i) + 4, ts[i].from);
        w16(table + 8u * static_cast<std::uint32_t>(i) + 6, ts[i].to);
        for (std::uint32_t t = 0; t < 6; ++t) {
            w32(record + 4 * t, at);
            for (const TrackKey& k : ts[i].tracks[t]) {
                w16(at, static_cast<std::uint16_t>(k.value));
                w16(at + 2, k.time);
                at += 4;
            }
            w16(at, 0);
            w16(at + 2, static_cast<std::uint16_t>(tvn2::frontend::stage::track_end_time));
            at += 4;
        }
    }
    w32(table + 8u * static_cast<std::uint32_t>(ts.size()), 0);
    return table;
}

// A transition whose six tracks are all `track`.
inline Transition uniform_transition(std::uint16_t from, std::uint16_t to, const Track& track) {
    Transition t{from, to, {}};
    for (Track& k : t.tracks) {
        k = track;
    }
    return t;
}

inline constexpr double test_pi = 3.14159265358979323846;

// The spline's and the camera path's constants: 3.0, a quarter turn and its negative, one over a
// full turn, 360 / 4096 for both look-angle factors and degrees to radians for the roll; and the
// position builder's degrees-to-radians factor of the main segment.
inline void put_camera_constants(std::uint8_t* rdram) {
    namespace st = tvn2::frontend::stage;
    auto f64 = [rdram](std::uint32_t a, double v) { guestos::store_f64(rdram, guestos::sign_extend_addr(a), v); };
    f64(st::spline_three, 3.0);
    f64(st::quarter_turn, test_pi / 2);
    f64(st::minus_quarter_turn, -test_pi / 2);
    f64(st::inverse_full_turn, 1.0 / (2 * test_pi));
    f64(st::camera_k1, 360.0 / 4096.0);
    f64(st::camera_k2, 360.0 / 4096.0);
    f64(st::camera_k3, test_pi / 180.0);
    guestos::store_f32(rdram, guestos::sign_extend_addr(tvn2::position_deg_to_rad),
                       static_cast<float>(test_pi / 180.0));
}

} // namespace tvn2_test
