// 3D play overlay: the end-of-match checks run every play frame after the participant update:
// the count of a participant in the counted condition (+0x60 bit 10), the time limit with its
// clocks and the late partner chance, the countdown of a participant in posture 0x20, and the
// reason checks that turn the reason bits of +0x68 into recorded results; also the countdown
// reset and the elimination rule. Each check returns non-zero when it decided. Minute, second
// and countdown tables are game data.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace cl = tvn2::play::match::clock_field;

namespace {

std::uint32_t type_flags(const std::uint8_t* rdram) {
    return lw(rdram, match_rule_word);
}
std::uint32_t rule_flags(const std::uint8_t* rdram) {
    return lw(rdram, match_mode_word);
}
std::int32_t word(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int32_t>(lw(rdram, at));
}
std::int32_t s8_at(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int8_t>(lbu(rdram, at));
}
bool in_use(const std::uint8_t* rdram, SlotView p) {
    return lh(rdram, p + sf::in_use) != -1;
}
bool tick(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t clock, std::uint32_t per_second) {
    return call(rdram, ctx, func_80149770, clock, per_second) != 0;
}
void set_clock(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t clock, std::int32_t minutes) {
    call(rdram, ctx, func_801497C0, clock, static_cast<std::uint32_t>(minutes), 0);
}
std::int32_t countdown_start(const std::uint8_t* rdram) {
    return s8_at(rdram, match::countdown_starts + static_cast<std::uint32_t>(s8_at(rdram, option_bytes)));
}
void set_status(std::uint8_t* rdram, std::uint8_t bits) {
    sb(rdram, match::status, static_cast<std::uint8_t>(lbu(rdram, match::status) | bits));
}
void show_clock(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t clock) {
    call(rdram, ctx, func_800EE37C, lw(rdram, clock + cl::seconds), lw(rdram, clock + cl::minutes));
}
std::uint32_t judge(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t reason) {
    return call(rdram, ctx, func_801295E0, reason);
}

// The kind recorded for a reason bit of +0x68.
std::uint32_t kind_of(std::uint32_t reason) {
    switch (reason) {
    case 0x08: return 0x2000;
    case 0x40: return 0x8000;
    case 0x20: return 0x1000;
    case 0x10: return 0x10000;
    case 0x100: return 0x400;
    case 0x200: return 0x800000;
    default: return 0;
    }
}

// Two stack lists {winner, -1} and {loser, -1, -1}.
struct Lists {
    std::uint32_t winners, losers;
    void put(std::uint8_t* rdram, std::uint32_t winner, std::uint32_t loser) const {
        sw(rdram, winners, winner);
        sw(rdram, winners + 4, 0xFFFFFFFFu);
        sw(rdram, losers, loser);
        sw(rdram, losers + 4, 0xFFFFFFFFu);
        sw(rdram, losers + 8, 0xFFFFFFFFu);
    }
};

// The winner credited for the elimination of slot i: its +0x04, unless that names the slot
// itself or no participant in use; then none.
std::uint32_t credited(const std::uint8_t* rdram, std::uint32_t i) {
    const std::uint32_t w = lw(rdram, actor_slot(i) + sf::holder);
    if (w >= static_cast<std::uint32_t>(slot_count) || w == i || !in_use(rdram, actor_slot(w))) {
        return 0xFFFFFFFFu;
    }
    return w;
}

// Consumes the reason bit: +0x64 takes the old +0x68, the bit is cleared.
void consume(std::uint8_t* rdram, SlotView p, std::uint32_t reason) {
    const std::uint16_t f = lhu(rdram, p + sf::result_flags);
    sh(rdram, p + sf::reason_copy, f);
    sh(rdram, p + sf::result_flags, static_cast<std::uint16_t>(f & ~reason));
}

} // namespace

// The count: one participant at a time in the counted condition (+0x60 bit 10) is counted in
// seconds on its own clock; at 3 it is marked with reason 0x08. Leaving the condition at 2
// seconds and 20 frames (45 with rule bit 19) plays the near miss.
void func_8012875C(std::uint8_t* rdram, GuestContext* ctx) {
    const auto k = word(rdram, match::counting_slot);
    if (k == -1) {
        if (word(rdram, match::countdown_value) != countdown_start(rdram)) {
            return;
        }
        for (std::uint32_t i = 0; i < 4; ++i) {
            const SlotView p = actor_slot(i);
            if (in_use(rdram, p) && (lhu(rdram, p + sf::body_flags) & 0x400u) != 0) {
                sw(rdram, match::counting_slot, i);
                return;
            }
        }
        return;
    }
    const std::uint32_t s = static_cast<std::uint32_t>(k) & 3u;
    const RecordAt<ActorSlot> p = actor_slot(s);
    const std::uint32_t clock = match::count_clocks + match::clock_size * s;
    const bool fast = (rule_flags(rdram) & match::rule_bit::fast_count) != 0;
    if ((lhu(rdram, p + sf::body_flags) & 0x400u) != 0) {
        tick(rdram, ctx, clock, fast ? 60 : 30);
        const std::int32_t seconds = word(rdram, clock + cl::seconds);
        if (seconds != word(rdram, match::last_count)) {
            sw(rdram, match::last_count, static_cast<std::uint32_t>(seconds));
            call(rdram, ctx, func_800EE7E8, static_cast<std::uint32_t>(seconds));
            if (lh(rdram, p + sf::meter1) < 50) {
                call(rdram, ctx, func_8001606C, s,
                     sext(lh(rdram, match::count_sounds + 2u * static_cast<std::uint32_t>(seconds))));
            }
            if (seconds == 3) {
                sw(rdram, match::last_count, 0);
                sw(rdram, match::counting_slot, 0xFFFFFFFFu);
                sh(rdram, p + sf::result_flags, static_cast<std::uint16_t>(lhu(rdram, p + sf::result_flags) | 0x08u));
                set_clock(rdram, ctx, clock, 0);
            }
        }
        return;
    }
    call(rdram, ctx, func_800EE774);
    if (word(rdram, clock + cl::seconds) == 2 && word(rdram, clock + cl::frames) >= (fast ? 45 : 20)) {
        call(rdram, ctx, func_800EF898);
        if (lh(rdram, p + sf::meter1) < 50) {
            call(rdram, ctx, func_8001606C, s, 48);
            call(rdram, ctx, func_8001606C, s, 226);
        }
    }
    sw(rdram, match::counting_slot, 0xFFFFFFFFu);
    sw(rdram, match::last_count, 0);
    set_clock(rdram, ctx, clock, 0);
}

// Resets the countdown: its captions, its clock and the value to the rule's start.
void func_80128A8C(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_800EEE7C);
    set_clock(rdram, ctx, match::countdown_clock, 0);
    sw(rdram, match::countdown_value, static_cast<std::uint32_t>(countdown_start(rdram)));
}

namespace {

// The body of func_80128AD8: its answer, which the routine puts in v0 last, so that no callee's v0
// is taken for it.
std::uint32_t countdown_check(std::uint8_t* rdram, GuestContext* ctx) {
    if (s8_at(rdram, option_bytes) == 0 || (rule_flags(rdram) & match::rule_bit::no_countdown) != 0 ||
        word(rdram, match::counting_slot) != -1) {
        return 0;
    }
    std::int32_t found = -1;
    for (std::uint32_t i = 0; i < 4 && found < 0; ++i) {
        const RecordAt<ActorSlot> p = actor_slot(i);
        if (in_use(rdram, p) && (lhu(rdram, p + sf::state_flags) & 0x20u) != 0 &&
            (lbu(rdram, p + sf::control) & 0x08u) != 0) {
            found = static_cast<std::int32_t>(i);
        }
    }
    if (found < 0) {
        call(rdram, ctx, func_80128A8C);
        return 0;
    }
    if (call(rdram, ctx, func_800FB8A8, static_cast<std::uint32_t>(found)) != 0) {
        return 0;
    }
    std::int32_t value = word(rdram, match::countdown_value);
    if (value != 0) {
        tick(rdram, ctx, match::countdown_clock, 30);
        const std::int32_t step = value <= 2 ? 4 : (value <= 5 ? 3 : 2);
        if (word(rdram, match::countdown_clock + cl::seconds) != step) {
            return 0;
        }
        --value;
        sw(rdram, match::countdown_value, static_cast<std::uint32_t>(value));
        set_clock(rdram, ctx, match::countdown_clock, 0);
        call(rdram, ctx, func_800EEF44,
             static_cast<std::uint32_t>(static_cast<std::int16_t>(countdown_start(rdram) - value)));
        if (value != 0) {
            return 0;
        }
    }
    const std::uint32_t r = judge(rdram, ctx, 0x10000);
    if (r == 1) {
        call(rdram, ctx, func_80015DC0, 1);
    }
    return r;
}

} // namespace

// The countdown while an active participant is in posture 0x20: steps of 2 seconds from 6 up, 3
// from 5 to 3, 4 from 2 down; at 0 the judgment decides. v0 = its result, else 0.
void func_80128AD8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, countdown_check(rdram, ctx));
}

namespace {

// The body of func_80128CD4: its answer, which the routine puts in v0 last, so that no callee's v0
// is taken for it.
std::uint32_t time_limit_check(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = match::match_clock, b = match::untimed_clock;
    const std::uint32_t type = type_flags(rdram);
    const bool demo = (type & match::type_bit::demonstration) != 0;
    std::int32_t code;
    std::uint32_t limits;
    if ((rule_flags(rdram) & match::rule_bit::periods) == 0) {
        tick(rdram, ctx, b, 30);
        if (tick(rdram, ctx, a, 30)) {
            call(rdram, ctx, func_80125568);
            if ((rule_flags(rdram) & match::rule_bit::late_partner) != 0 && word(rdram, a + cl::minutes) > 9) {
                std::uint16_t events = lhu(rdram, match::event_bits);
                if ((type & match::type_bit::once_partner) != 0) {
                    if ((events & 0x100u) == 0) {
                        sh(rdram, match::event_bits, static_cast<std::uint16_t>(events | 0x100u));
                        if (call(rdram, ctx, func_801408D8, 250) != 0) {
                            sh(rdram, match::event_bits,
                               static_cast<std::uint16_t>(lhu(rdram, match::event_bits) | 0x30u));
                        }
                    }
                } else if (call(rdram, ctx, func_801408D8, 500) != 0) {
                    sh(rdram, match::event_bits, static_cast<std::uint16_t>(events | 0x30u));
                }
            }
        }
        code = s8_at(rdram, time_limit_code);
        limits = match::time_limits;
    } else {
        if ((lbu(rdram, match::status) & match::status_bit::period_time_over) == 0) {
            tick(rdram, ctx, b, 30);
            if (tick(rdram, ctx, a, 30)) {
                call(rdram, ctx, func_80125568);
            }
        }
        code = s8_at(rdram, period_length_code);
        limits = match::period_lengths;
    }
    if (code == 0) {
        if (word(rdram, a + cl::minutes) == 1000) {
            set_clock(rdram, ctx, a, 1000);
        }
        if (word(rdram, b + cl::minutes) == 60) {
            set_clock(rdram, ctx, b, 0);
        }
        show_clock(rdram, ctx, b);
        return 0;
    }
    show_clock(rdram, ctx, a);
    if (word(rdram, a + cl::minutes) != s8_at(rdram, limits + static_cast<std::uint32_t>(code))) {
        return 0;
    }
    if (demo) {
        set_status(rdram, match::status_bit::demo_time_over);
        return 1;
    }
    if ((rule_flags(rdram) & match::rule_bit::periods) == 0) {
        call(rdram, ctx, func_80015DC0, 1);
        return judge(rdram, ctx, 0x4000);
    }
    set_status(rdram, match::status_bit::period_time_over);
    const auto finishing = [&](std::uint32_t i) {
        const RecordAt<ActorSlot> p = actor_slot(i);
        return lh(rdram, p + sf::action) == 0x31 && lh(rdram, p + sf::phase) >= 4;
    };
    const bool may_end =
        (rule_flags(rdram) & match::rule_bit::period_end_in_49) != 0 || (!finishing(0) && !finishing(1));
    const bool counted =
        ((lhu(rdram, actor_slot(0) + sf::result_flags) | lhu(rdram, actor_slot(1) + sf::result_flags)) & 0x40u) != 0;
    if (!may_end || counted) {
        return 0;
    }
    const std::int32_t last =
        s8_at(rdram, match::period_counts + static_cast<std::uint32_t>(s8_at(rdram, period_count_code)));
    if (word(rdram, match::period_counter) != last) {
        set_status(rdram, match::status_bit::next_period);
        call(rdram, ctx, func_80015DC0, 1);
        return 1;
    }
    call(rdram, ctx, func_80015DC0, 1);
    return judge(rdram, ctx, 0x4000);
}

} // namespace

// The time limit: advances the clocks (stopped at a period's end), runs the hit tallies and the
// late partner chance each second, and decides at the limit; v0 = 1 on a decision, else 0.
void func_80128CD4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, time_limit_check(rdram, ctx));
}

namespace {

// The body of func_8012901C: its answer, which the routine puts in v0 last, so that no callee's v0
// is taken for it.
std::uint32_t reason_check(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t reason = reg32(ctx->r4);
    const std::uint32_t kind = kind_of(reason);
    StackFrame frame(ctx, 0x30);
    const Lists lists{frame.at(0x10), frame.at(0x18)};
    const auto has = [&](std::uint32_t i) { return (lhu(rdram, actor_slot(i) + sf::result_flags) & reason) != 0; };
    if (reason == 0x08 || reason == 0x40 || reason == 0x20 || reason == 0x200) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            const SlotView p = actor_slot(i);
            if (!in_use(rdram, p) || !has(i)) {
                continue;
            }
            consume(rdram, p, reason);
            const std::uint32_t winner = credited(rdram, i);
            lists.put(rdram, winner, i);
            if (call(rdram, ctx, func_80129428, i) != 0) {
                call(rdram, ctx, func_8012B1F8, lists.winners, lists.losers, kind | 0x100000u, 1);
                call(rdram, ctx, func_80142340, winner, i, kind);
                return 1;
            }
            call(rdram, ctx, func_8012B1F8, lists.winners, lists.losers, kind, 1);
        }
        return 0;
    }
    if (reason == 0x10) {
        bool any = false;
        for (std::uint32_t i = 0; i < 4; ++i) {
            any = any || (in_use(rdram, actor_slot(i)) && has(i));
        }
        if (!any) {
            return 0;
        }
        for (std::uint32_t i = 0; i < 4; ++i) {
            const RecordAt<ActorSlot> p = actor_slot(i);
            if (!in_use(rdram, p) || (lbu(rdram, p + sf::control) & 0x08u) == 0 ||
                (lhu(rdram, p + sf::result_flags) & 1u) != 0) {
                continue;
            }
            bool settled;
            if ((lhu(rdram, p + sf::state_flags) & 0x20u) != 0) {
                settled = (lbu(rdram, p + sf::pool_bits) & 0x01u) != 0 || lh(rdram, p + sf::action) == 0xA7 ||
                          (lhu(rdram, p + sf::result_flags) & 0x10u) != 0;
            } else {
                settled = lbu(rdram, p + sf::posture_code) != 2;
            }
            if (!settled) {
                return 0;
            }
        }
        for (std::uint32_t i = 0; i < 4; ++i) {
            if (in_use(rdram, actor_slot(i)) && has(i)) {
                lists.put(rdram, credited(rdram, i), i);
                call(rdram, ctx, func_8012B8C8, lists.winners, lists.losers, 0x10000);
            }
        }
        std::uint32_t last = 0;
        for (std::uint32_t i = 0; i < 4; ++i) {
            const SlotView p = actor_slot(i);
            if (in_use(rdram, p) && has(i)) {
                consume(rdram, p, reason);
                lists.put(rdram, credited(rdram, i), i);
                call(rdram, ctx, func_8012B1F8, lists.winners, lists.losers, 0x10000, 0);
                last = i;
            }
        }
        if (call(rdram, ctx, func_80129428, last) == 0) {
            return 0;
        }
        const std::uint32_t r = judge(rdram, ctx, 0x10000);
        if (r == 1) {
            call(rdram, ctx, func_80015DC0, 1);
        }
        return r;
    }
    if (reason == 0x100) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            const RecordAt<ActorSlot> p = actor_slot(i);
            if (!in_use(rdram, p) || !has(i)) {
                continue;
            }
            sh(rdram, p + sf::result_flags, static_cast<std::uint16_t>(lhu(rdram, p + sf::result_flags) & ~reason));
            lists.put(rdram, i, 0xFFFFFFFFu);
            call(rdram, ctx, func_8012B1F8, lists.winners, lists.losers, 0x100400u, 0);
            return 1;
        }
    }
    return 0;
}

} // namespace

// Reason check: a0 = one reason bit of +0x68. Records the eliminations and decisions it stands
// for; v0 = 1 when the match is decided, else 0.
void func_8012901C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, reason_check(rdram, ctx));
}

// Marks slot a0 out; v0 = 1 when that decides the match (one elimination in team and placed
// matches, the last participant in a pool or group), else 0. Only slots in use are counted.
void func_80129428(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4) & 3u;
    const std::uint32_t type = type_flags(rdram);
    const RecordAt<ActorSlot> p = actor_slot(s);
    sh(rdram, p + sf::result_flags, static_cast<std::uint16_t>(lhu(rdram, p + sf::result_flags) | 1u));
    if ((type & match::type_bit::one_elimination) != 0) {
        set_result32(ctx, 1);
        return;
    }
    if ((type & match::type_bit::pool) == 0) {
        set_result32(ctx, 0);
        return;
    }
    std::int32_t left = 0;
    if ((type & match::type_bit::grouped) == 0) {
        if (match::pool_has(word(rdram, match::pool_next), word(rdram, match::pool_size))) {
            set_result32(ctx, 0);
            return;
        }
        for (std::uint32_t i = 0; i < 4; ++i) {
            const SlotView q = actor_slot(i);
            if (in_use(rdram, q) && (lhu(rdram, q + sf::result_flags) & 1u) == 0) {
                ++left;
            }
        }
        set_result32(ctx, left <= 1 ? 1u : 0u);
        return;
    }
    std::int32_t last_of_group = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if ((lbu(rdram, actor_slot(i) + sf::pool_bits) & 0x04u) != 0) {
            ++last_of_group;
        }
    }
    if (last_of_group < 3 || (lbu(rdram, p + sf::pool_bits) & 0x04u) == 0) {
        set_result32(ctx, 0);
        return;
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        const RecordAt<ActorSlot> q = actor_slot(i);
        if (in_use(rdram, q) && ((lhu(rdram, q + sf::result_flags) & 1u) == 0 ||
                                 (lbu(rdram, q + sf::pool_bits) & 0x01u) != 0 || lh(rdram, q + sf::action) == 0xA7)) {
            ++left;
        }
    }
    set_result32(ctx, left <= 1 ? 1u : 0u);
}
