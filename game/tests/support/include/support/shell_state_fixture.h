// Fixture of the screen-state tests: real guest memory with the texture-slot tables started (so
// that drawn images can be read back from the slot table), scripted FrontEndPadCopy frames, the
// sound driver with a table of held sounds (requests 1025..1052 remapped to sounds 100..127, so
// that the sounds played can be read back from its channels), and recording stand-ins for the
// menu and sub-overlay A routines that the shell's second half reaches through the function
// lookup.
#pragma once

#include "sound_test_support.h"

#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/sound_effects.h"
#include "tvn2_testing/fake_routines.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <vector>

namespace tvn2_test {

using tvn2_testing::recorded;
using tvn2_testing::RecordedCall;

// One image request as the texture-slot table holds it.
struct Drawn {
    std::uint32_t key; // without the table's stored-key bit
    std::int32_t x;
    std::int32_t y;
    std::uint32_t flags;
    bool operator==(const Drawn& o) const { return std::tie(key, x, y, flags) == std::tie(o.key, o.x, o.y, o.flags); }
};
inline void PrintTo(const Drawn& d, std::ostream* os) {
    *os << std::hex << "{0x" << d.key << ", " << std::dec << d.x << ", " << d.y << ", 0x" << std::hex << d.flags << "}";
}

template <std::uint32_t... V> void install_fakes(tvn2_testing::FakeRoutines& f) {
    (f.install<V>(), ...);
}

class ShellStateTest : public sound_testing::SoundDriverTest {
protected:
    static constexpr std::uint32_t first_remapped = 1025, remapped_sounds = 28, first_remapped_sound = 100;

    void SetUp() override {
        SoundDriverTest::SetUp();
        tvn2_testing::Bytes held = sound_testing::full_envelope();
        held.insert(held.end(), {0x3C, 0x7F, tvn2_testing::cmd::end});
        load_sounds(std::vector<tvn2_testing::Sound>(first_remapped_sound + remapped_sounds, {held, 0}));
        for (std::uint32_t k = 0; k < remapped_sounds; ++k) {
            write_u16(tvn2::sfx::remap_table + 2 * k, static_cast<std::uint16_t>(first_remapped_sound + k));
        }
        write_u16(tvn2::sfx::music_hold, 0xFFFF);
        auto& f = fakes();
        f.reset();
        namespace m = tvn2::frontend::shell::menu;
        namespace i = tvn2::frontend::shell::intro;
        install_fakes<m::mode_kind, m::member_image, m::member_actor, m::member_scene, m::results_continue,
                      m::scene_busy, m::slot_update, m::results_next_screen, m::member_screen_setup, m::setup_copy_out,
                      m::setup_records_fill, m::close_407, m::results_league, m::series_step, m::close_408,
                      m::list_step, m::results_setup, m::close_409, m::close_40a, m::show_variant, m::browser_nodes,
                      m::browser_leave, m::screen32_value, m::presentation, m::overlay_update, m::node_values,
                      m::page_end, m::results_fill>(f);
        install_fakes<i::slot_update, i::background_slots, i::slots_update, i::slot_fill>(f);
        run(::func_800E9878);
        clear_calls();
    }
    void TearDown() override {
        fakes().reset();
        SoundDriverTest::TearDown();
    }
    // Forgets the calls the stand-ins recorded and the sounds played so far.
    void clear_calls() {
        fakes().clear_calls();
        sounds_from_ = read_u32(tvn2::sound::next_handle);
    }
    static tvn2_testing::FakeRoutines& fakes() { return tvn2_testing::FakeRoutines::instance(); }

    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    std::int32_t run_s(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        return static_cast<std::int32_t>(run(fn, args));
    }

    // The pad of the next frame: held, newly pressed, pressed or repeated.
    void pad(std::uint16_t pressed = 0, std::uint16_t held = 0, std::uint16_t fire = 0) {
        namespace pc = tvn2::controllers::pad;
        tvn2::sh(rdram, tvn2::frontend::pad_copy + pc::held, held);
        tvn2::sh(rdram, tvn2::frontend::pad_copy + pc::pressed, pressed);
        tvn2::sh(rdram, tvn2::frontend::pad_copy + pc::fire, fire);
    }

    std::int32_t s32_at(std::uint32_t addr) const { return static_cast<std::int32_t>(read_u32(addr)); }
    void set_s32(std::uint32_t addr, std::int32_t v) { write_u32(addr, static_cast<std::uint32_t>(v)); }

    // The images requested since the last clear_drawn(), in slot order.
    std::vector<Drawn> drawn() const {
        namespace ts = tvn2::frontend::texture_slot;
        std::vector<Drawn> out;
        const std::uint32_t table = read_u32(tvn2::frontend::texture_slot_table_word);
        for (std::uint32_t k = 0; k < tvn2::frontend::texture_slots; ++k) {
            const std::uint32_t s = table + tvn2::frontend::texture_slot_bytes * k;
            const std::uint32_t key = read_u32(s + ts::key);
            if (key != 0) {
                out.push_back({key & ~0x10000000u, static_cast<std::int16_t>(read_u16(s + ts::x)),
                               static_cast<std::int16_t>(read_u16(s + ts::y)), read_u32(s + ts::flags)});
            }
        }
        return out;
    }
    bool drew(std::uint32_t key) const {
        const auto d = drawn();
        return std::any_of(d.begin(), d.end(), [key](const Drawn& x) { return x.key == key; });
    }
    void clear_drawn() {
        namespace ts = tvn2::frontend::texture_slot;
        const std::uint32_t table = read_u32(tvn2::frontend::texture_slot_table_word);
        for (std::uint32_t k = 0; k < tvn2::frontend::texture_slots; ++k) {
            write_u32(table + tvn2::frontend::texture_slot_bytes * k + ts::key, 0);
        }
    }

    std::vector<RecordedCall> calls_to(std::uint32_t vram) const { return fakes().calls_to(vram); }
    // The sound requests played since the calls were last cleared, in the order they started
    // (the remapped ones by their request number).
    std::vector<std::uint32_t> sounds() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> started; // handle, sound
        for (std::uint32_t i = 4; i < 28; ++i) {
            const std::uint32_t h = field32(i, tvn2::sound::ch::handle);
            if (field32(i, tvn2::sound::ch::position) != 0 && h >= sounds_from_) {
                started.emplace_back(h, field16(i, tvn2::sound::ch::sound_id));
            }
        }
        std::sort(started.begin(), started.end());
        std::vector<std::uint32_t> out;
        for (const auto& [h, id] : started) {
            const bool remapped = id >= first_remapped_sound && id < first_remapped_sound + remapped_sounds;
            out.push_back(remapped ? id - first_remapped_sound + first_remapped : id);
        }
        return out;
    }

private:
    std::uint32_t sounds_from_ = 0;
};

} // namespace tvn2_test
