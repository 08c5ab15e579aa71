// Sub-overlay B: the input of the pairing screen (screen 8). The side keys of a member node, the
// all-pairs, bracket and two-group handlers, the swap of two members with its 12-frame animation,
// the screen step that runs them, and the marking of picked members.
//
// The screen step passes over nodes the cursor cannot stay on only while a handler moves it, so a
// frame that leaves the cursor where it is ends; the all-pairs pair choice repeats a key at most
// once per member.
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace st = tvn2::menu::setup::state;
namespace sw8 = tvn2::menu::setup::swap;

namespace {

constexpr std::int32_t member_action = 1088, button_action = 1087;
constexpr std::uint16_t done_kind = 0x0637;

std::uint32_t n8(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, pairing_screen, k);
}
std::int32_t cursor(const std::uint8_t* rdram) {
    return cursor_of(rdram, pairing_screen);
}
// A node with any of the skip bits cannot hold the cursor. Handlers also ask this of node 1 to
// learn whether the member list is closed, and of node 20 to learn whether the button row is.
bool skipped(const std::uint8_t* rdram, std::uint32_t n) {
    return (node_u16(rdram, n, node::flags) & node::skip_mask) != 0;
}
// The option byte is read as signed, so a step below 0 reads back as -1 and not as 255, which the
// wrapping in func_80146C50 depends on.
std::int32_t option(const std::uint8_t* rdram, std::uint32_t n) {
    return static_cast<std::int8_t>(node_u8(rdram, n, node::edited));
}
void set_option(std::uint8_t* rdram, std::uint32_t n, std::int32_t v) {
    set_node_u8(rdram, n, node::edited, static_cast<std::uint8_t>(v));
}
std::int32_t first(const std::uint8_t* rdram) {
    return lh(rdram, frontend::shell::pair_first);
}
std::int32_t second(const std::uint8_t* rdram) {
    return lh(rdram, frontend::shell::pair_second);
}
void set_first(std::uint8_t* rdram, std::int32_t v) {
    sh(rdram, frontend::shell::pair_first, static_cast<std::uint16_t>(v));
}
void set_second(std::uint8_t* rdram, std::int32_t v) {
    sh(rdram, frontend::shell::pair_second, static_cast<std::uint16_t>(v));
}
void move_node(std::uint8_t* rdram, std::uint32_t n, std::int32_t x, std::int32_t y) {
    if (n != 0) {
        swf(rdram, n + node::x, static_cast<float>(x));
        swf(rdram, n + node::y, static_cast<float>(y));
    }
}
// The counterpart of the marks set when a member is picked: buttons 20 to 22 become reachable
// again, except those that carry one of bits 0x000B, which stay as they are.
void open_button_row(std::uint8_t* rdram) {
    for (std::int32_t k = 20; k <= 22; ++k) {
        const std::uint32_t n = n8(rdram, k);
        if ((node_u16(rdram, n, node::flags) & 0x000Bu) == 0) {
            set_node_flags(rdram, n, 0, node::skip_mask);
        }
    }
}
// Kind 1 is all-pairs, kind 2 the two groups, and every other kind is handled as a bracket. All
// three take the button bits in a0 and leave their result in v0, so the screen step can run them
// again in the same way.
std::int32_t handler(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bits) {
    const std::int32_t kind = pairing_kind(rdram);
    NativeFunction fn = kind == 1 ? func_80146D7C : kind == 2 ? func_801476B8 : func_801470F8;
    return s32(call(rdram, ctx, fn, bits));
}
// Each field of node 17 is a pair of halfwords, one per group, so group 1 lies two bytes after
// group 0. Without the node both groups read as -1.
std::int16_t group_field(const std::uint8_t* rdram, std::uint32_t n17, std::uint32_t field, std::uint32_t g) {
    return n17 == 0 ? std::int16_t{-1} : lh(rdram, n17 + field + 2u * g);
}
void set_group_field(std::uint8_t* rdram, std::uint32_t n17, std::uint32_t field, std::uint32_t g, std::int32_t v) {
    set_node_u16(rdram, n17, field + 2u * g, static_cast<std::uint16_t>(v));
}

} // namespace

// Side keys of a member node (a0 node): left and right change its option byte, C-up and C-down
// run the screen's command step with 1597 and 1598. v0 = 8 (or the command's result), -1 none.
// @size 0x12C
void func_80146C50(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint16_t b = lhu(rdram, pad_repeat);
    std::int32_t r = s32(pairing_screen);
    if ((b & (button::d_left | button::c_left)) != 0) {
        // The new value is stored without a range check and brought back into range further down,
        // so a byte of -1 or 5 may stand in the node for a moment.
        set_option(rdram, n, option(rdram, n) - 1);
    } else if ((b & (button::d_right | button::c_right)) != 0) {
        set_option(rdram, n, option(rdram, n) + 1);
    } else if ((b & (button::c_up | button::c_down)) != 0) {
        call(rdram, ctx, func_8011E2BC, current_id(rdram), 0);
        r = s32(call(rdram, ctx, func_80148498, (b & button::c_up) != 0 ? 1597u : 1598u));
        // A refused command ends here, before the sound and the range step. Codes 1597 and 1598
        // return 8 and have by then written the option of every member node, this one included.
        if (r < 0) {
            set_result32(ctx, u32(r));
            return;
        }
    } else {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    request_sound(rdram, sound::value);
    const std::int32_t v = option(rdram, n);
    if ((lhu(rdram, frontend::shell::mode_half) & pair_mode) != 0) {
        // Pair mode cycles through 2, 3 and 4: left from 2 gives 1, which becomes 4, and right
        // from 4 gives 5, which becomes 2. Single mode flips between 0 and 1 in either direction.
        set_option(rdram, n, v <= 1 ? 4 : v > 4 ? 2 : v);
    } else {
        set_option(rdram, n, v < 0 ? 1 : v > 1 ? 0 : v);
    }
    set_result32(ctx, u32(r));
}

// All-pairs input (a0 button bits): the member list, the done button and the pair choice.
// v0 = -1, 8 or the side keys' result.
// @size 0x37C
void func_80146D7C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t bits = reg32(ctx->r4);
    const std::int32_t c = cursor(rdram);
    const std::uint32_t n = n8(rdram, c);
    const std::int32_t k = action_of(rdram, n);
    const std::int32_t members = lh(rdram, frontend::shell::member_count);
    std::int32_t r = -1;
    if (k == member_action) {
        // Member t sits on node t + 1, so c - 1 is the member under the cursor, c - 2 the one
        // above and c the one below. The side keys leave t alone, and neither branch below then
        // moves the cursor while the member is inside the list.
        std::int32_t t = c - 1;
        if ((bits & button::d_up) != 0) {
            t = c - 2;
        } else if ((bits & button::d_down) != 0) {
            t = c;
        } else {
            r = s32(call(rdram, ctx, func_80146C50, n));
        }
        // Both ends of the list lead to button 20. With 12 members, up on node 1 gives t = -1 and
        // down on node 12 gives t = 12, and either one clears the pair's first member.
        if (t < 0 || t >= members) {
            set_cursor(rdram, pairing_screen, 20);
            set_first(rdram, -1);
            request_sound(rdram, sound::cursor);
            r = 8;
        } else if (t + 1 != c) {
            set_cursor(rdram, pairing_screen, t + 1);
            set_first(rdram, t);
            request_sound(rdram, sound::cursor);
            r = 8;
        }
        set_second(rdram, -1);
    } else if (k == button_action && node_u16(rdram, n, node::kind) == done_kind) {
        if ((bits & button::d_up) != 0) {
            set_first(rdram, members - 1);
            set_cursor(rdram, pairing_screen, members);
            request_sound(rdram, sound::cursor);
        } else if ((bits & button::d_down) != 0) {
            set_first(rdram, 0);
            set_cursor(rdram, pairing_screen, 1);
            request_sound(rdram, sound::cursor);
        }
    } else if (k == button_action) {
        // The key is applied again while it lands on a member paired with itself. With first 3 and
        // second 4, C-down gives 4 and 4, which is stored, and the next pass reads it back and
        // reaches 5 and 4. The pass limit ends the loop when no other member exists, as with a
        // single member, where both values stay 0.
        for (std::int32_t pass = 0; pass <= std::max<std::int32_t>(members, 1); ++pass) {
            std::int32_t a = first(rdram), b = second(rdram);
            if ((bits & button::c_up) != 0) {
                --a;
            } else if ((bits & button::c_down) != 0) {
                ++a;
            } else if ((bits & button::c_left) != 0) {
                --b;
            } else if ((bits & button::c_right) != 0) {
                ++b;
            } else {
                break;
            }
            request_sound(rdram, sound::value);
            // Real members are stepped through while the member list is closed and a pairing is
            // current. In other cases the two values run through the range from 16 up, further
            // below.
            if (skipped(rdram, n8(rdram, 1)) && current_pairing(rdram) >= 0) {
                a = a < 0 ? members - 1 : a >= members ? 0 : a;
                b = b < 0 ? members - 1 : b >= members ? 0 : b;
                set_first(rdram, a), set_second(rdram, b);
                if (a != b) {
                    // The pairing is looked up from the two members once they differ, so the
                    // current index follows the pair chosen by hand.
                    sw(rdram, setup::pairing_state + st::current, call(rdram, ctx, func_800F6474, u32(a), u32(b)));
                    call(rdram, ctx, func_80146208);
                    r = 8;
                    break;
                }
                continue;
            }
            // Up to 8 members leave one value, 16. With more, the values cycle from 16 to members
            // + 8: for 12 members that is 16 to 20, so a step below 16 gives 20 and a step above
            // 20 gives 16.
            if (members <= 8) {
                a = b = 16;
            } else {
                a = a < 16 ? members + 8 : a > members + 8 ? 16 : a;
                b = b < 16 ? members + 8 : b > members + 8 ? 16 : b;
            }
            set_first(rdram, a), set_second(rdram, b);
            break;
        }
    }
    set_result32(ctx, u32(r));
}

// Bracket input (a0 button bits): the current pairing, the member columns and the view.
// v0 = -1, 8 or the side keys' result.
// @size 0x5C0
void func_801470F8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t bits = reg32(ctx->r4);
    const std::int32_t c0 = s32(lw(rdram, setup::pairing_state + st::first_column));
    const std::int32_t c1 = s32(lw(rdram, setup::pairing_state + st::second_column));
    const std::int32_t c = cursor(rdram);
    const std::int32_t members = lh(rdram, frontend::shell::member_count);
    // v is the highest view that L and R can reach, and it grows with the member count: 1 below
    // five members, 2 from five to eight, 5 for nine and 6 from ten on.
    const std::int32_t v = members >= 10 ? 6 : members == 9 ? 5 : members >= 5 ? 2 : 1;
    const std::uint32_t n = n8(rdram, c), n0 = n8(rdram, 0), n20 = n8(rdram, 20);
    const std::int32_t k = action_of(rdram, n);
    std::int32_t r = -1;
    // With the member list closed, up and down walk the pairings. The members and the view are
    // refreshed only when the index really changed, and the view is taken from byte 3 of the
    // bracket row, the same byte the command step compares before it confirms.
    if (skipped(rdram, n8(rdram, 1)) && current_pairing(rdram) >= 0 && (bits & (button::d_up | button::d_down)) != 0) {
        const std::int32_t before = current_pairing(rdram);
        call(rdram, ctx, func_80146A78, (bits & button::d_up) != 0 ? 0xFFFFFFFFu : 1u);
        const std::int32_t now = current_pairing(rdram);
        if (now != before && now >= 0) {
            take_pair_of(rdram, now);
            set_option(rdram, n0, lbu(rdram, bracket_row(rdram, now) + 3));
            call(rdram, ctx, func_80146208);
            request_sound(rdram, sound::cursor);
        }
    }
    // Members count on through both columns, but the second column starts at node 9 whatever the
    // size of the first. With c0 = 6, member 5 is on node 6 and member 6 on node 9; a negative
    // value stands for button 20.
    const auto node_of_value = [&](std::int32_t value) {
        return value < 0 ? 20 : value < c0 ? value + 1 : value - c0 + 9;
    };
    if (k == member_action) {
        std::int32_t value = first(rdram);
        // When button 20 cannot hold the cursor, the list closes into a ring over both columns.
        // Otherwise leaving a column at its top or bottom gives -1 and so the button: with c0 = 6,
        // up from member 6 on node 9 gives 5, which belongs to the other column and turns into -1.
        const bool wraps = skipped(rdram, n20);
        if ((bits & button::d_up) != 0) {
            --value;
            if (wraps) {
                value = value < 0 ? c0 + c1 - 1 : value;
            } else if (value < 0 || (c > 8 && value < c0)) {
                value = -1;
            }
        } else if ((bits & button::d_down) != 0) {
            ++value;
            if (wraps) {
                value = value >= c0 + c1 ? 0 : value;
            } else if (value >= (c <= 8 ? c0 : c0 + c1)) {
                value = -1;
            }
        } else {
            r = s32(call(rdram, ctx, func_80146C50, n));
            // Changing columns waits until the side keys have reported nothing done, and needs a
            // second column.
            if (r < 0 && c1 != 0) {
                if ((bits & (button::l | button::r)) != 0) {
                    // L and R keep the row and stop at the last member of a shorter column. With
                    // c0 = 5 and c1 = 4, member 4 would go to 9 and is held at 8; coming back,
                    // member 8 goes to 3.
                    value = c > 8 ? std::min(value - c0, c0 - 1) : std::min(value + c0, c0 + c1 - 1);
                } else if (skipped(rdram, n)) {
                    // A member that cannot hold the cursor is left towards the middle of its
                    // column, so the step does not run off the end. With c0 = 6, members 0 to 2 go
                    // down one and 3 to 5 go up one.
                    value = (value < c0 / 2 || (value >= c0 && value < c0 + c1 / 2)) ? value + 1 : value - 1;
                }
            }
        }
        set_first(rdram, value);
        const std::int32_t to = node_of_value(value);
        if (to != c) {
            set_cursor(rdram, pairing_screen, to);
            request_sound(rdram, sound::cursor);
            r = 8;
        }
        set_second(rdram, -1);
    } else if (k == button_action) {
        bool done = false;
        if (node_u16(rdram, n20, node::kind) == done_kind && (bits & (button::d_up | button::d_down)) != 0) {
            const std::int32_t before = first(rdram);
            const std::int32_t view = option(rdram, n0);
            // The view decides which column is entered from the button: views 4 and up use the
            // second, lower ones the first. With c0 = c1 = 6 and view 5, up goes to member 11 on
            // node 14 and down to member 6 on node 9.
            const std::int32_t value =
                (bits & button::d_up) != 0 ? (view >= 4 ? c0 + c1 - 1 : c0 - 1) : (view > 3 ? c0 : 0);
            set_first(rdram, value);
            if (value != before) {
                set_cursor(rdram, pairing_screen, node_of_value(value));
                request_sound(rdram, sound::cursor);
                r = 8;
                done = true;
            }
        }
        // A frame that has already moved the cursor off the button does not turn the view as well.
        if (!done && (bits & (button::l | button::r)) != 0) {
            std::int32_t view = option(rdram, n0);
            if ((bits & button::l) != 0) {
                // The view runs in a ring from 0 to v: L at 0 goes to v, and R at v goes to 0.
                view = view - 1 < 0 ? v : view - 1;
            } else {
                view = view + 1 > v ? 0 : view + 1;
            }
            set_option(rdram, n0, view);
            request_sound(rdram, sound::member_step);
        }
    }
    set_result32(ctx, u32(r));
}

// Two-group input (a0 button bits): on the group-choice node each of the first two pads moves,
// picks and swaps within its group; elsewhere one cursor moves as in the other kinds.
// v0 = -1, 8, 512 or the command step's result.
// @size 0x748
void func_801476B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t bits = reg32(ctx->r4);
    const std::int32_t c = cursor(rdram);
    const std::uint32_t n = n8(rdram, c), n0 = n8(rdram, 0), n17 = n8(rdram, 17);
    const std::int32_t k = action_of(rdram, n);
    std::int32_t r = 8;
    if (c == 17) {
        // No choice is taken while a swap is still moving, and the pair is shown empty until it
        // ends.
        if (s32(lw(rdram, sw8::frames_left)) != 0) {
            set_first(rdram, -1), set_second(rdram, -1);
            set_result32(ctx, 8);
            return;
        }
        for (std::uint32_t g = 0; g < 2; ++g) {
            // Each group listens to its own pad here, not to the bits in a0. For the group, h is
            // the choice (0 to 4 a member, 5 the done place, -1 finished) and p the picked member,
            // or -1. Members of group 1 are numbered from 5, hence base.
            const std::uint16_t b = lhu(rdram, frontend::pad_repeat_masks + 2u * g);
            const std::int32_t q =
                g == 0 ? lh(rdram, frontend::shell::member_count) : lh(rdram, fesave::roster_member_count);
            std::int32_t h = group_field(rdram, n17, node::group_choice, g);
            std::int32_t p = group_field(rdram, n17, node::group_pick, g);
            const std::uint32_t marker = n8(rdram, s32(15 + g));
            const std::int32_t base = 5 * s32(g);
            if ((b & button::a) != 0) {
                request_sound(rdram, sound::confirm);
                if (h == 5) {
                    h = -1;
                    set_node_flags(rdram, marker, 0x0004, 0);
                } else if (q >= 2 && h >= 0) {
                    if (p >= 0) {
                        // The first member must be stored before the marking call, which reads it
                        // to find the node whose starting place it saves.
                        sw(rdram, sw8::first, u32(base + p));
                        sw(rdram, sw8::second, u32(base + h));
                        call(rdram, ctx, func_80148358, 1, u32(base + h));
                        // Returning here skips the write-back at the end of the loop, so the
                        // choice is stored by hand. The pick stays set until the swap completes,
                        // when the screen step clears it.
                        set_group_field(rdram, n17, node::group_choice, g, h);
                        // The swap runs: the other pad waits until it is done.
                        set_result32(ctx, 8);
                        return;
                    }
                    p = h;
                    call(rdram, ctx, func_80148358, 0, u32(base + h));
                    // After a pick the choice moves on to the next member of the group, so that it
                    // does not rest on the picked one: with q = 4, a pick of 1 offers 2 and a pick
                    // of 3 offers 0.
                    for (std::int32_t step = 1; step <= 5; ++step) {
                        const std::int32_t next = (p + step) % std::max<std::int32_t>(q, 1);
                        if (next != p && next < q) {
                            h = next;
                            break;
                        }
                    }
                    set_node_flags(rdram, marker, 0x0004, 0);
                }
            } else if ((b & button::b) != 0) {
                request_sound(rdram, sound::back);
                if (h == 5) {
                    r = back_code;
                } else if (h < 0 || p < 0) {
                    h = 5;
                    set_node_flags(rdram, marker, 0, 0x0004);
                } else {
                    call(rdram, ctx, func_80148358, 0xFFFFFFFFu, u32(base + p));
                    h = p, p = -1;
                    set_node_flags(rdram, marker, 0, 0x0004);
                }
            } else if ((b & (button::d_up | button::d_down)) != 0 && q >= 2 && h >= 0) {
                const std::int32_t d = (b & button::d_up) != 0 ? -1 : 1;
                std::int32_t next = h;
                // Places run 0 to q - 1 and then 5, and the gap between is jumped. While a member
                // is picked, its own place and the done place are passed over too: with q = 3, p =
                // 0 and h = 2, down tries 5, then 0, and settles on 1.
                for (std::int32_t tries = 0; tries < 6; ++tries) {
                    next += d;
                    next = next > 5 ? 0 : next < 0 ? (p >= 0 ? q - 1 : 5) : next;
                    if (next >= q && next < 5) {
                        next = d > 0 ? 5 : q - 1;
                    }
                    if (p >= 0 && (next == p || next == 5)) {
                        continue;
                    }
                    break;
                }
                // With two members and one picked, the search comes back to where it began, so
                // nothing changes and no sound is made.
                if (next != h) {
                    h = next;
                    request_sound(rdram, sound::value);
                }
            }
            set_group_field(rdram, n17, node::group_choice, g, h);
            set_group_field(rdram, n17, node::group_pick, g, p);
            // The pair halves show each group's choice: -1 when finished, 10 or 11 for the done
            // place of group 0 or 1, and otherwise the member number with the group's base.
            const std::int32_t field = h < 0 ? -1 : h == 5 ? 10 + s32(g) : base + h;
            (g == 0 ? set_first : set_second)(rdram, field);
        }
        // The screen moves on once both groups are finished. Node 0's state is set first because
        // command 1591, with m at 6, would otherwise take this as the first group's press and
        // stay. Both groups are then put back on the done place for a later return.
        if (group_field(rdram, n17, node::group_choice, 0) < 0 && group_field(rdram, n17, node::group_choice, 1) < 0) {
            call(rdram, ctx, func_8011E2BC, current_id(rdram), u32(c));
            set_node_u16(rdram, n0, node::state, 1);
            r = s32(call(rdram, ctx, func_80148498, 1591));
            set_group_field(rdram, n17, node::group_choice, 0, 5);
            set_group_field(rdram, n17, node::group_choice, 1, 5);
            set_node_flags(rdram, n8(rdram, 15), 0, 0x0004);
            set_node_flags(rdram, n8(rdram, 16), 0, 0x0004);
            request_sound(rdram, sound::confirm);
        }
        set_result32(ctx, u32(r));
        return;
    }
    if (k == member_action) {
        // Nodes 1 to 5 hold the first group and nodes 6 to 10 the second. The state of node 0
        // remembers which group is being worked on, and the done button reads it to find its way
        // back into the same list.
        const bool second_group = c >= 6;
        set_node_u16(rdram, n0, node::state, second_group ? 1 : 0);
        const std::int32_t lo = second_group ? 5 : 0;
        const std::int32_t hi =
            second_group ? lh(rdram, fesave::roster_member_count) + 4 : lh(rdram, frontend::shell::member_count) - 1;
        std::int32_t value = c - 1;
        if ((bits & (button::d_up | button::d_down)) == 0) {
            set_result32(ctx, 0xFFFFFFFFu);
            return;
        }
        value += (bits & button::d_up) != 0 ? -1 : 1;
        request_sound(rdram, sound::value);
        // Leaving either end of a group leads to that group's own button, 22 for the second and 20
        // for the first. With 4 members in the second group the range is 5 to 8.
        if (value < lo || value > hi) {
            set_first(rdram, -1);
            set_cursor(rdram, pairing_screen, second_group ? 22 : 20);
        } else {
            set_cursor(rdram, pairing_screen, value + 1);
            set_first(rdram, value);
        }
        set_result32(ctx, 8);
        return;
    }
    if (k == button_action && (bits & (button::d_up | button::d_down)) != 0) {
        if (node_u16(rdram, n, node::kind) == done_kind) {
            const bool second_group = node_u16(rdram, n0, node::state) != 0;
            const std::int32_t size =
                second_group ? lh(rdram, fesave::roster_member_count) : lh(rdram, frontend::shell::member_count);
            if (size >= 2) {
                const bool up = (bits & button::d_up) != 0;
                // Up enters at the group's last member and down at its first: for a second group
                // of 4 that is member 8 on node 9, or member 5 on node 6. A group of fewer than
                // two members has nothing to swap and is not entered.
                const std::int32_t value = second_group ? (up ? size + 4 : 5) : (up ? size - 1 : 0);
                set_cursor(rdram, pairing_screen, value + 1);
                set_first(rdram, value);
                request_sound(rdram, sound::value);
            }
        } else {
            const std::int32_t cur = current_pairing(rdram);
            const std::int32_t d = (bits & button::d_up) != 0 ? -1 : 1;
            std::int32_t at = cur;
            // The ten pairings form a ring, and those that lack a member are passed over. Ten
            // steps are one full turn, so from a valid index with no other pairing filled the
            // search ends where it began and nothing is changed. A start of -1 goes to 9 on up and
            // to 0 on down.
            for (std::int32_t tries = 0; tries < 10; ++tries) {
                at = at + d < 0 ? 9 : at + d > 9 ? 0 : at + d;
                if (pairing_first(rdram, at) >= 0 && pairing_second(rdram, at) >= 0) {
                    break;
                }
            }
            if (at != cur && at >= 0) {
                sw(rdram, setup::pairing_state + st::current, u32(at));
                take_pair_of(rdram, at);
                request_sound(rdram, sound::value);
            }
        }
        set_result32(ctx, 8);
        return;
    }
    set_result32(ctx, 0xFFFFFFFFu);
}

// Swap completion (a0, a1 members): their set-up entries exchanged, the first member made the
// pair's first, both nodes back at each other's saved places.
// @size 0x2E8
void func_80147E00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t i = s32(reg32(ctx->r4)), j = s32(reg32(ctx->r5));
    const std::uint32_t ni = n8(rdram, i + 1), nj = n8(rdram, j + 1);
    // The member numbers come from the low four bits of the kind, which the pick mark 0x0010 does
    // not touch, so they can be read before the marks are removed.
    const std::int32_t u = node_u16(rdram, ni, node::kind) & 0x0F, v = node_u16(rdram, nj, node::kind) & 0x0F;
    call(rdram, ctx, func_8011E1B4, u32(u), u32(v));
    // With func_8011BB50_s4 at 7, the member index map has to follow the exchange, or it would
    // still point at the old order.
    if (call(rdram, ctx, func_8011BB50_s4) == 7) {
        const std::uint8_t mu = lbu(rdram, fesave::member_index_map + u32(u));
        sb(rdram, fesave::member_index_map + u32(u), lbu(rdram, fesave::member_index_map + u32(v)));
        sb(rdram, fesave::member_index_map + u32(v), mu);
    }
    set_first(rdram, u);
    // On the group node the cursor stays on 17, and the choice inside the group follows the member
    // instead: u = 7 becomes choice 2 of group 1. Elsewhere the cursor itself goes to the member's
    // node.
    if (pairing_kind(rdram) == 2 && cursor(rdram) == 17) {
        const std::uint32_t n17 = n8(rdram, 17);
        if (u <= 4) {
            set_group_field(rdram, n17, node::group_choice, 0, u);
        } else {
            set_group_field(rdram, n17, node::group_choice, 1, u - 5);
        }
    } else {
        set_cursor(rdram, pairing_screen, u + 1);
    }
    // After the glide each node is put back on the place saved for it, so the nodes keep their
    // order on the screen while the members behind them have changed.
    move_node(rdram, ni, s32(lw(rdram, sw8::first_x)), s32(lw(rdram, sw8::first_y)));
    move_node(rdram, nj, s32(lw(rdram, sw8::second_x)), s32(lw(rdram, sw8::second_y)));
    for (const std::uint32_t nd : {ni, nj}) {
        if (nd == 0) {
            continue;
        }
        sh(rdram, nd + node::scale_base, 1024);
        call(rdram, ctx, func_8011A2E0, nd, 0);
        set_node_flags(rdram, nd, 0, 0x0008);
        sh(rdram, nd + node::kind, static_cast<std::uint16_t>(lhu(rdram, nd + node::kind) & ~0x0010u));
    }
    // The option bytes live in the nodes, so they are exchanged here to stay with their members.
    const std::int32_t oi = option(rdram, ni);
    set_option(rdram, ni, option(rdram, nj));
    set_option(rdram, nj, oi);
}

// Screen step of screen 8 (a0 button bits): a running swap animated and completed, else the
// pairing kind's handler. v0 = 8 or the handler's result.
// @size 0x380
void func_80147FD8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t bits = reg32(ctx->r4);
    std::int32_t f = s32(lw(rdram, sw8::frames_left));
    if (f != 0) {
        // The counter starts at 12 and is lowered before use, so the nodes are drawn between
        // places for f = 11 down to 1 and the twelfth step completes the swap.
        sw(rdram, sw8::frames_left, u32(--f));
        const std::int32_t a = s32(lw(rdram, sw8::first)), b = s32(lw(rdram, sw8::second));
        const std::uint32_t na = n8(rdram, a + 1), nb = n8(rdram, b + 1);
        set_first(rdram, node_u16(rdram, nb, node::kind) & 0x0F);
        if (f != 0) {
            const std::int32_t ax = s32(lw(rdram, sw8::first_x)), ay = s32(lw(rdram, sw8::first_y));
            const std::int32_t bx = s32(lw(rdram, sw8::second_x)), by = s32(lw(rdram, sw8::second_y));
            // Each node glides to the other's place as f falls. With ax = 100 and bx = 40, node a
            // is at 95 for f = 11, at 70 for f = 6 and at 45 for f = 1. Multiplying before the
            // division by 12 keeps the fraction that whole-number division would lose.
            move_node(rdram, na, bx + (ax - bx) * f / 12, by + (ay - by) * f / 12);
            move_node(rdram, nb, ax + (bx - ax) * f / 12, ay + (by - ay) * f / 12);
        } else {
            call(rdram, ctx, func_80147E00, u32(a), u32(b));
            if (cursor(rdram) == 17) {
                const std::uint32_t n17 = n8(rdram, 17);
                // Members above 4 belong to the second group. Its pick and marker are cleared so
                // that the pad can choose again; the other group's are left as they are.
                if (a > 4) {
                    set_group_field(rdram, n17, node::group_pick, 1, -1);
                    set_node_flags(rdram, n8(rdram, 16), 0, 0x0004);
                } else {
                    set_group_field(rdram, n17, node::group_pick, 0, -1);
                    set_node_flags(rdram, n8(rdram, 15), 0, 0x0004);
                }
            }
            // Both members go back to -1 after the completion has used them. Command 1088 reads a
            // negative first as nothing picked, so a value left here would turn the next pick into
            // a partner.
            sw(rdram, sw8::first, 0xFFFFFFFFu);
            sw(rdram, sw8::second, 0xFFFFFFFFu);
            open_button_row(rdram);
        }
        set_result32(ctx, 8);
        return;
    }
    std::int32_t r = handler(rdram, ctx, bits);
    // The same key is applied again until the cursor rests on a node that can hold it. A pass that
    // does not move the cursor ends the loop, and 24 passes are the limit, which also stops a
    // bracket column where two neighbouring closed nodes would send the cursor back and forth.
    for (std::int32_t passes = 0; passes < 24 && skipped(rdram, n8(rdram, cursor(rdram))); ++passes) {
        const std::int32_t before = cursor(rdram);
        r = handler(rdram, ctx, bits);
        if (cursor(rdram) == before) {
            break;
        }
    }
    set_result32(ctx, u32(r));
}

// Pick marking (a0: -1 unmark, 0 pick, 1 swap partner; a1 member): member a1's node enlarged or
// back to normal; a partner starts the 12-frame swap from both nodes' places. v0 = the node's
// member nibble.
// @size 0x140
void func_80148358(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t mode = s32(reg32(ctx->r4));
    const std::uint32_t nd = n8(rdram, s32(reg32(ctx->r5)) + 1);
    // Without a node no swap is started, since the frame counter is left as it was.
    if (nd == 0) {
        set_result32(ctx, 0);
        return;
    }
    if (mode < 0) {
        sh(rdram, nd + node::scale_base, 1024);
        call(rdram, ctx, func_8011A2E0, nd, 0);
        set_node_flags(rdram, nd, 0, 0x0008);
        sh(rdram, nd + node::kind, static_cast<std::uint16_t>(lhu(rdram, nd + node::kind) & 0xFFEFu));
    } else if (mode == 0) {
        sh(rdram, nd + node::scale_base, 1280);
        call(rdram, ctx, func_8011A2E0, nd, 1);
        // Bit 0x0008 is set for the first pick but not for the partner. It is cleared again on
        // cancel here, or for both nodes when the swap completes.
        set_node_flags(rdram, nd, 0x0008, 0);
        sh(rdram, nd + node::kind, static_cast<std::uint16_t>(lhu(rdram, nd + node::kind) | 0x0010u));
    } else {
        sh(rdram, nd + node::scale_base, 1280);
        call(rdram, ctx, func_8011A2E0, nd, 0xFFFFFFFFu);
        sh(rdram, nd + node::kind, static_cast<std::uint16_t>(lhu(rdram, nd + node::kind) | 0x0010u));
        // The places are saved as whole numbers for the glide. The first node's place is saved at
        // the same moment, so sw8::first must already hold the picked member.
        sw(rdram, sw8::second_x, u32(trunc_s32(lwf(rdram, nd + node::x))));
        sw(rdram, sw8::second_y, u32(trunc_s32(lwf(rdram, nd + node::y))));
        const std::uint32_t first_node = n8(rdram, s32(lw(rdram, sw8::first)) + 1);
        if (first_node != 0) {
            sw(rdram, sw8::first_x, u32(trunc_s32(lwf(rdram, first_node + node::x))));
            sw(rdram, sw8::first_y, u32(trunc_s32(lwf(rdram, first_node + node::y))));
            call(rdram, ctx, func_8011A2E0, first_node, 0);
        }
        // A counter other than 0 is what makes the screen step run the animation in place of the
        // input handler, so from the next step on the keys wait until the swap is over.
        sw(rdram, sw8::frames_left, 12);
        swf(rdram, sw8::blend, 0.0f);
    }
    set_result32(ctx, lhu(rdram, nd + node::kind) & 0x000Fu);
}
