// The fixture of the computer opponents' command-handler tests: the AI globals of slot 0 against
// slot 1 (slot 2 its partner), the self's move table and 120-byte record, situation 1 for both,
// and readers of the virtual pad. A step clears the pad as the slot step does and runs one
// handler call.
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/play_fixture.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tvn2_testing {

namespace cmd_names {
namespace af = tvn2::play::ai::field;
namespace sf = tvn2::play::slot_field;
} // namespace cmd_names

// Most helpers write guest memory directly, so a test plants the state with set, own, opp and the
// like, calls step, then reads back the pad and the record. What the helpers don't reset carries
// over from one step to the next within a test.
class AiCommandTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        namespace ai = tvn2::play::ai;
        write_u32(ai::self_actor, slot(0).address());
        // The helpers below address record 0 through rec(), not through this pointer, so a test
        // that points it at another record must write that record itself.
        write_u32(ai::current_record, rec());
        write_u32(ai::opponent_actor, slot(1).address());
        // Slot 0 is both the self and the first actor of its pair; the opponent, slot 1, is in
        // neither place of it.
        write_u32(ai::first_actor, slot(0).address());
        write_u32(ai::second_actor, slot(2).address());
        // The record holds the addresses of the shared tables, so what mark() and reach_record()
        // write there is found through these two fields.
        write_u32(rec() + cmd_names::af::move_table, tvn2::play::slot_move_table);
        write_u32(rec() + cmd_names::af::slot_record120, tvn2::play::reach_table);
        own(1);
        opp(1);
    }
    static constexpr std::uint32_t rec(std::uint32_t k = 0) { return tvn2::play::ai::record(k); }
    static tvn2::RecordAt<tvn2::play::ParticipantProfile> def(std::uint32_t k = 0) {
        return tvn2::play::participant_profile(k);
    }

    // --- The record ---
    void set(std::int32_t c, std::int32_t ph = 0) {
        // Timer and argument keep their values; a handler that reads them needs put_timer or
        // put_argument as well.
        write_u32(rec() + cmd_names::af::command, u(c));
        write_u32(rec() + cmd_names::af::phase, u(ph));
    }
    std::int32_t command() const { return static_cast<std::int32_t>(read_u32(rec() + cmd_names::af::command)); }
    std::int32_t phase() const { return static_cast<std::int32_t>(read_u32(rec() + cmd_names::af::phase)); }
    std::int32_t timer() const { return static_cast<std::int32_t>(read_u32(rec() + cmd_names::af::timer)); }
    void put_timer(std::int32_t t) { write_u32(rec() + cmd_names::af::timer, u(t)); }
    std::int16_t argument() const {
        return static_cast<std::int16_t>(read_u16(rec() + cmd_names::af::command_argument));
    }
    void put_argument(std::int16_t a) {
        // The cast keeps the bit pattern: -1 is stored as 0xFFFF, and argument() reads it back as
        // -1.
        write_u16(rec() + cmd_names::af::command_argument, static_cast<std::uint16_t>(a));
    }
    void own(std::int32_t s) { write_u32(rec() + cmd_names::af::self_situation, u(s)); }
    void opp(std::int32_t s) { write_u32(rec() + cmd_names::af::opponent_situation, u(s)); }
    void reaction(std::uint16_t bits) { write_u16(rec() + cmd_names::af::reaction_flags, bits); }
    void skill(std::int32_t c) { write_u32(rec() + cmd_names::af::skill, u(c)); }
    void perceived(float d) { write_f32(rec() + cmd_names::af::perceived_distance, d); }
    void ground(float d) { write_f32(rec() + cmd_names::af::distance, d); }
    std::uint16_t held() const { return read_u16(rec() + cmd_names::af::buttons_held); }
    std::uint16_t pressed() const { return read_u16(rec() + cmd_names::af::buttons_pressed); }
    std::uint16_t prepared() const { return read_u16(rec() + cmd_names::af::prepared_buttons); }
    // The stick byte is signed: 0xB0 reads as -80.
    std::int8_t stick_y() const { return static_cast<std::int8_t>(read_u8(rec() + cmd_names::af::stick_y)); }

    // --- Actors and data ---
    void action(std::uint32_t k, std::int16_t a) {
        write_u16(slot(k) + cmd_names::sf::action, static_cast<std::uint16_t>(a));
    }
    void frame(std::uint32_t k, std::int16_t f) {
        // This is the phase of the actor's slot, apart from the command phase in the record that
        // set() writes.
        write_u16(slot(k) + cmd_names::sf::phase, static_cast<std::uint16_t>(f));
    }
    void flags5c(std::uint32_t k, std::uint16_t v) { write_u16(slot(k) + cmd_names::sf::state_flags, v); }
    void put_double(std::uint32_t at, double v) { guestos::store_f64(rdram, guestos::sign_extend_addr(at), v); }
    void mark(std::int32_t move, std::uint32_t bits = 0x8000) {
        // Replaces the last word of the move's 32-byte entry instead of adding bits to it: move 3
        // is written at offset 0x7C.
        write_u32(tvn2::play::slot_move_table + 32u * u(move) + 0x1C, bits);
    }
    void key_move(std::int32_t m, bool flag = true) {
        // Only the first entry of the list and its flag byte are written; with false the move
        // number stays listed with its flag clear.
        write_u32(tvn2::play::ai::key_moves, u(m));
        write_u8(tvn2::play::ai::key_move_flags, flag ? 1 : 0);
    }
    void reach_record(std::int32_t k, float reach) { write_f32(tvn2::play::reach_table + 8u * u(k), reach); }
    void points(float sx, float sz, float ox, float oz) {
        // Both points lie at height 0. The record's distances don't follow from them here:
        // perceived() and ground() set those.
        put_point(tvn2::play::ai::self_point, sx, 0.0f, sz);
        put_point(tvn2::play::ai::opponent_point, ox, 0.0f, oz);
    }

    // One slot step's handler call: the pad cleared first. Returns the buttons held.
    std::uint16_t step(NativeFunction fn) {
        // Without the clearing, buttons from the previous step would show up in this one's result.
        // The prepared buttons aren't cleared, so they last into the next call.
        write_u16(rec() + cmd_names::af::buttons_held, 0);
        write_u16(rec() + cmd_names::af::buttons_pressed, 0);
        write_u8(rec() + cmd_names::af::stick_x, 0);
        write_u8(rec() + cmd_names::af::stick_y, 0);
        run(fn);
        // Read pressed() and stick_y() before the next step, which zeroes them.
        return held();
    }
};

} // namespace tvn2_testing
