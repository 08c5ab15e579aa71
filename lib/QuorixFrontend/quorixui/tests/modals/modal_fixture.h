// Fixture of the modal tests: the real UI state and frame loop on a recording renderer, an injected clock,
// the prompt and assign-players contexts built at start-up, and a fresh input layer with its built-in
// profiles. Readers of recorded properties and of element texts.
#pragma once

#include "quorixui/assign_players_modal.h"
#include "quorixui/prompt.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"
#include "quorixui_testing/null_ui_renderer.h"

#include "quorix_testing/fake_clock.h"
#include "quorixinput/controllers.h"
#include "quorixinput/input_state.h"
#include "quorixinput/players.h"
#include "quorixinput/profiles.h"
#include "trellis/trellis.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorixui_test {

using P = trellis::PropertyId;
constexpr std::int64_t ms = 1'000'000;

// A length as the Style recorded it; -1 when unset.
inline float length(const quorixui::Style& s, P id) {
    const auto it = s.get_property_map().find(id);
    return it == s.get_property_map().end() ? -1.0f : it->second.get_float();
}

inline int keyword(const quorixui::Style& s, P id) {
    const auto it = s.get_property_map().find(id);
    return it == s.get_property_map().end() ? -1 : it->second.get_int();
}

inline quorixui::Color colour(const quorixui::Style& s, P id) {
    const auto it = s.get_property_map().find(id);
    if (it == s.get_property_map().end())
        return {0, 0, 0, 0};
    const trellis::Colourb c = it->second.get_colour();
    return {c.red, c.green, c.blue, c.alpha};
}

inline quorixui::Color theme_colour(quorixui::theme::color c, int alpha = -1) {
    quorixui::Color out = quorixui::theme::get_theme_color(c);
    if (alpha >= 0)
        out.a = static_cast<std::uint8_t>(alpha);
    return out;
}

// The markup an element holds after the last update pass.
inline std::string markup(const quorixui::Element& e) {
    return e.get_base() ? e.get_base()->GetInnerRML() : "";
}

class ModalTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorixinput::reset_input_state();
        quorixinput::load_input_profiles("/nonexistent/controls.json");
        quorixui::register_primary_font("InterVariable.ttf", "Inter Variable");
        quorixui::set_ui_renderer_factory(&quorixui_testing::make_null_ui_renderer);
        quorixui::UiFrontendHooks hooks;
        hooks.init_prompt_context = &quorixui::init_prompt_context;
        hooks.init_assign_players_modal = &quorixui::init_assign_players_modal;
        quorixui::set_frontend_hooks(hooks);
        quorixui::init_ui(nullptr, nullptr);
        trellis::LoadFontFace(QUORIXUI_TEST_FONT, false, "Inter Variable");
    }
    void TearDown() override {
        quorixui_testing::stop_ui();
        quorixinput::reset_input_state();
    }
    // One frame of the real loop: UI tasks, input routing, updates of shown contexts, layout and painting.
    void frame() { quorixui::draw_ui(nullptr, nullptr); }

    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock clock_scope{clock};
};

} // namespace quorixui_test
