#include "tvn2_testing/play_fakes.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <array>
#include <span>

namespace tvn2_testing {
namespace {

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

std::uint32_t a(const GuestContext* ctx, int i) {
    return static_cast<std::uint32_t>(ctx->r[4 + i]);
}
bool in_use(const std::uint8_t* rdram, std::uint32_t s) {
    return lh(rdram, s + sf::in_use) != -1;
}

// --- Engine services -------------------------------------------------------

// Fills the AnimationRecord a0 for the id a1 (6800 and up) from the animation table behind the
// pointer words 0x800707C0 (4-byte entries) and 0x800707C4 (36-byte records).
std::uint32_t load_animation_record(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t out = a(ctx, 0);
    const auto id = static_cast<std::int16_t>(a(ctx, 1));
    if (id < first_recorded_animation) {
        return 0;
    }
    const auto index = static_cast<std::uint32_t>(id - first_recorded_animation);
    const std::uint32_t entry = lw(rdram, animation_entries_pointer) + 4u * index;
    const std::uint32_t record = lw(rdram, animation_records_pointer) + 36u * index;
    const std::uint16_t h1 = lhu(rdram, entry), h2 = lhu(rdram, entry + 2);
    const auto r = [&](std::uint32_t i) { return lbu(rdram, record + i); };
    sw(rdram, out, (h1 & 0x3FFu) * 4u);
    sb(rdram, out + 4, static_cast<std::uint8_t>(h2 & 0xFFu));
    sb(rdram, out + 5, static_cast<std::uint8_t>(r(1) >> 7));
    sb(rdram, out + 6, static_cast<std::uint8_t>(r(0) & 0x0Fu));
    sb(rdram, out + 7, static_cast<std::uint8_t>(h1 >> 10));
    constexpr std::array<int, 19> sources{3, 4, 18, 19, 5, 6, 7, 8, 9, 10, 11, 12, 17, 16, 2, -1, 13, 14, 15};
    for (std::uint32_t i = 0; i < sources.size(); ++i) {
        const std::uint8_t v =
            sources[i] < 0 ? static_cast<std::uint8_t>(r(0) >> 4) : r(static_cast<std::uint32_t>(sources[i]));
        sb(rdram, out + 8 + i, v);
    }
    return 0;
}

// --- Match flow ---------------------------------------------------------------------------------

// Knocks over every other participant in use within 66.0 of the ActorSlot a0: action 121,
// +0x4C = 0x80000 OR a2, +0x04 = a0's slot.
std::uint32_t knock_over_close(std::uint8_t* rdram, GuestContext* ctx) { // 0x80134AA0
    const std::uint32_t s = a(ctx, 0), bits = a(ctx, 2);
    const std::int16_t own = lh(rdram, s + sf::slot_number);
    for (std::uint32_t i = 0; i < slot_count; ++i) {
        const std::uint32_t o = actor_slot(i);
        if (static_cast<std::int32_t>(i) == own || !in_use(rdram, o)) {
            continue;
        }
        const float dx = lwf(rdram, o + sf::reference_point) - lwf(rdram, s + sf::reference_point);
        const float dz = lwf(rdram, o + sf::reference_point + 8) - lwf(rdram, s + sf::reference_point + 8);
        if (dx * dx + dz * dz < 66.0f * 66.0f) {
            call(rdram, ctx, func_800F8F88, o, 121);
            sw(rdram, o + sf::hit_animation, 0x80000u | bits);
            sw(rdram, o + sf::holder, static_cast<std::uint32_t>(static_cast<std::int32_t>(own)));
        }
    }
    return 0;
}

std::uint32_t follow_up_placement(std::uint8_t* rdram, GuestContext* ctx) { // 0x80135A34
    const std::uint32_t r = a(ctx, 1);
    sh(rdram, r + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, r + sf::body_flags) & ~0x0002u));
    return 0;
}

std::uint32_t hit_chain_timer(std::uint8_t* rdram, GuestContext* ctx) { // 0x80135E28
    const std::uint32_t s = a(ctx, 0);
    const std::uint32_t word =
        hit_chain_timers + 4u * (static_cast<std::uint32_t>(lh(rdram, s + sf::slot_number)) & 3u);
    if (a(ctx, 1) == 0) {
        sw(rdram, word, 60);
        return 0;
    }
    auto t = static_cast<std::int32_t>(lw(rdram, word));
    if (t > 0) {
        --t;
        sw(rdram, word, static_cast<std::uint32_t>(t));
    }
    if (t <= 0) {
        sb(rdram, s + 0x78, 0);
    }
    return 0;
}

std::uint32_t reach_contact_none(std::uint8_t*, GuestContext*) { // 0x80133D2C default: no one reached
    return 0xFFFFFFFFu;
}

const FakeRow table[] = {
    TVN2_FAKE_ROW(0x8001178Cu, "load animation record", load_animation_record),
    TVN2_FAKE_ROW(0x80011CFCu, "model update", nullptr),
    TVN2_FAKE_ROW(0x80021D94u, "element service (the element's end flag and kind stay as set)", nullptr),
    TVN2_FAKE_ROW(0x800FCD10u, "computer decision routine (the command stays)", nullptr),
    TVN2_FAKE_ROW(0x801242A4u, "held-move step", nullptr),
    TVN2_FAKE_ROW(0x80124F14u, "placement start test", nullptr),
    TVN2_FAKE_ROW(0x80131048u, "reach probe step", nullptr),
    TVN2_FAKE_ROW(0x80133834u, "rope response", nullptr),
    TVN2_FAKE_ROW(0x80133C00u, "step vector from joints", nullptr),
    TVN2_FAKE_ROW(0x80133D2Cu, "contact reached", reach_contact_none),
    TVN2_FAKE_ROW(0x80134AA0u, "knock over close", knock_over_close),
    TVN2_FAKE_ROW(0x80135A34u, "follow-up placement", follow_up_placement),
    TVN2_FAKE_ROW(0x80135E28u, "hit-chain timer", hit_chain_timer),
    TVN2_FAKE_ROW(0x8013B4F4u, "grip turn", nullptr),
};

} // namespace

std::span<const FakeRow> play_fake_table() {
    return table;
}

} // namespace tvn2_testing
