// The mod menu: the list with its spacers, selection, opacities, drag reordering, the nearest-position
// walk, the spacer animation, the mod list hooks and the "mods" tab.
#include "mods_menu_fixture.h"

#include "quorixui/config_page_options_menu.h"
#include "quorixui/mod_menu.h"
#include "quorixui/modal.h"
#include "quorixui/tabbed_modal.h"

#include "quorix/mods/installer.h"

#include <cmath>
#include <limits>

using namespace quorixui;
using namespace quorixui_test;

namespace {

// Drives the mod menu against real packages in a temporary mods folder, checking both the widgets
// and the mod registry behind them. Tests write packages, scan them, then build a menu, which
// takes its entries from the registry; selecting, toggling and dragging are then followed in both
// places. Drag tests overwrite the recorded entry positions after the start phase, so the outcome
// doesn't depend on the layout. Work posted to the UI thread shows up only after a pump.
float opacity(const Element& e) {
    // An element without the property counts as fully opaque, so an unset opacity and an explicit
    // 1 look the same to the tests.
    const auto it = e.get_property_map().find(P::Opacity);
    return it == e.get_property_map().end() ? 1.0f : it->second.get_float();
}

// A mod settings schema of one option, "fast", a switch that is on by default.
constexpr const char* fast_option_schema =
    R"("config_schema":{"options":[{"id":"fast","name":"Fast","type":"Bool","default":true}]})";

// Reads the order from the registry, not from the menu, so a test sees whether a drag was really
// committed and not merely drawn.
std::vector<std::string> order() {
    std::vector<std::string> ids;
    for (const auto& d : quorix::mods::get_all_mod_details("tvn2")) {
        ids.push_back(d.id);
    }
    return ids;
}

class ModMenuTest : public ModsMenuTest {
protected:
    void install_three() {
        install("a.nqm", "a", "Mod A");
        install("b.nqm", "b", "Mod B");
        install("c.nqm", "c", "Mod C");
        quorix::mods::scan_mods();
        // The folder's order is the file system's: put the mods in a known one.
        for (std::size_t i = 0; i < 3; ++i) {
            // Gives "a" index 0, "b" index 1 and "c" index 2; the drag tests rely on this starting
            // order.
            quorix::mods::set_mod_index("tvn2", std::string(1, static_cast<char>('a' + i)), i);
        }
        // New mods start enabled: begin with all three off.
        for (const char* id : {"a", "b", "c"}) {
            quorix::mods::enable_mod(id, false);
        }
    }
    ModMenu* make_menu() {
        Element* root = open_page_context();
        return get_current_context().create_element<ModMenu>(root, std::string("tvn2"));
    }
    // Drags entry `from` until the pointer sits on the recorded position `target_position`, then releases.
    void drag(ModMenu& menu, std::uint32_t from, float target_position) {
        // The start phase has to come first: the base computed below reads dragged_top, which
        // belongs to the drag in progress.
        menu.mod_dragged(from, {10.0f, 50.0f, DragPhase::Start});
        menu.entry_positions = {0.0f, 100.0f, 200.0f};
        // The dragged entry's top in the list's own coordinates, the ones entry_positions uses:
        // scrolling is added and the menu's offset on the page taken away.
        const float base = menu.list_container->get_scroll_top() + menu.dragged_top - menu.get_absolute_top();
        // The pointer travels as far as the entry has to. With a base of 20 and a target of 190,
        // it goes from y 50 to 220, which is 170 further down.
        menu.mod_dragged(from, {10.0f, 50.0f + (target_position - base), DragPhase::Move});
        menu.mod_dragged(from, {10.0f, 50.0f + (target_position - base), DragPhase::End});
    }
    // Presses the modal's Back button in the modal's own context, the page's context closed meanwhile.
    void press_back(Modal& modal) {
        // The page context is current on this thread, so it is closed before the modal's is
        // opened, and reopened at the end for the rest of the test.
        page_context_.close();
        modal.get_context().open();
        auto* back = dynamic_cast<Button*>(modal.get_header()->left->get_children().at(0));
        // A fatal failure here leaves only this helper, with the modal's context still open.
        // Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_NE(back, nullptr);
        press(back);
        modal.get_context().close();
        page_context_.open();
    }
};

} // namespace

TEST(NearestPosition, Walk) {
    const std::vector<float> p = {0.0f, 100.0f, 200.0f};
    // The walk starts at index 0 and moves on only while the next position is strictly closer. For
    // 140 the distances are 140, 40 and 60, so it stops at 1. NaN and infinity never compare as
    // strictly closer, which leaves 0. In the unsorted row 300 is further from 120 than 0 is, so
    // the walk ends before it reaches 100.
    struct Case {
        std::vector<float> positions;
        float pointer;
        std::size_t expected;
    } cases[] = {
        {{}, 50.0f, 0},
        {p, -40.0f, 0},
        {p, 49.0f, 0},
        {p, 50.0f, 0}, // a tie is not strictly closer
        {p, 140.0f, 1},
        {p, 160.0f, 2},
        {p, 1e9f, 2},
        {p, std::nanf(""), 0},
        {p, std::numeric_limits<float>::infinity(), 0},
        {{0.0f, 300.0f, 100.0f}, 120.0f, 0}, // stops at the first position that is not closer
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearest_position(c.positions, c.pointer), c.expected) << c.pointer;
    }
}

TEST_F(ModMenuTest, ListHasAnEntryPerModAndTwoMoreSpacers) {
    install_three();
    // Only "b" is on, so one list shows both opacities checked below.
    quorix::mods::enable_mod("b", true);
    ModMenu* menu = make_menu();
    ASSERT_EQ(menu->entries.size(), 3u);
    // One spacer per mod plus two: 3 + 2 = 5, and with the 3 entries the container has 8 children.
    // A spacer comes first, which puts entry 0 at child 1.
    EXPECT_EQ(menu->spacers.size(), 5u);
    EXPECT_EQ(menu->list_container->get_children().size(), 8u);
    EXPECT_EQ(menu->list_container->get_children()[0], menu->spacers[0]);
    EXPECT_EQ(menu->list_container->get_children()[1], menu->entries[0]);
    EXPECT_EQ(menu->list_body->get_display(), Display::Flex);
    EXPECT_EQ(menu->empty_notice->get_display(), Display::None);

    // The first mod is selected and shown; a disabled mod is dimmed, an enabled one is not.
    EXPECT_EQ(menu->selected_index, 0);
    EXPECT_TRUE(menu->entries[0]->view->is_style_enabled("checked"));
    EXPECT_EQ(menu->details_panel->details.id, "a");
    EXPECT_FLOAT_EQ(opacity(*menu->entries[0]->view), 0.5f);
    EXPECT_FLOAT_EQ(opacity(*menu->entries[1]->view), 1.0f);
    pump();
    EXPECT_EQ(markup(*menu->entries[2]->view->name_label), "Mod C");
    EXPECT_EQ(markup(*menu->details_panel->authors_label), "Authors: A, B");
    const std::string* src = menu->entries[2]->view->thumbnail->get_base()->GetAttribute("src");
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(*src, "?/mods/c/thumb");
}

TEST_F(ModMenuTest, NoModsShowsTheNotice) {
    ModMenu* menu = make_menu();
    EXPECT_TRUE(menu->entries.empty());
    // The two extra spacers exist even with no entries, so code that uses the first or last spacer
    // has one to use.
    EXPECT_EQ(menu->spacers.size(), 2u);
    EXPECT_EQ(menu->selected_index, -1);
    EXPECT_EQ(menu->list_body->get_display(), Display::None);
    EXPECT_EQ(menu->empty_notice->get_display(), Display::Flex);
}

TEST_F(ModMenuTest, SelectingMovesTheCheckAndTogglingDimsTheEntry) {
    install_three();
    ModMenu* menu = make_menu();
    // Focus alone selects an entry; no click is needed.
    menu->entries[2]->dispatch_event({EventType::Focus, EventFocus{true}});
    EXPECT_EQ(menu->selected_index, 2);
    EXPECT_FALSE(menu->entries[0]->view->is_style_enabled("checked"));
    EXPECT_TRUE(menu->entries[2]->view->is_style_enabled("checked"));
    EXPECT_EQ(menu->details_panel->details.id, "c");
    EXPECT_TRUE(menu->details_panel->enabled_toggle->is_enabled());

    // The click goes through the panel's callback into the menu, which must update the registry
    // and the entry's opacity together.
    menu->details_panel->enabled_toggle->dispatch_event({EventType::Click, EventClick{0, 0}});
    EXPECT_TRUE(quorix::mods::is_mod_enabled("c"));
    EXPECT_FLOAT_EQ(opacity(*menu->entries[2]->view), 1.0f);
    menu->mod_toggled(false);
    EXPECT_FALSE(quorix::mods::is_mod_enabled("c"));
    EXPECT_FLOAT_EQ(opacity(*menu->entries[2]->view), 0.5f);

    menu->mod_selected(7); // past the list: nothing selected, nothing breaks
    EXPECT_EQ(menu->selected_index, -1);
}

TEST_F(ModMenuTest, AutoEnabledModIsLockedAndShownOn) {
    install("base.nqm", "base", "Base");
    // The dependency names version 1.0.0, which is the default that install gave "base", so
    // enabling "top" can pull it in.
    write_package(mods_ / "top.nqm", manifest("top", "Top", "1.0.0", R"("dependencies":["base:1.0.0"])"));
    quorix::mods::scan_mods();
    quorix::mods::enable_mod("top", true);
    ASSERT_TRUE(quorix::mods::is_mod_auto_enabled("base"));
    ModMenu* menu = make_menu();
    // The index is looked up because the scan order comes from the file system and this test
    // doesn't fix it.
    const auto it = std::find_if(menu->mods.begin(), menu->mods.end(), [](auto& m) { return m.id == "base"; });
    const int index = static_cast<int>(it - menu->mods.begin());
    menu->mod_selected(index);
    // "base" was never switched on by this test after the scan, yet it must look enabled: full
    // opacity and a checked toggle that can't be used.
    EXPECT_FLOAT_EQ(opacity(*menu->entries[index]->view), 1.0f);
    EXPECT_TRUE(menu->details_panel->enabled_toggle->is_checked());
    EXPECT_FALSE(menu->details_panel->enabled_toggle->is_enabled());
    pump();
    EXPECT_EQ(markup(*menu->details_panel->lock_reason_label), "A currently enabled mod requires this mod");
}

TEST_F(ModMenuTest, ReleaseNearestEntryCommitsItsIndex) {
    install_three();
    ModMenu* menu = make_menu();
    ASSERT_EQ(order(), (std::vector<std::string>{"a", "b", "c"}));

    // Picking up an entry hides it and shows the floating view in its place. Its spacer has the
    // full 128 height at once, with no animation, so the list doesn't jump.
    menu->mod_dragged(0, {10.0f, 50.0f, DragPhase::Start});
    EXPECT_EQ(menu->entries[0]->get_display(), Display::None);
    EXPECT_EQ(menu->floating_view->get_display(), Display::Flex);
    EXPECT_TRUE(menu->spacers[0]->highlighted);
    EXPECT_FLOAT_EQ(menu->spacers[0]->height, 128.0f);
    EXPECT_FLOAT_EQ(menu->spacers.back()->height, 128.0f);
    menu->entry_positions = {0.0f, 100.0f, 200.0f};
    const float base = menu->list_container->get_scroll_top() + menu->dragged_top - menu->get_absolute_top();
    // Puts the entry at 190, which is 10 from the third position and 90 from the second, so the
    // gap becomes index 2.
    menu->mod_dragged(0, {10.0f, 50.0f + (190.0f - base), DragPhase::Move});
    EXPECT_EQ(menu->gap_index, 2u);
    EXPECT_FALSE(menu->spacers[0]->highlighted);
    EXPECT_TRUE(menu->spacers[3]->highlighted); // gaps after the dragged entry sit one spacer further
    // The target is checked, not the height: during a move the new gap grows over later updates,
    // unlike the one opened at the start.
    EXPECT_FLOAT_EQ(menu->spacers[3]->target_height, 128.0f);
    menu->mod_dragged(0, {10.0f, 50.0f + (190.0f - base), DragPhase::End});

    EXPECT_EQ(order(), (std::vector<std::string>{"b", "c", "a"}));
    // The selection follows the dragged mod to its new index, so the details panel still shows
    // "a".
    EXPECT_EQ(menu->selected_index, 2);
    EXPECT_TRUE(menu->entries[2]->view->is_style_enabled("checked"));
    // Entry 0 is visible again although "a" has left it: entries keep their places and take on the
    // data of the mod now at their index.
    EXPECT_EQ(menu->entries[0]->get_display(), Display::Block);
    EXPECT_EQ(menu->floating_view->get_display(), Display::None);
    EXPECT_FALSE(menu->spacers[3]->highlighted);
    EXPECT_FLOAT_EQ(menu->spacers.back()->height, 0.0f);
    EXPECT_EQ(menu->details_panel->details.id, "a");
    pump();
    EXPECT_EQ(markup(*menu->entries[0]->view->name_label), "Mod B"); // relabelled in place
}

TEST_F(ModMenuTest, DropWhereItStartedAndStrayPhases) {
    install_three();
    ModMenu* menu = make_menu();
    // Position 100 is entry 1's own, so the order stays as it was, but the dragged entry still
    // becomes the selected one.
    drag(*menu, 1, 100.0f);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(menu->selected_index, 1);
    // Moving "c" from index 2 to 0 shifts the other two down by one and keeps their relative
    // order.
    drag(*menu, 2, 0.0f);
    EXPECT_EQ(order(), (std::vector<std::string>{"c", "a", "b"}));
    // A move or release with no drag started, or for an entry past the list, changes nothing.
    menu->mod_dragged(0, {0.0f, 500.0f, DragPhase::Move});
    menu->mod_dragged(0, {0.0f, 500.0f, DragPhase::End});
    menu->mod_dragged(9, {0.0f, 0.0f, DragPhase::Start});
    EXPECT_EQ(order(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(ModMenuTest, SpacerMovesAtOneThousandDpPerSecond) {
    Element* root = open_page_context();
    auto* spacer = get_current_context().create_element<ModEntrySpacer>(root);
    spacer->set_target_height(128.0f);
    EXPECT_FLOAT_EQ(spacer->height, 0.0f);
    // At 1000 dp per second, 64 ms gives 64 dp. The next 100 ms would reach 164, so the height has
    // to stop at the target of 128.
    clock.advance(64 * ms);
    spacer->process_event({EventType::Update, std::monostate{}});
    EXPECT_NEAR(spacer->height, 64.0f, 0.01f);
    clock.advance(100 * ms);
    spacer->process_event({EventType::Update, std::monostate{}});
    EXPECT_FLOAT_EQ(spacer->height, 128.0f);
    EXPECT_FLOAT_EQ(length(*spacer, P::Height), 128.0f);
    spacer->set_target_height(128.005f); // almost there: taken at once
    EXPECT_FLOAT_EQ(spacer->height, 128.005f);
}

TEST_F(ModMenuTest, HookRescansAndRebuildsOnTheUiThread) {
    install("a.nqm", "a", "Mod A");
    quorix::mods::scan_mods();
    ModMenu* menu = make_menu();
    ASSERT_EQ(menu->entries.size(), 1u);
    // This only puts the file on disk. The test doesn't scan again, so the second entry can come
    // only from the hook's own rescan.
    install("b.nqm", "b", "Mod B");
    update_mod_list(true);
    EXPECT_EQ(menu->entries.size(), 1u); // posted, not done at once
    pump();
    EXPECT_EQ(menu->entries.size(), 2u);
    EXPECT_EQ(menu->spacers.size(), 4u);

    // Once the menu is gone the hooks do nothing.
    get_current_context().destroy_resource(menu);
    update_mod_list(true);
    pump();
}

TEST_F(ModMenuTest, ModsTabBuildsTheMenu) {
    install("a.nqm", "a", "Mod A");
    quorix::mods::scan_mods();
    TabbedModal* modal = create_tabbed_modal(ModalType::Full);
    // This test opens no page context. The modal's own is current while the tab is added and
    // selected, and is closed again before the pumps.
    modal->get_context().open();
    add_mods_tab(*modal);
    modal->set_selected_tab_by_id("mods");
    modal->open();
    modal->get_context().close();
    pump();
    pump();
    ASSERT_EQ(modal->get_tabs().size(), 1u);
    EXPECT_EQ(modal->get_tabs()[0].id, "mods");
    ASSERT_EQ(modal->get_body()->get_children().size(), 1u);
    auto* menu = dynamic_cast<ModMenu*>(modal->get_body()->get_children()[0]);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->entries.size(), 1u);
}

TEST_F(ModMenuTest, ConfigureShowsTheModsOptionsAndSavesOnClose) {
    // The packages from install carry no settings schema; this one does, which gives the configure
    // button something to open.
    write_package(mods_ / "cfg.nqm", manifest("cfg", "Configurable", "1.0.0", fast_option_schema));
    quorix::mods::scan_mods();
    ModMenu* menu = make_menu();
    ASSERT_EQ(menu->selected_index, 0);
    EXPECT_TRUE(menu->details_panel->configure_button->is_enabled());
    press(menu->details_panel->configure_button);
    ASSERT_NE(menu->config_modal, nullptr);
    Modal* modal = menu->config_modal;
    EXPECT_TRUE(modal->get_is_open());
    EXPECT_TRUE(is_context_shown(modal->get_context()));
    ASSERT_EQ(modal->get_body()->get_children().size(), 1u);
    auto* page = dynamic_cast<ConfigPageOptionsMenu*>(modal->get_body()->get_children()[0]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->get_option_elements().size(), 1u);

    // Back closes the modal, which saves the mod's settings.
    ASSERT_NO_FATAL_FAILURE(press_back(*modal));
    EXPECT_FALSE(modal->get_is_open());
    // The file is named after the mod's id and is written on closing even though no option was
    // changed.
    EXPECT_TRUE(fs::exists(data_ / "mod_config" / "cfg.json"));

    // Without a selection, configuring does nothing.
    menu->mod_selected(-1);
    menu->mod_configure_requested();
    EXPECT_FALSE(modal->get_is_open());
}

TEST_F(ModMenuTest, TheOpenSettingsModalSurvivesAnOverwriteInstallOfItsMod) {
    write_package(mods_ / "cfg.nqm", manifest("cfg", "Configurable", "1.0.0", fast_option_schema));
    quorix::mods::scan_mods();
    ModMenu* menu = make_menu();
    press(menu->details_panel->configure_button);
    ASSERT_NE(menu->config_modal, nullptr);
    Modal* modal = menu->config_modal;
    ASSERT_TRUE(modal->get_is_open());

    // While the modal is open, a dropped newer version is installed as the drop handler does on
    // "Overwrite": the mods are closed (their stores with them), the file replaced, the folder rescanned.
    write_package(drops_ / "cfg.nqm", manifest("cfg", "Configurable", "2.0.0", fast_option_schema));
    quorixui::ModInstallation installation;
    // Preparation runs while the mods are still open and only collects the work and its errors;
    // the file in the mods folder is replaced at commit, after close_mods.
    quorixui::prepare_mod_installation({drops_ / "cfg.nqm"}, installation);
    ASSERT_TRUE(installation.errors.empty());
    quorix::mods::close_mods();
    std::vector<std::string> lines;
    installation.commit(lines);
    ASSERT_TRUE(lines.empty());
    quorix::mods::scan_mods();

    // Closing the modal saves the store it showed, which must still be there.
    ASSERT_NO_FATAL_FAILURE(press_back(*modal));
    EXPECT_FALSE(modal->get_is_open());
    // The value is the schema's default, so the store kept alive by the modal still held its
    // contents when it was saved after the rescan.
    EXPECT_NE(file_text(data_ / "mod_config" / "cfg.json").find("\"fast\": true"), std::string::npos);
    // The registry already describes the new package, even though the modal was opened on the old
    // one.
    EXPECT_EQ(quorix::mods::get_mod_details("cfg")->version.to_string(), "2.0.0");
}

TEST_F(ModMenuTest, TexturePackSwitchIsRecognisedByItsId) {
    install_three();
    ModMenu* menu = make_menu();
    quorix::config::ConfigOption option;
    option.id = "fast";
    option.type = quorix::config::ConfigOptionType::Bool;
    option.variant = quorix::config::ConfigOptionBool{};
    // The result tells whether the option is the texture pack switch, not whether anything was
    // switched. An ordinary option gives false; the special id gives true even for a value of the
    // wrong kind or with no mod selected.
    EXPECT_FALSE(menu->apply_texture_pack_option(option, true));
    option.id = "_quorix_texture_pack_enabled";
    EXPECT_TRUE(menu->apply_texture_pack_option(option, true));
    EXPECT_TRUE(menu->apply_texture_pack_option(option, std::string("wrong kind"))); // not applied
    menu->mod_selected(-1);
    EXPECT_TRUE(menu->apply_texture_pack_option(option, false)); // no selection: nothing to switch
}
