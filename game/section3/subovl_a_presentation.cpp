// Sub-overlay A's presentation routines: the entries at vrams that sub-overlay B uses for
// routines the shell calls through the lookup.
#include "subovl_a_internal.h"

#include "tvn2/game_functions.h"

using namespace tvn2::subovl_a::detail;

// Entry into the middle of the presentation step: no inputs of its own; ends the program.
// @size 0xF0
void func_8011D980_s3(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    entered_mid_routine("func_8011D980");
}

// Entry into the body of the easing step: no inputs of its own; ends the program.
// @size 0x148
void func_8011DAA8_s3(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    entered_mid_routine("func_8011DAA8");
}

// Entry into the tail of the easing step: no inputs of its own; ends the program.
// @size 0x90
void func_8011DB60_s3(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    entered_mid_routine("func_8011DB60");
}
