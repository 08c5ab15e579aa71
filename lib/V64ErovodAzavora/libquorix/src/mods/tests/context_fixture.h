// A mod context without a save thread over a temporary folder, and small mod packages.
#pragma once

#include "archive_testing/zip_writer.h"
#include "quorix/mods/mod_context.h"
#include "temp_folder.h"

#include <memory>
#include <string>

namespace quorix::mods::testing {

// Mod packages are written with the archive library's test writer.
using archive_testing::to_bytes;
using archive_testing::ZipWriter;
using archive_testing::ZipWriterEntry;

// The text of a "mod.json" for `id` of game "tvn2"; `extra` is spliced in as further members.
inline std::string manifest_text(const std::string& id, const std::string& extra = "",
                                 const std::string& game = "tvn2") {
    return R"({"game_id":")" + game + R"(","id":")" + id + R"(","display_name":")" + id +
           R"( Mod","version":"1.0.0","authors":["a"],"minimum_quorix_version":"0.1.0")" +
           (extra.empty() ? "" : "," + extra) + "}";
}

class ContextTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        mods_ = folder_ / "mods";
        std::filesystem::create_directories(mods_);
        std::filesystem::create_directories(folder_ / "mod_config");
        make_context();
    }
    void make_context(ModContextOptions options = {}) {
        options.start_save_thread = false;
        context_ = std::make_unique<ModContext>(std::move(options));
        context_->register_game("tvn2");
        context_->set_mod_config_folder(folder_ / "mod_config");
        context_->set_mod_list_config_path(folder_ / "mods.json");
    }
    // A package mods/<file> holding "mod.json" for `id` and any further entries.
    void add_package(const std::string& file, const std::string& id, const std::string& extra = "",
                     ZipWriter zip = ZipWriter()) {
        zip.add("mod.json", manifest_text(id, extra)).write_to(mods_ / file);
    }
    // Opens mods/<file> as a ".nqm" package; the result of opening.
    ModOpenError open(const std::string& file, std::string* param = nullptr) {
        std::string p;
        const ModOpenError e = context_->open_mod_from_path(mods_ / file, p, {}, true);
        if (param != nullptr) {
            *param = p;
        }
        return e;
    }
    std::vector<std::string> order() const {
        std::vector<std::string> ids;
        for (const ModDetails& d : context_->get_all_mod_details("")) {
            ids.push_back(d.id);
        }
        return ids;
    }

    std::filesystem::path mods_;
    std::unique_ptr<ModContext> context_;
};

} // namespace quorix::mods::testing
