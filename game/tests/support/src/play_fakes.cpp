/*
 * Provides the engine routines that the play code calls, as a table for TableFakes. Loading an
 * animation record is really carried out, by unpacking the table and record bytes that guest
 * memory points to, so those pointers must be set up first, for instance by AnimationTableBuilder.
 * The other rows have no contract and leave guest memory as it is.
 */
#include "tvn2_testing/play_fakes.h"

#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <array>
#include <span>

namespace tvn2_testing {
namespace {

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

// Register 4 is a0 in the MIPS convention, so i runs from 0 to 3 for a0 to a3.
std::uint32_t a(const GuestContext* ctx, int i) {
    return static_cast<std::uint32_t>(ctx->r[4 + i]);
}

// --- Engine services -------------------------------------------------------

// Fills the AnimationRecord a0 for the id a1 (6800 and up) from the animation table behind the
// pointer words 0x800707C0 (4-byte entries) and 0x800707C4 (36-byte records).
std::uint32_t load_animation_record(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t out = a(ctx, 0);
    const auto id = static_cast<std::int16_t>(a(ctx, 1));
    // The id is read as a signed halfword. One below the recorded range returns before anything is
    // written, so the output record keeps its old contents.
    if (id < first_recorded_animation) {
        return 0;
    }
    const auto index = static_cast<std::uint32_t>(id - first_recorded_animation);
    const std::uint32_t entry = lw(rdram, tvn2::animation_table_pointer) + 4u * index;
    const std::uint32_t record = lw(rdram, tvn2::animation_info_pointer) + 36u * index;
    const std::uint16_t h1 = lhu(rdram, entry), h2 = lhu(rdram, entry + 2);
    const auto r = [&](std::uint32_t i) { return lbu(rdram, record + i); };
    // The entry's first halfword is split here and at +7: 0x082D gives turn 0x2D * 4 = 180 and
    // posture 2.
    sw(rdram, out, (h1 & 0x3FFu) * 4u);
    sb(rdram, out + 4, static_cast<std::uint8_t>(h2 & 0xFFu));
    sb(rdram, out + 5, static_cast<std::uint8_t>(r(1) >> 7));
    sb(rdram, out + 6, static_cast<std::uint8_t>(r(0) & 0x0Fu));
    sb(rdram, out + 7, static_cast<std::uint8_t>(h1 >> 10));
    // Item i names the record byte copied to output byte 8 + i, so record byte 3 lands at +8. The
    // -1 at item 15 marks the high nibble of byte 0, which goes to +23; the low nibble was already
    // stored at +6.
    constexpr std::array<int, 19> sources{3, 4, 18, 19, 5, 6, 7, 8, 9, 10, 11, 12, 17, 16, 2, -1, 13, 14, 15};
    for (std::uint32_t i = 0; i < sources.size(); ++i) {
        const std::uint8_t v =
            sources[i] < 0 ? static_cast<std::uint8_t>(r(0) >> 4) : r(static_cast<std::uint32_t>(sources[i]));
        sb(rdram, out + 8 + i, v);
    }
    return 0;
}

// A test that needs an effect from the model update has to supply it itself, since a null contract
// moves no joints.
const FakeRow table[] = {
    TVN2_FAKE_ROW(routine::load_animation_record, "load animation record", load_animation_record),
    TVN2_FAKE_ROW(routine::update_model, "model update", nullptr),
    TVN2_FAKE_ROW(tvn2::set_prop_routine, "element service (the element's end flag and kind stay as set)", nullptr),
};

} // namespace

std::span<const FakeRow> play_fake_table() {
    return table;
}

} // namespace tvn2_testing
