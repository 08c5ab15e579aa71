// Shared fixture of the input tests: SDL with virtual controllers, a recording fake of the
// host hooks, an injected keyboard snapshot, and a fresh input layer for every test.
#pragma once

#include "quorixinput/quorixinput.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorixinput_test {

// What the fake hooks answer and record.
struct FakeHost {
    bool ui_taking_input = false;
    bool game_started = false;
    bool mouse_input_active = false;
    std::map<std::string, double> options;
    std::vector<SDL_Event> ui_events;
    std::vector<std::vector<std::filesystem::path>> drops;
    int quit_calls = 0;
    int quit_prompts = 0;
    int mouse_activations = 0;
    int fullscreen_toggles = 0;
    int mod_menu_updates = 0;
    int modal_closes = 0;
    int controls_refreshes = 0;
};

FakeHost& host();

// The injected keyboard: press and release by scancode, and the modifier state.
void press_key(int scancode, bool down = true);
void set_modifiers(std::uint16_t modifiers);

// A virtual SDL game controller; it is detached (hot-unplugged) by the destructor or detach().
class VirtualPad {
public:
    explicit VirtualPad(std::uint16_t vendor = 0x1234, std::uint16_t product = 0x5678, bool rumble_fails = false);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    int instance_id() const { return instance_id_; }
    // Sets a button or axis (SDL game-controller numbering); the next pump delivers it.
    void set_button(int button, bool down);
    void set_axis(int axis, std::int16_t value);
    void detach();

    // The (low, high) pairs SDL handed to the device's rumble.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>>& rumbles() const { return record_->rumbles; }

private:
    struct Record {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> rumbles;
        bool fail = false;
    };
    static int rumble(void* userdata, Uint16 low, Uint16 high);

    std::unique_ptr<Record> record_;
    SDL_Joystick* joystick_ = nullptr;
    int instance_id_ = -1;
};

// Pumps events through the layer and refreshes the game-facing snapshot, as the main loop and
// a controller read would.
void pump();

// The N64 state of a channel.
struct PadState {
    std::uint16_t buttons = 0;
    float x = 0;
    float y = 0;
};
PadState read_pad(int channel);

class InputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A temporary folder removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

} // namespace quorixinput_test
