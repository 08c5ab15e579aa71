// Resetting the whole input layer to its start-up state.
#include "quorixinput/input_state.h"
#include "internal.h"

namespace quorixinput {

void reset_input_state() {
    detail::reset_scan();
    detail::reset_pump();
    detail::reset_players();
    detail::reset_registry();
    detail::reset_rumble();
    detail::reset_associations();
    detail::reset_profiles();
    detail::reset_defaults();
}

} // namespace quorixinput
