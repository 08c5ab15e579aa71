// Fuzz target of the paired action handlers (the carry hold, the drives and their edge pairs, the
// pair runs, the participant exchange, the holds and paired holds with their follow-ups, the
// seize, the press-count contests, the side carries and the short paired actions): each input
// seeds a state over four slots set up as the play tests do, in which the words that link the
// participants are hostile (the holder, faced, pair-mate and link slot words, the slot numbers,
// the table slot and move index of the current move and the descriptor pointer, now and then any
// word), as are their positions, headings, joint points, actions, phases, frames and flag words,
// and the current moves' descriptors in the slots' move table. Every handler then runs from each
// phase 0-7 on an ActionContext for slot 0 against slot 1 (the action step's pointers stay valid
// ActorSlots, as the action step makes them). The guest data never makes a handler fault, write
// outside guest memory or hang.
//
// Input: any bytes; they seed the state generator.
#include "ai_fuzz_state.h"
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/assets.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/play_data.h"
#include "tvn2_testing/play_fakes.h"
#include "tvn2_testing/ring_motion_fakes.h"

#include "guestos/external_messages.h"
#include "guestos/runtime_exit.h"
#include "quorix/sections.h"

#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the program's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_fuzz::put;
using tvn2_fuzz::put16;
using tvn2_fuzz::put8;
using tvn2_fuzz::putf;
namespace sf = tvn2::play::slot_field;

struct Named {
    NativeFunction fn;
    const char* name;
};
constexpr Named handlers[] = {
    {func_8012D470, "carry hold, holder"},    {func_8012D6F4, "carry hold, held"},
    {func_8012DDA0, "drive, driver"},         {func_8012E694, "drive, driven"},
    {func_8012F7C4, "edge pair, driver"},     {func_8012F980, "edge pair, driven"},
    {func_8012FB44, "pair run, runner"},      {func_8012FE74, "pair run, taken"},
    {func_80131048, "participant exchange"},  {func_801385A0, "paired hold, holder"},
    {func_801388D8, "paired hold, held"},     {func_80138D30, "seize"},
    {func_8013A80C, "hold pair, holder"},     {func_8013AD34, "hold pair, held"},
    {func_8013BD88, "hold follow-up"},        {func_8013C528, "press contest"},
    {func_8013C888, "partner press contest"}, {func_8013CA9C, "side carry, carrier"},
    {func_8013D09C, "side carry, carried"},   {func_8013D764, "short pair, chained"},
    {func_8013D880, "short pair, approach"},  {func_8013D954, "short pair, replaced"},
    {func_80147830, "hold, holder"},          {func_80147B20, "hold, held"},
};

// The asset tables of the exchange's loads: every file empty.
constexpr std::uint32_t table_block = 0x80500000u, size_block = 0x80520000u;
constexpr std::uint32_t asset_files = 13091;

// The actions' handlers that a handler's action change reaches: each holds its action.
constexpr std::uint32_t stand_in_handler = 0x81F20000u;
void hold_action(std::uint8_t*, GuestContext*) {}

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("paired fuzz");
}

// A slot word: a slot or none mostly, any word now and then.
std::uint32_t slot_word(tvn2_fuzz::Random& g) {
    return g.below(8) == 0 ? g.word() : g.below(5) - 1u;
}

void put_slot(std::uint8_t* rdram, tvn2_fuzz::Random& g, std::uint32_t k) {
    const SlotView s = actor_slot(k);
    for (const SlotField<4> w :
         {sf::holder, sf::third, sf::faced, sf::pair_mate, sf::aim, sf::link_first, sf::link_second}) {
        put(rdram, s + w, slot_word(g));
    }
    put16(rdram, s + sf::slot_number, static_cast<std::uint16_t>(g.below(8) == 0 ? g.word() : k));
    put16(rdram, s + sf::action, static_cast<std::uint16_t>(g.below(8) == 0 ? g.word() : g.below(160)));
    put16(rdram, s + sf::phase, static_cast<std::uint16_t>(g.below(8)));
    for (const SlotField<2> h : {sf::frames_left, sf::frame, sf::action_steps, sf::work_counter, sf::press_counter}) {
        put16(rdram, s + h, static_cast<std::uint16_t>(g.below(4) == 0 ? g.word() : g.below(40)));
    }
    for (const SlotField<2> h : {sf::state_flags, sf::update_flags, sf::body_flags, sf::handler_flags,
                                 sf::follow_up_flags, sf::action_work, sf::move_flags}) {
        put16(rdram, s + h, static_cast<std::uint16_t>(g.word()));
    }
    for (const SlotField<1> b : {sf::control, sf::contact_bits, sf::grapple_bits, sf::press_bits, sf::control_byte,
                                 sf::meter_state, sf::carrying, sf::escape_bits, sf::hold_bits, sf::pool_bits,
                                 sf::marker_bits, sf::carried_flags, sf::step_bits, sf::posture_copy}) {
        put8(rdram, s + b, static_cast<std::uint8_t>(g.word()));
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        putf(rdram, s + sf::position[i], g.coordinate());
    }
    put(rdram, s + sf::heading, g.below(8) == 0 ? g.word() : g.below(4096));
    for (std::uint32_t j = 0; j < 20; ++j) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            putf(rdram, s + sf::joints[sf::joint_size / 4 * j + i], g.coordinate());
        }
    }
    // The current move: its table slot and index, and the descriptor pointer (none, its entry in
    // the slots' move table, or any word).
    put8(rdram, s + move_field::table_slot, static_cast<std::uint8_t>(g.below(4) == 0 ? g.word() : g.below(4)));
    put16(rdram, s + move_field::index,
          static_cast<std::uint16_t>(g.below(4) == 0 ? g.word() : g.below(moves_per_slot)));
    const std::uint32_t kind = g.below(4);
    put(rdram, s + move_field::descriptor,
        kind == 0   ? 0u
        : kind == 1 ? g.word()
                    : slot_move(g.below(4), g.below(moves_per_slot)).address());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    region().clear();
    std::uint8_t* rdram = region().base();
    guestos::reset_external_messages();
    static const bool installed = [] {
        tvn2_testing::TableFakes::instance().install(tvn2_testing::play_fake_table());
        tvn2_testing::TableFakes::instance().install(tvn2_testing::ring_motion_fake_table());
        tvn2_testing::TableFakes::instance().install(tvn2_testing::action_fake_table());
        quorix::add_loaded_function(stand_in_handler, hold_action);
        return true;
    }();
    (void)installed;
    tvn2_testing::TableFakes::instance().reset();

    tvn2_testing::put_play_constants(rdram);
    tvn2_testing::put_ring_motion_constants(rdram);
    put(rdram, tvn2::animation_table_pointer, tvn2_testing::AnimationTableBuilder::entries);
    put(rdram, tvn2::animation_info_pointer, tvn2_testing::AnimationTableBuilder::records);
    for (std::uint32_t at = action_handler_table; at < action_handler_table + 4 * tvn2_testing::action_table_ids;
         at += 4) {
        put(rdram, at, stand_in_handler);
    }
    put(rdram, asset_file_table_word, table_block);
    put(rdram, asset_size_table_word, size_block);
    for (std::uint32_t f = 0; f < asset_files; ++f) {
        put(rdram, table_block + 4 * f, 0);
        put(rdram, size_block + 4 * f, 0);
    }
    tvn2_testing::put_empty_move_lists(rdram);
    tvn2_fuzz::Random g = tvn2_fuzz::Random::of(data, size);
    // The current moves' descriptors: a few entries of each slot's row, arbitrary.
    for (std::uint32_t k = 0; k < play::slot_count; ++k) {
        tvn2_testing::put_actor_slot_defaults(rdram, k);
        for (std::uint32_t n = 0; n < 16; ++n) {
            tvn2_fuzz::fill(rdram, g, slot_move(k, g.below(moves_per_slot)).address(), move_descriptor_size);
        }
    }
    for (std::uint32_t k = 0; k < play::slot_count; ++k) {
        put_slot(rdram, g, k);
    }

    for (const Named& h : handlers) {
        for (std::uint16_t phase = 0; phase < 8; ++phase) {
            const std::uint32_t c = action_context;
            for (const std::uint32_t w : {context_field::slot, context_field::opponent, context_field::pair_mate,
                                          context_field::holder, context_field::third}) {
                put(rdram, c + w, slot_word(g));
            }
            put(rdram, c + context_field::slot, 0);
            put(rdram, c + context_field::opponent, 1);
            put(rdram, c + context_field::actor, actor_slot(0).address());
            put(rdram, c + context_field::opponent_actor, actor_slot(1).address());
            put(rdram, c + context_field::mate_actor, actor_slot(2).address());
            put(rdram, c + context_field::holder_actor, actor_slot(g.below(4)).address());
            put(rdram, c + context_field::third_actor, actor_slot(3).address());
            put16(rdram, c + context_field::held, static_cast<std::uint16_t>(g.word()));
            put16(rdram, c + context_field::pressed, static_cast<std::uint16_t>(g.word()));
            putf(rdram, c + context_field::distance, g.coordinate());
            put(rdram, c + context_field::heading, g.below(4096));
            put16(rdram, actor_slot(0) + sf::phase, phase);
            try {
                tvn2_fuzz::call(rdram, h.fn, {c});
            } catch (const guestos::thread_terminated&) {
                // A routine stopped the game (a halt loop): the next state.
            }
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    return {{}, {1}, {2, 3}, {0xFF, 0x00, 0x7F}};
}
