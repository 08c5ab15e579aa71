// The SDL event pump of the main thread: controller hot-plug, motion sensors, mouse motion
// and wheel, dropped files, quit requests, full-screen toggling, the binding scan and player
// assignment; everything else goes to the UI's event queue. Main thread only.
#pragma once

#include <SDL.h>

namespace quorixinput {

// Drains SDL's queue through handle_event, then updates the mouse capture. After a quit
// request made before the game started, later calls pump nothing.
void handle_events();
// One event; true only when the pump must stop (quit before the game started).
bool handle_event(void* context, SDL_Event* event);
// Passes the event to the UI unless input capture is active or a scan ended in this pump.
void forward_event_to_ui(const SDL_Event& event);
// A player assignment waits for players, or a binding scan runs.
bool is_input_capture_active();

} // namespace quorixinput
