// Fuzz target of the computer opponents' picks and slot step: arbitrary command and value lists go
// through the command pick, the idle-only pick and the value pick, arbitrary move button lists,
// counters and key moves through the move-button pick, and arbitrary command words, slot states
// and pick lists through the slot step of slot 0 over four default slots. Each list is written so
// that its 64th entry ends at the last readable byte of guest memory, so a walk that read past its
// bound would fault. The command table binds every one of its 136 ids to a recording handler; each
// dispatch must reach the handler of the command the record holds, or command 0's when that
// command is outside the table.
//
// Input: the mask and list number of the move-button pick, the key-move flag, the key move
// (1 byte each); the self's action id (2 bytes), its flag halfwords +0x5A, +0x5C, +0x62 and the
// opponent's action and +0x5C (2 bytes each); the command word (4 bytes, most significant
// first); then 64 entries of 8 bytes, read as the command list (6-byte entries), the value list
// and the slot step's two pick lists; then the button lists (0x98 + 8 bytes) and 15 counters
// (2 bytes each). Bytes past a short input are 0.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/game_functions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/play_data.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The bare addresses here are the program's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;

constexpr std::uint32_t readable_end = 0xA0000000u; // past the last readable byte
constexpr std::uint32_t handler_base = 0x81F00000u;
constexpr std::uint32_t header = 4 + 2 + 8 + 4 + 4;
constexpr std::uint32_t list_bytes = 64 * 8;
constexpr std::uint32_t button_bytes = 0xA0;

std::int32_t dispatched = -1;
std::int32_t command_seen = 0;

template <std::size_t I> void record_handler(std::uint8_t* rdram, GuestContext*) {
    dispatched = static_cast<std::int32_t>(I);
    command_seen = static_cast<std::int32_t>(
        guestos::load_u32(rdram, guestos::sign_extend_addr(ai::record(0) + ai::field::command)));
}
template <std::size_t... I> void install_handlers(std::index_sequence<I...>) {
    (quorix::add_loaded_function(handler_base + 4u * static_cast<std::uint32_t>(I), &record_handler<I>), ...);
}

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("ai fuzz");
        guestos::mark_game_side_thread();
        return made;
    }();
    return r;
}

using tvn2_fuzz::put;
using tvn2_fuzz::put16;
using tvn2_fuzz::put8;

// Reads the input as a stream; past its end every byte is 0.
struct Reader {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint16_t half() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }
    std::uint32_t word() { return static_cast<std::uint32_t>(half()) << 16 | half(); }
};

// Copies `n` input bytes to guest memory from `at`.
void copy(std::uint8_t* rdram, Reader& in, std::uint32_t at, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        put8(rdram, at + i, in.byte());
    }
}

std::uint32_t run(std::uint8_t* rdram, NativeFunction fn, const std::vector<std::uint32_t>& args = {}) {
    return tvn2_fuzz::call(rdram, fn, args);
}

void fail(const char* what, std::int32_t a, std::int32_t b) {
    std::fprintf(stderr, "ai fuzz: %s (%d, %d)\n", what, a, b);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header) {
        return 0;
    }
    region().clear();
    std::uint8_t* rdram = region().base();
    static const bool installed = [] {
        install_handlers(std::make_index_sequence<static_cast<std::size_t>(ai::command_count)>{});
        return true;
    }();
    (void)installed;
    tvn2_testing::put_play_constants(rdram);
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        tvn2_testing::put_actor_slot_defaults(rdram, k);
    }
    for (std::int32_t c = 0; c < ai::command_count; ++c) {
        put(rdram, ai::command_table + 4u * static_cast<std::uint32_t>(c),
            handler_base + 4u * static_cast<std::uint32_t>(c));
    }
    put(rdram, ai::self_actor, actor_slot(0).address());
    put(rdram, ai::opponent_actor, actor_slot(1).address());
    put(rdram, ai::current_record, ai::record(0));
    put(rdram, ai::record(0) + ai::field::move_table, slot_move_table);
    put(rdram, ai::record(0) + ai::field::slot_record120, reach_table);

    Reader in{data, size};
    const std::uint32_t mask = in.byte(), list = in.byte();
    put8(rdram, ai::key_move_flags, in.byte());
    put(rdram, ai::key_moves, in.byte());
    const SlotView s = actor_slot(0), o = actor_slot(1);
    put16(rdram, s + slot_field::action, in.half());
    put16(rdram, s + slot_field::move_flags, in.half());
    put16(rdram, s + slot_field::state_flags, in.half());
    put16(rdram, s + slot_field::handler_flags, in.half());
    put16(rdram, o + slot_field::action, in.half());
    put16(rdram, o + slot_field::state_flags, in.half());
    const std::uint32_t command = in.word();
    const std::size_t lists_at = in.at;

    // The picks, each list ending at the end of readable memory.
    const std::uint32_t command_list = readable_end - 64 * 6, value_list = readable_end - list_bytes;
    copy(rdram, in, command_list, 64 * 6);
    run(rdram, func_8010D4B8, {command_list});
    put(rdram, ai::record(0) + ai::field::command, 0);
    run(rdram, func_8010D590, {command_list});
    in.at = lists_at;
    copy(rdram, in, value_list, list_bytes);
    run(rdram, func_8010DD50, {value_list});
    copy(rdram, in, ai::move_button_lists, button_bytes);
    copy(rdram, in, reach_table, 15 * 8);
    run(rdram, func_8010F3CC, {mask, list, 0x80400000u});
    run(rdram, func_8011E864);

    // The slot step, with its two pick lists from the same bytes.
    in.at = lists_at;
    copy(rdram, in, ai::pick_list_two, ai::pick_list_other - ai::pick_list_two);
    copy(rdram, in, ai::pick_list_other, ai::pick_list_other - ai::pick_list_two);
    put(rdram, ai::record(0) + ai::field::command, command);
    put8(rdram, s + slot_field::control, 0x04);
    for (int n = 0; n < 4; ++n) {
        dispatched = -1;
        run(rdram, func_800FC1D4, {0});
        const bool inside = command_seen >= 0 && command_seen < ai::command_count;
        if (dispatched != (inside ? command_seen : 0)) {
            fail("the dispatch reached another handler than its command's", dispatched, command_seen);
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    const auto seed = [](std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& lists) {
        head.resize(header, 0);
        head.insert(head.end(), lists.begin(), lists.end());
        return head;
    };
    return {
        seed({1, 0, 0, 0, 0, 1}, {0x01, 0x2C, 0, 21, 0, 1, 0xFF, 0xFF, 0, 22, 0, 0}),
        seed({2, 7, 1, 30, 0, 4, 0, 0x20, 0, 0x08, 0, 0, 0, 27, 0, 0x08, 0, 0, 0, 136},
             {0, 10, 0, 5, 0, 0, 0, 10, 0, 6, 0, 0, 0, 10, 0, 7}),
        seed({3, 3, 0, 0, 0, 130, 0, 0, 0, 0, 0, 0, 0, 49, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {}),
    };
}
