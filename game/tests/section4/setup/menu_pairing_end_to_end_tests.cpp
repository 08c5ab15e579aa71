// The headless pairing run on the real screen logic and command dispatcher (menu_run_fixture.h):
// two members of screen 8 swapped by the pads and the first pairing confirmed or simulated.
#include "support/menu_run_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2_test::menu_run;

// A on 1564: the copy-outs run and the pairing's match is decided (the slots this set-up fills
// hold no controller-driven entrant, so it is simulated rather than played).
TEST_F(PairingRun, PadsSwapTwoMembersAndConfirmThePairing) {
    ASSERT_NO_FATAL_FAILURE(swap_and_reach_the_confirm_button());
    mark_copy_outs();
    write_u32(tvn2::play::match::result_flags, 0);
    frame(button::a);
    expect_copy_outs_ran();
    EXPECT_NE(read_u32(tvn2::play::match::result_flags), 0u);
    EXPECT_EQ(read_u32(tvn2::play::match_rule_word) & 0x80000u, 0u); // not sent to screen 18 to be played
}

// With computer entrants only the match is simulated: screen 8 stays and the simulated outcome's
// number is the state.
TEST_F(PairingRun, ASimulatedMatchKeepsTheScreenAndTakesItsOutcome) {
    ASSERT_NO_FATAL_FAILURE(swap_and_reach_the_confirm_button());
    write_u32(tvn2::play::match::result_flags, 0);
    mark_copy_outs();
    frame(button::a);
    expect_copy_outs_ran();
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 8u);
    const std::uint32_t outcome = read_u32(tvn2::play::match::result_flags);
    EXPECT_TRUE((outcome & 0x300u) != 0 || (outcome & 0x800u) != 0) << std::hex << outcome; // two sides
    EXPECT_EQ(read_u32(tvn2::menu::post_match_flag), v0(func_8014E994));                    // the state number
    EXPECT_EQ(read_u32(tvn2::play::match_rule_word) & 0x80000u, 0u);
}

} // namespace
