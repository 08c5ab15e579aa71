// The HUD meter check on synthetic report seconds: the computer's bar drawn at rest, then below it
// after a strike, passes; a bar that never leaves 50 (the image whose strikes moved no meter 2), a
// hidden HUD, or a panel not yet drawn (0) does not; a new stage starts afresh.
#include "hud_meters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using whole_program::HudMetersMove;
using whole_program::Second;

Second second(std::uint64_t index, const std::string& shown, const std::string& meters) {
    Second s;
    s.index = index;
    s.words["hud_shown"] = shown;
    s.words["hud_meters"] = meters;
    return s;
}

TEST(HudMetersMove, PassesOnlyWhenTheStruckParticipantsBarLeavesItsRestWhileShown) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> seconds; // hud_shown, hud_meters
        bool moved;
    };
    const Case cases[] = {
        {"struck", {{"0x0001", "0x3232"}, {"0x0001", "0x362C"}}, true},
        {"never moves", {{"0x0001", "0x3232"}, {"0x0001", "0x3232"}, {"0x0001", "0x3232"}}, false},
        {"hidden", {{"0x0001", "0x3232"}, {"0x0000", "0x362C"}}, false},
        {"not drawn yet", {{"0x0001", "0x3232"}, {"0x0001", "0x3200"}}, false},
        {"no rest seen first", {{"0x0001", "0x362C"}}, false},
        {"only the striker's rises", {{"0x0001", "0x3232"}, {"0x0001", "0x3632"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudMetersMove check;
        const Second start = second(7, "0x0000", "0x0000");
        bool result = false;
        std::uint64_t i = 7;
        for (const auto& [shown, meters] : c.seconds) {
            result = check(second(++i, shown, meters), start);
        }
        EXPECT_EQ(result, c.moved);
    }
}

TEST(HudMetersMove, ANewStageForgetsWhatTheLastOneSaw) {
    HudMetersMove check;
    const Second first = second(1, "0x0000", "0x0000");
    EXPECT_FALSE(check(second(2, "0x0001", "0x3232"), first));
    EXPECT_TRUE(check(second(3, "0x0001", "0x362C"), first));
    const Second next = second(10, "0x0000", "0x0000");
    EXPECT_FALSE(check(second(11, "0x0001", "0x362C"), next)) << "no rest seen in this stage";
}

} // namespace
