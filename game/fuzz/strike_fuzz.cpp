// Fuzz target of the strikes: arbitrary MoveDescriptor zone and reaction bytes, zone-list pointers
// and joint lists, strike classes and windows, joint points, radii and participant flags go
// through the strike-target search and the landed-strike resolution (on the struck participant
// found, and on the striker's neighbour in any case), over four slots set up as the play tests do.
// After every input each slot's related slot words (+0x04, +0x0C, +0x10) must stay in -1..3.
//
// Input: striker (1 byte), class (1), frame (1), window first and last (1 each), the three zone
// bytes, the reaction class and the reaction detail byte (1 each), the strike flags (4, most
// significant first), the move index (2); then the 25 zone-list words (1 byte each: 0 points at
// the joint list, 1 at the list's last byte, any other value names an address outside the
// overlay's data), 32 joint-list bytes; then per slot: the state flags (2), hold bits, action,
// the three related slot words (as value % 5 - 1), joint points 1 and 5 (x and z, signed, 1 each)
// and the joint radii 1, 5 and of the first zone (1 each). Bytes past a short input are 0.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/game_functions.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/strikes.h"
#include "tvn2_testing/play_data.h"
#include "tvn2_testing/play_fakes.h"

#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/sections.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The bare addresses here are the program's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace st = tvn2::play::strike;

// The program's own joint list: inside the overlay's data, where a joint list must lie.
constexpr std::uint32_t joint_list = 0x80151600u;
constexpr std::uint32_t joint_list_bytes = 32;
constexpr std::uint32_t descriptors = 0x80600000u;
// The last byte of guest memory, where a joint list without its end runs out.
constexpr std::uint32_t memory_last = guestos::rdram_base_vram + static_cast<std::uint32_t>(guestos::rdram_rw_size - 1);

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("strike fuzz");
}

using tvn2_fuzz::put;
using tvn2_fuzz::put16;
using tvn2_fuzz::put8;
using tvn2_fuzz::putf;
std::int32_t word(const std::uint8_t* rdram, tvn2::FieldAt<4> f) {
    return static_cast<std::int32_t>(guestos::load_u32(rdram, guestos::sign_extend_addr(f.address())));
}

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

void check_slot_words(const std::uint8_t* rdram) {
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        for (const SlotField<4> w : {sf::holder, sf::faced, sf::pair_mate}) {
            const std::int32_t v = word(rdram, actor_slot(k) + w);
            if (v < -1 || v > 3) {
                std::fprintf(stderr, "strike fuzz: slot %u word +0x%02X is %d\n", k, w.offset, v);
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    region().clear();
    std::uint8_t* rdram = region().base();
    static const bool installed = [] {
        tvn2_testing::TableFakes::instance().install(tvn2_testing::play_fake_table());
        return true;
    }();
    (void)installed;
    tvn2_testing::TableFakes::instance().reset();
    tvn2_testing::put_play_constants(rdram);
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        tvn2_testing::put_actor_slot_defaults(rdram, k);
        put(rdram, actor_slot(k) + move_field::descriptor, descriptors + move_descriptor_size * k);
        put16(rdram, actor_slot(k) + sf::action, 1);
    }

    Reader in(data, size);
    const SlotView s = actor_slot(in.byte() & 3u);
    const auto klass = static_cast<std::int8_t>(in.byte());
    put16(rdram, s + sf::frame, in.byte());
    put8(rdram, s + sf::window_first, in.byte());
    put8(rdram, s + sf::window_last, in.byte());
    const tvn2::RecordAt<MoveDescriptor> d{descriptors + move_descriptor_size * slot_index(s)};
    for (std::uint32_t i = 0; i < 3; ++i) {
        put8(rdram, d + descriptor_field::strike_bytes[i], in.byte());
    }
    put8(rdram, d + descriptor_field::reaction_class, in.byte());
    put8(rdram, d + descriptor_field::side_variant, in.byte());
    const std::uint32_t flags = in.word();
    put16(rdram, s + move_field::index, in.half());
    for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(st::zone_count); ++z) {
        const std::uint8_t b = in.byte();
        put(rdram, st::zone_lists + 4 * z,
            b == 0   ? joint_list
            : b == 1 ? memory_last
                     : guestos::rdram_base_vram + 0x01010101u * b);
    }
    for (std::uint32_t i = 0; i < joint_list_bytes; ++i) {
        put8(rdram, joint_list + i, in.byte());
    }
    put8(rdram, memory_last, in.byte());
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        const SlotView p = actor_slot(k);
        put16(rdram, p + sf::state_flags, in.half());
        put8(rdram, p + sf::hold_bits, in.byte());
        put16(rdram, p + sf::action, in.byte());
        for (const SlotField<4> w : {sf::holder, sf::faced, sf::pair_mate}) {
            put(rdram, p + w, static_cast<std::uint32_t>(static_cast<std::int32_t>(in.byte() % 5) - 1));
        }
        for (const std::uint32_t j : {1u, 5u}) {
            putf(rdram, p + sf::joints[4 * j], static_cast<float>(static_cast<std::int8_t>(in.byte())));
            putf(rdram, p + sf::joints[4 * j + 2], static_cast<float>(static_cast<std::int8_t>(in.byte())));
        }
        putf(rdram, st::joint_radius(k, 1), static_cast<float>(in.byte()));
        putf(rdram, st::joint_radius(k, 5), static_cast<float>(in.byte()));
        putf(rdram, st::joint_radius(k, 0), static_cast<float>(in.byte()));
    }
    check_slot_words(rdram);

    try {
        const std::uint32_t t = tvn2_fuzz::call(rdram, func_80133D2C, {s.address(), static_cast<std::uint32_t>(klass)});
        if (t != 0xFFFFFFFFu && t >= static_cast<std::uint32_t>(slot_count)) {
            std::fprintf(stderr, "strike fuzz: the search found slot %d\n", static_cast<int>(t));
            std::abort();
        }
        if (t != 0xFFFFFFFFu) {
            tvn2_fuzz::call(rdram, func_80134BB0, {s.address(), actor_slot(t).address(), flags});
        }
        check_slot_words(rdram);
        const SlotView other = actor_slot((slot_index(s) + 1u) & 3u);
        tvn2_fuzz::call(rdram, func_80134BB0, {s.address(), other.address(), flags});
    } catch (const guestos::thread_terminated&) {
        return 0; // a routine stopped the game
    }
    check_slot_words(rdram);
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    // Striker 0, class 10 inside its window 0-10, zones 0, 0, 0; zone 0's list names joint 1;
    // slot 1 in posture 0x08 on the striker's joint point with radii 10.
    std::vector<std::uint8_t> reach = {0, 10, 3, 0, 10, 0, 0, 0, 6, 0, 0, 0, 0, 0x10, 0, 5};
    reach.insert(reach.end(), 25, 2);
    reach[16] = 0;
    std::vector<std::uint8_t> list(32, 0xFF);
    list[0] = 1;
    reach.insert(reach.end(), list.begin(), list.end());
    reach.push_back(0xFF);
    for (std::uint8_t k = 0; k < 4; ++k) {
        const std::uint8_t faced = static_cast<std::uint8_t>((k ^ 1) + 1);
        reach.insert(reach.end(), {0, 0x08, 0, 1, 0, faced, static_cast<std::uint8_t>(k + 1), 0, 0, 0, 0, 10, 10, 10});
    }
    std::vector<std::uint8_t> limbs = reach;
    limbs[1] = 1;
    limbs[5] = 6;
    limbs[6] = 0xEE; // zone -18, skipped
    limbs[7] = 30;   // zone 30, skipped
    std::vector<std::uint8_t> far_list = reach;
    far_list[16] = 1; // zone 0's list at the last byte of the overlay's data
    return {reach, limbs, far_list, std::vector<std::uint8_t>(200, 0xFF)};
}
