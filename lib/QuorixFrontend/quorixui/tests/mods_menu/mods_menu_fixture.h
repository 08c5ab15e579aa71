// Fixture of the mod menu tests: the real UI state on a recording renderer with the prompt context, a
// temporary data folder whose mods folder the process's mod context scans, generated mod packages, and a
// UI context of the test's own for building pages.
#pragma once

#include "archive_testing/zip_writer.h"
#include "modal_fixture.h"

#include "quorix/game_registry.h"
#include "quorix/mod_facades.h"
#include "quorix/mods/facades.h"
#include "quorix/paths.h"
#include "quorixui/mod_menu_hooks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quorixui_test {

namespace fs = std::filesystem;

inline std::string manifest(const std::string& id, const std::string& name, const std::string& version,
                            const std::string& extra = "") {
    return R"({"game_id":"tvn2","id":")" + id + R"(","display_name":")" + name + R"(","version":")" + version +
           R"(","authors":["A","B"],"minimum_quorix_version":"0.1.0")" + (extra.empty() ? "" : "," + extra) + "}";
}

inline std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ModsMenuTest : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "quorix_mods_menu_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        data_ = root_ / "data";
        mods_ = data_ / "mods";
        drops_ = root_ / "drops";
        fs::create_directories(drops_);
        quorix::set_config_path(data_);
        quorix::set_project_version({1, 0, 0, {}});
        quorix::mods::register_mod_game_id("tvn2");
        quorix::mods::prepare_mod_folders();
        quorixui::set_current_mod_game_id("tvn2");
    }
    void TearDown() override {
        if (page_context_.is_null() == false) {
            quorixui::try_close_current_context();
        }
        ModalTest::TearDown();
        quorix::mods::shutdown_mod_context();
        quorix::set_config_path({});
        quorixui::set_current_mod_game_id("");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A ".nqm" package at `path` holding only its manifest.
    static void write_package(const fs::path& path, const std::string& manifest_text) {
        archive_testing::ZipWriter().add("mod.json", manifest_text).write_to(path);
    }
    void install(const std::string& file, const std::string& id, const std::string& name,
                 const std::string& version = "1.0.0") {
        write_package(mods_ / file, manifest(id, name, version));
    }
    fs::path drop(const std::string& file, const std::string& id, const std::string& name, const std::string& version) {
        write_package(drops_ / file, manifest(id, name, version));
        return drops_ / file;
    }

    // Opens a fresh shown context of the test's own, current on this thread, for building pages.
    quorixui::Element* open_page_context() {
        page_context_ = quorixui::create_context();
        quorixui::show_context(page_context_);
        page_context_.open();
        return page_context_.get_root_element();
    }
    // Runs the queued UI tasks and the context's updates with the page context (if any) kept current.
    void pump() {
        quorixui::ContextId open = quorixui::try_close_current_context();
        while (quorixui::run_ui_tasks() != 0) {
        }
        frame();
        if (!open.is_null()) {
            open.open();
            open.process_updates();
        }
    }
    bool prompt_shown() { return quorixui::is_context_shown(quorixui::get_prompt_context()); }
    std::string prompt_header() { return markup(*quorixui::get_prompt_parts().header); }
    std::string prompt_content() { return markup(*quorixui::get_prompt_parts().content); }
    void press(quorixui::Button* button) {
        button->dispatch_event({quorixui::EventType::Click, quorixui::EventClick{0, 0}});
    }

    fs::path root_, data_, mods_, drops_;
    quorixui::ContextId page_context_;
};

} // namespace quorixui_test
