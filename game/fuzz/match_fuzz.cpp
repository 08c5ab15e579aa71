// Fuzz target of the match set-up and the match flow: arbitrary hand-over records from the front
// end (the type and rule words, the rule bytes and codes, the selection words, the group sizes,
// the computer levels, the pad-control bytes, the order sources and the participant pool) go
// through the set-up, then 3,000 frames of the flow from state 0 over four default slots, set up
// as the play tests do: every asset file empty, every move list empty, every action held by a
// stand-in handler, the screen's draw records and constants in place, and the routines the flow
// reaches through the lookup faked as in the play tests. State 0 sets the pool's size and places
// the participants: the reach probe's animation streams already stand on the probe pose, and the
// model update stands every joint at the participant's position, as the headless computer match
// does. So the placement, the pool replacement and the result simulation run on the input's pool
// size. After the set-up and every frame the flow state must be 0-10 and the decided, counting,
// first-update and first-winner slot words -1..3.
//
// Input: type word, rule word (4 bytes each, most significant first); the countdown rule, rule
// bytes A and B, the time-limit, period-length and period-count codes, the mode byte and the rank
// code (1 byte each); four selection words (4 bytes each); four group sizes, four computer levels
// (2 bytes each), four pad-control bytes, four order sources (4 bytes each), the pool size
// (4 bytes); then pool entries of 3 bytes (id: 2 bytes, level), at most 128. Bytes past a short
// input are 0.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/assets.h"
#include "tvn2/characters.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/models.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/screen.h"
#include "tvn2/scene.h"
#include "tvn2/text.h"
#include "tvn2_testing/play_data.h"
#include "tvn2_testing/play_fakes.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The bare addresses here are the program's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;

constexpr std::uint32_t table_block = 0x80500000u; // the asset table: every file empty
constexpr std::uint32_t size_block = 0x80520000u;
constexpr std::uint32_t asset_files = 13091;
constexpr std::uint32_t move_lists = 0x80540000u;
constexpr std::uint32_t record_pool = 0x80680000u; // 600 draw records, outside the heap arena
constexpr std::size_t header = 8 + 8 + 16 + 4 + 8 + 4 + 16 + 4;
constexpr std::size_t pool_limit = 128;
constexpr int frames = 3000;

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("match fuzz");
}

using tvn2_fuzz::put;
using tvn2_fuzz::put16;
using tvn2_fuzz::put8;
std::int32_t word(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int32_t>(guestos::load_u32(rdram, guestos::sign_extend_addr(addr)));
}
// The move set's lists, which the overlay carries with its code: the three choice lists, the fixed
// and derived lists and the flag lists hold only their end marks, and the eight candidate lists
// one entry each, so every participant gets the empty move set.
void put_move_lists(std::uint8_t* rdram) {
    for (std::uint32_t l = 0; l < 3; ++l) {
        put(rdram, tvn2::slot_descriptor_lists + 4 * l, move_lists);
    }
    put16(rdram, move_lists, 0xFFFF);
    for (std::uint32_t c = 0; c < 8; ++c) {
        put(rdram, tvn2::slot_class_values + 4 * c, move_lists + 0x10);
        put16(rdram, tvn2::slot_class_widths + 2 * c, 0);
    }
    put16(rdram, move_lists + 0x10, 0);
    for (const std::uint32_t l : {fixed_move_list, derived_move_list, special_flag_list, availability_flag_list}) {
        put16(rdram, l, 0xFFFF);
    }
}

// The actions' handlers: each holds its participant's action as it stands.
constexpr std::uint32_t stand_in_handler = 0x81F20000u;
void hold_action(std::uint8_t*, GuestContext*) {}

void put_handlers(std::uint8_t* rdram) {
    for (std::uint32_t at = action_handler_table; at < counted_offsets; at += 4) {
        put(rdram, at, stand_in_handler);
    }
}

bool run(std::uint8_t* rdram, NativeFunction fn) {
    try {
        tvn2_fuzz::call(rdram, fn, {});
    } catch (const guestos::thread_terminated&) {
        return false; // a routine stopped the game (a halt loop)
    }
    return true;
}

// Reads the input as a stream; past its end every byte is 0.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : (++at_, 0); }
    std::uint16_t half() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }
    std::uint32_t word() { return std::uint32_t{half()} << 16 | half(); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void check_words(const std::uint8_t* rdram, int frame) {
    const std::int32_t state = word(rdram, match::flow_state);
    if (state < 0 || state > 10) {
        std::fprintf(stderr, "match fuzz: flow state %d after frame %d\n", state, frame);
        std::abort();
    }
    for (const std::uint32_t at :
         {match::decided_slot, match::counting_slot, match::update_start_slot, match::first_winner}) {
        const std::int32_t s = word(rdram, at);
        if (s < -1 || s > 3) {
            std::fprintf(stderr, "match fuzz: slot word 0x%08X is %d after frame %d\n", at, s, frame);
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 0;
    }
    region().clear();
    std::uint8_t* rdram = region().base();
    guestos::reset_external_messages();
    static const bool installed = [] {
        tvn2_testing::TableFakes::instance().install(tvn2_testing::play_fake_table());
        quorix::add_loaded_function(routine::update_model, tvn2_testing::pose_at_placement);
        // The match routines the flow still reaches through the lookup are the real ones.
        quorix::add_loaded_function(0x801275C0u, func_801275C0);
        quorix::add_loaded_function(0x80127AA0u, func_80127AA0);
        quorix::add_loaded_function(0x801284C8u, func_801284C8);
        quorix::add_loaded_function(0x8012C36Cu, func_8012C36C);
        quorix::add_loaded_function(tvn2_testing::idle_command_handler, func_8010DF38);
        quorix::add_loaded_function(stand_in_handler, hold_action);
        return true;
    }();
    (void)installed;
    tvn2_testing::TableFakes::instance().reset();

    tvn2_testing::put_play_constants(rdram);
    // The fake record loader's animation table: every animation of zero length.
    put(rdram, tvn2::animation_table_pointer, tvn2_testing::AnimationTableBuilder::entries);
    put(rdram, tvn2::animation_info_pointer, tvn2_testing::AnimationTableBuilder::records);
    for (std::uint32_t k = 0; k < play::slot_count; ++k) {
        tvn2_testing::put_actor_slot_defaults(rdram, k);
    }
    put(rdram, asset_file_table_word, table_block);
    put(rdram, asset_size_table_word, size_block);
    for (std::uint32_t f = 0; f < asset_files; ++f) {
        put(rdram, table_block + 4 * f, 0);
        put(rdram, size_block + 4 * f, 0);
    }

    put_move_lists(rdram);
    put_handlers(rdram);
    tvn2_testing::put_ai_command_table(rdram, tvn2_testing::idle_command_handler);
    // The screen's draw records and constants, which the captions draw with.
    put(rdram, draw_record_pool_word, record_pool);
    guestos::store_f64(rdram, guestos::sign_extend_addr(quad_far_edge), 1.0);
    guestos::store_f64(rdram, guestos::sign_extend_addr(count_scale), 7.0);
    guestos::store_f64(rdram, guestos::sign_extend_addr(panel_scale_x), 2.4);
    guestos::store_f64(rdram, guestos::sign_extend_addr(panel_scale_y), 1.8);
    for (std::uint32_t c = 0; c < 3; ++c) {
        put8(rdram, channel_shifts + c, static_cast<std::uint8_t>(11 - 5 * c));
    }

    Reader in(data, size);
    put(rdram, match_rule_word, in.word());
    put(rdram, match_mode_word, in.word());
    for (const std::uint32_t at : {option_bytes, points_setting_0, points_setting_1, time_limit_code,
                                   period_length_code, period_count_code, match_type_byte, points_deduction_on}) {
        put8(rdram, at, in.byte());
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        put(rdram, slot_codes + 4 * i, in.word());
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        put8(rdram, match::group_sizes + i, in.byte());
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        put16(rdram, slot_levels + 2 * i, in.half());
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        put8(rdram, match::pad_controlled + i, in.byte());
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        put(rdram, slot_controllers + 4 * i, in.word());
    }
    put(rdram, tvn2::menu::setup_side_word, in.word());
    const std::size_t entries = size > header ? std::min((size - header) / 3, pool_limit) : 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        put16(rdram, tvn2::active_ids + 2 * i, in.half());
        put8(rdram, glyph_levels + i, in.byte());
    }

    tvn2_testing::put_reach_probe_pose(rdram);
    if (!run(rdram, func_801275C0)) {
        return 0;
    }
    check_words(rdram, 0);
    for (int frame = 1; frame <= frames; ++frame) {
        if (!run(rdram, func_80127AA0)) {
            return 0;
        }
        check_words(rdram, frame);
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    const auto seed = [](std::uint32_t type, std::uint32_t rules, std::vector<std::uint8_t> rest) {
        std::vector<std::uint8_t> s;
        for (const std::uint32_t w : {type, rules}) {
            s.insert(s.end(), {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                               static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)});
        }
        s.insert(s.end(), rest.begin(), rest.end());
        return s;
    };
    // Rule bytes and codes, selection words: slots 0 and 1 chosen, 2 and 3 empty.
    const std::vector<std::uint8_t> plain = {1, 0, 0, 2, 0, 0, 0, 0, //
                                             0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF};
    std::vector<std::uint8_t> grouped = plain;
    grouped.insert(grouped.end(), {2, 1, 3, 1, 0, 1, 0, 2, 0, 3, 0, 4, 1, 1, 0, 0});
    grouped.insert(grouped.end(), {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 6});
    for (std::uint8_t i = 0; i < 8; ++i) {
        grouped.insert(grouped.end(), {0, i, static_cast<std::uint8_t>(i % 5)});
    }
    return {
        seed(0, 0, plain),
        seed(match::type_bit::simulated | match::type_bit::two_team, 0, plain),
        seed(match::type_bit::pool | match::type_bit::pool_placed, match::rule_bit::periods, grouped),
        seed(match::type_bit::demonstration | match::type_bit::partner_team, match::rule_bit::fast_count, grouped),
    };
}
