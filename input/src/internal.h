// Per-module resets behind reset_input_state, and helpers shared between the layer's modules.
#pragma once

namespace quorixinput::detail {

void reset_profiles();
void reset_defaults();
void reset_associations();
void reset_registry();
void reset_players();
void reset_scan();
void reset_pump();
void reset_rumble();

void create_sp_profiles();

} // namespace quorixinput::detail

#include "quorixinput/profiles.h"

#include <mutex>
#include <vector>

namespace quorixinput::detail {

// Guards the controller registry, the connected list and both player tables. It is a leaf:
// nothing else is locked while it is held.
std::mutex& device_mutex();

} // namespace quorixinput::detail
