// The HUD's meter check (hud_meters.h).
#include "hud_meters.h"

namespace whole_program {

bool HudMetersMove::operator()(const Second& now, const Second& start) {
    if (start.index != stage_start_) {
        *this = HudMetersMove{};
        stage_start_ = start.index;
    }
    const std::optional<std::uint32_t> shown = now.word("hud_shown"), meters = now.word("hud_meters");
    // A second with hidden panels or a missing word keeps the earlier answer.
    if (!shown || *shown != 1 || !meters) {
        return moved_;
    }
    const std::uint32_t computer = *meters & 0xFFu;
    if (computer == hud_resting_meter) {
        resting_seen_ = true;
    } else if (resting_seen_ && computer < hud_resting_meter && computer != 0) {
        // With 50 drawn earlier in the stage, a low byte of 45 latches true until `start.index`
        // changes; 0 or 55 leaves the state as it was.
        moved_ = true;
    }
    return moved_;
}

} // namespace whole_program
