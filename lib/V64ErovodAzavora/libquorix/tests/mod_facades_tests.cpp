// The runtime's mod facades over an empty mod context, and the mod folders.
#include "quorix/mod_facades.h"
#include "quorix/paths.h"

#include "test_dirs.h"

#include <gtest/gtest.h>

namespace {

TEST(ModFacades, BlockReasonTexts) {
    EXPECT_STREQ(quorix::mods::get_block_reason_text(1), "This mod has already been integrated into the game");
    EXPECT_STREQ(quorix::mods::get_block_reason_text(2),
                 "This version of the mod is known to cause issues. Please update it");
    EXPECT_STREQ(quorix::mods::get_block_reason_text(3), "This mod is known to cause issues. Please uninstall it");
    EXPECT_STREQ(quorix::mods::get_block_reason_text(0), "Reason is unknown");
    EXPECT_STREQ(quorix::mods::get_block_reason_text(4), "Reason is unknown");
}

TEST(ModFacades, PreparationMakesTheModFoldersEvenWithNoMods) {
    quorix_tests::TempConfigDir dir;
    quorix::mods::prepare_mod_folders();
    quorix::mods::scan_mods();
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "mods"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "mod_config"));
    EXPECT_EQ(quorix::get_mods_folder_path(), dir.path() / "mods");
    EXPECT_EQ(quorix::mods::get_mod_order_index("nothing"), -1);
    EXPECT_EQ(quorix::mods::get_mod_id(3), "");
}

TEST(ModFacades, AFolderThatCannotBeMadeRaisesTheFileSystemError) {
    quorix_tests::TempConfigDir dir;
    quorix_tests::write_file(dir.path() / "mods", {1}); // a file where the folder should be
    EXPECT_THROW(quorix::mods::prepare_mod_folders(), std::filesystem::filesystem_error);
}

} // namespace
