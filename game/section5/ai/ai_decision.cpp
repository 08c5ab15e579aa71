// 3D play overlay: the top of the computer's decision. It first runs the partner rules of a self
// that may be tagged in (count listed actions down, arm, look for an opposing participant that
// targets the self, hold the engagement while the two stay close and share a stance), then the
// rule for marked participants, and then runs one situation routine per situation bit of the
// AiRecord, each bit tested afresh just before its routine since a routine may change the record.
#include "ai_decider.h"

#include "tvn2/play/ai_stances.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::uint8_t partner_armed = 0x04;
constexpr std::uint8_t partner_engaged = 0x08;
constexpr std::uint32_t stance_bits = 0x78;
constexpr float engaged_reach = 300.0f;
constexpr float target_reach = 120.0f;
constexpr std::int32_t held_down_limit = 151;

constexpr std::uint16_t counted_actions[] = {21, 22, 23, 48, 74, 76, 78, 89, 91, 99, 101, 103, 105, 108};

bool counted(std::uint16_t a) {
    for (const std::uint16_t c : counted_actions) {
        if (a == c) {
            return true;
        }
    }
    return false;
}

// True when a participant in use other than the self is marked (+0x6A bit 1 and +0x73 bit 1).
bool other_marked(const Decider& d) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        const SlotView p{lw(d.rdram, first_actor) + actor_slot_size * k};
        if (p == d.s || !d.in_use(p)) {
            continue;
        }
        if (d.bit8(p, sf::control, 0x02) && d.bit8(p, sf::pool_bits, 0x02)) {
            return true;
        }
    }
    return false;
}

bool within(const Decider& d, ArgWord a, ArgWord b, float limit) {
    return d.c(func_8013FB14, a, b, bits_of(limit), 0) != 0;
}

void default_behaviour(const Decider& d) {
    d.c(func_8010DDB8);
}

// The partner rules; true when the decision goes on to the marked-participant rule.
bool partner_rules(const Decider& d) {
    const std::uint16_t a = d.u16(d.s, sf::action);
    std::uint8_t flags = d.command_flags();
    if (counted(a)) {
        if ((flags & partner_armed) == 0 && a != d.u16(d.r, field::last_self_action)) {
            sh(d.rdram, d.r + field::last_self_action, a);
            const auto left = static_cast<std::int16_t>(d.s16(d.r, field::partner_countdown) - 1);
            sh(d.rdram, d.r + field::partner_countdown, static_cast<std::uint16_t>(left));
            if (left < 0) {
                flags = static_cast<std::uint8_t>(d.command_flags() | partner_armed);
                sb(d.rdram, d.r + field::command_flags, flags);
                sh(d.rdram, d.r + field::partner_countdown, static_cast<std::uint16_t>(d.draw() % 8));
            }
        }
    } else {
        sh(d.rdram, d.r + field::last_self_action, a);
    }
    flags = d.command_flags();
    if ((flags & partner_engaged) != 0) {
        if (within(d, self_point, opponent_point, engaged_reach) &&
            (d.stance(d.s) & d.stance(d.o) & stance_bits) != 0) {
            return true;
        }
        sb(d.rdram, d.r + field::command_flags, static_cast<std::uint8_t>(flags & ~(partner_armed | partner_engaged)));
        return false;
    }
    if ((flags & partner_armed) == 0) {
        default_behaviour(d);
        return false;
    }
    const std::uint32_t self_slot = static_cast<std::uint32_t>(d.s16(d.s, sf::slot_number));
    const std::uint32_t first = 1u - (self_slot & 1u);
    for (const std::uint32_t j : {first, first + 2}) {
        const SlotView p{lw(d.rdram, first_actor) + actor_slot_size * j};
        if (d.u32(p, sf::faced) != self_slot || !within(d, self_point, p + sf::reference_point, target_reach)) {
            continue;
        }
        if (d.u32(d.s, sf::faced) == j) {
            sb(d.rdram, d.r + field::command_flags, static_cast<std::uint8_t>(d.command_flags() | partner_engaged));
        } else {
            d.c(func_801040D0);
        }
        return false;
    }
    default_behaviour(d);
    return false;
}

struct Routine {
    std::uint16_t bit;
    NativeFunction fn;
};

constexpr Routine stance_routines[] = {
    {0x0001, func_800FD3DC}, {0x0002, func_800FD3DC}, {0x0004, func_800FEAA0}, {0x0040, func_800FF168},
    {0x0010, func_800FF798}, {0x0100, func_8010057C}, {0x0200, func_8010057C}, {0x0020, func_80100BD0},
};
constexpr Routine mode4_routines[] = {
    {0x0008, func_80101334}, {0x0080, func_80101A68}, {0x0800, func_80101CAC}, {0x1000, func_8010232C},
    {0x2000, func_80102970}, {0x4000, func_80102DCC}, {0x8000, func_8010325C},
};

template <std::size_t N> void run_routines(const Decider& d, const Routine (&routines)[N]) {
    for (const Routine& rt : routines) {
        if ((d.reaction() & rt.bit) != 0) {
            d.c(rt.fn);
        }
    }
}

} // namespace

// The decision routine: no arguments, no result. Run by the idle command's handler after the
// slot step has refreshed the AI globals.
void func_800FCD10(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.bit8(d.s, sf::control, 0x01) && !other_marked(d)) {
        if (!partner_rules(d)) {
            return;
        }
    }
    if (d.bit8(d.s, sf::control, 0x02) && !d.bit8(d.s, sf::pool_bits, 0x02) && !other_marked(d)) {
        default_behaviour(d);
        return;
    }
    const std::int32_t c = d.s32(d.r, field::self_situation);
    const std::uint16_t a = d.u16(d.s, sf::action);
    if (c == 48 || c == 1) {
        const bool ready = d.opp26() < 30 && d.opp_meter() <= 49 && d.special_move() != 0;
        sb(rdram, key_move_flags + d.self_slot(), ready ? 1 : 0);
        if (d.bit8(d.s, sf::mate_hold_bits, 0x02) && a == 138) {
            sh(rdram, d.r + field::buttons_pressed, pad::r);
            return;
        }
        if (a != 138) {
            run_routines(d, stance_routines);
            if (d.u8(match_type_byte) == 4) {
                run_routines(d, mode4_routines);
            }
        }
        if ((d.reaction() & 0x0400) != 0) {
            d.c(func_80101110);
        }
        return;
    }
    if ((a == 3 || a == 4) && d.u16(d.r, field::stuck_counter) >= held_down_limit) {
        sh(rdram, d.r + field::buttons_pressed, pad::all_directions);
    }
}
