// The launcher and the settings driven as a user drives them: synthetic SDL keys, pad buttons, mouse
// motion, clicks and the wheel through the input layer, the frame's menu input and the engine.
#include "ui_driver.h"

#include "quorixui/binding_button.h"
#include "quorixui/config_option_element.h"
#include "quorixui/config_page_controls.h"
#include "quorixui/config_page_options_menu.h"
#include "quorixui/game_input_row.h"
#include "quorixui/prompt.h"
#include "quorixui/select.h"
#include "quorixui/tab_set.h"
#include "quorixui/toggle.h"

#include "quorixinput/scan.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace quorixui;
using quorixui_launcher_test::UiDriverTest;

namespace {

struct Press {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
};
constexpr Press activation_keys[] = {{"Return", SDLK_RETURN, SDL_SCANCODE_RETURN},
                                     {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER},
                                     {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE}};

} // namespace

TEST_F(UiDriverTest, EachActivationKeyAndPadAPressTheFocusedLauncherEntryOnce) {
    build(&program_launcher_init);
    press_down(); // keyboard use: focus goes to the start entry, then moves on
    GameOption* exit = column()->get_options().back();
    for (const Press& p : activation_keys) {
        SCOPED_TRACE(p.name);
        focus(exit);
        const int before = quits;
        key(p.sym, p.scancode);
        EXPECT_EQ(quits, before + 1);
    }
    focus(exit);
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(quits, 4);
}

TEST_F(UiDriverTest, ReturnHeldDownPressesOnceAndShowsThePressedLookUntilReleased) {
    build(&program_launcher_init);
    GameOption* exit = column()->get_options().back();
    press_down();
    focus(exit);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    send(e);
    frame();
    e.key.repeat = 1;
    send(e);
    send(e);
    frame();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(exit->get_base()->IsPseudoClassSet("active"));
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    send(e);
    frame();
    EXPECT_FALSE(exit->get_base()->IsPseudoClassSet("active"));
}

TEST_F(UiDriverTest, KeysAndPadAPressTabsTogglesRadiosButtonsAndBindingButtonsOnce) {
    ASSERT_NO_FATAL_FAILURE(open_launcher_option(2, 2)); // Settings
    ContextId c = config::get_modal_context();
    TabSet* tabs = modal()->get_tab_set();
    ASSERT_EQ(tabs->get_selected_index(), 0);

    // A tab: each press selects the tab it is on.
    for (const Press& p : activation_keys) {
        SCOPED_TRACE(p.name);
        focus(tabs->get_tabs()[1]);
        key(p.sym, p.scancode);
        EXPECT_EQ(tabs->get_selected_index(), 1);
        focus(tabs->get_tabs()[0]);
        key(p.sym, p.scancode);
        EXPECT_EQ(tabs->get_selected_index(), 0);
    }
    frames(2);

    // A radio option becomes the checked one.
    Element* radio = first_focusable(c, "LabelRadioOption");
    ASSERT_NE(radio, nullptr);
    std::vector<Element*> group = radio->get_parent()->get_children();
    ASSERT_GE(group.size(), 2u);
    for (Element* option : {group[1], group[0]}) {
        focus(option);
        press_return();
        EXPECT_TRUE(option->is_style_enabled("checked"));
    }

    // The controls tab.
    focus(tabs->get_tabs()[2]);
    press_return();
    frames(2);
    // A toggle flips once per press: the controls page's device toggle (keyboard or controller bindings).
    auto* toggle = static_cast<Toggle*>(first_focusable(c, "IconToggle"));
    ASSERT_NE(toggle, nullptr);
    for (const Press& p : activation_keys) {
        SCOPED_TRACE(p.name);
        focus(toggle);
        const bool before = toggle->is_checked();
        key(p.sym, p.scancode);
        EXPECT_NE(toggle->is_checked(), before);
    }
    focus(toggle);
    const bool before_pad = toggle->is_checked();
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_NE(toggle->is_checked(), before_pad);

    // A plain button presses once.
    c.open();
    auto* button = c.create_element<Button>(c.get_root_element(), "Test button");
    c.close();
    frames(2);
    int pressed = 0;
    button->add_pressed_callback([&] { ++pressed; });
    for (const Press& p : activation_keys) {
        focus(button);
        key(p.sym, p.scancode);
    }
    focus(button);
    pad(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(pressed, 4);

    // A binding button starts a scan.
    Element* binding = first_focusable(c, "BindingButton");
    ASSERT_NE(binding, nullptr);
    focus(binding);
    press_return();
    EXPECT_TRUE(quorixinput::is_scanning_input());
    quorixinput::stop_scanning_input();
    frames(2);
}

TEST_F(UiDriverTest, PressesThatClaimPlayerSlotsActivateNothingWhileFocusIsOnTheSink) {
    build(&program_launcher_init);
    quorixinput::set_single_player_mode(false);
    quorixinput::set_player_count_range(2, 4);
    quorixinput::start_player_assignment();
    open_assign_players_modal();
    frames(2);
    trellis::Element* sink = engine_focus();
    ASSERT_NE(sink, nullptr);
    ASSERT_EQ(sink->GetTagName(), "button");
    ASSERT_TRUE(quorixinput::assignment_needs_players());
    const std::vector<ContextId> shown = get_shown_contexts();
    // Keys and pad presses claim slots in the input layer; none reaches a button of the modal.
    for (int i = 0; i < 2; ++i) {
        press_return();
        pad(SDL_CONTROLLER_BUTTON_A);
        key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    }
    frames(2);
    EXPECT_EQ(get_shown_contexts(), shown);
    EXPECT_EQ(engine_focus(), sink);
    EXPECT_TRUE(quorixinput::is_assigning_players()) << "nothing confirmed or kept the assignment";
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(starts.empty());
    quorixinput::stop_player_assignment();
}

namespace {

// A dialog that stays open until the test lets it go, counting how often it was opened.
class HeldDialog final : public FileDialog {
public:
    std::optional<std::filesystem::path> open_file() override {
        std::unique_lock lock(mutex);
        ++opened;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        released = false;
        return std::nullopt;
    }
    void wait_open(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return opened >= n; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    int count() {
        std::lock_guard lock(mutex);
        return opened;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int opened = 0;
    bool released = false;
};

} // namespace

TEST_F(UiDriverTest, LoadRomPressedAgainWhileTheDialogIsOpenDoesNothing) {
    HeldDialog held;
    set_file_dialog(&held);
    build(&program_launcher_init);
    press_down();
    focus(column()->get_start_option());
    press_return();
    held.wait_open(1);
    press_return();
    pad(SDL_CONTROLLER_BUTTON_A);
    held.release();
    stop_dialog_thread();
    frames(2);
    EXPECT_EQ(held.count(), 1);
    // Once it closed, the entry opens a dialog again.
    focus(column()->get_start_option());
    press_return();
    held.wait_open(2);
    held.release();
    stop_dialog_thread();
    frames(2);
    EXPECT_EQ(held.count(), 2);
    set_file_dialog(&dialog);
}

TEST_F(UiDriverTest, ClicksLandOnLauncherEntriesWhereTheyAreDrawn) {
    build(&program_launcher_init);
    const std::vector<GameOption*> options = column()->get_options();
    std::vector<int> pressed(options.size(), 0);
    in_launcher([&] {
        for (std::size_t i = 0; i < options.size(); ++i)
            options[i]->set_pressed_callback([&pressed, i] { ++pressed[i]; });
    });
    frame();
    // The column is centred with translate(-50%): it is drawn half its width left of its laid-out box.
    const trellis::Rectanglef laid = laid_out_box(column());
    const float shift = -laid.width / 2;
    for (std::size_t i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(options[i]->get_label());
        const trellis::Rectanglef r = laid_out_box(options[i]);
        // The entry's visible left quarter lies wholly outside its untransformed box.
        click_at(static_cast<int>(r.x + shift + r.width / 4), static_cast<int>(r.y + r.height / 2));
        EXPECT_EQ(pressed[i], 1);
        click_at(static_cast<int>(r.x + shift + r.width / 2), static_cast<int>(r.y + r.height / 2));
        EXPECT_EQ(pressed[i], 2);
    }
    const int right_of_drawn_edge = static_cast<int>(laid.x + shift + laid.width + 40);
    for (GameOption* option : options) {
        const trellis::Rectanglef r = laid_out_box(option);
        click_at(right_of_drawn_edge, static_cast<int>(r.y + r.height / 2));
    }
    for (std::size_t i = 0; i < options.size(); ++i)
        EXPECT_EQ(pressed[i], 2) << i;
}

TEST_F(UiDriverTest, HoveringAnEntrysLabelHighlightsTheEntry) {
    build(&program_launcher_init);
    frame();
    GameOption* exit = column()->get_options().back();
    const trellis::Rectanglef laid = laid_out_box(column());
    const trellis::Rectanglef label = laid_out_box(exit->get_children().front());
    move_mouse(static_cast<int>(label.x - laid.width / 2 + label.width / 2),
               static_cast<int>(label.y + label.height / 2));
    move_mouse(static_cast<int>(label.x - laid.width / 2 + label.width / 2 + 1),
               static_cast<int>(label.y + label.height / 2));
    EXPECT_TRUE(exit->is_style_enabled("hover"));
}

namespace {

// The scrolling element around the controls page's binding rows.
trellis::Element* rows_scroller(ConfigPageControls* page) {
    for (trellis::Element* e = page->get_input_rows().front()->get_base(); e; e = e->GetParentNode()) {
        const auto o = e->GetComputedValues().overflow_y;
        if (o == trellis::style::Overflow::Auto || o == trellis::style::Overflow::Scroll)
            return e;
    }
    return nullptr;
}

} // namespace

TEST_F(UiDriverTest, TheControlsPagesBindingListScrollsKeepsItsOffsetAndReachesItsLastRow) {
    ASSERT_NO_FATAL_FAILURE(open_launcher_option(1, 3)); // Controls
    std::vector<Element*> pages = find_all(config::get_modal_context(), "ConfigPageControls");
    ASSERT_EQ(pages.size(), 1u);
    auto* page = static_cast<ConfigPageControls*>(pages.front());
    ASSERT_FALSE(page->get_input_rows().empty());
    trellis::Element* scroller = rows_scroller(page);
    ASSERT_NE(scroller, nullptr);
    ASSERT_GT(scroller->GetScrollHeight(), scroller->GetClientHeight()) << "the list is longer than its window";

    const trellis::Vector2f at = scroller->GetAbsoluteOffset(trellis::BoxArea::Padding);
    move_mouse(static_cast<int>(at.x + 40), static_cast<int>(at.y + 40));
    wheel(3);
    const float scrolled = scroller->GetScrollTop();
    EXPECT_GT(scrolled, 0.0f);
    frames(5);
    EXPECT_EQ(scroller->GetScrollTop(), scrolled);

    // The keyboard's bindings, picked with the device toggle.
    focus(page->get_device_toggle());
    press_return();
    frames(2);
    ASSERT_EQ(page->get_sp_device_type(), static_cast<std::uint8_t>(quorixinput::DeviceType::Keyboard));
    scroller = rows_scroller(page);
    ASSERT_NE(scroller, nullptr);
    // Keyboard: down from the first row to the last one, which comes into view.
    GameInputRow* first = page->get_input_rows().front();
    // The last row the keyboard has (rows of controller-only inputs are hidden).
    GameInputRow* last = nullptr;
    int shown_rows = 0;
    for (GameInputRow* row : page->get_input_rows()) {
        if (!row->get_base()->IsVisible(true))
            continue;
        last = row;
        ++shown_rows;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(shown_rows, 18);
    focus(first->get_binding_buttons().front());
    for (std::size_t i = 0;
         i < page->get_input_rows().size() * 2 && engine_focus() != last->get_binding_buttons().front()->get_base();
         ++i)
        press_down();
    ASSERT_EQ(engine_focus(), last->get_binding_buttons().front()->get_base());
    frames(30); // smooth scrolling settles
    const trellis::Rectanglef row = laid_out_box(last);
    const trellis::Vector2f client = scroller->GetAbsoluteOffset(trellis::BoxArea::Padding);
    EXPECT_GE(row.y, client.y - 0.5f);
    EXPECT_LE(row.y + row.height, client.y + scroller->GetClientHeight() + 0.5f);

    // And it can be rebound: Return starts the scan, the next key becomes the binding.
    press_return();
    ASSERT_TRUE(quorixinput::is_scanning_input());
    key(SDLK_g, SDL_SCANCODE_G);
    EXPECT_FALSE(quorixinput::is_scanning_input());
    frames(2);
    const quorixinput::InputField bound =
        quorixinput::read_input_binding(page->get_selected_profile(), last->get_input(), 0);
    EXPECT_EQ(bound.input_id, SDL_SCANCODE_G);
}

TEST_F(UiDriverTest, HoveringAnOptionsLabelShowsItsDescription) {
    ASSERT_NO_FATAL_FAILURE(open_launcher_option(2, 3)); // Settings
    std::vector<Element*> pages = find_all(config::get_modal_context(), "ConfigPageOptionsMenu");
    ASSERT_FALSE(pages.empty());
    auto* page = static_cast<ConfigPageOptionsMenu*>(pages.front());
    std::vector<ConfigOptionElement*> shown;
    for (ConfigOptionElement* option : page->get_option_elements()) {
        if (option->get_base()->IsVisible(true))
            shown.push_back(option);
    }
    ASSERT_GE(shown.size(), 2u);
    auto description = [&] { return page->get_description_element()->get_base()->GetInnerRML(); };
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < 2; ++i) {
        ConfigOptionElement* option = shown[i];
        // The option's name: its first child with a box.
        Element* name = option->get_children().front();
        const trellis::Rectanglef r = laid_out_box(name);
        move_mouse(static_cast<int>(r.x + 4), static_cast<int>(r.y + r.height / 2));
        seen.push_back(description());
        EXPECT_FALSE(seen.back().empty()) << i;
    }
    EXPECT_NE(seen[0], seen[1]);
}

TEST_F(UiDriverTest, KeyboardAloneReachesEveryTabChangesAndAppliesASettingAndClosesTheModal) {
    build(&program_launcher_init);
    ContextId launcher = get_launcher_context_id();
    ContextId c = config::get_modal_context();
    // The first key focuses the start entry; Down walks the column to Settings.
    ASSERT_TRUE(press_until(SDLK_DOWN, SDL_SCANCODE_DOWN,
                            [&] { return focused_as(launcher, "GameOption") == column()->get_options()[2]; }));
    press_return();
    ASSERT_TRUE(modal_shown());
    frames(2);
    TabSet* tabs = modal()->get_tab_set();

    // Up reaches the tab row; Right and Return select each tab in turn.
    ASSERT_TRUE(press_until(SDLK_UP, SDL_SCANCODE_UP, [&] { return focused_as(c, "Tab") != nullptr; }));
    for (int tab = 1; tab < static_cast<int>(tabs->get_tabs().size()); ++tab) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(
            press_until(SDLK_RIGHT, SDL_SCANCODE_RIGHT, [&] { return focused_as(c, "Tab") == tabs->get_tabs()[tab]; }));
        press_return();
        frames(2);
        EXPECT_EQ(tabs->get_selected_index(), tab);
    }
    ASSERT_TRUE(press_until(SDLK_LEFT, SDL_SCANCODE_LEFT, [&] { return focused_as(c, "Tab") == tabs->get_tabs()[1]; }));
    press_return(); // Graphics
    frames(2);
    ASSERT_EQ(tabs->get_selected_index(), 1);

    // Down to the first choice of an option, Right to its next choice, Return picks it.
    quorix::config::Config& graphics = config::get_config("graphics");
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = read(graphics.file_path());
    ASSERT_TRUE(
        press_until(SDLK_DOWN, SDL_SCANCODE_DOWN, [&] { return focused_as(c, "LabelRadioOption") != nullptr; }));
    Element* first_choice = focused_as(c, "LabelRadioOption");
    // The entry point is the checked choice, which may be the last: then Left finds the other one.
    const auto moved = [&] {
        Element* now = focused_as(c, "LabelRadioOption");
        return now != nullptr && now != first_choice;
    };
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
    for (int i = 0; i < 2 && !moved(); ++i)
        key(SDLK_LEFT, SDL_SCANCODE_LEFT);
    ASSERT_TRUE(moved());
    Element* picked = focused_as(c, "LabelRadioOption");
    press_return();
    EXPECT_TRUE(picked->is_style_enabled("checked"));
    EXPECT_TRUE(graphics.has_modified_options());

    // Down to Apply, Return saves; Escape closes the modal.
    Button* apply = nullptr;
    for (Element* page : find_all(c, "ConfigPageOptionsMenu")) {
        if (page->get_base()->IsVisible(true))
            apply = static_cast<ConfigPageOptionsMenu*>(page)->get_apply_button();
    }
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(press_until(SDLK_DOWN, SDL_SCANCODE_DOWN, [&] { return engine_focus() == apply->get_base(); }));
    press_return();
    EXPECT_FALSE(graphics.has_modified_options());
    const std::filesystem::path file = graphics.file_path();
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    const std::string saved = read(file);
    EXPECT_FALSE(saved.empty());
    EXPECT_NE(saved, before) << "the picked choice is in the file";
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    frames(2);
    EXPECT_FALSE(modal_shown());
    EXPECT_TRUE(is_context_shown(launcher)) << "the launcher comes back";
}

TEST_F(UiDriverTest, AnOpenDropDownTakesTheClickOnItsFirstOptionOverTheButtonUnderIt) {
    build(&program_launcher_init);
    ContextId c = create_context();
    c.open();
    auto* select = c.create_element<Select>(c.get_root_element(),
                                            std::vector<SelectOption>{{"Ay", "a"}, {"Bee", "b"}, {"Sea", "c"}}, "b");
    auto* under = c.create_element<Button>(c.get_root_element(), "Under the list");
    under->set_position(Position::Relative); // positioned: it paints over the select's own subtree
    c.close();
    std::vector<std::string> picked;
    select->add_change_callback([&](SelectOption& option, int) { picked.push_back(option.value); });
    int under_pressed = 0;
    under->add_pressed_callback([&] { ++under_pressed; });
    show_context(c);
    frames(2);
    const trellis::Rectanglef s = laid_out_box(select);
    click_at(static_cast<int>(s.x + s.width / 2), static_cast<int>(s.y + s.height / 2));
    frames(2);
    const trellis::Rectanglef first = laid_out_box(select->get_option_elements().front());
    const trellis::Rectanglef button = laid_out_box(under);
    const int x = static_cast<int>(first.x + first.width / 2), y = static_cast<int>(first.y + first.height / 2);
    ASSERT_TRUE(x >= button.x && x < button.right() && y >= button.y && y < button.bottom())
        << "the first option lies over the button";
    click_at(x, y);
    frames(2);
    EXPECT_EQ(picked, std::vector<std::string>{"a"});
    EXPECT_EQ(under_pressed, 0);
    EXPECT_EQ(select->get_selected_index(), 0);
    hide_context(c);
}

// A click that switches to mouse mode leaves nothing focused (the switch blurs the element the click
// focused); the menu keys still reach the modal: Escape, or the pad's menu button, closes it, and the
// pad's B (the game's B, bound to the Back action) steps back to the tab row, as Back does on the
// config modal.
TEST_F(UiDriverTest, MenuKeysReachTheModalAfterAClickLeftNothingFocused) {
    struct Case {
        const char* name;
        std::function<void()> press;
        bool closes;
    };
    const Case cases[] = {
        {"Escape", [this] { key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }, true},
        {"pad menu button", [this] { pad(SDL_CONTROLLER_BUTTON_BACK); }, true},
        {"pad B", [this] { pad(SDL_CONTROLLER_BUTTON_X); }, false},
    };
    build(&program_launcher_init);
    ContextId c = config::get_modal_context();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (!modal_shown()) {
            press_down();
            focus(column()->get_options()[2]);
            press_return();
        }
        ASSERT_TRUE(modal_shown());
        frames(2);
        TabSet* tabs = modal()->get_tab_set();
        tabs->set_selected_tab(0, true);
        frames(2);
        ASSERT_TRUE(press_until(SDLK_DOWN, SDL_SCANCODE_DOWN, [&] { return focused_as(c, "Slider") != nullptr; }));
        press_right();
        // The pointer moves onto the Graphics tab and clicks it within one frame, as a quick user does.
        const trellis::Rectanglef r = laid_out_box(tabs->get_tabs()[1]);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(r.x + r.width / 2);
        e.motion.y = static_cast<int>(r.y + r.height / 2);
        send(e);
        press_release_at(e.motion.x, e.motion.y);
        frames(2);
        ASSERT_EQ(tabs->get_selected_index(), 1) << "the click selected the Graphics tab";
        ASSERT_TRUE(engine_focus() == nullptr || engine_focus() == engine_focus()->GetOwnerDocument())
            << "nothing is focused after the switch to mouse mode";

        k.press();
        if (k.closes) {
            EXPECT_FALSE(modal_shown());
            ASSERT_TRUE(is_context_shown(get_launcher_context_id()));
        } else {
            ASSERT_TRUE(modal_shown());
            EXPECT_EQ(focused_as(c, "Tab"), tabs->get_tabs()[1]) << "Back focused the selected tab";
        }
    }
}

// Closing the window while the game runs opens the quit prompt in mouse mode (the close button is
// the mouse's), so the prompt opens with nothing focused; the first key or pad press switches to
// keyboard or controller mode and a prompt button takes a focus the player can see.
TEST_F(UiDriverTest, TheQuitPromptFromTheWindowCloseShowsItsFocusOnTheFirstKeyOrPadPress) {
    struct Case {
        const char* name;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"Right key", [this] { press_right(); }},
        {"Tab key", [this] { key(SDLK_TAB, SDL_SCANCODE_TAB); }},
        {"pad D-pad right", [this] { pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); }},
    };
    build(&program_launcher_init);
    game_started = true;
    install_input_hooks(true);
    set_quit_game_action([] {});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        press_down(); // keyboard play before the close
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        send(quit);
        frames(2);
        ContextId prompt = get_prompt_context();
        ASSERT_TRUE(is_context_shown(prompt));
        trellis::ElementDocument* document = prompt.get_document();
        EXPECT_TRUE(engine_focus() == nullptr || engine_focus()->GetOwnerDocument() != document ||
                    engine_focus() == document)
            << "the prompt opens in mouse mode with no button focused";
        k.press();
        ASSERT_NE(engine_focus(), nullptr);
        EXPECT_EQ(engine_focus()->GetOwnerDocument(), document) << "a prompt button has the focus";
        EXPECT_NE(engine_focus(), document);
        EXPECT_FALSE(is_mouse_input_active());
        close_prompt();
        frames(2);
    }
    set_quit_game_action(nullptr);
}

// On a slow machine the keys typed at the quit prompt come in one frame. The first one still only
// shows the focus (on "Quit", the prompt's first button), and the keys behind it act on that focus as
// they would a frame apart: Left then Return quits, Left, Right then Return cancels.
TEST_F(UiDriverTest, KeysTypedAtTheQuitPromptInOneFrameActAsTheyDoAFrameApart) {
    struct Case {
        const char* name;
        std::vector<std::pair<SDL_Keycode, SDL_Scancode>> keys;
        bool quits;
    };
    const Case cases[] = {
        {"Left, Return", {{SDLK_LEFT, SDL_SCANCODE_LEFT}, {SDLK_RETURN, SDL_SCANCODE_RETURN}}, true},
        {"Left, Right, Return",
         {{SDLK_LEFT, SDL_SCANCODE_LEFT}, {SDLK_RIGHT, SDL_SCANCODE_RIGHT}, {SDLK_RETURN, SDL_SCANCODE_RETURN}},
         false},
    };
    build(&program_launcher_init);
    game_started = true;
    install_input_hooks(true);
    int quits = 0;
    set_quit_game_action([&quits] { ++quits; });
    for (const Case& k : cases) {
        for (const bool one_frame : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (one_frame ? ", in one frame" : ", a frame apart"));
            press_down(); // keyboard play before the close
            quits = 0;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            send(quit);
            frames(2);
            ASSERT_TRUE(is_context_shown(get_prompt_context()));
            for (const auto& [sym, scancode] : k.keys) {
                if (one_frame) {
                    send(sdl_test_events::key_event(sym, scancode, true));
                    send(sdl_test_events::key_event(sym, scancode, false));
                } else {
                    key(sym, scancode);
                }
            }
            frames(2);
            EXPECT_EQ(quits, k.quits ? 1 : 0);
            EXPECT_FALSE(is_context_shown(get_prompt_context())) << "the prompt was answered";
            close_prompt();
            frames(2);
        }
    }
    set_quit_game_action(nullptr);
}
