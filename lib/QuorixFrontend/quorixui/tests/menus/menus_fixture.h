// Fixture of the menu tests: a fresh temporary data folder, an empty tab registry and input layer,
// the program's four tabs built as start-up builds them, and readers of the stores' files.
#pragma once

#include "quorixui/config_registry.h"
#include "quorixui/config_tabs.h"
#include "quorixui/graphics_tab.h"
#include "quorixui/ui_tasks.h"

#include "guestos/renderer_context.h"
#include "quorix/paths.h"
#include "quorixinput/input_state.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace quorixui_menus_test {

namespace fs = std::filesystem;

// Pending UI tasks run first, while the registry they may refer to still exists. Left in the
// queue, they would run inside the next test against its new tabs.
inline void reset_menu_state() {
    quorixui::run_ui_tasks();
    quorixui::config::reset_config_registry();
    quorixui::config::reset_general_tab_state();
    quorixui::config::reset_graphics_tab_state();
    guestos::renderer::set_graphics_config(guestos::renderer::GraphicsConfig{});
}

class DataFolder {
public:
    DataFolder() {
        // With the process id, the counter gives each folder its own name, both within one run and
        // between test processes running side by side.
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("quorixui_menus_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Process ids are reused, so a folder of the same name may remain from an earlier run.
        fs::remove_all(path);
        fs::create_directories(path);
        quorix::set_config_path(path);
    }
    ~DataFolder() {
        // The path is reset before the folder goes, so nothing is pointed at a deleted place. The
        // removal takes an error code because a destructor must not throw.
        quorix::set_config_path({});
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk on return.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
    // Parsing does not throw: a missing or malformed file gives a discarded value.
    nlohmann::json read(const std::string& name) const {
        std::ifstream in(path / name);
        return nlohmann::json::parse(in, nullptr, false);
    }
    fs::path path;
};

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_menu_state();
        quorixinput::reset_input_state();
    }
    void TearDown() override {
        reset_menu_state();
        quorixinput::reset_input_state();
    }
    // The program's tabs, in start-up order, then loading.
    void start_up() {
        build_tabs();
        quorixui::config::finalize();
    }
    void build_tabs() {
        quorixui::config::create_general_tab({true, false, false}, "General");
        quorixui::config::create_graphics_tab("Graphics");
        quorixui::config::create_controls_tab("Controls");
        quorixui::config::create_sound_tab("Sound");
    }
    static quorix::config::Config& graphics() { return quorixui::config::get_config("graphics"); }
    static std::size_t index_of(const quorix::config::Config& store, const std::string& id) {
        // Throws for an unknown id.
        return store.get_config_schema().options_by_id.at(id);
    }

    // Outlives TearDown, so the stores still have their folder while they are reset.
    DataFolder data;
};

} // namespace quorixui_menus_test
