// The game-mode chooser behind "Start Game": its entries from the enabled mods, the preselected latest
// mode, the scroll two updates after the rebuild, closing without a start, starting a mode, and the
// thumbnails it registers and releases.
#include "launcher_fixture.h"

using namespace quorixui;
using namespace quorixui_launcher_test;

namespace {

class GameModeTest : public LauncherTest {
protected:
    // Mods first, then the launcher with a stored ROM; Start opens the chooser and one frame builds it.
    GameModeMenu* open_chooser() {
        if (get_launcher_menu() == nullptr) {
            store_valid_rom();
            build();
        }
        click(column()->get_start_option());
        frame();
        return get_launcher_menu()->get_game_mode_menu();
    }
    std::vector<std::string> mode_ids(GameModeMenu* menu) {
        std::vector<std::string> out;
        for (GameModeOption* option : menu->get_options())
            out.push_back(option->get_mode_id());
        return out;
    }
};

} // namespace

TEST_F(GameModeTest, ListsTheBaseGameThenEnabledModeModsAndFocusesTheBaseGame) {
    install_mod("m1", "Mode One", true, true);
    install_mod("plain", "Plain", false, true);
    install_mod("m2", "Mode Two", true, false);
    install_mod("m3", "Mode Three", true, true);
    GameModeMenu* menu = open_chooser();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> ids = mode_ids(menu);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], "");
    std::sort(ids.begin() + 1, ids.end()); // mod order is the folder's
    EXPECT_EQ(ids, (std::vector<std::string>{"", "m1", "m3"}));
    EXPECT_NE(menu->get_options()[0]->get_name_label()->get_base()->GetInnerRML().find("Torvane 2"), std::string::npos);
    EXPECT_EQ(focused(), menu->get_options()[0]);
    EXPECT_EQ(menu->get_selected_mode_id(), "");
}

TEST_F(GameModeTest, LatestModePreselectsItsEntryAndScrollsOnTheSecondUpdate) {
    install_mod("m1", "Mode One", true, true);
    install_mod("m2", "Mode Two", true, true);
    quorix::mods::set_latest_game_mode("m2");
    store_valid_rom();
    build();
    click(column()->get_start_option());
    GameModeMenu* menu = get_launcher_menu()->get_game_mode_menu();
    ASSERT_TRUE(menu->is_rebuild_pending());
    EXPECT_TRUE(menu->get_options().empty()); // built on the update, not at once
    frame();
    EXPECT_FALSE(menu->is_rebuild_pending());
    EXPECT_EQ(menu->get_scroll_countdown(), 2);
    EXPECT_EQ(menu->get_selected_mode_id(), "m2");
    GameModeOption* m2 = nullptr;
    for (GameModeOption* option : menu->get_options()) {
        if (option->get_mode_id() == "m2")
            m2 = option;
    }
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(focused(), m2);
    EXPECT_FALSE(m2->get_instant_scroll()); // the focus event used and cleared it
    frame();
    EXPECT_EQ(menu->get_scroll_countdown(), 1);
    frame();
    EXPECT_EQ(menu->get_scroll_countdown(), 0);
}

TEST_F(GameModeTest, LatestModeOfADisabledModFallsBackToTheBaseGame) {
    install_mod("m1", "Mode One", true, true);
    install_mod("gone", "Gone", true, false);
    quorix::mods::set_latest_game_mode("gone");
    GameModeMenu* menu = open_chooser();
    EXPECT_EQ(menu->get_selected_mode_id(), "");
    EXPECT_EQ(focused(), menu->get_options()[0]);
}

// Back, toggle menu and "Go back" return to the launcher with its start entry focused, without a start.
TEST_F(GameModeTest, ClosingReturnsToTheStartEntryWithoutStarting) {
    install_mod("m1", "Mode One", true, true);
    const std::function<void(GameModeMenu*)> closers[] = {
        [&](GameModeMenu* m) {
            in_launcher([&] { m->dispatch_event({EventType::MenuAction, EventMenuAction{MenuAction::Back}}); });
        },
        [&](GameModeMenu* m) {
            in_launcher([&] { m->dispatch_event({EventType::MenuAction, EventMenuAction{MenuAction::Toggle}}); });
        },
        [&](GameModeMenu* m) {
            Button* back = nullptr;
            std::vector<Element*> todo{m};
            while (!todo.empty() && back == nullptr) {
                Element* e = todo.back();
                todo.pop_back();
                if (e->get_type_name() == "Button")
                    back = static_cast<Button*>(e);
                for (Element* child : e->get_children())
                    todo.push_back(child);
            }
            ASSERT_NE(back, nullptr);
            click(back);
        },
    };
    for (std::size_t i = 0; i < std::size(closers); ++i) {
        SCOPED_TRACE(i);
        GameModeMenu* menu = open_chooser();
        closers[i](menu);
        frame();
        frame(); // the start entry takes focus once the engine has restyled the shown column
        EXPECT_EQ(menu->get_display(), Display::None);
        EXPECT_NE(column()->get_display(), Display::None);
        EXPECT_EQ(focused(), column()->get_start_option());
    }
    // An action the chooser does not handle leaves it open.
    GameModeMenu* menu = open_chooser();
    in_launcher([&] { menu->dispatch_event({EventType::MenuAction, EventMenuAction{MenuAction::Accept}}); });
    EXPECT_NE(menu->get_display(), Display::None);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(get_launcher_menu()->get_game_mode_menu(), menu); // one chooser, reused
}

TEST_F(GameModeTest, ChoosingAnEntryStartsThatModeAndHidesEverything) {
    install_mod("m1", "Mode One", true, true);
    for (const std::string mode : {"m1", ""}) {
        SCOPED_TRACE(mode);
        starts.clear();
        game_started = false;
        frame(); // the launcher is shown again while the game has not started
        GameModeMenu* menu = open_chooser();
        for (GameModeOption* option : menu->get_options()) {
            if (option->get_mode_id() == mode)
                click(option);
        }
        EXPECT_EQ(starts, (std::vector<std::pair<std::string, std::string>>{{game.game_id, mode}}));
        EXPECT_TRUE(get_shown_contexts().empty());
        EXPECT_EQ(menu->get_display(), Display::None);
    }
}

TEST_F(GameModeTest, ReopeningRebuildsFromTheModsEnabledNow) {
    install_mod("m1", "Mode One", true, true);
    install_mod("m2", "Mode Two", true, true);
    GameModeMenu* menu = open_chooser();
    EXPECT_EQ(menu->get_options().size(), 3u);
    in_launcher([&] { get_launcher_menu()->close_game_mode_menu(); });
    quorix::mods::enable_mod("m2", false);
    quorix::mods::set_latest_game_mode("m1");
    menu = open_chooser();
    EXPECT_EQ(mode_ids(menu), (std::vector<std::string>{"", "m1"}));
    frame();
    frame(); // the scroll step also focuses the preselected entry of a chooser shown again
    EXPECT_EQ(menu->get_scroll_countdown(), 0);
    EXPECT_EQ(focused(), menu->get_options()[1]);
}

TEST_F(GameModeTest, RegistersThumbnailsThatExistAndReleasesThemOnClose) {
    install_mod("pic", "With Picture", true, true, true);
    install_mod("nopic", "No Picture", true, true, false);
    GameModeMenu* menu = open_chooser();
    const std::string base = "?/game/" + game.game_id + "/thumb";
    EXPECT_EQ(menu->get_registered_thumbnails(), (std::unordered_set<std::string>{base, "?/mods/pic/thumb"}));
    const auto images = image_sources();
    EXPECT_NE(std::find(images.begin(), images.end(), base), images.end());
    EXPECT_EQ(std::find(images.begin(), images.end(), "?/mods/nopic/thumb"), images.end());
    // The entry without a picture still lists, with its source name set.
    bool listed = false;
    for (GameModeOption* option : menu->get_options())
        listed |= option->get_mode_id() == "nopic";
    EXPECT_TRUE(listed);
    in_launcher([&] { get_launcher_menu()->close_game_mode_menu(); });
    EXPECT_TRUE(menu->get_registered_thumbnails().empty());
}
