// The play tests' own set-up beside the overlay's constants (tvn2_cartridge_data/play_data.h): a
// small synthetic AnimationTable behind the main segment's two pointer words, the actor slots'
// defaults, the reach probe's pose and a model update without character models.
#pragma once

#include "guestos/guest_context.h"
#include "tvn2_cartridge_data/play_data.h"

#include <array>
#include <cstdint>

namespace tvn2_testing {

// One animation of the synthetic table.
struct AnimationEntry {
    std::int16_t id = 6800;
    std::uint32_t turn = 0; // 0..4092, multiple of 4
    std::uint8_t length = 10;
    bool loops = false;
    std::uint8_t height_class = 0;      // 0..15
    std::uint8_t posture = 0;           // 0..63
    std::array<std::uint8_t, 36> raw{}; // further record bytes (R[0] low nibble, R[1] bit 7 are set from above)
};

// The synthetic AnimationTable: entries at `entries`, records at `records` (places of the
// fixture's own, in memory the game keeps no data in), ids 6800 upward; each add also points the
// main segment's two pointer words at them. A run on the runtime puts the table where the game's
// heap and frame buffers are not.
class AnimationTableBuilder {
public:
    static constexpr std::uint32_t entries = 0x80300000u;
    static constexpr std::uint32_t records = 0x80308000u;
    explicit AnimationTableBuilder(std::uint8_t* rdram, std::uint32_t entries_at = entries,
                                   std::uint32_t records_at = records);
    void add(const AnimationEntry& anim);

private:
    std::uint8_t* rdram_;
    std::uint32_t entries_, records_;
};

// ActorSlot k in use with its slot words (facing k ^ 1, no holder or links), no animation, and
// its pose block and ParticipantProfile.
void put_actor_slot_defaults(std::uint8_t* rdram, std::uint32_t k);

// Puts the probe list's plain entry and every engine animation stream on probe_pose_animation at
// frame 0, so that the pose update reads no animation file.
void put_reach_probe_pose(std::uint8_t* rdram);

// The engine's model update (vram tvn2::play::routine::update_model) without character models:
// every joint 1-19 of slot a0's model skeleton, and its pose position, stands at the placement a3,
// so the participant update takes the participant's position as each of its joint points.
void pose_at_placement(std::uint8_t* rdram, GuestContext* ctx);

} // namespace tvn2_testing
