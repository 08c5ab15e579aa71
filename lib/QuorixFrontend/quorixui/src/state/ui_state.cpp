// The UI state and the frame loop: engine start-up on the program window, the per-frame work of the draw
// hook, the shown-context list, images from bytes and the engine's shut-down.
#include "state/ui_state_internal.h"

#include "quorixui/basic_elements.h"
#include "quorixui/program_config.h"
#include "quorixui/theme.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_tasks.h"

#include "facet/render_interface.h"
#include "guestos/errors.h"
#include "trellis/trellis.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace quorixui {
namespace {

// Starts the UI engine, keeps the ordered list of shown contexts, draws one frame per call and
// takes the engine down again. init_ui builds a UiState through create_state and then runs the
// init hooks; each draw_ui runs queued tasks, launcher upkeep, menu input, context updates and
// rendering, in that order. The state pointer is guarded by one recursive mutex, since functions
// that hold it call others that lock it again. The window, the renderer factory, the init hooks
// and the primary font have to be set before init_ui, which reads them.
UiFrontendHooks hooks;
SDL_Window* ui_window = nullptr;
std::unique_ptr<UiState> state;
UiRendererFactory renderer_factory = nullptr;

// Written by draw_ui only (the presentation thread).
int last_width = 0;
// Both sizes return to 0 in init_ui, so a new engine context gets the real size on its first drawn
// frame.
int last_height = 0;
// False until the hint has been written once; without it a first answer of false would equal
// hint_value and never reach SDL.
bool hint_set = false;
bool hint_value = false;

// An unset hook answers false, so without is_game_started the game counts as not started.
bool call(bool (*fn)()) {
    return fn && fn();
}

// Without the hook this is a default id; callers test is_null before using the result.
ContextId launcher_context() {
    return hooks.get_launcher_context_id ? hooks.get_launcher_context_id() : ContextId();
}

bool list_contains(const UiState& s, ContextId id) {
    return std::any_of(s.shown_contexts.begin(), s.shown_contexts.end(),
                       [&](const ShownContext& c) { return c.id == id; });
}

// Set when a font or the style sheet could not be read; the UI then ends the program after saying which.
bool assets_missing = false;

// A failure only sets assets_missing and does not throw, so the remaining fonts are still tried
// and each missing one is named before init_ui_contexts ends the program.
void load_font(const std::filesystem::path& path, bool fallback, const std::string& family = {}) {
    if (!trellis::LoadFontFace(path.string(), fallback, family)) {
        assets_missing = true;
        std::fprintf(stderr, "[jtn][ui] Failed to load font %s\n", path.string().c_str());
        // Without its fonts the UI draws no text at all: say which file is missing instead.
        message_box(("Could not load the font file \"" + path.string() +
                     "\". The program's assets folder must sit next to the program.")
                        .c_str());
    }
}

// Steps 2 to 7 of the state's creation; throws with the engine shut down again.
std::unique_ptr<UiState> create_state(facet::RenderInterface* interface, facet::RenderDevice* device) {
    auto s = std::make_unique<UiState>();
    s->system_interface = std::make_unique<SdlSystemInterface>(ui_window);
    s->render_interface =
        renderer_factory ? renderer_factory(interface, device) : make_default_ui_renderer(interface, device);
    // Nothing has been handed to the engine yet, so this throw has nothing to undo.
    if (!s->render_interface)
        throw std::runtime_error("Failed to create the UI render interface");
    // The engine gets its renderer before Initialise. If that fails the pointer is cleared again,
    // because s owns the renderer and is destroyed as the exception leaves.
    trellis::SetRenderInterface(s->render_interface->get_render_interface());
    if (!trellis::Initialise()) {
        trellis::SetRenderInterface(nullptr);
        throw std::runtime_error("Failed to initialise the UI engine");
    }
    // From here on the engine is running, so any exception has to pass through the catch block
    // that shuts it down.
    try {
        // The element and the colour parser are registered before init_ui_contexts loads the style
        // sheets, whose rules may name theme colours.
        register_color_element();
        register_color_parser();
        int width = 1280;
        int height = 960;
        // Without a window the 1280 x 960 defaults stand; draw_ui later switches to the
        // framebuffer's size.
        if (ui_window)
            SDL_GetWindowSizeInPixels(ui_window, &width, &height);
        s->context = trellis::CreateContext("main", {width, height});
        if (!s->context)
            throw std::runtime_error("Failed to create the UI context");
        set_engine_context(s->context);
        trellis::Debugger::Initialise(s->context);
        // The only face loaded with the fallback flag set.
        load_font(get_asset_path("NotoEmoji-Regular.ttf"), true);
        load_font(get_asset_path("promptfont/promptfont.ttf"), false);
        if (get_primary_font_file().empty()) {
            throw std::runtime_error("No primary font was registered with quorixui::register_primary_font");
        }
        load_font(get_asset_path(get_primary_font_file().c_str()), false, get_primary_font_family());
    } catch (...) {
        // Undoes the start-up while s is still alive; the render interface is unset last, before
        // the rethrow destroys the renderer it points to.
        trellis::Debugger::Shutdown();
        set_engine_context(nullptr);
        trellis::Shutdown();
        trellis::SetRenderInterface(nullptr);
        throw;
    }
    return s;
}

// Calls SDL only on the first frame and when the hook's answer changes: false, false, true writes
// "0" once and then "1" once.
void update_input_hint() {
    const bool on = call(hooks.background_input_mode);
    if (!hint_set || on != hint_value) {
        SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", on ? "1" : "0");
        hint_set = true;
        hint_value = on;
    }
}

// Shows the launcher while nothing is shown before the game starts, and hides it once the game runs.
void launcher_upkeep(UiState& s) {
    const ContextId launcher = launcher_context();
    if (launcher.is_null())
        return;
    // Asked once, so both tests below see the same answer and a single call never both shows and
    // hides the launcher.
    const bool started = call(hooks.is_game_started);
    if (s.shown_contexts.empty() && !started)
        show_context(launcher);
    // The list is checked first because hide_context puts up a message box for a context that is
    // not shown.
    if (started && list_contains(s, launcher)) {
        std::fprintf(stderr, "[jtn][ui] game started - hiding leftover launcher context\n");
        hide_context(launcher);
    }
}

// Runs `fn` with the caller's open context closed, under the UI mutex; reopens the context afterwards.
template <typename Fn> void with_ui_lock(Fn&& fn) {
    // Done before the mutex is taken; the inner scope then releases the mutex before the context
    // is reopened.
    ContextId reopen = try_close_current_context();
    {
        std::lock_guard lock(detail::ui_mutex());
        // Without a UI state fn is skipped silently, so show_context and hide_context do nothing
        // before init_ui.
        if (state)
            fn(*state);
    }
    if (!reopen.is_null())
        reopen.open();
}

} // namespace

namespace detail {
// Recursive because draw_ui holds it while launcher_upkeep calls show_context, which locks it
// again on the same thread.
std::recursive_mutex& ui_mutex() {
    static std::recursive_mutex m;
    return m;
}
UiState* ui_state() {
    return state.get();
}

// Walks from the back, as the list runs bottom to top, and skips contexts that do not take the
// mouse: with a menu, a modal and a mouse-less overlay on top, the modal is returned. A null id
// means none takes it.
ContextId topmost_mouse_context(const UiState& s) {
    for (auto it = s.shown_contexts.rbegin(); it != s.shown_contexts.rend(); ++it) {
        if (ContextId(it->id).takes_mouse())
            return it->id;
    }
    return ContextId();
}
} // namespace detail

// Replaces the whole set; a hook left empty in h is unset afterwards, even if it was set before.
void set_frontend_hooks(const UiFrontendHooks& h) {
    hooks = h;
}
const UiFrontendHooks& frontend_hooks() {
    return hooks;
}

void set_ui_window(SDL_Window* window) {
    ui_window = window;
}
SDL_Window* get_ui_window() {
    return ui_window;
}

// Read only by create_state, so a change takes effect at the next init_ui; null selects the
// default renderer.
void set_ui_renderer_factory(UiRendererFactory factory) {
    renderer_factory = factory;
}

// May be called again: a running UI is shut down first. If create_state throws, the assignment
// never happens and state stays null.
void init_ui(facet::RenderInterface* interface, facet::RenderDevice* device) {
    std::lock_guard lock(detail::ui_mutex());
    if (state)
        shutdown_ui();
    state = create_state(interface, device);
    last_width = 0;
    last_height = 0;
    detail::reset_menu_input();
    // Runs after state is assigned, so an init hook that shows a context finds a UiState to work
    // on.
    init_ui_contexts();
}

void init_ui_contexts() {
    const std::filesystem::path sheet = get_asset_path("quorix.rcss");
    // Opening the stream is only a test that the file can be read; load_base_styles gets the path.
    if (!std::ifstream(sheet)) {
        assets_missing = true;
        // Without it the menus lose their look and layout: say which file is missing.
        message_box(("Could not read the style sheet \"" + sheet.string() +
                     "\". The program's assets folder must sit next to the program.")
                        .c_str());
    }
    if (assets_missing) {
        // Without its fonts and styles the launcher would show no entries at all: after the messages
        // that named each missing file, the program ends.
        std::fputs("[jtn][ui] the program's assets are missing; exiting\n", stderr);
        guestos::quick_exit_process(1);
    }
    load_base_styles(sheet);
    // The hooks run in this order, and unset ones are skipped.
    for (void (*init)() : {hooks.init_launcher_menu, hooks.init_prompt_context, hooks.init_assign_players_modal,
                           hooks.init_config_modal}) {
        if (init)
            init();
    }
}

bool is_ui_initialized() {
    std::lock_guard lock(detail::ui_mutex());
    return state != nullptr;
}

void draw_ui(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer) {
    update_input_hint();
    std::lock_guard lock(detail::ui_mutex());
    if (!state)
        return;
    UiState& s = *state;
    // Changes other threads asked for land here, never while the tree is being drawn.
    run_ui_tasks();
    // Upkeep and input routing can both change the shown list, so the empty test comes after them.
    // With nothing shown the renderer's start and end are not called.
    launcher_upkeep(s);
    detail::route_menu_input(s);
    if (s.shown_contexts.empty())
        return;

    const ContextId launcher = launcher_context();
    if (!launcher.is_null() && list_contains(s, launcher) && hooks.run_launcher_update_callback) {
        hooks.run_launcher_update_callback();
    }
    // A copy: update handlers may show or hide contexts.
    const std::vector<ShownContext> shown = s.shown_contexts;
    // A context hidden by an earlier handler still gets its update in this pass; one shown by a
    // handler gets its first update next frame.
    for (const ShownContext& c : shown) {
        ContextId id = c.id;
        id.open();
        id.process_updates();
        id.close();
    }

    // Without a framebuffer the context keeps the size it already has.
    int width = s.context->GetDimensions().x;
    int height = s.context->GetDimensions().y;
    if (framebuffer) {
        width = static_cast<int>(framebuffer->getWidth());
        height = static_cast<int>(framebuffer->getHeight());
    }
    // One dp is 1/1080 of the height, whatever the width: 2160 rows give a ratio of 2, 720 rows
    // about 0.67.
    s.context->SetDensityIndependentPixelRatio(static_cast<float>(height) / 1080.0f);
    s.render_interface->start(list, width, height);
    if (width != last_width || height != last_height) {
        s.context->SetDimensions({width, height});
        last_width = width;
        last_height = height;
    }
    s.context->Update();
    s.context->Render();
    s.render_interface->end(list, framebuffer);
}

// Returns at once when the UI is not up, so a repeated call does nothing.
void shutdown_ui() {
    std::lock_guard lock(detail::ui_mutex());
    if (!state)
        return;
    // Contexts are hidden and destroyed while the engine that holds their documents is still
    // running.
    hide_all_contexts();
    destroy_all_contexts();
    trellis::Debugger::Shutdown();
    set_engine_context(nullptr);
    trellis::Shutdown();
    trellis::SetRenderInterface(nullptr);
    // The renderer outlives the engine's shutdown and is freed only once the engine no longer
    // points to it.
    state->render_interface.reset();
    state.reset();
}

// Puts the context on top of the list and of the engine's documents. An id without a document is
// still listed, and so still gets updates and counts for input.
void show_context(ContextId id) {
    with_ui_lock([&](UiState& s) {
        if (list_contains(s, id))
            message_box("Attemped to show the same context twice");
        trellis::ElementDocument* document = id.get_document();
        s.shown_contexts.push_back({id, document});
        if (document) {
            document->PullToFront();
            document->Show();
        }
        // With the mouse in use, focus is left where it is.
        if (!s.mouse_active) {
            if (Element* autofocus = id.get_autofocus_element())
                autofocus->focus();
        }
    });
}

void hide_context(ContextId id) {
    with_ui_lock([&](UiState& s) {
        // Taken before the entry is erased; afterwards there would be no telling whether the
        // hidden context was the one on top.
        const ContextId top_before = detail::topmost_mouse_context(s);
        auto& list = s.shown_contexts;
        const auto removed =
            std::remove_if(list.begin(), list.end(), [&](const ShownContext& c) { return c.id == id; });
        if (removed == list.end())
            message_box("Attemped to hide a context that isn't shown");
        list.erase(removed, list.end());
        if (trellis::ElementDocument* document = id.get_document())
            document->Hide();
        // Focus moves only if the topmost mouse-taking context was hidden; closing one beneath a
        // modal leaves the modal's focus alone.
        if (!(top_before == id))
            return;
        ContextId top = detail::topmost_mouse_context(s);
        if (top.is_null())
            return;
        // The element focused last in the newly uncovered context is preferred; the autofocus
        // element steps in when there is none or its state is not 1.
        Element* last = top.get_last_focused_element();
        if (last && last->get_focus_state() == 1) {
            last->focus();
        } else if (Element* autofocus = top.get_autofocus_element()) {
            autofocus->focus();
        }
    });
}

bool is_context_shown(ContextId id) {
    std::lock_guard lock(detail::ui_mutex());
    return state && list_contains(*state, id);
}

// Uses the stored document pointers and moves no focus. It locks directly, so the caller's open
// context stays open.
void hide_all_contexts() {
    std::lock_guard lock(detail::ui_mutex());
    if (!state)
        return;
    for (const ShownContext& c : state->shown_contexts) {
        if (c.document)
            c.document->Hide();
    }
    state->shown_contexts.clear();
}

bool is_context_taking_input() {
    std::lock_guard lock(detail::ui_mutex());
    if (!state)
        return false;
    return std::any_of(state->shown_contexts.begin(), state->shown_contexts.end(),
                       [](const ShownContext& c) { return ContextId(c.id).takes_input(); });
}

// Returns a copy, bottom to top, that the caller can walk after the mutex is released; empty when
// the UI is not up.
std::vector<ContextId> get_shown_contexts() {
    std::lock_guard lock(detail::ui_mutex());
    std::vector<ContextId> out;
    if (state) {
        for (const ShownContext& c : state->shown_contexts)
            out.push_back(c.id);
    }
    return out;
}

// Without a UI state the bytes are dropped, not kept for a later init_ui.
void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) {
    std::lock_guard lock(detail::ui_mutex());
    if (state && state->render_interface)
        state->render_interface->queue_image_from_bytes(source, bytes);
}

bool release_image(const std::string& source) {
    std::lock_guard lock(detail::ui_mutex());
    return state && trellis::ReleaseTexture(source);
}

} // namespace quorixui
