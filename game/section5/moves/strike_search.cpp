// 3D play overlay: the strike-target search. While the striker's animation is inside the move's
// active window, the candidates the strike class may hit (opponent first) are tested one by one
// by the class's geometry rule: the striker's joint points and limb segments against the
// candidate's joint points 1 and 5, with the joint radii of both slots.
//
// The move's zone numbers are signed bytes of the MoveDescriptor and index the 25 joint radii of
// a slot and the zone-list table; the table's words point at joint lists of the overlay's data.
// All of it is game data: a zone outside 0-24 names no radius or list of the tables and is
// skipped; a list is read up to its end, the end of guest memory or 20 joints (each of the joints
// once), whichever comes first, and a joint number above 19 names no joint and is skipped.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/strikes.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace st = tvn2::play::strike;

namespace {

struct PostureMatch {
    std::uint16_t own, other;
};
constexpr PostureMatch match1[] = {{0x08, 0x58}, {0x10, 0x78}, {0x20, 0x20}, {0x40, 0x58}};
constexpr PostureMatch match2[] = {{0x08, 0x58}, {0x20, 0x70}, {0x40, 0x58}};
constexpr PostureMatch match3[] = {{0x08, 0x18}, {0x10, 0x38}, {0x20, 0x20}, {0x40, 0x40}};

template <std::size_t N>
bool postures_match(const std::uint8_t* rdram, SlotView s, SlotView y, const PostureMatch (&pairs)[N]) {
    const std::uint16_t own = lhu(rdram, s + sf::state_flags), other = lhu(rdram, y + sf::state_flags);
    for (const PostureMatch& m : pairs) {
        if ((own & m.own) != 0 && (other & m.other) != 0) {
            return true;
        }
    }
    return false;
}

std::uint32_t slot_of(const std::uint8_t* rdram, SlotView p) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, p + sf::slot_number)));
}

class Search {
public:
    Search(std::uint8_t* rdram, GuestContext* ctx, SlotView s, std::int32_t k)
        : rdram_(rdram), ctx_(ctx), s_(s), k_(k) {}

    bool passes(SlotView y) {
        y_ = y;
        p1_ = joint_point(y, 1);
        p5_ = joint_point(y, 5);
        switch (k_) {
        case 4:
        case 20: return true;
        case 2:
            return lw(rdram_, s_ + sf::faced) == slot_of(rdram_, y) &&
                   (lhu(rdram_, s_ + sf::state_flags) & lhu(rdram_, y + sf::state_flags) & 0x68u) != 0;
        case 1:
        case 17:
        case 18:
        case 19:
        case 21:
        case 22: return limbs();
        case 3: return point_set_reach();
        case 23:
        case 24: return scaled_joints();
        default: break;
        }
        if ((k_ >= 5 && k_ <= 16) || k_ == 25) {
            return zone_joints();
        }
        return false; // class 0 and classes above 25 pass no candidate
    }

private:
    float radius(SlotView p, std::int32_t n) const {
        return lwf(rdram_, st::joint_radius(slot_of(rdram_, p), static_cast<std::uint32_t>(n)));
    }
    bool within(std::uint32_t a, std::uint32_t b, float r) const {
        return call(rdram_, ctx_, func_8013FB14, a, b, bits_of(r), 0) != 0;
    }
    bool near(std::uint32_t limit_bits) const {
        return call(rdram_, ctx_, func_8013FB14, joint_point(s_, 1), p1_, limit_bits, 0) != 0;
    }
    // The zone numbers of the striker's move, in order; -1 for one outside 0-24. A move pointer
    // (guest data) that names no move in guest memory reads as the empty move.
    std::int32_t zone(std::uint32_t i) const {
        const auto at = readable_descriptor(lw(rdram_, s_ + sf::move_descriptor)) + descriptor_field::strike_bytes[i];
        const auto z = static_cast<std::int8_t>(lbu(rdram_, at));
        return z >= 0 && z < st::zone_count ? z : -1;
    }
    static bool in_memory(std::uint32_t at) { return guestos::guest_range_ok(guestos::sign_extend_addr(at), 1); }
    std::int16_t frame() const { return lh(rdram_, s_ + sf::frame); }
    bool at_window_end() const { return frame() == static_cast<std::int32_t>(lbu(rdram_, s_ + sf::window_last)); }

    // Classes 1, 17-19, 21, 22: the limb segment of each zone against points 1 and 5.
    bool limbs() {
        if (!postures_match(rdram_, s_, y_, match1) || !near(st::near_reach_bits)) {
            return false;
        }
        const std::uint32_t m = lw(rdram_, s_ + sf::pose_array);
        std::uint32_t q1 = 0, q2 = 0;
        bool set = false; // a zone without points of its own before any other tests nothing
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::int32_t z = zone(i);
            if (z < 0) {
                continue;
            }
            set = set || (z >= 1 && z <= 19);
            switch (z) {
            case 6: q1 = m + 16 * 6, q2 = m + 16 * 8; break;
            case 7: q1 = m + 16 * 7, q2 = m + 16 * 6; break;
            case 11: q1 = m + 16 * 11, q2 = m + 16 * 9; break;
            case 12: q1 = m + 16 * 12, q2 = m + 16 * 11; break;
            case 13: q1 = m + 16 * 13, q2 = m + 16 * 15; break;
            case 14: q1 = m + 16 * 14, q2 = m + 16 * 13; break;
            case 16: q1 = m + 16 * 16, q2 = m + 16 * 17; break;
            case 19: q1 = m + 16 * 19, q2 = m + 16 * 16; break;
            default:
                if (z >= 1 && z <= 19) {
                    q1 = q2 = joint_point(s_, static_cast<std::uint32_t>(z));
                }
                break;
            }
            if (!set) {
                continue;
            }
            const float r1 = radius(s_, z) + radius(y_, 1);
            if (within(q1, p1_, r1) || within(q2, p1_, r1)) {
                return true;
            }
            const float r5 = radius(s_, z) + radius(y_, 5);
            if (within(q1, p5_, r5) || within(q2, p5_, r5)) {
                return true;
            }
        }
        return false;
    }

    // Class 3: the point of the striker's point set against points 1 and 5.
    bool point_set_reach() {
        if (!postures_match(rdram_, s_, y_, match2) || !near(st::far_reach_bits)) {
            return false;
        }
        StackFrame frame(ctx_, 0x20);
        const std::uint32_t q = frame.at(0x10);
        float l = call_f0(rdram_, ctx_, func_80150D7C, s_, q);
        if (within(q, p1_, radius(y_, 1) + l)) {
            return true;
        }
        l = call_f0(rdram_, ctx_, func_80150D7C, s_, q);
        return within(q, p5_, radius(y_, 5) + l);
    }

    // Classes 23 and 24: the striker's zone joints against point 1, the candidate's radius scaled.
    bool scaled_joints() {
        if (!near(st::near_reach_bits)) {
            return false;
        }
        const double d = ldf(rdram_, st::height_factor);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::int32_t z = zone(i);
            if (z < 0 || z >= st::joint_count) {
                continue;
            }
            const auto r =
                static_cast<float>(static_cast<double>(radius(s_, z)) + static_cast<double>(radius(y_, 1)) * d);
            if (within(joint_point(s_, static_cast<std::uint32_t>(z)), p1_, r)) {
                return true;
            }
        }
        return false;
    }

    // Classes 5-16 and 25: the joints listed for each zone against points 1 and 5, then rule X.
    bool zone_joints() {
        if (!postures_match(rdram_, s_, y_, match3) || !near(st::near_reach_bits)) {
            return false;
        }
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::int32_t z = zone(i);
            if (z < 0) {
                continue;
            }
            const std::uint32_t list = lw(rdram_, st::zone_lists + 4u * static_cast<std::uint32_t>(z));
            for (std::uint32_t n = 0; n < st::joint_list_limit && in_memory(list + n); ++n) {
                const std::uint8_t j = lbu(rdram_, list + n);
                if (j == st::joint_list_end) {
                    break;
                }
                if (j >= st::joint_count) {
                    continue;
                }
                const std::uint32_t q = joint_point(s_, j);
                const float r1 = radius(s_, j) + radius(y_, 1);
                if (within(q, p1_, r1) && rule_x(r1, q, lwf(rdram_, y_ + sf::reference_point[1]))) {
                    return true;
                }
                const float r5 = radius(s_, j) + radius(y_, 5);
                if (within(q, p5_, r5) && rule_x(r5, q, lwf(rdram_, y_ + sf::look_point[1]))) {
                    return true;
                }
            }
        }
        return false;
    }

    bool rule_x(float r, std::uint32_t q, float h) const {
        switch (k_) {
        case 5:
        case 8:
        case 9:
        case 12:
            if (at_window_end() && (lhu(rdram_, y_ + sf::state_flags) & 0x200u) != 0) {
                return true;
            }
            return r > std::fabs(lwf(rdram_, q + 4) - h);
        case 15:
        case 16: return at_window_end() || lh(rdram_, y_ + sf::action) != 138;
        default: return true;
        }
    }

    std::uint8_t* rdram_;
    GuestContext* ctx_;
    SlotView s_;
    std::int32_t k_;
    SlotView y_{0};
    std::uint32_t p1_ = 0, p5_ = 0;
};

} // namespace

// Strike-target search: a0 = striker S, a1 = strike class. v0 = the slot of the first candidate
// the strike reaches this frame, or -1 (always outside the move's active window).
void func_80133D2C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const auto k = static_cast<std::int32_t>(reg32(ctx->r5));
    StackFrame frame(ctx, 0x40);
    const std::uint32_t list = frame.at(0x20);
    const std::int16_t f = lh(rdram, s + sf::frame);
    if (f < static_cast<std::int32_t>(lbu(rdram, s + sf::window_first)) ||
        f > static_cast<std::int32_t>(lbu(rdram, s + sf::window_last))) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    call(rdram, ctx, func_80134850, s, static_cast<std::uint32_t>(k), list);
    Search search(rdram, ctx, s, k);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t entry = lw(rdram, list + 4 * i);
        if (entry >= static_cast<std::uint32_t>(slot_count)) {
            break;
        }
        const SlotView y = actor_slot(entry);
        if (search.passes(y)) {
            set_result32(ctx, slot_of(rdram, y));
            return;
        }
    }
    set_result32(ctx, 0xFFFFFFFFu);
}

// Candidate list: a0 = striker S, a1 = strike class, a2 = a list of four words. Fills it with the
// slots the class may hit, in slot order but S's opponent first, ended by -1; S itself and empty
// slots are never listed.
void func_80134850(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint32_t list = reg32(ctx->r6);
    const auto k = static_cast<std::int32_t>(reg32(ctx->r5));
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, list + 4 * i, 0xFFFFFFFFu);
    }
    std::uint32_t t1 = 0x205, t5 = 0xFFFFFFFFu;
    std::int32_t admit = -1;
    const std::uint16_t own_state = lhu(rdram, s + sf::state_flags);
    switch (k) {
    case 0: {
        const std::uint32_t style = lw(rdram, s + sf::flag_word);
        if ((style & 0x08u) != 0) {
            t1 = 0x30013, t5 = 0x800;
        } else if ((style & 0x20u) != 0) {
            t1 = 0x73;
        } else {
            t1 = (own_state & 0x48u) != 0 ? 0x23 : 0x03;
            admit = 85;
        }
        break;
    }
    case 2:
    case 4:
    case 6:
    case 7:
    case 11:
    case 14: t1 = 0x005, t5 = 0x200; break;
    case 3: admit = 9; break;
    case 5:
    case 8:
    case 9:
    case 12: {
        const std::uint16_t f = lhu(rdram, s + sf::frame);
        const std::uint8_t first = lbu(rdram, s + sf::window_first), last = lbu(rdram, s + sf::window_last);
        if (f >= first && f < last) {
            t1 = 0x205;
        } else if (f == last) {
            if (k == 9 || lbu(rdram, s + sf::posture_code) == 2) {
                t1 = 0x005, t5 = 0x200;
            }
        } else {
            return;
        }
        admit = 139;
        break;
    }
    case 15:
    case 16: t1 = 0x005, admit = 139; break;
    case 17: t1 = 0x275; break;
    case 18: t1 = 0x02D; break;
    case 19: t1 = 0x25D; break;
    case 20: t1 = 0x100005, t5 = 0x40000; break;
    case 23: t1 = 0x20D, admit = 9; break;
    case 24: t1 = 0x21D; break;
    case 1:
    case 10:
    case 13:
    case 21:
    case 22:
    case 25: break;
    default: return; // a class the strikes do not use lists no one
    }
    const std::int16_t own = lh(rdram, s + sf::slot_number);
    const std::uint32_t related = lw(rdram, s + sf::pair_mate);
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slot_count); ++i) {
        const RecordAt<ActorSlot> y = actor_slot(i);
        if (static_cast<std::int32_t>(i) == own || lh(rdram, y + sf::in_use) == -1) {
            continue;
        }
        const std::uint32_t w = (std::uint32_t{lbu(rdram, y + sf::hold_bits)} << 16) | lhu(rdram, y + sf::state_flags);
        const bool admitted = (admit >= 0 && lh(rdram, y + sf::action) == admit) || ((w & t1) == 0 && (w & t5) != 0);
        if (!admitted || (k == 0 && related == i)) {
            continue;
        }
        sw(rdram, list + 4 * n, i);
        ++n;
    }
    const std::uint32_t opponent = lw(rdram, s + sf::faced);
    for (std::uint32_t i = 1; i < n; ++i) {
        if (lw(rdram, list + 4 * i) == opponent) {
            sw(rdram, list + 4 * i, lw(rdram, list));
            sw(rdram, list, opponent);
            break;
        }
    }
}
