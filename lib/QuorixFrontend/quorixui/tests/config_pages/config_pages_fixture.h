// Fixture of the config page tests: the form-control fixture (UI on an injected clock), a fresh input
// layer with its built-in profiles, a temporary data folder for option files, and synthetic events.
#pragma once

#include "controls/controls_fixture.h"

#include "quorix/paths.h"
#include "quorixinput/controllers.h"
#include "quorixinput/input_state.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorixui_test {

// The markup an element holds after the last update pass.
inline std::string markup(const quorixui::Element& e) {
    return e.get_base() ? e.get_base()->GetInnerRML() : "";
}

inline const quorixui::Event focus_in{quorixui::EventType::Focus, quorixui::EventFocus{true}};
inline const quorixui::Event focus_out{quorixui::EventType::Focus, quorixui::EventFocus{false}};
inline const quorixui::Event hover_in{quorixui::EventType::Hover, quorixui::EventHover{true}};
inline const quorixui::Event hover_out{quorixui::EventType::Hover, quorixui::EventHover{false}};
inline const quorixui::Event click{quorixui::EventType::Click, quorixui::EventClick{0, 0}};
inline const quorixui::Event update{quorixui::EventType::Update, std::monostate{}};

class ConfigPagesTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        quorixinput::reset_input_state();
        quorixinput::load_input_profiles("/nonexistent/controls.json");
        std::string pattern = (std::filesystem::temp_directory_path() / "quorix_pages_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        quorix::set_config_path(folder);
    }
    void TearDown() override {
        ControlsTest::TearDown();
        quorixinput::reset_input_state();
        quorix::set_config_path({});
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
};

} // namespace quorixui_test
