// A UI driver on the launcher fixture: the program's settings pages, the assign-players modal and the
// input layer's event handling, fed with synthetic SDL events (keys, pad buttons, mouse motion, buttons and
// the wheel). Every event takes the program's road: the input layer, the UI event queue, the frame's menu
// input routing, the engine's SDL back end and the engine's input processing, one frame at a time.
#pragma once

#include "launcher_fixture.h"
#include "quorixui_testing/sdl_test_events.h"

#include "quorixui/assign_players_modal.h"
#include "quorixui/config_modal_seam.h"
#include "quorixui/menu_input.h"
#include "quorixui/tabbed_modal.h"

#include "facet_testing/recording_device.h"
#include "quorixinput/events.h"
#include "quorixinput/host_hooks.h"
#include "quorixinput/players.h"
#include "quorixui_testing/null_ui_renderer.h"

#include <SDL.h>

#include <fstream>
#include <iterator>

namespace quorixui_launcher_test {

class UiDriverTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        // One player on keyboard and controller, as a first start sets it up: the controls page lists rows.
        quorixinput::set_single_player_mode(true);
        // The program's pages instead of the blank ones, and the hooks the program installs.
        quorixui::config::set_config_page_builders({});
        quorixui::UiFrontendHooks hooks;
        hooks.init_prompt_context = &quorixui::init_prompt_context;
        hooks.get_launcher_context_id = &quorixui::get_launcher_context_id;
        hooks.run_launcher_update_callback = &quorixui::run_launcher_update_callback;
        hooks.get_config_modal_context = &quorixui::config::get_modal_context;
        hooks.open_config_modal = &quorixui::config::open_modal;
        hooks.is_game_started = [] { return started_flag(); };
        quorixui::set_frontend_hooks(hooks);
        quorixui::init_assign_players_modal();
        install_input_hooks(false);
    }
    // The input layer's hooks into the UI, as the program installs them; with `quit_prompt`, a window
    // close while the game runs also opens the quit prompt.
    static void install_input_hooks(bool quit_prompt) {
        quorixinput::InputHostHooks input;
        quorixui::set_ui_input_hooks(input);
        if (quit_prompt) {
            input.open_quit_game_prompt = &quorixui::open_quit_game_prompt;
            input.is_game_started = [] { return started_flag(); };
        }
        quorixinput::set_host_hooks(input);
    }
    void TearDown() override {
        quorixinput::set_host_hooks({});
        LauncherTest::TearDown();
    }

    // One frame drawn into a 1920 x 1080 framebuffer (a dp ratio of 1).
    void frame() {
        clock.advance(16'666'667); // a 60 Hz frame, so that smooth scrolling moves
        started_flag() = game_started;
        facet_testing::RecordingFramebuffer framebuffer(1920, 1080);
        quorixui::draw_ui(nullptr, &framebuffer);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    static void send(SDL_Event event) { quorixinput::handle_event(nullptr, &event); }

    // A press and its release, each sent in a frame of its own.
    void press_and_release(const SDL_Event& down, const SDL_Event& up) {
        send(down);
        frame();
        send(up);
        frame();
    }
    // A key pressed and released, each half in a frame of its own.
    void key(SDL_Keycode sym, SDL_Scancode scancode) {
        press_and_release(sdl_test_events::key_event(sym, scancode, true),
                          sdl_test_events::key_event(sym, scancode, false));
    }
    void press_return() { key(SDLK_RETURN, SDL_SCANCODE_RETURN); }
    void press_down() { key(SDLK_DOWN, SDL_SCANCODE_DOWN); }
    void press_right() { key(SDLK_RIGHT, SDL_SCANCODE_RIGHT); }
    // A pad button pressed and released.
    void pad(SDL_GameControllerButton button) {
        press_and_release(sdl_test_events::pad_button_event(button, true),
                          sdl_test_events::pad_button_event(button, false));
    }
    void move_mouse(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        send(e);
        frame();
    }
    // A left press and release at (x, y), with no frame between them or after them.
    void press_release_at(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = x;
        e.button.y = y;
        send(e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        send(e);
    }
    void click_at(int x, int y) {
        move_mouse(x, y);
        press_release_at(x, y);
        frame();
    }
    void wheel(int steps_down) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = -steps_down;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        send(e);
        frame();
    }

    static trellis::Context* engine() { return trellis::GetContext("main"); }
    static quorixui::TabbedModal* modal() { return quorixui::config::get_modal(); }
    static bool modal_shown() { return quorixui::is_context_shown(quorixui::config::get_modal_context()); }
    // The engine element with focus, and the framework element it belongs to (null when none).
    static trellis::Element* engine_focus() { return engine()->GetFocusElement(); }
    // The element's border box as laid out, in window pixels (before any transform).
    static trellis::Rectanglef laid_out_box(quorixui::Element* element) {
        trellis::Element* base = element->get_base();
        const trellis::Vector2f origin = base->GetAbsoluteOffset(trellis::BoxArea::Border);
        const trellis::Vector2f size = base->GetBox().GetSize(trellis::BoxArea::Border);
        return {origin.x, origin.y, size.x, size.y};
    }
    // Framework elements of a type under `root`, in tree order.
    static void collect(quorixui::Element* root, std::string_view type, std::vector<quorixui::Element*>& out) {
        if (root->get_type_name() == type)
            out.push_back(root);
        for (quorixui::Element* child : root->get_children())
            collect(child, type, out);
    }
    static std::vector<quorixui::Element*> find_all(quorixui::ContextId context, std::string_view type) {
        std::vector<quorixui::Element*> out;
        collect(context.get_root_element(), type, out);
        return out;
    }
    // The first element of a type that can take focus now (shown and enabled), or null.
    static quorixui::Element* first_focusable(quorixui::ContextId context, std::string_view type) {
        for (quorixui::Element* e : find_all(context, type)) {
            if (e->get_base() && e->get_base()->IsVisible(true) && e->get_base()->CanTakeFocus())
                return e;
        }
        return nullptr;
    }
    // The framework element of a type whose engine element has the focus, or null.
    static quorixui::Element* focused_as(quorixui::ContextId context, std::string_view type) {
        for (quorixui::Element* e : find_all(context, type)) {
            if (e->get_base() && e->get_base() == engine_focus())
                return e;
        }
        return nullptr;
    }
    // Presses a key (down and up) until `done` holds, at most 40 times; whether it came to hold.
    template <typename Done> bool press_until(SDL_Keycode sym, SDL_Scancode scancode, Done done) {
        for (int i = 0; i < 40; ++i) {
            key(sym, scancode);
            if (done())
                return true;
        }
        return false;
    }
    // Gives an element focus through the engine, as navigation does.
    static void focus(quorixui::Element* element) { ASSERT_TRUE(element->get_base()->Focus()); }
    // Builds the program's launcher, presses Return on its option `index` (1 Controls, 2 Settings), which
    // shows the settings modal, and lets `settle` more frames pass.
    void open_launcher_option(std::size_t index, int settle) {
        build(&quorixui::program_launcher_init);
        press_down();
        focus(column()->get_options()[index]);
        press_return();
        ASSERT_TRUE(modal_shown());
        frames(settle);
    }
};

} // namespace quorixui_launcher_test
