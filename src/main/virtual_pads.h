// The virtual pads (JTN_VPADS=<count>): up to four SDL virtual game controllers, each
// pressing one button on a timer, for runs that need pads present without a player.
#pragma once

#include <cstdint>

// Virtual pads to attach (JTN_VPADS): the decimal value clamped to 0-4; 0 when absent.
int virtual_pad_count(const char* value);

// Whether virtual pad `index` holds its button down at SDL tick `ticks` (500 ms of every 2 s,
// the pads 250 ms apart).
bool virtual_pad_pressed(std::uint32_t ticks, int index);

// Attaches the pads that JTN_VPADS asks for at the first call, then sets each one's button by
// virtual_pad_pressed at the current SDL tick. Main thread, once SDL's joystick subsystem runs.
void step_virtual_pads();
