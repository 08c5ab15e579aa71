// The assign-players modal and its cards: rows of four with fillers, the scroll box, the spinner on the
// slot being filled, the 250 ms pop, the focus sink and the footer buttons, opening and closing from the
// input thread; and the controls-page card with its profile chooser.
#include "modal_fixture.h"

#include "quorixinput/host_hooks.h"
#include "quorixui/pill_button.h"
#include "quorixui/select.h"
#include "quorixui/ui_tasks.h"

#include <SDL.h>

#include <numbers>
#include <thread>

using namespace quorixui;
using namespace quorixui_test;

namespace {

// Looks up the first primitive of type T in the style's transform. Null covers both a style with
// no transform and a transform without that kind of primitive, so rotation_degrees and scale can
// fall back to a neutral value. They read the result at once and never hold the pointer across a
// frame.
template <typename T> const T* primitive(const Style& s) {
    const auto transform = s.get_transform();
    if (!transform)
        return nullptr;
    for (const auto& p : transform->primitives) {
        if (const T* found = std::get_if<T>(&p))
            return found;
    }
    return nullptr;
}

// The engine keeps the angle in radians, so a Rotate2D of pi/2 reads as 90. An icon with no
// rotation reads as exactly 0, which lets a still icon be compared without a tolerance.
float rotation_degrees(const Style& s) {
    const auto* r = primitive<trellis::Rotate2D>(s);
    return r ? r->radians * 180.0f / std::numbers::pi_v<float> : 0.0f;
}

// Reads the x factor alone and takes a missing Scale2D as 1. A settled icon therefore passes a
// check for 1.0 whether its transform was removed or set back to full size.
float scale(const Style& s) {
    const auto* sc = primitive<trellis::Scale2D>(s);
    return sc ? sc->x : 1.0f;
}

class AssignTest : public ModalTest {
protected:
    AssignPlayersModal* modal() { return get_assign_players_modal(); }
    std::vector<Element*> rows() { return modal()->get_cards_container()->get_children(); }
    // Hands the action straight to the modal's event handler, without the input queue and without
    // a frame, so its effects can be checked on the next line. The context is open for the length
    // of the call, so call this with the context closed.
    void menu_action(MenuAction action) {
        ContextId c = get_assign_players_context();
        c.open();
        modal()->process_event({EventType::MenuAction, EventMenuAction{action}});
        c.close();
    }
    // The focus is read with the context open, and the context is closed again before returning so
    // that the caller can go on to run a frame.
    Element* focused() {
        ContextId c = get_assign_players_context();
        c.open();
        Element* e = c.get_focused_element();
        c.close();
        return e;
    }
    // Runs a whole assignment from start to commit. The modal opened afterwards finds players
    // already in place, unlike the tests that call start_player_assignment and leave the
    // assignment running while it is open.
    void commit_keyboard_players(int count) {
        quorixinput::start_player_assignment();
        for (int i = 0; i < count; ++i)
            quorixinput::add_keyboard_player();
        quorixinput::commit_player_assignment();
    }
};

} // namespace

TEST_F(AssignTest, RowsOfFourWithFillersAndAScrollBoxFromThirteenPlayers) {
    ASSERT_NE(modal(), nullptr);
    EXPECT_EQ(modal()->get_name(), "AssignPlayersModal");
    struct Case {
        std::size_t players;
        std::size_t rows;
        std::size_t last_row_cards;
        std::size_t fillers;
        float max_height;
    };
    // Rows are the player count divided by four, rounded up, and fillers bring the last row up to
    // four. With 5 players the second row holds 1 card and 3 fillers; with 13 the fourth row does
    // the same, since 3 x 4 = 12. The counts 4 and 16 divide evenly and need no filler.
    for (const Case c :
         {Case{4, 1, 4, 0, 1080}, Case{5, 2, 1, 3, 1080}, Case{13, 4, 1, 3, 528}, Case{16, 4, 4, 0, 528}}) {
        SCOPED_TRACE(c.players);
        // The upper end of the range decides how many cards are made, so it is set before the
        // modal opens. One card is expected for every possible player, though nobody has joined.
        quorixinput::set_player_count_range(1, c.players);
        open_assign_players_modal();
        frame();
        // A fatal check, because the lines below index the first row and call back(), which is
        // undefined on an empty vector.
        ASSERT_EQ(rows().size(), c.rows);
        EXPECT_EQ(rows()[0]->get_name(), "PlayerCardRowWrapper0");
        EXPECT_EQ(rows().back()->get_name(), "PlayerCardRowWrapper" + std::to_string(c.rows - 1));
        std::size_t cards = 0, fillers = 0;
        for (Element* e : rows().back()->get_children()) {
            if (e->get_type_name() == "PlayerCard")
                ++cards;
            else {
                ++fillers;
                EXPECT_FLOAT_EQ(length(*e, P::Width), 128.0f);
            }
        }
        EXPECT_EQ(cards, c.last_row_cards);
        EXPECT_EQ(fillers, c.fillers);
        EXPECT_EQ(modal()->get_player_cards().size(), c.players);
        Element* box = modal()->get_cards_container();
        // From 13 players on, the box is capped at 528 instead of 1080, and the border appears
        // with the cap. Both values come from the same cards container.
        EXPECT_FLOAT_EQ(length(*box, P::MaxHeight), c.max_height);
        EXPECT_FLOAT_EQ(length(*box, P::BorderTopWidth), c.players >= 13 ? theme::border_width : 0.0f);
        // Closing here lets the next case open the modal afresh with its own player count.
        close_assign_players_modal();
    }
}

TEST_F(AssignTest, SpinnerTurnsOnTheOneSlotBeingFilledAndAFilledSlotPops) {
    quorixinput::set_player_count_range(1, 4);
    quorixinput::start_player_assignment();
    open_assign_players_modal();
    // Half a second at 180 degrees per second gives the 90 degrees expected below. The tolerance
    // of 0.01 degrees leaves room for less than 0.1 ms of extra clock time, so any other advance
    // before this frame would break the check.
    clock.advance(500 * ms);
    frame();
    // The cards are fetched once and used after every later frame. The test therefore relies on
    // the modal updating its cards in place when a slot fills, not on building new ones.
    const auto& cards = modal()->get_player_cards();
    ASSERT_EQ(cards.size(), 4u);
    auto spinning = [&] {
        int n = 0;
        // The comparison adds 1 for a card in the Assigning state and 0 otherwise. Counting over
        // all cards also catches a second spinner on a slot that is not checked by index.
        for (PlayerCard* card : cards)
            n += card->get_icon_state() == PlayerCardIconState::Assigning;
        return n;
    };
    EXPECT_EQ(spinning(), 1);
    EXPECT_EQ(cards[0]->get_icon_state(), PlayerCardIconState::Assigning);
    EXPECT_EQ(cards[1]->get_icon_state(), PlayerCardIconState::Waiting);
    EXPECT_NEAR(rotation_degrees(*cards[0]->get_device_icon()), 90.0f, 0.01f); // half a turn per second
    EXPECT_FLOAT_EQ(scale(*cards[0]->get_device_icon()), 1.1f);
    EXPECT_EQ(rotation_degrees(*cards[1]->get_device_icon()), 0.0f);

    quorixinput::add_keyboard_player(); // slot 0 taken by the keyboard
    clock.advance(100 * ms);
    frame();
    EXPECT_EQ(cards[0]->get_icon_state(), PlayerCardIconState::Keyboard);
    EXPECT_EQ(cards[1]->get_icon_state(), PlayerCardIconState::Assigning);
    EXPECT_EQ(spinning(), 1);
    // t = 0.1 s: k = 0.6, scale 1.09, alpha 200 + 33.
    EXPECT_NEAR(scale(*cards[0]->get_device_icon()), 1.09f, 1e-5);
    // The pop fades linearly over its 250 ms: k = 1 - 100/250 = 0.6. The alpha runs from 255 down
    // to 200, so it stands at 200 + 0.6 x 55 = 233, and the scale adds 0.6 x 0.15 = 0.09.
    EXPECT_EQ(colour(*cards[0]->get_device_icon(), P::Color), theme_colour(theme::color::Text, 233));
    EXPECT_EQ(colour(*cards[0]->get_icon_box(), P::BackgroundColor), theme_colour(theme::color::PrimaryA20));
    // The next slot offers the pill once a keyboard player exists.
    ASSERT_NE(cards[1]->get_multiplayer_pill(), nullptr);
    EXPECT_EQ(cards[1]->get_multiplayer_pill()->get_name(), "AddMultiplayerPill");
    EXPECT_EQ(cards[0]->get_multiplayer_pill(), nullptr);

    // This makes 300 ms since the key press, past the end of the 250 ms pop, so scale and alpha
    // must be back at their resting values exactly.
    clock.advance(200 * ms);
    frame();
    EXPECT_FLOAT_EQ(scale(*cards[0]->get_device_icon()), 1.0f);
    EXPECT_EQ(colour(*cards[0]->get_device_icon(), P::Color), theme_colour(theme::color::Text, 200));

    // The same device pressing again pops again.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    // The keyboard already holds slot 0, so this press must not fill slot 1; it restarts the pop
    // on the card the keyboard owns.
    quorixinput::handle_assignment_event(key);
    clock.advance(50 * ms);
    frame();
    // 50 ms into a new pop k is 0.8 and the scale about 1.12. The bound of 1.1 rules out both the
    // resting size of 1.0 and the 1.1 of a slot being filled.
    EXPECT_GT(scale(*cards[0]->get_device_icon()), 1.1f);

    // Pressing the pill adds a second keyboard player; the pill moves on with the slot.
    cards[1]->get_multiplayer_pill()->dispatch_event({EventType::Click, EventClick{0, 0}});
    frame();
    EXPECT_EQ(cards[1]->get_icon_state(), PlayerCardIconState::Keyboard);
    EXPECT_EQ(cards[1]->get_multiplayer_pill(), nullptr);
    EXPECT_NE(cards[2]->get_multiplayer_pill(), nullptr);
}

TEST_F(AssignTest, TooFewPlayersIgnoreBackAndKeepConfirmOutOfReach) {
    // The minimum of two is what this test turns on: with none or one player joined, Confirm stays
    // disabled and Back has no effect.
    quorixinput::set_player_count_range(2, 4);
    quorixinput::start_player_assignment();
    open_assign_players_modal();
    frame();
    // Neither Confirm nor Retry can be used yet and Keep is hidden, so focus rests on the sink.
    EXPECT_EQ(focused(), modal()->get_focus_sink());
    EXPECT_EQ(modal()->get_keep_button()->get_display(), Display::None);
    EXPECT_EQ(modal()->get_confirm_button()->get_display(), Display::Flex);
    EXPECT_FALSE(modal()->get_confirm_button()->is_enabled());
    EXPECT_FALSE(modal()->get_retry_button()->is_enabled());
    menu_action(MenuAction::Back);
    EXPECT_TRUE(quorixinput::is_assigning_players());
    EXPECT_EQ(focused(), modal()->get_focus_sink());

    quorixinput::add_keyboard_player();
    frame();
    EXPECT_FALSE(modal()->get_confirm_button()->is_enabled());
    quorixinput::add_keyboard_player();
    frame();
    EXPECT_TRUE(modal()->get_confirm_button()->is_enabled());
    EXPECT_TRUE(modal()->get_retry_button()->is_enabled());
    // No frame follows the click, so the checks below show that confirming commits the two players
    // and ends the assignment within the event itself.
    modal()->get_confirm_button()->dispatch_event({EventType::Click, EventClick{0, 0}});
    EXPECT_FALSE(quorixinput::is_assigning_players());
    EXPECT_EQ(quorixinput::get_num_players(), 2u);
}

TEST_F(AssignTest, EnoughCommittedPlayersFocusKeepAndBackActivatesIt) {
    quorixinput::set_player_count_range(1, 4);
    commit_keyboard_players(2);
    open_assign_players_modal();
    frame();
    EXPECT_EQ(modal()->get_keep_button()->get_display(), Display::Flex);
    EXPECT_TRUE(modal()->get_keep_button()->is_enabled());
    EXPECT_EQ(markup(*modal()->get_retry_button()->get_label()), "Reassign");
    EXPECT_EQ(modal()->get_confirm_button()->get_display(), Display::None);
    EXPECT_EQ(focused(), modal()->get_keep_button());
    EXPECT_EQ(modal()->get_player_cards()[1]->get_icon_state(), PlayerCardIconState::Keyboard);
    // Slot 2 is the next free one, yet it shows Waiting and not Assigning, because the assignment
    // was committed and none is running.
    EXPECT_EQ(modal()->get_player_cards()[2]->get_icon_state(), PlayerCardIconState::Waiting);

    // Back from elsewhere focuses Keep players; a second Back ends the assignment without copying.
    modal()->get_retry_button()->focus();
    menu_action(MenuAction::Back);
    EXPECT_EQ(focused(), modal()->get_keep_button());
    // The hook is a lambda without captures, which can reach a static local but not an ordinary
    // one. The static outlives the test body, so it is set to zero again below in case the test is
    // repeated in one process.
    static int closes = 0;
    closes = 0;
    quorixinput::InputHostHooks hooks;
    hooks.close_assign_players_modal = [] { ++closes; };
    quorixinput::set_host_hooks(hooks);
    menu_action(MenuAction::Back);
    quorixinput::handle_assignment_event(SDL_Event{}); // the input layer reports the finished assignment
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(quorixinput::get_num_players(), 2u);
    // Clears the hook installed above, so that later tests do not call into this one's counter.
    quorixinput::set_host_hooks({});
}

TEST_F(AssignTest, RetryStartsANewAssignment) {
    quorixinput::set_player_count_range(1, 4);
    commit_keyboard_players(1);
    open_assign_players_modal();
    frame();
    ContextId c = get_assign_players_context();
    c.open(); // events arrive with the context open
    modal()->get_retry_button()->dispatch_event({EventType::Click, EventClick{0, 0}});
    c.close();
    // Three stages follow the click: the assignment runs at once, the label changes with the next
    // frame, and the focus moves with the frame after that. Merging the two frames would check the
    // focus too early.
    EXPECT_TRUE(quorixinput::is_assigning_players());
    EXPECT_EQ(markup(*modal()->get_retry_button()->get_label()), "Reassign"); // text applies next pass
    frame();
    EXPECT_EQ(markup(*modal()->get_retry_button()->get_label()), "Retry");
    frame(); // the sink takes focus once the engine has restyled it as focusable
    EXPECT_EQ(focused(), modal()->get_focus_sink());
    EXPECT_EQ(modal()->get_keep_button()->get_display(), Display::None);
}

TEST_F(AssignTest, OpenAndCloseFromTheInputThreadArePosted) {
    quorixinput::set_player_count_range(1, 4);
    const ContextId c = get_assign_players_context();
    // Joining at once means the call has returned before the next check. A context that is still
    // hidden then proves the open was posted for the frame loop, and is not a matter of thread
    // timing.
    std::thread([] { open_assign_players_modal(); }).join();
    EXPECT_FALSE(is_context_shown(c));
    frame();
    EXPECT_TRUE(is_context_shown(c));
    EXPECT_TRUE(modal()->get_is_open());

    std::thread([] { close_assign_players_modal(); }).join();
    EXPECT_TRUE(is_context_shown(c)); // the modal's display is changed only by the frame loop
    EXPECT_EQ(modal()->get_display(), Display::Block);
    frame();
    EXPECT_FALSE(is_context_shown(c));
    EXPECT_FALSE(modal()->get_is_open());
    EXPECT_EQ(modal()->get_display(), Display::None);
}

TEST_F(AssignTest, ControlsPageCardListsProfilesAndReportsChoices) {
    ContextId c = create_context();
    show_context(c);
    c.open();
    // The profile is added before the card is created, so that the card's option list includes it.
    // The expected order is the player's own multiplayer keyboard profile, the single-player one,
    // then custom profiles.
    const int custom = quorixinput::add_input_profile("my_keys", "My Keys", quorixinput::DeviceType::Keyboard, true);
    // No player has been committed yet, so the card for player index 1 has no device: its icon is
    // hidden and both controls are disabled.
    auto* without_device = c.create_element<PlayerCard>(c.get_root_element(), 1, false);
    EXPECT_EQ(without_device->get_icon_state(), PlayerCardIconState::Hidden);
    EXPECT_FALSE(without_device->get_profile_select()->is_enabled());
    EXPECT_FALSE(without_device->get_edit_profile_button()->is_enabled());
    std::vector<std::string> names;
    for (Option* o : without_device->get_profile_select()->get_option_elements())
        names.push_back(o->get_option().text);
    EXPECT_EQ(names, (std::vector<std::string>{quorixinput::get_mp_keyboard_profile_name(1),
                                               quorixinput::get_profile_name(quorixinput::get_sp_keyboard_profile()),
                                               "My Keys"}));
    c.close();

    commit_keyboard_players(1);
    c.open();
    auto* card = c.create_element<PlayerCard>(c.get_root_element(), 0, false);
    EXPECT_EQ(card->get_icon_state(), PlayerCardIconState::Keyboard);
    EXPECT_TRUE(card->get_edit_profile_button()->is_enabled());
    std::vector<std::pair<int, int>> changes;
    std::vector<int> edits;
    card->on_profile_changed = [&](int player, int profile) { changes.emplace_back(player, profile); };
    card->on_edit_profile = [&](int player) { edits.push_back(player); };
    // The request is carried out when the card updates, not here, which is why a frame passes
    // before the focus is checked.
    card->focus_edit_on_update = true;
    c.close();
    frame();
    c.open();
    EXPECT_EQ(c.get_focused_element(), card->get_edit_profile_button());
    // The choice arrives as a Text event carrying the profile's number as a string, so the
    // callback must turn it back into the integer that changes expects, paired with player index
    // 0.
    card->get_profile_select()->dispatch_event({EventType::Text, EventText{std::to_string(custom)}});
    c.close();
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, custom}}));
    card->get_edit_profile_button()->dispatch_event({EventType::Click, EventClick{0, 0}});
    EXPECT_EQ(edits, std::vector<int>{0});
}
