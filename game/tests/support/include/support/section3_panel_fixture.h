// Fixture of the tests of sub-overlay A's panels, item panel and display slots: the section-3
// fixture with the panel fakes on top, the texture-slot table started so that every requested
// text or image is read back from it, the four display-slot records in guest memory, and helpers
// for the calls of one fake.
#pragma once

#include "section3_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/subovl_a.h"
#include "tvn2_testing/section3_panel_fakes.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <tuple>
#include <vector>

namespace tvn2_test {

// One request of the texture-slot table.
struct Request {
    std::uint32_t key;
    std::int32_t x, y;
    std::uint32_t flags;
    bool operator==(const Request& o) const { return std::tie(key, x, y, flags) == std::tie(o.key, o.x, o.y, o.flags); }
};
inline void PrintTo(const Request& r, std::ostream* os) {
    *os << std::hex << "{0x" << r.key << ", " << std::dec << r.x << ", " << r.y << ", 0x" << std::hex << r.flags << "}";
}

inline constexpr std::uint32_t panel_slot_records = 0x80480000u;
inline constexpr std::uint32_t panel_texture_slots = 0x80490000u;
inline constexpr std::uint32_t panel_text_slots = 0x804A8000u; // 40 text slots of 88 bytes

class Section3PanelTest : public Section3Test {
protected:
    void SetUp() override {
        Section3Test::SetUp();
        fakes().install(tvn2_testing::section3_panel_fake_table());
        namespace fe = tvn2::frontend;
        namespace ts = tvn2::frontend::texture_slot;
        write_u32(fe::texture_slot_table_word, panel_texture_slots);
        for (std::uint32_t i = 0; i < fe::texture_slots; ++i) {
            const std::uint32_t s = panel_texture_slots + fe::texture_slot_bytes * i;
            write_u32(s + ts::items, s + ts::key);
            write_u32(s + ts::item_count, 1);
        }
        write_u32(tvn2::text_slot_table_pointer, panel_text_slots);
        write_u32(tvn2::frontend::shell::slots_word, panel_slot_records);
        for (std::uint32_t s = 0; s < 4; ++s) {
            tvn2::sw(rdram,
                     tvn2::RecordAt<tvn2::frontend::shell::DisplaySlot>{record(s)} + tvn2::subovl_a::slot::visibility,
                     128);
        }
    }

    static std::uint32_t record(std::uint32_t s) { return panel_slot_records + tvn2::subovl_a::slot_bytes * s; }

    // The requests since the last clear_requests(), in slot order.
    std::vector<Request> requests() const {
        namespace fe = tvn2::frontend;
        namespace ts = tvn2::frontend::texture_slot;
        std::vector<Request> out;
        for (std::uint32_t i = 0; i < fe::texture_slots; ++i) {
            const std::uint32_t s = panel_texture_slots + fe::texture_slot_bytes * i;
            const std::uint32_t key = read_u32(s + ts::key);
            if (key != 0) {
                out.push_back({key & ~0x10000000u, static_cast<std::int16_t>(read_u16(s + ts::x)),
                               static_cast<std::int16_t>(read_u16(s + ts::y)), read_u32(s + ts::flags)});
            }
        }
        return out;
    }
    std::vector<std::uint32_t> keys() const {
        std::vector<std::uint32_t> out;
        for (const Request& r : requests()) {
            out.push_back(r.key);
        }
        return out;
    }
    bool requested(std::uint32_t key) const {
        const auto k = keys();
        return std::find(k.begin(), k.end(), key) != k.end();
    }
    void clear_requests() {
        namespace fe = tvn2::frontend;
        for (std::uint32_t i = 0; i < fe::texture_slots; ++i) {
            write_u32(panel_texture_slots + fe::texture_slot_bytes * i + tvn2::frontend::texture_slot::key, 0);
        }
    }
    // Arguments (a0, a1) of every call of `vram`, packed as a0 << 16 | (a1 & 0xFFFF).
    std::vector<std::uint32_t> pairs(std::uint32_t vram) const {
        std::vector<std::uint32_t> out;
        for (const auto& c : fakes().calls_to(vram)) {
            out.push_back(c.args[0] << 16 | (c.args[1] & 0xFFFFu));
        }
        return out;
    }
    std::vector<std::uint32_t> firsts(std::uint32_t vram) const {
        std::vector<std::uint32_t> out;
        for (const auto& c : fakes().calls_to(vram)) {
            out.push_back(c.args[0]);
        }
        return out;
    }
    void set_s32(std::uint32_t addr, std::int32_t v) { write_u32(addr, static_cast<std::uint32_t>(v)); }
    float f32(std::uint32_t addr) const { return tvn2::f32_from_bits(read_u32(addr)); }
    void set_f32(std::uint32_t addr, float v) { write_u32(addr, tvn2::bits_of(v)); }
    std::int16_t s16(std::uint32_t addr) const { return static_cast<std::int16_t>(read_u16(addr)); }
};

inline std::uint32_t packed(std::uint32_t a, std::uint32_t b) {
    return a << 16 | (b & 0xFFFFu);
}

} // namespace tvn2_test
