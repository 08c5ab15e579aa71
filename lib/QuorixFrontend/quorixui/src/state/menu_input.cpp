// Menu input routing: SDL events queued by the input layer are fed to the engine or withheld depending
// on the shown contexts; controller buttons and the left stick become menu keys with auto-repeat; the
// mouse and non-mouse input modes; focus upkeep; Escape or the menu button opens the config modal.
#include "quorixui/menu_input.h"

#include "state/ui_state_internal.h"

#include "quorixui/assign_players_modal.h"
#include "quorixui/document.h"
#include "quorixui/element.h"
#include "quorixui/ui_context.h"

#include "platform/clock.h"
#include "quorixinput/controllers.h"
#include "quorixinput/events.h"
#include "quorixinput/game_state.h"
#include "quorixinput/host_hooks.h"
#include "quorixinput/players.h"
#include "quorixinput/profiles.h"
#include "trellis/elements_form.h"
#include "trellis/sdl_input.h"
#include "trellis/trellis.h"

#include <SDL.h>
#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <cmath>
#include <cstdio>

namespace quorixui {
namespace {

constexpr std::int64_t repeat_delay_ns = 500'000'000;
constexpr std::int64_t repeat_interval_ns = 50'000'000;
constexpr double stick_press = 0.5;
constexpr double stick_release = 0.15;
constexpr long mouse_mode_distance = 100; // pixels of motion that switch to mouse mode
constexpr int escape_scancode = 41;
constexpr int f8_scancode = 65;
constexpr int dpad_up_button = 11;
constexpr int dpad_right_button = 14;

moodycamel::ConcurrentQueue<SDL_Event>& event_queue() {
    static moodycamel::ConcurrentQueue<SDL_Event> queue(1024);
    return queue;
}

std::atomic<bool> mouse_input_active{false};
// The key being repeated (0: none) and when it is next due, on the monotonic clock. Presentation thread.
std::int32_t input_repeat_key = 0;
std::int64_t input_repeat_deadline = 0;
bool config_trace_printed = false;

struct FrameFlags {
    bool key_seen = false;
    bool controller_seen = false;
    bool mouse_seen = false;
    bool mouse_moved = false;
    bool non_mouse_input = false;
};

// The menu rows in the order a controller button is matched against them.
constexpr trellis::Input::KeyIdentifier button_row_order[] = {
    trellis::Input::KI_RETURN, trellis::Input::KI_ESCAPE, trellis::Input::KI_F15,
    trellis::Input::KI_F,      trellis::Input::KI_F16,    trellis::Input::KI_F17,
};

bool binding_matches_button(int profile, quorixinput::GameInput input, int button) {
    if (profile < 0)
        return false;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const quorixinput::InputField field = quorixinput::read_input_binding(profile, input, slot);
        // Only button bindings: an axis id counts from 1 and would otherwise alias a button number.
        if (field.input_type == quorixinput::input_type_controller_button && field.input_id == button)
            return true;
    }
    return false;
}

// The menu key of a controller button: the first matching row of player 0's controller profile, else an
// arrow key for the D-pad; 0 for none.
std::int32_t key_for_button(int button) {
    const int profile = quorixinput::get_player_profile(0, quorixinput::DeviceType::Controller);
    for (trellis::Input::KeyIdentifier key : button_row_order) {
        for (const MenuActionMapping& row : menu_action_mapping) {
            if (row.key == key && binding_matches_button(profile, row.input, button))
                return row.sdl_keycode;
        }
    }
    if (button >= dpad_up_button && button <= dpad_right_button)
        return SDLK_UP - (button - dpad_up_button);
    return 0;
}

std::int32_t stick_key(int axis, double v) {
    if (axis == 0)
        return v < 0 ? SDLK_LEFT : SDLK_RIGHT;
    return v < 0 ? SDLK_UP : SDLK_DOWN;
}

trellis::Input::KeyIdentifier menu_key_identifier(std::int32_t keycode) {
    int identifier = trellis::sdl::ConvertKey(keycode);
    if (identifier == trellis::Input::KI_UNKNOWN && keycode >= SDLK_F15 && keycode <= SDLK_F24) {
        identifier = trellis::Input::KI_F15 + (keycode - SDLK_F15);
    }
    return static_cast<trellis::Input::KeyIdentifier>(identifier);
}

// The topmost shown document when no element of a shown document has focus (a click in mouse mode
// blurs the focus), else null: a key then reaches only that document's root.
trellis::ElementDocument* unfocused_key_document(const trellis::Context& context) {
    const trellis::Element* focus = context.GetFocusElement();
    if (focus) {
        const trellis::ElementDocument* owner = focus->GetOwnerDocument();
        if (owner && owner->IsShown() && focus != owner)
            return nullptr;
    }
    for (int i = context.GetNumDocuments() - 1; i >= 0; --i) {
        trellis::ElementDocument* document = context.GetDocument(i);
        if (document && document->IsShown())
            return document;
    }
    return nullptr;
}

// A menu key other than Accept, when nothing is focused, goes to the top-level elements of the topmost
// document (a modal fills its context alone), whose menu-action listeners sit below the document root:
// Escape and the pad's back and menu buttons close or step the top modal whatever has focus. False when
// the key is left to the engine's own routing.
bool send_unfocused_menu_key(UiState& s, trellis::Input::KeyIdentifier key) {
    const MenuAction action = get_menu_action_for_key(key);
    if (action == MenuAction::None || action == MenuAction::Accept)
        return false;
    trellis::ElementDocument* document = unfocused_key_document(*s.context);
    if (!document)
        return false;
    std::vector<trellis::ElementHandle> targets;
    for (int i = 0; i < document->GetNumChildren(); ++i)
        targets.push_back(document->GetChild(i)->GetHandle());
    const trellis::Dictionary parameters{{"key_identifier", static_cast<int>(key)}};
    // Handles: a handler may close the modal and change the tree.
    for (const trellis::ElementHandle& handle : targets) {
        if (trellis::Element* target = handle.get())
            target->DispatchEvent(trellis::EventId::Keydown, parameters, true, false);
    }
    return true;
}

// A menu key press; a `repeat` of a held button or stick performs no second default action (a press of
// Return clicks the focused element only once).
void send_key(UiState& s, std::int32_t keycode, bool repeat) {
    const trellis::Input::KeyIdentifier key = menu_key_identifier(keycode);
    if (send_unfocused_menu_key(s, key))
        return;
    s.context->ProcessKeyDown(key, 0, repeat);
}

void start_repeat(std::int32_t keycode) {
    input_repeat_key = keycode;
    input_repeat_deadline = platform::current_clock().now_ns() + repeat_delay_ns;
}

void feed(UiState& s, const SDL_Event& event, bool when) {
    if (when)
        trellis::sdl::InputEventHandler(*s.context, event);
}

bool shown(const UiState& s, ContextId id) {
    if (id.is_null())
        return false;
    for (const ShownContext& c : s.shown_contexts) {
        if (c.id == id)
            return true;
    }
    return false;
}

bool any_takes_input(const UiState& s) {
    for (const ShownContext& c : s.shown_contexts) {
        if (ContextId(c.id).takes_input())
            return true;
    }
    return false;
}

void open_config_modal() {
    const auto open = frontend_hooks().open_config_modal;
    if (!open)
        return;
    open();
    if (!config_trace_printed) {
        config_trace_printed = true;
        std::fprintf(stderr, "[jtn][ui] config menu opened (esc/menu button)\n");
    }
}

bool toggles_menu(const SDL_ControllerButtonEvent& button) {
    const int profile =
        quorixinput::is_single_player_mode()
            ? quorixinput::get_sp_controller_profile()
            : quorixinput::get_controller_profile(quorixinput::get_controller_by_joystick_id(button.which));
    return binding_matches_button(profile, quorixinput::GameInput::TOGGLE_MENU, button.button);
}

void route_event(UiState& s, const SDL_Event& event, FrameFlags& f, bool capture) {
    const bool takes_input = any_takes_input(s);
    const bool takes_mouse = !detail::topmost_mouse_context(s).is_null();

    // A button release stops its repeat even while input is captured.
    if (event.type == SDL_CONTROLLERBUTTONUP) {
        const std::int32_t key = key_for_button(event.cbutton.button);
        if (key != 0 && key == input_repeat_key)
            input_repeat_key = 0;
    }
    if (capture)
        return;

    switch (event.type) {
    case SDL_CONTROLLERBUTTONUP: {
        // The release ends the pressed look that the button's key press gave the focused element.
        const std::int32_t key = key_for_button(event.cbutton.button);
        if (key != 0 && takes_input)
            s.context->ProcessKeyUp(menu_key_identifier(key), 0);
        feed(s, event, takes_input);
        break;
    }
    case SDL_KEYDOWN:
        if (event.key.keysym.scancode == escape_scancode) {
            if (!takes_input || !send_unfocused_menu_key(s, trellis::Input::KI_ESCAPE))
                feed(s, event, takes_input);
            break;
        }
        f.key_seen = true;
        if (event.key.keysym.scancode == f8_scancode) {
            const auto debug_mode = frontend_hooks().debug_mode;
            if (debug_mode && debug_mode())
                trellis::Debugger::SetVisible(!trellis::Debugger::IsVisible());
        }
        f.non_mouse_input = true;
        feed(s, event, takes_input);
        break;
    case SDL_MOUSEMOTION: {
        if (!s.mouse_active) {
            const long dx = static_cast<long>(event.motion.x) - s.last_mouse_x;
            const long dy = static_cast<long>(event.motion.y) - s.last_mouse_y;
            if (dx * dx + dy * dy < mouse_mode_distance * mouse_mode_distance) {
                feed(s, event, takes_input);
                break;
            }
        }
        s.last_mouse_x = event.motion.x;
        s.last_mouse_y = event.motion.y;
        if (s.controller_active) {
            feed(s, event, takes_input);
        } else {
            f.mouse_seen = true;
            f.mouse_moved = true;
            feed(s, event, takes_mouse);
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        f.mouse_seen = true;
        f.mouse_moved = true;
        feed(s, event, takes_mouse);
        break;
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: feed(s, event, takes_mouse); break;
    case SDL_CONTROLLERAXISMOTION: {
        const int axis = event.caxis.axis;
        if (axis != 0 && axis != 1) {
            feed(s, event, takes_input);
            break;
        }
        const double v = event.caxis.value / 32768.0;
        if (std::fabs(v) > stick_press) {
            if (!s.axis_held[axis]) {
                s.axis_held[axis] = true;
                const std::int32_t key = stick_key(axis, v);
                if (takes_input) {
                    send_key(s, key, false);
                    start_repeat(key);
                }
            }
            f.controller_seen = true;
            f.non_mouse_input = true;
        } else if (std::fabs(v) < stick_release && s.axis_held[axis]) {
            s.axis_held[axis] = false;
            // Either direction of the axis: a stick let go from the negative side may rest at exactly 0.
            if (input_repeat_key == stick_key(axis, -1.0) || input_repeat_key == stick_key(axis, 1.0)) {
                input_repeat_key = 0;
            }
        }
        feed(s, event, takes_input);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
        const std::int32_t key = key_for_button(event.cbutton.button);
        if (key != 0 && takes_input) {
            send_key(s, key, false);
            start_repeat(key);
        }
        f.controller_seen = true;
        f.non_mouse_input = true;
        feed(s, event, takes_input);
        break;
    }
    case SDL_USEREVENT:
        // A binding scan consumed the stick: it makes no menu key until it returns to rest.
        if (event.user.code == 0 || event.user.code == 1)
            s.axis_held[event.user.code] = true;
        feed(s, event, takes_input);
        break;
    default: feed(s, event, takes_input); break;
    }
}

void update_input_mode(UiState& s, bool mouse, bool non_mouse) {
    s.mode_changed = false;
    if (non_mouse) {
        if (s.mouse_active) {
            s.mouse_active = false;
            s.mode_changed = true;
        }
        s.mode_known = true;
    } else if (mouse) {
        if (!s.mouse_active) {
            s.mouse_active = true;
            s.mode_changed = true;
        }
        s.mode_known = true;
    }
    if (s.mode_known)
        mouse_input_active.exchange(s.mouse_active);
    ContextId top = detail::topmost_mouse_context(s);
    if (top.is_null())
        return;
    trellis::ElementDocument* document = top.get_document();
    if (!document)
        return;
    trellis::Element* window = document->GetElementById("window");
    if (!window)
        return;
    const bool present = window->HasAttribute("mouse-active");
    if (s.mouse_active && !present) {
        window->SetAttribute("mouse-active", true);
    } else if (!s.mouse_active && present) {
        window->RemoveAttribute("mouse-active");
    }
}

void blur_focused(trellis::ElementDocument* document) {
    if (!document)
        return;
    if (trellis::Element* leaf = document->GetFocusLeafNode())
        leaf->Blur();
}

// Whether the focus is inside the drop-down list that is open: there Up and Down move it from option
// to option, which are no stops of the page's own navigation.
bool in_open_list(const trellis::Context& context) {
    const trellis::Element* list = context.open_select();
    for (const trellis::Element* e = context.GetFocusElement(); e && list; e = e->GetParentNode()) {
        if (e == list)
            return true;
    }
    return false;
}

void update_focus(UiState& s, bool non_mouse) {
    ContextId top = detail::topmost_mouse_context(s);
    if (top.is_null())
        return;
    trellis::ElementDocument* document = top.get_document();
    if (!document)
        return;
    if (non_mouse) {
        top.open();
        Element* focused = top.get_focused_element();
        if ((!focused || focused->get_focus_state() != 1) && !in_open_list(*s.context)) {
            Element* hovered = top.get_root_element()->get_last_hovered();
            if (hovered && hovered->get_focus_state() == 1) {
                hovered->focus();
            } else if (trellis::Element* element = find_autofocus_element(document)) {
                element->Focus();
            }
        }
        top.close();
    } else if (!s.controller_active && s.mouse_active && s.mode_changed) {
        blur_focused(document);
    }
}

} // namespace

namespace detail {

void route_menu_input(UiState& s) {
    const bool config_shown =
        shown(s, frontend_hooks().get_config_modal_context ? frontend_hooks().get_config_modal_context() : ContextId());
    const bool capture = quorixinput::is_input_capture_active();
    const auto game_started = frontend_hooks().is_game_started;
    FrameFlags f;
    SDL_Event event;
    while (event_queue().try_dequeue(event)) {
        route_event(s, event, f, capture);
        // The first key or pad press in mouse mode switches to keyboard or controller mode and gives a
        // button the focus at once: a press queued behind it in the same frame (frames come far apart on
        // a slow machine) acts on that focus instead of on nothing.
        if (f.non_mouse_input && s.mouse_active) {
            update_input_mode(s, false, true);
            update_focus(s, true);
        }
        if (config_shown || !(game_started && game_started()))
            continue;
        if ((event.type == SDL_CONTROLLERBUTTONDOWN && toggles_menu(event.cbutton)) ||
            (event.type == SDL_KEYDOWN && event.key.keysym.scancode == escape_scancode)) {
            open_config_modal();
        }
    }
    // A held key does not repeat into the menus while a scan or an assignment captures input.
    if (!capture && input_repeat_key != 0 && platform::current_clock().now_ns() >= input_repeat_deadline) {
        send_key(s, input_repeat_key, true);
        input_repeat_deadline += repeat_interval_ns;
    }
    if (f.key_seen || f.controller_seen || f.mouse_seen)
        s.controller_active = f.controller_seen;
    update_input_mode(s, f.mouse_moved, f.non_mouse_input);
    update_focus(s, f.non_mouse_input);
}

void reset_menu_input() {
    input_repeat_key = 0;
    input_repeat_deadline = 0;
    mouse_input_active = false;
}

} // namespace detail

void queue_event(const SDL_Event& event) {
    event_queue().enqueue(event);
}

bool is_mouse_input_active() {
    return mouse_input_active.load();
}

void activate_mouse_input() {
    std::lock_guard lock(detail::ui_mutex());
    UiState* s = detail::ui_state();
    if (!s)
        return;
    update_input_mode(*s, true, false);
    if (!s->mode_changed || s->controller_active)
        return;
    ContextId top = detail::topmost_mouse_context(*s);
    if (!top.is_null())
        blur_focused(top.get_document());
}

void set_ui_input_hooks(quorixinput::InputHostHooks& hooks) {
    hooks.is_ui_taking_input = &is_context_taking_input;
    hooks.is_mouse_input_active = &is_mouse_input_active;
    hooks.queue_ui_event = &queue_event;
    hooks.activate_mouse_input = &activate_mouse_input;
    hooks.close_assign_players_modal = &close_assign_players_modal;
}

bool is_controller_navigation_active() {
    std::lock_guard lock(detail::ui_mutex());
    const UiState* s = detail::ui_state();
    return s && s->controller_active;
}

trellis::Element* find_autofocus_element(trellis::Element* start) {
    if (!start)
        return nullptr;
    if (start->HasAttribute("autofocus"))
        return start;
    trellis::Element* first = Document::find_next_focusable(start, true);
    // The walk wraps, so it meets `first` again; the bound only guards against a cycle that skips it.
    constexpr int max_steps = 1 << 20;
    trellis::Element* e = first;
    for (int step = 0; e && step < max_steps; ++step) {
        if (e->HasAttribute("autofocus"))
            return e;
        e = Document::find_next_focusable(e, true);
        if (e == first)
            return first;
    }
    return nullptr;
}

} // namespace quorixui
