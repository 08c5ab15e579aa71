// The process's mod context used from two threads at once, as the mod menu's refresh and a drop
// install use it: runs under ThreadSanitizer and AddressSanitizer.
#include "quorix/mods/facades.h"
#include "quorix/mods/installer.h"

#include "context_fixture.h"
#include "quorix/mod_facades.h"
#include "quorix/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

namespace quorix::mods::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOptions =
    R"("config_schema":{"options":[{"id":"fast","name":"Fast","type":"Bool","default":true}]})";

class ProcessContext : public TempFolderTest {
protected:
    void SetUp() override {
        // libzip reads entry times through the C library's time zone, which re-reads an unset TZ on
        // every call under a lock ThreadSanitizer cannot see; a set TZ is read once.
        setenv("TZ", "UTC", 0);
        tzset();
        TempFolderTest::SetUp();
        quorix::set_config_path(folder_ / "data");
        register_mod_game_id("tvn2");
        prepare_mod_folders();
        mods_ = get_mods_folder_path();
        fs::create_directories(folder_ / "drops");
    }
    void TearDown() override {
        shutdown_mod_context();
        quorix::set_config_path({});
        TempFolderTest::TearDown();
    }
    // The mod m at version 1.0.<patch>, dropped in its own drop folder.
    fs::path drop_m(int patch) {
        const fs::path dir = folder_ / "drops" / std::to_string(patch);
        fs::create_directories(dir);
        std::string text = manifest_text("m", kOptions);
        text.replace(text.find("1.0.0"), 5, "1.0." + std::to_string(patch));
        ZipWriter().add("mod.json", text).write_to(dir / "m.nqm");
        return dir / "m.nqm";
    }

    fs::path mods_;
};

TEST_F(ProcessContext, RescansAndOverwriteInstallsFromTwoThreads) {
    ZipWriter().add("mod.json", manifest_text("other")).write_to(mods_ / "other.nqm");
    ZipWriter().add("mod.json", manifest_text("m", kOptions)).write_to(mods_ / "m.nqm");
    scan_mods();
    constexpr int kRounds = 200;
    std::thread menu([] {
        for (int i = 0; i < kRounds; ++i) {
            scan_mods(); // the mod menu's refresh
            for (const ModDetails& details : get_all_mod_details("tvn2")) {
                (void)get_mod_details(details.id);
            }
            if (std::shared_ptr<config::Config> store = get_mod_config("m")) {
                (void)store->get_option_value("fast");
            }
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        // What the drop handler does on "Overwrite".
        quorixui::ModInstallation installation;
        quorixui::prepare_mod_installation({drop_m(i)}, installation);
        ASSERT_TRUE(installation.errors.empty()) << installation.errors.front();
        close_mods();
        std::vector<std::string> lines;
        installation.commit(lines);
        EXPECT_TRUE(lines.empty());
    }
    menu.join();
    scan_mods();
    EXPECT_EQ(get_all_mod_details("tvn2").size(), 2u);
    EXPECT_EQ(get_mod_details("m")->version.to_string(), "1.0.199");
}

TEST_F(ProcessContext, AModsStoreOutlivesTheModsBeingClosed) {
    ZipWriter().add("mod.json", manifest_text("m", kOptions)).write_to(mods_ / "m.nqm");
    scan_mods();
    // The settings modal holds the store while an overwrite install closes and reopens the mods.
    std::shared_ptr<config::Config> store = get_mod_config("m");
    ASSERT_NE(store, nullptr);
    close_mods();
    scan_mods();
    store->set_option_value("fast", false);
    EXPECT_TRUE(store->save_config());
    EXPECT_EQ(store->get_option_value("fast"), config::ConfigValueVariant(false));
    EXPECT_EQ(get_mod_config("missing"), nullptr);
}

} // namespace
} // namespace quorix::mods::testing
