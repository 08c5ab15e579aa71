// The runtime's side of the mod facades: the block reason texts, the queries answered while no
// mod context is installed, and the hand-over of registered mod game ids to a context.
#include "quorix/mod_facades.h"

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

std::vector<std::string> seen_games;

TEST(ModFacades, GameIdsReachALaterContextAndAnInstalledOne) {
    using namespace quorix::mods;
    EXPECT_EQ(get_mod_id(0), ""); // no context installed: no mods
    register_mod_game_id("first");
    {
        std::lock_guard lock(mod_context_mutex());
        ASSERT_FALSE(registered_mod_game_ids().empty());
        EXPECT_EQ(registered_mod_game_ids().back(), "first");
        ModContextLink link;
        link.register_game = [](const std::string& id) { seen_games.push_back(id); };
        link.get_mod_id = [](std::size_t index) { return "mod" + std::to_string(index); };
        install_mod_context_link(link);
    }
    register_mod_game_id("second");
    EXPECT_EQ(seen_games, std::vector<std::string>{"second"});
    EXPECT_EQ(get_mod_id(2), "mod2");
    std::lock_guard lock(mod_context_mutex());
    install_mod_context_link({});
}

} // namespace
