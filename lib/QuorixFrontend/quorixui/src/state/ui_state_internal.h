// The UI state shared by the frame loop and the menu input routing. Everything here is guarded by the
// UI mutex and used on the presentation thread (or by callers holding the mutex).
#pragma once

#include "quorixui/render_hooks.h"
#include "quorixui/ui_event_listeners.h"
#include "quorixui/ui_state.h"

#include <memory>
#include <mutex>
#include <vector>

namespace trellis {
class Context;
class ElementDocument;
} // namespace trellis

namespace quorixui {

// The engine's system interface bound to the program window: the window the engine's input scaling and
// text input belong to.
class SdlSystemInterface {
public:
    explicit SdlSystemInterface(SDL_Window* window) : window_(window) {}
    SDL_Window* window() const { return window_; }

private:
    SDL_Window* window_;
};

struct ShownContext {
    ContextId id;
    trellis::ElementDocument* document;
};

struct UiState {
    bool mode_changed = false;
    std::vector<ShownContext> shown_contexts; // bottom to top
    bool mode_known = false;
    bool mouse_active = false;
    bool controller_active = false;
    bool axis_held[2] = {false, false}; // left stick X, Y past the press threshold
    int last_mouse_x = 0;
    int last_mouse_y = 0;
    std::unique_ptr<SdlSystemInterface> system_interface;
    std::unique_ptr<UiRenderer> render_interface;
    trellis::Context* context = nullptr;
    UiEventListenerInstancer event_instancer;
};

// The UI renderer over the render hardware interface; null when it cannot be made.
std::unique_ptr<UiRenderer> make_default_ui_renderer(facet::RenderInterface* interface, facet::RenderDevice* device);

namespace detail {
std::recursive_mutex& ui_mutex();
// The UI state; null before init_ui and after shutdown_ui. Read under the UI mutex.
UiState* ui_state();
// The topmost shown context that takes the mouse, or -1. Under the UI mutex.
ContextId topmost_mouse_context(const UiState& state);
// The menu-input step of a frame: routing of the queued events, the repeat, the controller flag, the
// input mode and the focus. Under the UI mutex, with a UI state.
void route_menu_input(UiState& state);
// Forgets the input mode and repeat state (a new UI state).
void reset_menu_input();
} // namespace detail

} // namespace quorixui
