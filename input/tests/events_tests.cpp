// The SDL event pump: quit, keys, the binding scan, mouse, wheel, drops and motion sensors.
#include "test_support.h"

#include <algorithm>

#include <cmath>

namespace {

using namespace quorixinput;
using namespace quorixinput_test;

// Events reach the code in two ways here: push queues one for a later handle_events, which matters
// where the order within a pump is tested, while handle_event takes a single event at once. The
// effects are then read from host(), from the bindings or from the snapshots that poll_input
// makes.
class Events : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // No file is at this path, so the load falls back to the default profiles. The tests rely
        // on those defaults, for example B in slot 0 of the keyboard profile being {1, 225}.
        load_input_profiles("/nonexistent/controls.json");
    }

    // A failed ASSERT returns from push alone, not from the test that called it; the test is still
    // marked as failed.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    static SDL_Event key(SDL_Scancode scancode, Uint16 mod = 0, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }

    // Counts over the whole test, because nothing here clears ui_events. An expectation after
    // several steps is therefore a running total: a second 1 means that the latest step forwarded
    // nothing.
    static int forwarded(Uint32 type) {
        int n = 0;
        for (const SDL_Event& e : host().ui_events) {
            n += e.type == type;
        }
        return n;
    }
};

// The key is queued behind the quit, so it shows where the pump stops: it is neither forwarded by
// the first handle_events nor taken by the second.
TEST_F(Events, QuitBeforeTheGameStopsThePump) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    push(key(SDL_SCANCODE_A));
    handle_events();
    EXPECT_EQ(host().quit_calls, 1);
    EXPECT_EQ(forwarded(SDL_KEYDOWN), 0);
    handle_events(); // pumps nothing more
    // With a null buffer SDL_PeepEvents only counts the matching events and removes none. One
    // key-down is left, the one pushed after the quit.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
}

// Once the game has started, a quit request only opens the prompt, and the pump goes on: the key
// sent in the second round is still forwarded.
TEST_F(Events, QuitDuringTheGameOpensThePrompt) {
    host().game_started = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    handle_events();
    push(key(SDL_SCANCODE_A));
    handle_events();
    EXPECT_EQ(host().quit_calls, 0);
    EXPECT_EQ(host().quit_prompts, 1);
    EXPECT_EQ(host().mouse_activations, 1);
    EXPECT_EQ(host().mod_menu_updates, 1); // told once that the game started
    EXPECT_EQ(forwarded(SDL_KEYDOWN), 1);
}

TEST_F(Events, KeysRepeatsAndFullScreen) {
    SDL_Event repeat = key(SDL_SCANCODE_A, 0, true);
    handle_event(nullptr, &repeat);
    EXPECT_EQ(forwarded(SDL_KEYDOWN), 0);
    host().ui_taking_input = true;
    handle_event(nullptr, &repeat);
    EXPECT_EQ(forwarded(SDL_KEYDOWN), 1);

    // Both shortcuts toggle full screen, but they differ in what the UI sees. Alt+Return is
    // swallowed, so the forwarded count stays at 1, while F11 is also passed on and raises it to
    // 2.
    SDL_Event alt_return = key(SDL_SCANCODE_RETURN, KMOD_RALT);
    handle_event(nullptr, &alt_return);
    EXPECT_EQ(host().fullscreen_toggles, 1);
    EXPECT_EQ(forwarded(SDL_KEYDOWN), 1);
    SDL_Event f11 = key(SDL_SCANCODE_F11);
    handle_event(nullptr, &f11);
    EXPECT_EQ(host().fullscreen_toggles, 2);
    EXPECT_EQ(forwarded(SDL_KEYDOWN), 2);
}

TEST_F(Events, ScanWithTheKeyboard) {
    start_scanning_input(0, GameInput::A, 1, DeviceType::Keyboard);
    EXPECT_TRUE(is_input_capture_active());
    EXPECT_FALSE(scan_accepts_controller(0));
    push(key(SDL_SCANCODE_G));
    push(key(SDL_SCANCODE_H)); // same pump: the scan has ended, nothing reaches the UI
    handle_events();
    EXPECT_EQ(read_input_binding(get_sp_keyboard_profile(), GameInput::A, 1), (InputField{1, SDL_SCANCODE_G}));
    EXPECT_EQ(forwarded(SDL_KEYDOWN), 0);
    // After a whole handle_events the finished flag is already down again. The Escape case below
    // calls handle_event directly, with no pump in between, and there the flag is still up.
    EXPECT_FALSE(is_scan_finished());
    push(key(SDL_SCANCODE_H));
    handle_events();
    EXPECT_EQ(forwarded(SDL_KEYDOWN), 1);

    // Escape cancels: the scan ends, its input and device type go back to COUNT and None, and the
    // slot keeps the binding it had.
    start_scanning_input(0, GameInput::B, 0, DeviceType::Keyboard);
    SDL_Event escape = key(SDL_SCANCODE_ESCAPE);
    handle_event(nullptr, &escape);
    EXPECT_FALSE(is_scanning_input());
    EXPECT_TRUE(is_scan_finished());
    EXPECT_EQ(get_scanning_input(), GameInput::COUNT);
    EXPECT_EQ(get_scanning_device_type(), DeviceType::None);
    EXPECT_EQ(read_input_binding(get_sp_keyboard_profile(), GameInput::B, 0), (InputField{1, 225}));
}

TEST_F(Events, ScanWithAController) {
    VirtualPad pad;
    pump();
    const int profile = get_player_profile(0, DeviceType::Controller);
    // Takes a deflection from -1 to 1 and scales it to SDL's signed 16-bit range, so 0.4 becomes
    // 13106 and 0.6 becomes 19660.
    const auto axis = [&](int a, float v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = pad.instance_id();
        e.caxis.axis = static_cast<Uint8>(a);
        e.caxis.value = static_cast<Sint16>(v * 32767);
        handle_event(nullptr, &e);
    };
    const auto press = [&](int b) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.which = pad.instance_id();
        e.cbutton.button = static_cast<Uint8>(b);
        handle_event(nullptr, &e);
    };

    start_scanning_input(0, GameInput::Z, 0, DeviceType::Controller);
    EXPECT_TRUE(scan_accepts_controller(pad.instance_id()));
    EXPECT_FALSE(scan_accepts_controller(pad.instance_id() + 100));
    // A deflection of 0.4 is too small to be bound and leaves the scan running; 0.6 is enough and
    // ends it.
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 0.4f);
    EXPECT_TRUE(is_scanning_input());
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 0.6f);
    EXPECT_FALSE(is_scanning_input());
    // SDL's index for the right X axis is 2 and the binding holds 3, one more than the index.
    // Buttons are stored without that shift: A, index 0, gives {3, 0} below.
    EXPECT_EQ(read_input_binding(profile, GameInput::Z, 0), (InputField{4, 3}));
    // The motion that was bound is not forwarded itself. The UI gets one user event in its place,
    // with the SDL axis index as its code.
    ASSERT_EQ(forwarded(SDL_USEREVENT), 1);
    EXPECT_EQ(host().ui_events.back().user.code, SDL_CONTROLLER_AXIS_RIGHTX);
    EXPECT_EQ(forwarded(SDL_CONTROLLERAXISMOTION), 0);

    // A scan for ACCEPT_MENU passes over the D-pad and the stick, even at 0.9, which is beyond the
    // deflection that bound Z. It keeps waiting until a button such as A comes.
    start_scanning_input(0, GameInput::ACCEPT_MENU, 1, DeviceType::Controller);
    press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    axis(SDL_CONTROLLER_AXIS_LEFTX, -0.9f);
    EXPECT_TRUE(is_scanning_input());
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(read_input_binding(profile, GameInput::ACCEPT_MENU, 1), (InputField{3, 0}));

    // The button that opens the menu (Back in controller_sp) ends the scan without binding.
    start_scanning_input(0, GameInput::L, 1, DeviceType::Controller);
    press(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_FALSE(is_scanning_input());
    EXPECT_EQ(read_input_binding(profile, GameInput::L, 1), InputField{});

    // A player without a profile of the scan's device type gets nothing written.
    start_scanning_input(5, GameInput::L, 1, DeviceType::Keyboard);
    // Called directly, without an event. The scan must end even though there is no profile to
    // write to.
    set_scanned_input({1, 4});
    EXPECT_FALSE(is_scanning_input());
}

TEST_F(Events, MouseWheelAndDrops) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 3;
    motion.motion.yrel = -2;
    handle_event(nullptr, &motion);
    handle_event(nullptr, &motion);
    host().ui_taking_input = true;
    handle_event(nullptr, &motion); // the UI has the mouse: not counted
    EXPECT_EQ(forwarded(SDL_MOUSEMOTION), 3);
    // poll_input moves the motion gathered since the last poll into the snapshot and starts again
    // from zero. Two counted moves of (3, -2) give (6, -4), and the next poll gives (0, 0).
    poll_input();
    EXPECT_EQ(get_mouse_snapshot(), (std::array<float, 2>{6, -4}));
    poll_input();
    EXPECT_EQ(get_mouse_snapshot(), (std::array<float, 2>{0, 0}));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    handle_event(nullptr, &wheel);
    // A flipped wheel reports the opposite sign, so its 5 is subtracted: 2 - 5 = -3. Unlike mouse
    // motion, the wheel is counted while the UI is taking input.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    wheel.wheel.y = 5;
    handle_event(nullptr, &wheel);
    EXPECT_EQ(get_mouse_wheel_total(), -3);

    SDL_Event drop{};
    drop.type = SDL_DROPBEGIN;
    handle_event(nullptr, &drop);
    // The names between the begin and complete events arrive at the host as one drop of two files,
    // with the UTF-8 bytes of the second unchanged.
    for (const char* name : {"/tmp/a mod.zip", "/tmp/\xC3\xA9.prz"}) {
        drop.type = SDL_DROPFILE;
        // SDL gives the receiver of a drop event a name to release with SDL_free, so the name must
        // come from SDL's allocator and not be a literal.
        drop.drop.file = SDL_strdup(name);
        handle_event(nullptr, &drop);
    }
    drop.type = SDL_DROPCOMPLETE;
    // The same event object is reused, so the pointer already handed over with the last file must
    // not go out a second time.
    drop.drop.file = nullptr;
    handle_event(nullptr, &drop);
    ASSERT_EQ(host().drops.size(), 1u);
    ASSERT_EQ(host().drops[0].size(), 2u);
    EXPECT_EQ(host().drops[0][1].string(), "/tmp/\xC3\xA9.prz");
}

TEST_F(Events, GyroEventsReachTheSnapshot) {
    VirtualPad pad;
    pump();
    const int id = pad.instance_id();
    const auto sensor = [&](SDL_SensorType type, float x, float y, float z, Uint32 time) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERSENSORUPDATE;
        e.csensor.which = id;
        e.csensor.sensor = type;
        e.csensor.data[0] = x;
        e.csensor.data[1] = y;
        e.csensor.data[2] = z;
        e.csensor.timestamp = time;
        handle_event(nullptr, &e);
    };
    sensor(SDL_SENSOR_ACCEL, 0, 0, 0, 1);
    EXPECT_EQ(get_motion_state(id)->accel_x, 0.0f);
    // SDL reports acceleration in m/s², the motion state holds it in g: 9.80665 becomes 1.
    sensor(SDL_SENSOR_ACCEL, 9.80665f, 0, 0, 2);
    EXPECT_FLOAT_EQ(get_motion_state(id)->accel_x, 1.0f);

    // A wrapped timestamp still gives 8 ms: 90 deg/s about x turns 0.72 degrees.
    sensor(SDL_SENSOR_ACCEL, 0, 0, 0, 3);
    // Unsigned subtraction wraps: 4 - 0xFFFFFFFC is 8, and 90 degrees per second for 0.008 s is
    // 0.72 degrees.
    get_motion_state(id)->last_sensor_timestamp = 0xFFFFFFFCu;
    // SDL gives gyro rates in radians per second, while the snapshot below is in degrees per
    // second.
    const float rate = 90.0f / 57.29578f;
    sensor(SDL_SENSOR_GYRO, rate, 0, 0, 4);
    EXPECT_EQ(get_motion_state(id)->last_sensor_timestamp, 4u);
    const MotionQuat q = get_motion_state(id)->motion.orientation();
    // The w of a unit quaternion is the cosine of half the turn, hence twice the arc cosine.
    EXPECT_NEAR(2 * std::acos(q.w) * 57.29578f, 0.72f, 1e-3);
    poll_input();
    const auto gyro = get_gyro_snapshot(id);
    EXPECT_NEAR(gyro[0], 90.0f, 1e-3);
    EXPECT_EQ(gyro[1], 0.0f);
    poll_input();
    EXPECT_EQ(get_gyro_snapshot(id)[0], 0.0f);
}

TEST_F(Events, ControllerAddedInSinglePlayerModeWaitsForAProfile) {
    set_single_player_mode(true);
    VirtualPad pad;
    pump();
    EXPECT_TRUE(get_controller_associations().empty());
    // Counted while the pad is still waiting, so that the one profile made on leaving
    // single-player mode shows up as the difference.
    const int profiles = get_profile_count();
    set_single_player_mode(false);
    EXPECT_EQ(get_controller_associations().size(), 1u);
    EXPECT_EQ(get_profile_count(), profiles + 1);
}

TEST_F(Events, ControllerDatabase) {
    TempDir dir;
    write_file(dir.file(controller_database_file),
               "03000000aaaa0000bbbb000000000000,Test Pad,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,platform:Linux,\n");
    EXPECT_EQ(load_controller_database(dir.file(controller_database_file)), 1);
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString("03000000aaaa0000bbbb000000000000"));
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Test Pad"), std::string::npos);
    SDL_free(mapping);
    // A missing database is optional: one informational line, nothing added, SDL's own mappings stay.
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_controller_database(dir.file("missing.txt")), 0);
    const std::string note = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
    EXPECT_NE(note.find("missing.txt"), std::string::npos);
    EXPECT_NE(note.find("built-in"), std::string::npos);
    // A file that is there but unreadable as a database is still an error, and SDL never sees a
    // folder, a device (its size is no size) or a file past the size limit.
    const std::filesystem::path oversized = dir.file("oversized.txt");
    write_file(oversized, "");
    // Grows the empty file to one byte past the limit without the test having to build that much
    // text.
    std::filesystem::resize_file(oversized, max_controller_database_bytes + 1);
    // Each refusal returns -1, unlike the 0 for a missing file, and the error must name the path.
    for (const std::filesystem::path& refused : {dir.path(), std::filesystem::path("/dev/zero"), oversized}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_controller_database(refused), -1) << refused;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(refused.string()), std::string::npos) << refused;
    }
}

} // namespace
