// Menu input: the queue of SDL events for the UI, the input modes (mouse or keyboard/controller), and the
// search for the element to focus when keyboard or controller input arrives. The routing itself runs in
// draw_ui: controller buttons and the left stick become menu keys, with repeat after 500 ms and then
// every 50 ms on the platform's monotonic clock.
#pragma once

// The events are SDL's, as the input layer forwards them; only the implementation includes SDL.
union SDL_Event;

namespace trellis {
class Element;
}

namespace quorixinput {
struct InputHostHooks;
}

namespace quorixui {

// Copies the event into the UI's queue (1024 events before it grows). Any thread; never blocks; the
// event is dropped when the queue cannot allocate.
void queue_event(const SDL_Event& event);
// Whether the UI is in mouse input mode. Any thread.
bool is_mouse_input_active();
// Switches to mouse mode; on a change outside controller navigation, blurs the focused element of the
// topmost context that takes the mouse. Presentation thread or under the UI mutex.
void activate_mouse_input();
// Whether the latest input that counted came from a controller. False without a UI state.
bool is_controller_navigation_active();
// Fills in the input layer's hooks that the UI serves: whether a shown context takes input, the mouse
// mode and its switch, the event queue, and the closing of the assign-players modal.
void set_ui_input_hooks(quorixinput::InputHostHooks& hooks);
// From `start` through the focusable elements in forward order: the first with the "autofocus"
// attribute (`start` tested first); the first focusable one when the walk comes round without one;
// null for a null start or when nothing can take focus.
trellis::Element* find_autofocus_element(trellis::Element* start);

} // namespace quorixui
