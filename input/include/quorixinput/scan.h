// The binding scan behind rebinding a control on the controls page: the event pump feeds the
// next suitable key, button or axis into it and the scan writes that binding into the
// scanning player's profile. The state is locked; the pump (main thread) and the controls page
// (present thread) may both call these.
#pragma once

#include "quorixinput/game_input.h"
#include "quorixinput/profiles.h"

namespace quorixinput {

void start_scanning_input(int player, GameInput input, int binding_index, DeviceType device);
// Ends the scan without a binding; the finished flag stays set until the pump clears it.
void stop_scanning_input();
// Writes `field` into the scanning player's profile of the scan's device type (nothing when
// the player has none), then ends the scan like stop_scanning_input.
void set_scanned_input(InputField field);
bool is_scanning_input();
GameInput get_scanning_input();
DeviceType get_scanning_device_type();
int get_scanning_player();
// Whether a controller event of this joystick instance feeds the scan.
bool scan_accepts_controller(int instance_id);
bool is_scan_finished();
void clear_scan_finished();

} // namespace quorixinput
