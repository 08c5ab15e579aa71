// The UI state and its frame loop: the render hooks (init_ui, draw_ui, shutdown_ui), the shown-context
// list, images from bytes, and the services of later UI parts the frame loop calls through a seam.
//
// Sections: hooks of later UI parts; window; render hooks; shown contexts; images.
//
// Threads: the hooks run on the renderer's presentation thread. Show, hide and the queries may be called
// from any thread (they take the UI mutex, closing the caller's open context around it). Every other
// change to the element tree made off the presentation thread goes through queue_ui_task, which draw_ui
// drains under the UI mutex before it routes input and renders.
// Lock order: the UI mutex, then the context registry's mutex, then a context's own mutex.
#pragma once

#include "quorixui/ids.h"
#include "quorixui/render_hooks.h"

#include <string>
#include <vector>

struct SDL_Window;

namespace quorixui {

// ---- Hooks of later UI parts ----
// Services of the launcher, the prompt, the assign-players and config modals, the general settings and
// the runtime. A null member stands for "nothing": no context, false, no action.
struct UiFrontendHooks {
    // Context creation, called by init_ui_contexts in this order.
    void (*init_launcher_menu)() = nullptr;
    void (*init_prompt_context)() = nullptr;
    void (*init_assign_players_modal)() = nullptr;
    void (*init_config_modal)() = nullptr;
    // The launcher's context and its per-frame callback.
    ContextId (*get_launcher_context_id)() = nullptr;
    void (*run_launcher_update_callback)() = nullptr;
    // The config modal's context, and opening the modal (Escape or the menu button in game).
    ContextId (*get_config_modal_context)() = nullptr;
    void (*open_config_modal)() = nullptr;
    // General options "debug_mode" and "background_input_mode" (On: true).
    bool (*debug_mode)() = nullptr;
    bool (*background_input_mode)() = nullptr;
    // The runtime's game start flag.
    bool (*is_game_started)() = nullptr;
};
// Installs a copy of `hooks`. Call before init_ui.
void set_frontend_hooks(const UiFrontendHooks& hooks);
const UiFrontendHooks& frontend_hooks();

// ---- Window ----
// The program window the engine's system interface binds to and whose pixel size the context starts at
// (not owned). Set before init_ui; null leaves a 1280 x 960 context without a window.
void set_ui_window(SDL_Window* window);
SDL_Window* get_ui_window();

// ---- Render hooks (presentation thread) ----
// Creates the UI state, replacing any previous one, then init_ui_contexts. Throws std::runtime_error when
// the UI's renderer cannot be made or no primary font was registered.
void init_ui(facet::RenderInterface* interface, facet::RenderDevice* device);
// One frame into `framebuffer` (its size is the frame's); does nothing but the input hint without a UI state.
void draw_ui(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer);
// Destroys every context, shuts the engine down and deletes the UI state.
void shutdown_ui();
// Loads the base styles ("quorix.rcss"), then creates the launcher, the prompt context, the
// assign-players modal and the config modal, in that order.
void init_ui_contexts();
// Whether the UI state exists.
bool is_ui_initialized();

// ---- Shown contexts (any thread) ----
// Appends the context to the shown list (an error box when already shown; it is then listed twice),
// brings its document to the front and shows it, and focuses its autofocus element outside mouse mode.
void show_context(ContextId id);
// Removes every entry of the context (an error box when it was not shown) and hides its document; when it
// was the topmost context, focus moves to the new topmost context.
void hide_context(ContextId id);
bool is_context_shown(ContextId id);
void hide_all_contexts();
// Whether a shown context takes input (the input layer then withholds the game's input).
bool is_context_taking_input();
// The shown contexts, bottom to top (a copy).
std::vector<ContextId> get_shown_contexts();

// ---- Images (after init_ui) ----
// Hands an encoded image to the UI renderer's upload queue under `source`; the newest bytes under a name
// win. Does nothing before init_ui.
void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes);
// Releases the engine's textures of `source` so that the next use loads it again; true when any was.
bool release_image(const std::string& source);

} // namespace quorixui
