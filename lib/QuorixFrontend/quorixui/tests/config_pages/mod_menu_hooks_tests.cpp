// The current mod game id and the mod list hooks, with and without a registered mod menu.
#include "quorixui/mod_menu_hooks.h"
#include "quorixui/ui_context.h"

#include <gtest/gtest.h>

namespace {

struct RecordingMenu : quorixui::ModMenuListener {
    std::vector<int> calls; // 1 list without rescan, 2 list with rescan, 3 game state
    void mod_list_changed(bool rescan) override { calls.push_back(rescan ? 2 : 1); }
    void game_state_changed() override { calls.push_back(3); }
};

TEST(ModGameId, EmptyUntilSetAndSeenThroughAnEarlierReference) {
    const std::string& id = quorixui::get_current_mod_game_id();
    EXPECT_EQ(id, "");
    quorixui::set_current_mod_game_id("tvn.tvn2.jp");
    EXPECT_EQ(id, "tvn.tvn2.jp");
    quorixui::set_current_mod_game_id(id); // the stored string itself
    EXPECT_EQ(id, "tvn.tvn2.jp");
    quorixui::set_current_mod_game_id("other");
    EXPECT_EQ(id, "other");
    EXPECT_EQ(&id, &quorixui::get_current_mod_game_id());
}

TEST(ModMenuHooks, WithoutAMenuTheyOpenNoContext) {
    // No config modal, no UI start-up: the hooks must not reach for any of it.
    quorixui::update_mod_list(false);
    quorixui::update_mod_list(true);
    quorixui::update_mod_menu();
    EXPECT_EQ(quorixui::try_close_current_context(), quorixui::null_context);
}

TEST(ModMenuHooks, ARegisteredMenuHearsEachHook) {
    RecordingMenu menu;
    quorixui::register_mod_menu(&menu);
    quorixui::update_mod_list(false);
    quorixui::update_mod_list(true);
    quorixui::update_mod_menu();
    quorixui::register_mod_menu(nullptr);
    quorixui::update_mod_menu();
    EXPECT_EQ(menu.calls, (std::vector<int>{1, 2, 3}));
}

} // namespace
