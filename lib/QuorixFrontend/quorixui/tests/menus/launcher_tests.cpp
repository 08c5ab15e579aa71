// The launcher on the real UI state: the default and the program's set-ups, the version text, the ROM
// dialog with the real ROM check on synthetic files, starting the game, the config modal entries, exit,
// focus wrapping and disabled entries.
#include "launcher_fixture.h"

#include "quorixui/config_modal_seam.h"
#include "quorixui/tab_set.h"
#include "quorixui/tabbed_modal.h"

using namespace quorixui;
using namespace quorixui_launcher_test;

namespace {

// Gives an empty string for a null element or one without a base element, so an expectation on a
// missing block fails with readable text instead of dereferencing null.
std::string markup(const Element* e) {
    return e && e->get_base() ? e->get_base()->GetInnerRML() : "";
}

// Reads a property from the style's own map. One that was not set gives -1, which none of the
// lengths expected here can match, so a missing size fails the test.
float length(const Style& s, trellis::PropertyId id) {
    const auto it = s.get_property_map().find(id);
    return it == s.get_property_map().end() ? -1.0f : it->second.get_float();
}

} // namespace

TEST_F(LauncherTest, DefaultSetUpKeepsTheTitleAndListsFiveEntries) {
    LauncherMenu* launcher = build();
    ASSERT_NE(launcher, nullptr);
    EXPECT_NE(launcher->get_title_block(), nullptr);
    EXPECT_NE(markup(launcher->get_title_block()).find("Launcher Test"), std::string::npos);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Mods", "Exit"}));
    EXPECT_EQ(markup(launcher->get_version_label()), "v1.2.3-beta");
    EXPECT_EQ(get_current_mod_game_id(), "tvn2");
    EXPECT_TRUE(is_context_shown(get_launcher_context_id()));
    // The start entry is the autofocus element, so showing the launcher focused it.
    EXPECT_EQ(focused(), column()->get_start_option());
}

TEST_F(LauncherTest, ProgramSetUpShowsTheLogoInPlaceOfTheTitle) {
    LauncherMenu* launcher = build(&program_launcher_init);
    EXPECT_EQ(launcher->get_title_block(), nullptr);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Load ROM", "Controls", "Settings", "Exit"}));

    const auto images = image_sources();
    // This must be fatal, since the next lines index the first image.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], "?/game/tvn.tvn2.jp/logo");
    const std::span<const std::uint8_t> logo = game_logo_png();
    // The span holds unsigned bytes and the renderer keeps char, so the logo is copied into the
    // same vector type before the byte-for-byte comparison.
    EXPECT_EQ(current_renderer()->images[0].second, std::vector<char>(logo.begin(), logo.end()));

    const Image* image = nullptr;
    // The image is looked up among the launcher's direct children by type name, and that name
    // check is what makes the downcast valid. With no match the pointer stays null and the
    // assertion after the loop stops the test.
    for (Element* child : launcher->get_children()) {
        if (child->get_type_name() == "ImageView")
            image = static_cast<const Image*>(child);
    }
    ASSERT_NE(image, nullptr);
    const std::string* src = image->get_base()->GetAttribute("src");
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(*src, "?/game/tvn.tvn2.jp/logo");
    EXPECT_FLOAT_EQ(length(*image, trellis::PropertyId::Width), 520.0f);
    // The height is not a whole number, so the comparison allows the few units of float rounding
    // that EXPECT_FLOAT_EQ accepts.
    EXPECT_FLOAT_EQ(length(*image, trellis::PropertyId::Height), 215.36667f);
}

TEST_F(LauncherTest, TheProgramsImagesArePngs) {
    for (const std::span<const std::uint8_t> png : {game_logo_png(), game_thumbnail_png()}) {
        // Stops the test on a short image, because the next statement reads eight bytes from the
        // start without a bound of its own.
        ASSERT_GT(png.size(), 33u);
        // The first eight bytes are the fixed signature that the PNG standard requires.
        EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
                  (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    }
}

TEST_F(LauncherTest, SetUpWithoutAGameThrowsAndLeavesNoContextOpen) {
    // Default-made hooks replace those in place, so the set-up finds no game to build entries for.
    LauncherRuntimeHooks none;
    set_launcher_runtime_hooks(none);
    // An empty callback selects the launcher's own default set-up. Both paths must fail the same
    // way.
    for (const LauncherCallback& setup : {LauncherCallback{}, LauncherCallback(&program_launcher_init)}) {
        register_launcher_init_callback(setup);
        EXPECT_THROW(init_launcher_menu(), std::runtime_error);
        // The exception leaves the set-up half way. A null id here shows that no context was still
        // open, so the second pass starts from the same state as the first.
        EXPECT_TRUE(try_close_current_context().is_null());
    }
}

TEST_F(LauncherTest, RegisteredSetUpAndUpdateCallbackReceiveTheMenu) {
    // Both callbacks append to this local vector by reference, so they may run only while the test
    // body does.
    std::vector<LauncherMenu*> seen;
    register_launcher_update_callback([&](LauncherMenu* m) { seen.push_back(m); });
    LauncherMenu* launcher = build([&](LauncherMenu* m) {
        seen.push_back(m);
        m->init_game_options_menu("g", "mg", "Name", {}, 0)->add_exit_option("Bye");
    });
    frame();
    // A lower bound, because the number of frames shown while building is not what is tested. One
    // set-up call plus two updates is the least that proves the update callback repeats.
    ASSERT_GE(seen.size(), 3u); // set-up, then one per frame shown
    for (LauncherMenu* m : seen)
        EXPECT_EQ(m, launcher);
    // A registered set-up replaces the default entries and does not add to them: the column holds
    // its single entry and none of the usual five.
    EXPECT_EQ(labels(), std::vector<std::string>{"Bye"});
    EXPECT_EQ(get_current_mod_game_id(), "mg");
}

TEST_F(LauncherTest, ReplacingTheColumnDestroysTheOldOne) {
    LauncherMenu* launcher = build();
    in_launcher([&] {
        GameOptionsMenu* second = launcher->init_game_options_menu("x", "y", "Z", {}, 2);
        // One child, and that child the new column, shows that the old column was removed from the
        // area and not just hidden behind the new one.
        EXPECT_EQ(launcher->get_menu_area()->get_children().size(), 1u);
        EXPECT_EQ(launcher->get_menu_area()->get_children()[0], second);
    });
    // The replacement was given no entries, so an empty list also shows that the five of the first
    // column did not carry over.
    EXPECT_TRUE(column()->get_options().empty());
}

// Each ROM file runs the real check; a rejection shows its text and keeps "Load ROM".
TEST_F(LauncherTest, RomChoicesShowTheirTextAndOnlyAGoodOneTurnsTheEntryIntoStart) {
    auto bad_magic = synthetic_rom();
    // Only the first word is overwritten. The rest of the header stays valid, so the rejection can
    // come from nothing but that word.
    bad_magic.put_u32(0, 0x12345678u);
    auto other_game = synthetic_rom();
    other_game.set_header_name("ANOTHER GAME");
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> bytes; // nullopt: a path that does not exist
        const char* text;                               // nullptr: no box
        const char* label;
    };
    // The good file has to come last. Once it is accepted the entry reads "Start Game", and
    // another press would start the game instead of opening the dialog.
    const Case cases[] = {
        {"bad magic", bad_magic.big_endian(), "This is not a valid ROM file.", "Load ROM"},
        {"other game", other_game.big_endian(), "This ROM is not the correct game.", "Load ROM"},
        {"missing file", std::nullopt, "Failed to open ROM file.", "Load ROM"},
        {"good byte-swapped", synthetic_rom().byte_swapped(), nullptr, "Start Game"},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a box left from the previous rejection cannot satisfy
        // this one.
        box.texts.clear();
        // The existing files all reuse one name, and its extension says nothing of the byte order:
        // the swapped file is accepted from its content.
        dialog.next = c.bytes ? write_rom("pick.rom", *c.bytes) : root / "missing.z64";
        press_and_settle(column()->get_start_option());
        EXPECT_EQ(box.texts, c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        EXPECT_EQ(column()->get_start_option()->get_label(), c.label);
        EXPECT_EQ(column()->is_rom_valid(), c.text == nullptr);
    }
    EXPECT_TRUE(starts.empty()); // accepting a ROM does not start the game by itself
    // An accepted ROM is also stored in the data folder under the game's id.
    EXPECT_TRUE(fs::exists(data / (game.game_id + ".z64")));
}

TEST_F(LauncherTest, CancelledDialogChangesNothing) {
    build();
    // No value stands for a dialog closed without a choice. It differs from a path that cannot be
    // opened, which does show a box.
    dialog.next = std::nullopt;
    press_and_settle(column()->get_start_option());
    EXPECT_TRUE(box.texts.empty());
    EXPECT_EQ(column()->get_start_option()->get_label(), "Load ROM");
}

TEST_F(LauncherTest, AcceptedRomAfterTheColumnWasReplacedTouchesNothing) {
    LauncherMenu* launcher = build();
    dialog.next = write_rom("pick.z64", synthetic_rom().big_endian());
    // The order is the point of the test: the dialog is asked for, the column is replaced before
    // the answer is handled, and then the dialog thread is stopped and a frame run, so that the
    // answer arrives late.
    click(column()->get_start_option());
    // The new column has the same game id as the old one, so an answer matched by id alone would
    // reach it and give it an entry.
    in_launcher([&] { launcher->init_game_options_menu(game.game_id, "tvn2", "Again", {}, 1); });
    quorixui::stop_dialog_thread();
    frame();
    EXPECT_TRUE(box.texts.empty());
    EXPECT_TRUE(column()->get_options().empty());
}

TEST_F(LauncherTest, StoredRomStartsTheBaseGameAndHidesEveryContext) {
    store_valid_rom();
    // The two flags are game mode and enabled. One mod is enabled but no game mode, the other is a
    // game mode but disabled; neither may bring up the chooser.
    install_mod("plain", "Plain Mod", false, true);
    install_mod("off", "Disabled Mode Mod", true, false);
    build();
    EXPECT_EQ(column()->get_start_option()->get_label(), "Start Game");
    click(column()->get_start_option());
    EXPECT_EQ(starts, (std::vector<std::pair<std::string, std::string>>{{game.game_id, ""}}));
    EXPECT_TRUE(get_shown_contexts().empty());
    EXPECT_EQ(get_launcher_menu()->get_game_mode_menu(), nullptr);
    frame(); // the frame loop keeps the launcher hidden once the game runs
    EXPECT_FALSE(is_context_shown(get_launcher_context_id()));
}

TEST_F(LauncherTest, EnabledGameModeModOpensTheChooserInsteadOfStarting) {
    store_valid_rom();
    install_mod("mode", "Mode Mod", true, true);
    build();
    click(column()->get_start_option());
    EXPECT_TRUE(starts.empty());
    ASSERT_NE(get_launcher_menu()->get_game_mode_menu(), nullptr);
    // The chooser takes the column's place inside the launcher, so the column is hidden while the
    // launcher's context stays shown.
    EXPECT_EQ(column()->get_display(), Display::None);
    EXPECT_TRUE(is_context_shown(get_launcher_context_id()));
}

// The three modal entries select their tab, hide the launcher and show the config modal; "mods" is not
// a tab of the program, so that entry leaves the tab the modal last showed.
TEST_F(LauncherTest, ModalEntriesOpenTheConfigModalOnTheirTab) {
    struct Case {
        std::size_t entry;
        int tab;
    };
    // Entry 1 is repeated before entry 3 on purpose. Entry 3 keeps the last tab, and after entry 2
    // that would be tab 0, which could not be told from a fall back to the first tab.
    const Case cases[] = {{1, 2}, {2, 0}, {1, 2}, {3, 2}};
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        click(column()->get_options()[c.entry]);
        EXPECT_EQ(get_shown_contexts(), std::vector<ContextId>{config::get_modal_context()});
        EXPECT_EQ(config::get_modal()->get_tab_set()->get_selected_index(), c.tab);
        // Closing the modal this way brings the launcher back on the next frame, which the
        // following case needs for its click.
        hide_all_contexts();
        frame();
        EXPECT_TRUE(is_context_shown(get_launcher_context_id())); // the frame loop shows it again
    }
}

TEST_F(LauncherTest, ExitQuits) {
    build();
    click(column()->get_options().back());
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(starts.empty());
}

TEST_F(LauncherTest, UpFromTheFirstEntryWrapsToExitAndDownWrapsBack) {
    build(&program_launcher_init);
    // Wrapping upwards can be seen only from the first entry, so the test stops if the focus
    // begins elsewhere.
    ASSERT_EQ(focused(), column()->get_start_option());
    // The keys go straight into the engine's context, past the program's own input layer, so this
    // checks the navigation between the elements themselves.
    trellis::Context* engine = get_launcher_context_id().get_document()->GetOwnerContext();
    engine->ProcessKeyDown(trellis::Input::KI_UP, 0);
    frame();
    EXPECT_EQ(focused(), column()->get_options().back());
    engine->ProcessKeyDown(trellis::Input::KI_DOWN, 0);
    frame();
    EXPECT_EQ(focused(), column()->get_start_option());
}

TEST_F(LauncherTest, DisabledEntryIgnoresClicksAndShowsHalfOpaque) {
    build();
    GameOption* exit = column()->get_options().back();
    in_launcher([&] { exit->set_enabled(false); });
    click(exit);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(exit->is_style_enabled("disabled"));
    EXPECT_FLOAT_EQ(exit->get_base()->GetLocalProperty(trellis::PropertyId::Opacity)->get_float(), 0.5f);
    in_launcher([&] { exit->set_enabled(true); });
    EXPECT_FALSE(exit->is_style_enabled("disabled"));
    // The count reaches exactly 1, so the click made while the entry was disabled was dropped and
    // not held back until it was enabled.
    click(exit);
    EXPECT_EQ(quits, 1);
}

TEST_F(LauncherTest, FocusedEntryPulsesUntilItLosesFocus) {
    build();
    GameOption* start = column()->get_start_option();
    ASSERT_TRUE(start->is_style_enabled("focus"));
    // Reads the colour set on the element itself, which is where the pulse writes it.
    const auto colour_now = [&] {
        return start->get_base()->GetLocalProperty(trellis::PropertyId::Color)->get_colour();
    };
    frame();
    const trellis::Colourb before = colour_now();
    // The test clock is moved by hand, so the pulse reaches another colour without any real
    // waiting.
    clock.advance(375'000'000);
    frame();
    EXPECT_NE(colour_now(), before);
    in_launcher([&] { column()->get_options()[1]->focus(); });
    frame();
    EXPECT_FALSE(start->is_style_enabled("focus"));
}
