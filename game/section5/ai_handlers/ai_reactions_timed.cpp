// 3D play overlay: the computer participants' reactions timed against the opponent's move. Each
// waits a number of steps made from the opponent's own counters (its strike start, byte +0x2D0,
// less its animation frame +0x1C), presses L, A or R, and follows the self until the press has
// had its effect. One of them lists the limbs the opponent's move uses and holds back while all
// of them pass above the self.
#include "ai_handler.h"

#include "tvn2/play/ai_movement.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace tr = tvn2::play::ai::timed_reaction;

namespace {

// The opponent's strike start less its animation frame.
std::int32_t frames_to_strike(const Handler& h) {
    return static_cast<std::int32_t>(h.u8(h.o, press_field::strike_start)) - h.s16(h.o, sf::frame);
}

// The timer of the L press and the A press: against the opponent's action 83 on a chance of
// `skill`, its frames to the strike less one (0 when not positive); else 0.
std::int32_t strike_timer(const Handler& h) {
    if (h.action(h.o) == 83 && h.chance(h.skill())) {
        const std::int32_t d = frames_to_strike(h);
        return d > 0 ? d - 1 : 0;
    }
    return 0;
}

// True when the opponent's (action, action frame) is one of the table's pairs.
bool listed_frame(const Handler& h) {
    const std::uint16_t a = h.u16(h.o, sf::action), f = h.u16(h.o, sf::phase);
    for (std::uint32_t i = 0; i < tr::frame_pair_count; ++i) {
        if (h.u16(tr::frame_pairs + 4u * i) == a && h.u16(tr::frame_pairs + 4u * i + 2) == f) {
            return true;
        }
    }
    return false;
}

// The joints of the limbs the opponent's move names in its bytes +0x0D to +0x0F: 20 stands for
// joints 9 and 17, 21 for 8 and 15, any other byte for that joint. A move pointer (guest data)
// that names no move in guest memory reads as the empty move.
void list_limbs(const Handler& h) {
    const RecordAt<MoveDescriptor> move = readable_descriptor(h.u32(h.o, press_field::current_move));
    std::uint32_t n = 0;
    const auto add = [&](std::uint8_t j) { sb(h.rdram, tr::limb_joints + n++, j); };
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint8_t b = h.u8(move, descriptor_field::strike_bytes[k]);
        if (b == 20) {
            add(9);
            add(17);
        } else if (b == 21) {
            add(8);
            add(15);
        } else {
            add(b);
        }
    }
    sw(h.rdram, tr::limb_joint_count, n);
}

// True when every listed limb is higher than the self's joint 5 by more than the limit (so for an
// empty list). The count is guest data: the list is read for at most its six entries, and the
// limbs a larger count names past them are not there to pass. So are the entries above joint 19,
// which a move in guest data may name: there is no joint point of that number to read.
bool all_limbs_high(const Handler& h) {
    std::int32_t n = h.s32(tr::limb_joint_count);
    if (n > static_cast<std::int32_t>(tr::limb_capacity)) {
        n = static_cast<std::int32_t>(tr::limb_capacity);
    }
    const float own = h.f32(h.s, measure_field::joint5_height);
    std::int32_t high = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t j = h.u8(tr::limb_joints + static_cast<std::uint32_t>(i));
        if (j >= sf::joint_count) {
            continue;
        }
        const float y = h.f32(h.o, sf::joints[4 * j + 1]);
        high += static_cast<double>(y - own) > h.f64(tr::limb_height) ? 1 : 0;
    }
    return high == h.s32(tr::limb_joint_count);
}

} // namespace

// Holds L when the timer runs out, then waits while the self is in action 116.
void func_80116B5C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.put_timer(static_cast<std::int32_t>(h.c(func_80116C50)));
        h.to_phase(1);
        break;
    case 1:
        if (h.count_down() <= 0) {
            h.hold(pad::l);
            h.to_phase(2);
        }
        break;
    case 2:
        if (h.action(h.s) != 116) {
            h.end();
        }
        break;
    default: break;
    }
}

// v0 = the timer of the L press: strike_timer.
void func_80116C50(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    h.result(static_cast<std::uint32_t>(strike_timer(h)));
}

// Holds A when the timer runs out and hands over to command 1 at its phase 1.
void func_80116CC4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.put_timer(strike_timer(h));
        h.to_phase(1);
        break;
    case 1:
        if (h.count_down() <= 0) {
            h.hold(pad::a);
            h.set(1);
            h.to_phase(1);
        }
        break;
    default: break;
    }
}

// Holds R while the self is in situation 14 and the opponent keeps its action with its frame at
// most its frame count less 3.
void func_8011718C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.hold(pad::r);
        h.to_phase(1);
        break;
    case 1:
        if (h.own() == 14 && h.action_held() &&
            h.s16(h.o, sf::frame) <= static_cast<std::int32_t>(h.u8(h.o, measure_field::frame_limit)) - 3) {
            h.hold(pad::r);
        } else {
            h.end();
        }
        break;
    default: break;
    }
}

// Against an opponent in situation 8 or 26, or 27 on a listed (action, frame) pair: holds R when
// the timer runs out, unless (26 and 27) every limb of its move passes above the self, which puts
// the press off by a step; then waits in situation 14.
void func_80117288(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        const std::int32_t o = h.situation();
        if (o == 27) {
            if (!listed_frame(h)) {
                return; // tried again next step
            }
        } else if (o != 8 && o != 26) {
            h.end();
            return;
        }
        h.put_timer(static_cast<std::int32_t>(h.c(func_80117634)));
        list_limbs(h);
        h.to_phase(1);
        break;
    }
    case 1: {
        const std::int32_t t = h.count_down();
        const std::int32_t o = h.situation();
        if (o == 8) {
            if (t <= 0) {
                h.hold(pad::r);
                h.to_phase(2);
            }
        } else if (o == 26 || o == 27) {
            if (t <= 0) {
                if (all_limbs_high(h)) {
                    h.put_timer(wrap_add(t, 1));
                } else {
                    h.hold(pad::r);
                    h.to_phase(2);
                }
            }
        } else {
            h.end();
        }
        break;
    }
    case 2:
        if (h.own() != 14) {
            h.end();
        }
        break;
    default: break;
    }
}

// v0 = the timer of the R press: with the opponent in situation 8, 26 or 27 and a chance of
// `skill`, its frames to the strike (0 when not positive); else 0.
void func_80117634(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::int32_t o = h.situation();
    std::int32_t t = 0;
    if ((o == 8 || o == 26 || o == 27) && h.chance(h.skill())) {
        const std::int32_t d = frames_to_strike(h);
        t = d > 0 ? d : 0;
    }
    h.result(static_cast<std::uint32_t>(t));
}
