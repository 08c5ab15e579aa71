// Menu input routing on synthetic SDL events and the fake clock: menu keys from controller buttons and
// the stick with repeat, input modes, F8, the config modal, input capture, focus upkeep and autofocus.
#include "state_support.h"

#include "quorixinput/events.h"
#include "quorixinput/profiles.h"
#include "quorixinput/scan.h"
#include "quorixui/basic_elements.h"
#include "quorixui/menu_input.h"
#include "trellis/trellis.h"

using namespace quorixui;
using quorixinput::GameInput;
using quorixui_state_test::frontend;
using quorixui_state_test::UiStateTest;

namespace {

// The fake clock is advanced in nanoseconds, so 500 * ms is half a second.
constexpr std::int64_t ms = 1'000'000;
constexpr int dpad_down = 12;

// Collects the key of each Keydown event it sees at the target or while bubbling. Attached to a
// document, it therefore also gets keys sent to a focused element inside it, but skips the capture
// phase on the way down. An event without a key is recorded as -1.
class KeyRecorder final : public trellis::EventListener {
public:
    void ProcessEvent(trellis::Event& event) override {
        if (event.GetCurrentElement() == event.GetTargetElement() || event.GetPhase() == trellis::EventPhase::Bubble) {
            keys.push_back(event.GetParameter<int>("key_identifier", -1));
        }
    }
    std::vector<int> keys;
};

SDL_Event button_event(Uint32 type, int button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

// Takes a deflection from -1 to 1 and scales it to SDL's 16-bit range: 0.6 becomes 19660. The
// clamp is needed at the upper end, where 1.0 would give 32768, one more than Sint16 can hold.
SDL_Event axis_event(int axis, double value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(std::clamp(value * 32768.0, -32768.0, 32767.0));
    return e;
}

SDL_Event key_event(SDL_Scancode scancode, SDL_Keycode keycode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    return e;
}

// Only the absolute position is set. The relative motion stays 0, so the distance has to come from
// the positions.
SDL_Event motion_event(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event click_event() {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    return e;
}

// A shown launcher whose document records the keys the engine receives, and player 0's controller profile:
// A (0) accepts, B (1) is bound to back and to accept, Start (6) toggles the menu.
class MenuInputTest : public UiStateTest {
protected:
    void SetUp() override {
        // The base class goes first: it resets the input state, which would drop a profile added
        // earlier, and starts the UI that the frame below needs.
        UiStateTest::SetUp();
        const int profile =
            quorixinput::add_input_profile("test_controller", "Test", quorixinput::DeviceType::Controller, false);
        quorixinput::set_player_profile(0, profile, quorixinput::DeviceType::Controller);
        quorixinput::set_input_binding(profile, GameInput::ACCEPT_MENU, 0,
                                       {quorixinput::input_type_controller_button, 0});
        quorixinput::set_input_binding(profile, GameInput::BACK_MENU, 0,
                                       {quorixinput::input_type_controller_button, 1});
        // Button 1 is now bound to two inputs, which lets a test see which of them wins.
        quorixinput::set_input_binding(profile, GameInput::ACCEPT_MENU, 1,
                                       {quorixinput::input_type_controller_button, 1});
        quorixinput::set_input_binding(profile, GameInput::TOGGLE_MENU, 0,
                                       {quorixinput::input_type_controller_button, 6});
        frame(); // shows the launcher
        ASSERT_TRUE(is_context_shown(frontend().launcher));
        // The document is given a plain pointer to the recorder. As a fixture member the recorder
        // outlives TearDown, which shuts the UI down.
        frontend().launcher.get_document()->AddEventListener(trellis::EventId::Keydown, &recorder);
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT may leave the capture running, so it is ended here
        // while the UI still exists.
        quorixinput::stop_scanning_input();
        UiStateTest::TearDown();
    }
    // Only queues the event. Nothing happens until the next frame(), so several events sent in a
    // row are handled together.
    void send(const SDL_Event& e) { queue_event(e); }
    // Counts over everything recorded so far, so the tests compare running totals and not the
    // presses of one frame.
    std::size_t downs() const {
        return std::count(recorder.keys.begin(), recorder.keys.end(), trellis::Input::KI_DOWN);
    }

    KeyRecorder recorder;
};

} // namespace

TEST_F(MenuInputTest, HeldDpadRepeatsAfter500msThenEvery50msUntilItsRelease) {
    send(button_event(SDL_CONTROLLERBUTTONDOWN, dpad_down));
    frame();
    EXPECT_EQ(downs(), 1u);
    // Each step adds to the time before it. The frames fall at 499, 500, 549, 550 and 600 ms after
    // the press, just before and exactly on the moments when a repeat is due.
    const std::pair<std::int64_t, std::size_t> steps[] = {{499, 1}, {1, 2}, {49, 2}, {1, 3}, {50, 4}};
    for (const auto& [advance, expected] : steps) {
        clock.advance(advance * ms);
        frame();
        EXPECT_EQ(downs(), expected) << "after " << advance << " ms more";
    }
    send(button_event(SDL_CONTROLLERBUTTONUP, 0)); // another button: the repeat goes on
    clock.advance(50 * ms);
    frame();
    EXPECT_EQ(downs(), 5u);
    send(button_event(SDL_CONTROLLERBUTTONUP, dpad_down));
    // The next repeat falls due in the very frame that handles the release. The count stays at 5,
    // so queued events are handled before repeats are made.
    clock.advance(50 * ms);
    frame();
    // Longer than the first delay of 500 ms, so a repeat that had merely started over would show
    // up too.
    clock.advance(600 * ms);
    frame();
    EXPECT_EQ(downs(), 5u);
}

TEST_F(MenuInputTest, StickPressesPastHalfWayAndReleasesBelowFifteenPercent) {
    send(axis_event(1, 0.6));
    frame();
    EXPECT_EQ(downs(), 1u);
    // 0.3 lies between the two limits, so the stick still counts as pressed. With one limit for
    // both, a stick trembling around it would press again and again.
    send(axis_event(1, 0.3));
    send(axis_event(1, 0.7)); // still held: no second press
    frame();
    EXPECT_EQ(downs(), 1u);
    // A held stick repeats after the same 500 ms as a D-pad button.
    clock.advance(500 * ms);
    frame();
    EXPECT_EQ(downs(), 2u);
    send(axis_event(1, 0.1));
    frame();
    clock.advance(600 * ms);
    frame();
    EXPECT_EQ(downs(), 2u);

    // Let go from the left to exactly the centre: the repeat stops too.
    send(axis_event(0, -0.6));
    frame();
    send(axis_event(0, 0.0));
    clock.advance(600 * ms);
    frame();
    // The one press from the left push. 600 ms after the return to the centre no repeat has been
    // added.
    EXPECT_EQ(std::count(recorder.keys.begin(), recorder.keys.end(), trellis::Input::KI_LEFT), 1);
}

TEST_F(MenuInputTest, ScannedStickMakesNoKeyUntilItReturnsToRest) {
    SDL_Event scanned{};
    scanned.type = SDL_USEREVENT;
    scanned.user.code = 1;
    // Queued ahead of the motion, so the stick is already marked as scanned when its value of 0.9
    // arrives. That value is well past the limit for a press and would make a key otherwise.
    send(scanned);
    send(axis_event(1, 0.9));
    frame();
    EXPECT_EQ(downs(), 0u);
    // The return to rest and the new push are handled in one frame. The key appears only because
    // the events are taken in the order in which they were sent.
    send(axis_event(1, 0.0));
    send(axis_event(1, 0.9));
    frame();
    EXPECT_EQ(downs(), 1u);
}

TEST_F(MenuInputTest, ButtonsFollowTheRowOrderOfPlayerZerosProfile) {
    send(button_event(SDL_CONTROLLERBUTTONDOWN, 1)); // accept and back: accept's row comes first
    send(button_event(SDL_CONTROLLERBUTTONDOWN, 0));
    send(button_event(SDL_CONTROLLERBUTTONDOWN, 3)); // unbound, not a D-pad button: no key
    frame();
    // Two presses give two keys: button 1 stops at the first row that matches and does not send
    // back as well.
    EXPECT_EQ(recorder.keys, (std::vector<int>{trellis::Input::KI_RETURN, trellis::Input::KI_RETURN}));
}

TEST_F(MenuInputTest, MouseModeNeeds100PixelsAfterKeyboardAndNeverFollowsControllerMotion) {
    send(key_event(SDL_SCANCODE_A, SDLK_a));
    frame();
    EXPECT_FALSE(is_mouse_input_active());
    send(motion_event(99, 0));
    frame();
    EXPECT_FALSE(is_mouse_input_active());
    // Distance counts from the starting position (0, 0), not from the last event: this one moves
    // just 1 pixel further than 99, yet completes the 100.
    send(motion_event(100, 0));
    frame();
    EXPECT_TRUE(is_mouse_input_active());

    send(button_event(SDL_CONTROLLERBUTTONDOWN, 0));
    frame();
    EXPECT_FALSE(is_mouse_input_active());
    EXPECT_TRUE(is_controller_navigation_active());
    // Far more than 100 pixels from the earlier position, but after controller input motion alone
    // does not count. It takes a click to return to the mouse.
    send(motion_event(900, 700));
    frame();
    EXPECT_FALSE(is_mouse_input_active());
    send(click_event());
    frame();
    EXPECT_TRUE(is_mouse_input_active());
    EXPECT_FALSE(is_controller_navigation_active());

    send(key_event(SDL_SCANCODE_A, SDLK_a)); // a key and a click in one frame: keyboard wins
    // The click is queued last and still loses, so the order within the frame does not decide
    // between the two.
    send(click_event());
    frame();
    EXPECT_FALSE(is_mouse_input_active());
}

TEST_F(MenuInputTest, MouseModeMarksTheWindowElement) {
    ContextId launcher = frontend().launcher;
    trellis::ElementDocument* document = launcher.get_document();
    // The test adds its own element with the id "window" to look for the mark on. The attribute
    // has to follow the mode both ways, on with the click and off with the key.
    trellis::Element* window = document->AppendChild(document->CreateElement("div"));
    window->SetId("window");
    send(click_event());
    frame();
    EXPECT_TRUE(window->HasAttribute("mouse-active"));
    send(key_event(SDL_SCANCODE_A, SDLK_a));
    frame();
    EXPECT_FALSE(window->HasAttribute("mouse-active"));
}

TEST_F(MenuInputTest, F8TogglesTheDebuggerOnlyInDebugMode) {
    // Mouse mode is entered first, so that F8 has a mode to switch away from and its effect as a
    // key becomes visible.
    send(click_event());
    frame();
    ASSERT_TRUE(is_mouse_input_active());
    send(key_event(SDL_SCANCODE_F8, SDLK_F8));
    frame();
    EXPECT_FALSE(trellis::Debugger::IsVisible());
    EXPECT_FALSE(is_mouse_input_active()) << "F8 still counts as keyboard input";

    frontend().debug_mode = true;
    // The capture spans both presses and is ended before the last check. Its text is thrown away,
    // since only the visibility matters.
    testing::internal::CaptureStderr(); // the debugger writes the tree when shown
    send(key_event(SDL_SCANCODE_F8, SDLK_F8));
    frame();
    EXPECT_TRUE(trellis::Debugger::IsVisible());
    send(key_event(SDL_SCANCODE_F8, SDLK_F8));
    frame();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(trellis::Debugger::IsVisible());
}

TEST_F(MenuInputTest, EscapeOrTheMenuButtonOpenTheConfigModalOnceTheGameRuns) {
    send(key_event(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    frame();
    EXPECT_EQ(frontend().config_opens, 0) << "not before the game starts";

    frontend().game_started = true;
    // This frame is drawn before Escape is sent, so that the launcher is gone when the key is
    // handled.
    frame(); // hides the launcher
    send(key_event(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    frame();
    EXPECT_EQ(frontend().config_opens, 1);
    // Button 6 is bound to the menu in player 0's profile, and that alone is not enough to open
    // the modal.
    send(button_event(SDL_CONTROLLERBUTTONDOWN, 6));
    frame();
    EXPECT_EQ(frontend().config_opens, 1) << "the menu button needs the single-player controller profile";

    show_context(frontend().config_modal);
    send(key_event(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    frame();
    EXPECT_EQ(frontend().config_opens, 1) << "with the modal shown Escape only goes to the engine";
}

TEST_F(MenuInputTest, CaptureWithholdsEventsButReleasesStopTheRepeatAndEscapeStillOpensTheModal) {
    send(button_event(SDL_CONTROLLERBUTTONDOWN, dpad_down));
    frame();
    ASSERT_EQ(downs(), 1u);
    // The capture begins while the D-pad button is still held, so a repeat is pending at this
    // point.
    quorixinput::start_scanning_input(0, GameInput::A, 0, quorixinput::DeviceType::Controller);
    ASSERT_TRUE(quorixinput::is_input_capture_active());

    // The press from before the capture is dropped, so from here on the list must simply stay
    // empty.
    recorder.keys.clear();
    send(key_event(SDL_SCANCODE_A, SDLK_a));
    send(button_event(SDL_CONTROLLERBUTTONDOWN, 0));
    clock.advance(500 * ms);
    frame();
    EXPECT_TRUE(recorder.keys.empty()) << "no key and no repeat reach the engine under capture";

    // The release has to be noticed although it is withheld from the engine. Otherwise the repeat
    // would go on as soon as the capture ends, with the button long let go.
    send(button_event(SDL_CONTROLLERBUTTONUP, dpad_down));
    frame();
    quorixinput::stop_scanning_input();
    clock.advance(600 * ms);
    frame();
    EXPECT_TRUE(recorder.keys.empty()) << "the release under capture stopped the repeat";

    quorixinput::start_scanning_input(0, GameInput::A, 0, quorixinput::DeviceType::Controller);
    frontend().game_started = true;
    // Sent while the capture is running again: Escape is the one key here that still has an
    // effect.
    send(key_event(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    frame();
    EXPECT_EQ(frontend().config_opens, 1);
}

TEST_F(MenuInputTest, KeyboardInputFocusesTheAutofocusElement) {
    ContextId launcher = frontend().launcher;
    launcher.open();
    Element* root = launcher.get_root_element();
    auto* first = launcher.create_element<Button>(root, "One");
    auto* second = launcher.create_element<Button>(root, "Two");
    launcher.create_element<Button>(root, "Three");
    // The middle button is marked, so neither the first nor the last one in the document can pass
    // by chance.
    second->set_attribute("autofocus", "");
    launcher.close();
    frame();
    EXPECT_EQ(find_autofocus_element(launcher.get_document()), second->get_base());

    send(key_event(SDL_SCANCODE_A, SDLK_a));
    frame();
    EXPECT_EQ(engine()->GetFocusElement(), second->get_base());

    // Takes effect at once, without a frame in between.
    activate_mouse_input();
    EXPECT_TRUE(is_mouse_input_active());
    EXPECT_NE(engine()->GetFocusElement(), second->get_base()) << "switching to the mouse blurs the focus";

    second->get_base()->RemoveAttribute("autofocus");
    EXPECT_EQ(find_autofocus_element(launcher.get_document()), first->get_base())
        << "no autofocus: the first focusable";
    // A null document is allowed and gives no element.
    EXPECT_EQ(find_autofocus_element(nullptr), nullptr);
}
