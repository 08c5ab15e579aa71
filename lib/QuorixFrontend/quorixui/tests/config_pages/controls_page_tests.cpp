// The controls page in single-player and multiplayer modes over the input layer's built-in profiles, and
// the game input rows on their own: bindings shown, icons, wrappers' margins, cards, focus and scrolling.
#include "config_pages_fixture.h"

#include "quorixui/config_page_controls.h"
#include "quorixui/player_card.h"

#include "quorixinput/players.h"
#include "quorixinput/profiles.h"
#include "quorixinput/scan.h"

using namespace quorixui;
using namespace quorixui_test;
using quorixinput::DeviceType;
using quorixinput::GameInput;
using quorixinput::InputField;

namespace {

// Checks the page against the input layer: expected texts are read from the selected profile, so
// they follow the built-in bindings. Page tests click elements or call their handlers, then send
// an update event, in which finished scans and requested rebuilds take effect. A rebuild replaces
// rows and cards, so pointers to them have to be fetched again afterwards. The Rows tests work
// without a page and record what a row asks for through its callbacks.
std::string icon_of(const GameInputRow& row) {
    const std::string* src = row.get_clear_button()->get_svg()->get_base()->GetAttribute("src");
    return src ? *src : "";
}

// The row index is the input's enum value, since the page keeps its rows in that order.
std::vector<std::string> shown_texts(ConfigPageControls& page, std::size_t row) {
    std::vector<std::string> out;
    for (BindingButton* b : page.get_input_rows()[row]->get_binding_buttons())
        out.push_back(b->get_binding());
    return out;
}

// Reads both slots, even an unset one, so the list has two texts and lines up with shown_texts
// slot by slot.
std::vector<std::string> profile_texts(int profile, GameInput input) {
    return {quorixinput::read_input_binding(profile, input, 0).to_string(),
            quorixinput::read_input_binding(profile, input, 1).to_string()};
}

class ControlsPage : public ConfigPagesTest {
protected:
    ConfigPageControls* make_page() { return context.create_element<ConfigPageControls>(root()); }
};

} // namespace

TEST_F(ControlsPage, SinglePlayerShowsTheControllerProfileWithoutHeader) {
    // The mode is set before the page is made, since it decides whether the page is built from
    // rows or from player cards.
    quorixinput::set_single_player_mode(true);
    auto* page = make_page();
    EXPECT_FALSE(page->is_multiplayer());
    EXPECT_EQ(page->header->get_display(), Display::None);
    EXPECT_EQ(page->footer->get_display(), Display::Flex);
    ASSERT_NE(page->get_device_toggle(), nullptr);
    EXPECT_EQ(page->get_selected_profile(), quorixinput::get_sp_controller_profile());

    const auto& wrappers = page->get_input_row_wrappers();
    ASSERT_EQ(wrappers.size(), 2u);
    EXPECT_EQ(wrappers[0]->get_children().size(), 18u);     // rows only: no heading
    EXPECT_EQ(wrappers[1]->get_children().size(), 1u + 6u); // "Menu Inputs" and six rows
    EXPECT_TRUE(wrappers[1]->is_menu_input_group);
    // 18 + 6 = 24: inputs 0 to 17 sit in the first wrapper and the menu inputs 18 to 23 in the
    // second.
    ASSERT_EQ(page->get_input_rows().size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        const auto input = static_cast<GameInput>(i);
        const GameInputRow& row = *page->get_input_rows()[i];
        EXPECT_EQ(row.get_input(), input);
        // On these two rows the button brings back the default binding instead of emptying it, and
        // the icon tells the user so.
        const bool resets = input == GameInput::TOGGLE_MENU || input == GameInput::ACCEPT_MENU;
        EXPECT_EQ(icon_of(row), resets ? "icons/Reset.svg" : "icons/Trash.svg") << i;
        EXPECT_EQ(shown_texts(*page, i), profile_texts(page->get_selected_profile(), input)) << i;
    }
    // The margin of 8 goes above the first visible wrapper and below the last one. The first has 0
    // below it because the menu wrapper follows.
    EXPECT_EQ(length(*wrappers[0], P::MarginTop), 8.0f);
    EXPECT_EQ(length(*wrappers[0], P::MarginBottom), 0.0f);
    EXPECT_EQ(length(*wrappers[1], P::MarginBottom), 8.0f);
}

TEST_F(ControlsPage, KeyboardToggleHidesMenuInputsAndShowsTheKeyboardProfile) {
    quorixinput::set_single_player_mode(true);
    auto* page = make_page();
    // The page starts on the controller, so one click switches to the keyboard and the next one
    // back.
    page->get_device_toggle()->process_event(click);
    EXPECT_EQ(page->get_sp_device_type(), 1);
    const int keyboard = quorixinput::get_sp_keyboard_profile();
    EXPECT_EQ(page->get_selected_profile(), keyboard);
    const auto& wrappers = page->get_input_row_wrappers();
    // The menu wrapper is hidden and not removed, so the same list can show it again after the
    // second click.
    EXPECT_EQ(wrappers[1]->get_display(), Display::None);
    // The first visible wrapper is also the last one.
    EXPECT_EQ(length(*wrappers[0], P::MarginTop), 8.0f);
    EXPECT_EQ(length(*wrappers[0], P::MarginBottom), 8.0f);
    // Stops at 18, since the remaining rows are in the hidden wrapper.
    for (std::size_t i = 0; i < 18; ++i)
        EXPECT_EQ(shown_texts(*page, i), profile_texts(keyboard, static_cast<GameInput>(i))) << i;

    page->get_device_toggle()->process_event(click);
    EXPECT_EQ(wrappers[1]->get_display(), Display::Block);
    // The first wrapper is no longer the last visible one, so its bottom margin goes from 8 back
    // to 0.
    EXPECT_EQ(length(*wrappers[0], P::MarginBottom), 0.0f);
}

TEST_F(ControlsPage, ClearResetAndDescriptionActions) {
    quorixinput::set_single_player_mode(true);
    auto* page = make_page();
    const int profile = page->get_selected_profile();
    GameInputRow* a_row = page->get_input_rows()[static_cast<std::size_t>(GameInput::A)];
    // Makes sure there is a binding to clear; with an empty one the check after the click would
    // pass without proving anything.
    ASSERT_NE(quorixinput::read_input_binding(profile, GameInput::A, 0), InputField{});
    a_row->get_clear_button()->process_event(click);
    EXPECT_EQ(quorixinput::read_input_binding(profile, GameInput::A, 0), InputField{});
    // No update event is sent before this: the click itself refreshes the row's buttons.
    EXPECT_EQ(shown_texts(*page, static_cast<std::size_t>(GameInput::A)), (std::vector<std::string>{"", ""}));

    GameInputRow* toggle_row = page->get_input_rows()[static_cast<std::size_t>(GameInput::TOGGLE_MENU)];
    const auto defaults = quorixinput::get_default_mapping(DeviceType::Controller, GameInput::TOGGLE_MENU);
    // Emptied through the input layer first, so that the click has to bring the default back and
    // cannot pass on a binding that was there all along.
    quorixinput::clear_input_bindings(profile, GameInput::TOGGLE_MENU);
    toggle_row->get_clear_button()->process_event(click);
    // Guards the read of defaults[0] below.
    ASSERT_FALSE(defaults.empty());
    EXPECT_EQ(quorixinput::read_input_binding(profile, GameInput::TOGGLE_MENU, 0), defaults[0]);

    // Hovering shows the input's description; leaving keeps it.
    toggle_row->process_event(hover_in);
    toggle_row->process_event(hover_out);
    // The description's markup can be read only after an update pass.
    frame();
    const std::string& description = quorixinput::get_game_input_description(GameInput::TOGGLE_MENU);
    ASSERT_FALSE(description.empty());
    // The element holds the text in escaped form, so the expected text is escaped as well.
    EXPECT_EQ(markup(*page->get_description_element()), escape_text(description));
}

TEST_F(ControlsPage, BindStartsAScanAndItsEndRefreshesTheButtons) {
    quorixinput::set_single_player_mode(true);
    auto* page = make_page();
    page->get_device_toggle()->process_event(click); // keyboard
    const std::size_t b = static_cast<std::size_t>(GameInput::B);
    // The second slot is used, which a mix-up of slot numbers would not survive.
    BindingButton* button = page->get_input_rows()[b]->get_binding_buttons()[1];
    button->process_event(click);
    EXPECT_TRUE(button->is_recording());
    EXPECT_TRUE(quorixinput::is_scanning_input());
    EXPECT_EQ(quorixinput::get_scanning_input(), GameInput::B);
    EXPECT_EQ(quorixinput::get_scanning_device_type(), DeviceType::Keyboard);

    page->process_event(update); // still scanning: nothing changes
    EXPECT_TRUE(button->is_recording());
    const InputField key{quorixinput::input_type_keyboard, 9}; // SDL_SCANCODE_F
    // Ends the scan by handing over a result directly, without SDL events. The page learns of it
    // in its next update, where it stops recording and refreshes the button.
    quorixinput::set_scanned_input(key);
    page->process_event(update);
    EXPECT_FALSE(page->is_awaiting_binding_scan());
    EXPECT_FALSE(button->is_recording());
    EXPECT_EQ(button->get_binding(), key.to_string());
}

TEST_F(ControlsPage, MultiplayerCardsComeInRowsOfFour) {
    quorixinput::set_single_player_mode(false);
    struct Case {
        std::size_t players;
        // Children in each row, spacers included.
        std::vector<std::size_t> row_sizes;
        std::size_t spacers;
    };
    // A second row is filled up to four: 6 players need 2 spacers to make 4 + 4. A single row is
    // left short, so 3 players get none.
    for (const Case& c : {Case{4, {4}, 0}, Case{6, {4, 4}, 2}, Case{3, {3}, 0}}) {
        SCOPED_TRACE(c.players);
        quorixinput::set_player_count_range(1, c.players);
        auto* page = make_page();
        EXPECT_TRUE(page->is_multiplayer());
        EXPECT_EQ(page->footer->get_display(), Display::None);
        EXPECT_EQ(page->header->get_display(), Display::Flex);
        EXPECT_EQ(page->get_player_cards().size(), c.players);
        const auto& rows = page->body->left->get_children();
        ASSERT_EQ(rows.size(), c.row_sizes.size());
        std::size_t spacers = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r]->get_children().size(), c.row_sizes[r]);
            // Each row except the last has a negative margin, which pulls the next row up by 64.
            EXPECT_EQ(length(*rows[r], P::MarginBottom), r + 1 == rows.size() ? 0.0f : -64.0f);
            for (Element* e : rows[r]->get_children())
                if (e->get_type_name() != "PlayerCard") {
                    // Whatever is not a card counts as a spacer and has to be 256 wide.
                    EXPECT_EQ(length(*e, P::Width), 256.0f);
                    ++spacers;
                }
        }
        EXPECT_EQ(spacers, c.spacers);
        // Each case changes the player count and builds its own page, so the old one goes first.
        context.destroy_resource(page);
    }
}

TEST_F(ControlsPage, EditProfileNeedsADeviceAndGoBackFocusesTheCard) {
    quorixinput::set_single_player_mode(false);
    quorixinput::set_player_count_range(1, 4);
    auto* page = make_page();
    frame();
    // Player 1 has no device: only the selection moves.
    page->get_player_cards()[1]->on_edit_profile(1);
    page->process_event(update);
    EXPECT_FALSE(page->is_editing_player());
    EXPECT_EQ(page->get_player_cards().size(), 4u);

    // The keyboard is the first device to join this assignment, so it goes to player 0; the
    // assertion after it confirms that before the test relies on it.
    quorixinput::start_player_assignment();
    quorixinput::add_keyboard_to_assignment();
    quorixinput::finish_player_assignment();
    ASSERT_EQ(quorixinput::get_player_device_kind(0, false), 1);
    page->get_player_cards()[0]->on_edit_profile(0);
    // The flag is set within the call; the rows that take the place of the cards are looked at
    // only after the next update.
    EXPECT_TRUE(page->is_editing_player());
    page->process_event(update);
    EXPECT_EQ(page->get_selected_profile(), quorixinput::get_player_profile(0, DeviceType::Keyboard));
    EXPECT_TRUE(page->get_player_cards().empty());
    ASSERT_EQ(page->get_input_rows().size(), 24u);
    // Player 0 uses the keyboard, so the menu inputs are hidden here just as in single-player
    // mode.
    EXPECT_EQ(page->get_input_row_wrappers()[1]->get_display(), Display::None);
    ASSERT_NE(page->get_editing_label(), nullptr);
    frame();
    EXPECT_EQ(markup(*page->get_editing_label()),
              "Editing: " + quorixinput::get_profile_name(page->get_selected_profile()));
    EXPECT_EQ(page->footer->get_display(), Display::Flex);

    page->get_go_back_button()->process_event(click);
    page->process_event(update);
    EXPECT_FALSE(page->is_editing_player());
    ASSERT_EQ(page->get_player_cards().size(), 4u);
    // The earlier cards went away when editing began, so this is a new card that has to be fetched
    // from the page.
    PlayerCard* card = page->get_player_cards()[0];
    // The request for focus is still pending here; the frames below let the card carry it out.
    EXPECT_TRUE(card->focus_edit_on_update);
    frame();
    frame();
    Element* focused = context.get_focused_element();
    ASSERT_NE(focused, nullptr);
    // Focus may sit on anything inside the card, so the loop climbs from the focused element
    // through its parents until there are none left.
    bool inside_card = false;
    for (Element* e = focused; e != nullptr; e = e->get_parent())
        inside_card |= e == card;
    EXPECT_TRUE(inside_card);
}

TEST_F(ControlsPage, ForceUpdateRebuildsAtTheNextUpdateOnlyWhileAPageLives) {
    quorixinput::set_single_player_mode(true);
    // Without a page the call returns false and leaves nothing pending: the page made next does
    // not rebuild in its first update.
    EXPECT_FALSE(force_update_controls_page());
    auto* page = make_page();
    EXPECT_EQ(controls_page_instance, page);
    // The first row's address serves as the sign of a rebuild: the same pointer means the rows
    // were kept.
    GameInputRow* before = page->get_input_rows()[0];
    page->process_event(update);
    EXPECT_EQ(page->get_input_rows()[0], before);
    EXPECT_TRUE(force_update_controls_page());
    page->process_event(update);
    // The old row is gone by now, so only its address may be compared; reading through it would be
    // invalid.
    EXPECT_NE(page->get_input_rows()[0], before);
    context.destroy_resource(page);
    // Destroying the page clears the global pointer, which is what makes the next call return
    // false instead of reaching a dead page.
    EXPECT_EQ(controls_page_instance, nullptr);
    EXPECT_FALSE(force_update_controls_page());
}

// ---- Rows on their own ----

namespace {

// Makes rows without a page. Their callbacks only append to the two lists, so no profile changes
// and a test sees exactly what a row asked for, in order.
class Rows : public ConfigPagesTest {
protected:
    // Whether the input is clearable comes from the input layer and decides if the row's button
    // asks for a clear or a reset.
    GameInputRow* make_row(Element* parent, GameInput input, std::function<void()> on_hover = {}) {
        GameInputContext c{quorixinput::get_game_input_name(input), "", input, quorixinput::is_input_clearable(input)};
        return context.create_element<GameInputRow>(
            parent, c, std::move(on_hover), [this](GameInput in, int k) { binds.emplace_back(in, k); },
            [this](GameInput in, bool reset) { clears.emplace_back(in, reset); });
    }
    // Input and slot index of each bind request.
    std::vector<std::pair<GameInput, int>> binds;
    // Input, and true when a reset to the default was asked for instead of a clear.
    std::vector<std::pair<GameInput, bool>> clears;
};

} // namespace

TEST_F(Rows, OnlyChangedBindingsAreWrittenAndRecordingAlwaysEnds) {
    GameInputRow* row = make_row(root(), GameInput::A);
    auto& buttons = row->get_binding_buttons();
    buttons[0]->set_binding("X"); // marks a write of button 0
    buttons[1]->set_binding("Y");
    // Both slots are unset already, so nothing counts as changed and the texts put on the buttons
    // by hand survive.
    row->update_bindings({InputField{}, InputField{}});
    EXPECT_EQ(buttons[0]->get_binding(), "X");
    EXPECT_EQ(buttons[1]->get_binding(), "Y");

    buttons[0]->process_event(click);
    buttons[1]->process_event(click);
    EXPECT_EQ(binds, (std::vector<std::pair<GameInput, int>>{{GameInput::A, 0}, {GameInput::A, 1}}));
    ASSERT_TRUE(buttons[0]->is_recording());
    const InputField key{quorixinput::input_type_keyboard, 4};
    // Only slot 1 differs from what the row holds, so only button 1 gets a new text, yet recording
    // ends on both. If it ended only with a changed text, button 0 would go on recording.
    row->update_bindings({InputField{}, key});
    EXPECT_FALSE(buttons[0]->is_recording());
    EXPECT_FALSE(buttons[1]->is_recording());
    EXPECT_EQ(buttons[0]->get_binding(), "X");
    EXPECT_EQ(buttons[1]->get_binding(), key.to_string());

    row->get_clear_button()->process_event(click);
    EXPECT_EQ(clears, (std::vector<std::pair<GameInput, bool>>{{GameInput::A, false}}));
    GameInputRow* accept = make_row(root(), GameInput::ACCEPT_MENU);
    accept->get_clear_button()->process_event(click);
    // This input cannot be cleared, so the same button asks for a reset.
    EXPECT_EQ(clears.back(), (std::pair<GameInput, bool>{GameInput::ACCEPT_MENU, true}));
}

TEST_F(Rows, FocusScrollsTheRowIntoViewWithMarginAndHoverNeverScrolls) {
    // A scrolling box of fixed height, so that focusing a low row has to move the content.
    Element* box = context.create_element<Element>(root(), 0, "div");
    box->set_display(Display::Block);
    box->set_position(Position::Relative);
    box->set_width(600);
    box->set_height(200);
    box->set_overflow_y(Overflow::Scroll);
    std::vector<GameInputRow*> rows;
    int hovered = 0;
    for (int i = 0; i < 10; ++i)
        rows.push_back(make_row(box, GameInput::A, [&hovered] { ++hovered; }));
    frame();
    frame();
    // The buffer starts 16 beyond the row's top and left edges; bringing it into view instead of
    // the bare row is what leaves the margin.
    EXPECT_EQ(length(*rows[0]->get_scroll_buffer(), P::Top), -16.0f);
    EXPECT_EQ(length(*rows[0]->get_scroll_buffer(), P::Left), -16.0f);
    const float rows_top = rows[0]->get_absolute_top();
    // Measured from one row's top to the next, so any gap between rows is included.
    const float row_height = rows[1]->get_absolute_top() - rows_top;
    ASSERT_GT(row_height, 0.0f);
    EXPECT_EQ(box->get_scroll_top(), 0.0f);

    rows[8]->process_event(hover_in);
    frame();
    EXPECT_EQ(box->get_scroll_top(), 0.0f);
    EXPECT_TRUE(rows[8]->is_style_enabled("cont_opt_active"));
    rows[8]->process_event(hover_out);
    EXPECT_FALSE(rows[8]->is_style_enabled("cont_opt_active"));

    rows[8]->process_event(focus_in);
    frame();
    // The row's bottom plus the 16 dp buffer reaches the box's bottom edge.
    const float expected = 9 * row_height + 16 - 200;
    // Row 8 is the ninth, hence nine heights: at a row height of 50 the result would be 450 + 16 -
    // 200 = 266. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(box->get_scroll_top(), expected, 1.0f);
    EXPECT_TRUE(rows[8]->is_style_enabled("cont_opt_active"));
    // One call came from hover_in and one from focus_in; leaving the row adds none.
    EXPECT_EQ(hovered, 2);

    rows[8]->process_event(focus_out);
    EXPECT_FALSE(rows[8]->is_style_enabled("cont_opt_active"));
    EXPECT_EQ(hovered, 2);
}

TEST_F(Rows, WrapperHeadingOnlyWithAName) {
    auto* plain = context.create_element<GameInputRowsWrapper>(root(), "", false);
    auto* menu = context.create_element<GameInputRowsWrapper>(root(), "Menu Inputs", true);
    frame();
    EXPECT_TRUE(plain->get_children().empty());
    // Stops the test before the missing heading would be read by index.
    ASSERT_EQ(menu->get_children().size(), 1u);
    EXPECT_EQ(markup(*menu->get_children()[0]), "Menu Inputs");
    EXPECT_EQ(length(*menu->get_children()[0], P::MarginTop), 24.0f);
    EXPECT_TRUE(menu->is_menu_input_group);
}
