// The section-5 test fixture: real guest memory with the overlay's nominal constants, four
// ActorSlots in use (slot words, ParticipantProfiles through +0x2C4, pose arrays through
// +0x248, no links), a synthetic AnimationTable served by the fake record loader, and every
// fake of the play-fake table installed. Helpers call translated routines with integer and
// float arguments the way guest code does. The match flow's set-up, step, state mask and result
// simulation, which the mode and the cameras reach through the lookup, are the real routines.
#pragma once

#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_testing/play_data.h"
#include "tvn2_testing/play_fakes.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/strikes.h"

#include "guestos/external_messages.h"
#include "guestos/os_device_routines.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

namespace tvn2_testing {

class PlayFixture : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        put_play_constants(rdram);
        animations_ = AnimationTableBuilder(rdram);
        for (std::uint32_t k = 0; k < tvn2::play::slot_count; ++k) {
            put_actor_slot_defaults(rdram, k);
        }
        fakes().install(play_fake_table());
        // The match flow's routines that the mode and the cameras still reach through the lookup.
        quorix::add_loaded_function(0x801275C0u, func_801275C0);
        quorix::add_loaded_function(0x80127AA0u, func_80127AA0);
        quorix::add_loaded_function(0x801284C8u, func_801284C8);
        quorix::add_loaded_function(0x8012C36Cu, func_8012C36C);
        // Every computer command decides, through the decision routine.
        put_ai_command_table(rdram, idle_command_handler);
        quorix::add_loaded_function(idle_command_handler, func_8010DF38);
    }
    void TearDown() override {
        if (assets_started_) {
            guestos::clear_exit_request();
            guestos::unmark_game_side_thread();
            guestos::reset_external_messages();
            assets_started_ = false;
        }
        fakes().reset();
        GuestMemoryTest::TearDown();
    }

    // Puts the builder's files in a fresh ROM and starts the asset table. From here to the end of
    // the test the routines run as the game side, whose file loads wait for their transfers. The
    // asset table and later loads take heap blocks: the synthetic AnimationTable's default place
    // lies in the heap arena, so a test that loads much puts its animations elsewhere.
    void start_assets(const AssetTableBuilder& assets) {
        if (!assets_started_) {
            guestos::reset_external_messages();
            guestos::mark_game_side_thread();
            assets_started_ = true;
        }
        quorix_testing::RomBuilder rom(AssetTableBuilder::rom_size());
        assets.write(rom);
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        quorix_testing::GuestCall c(rdram);
        write_u32(tvn2::cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
        c.call(func_80003CB0);
    }

    static TableFakes& fakes() { return TableFakes::instance(); }
    static constexpr tvn2::play::SlotView slot(std::uint32_t k) { return tvn2::play::actor_slot(k); }
    AnimationTableBuilder& animations() { return animations_; }

    // Guest memory at a typed record field, at the field's own width.
    using GuestMemoryTest::read_f32;
    using GuestMemoryTest::read_u16;
    using GuestMemoryTest::read_u32;
    using GuestMemoryTest::read_u8;
    using GuestMemoryTest::write_f32;
    using GuestMemoryTest::write_u16;
    using GuestMemoryTest::write_u32;
    using GuestMemoryTest::write_u8;
    void write_u8(tvn2::FieldAt<1> f, std::uint8_t v) { write_u8(f.address(), v); }
    void write_u16(tvn2::FieldAt<2> f, std::uint16_t v) { write_u16(f.address(), v); }
    void write_u32(tvn2::FieldAt<4> f, std::uint32_t v) { write_u32(f.address(), v); }
    void write_f32(tvn2::FieldAt<4> f, float v) { write_f32(f.address(), v); }
    std::uint8_t read_u8(tvn2::FieldAt<1> f) const { return read_u8(f.address()); }
    std::uint16_t read_u16(tvn2::FieldAt<2> f) const { return read_u16(f.address()); }
    std::uint32_t read_u32(tvn2::FieldAt<4> f) const { return read_u32(f.address()); }
    float read_f32(tvn2::FieldAt<4> f) const { return read_f32(f.address()); }

    // Marks slot k empty (+0x18 = -1).
    void empty_slot(std::uint32_t k) { write_u16(slot(k) + tvn2::play::slot_field::in_use, 0xFFFF); }
    // Sets point (x, y, z) at `at`.
    void put_point(std::uint32_t at, float x, float y, float z) {
        write_f32(at, x);
        write_f32(at + 4, y);
        write_f32(at + 8, z);
    }
    void put_reference_point(std::uint32_t k, float x, float z) {
        put_point(tvn2::play::joint_point(slot(k), 1), x, 0.0f, z);
    }
    void put_heading(std::uint32_t k, std::int32_t h) {
        write_u32(slot(k) + tvn2::play::slot_field::heading, static_cast<std::uint32_t>(h));
    }
    // Every ring zone the square of half-width w about the centre (zmax, xmax w; zmin, xmin -w).
    void put_square_ring(float w) {
        for (std::uint32_t zone = 0; zone < 16; ++zone) {
            const std::uint32_t e = tvn2::play::ring_zone_table + 16 * zone;
            write_f32(e, w);
            write_f32(e + 4, w);
            write_f32(e + 8, -w);
            write_f32(e + 12, -w);
        }
    }

    // Makes a strike of the participant k by a zone-list class (5-16, 25) reach the participant t:
    // k's animation frame 0 inside its move's window 0-10, zone 0 (the zone bytes of a cleared
    // move) naming joint 1, both in posture 0x08, t's joint points 1 and 5 on k's joint point 1,
    // and joint radii 1 and 5 of 10.0 for both.
    void make_reachable(std::uint32_t k, std::uint32_t t) {
        namespace sf = tvn2::play::slot_field;
        for (const std::uint32_t p : {k, t}) {
            write_f32(tvn2::play::strike::joint_radius(p, 1), 10.0f);
            write_f32(tvn2::play::strike::joint_radius(p, 5), 10.0f);
        }
        write_u32(tvn2::play::strike::zone_lists, strike_joint_list);
        write_u8(strike_joint_list, 1);
        write_u8(strike_joint_list + 1, tvn2::play::strike::joint_list_end);
        write_u16(slot(k) + sf::frame, 0);
        write_u8(slot(k) + sf::window_first, 0);
        write_u8(slot(k) + sf::window_last, 10);
        for (const std::uint32_t p : {k, t}) {
            write_u16(slot(p) + sf::state_flags,
                      static_cast<std::uint16_t>((read_u16(slot(p) + sf::state_flags) & ~0x78u) | 0x08u));
        }
        const std::uint32_t from = tvn2::play::joint_point(slot(k), 1);
        for (const std::uint32_t j : {1u, 5u}) {
            put_point(tvn2::play::joint_point(slot(t), j), read_f32(from), read_f32(from + 4), read_f32(from + 8));
        }
    }
    // The tests' own joint list, in the overlay's data.
    static constexpr std::uint32_t strike_joint_list = 0x80151600u;

    // Calls `fn` with integer arguments (numbers, or record views and fields, which pass their
    // guest address); `f12`/`f14` set the float argument registers first. The arguments go where
    // GuestCall puts them: a0-a3 sign-extended, the rest as words from sp+16.
    quorix_testing::CallResult run(NativeFunction fn, std::initializer_list<tvn2::ArgWord> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return call_with(c, fn, args);
    }
    quorix_testing::CallResult run_f(NativeFunction fn, float f12, float f14,
                                     std::initializer_list<tvn2::ArgWord> args = {}) {
        quorix_testing::GuestCall c(rdram);
        set_fpr_f32(&c.ctx(), 12, f12);
        set_fpr_f32(&c.ctx(), 14, f14);
        return call_with(c, fn, args);
    }
    std::int32_t v0(NativeFunction fn, std::initializer_list<tvn2::ArgWord> args = {}) {
        return static_cast<std::int32_t>(run(fn, args).v0);
    }
    quorix_testing::CallResult call_with(quorix_testing::GuestCall& c, NativeFunction fn,
                                         std::initializer_list<tvn2::ArgWord> args) {
        std::vector<std::uint32_t> words;
        for (const tvn2::ArgWord a : args) {
            words.push_back(a.value);
        }
        return c.call(fn, words);
    }
    static std::uint32_t bits(float f) { return tvn2::bits_of(f); }

    // Pool script: from the SDK seed (tvn2::random_seed), writes each value into the pool slot
    // the next draws of the per-mille pool take, in order, so they return these values (a chance
    // test of c passes for a value of at most c). A script whose draws would take one slot twice
    // is refused: the test fails and nothing is written. pool_draws() then counts the draws
    // taken since the script (SDK steps from the seed it started at; -1 when the seed has moved
    // otherwise).
    bool script_pool(std::initializer_list<std::int16_t> values) {
        std::uint32_t seed = read_u32(tvn2::random_seed);
        script_seed_ = seed;
        std::set<std::uint32_t> taken;
        std::vector<std::uint32_t> slots;
        for (std::size_t i = 0; i < values.size(); ++i) {
            seed = next_sdk_seed(seed);
            const std::uint32_t k = seed & (tvn2::play::pool_size - 1);
            if (!taken.insert(k).second) {
                ADD_FAILURE() << "pool script: draw " << i << " takes slot " << k << " again";
                return false;
            }
            slots.push_back(k);
        }
        std::size_t i = 0;
        for (const std::int16_t v : values) {
            write_u16(tvn2::play::pool_values + 2 * slots[i++], static_cast<std::uint16_t>(v));
        }
        return true;
    }
    int pool_draws() const {
        std::uint32_t seed = script_seed_;
        const std::uint32_t now = read_u32(tvn2::random_seed);
        for (int n = 0; n < 4096; ++n) {
            if (seed == now) {
                return n;
            }
            seed = next_sdk_seed(seed);
        }
        return -1;
    }
    static std::uint32_t next_sdk_seed(std::uint32_t s) { return ((4u * s + 3u) * (4u * s + 2u)) >> 2; }
    static std::uint32_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }

private:
    AnimationTableBuilder animations_{nullptr};
    std::uint32_t script_seed_ = 0;
    bool assets_started_ = false;
};

} // namespace tvn2_testing
