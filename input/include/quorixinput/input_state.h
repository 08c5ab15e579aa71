// Resetting the whole input layer.
#pragma once

namespace quorixinput {

// Returns the layer to its start-up state: profiles, player choices, defaults (built-in again
// and unlocked), controller associations and parked controllers, players, registry (open
// controllers are closed), rumble, motion and mouse accumulators, scan state and pump flags.
// For a second start and for tests; no other thread may use the layer meanwhile.
void reset_input_state();

} // namespace quorixinput
