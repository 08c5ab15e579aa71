// The computer opponents' decision data of the synthetic cartridge and the headless computer match.
#include "tvn2_cartridge_data/computer_match_data.h"

#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/ai_presses.h"
#include "tvn2/play/ai_stances.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_cartridge_data/play_data.h"

#include <initializer_list>

namespace tvn2_testing {

using namespace tvn2;
using namespace tvn2::play;

std::span<const PickList> computer_pick_lists() {
    namespace st = ai::stances;
    namespace cr = ai::close_range;
    namespace sn = ai::situation;
    namespace fr = ai::far_range;
    static constexpr PickList lists[] = {
        {st::general_list, 3},
        {cr::list_close, 6},
        {cr::list_far, 4},
        {cr::list_guard, 4},
        {cr::list_meter, 2},
        {ai::sectors::turn_list, 3},
        {st::low::tail_list, 3},
        {st::middle::high_list, 2},
        {st::middle::close_list, 3},
        {st::middle::meter_list, 5},
        {ai::sectors::approach_list, 2},
        {st::high::fail_list, 5},
        {st::high::near_list, 2},
        {st::mode4::close_list, 3},
        {sn::s11_lists[0], 5},
        {sn::s11_lists[1], 7},
        {sn::s11_lists[2], 7},
        {sn::s11_lists[3], 3},
        {sn::s11_lists[4], 3},
        {sn::s11_lists[5], 3},
        {sn::s8_list_a, 4},
        {sn::s8_list_b, 5},
        {sn::s17_list_a, 2},
        {sn::s17_list_b, 2},
        {sn::s18_list_a, 2},
        {sn::s18_list_b, 2},
        {sn::s25_list_rule, 3},
        {sn::s25_list_styled, 2},
        {sn::s25_list_far, 3},
        {sn::s25_list_near, 3},
        {fr::list_near, 2},
        {fr::list_styled, 4},
        {fr::list_low, 2},
        {fr::list_far, 2},
        {fr::list_other, 4},
        {fr::list_close, 3},
        {ai::sectors::sister_list, 3},
    };
    return lists;
}

void put_computer_decision_data(std::uint8_t* rdram, std::mt19937& draw) {
    for (std::uint32_t level = 0; level < 5; ++level) {
        sw(rdram, ai::skill_by_level + 4 * level, 200 + 150 * level);
    }
    // Every halfword a command id drawn from the whole table, so that each 6-byte list entry,
    // wherever a list starts, names a command of the table with a threshold below its size.
    std::uniform_int_distribution<int> command(0, ai::command_count - 1);
    for (std::uint32_t a = ai::stances::low::press_chances; a < ai::command_table; a += 2) {
        sh(rdram, a, static_cast<std::uint16_t>(command(draw)));
    }
    sdf(rdram, match::difference_scale, 2.0);
    // The slot step's two reaction lists (an opponent in action 27, 28 or 49), outside the fill:
    // cumulative per-mille thresholds ending in an end entry, so that a pick never walks on into
    // the watchdog's per-slot words after them. The reactions close in (50), strike (35) or grapple
    // (51); the second list also steps back (62).
    struct Reaction {
        std::int16_t threshold;
        std::uint16_t command;
    };
    const auto put_reactions = [rdram](std::uint32_t list, std::initializer_list<Reaction> entries) {
        std::uint32_t e = list;
        for (const Reaction& r : entries) {
            sh(rdram, e, static_cast<std::uint16_t>(r.threshold));
            sh(rdram, e + 2, r.command);
            sh(rdram, e + 4, 0); // no command flags
            e += 6;
        }
    };
    put_reactions(ai::pick_list_two, {{333, 50}, {666, 35}, {-1, 51}});
    put_reactions(ai::pick_list_other, {{250, 50}, {500, 35}, {750, 51}, {-1, 62}});
    // Every other pick list a decider walks (computer_pick_lists): the thresholds rising in even
    // steps over the draws 0-999, the last entry the end entry, each entry's command drawn from
    // the whole table (no command flags). The fill above carries no end entry, and a draw above
    // its thresholds (command ids, below 136) walked on through the lists after it.
    for (const PickList& list : computer_pick_lists()) {
        for (std::uint32_t e = 0; e < list.entries; ++e) {
            const std::uint32_t at = list.at + 6 * e;
            const bool last = e + 1 == list.entries;
            sh(rdram, at, last ? 0xFFFFu : static_cast<std::uint16_t>(1000 * (e + 1) / list.entries - 1));
            sh(rdram, at + 2, static_cast<std::uint16_t>(command(draw)));
            sh(rdram, at + 4, 0);
        }
    }
    // The weighted button table of the situation-38 hold and the timed responses (8-byte entries
    // {s32 threshold, u16 buttons}): its end entry first, so that a draw holds no buttons.
    sw(rdram, ai::button_table, 0xFFFFFFFFu);
    // The 8-direction tables the command handlers walk by: direction index k (the heading from
    // one point to another, k covering 512k +- 256 of the 4096-unit turn, 0 toward +z, 2 toward
    // +x) gives the D-pad bits that walk that way (the walking step moves up along +z, right along
    // +x, down along -z, left along -x) and its heading, a canonical angle in -2048..2047. Without
    // them every handler that walks toward, away from or past the opponent holds no direction, and
    // computer participants never close in.
    static constexpr std::uint16_t buttons[8] = {0x0800, 0x0900, 0x0100, 0x0500, 0x0400, 0x0600, 0x0200, 0x0A00};
    for (std::uint32_t k = 0; k < 8; ++k) {
        sh(rdram, ai::direction_buttons + 2 * k, buttons[k]);
        const auto angle = static_cast<std::int32_t>(512 * k) - (k >= 4 ? 4096 : 0);
        sw(rdram, ai::direction_angles + 4 * k, static_cast<std::uint32_t>(angle));
    }
    // The direction bits of each ring side 0-3 (side 0 at z = +265, 1 at x = +265, 2 at z = -265,
    // 3 at x = -265): the D-pad bits that walk toward that side, which are also the bits the
    // motion step reports for a body held back at that side's limit. The walks to a side hold
    // them and arrive on those bits; the standing steps, the swap and the ring-side moves test a
    // held direction toward a side against them; the computer presses them to go to a side.
    static constexpr std::uint16_t side_buttons[4] = {0x0800, 0x0100, 0x0400, 0x0200};
    // The main-direction buttons of each side 0-3: the bits from that side toward the centre,
    // which the motion step reports for a body held back on the ring side's inner line and for
    // one standing on that side's floor (put_ring_zones). Held there with C-up they start the zone
    // return (120), with A a strike at one in the ring (128). The computer holds them to run across
    // the ring away from a side and rebound (the rebound strikes, the run at one outside), to back
    // away from a side for room, and on the ring side toward one in the ring.
    for (std::uint32_t side = 0; side < 4; ++side) {
        sh(rdram, tvn2::play::zone_buttons + 2 * side, side_buttons[side]);
        sh(rdram, ai::main_buttons + 2 * side, toward_centre_bits[side]);
    }
    // The range the deciders tell near from far: 150, a little beyond the 120 at which the approach
    // stops, so that a participant that has closed in is near and chooses a close attack, and the
    // closing in from afar waits until the two are farther apart than that.
    constexpr double near_range = 150.0;
    sdf(rdram, ai::close_range::near, near_range);
    sdf(rdram, ai::far_range::first, near_range);
    // The close attack chooser's chance of a direct attack: the factor by the participant's rating
    // byte (0-4; the same in matches for points) times its skill (200-800), at scale 1.0, so that
    // one with the lowest rating and skill attacks directly one time in twenty and one with the
    // highest more than half the time; the other choices (the guard, the grapple, the step back)
    // keep the rest. Its adjustments for the meter states, the paired reaction, the postures and
    // facing are 1.0: the synthetic participants differ only by skill and rating (0.25, 0.3496,
    // 0.4492, 0.5469, 0.6992).
    static constexpr float attack_factors[5] = {0.25f, 0.349609375f, 0.44921875f, 0.546875f, 0.69921875f};
    for (std::uint32_t b = 0; b < 5; ++b) {
        swf(rdram, ai::close_range::attack_factors + 4 * b, attack_factors[b]);
        swf(rdram, ai::close_range::attack_factors_rule + 4 * b, attack_factors[b]);
    }
    for (std::uint32_t at = ai::close_range::attack_scale; at <= ai::close_range::attack_scale + 0x30; at += 8) {
        sdf(rdram, at, 1.0);
    }
    // The holder's press lists of a hold from behind (situation 13 with seize flag bit 7, with and
    // without the long-hold bit 2), the hold that the lock starts: {s16 move key, u16 buttons}.
    // L (0x20) asks the follow-up selection for the carry from behind (the pair 136/137) and R
    // (0x10) lets go at once; the key is move 0, which is neither a key move nor favoured, so the
    // entry is drawn: the holder carries three times in four. Without them the lists are cleared,
    // the holder presses nothing and every hold runs out.
    static constexpr std::uint16_t from_behind_presses[4] = {0x0020, 0x0020, 0x0010, 0x0020};
    for (const ai::button_list::KeyList& list : {ai::button_list::bit7, ai::button_list::bit7_bit2}) {
        for (std::uint32_t e = 0; e < list.count; ++e) {
            sh(rdram, list.at + 4 * e, 0);
            sh(rdram, list.at + 4 * e + 2, from_behind_presses[e % 4]);
        }
    }
}

} // namespace tvn2_testing
