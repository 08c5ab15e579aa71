// Sub-overlay A's overlay items of the scene sequence: the entry at the vram that sub-overlay B
// uses for a routine the shell calls through the lookup.
#include "subovl_a_internal.h"

#include "tvn2/game_functions.h"

using namespace tvn2::subovl_a::detail;

// Entry into the middle of the overlay item drawer: no inputs of its own; ends the program.
// @size 0x41C
void func_8011BB50_s3(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    entered_mid_routine("func_8011BB50");
}
