// The play tests' synthetic AnimationTable, actor slot defaults, reach probe pose and model
// update (tests/support).
#include "tvn2_testing/play_data.h"

#include "tvn2/engine.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/scene.h"
#include "tvn2/slot_display.h"

namespace tvn2_testing {

using namespace tvn2;
using namespace tvn2::play;

AnimationTableBuilder::AnimationTableBuilder(std::uint8_t* rdram, std::uint32_t entries_at, std::uint32_t records_at)
    : rdram_(rdram), entries_(entries_at), records_(records_at) {}

// The id must be at least first_recorded_animation, because the index is unsigned and a lower id
// would wrap to a far address. Both table pointers are written on each call, so the builder used
// last is the one the game sees.
void AnimationTableBuilder::add(const AnimationEntry& anim) {
    sw(rdram_, tvn2::animation_table_pointer, entries_);
    sw(rdram_, tvn2::animation_info_pointer, records_);
    const auto index = static_cast<std::uint32_t>(anim.id - first_recorded_animation);
    const std::uint32_t entry = entries_ + 4 * index;
    // Posture goes above the low ten bits, which hold the turn in units of four: posture 2 and
    // turn 180 give 0x082D. A turn that is not a multiple of four loses its remainder.
    sh(rdram_, entry, static_cast<std::uint16_t>((anim.posture << 10) | ((anim.turn / 4) & 0x3FFu)));
    sh(rdram_, entry + 2, anim.length);
    // The named fields replace only their own bits in a copy of the raw record: raw byte 0x35 with
    // height class 2 becomes 0x32. The loop flag likewise takes just the top bit of byte 1.
    std::array<std::uint8_t, 36> r = anim.raw;
    r[0] = static_cast<std::uint8_t>((r[0] & 0xF0u) | (anim.height_class & 0x0Fu));
    r[1] = static_cast<std::uint8_t>((r[1] & 0x7Fu) | (anim.loops ? 0x80u : 0u));
    for (std::uint32_t i = 0; i < r.size(); ++i) {
        sb(rdram_, records_ + 36 * index + i, r[i]);
    }
}

void put_actor_slot_defaults(std::uint8_t* rdram, std::uint32_t k) {
    namespace sf = tvn2::play::slot_field;
    const RecordAt<ActorSlot> s = tvn2::play::actor_slot(k);
    sh(rdram, s + sf::slot_number, static_cast<std::uint16_t>(k));
    sh(rdram, s + sf::in_use, 0);
    sw(rdram, s + sf::holder, 0xFFFFFFFFu);
    // Flipping the lowest bit makes slots 0 and 1 face each other, and likewise 2 and 3.
    sw(rdram, s + sf::faced, k ^ 1u);
    // A slot that is its own mate has no partner, whereas the holder and link words use 0xFFFFFFFF
    // for none.
    sw(rdram, s + sf::pair_mate, k);
    sw(rdram, s + sf::link_first, 0xFFFFFFFFu);
    sw(rdram, s + sf::link_second, 0xFFFFFFFFu);
    sh(rdram, s + sf::animation, 0xFFFF);
    sw(rdram, s + sf::pose_array, tvn2::play::pose_blocks + tvn2::play::pose_block_size * k);
    sw(rdram, s + sf::profile, tvn2::play::participant_profile(k).address());
    sw(rdram, s + sf::tally_ring,
       match::tally_rings + match::tally_ring_size * k); // as the participant reset leaves it
}

// Entry 14 of the halfword move table names the probe animation, and all four animation streams
// are set to it at frame 0, so the table and the streams agree on the pose.
void put_reach_probe_pose(std::uint8_t* rdram) {
    sh(rdram, reach_probe_moves + 2 * 14, static_cast<std::uint16_t>(probe_pose_animation));
    for (std::uint32_t k = 0; k < 4; ++k) {
        sh(rdram, animation_stream(k) + anim_stream::id, static_cast<std::uint16_t>(probe_pose_animation));
        sh(rdram, animation_stream(k) + anim_stream::frame, 0);
    }
}

// Places joints 1 to 19 of skeleton a0 at the three-word position a3 points to, writing it at both
// +0 and +0x18 of each joint. Joint 0 is left alone. The words are copied as raw bits, so the
// floats pass through unchanged, and the mask keeps the skeleton index within 0 to 3.
void pose_at_placement(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = static_cast<std::uint32_t>(ctx->r4) & 3u;
    const auto at = static_cast<std::uint32_t>(ctx->r7);
    for (std::uint32_t j = 1; j < 20; ++j) {
        const std::uint32_t bone = skeletons + skeleton_size * k + skeleton_joint_size * j;
        for (std::uint32_t w = 0; w < 12; w += 4) {
            sw(rdram, bone + w, lw(rdram, at + w));
            sw(rdram, bone + 0x18 + w, lw(rdram, at + w));
        }
    }
}

} // namespace tvn2_testing
