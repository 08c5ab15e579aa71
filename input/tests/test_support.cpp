// The input tests' shared fixture.
#include "test_support.h"

#include <fstream>
#include <random>
#include <sstream>

namespace quorixinput_test {
namespace {

// Stands in for the host, keyboard and controllers around the input layer: the hooks read and
// write one shared FakeHost, the keyboard source shows a shared key array, and pads are SDL
// virtual joysticks. A test changes these, calls pump() to bring the changes through the layer,
// then checks read_pad() or host(). As the state is global, SetUp clears it before installing the
// fakes, and TearDown takes them out again.
FakeHost fake_host;
std::array<std::uint8_t, SDL_NUM_SCANCODES> keys{};
std::uint16_t modifiers = 0;

quorixinput::KeyboardSnapshot fake_keyboard() {
    return {keys.data(), static_cast<int>(keys.size()), modifiers};
}

quorixinput::InputHostHooks fake_hooks() {
    quorixinput::InputHostHooks h;
    h.is_game_started = [] { return fake_host.game_started; };
    h.quit_game = [] { ++fake_host.quit_calls; };
    h.is_ui_taking_input = [] { return fake_host.ui_taking_input; };
    h.is_mouse_input_active = [] { return fake_host.mouse_input_active; };
    h.queue_ui_event = [](const SDL_Event& e) { fake_host.ui_events.push_back(e); };
    h.activate_mouse_input = [] { ++fake_host.mouse_activations; };
    h.open_quit_game_prompt = [] { ++fake_host.quit_prompts; };
    h.update_mod_menu = [] { ++fake_host.mod_menu_updates; };
    h.close_assign_players_modal = [] { ++fake_host.modal_closes; };
    h.refresh_controls_page = [] { ++fake_host.controls_refreshes; };
    h.drop_files = [](const std::vector<std::filesystem::path>& files) { fake_host.drops.push_back(files); };
    h.toggle_fullscreen = [] { ++fake_host.fullscreen_toggles; };
    // A key missing from options returns false and leaves *value as it was, so a test sees an
    // option as unset until it adds one.
    h.get_general_option = [](const char* key, double* value) {
        const auto it = fake_host.options.find(key);
        if (it == fake_host.options.end()) {
            return false;
        }
        *value = it->second;
        return true;
    };
    return h;
}

// SDL's device indices shift as joysticks come and go while an instance id stays with its device,
// so the index is searched for at the time of use; -1 means the device is gone.
int device_index_of(int instance_id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_id) {
            return i;
        }
    }
    return -1;
}

} // namespace

FakeHost& host() {
    return fake_host;
}

void press_key(int scancode, bool down) {
    // Indexing is unchecked: the scancode must lie from 0 to SDL_NUM_SCANCODES - 1.
    keys[static_cast<std::size_t>(scancode)] = down ? 1 : 0;
}
void set_modifiers(std::uint16_t m) {
    modifiers = m;
}

int VirtualPad::rumble(void* userdata, Uint16 low, Uint16 high) {
    auto* record = static_cast<Record*>(userdata);
    // Recorded before the result is chosen, so attempts on a pad made with rumble_fails show up in
    // rumbles() too.
    record->rumbles.emplace_back(low, high);
    return record->fail ? -1 : 0;
}

VirtualPad::VirtualPad(std::uint16_t vendor, std::uint16_t product, bool rumble_fails)
    : record_(std::make_unique<Record>()) {
    record_->fail = rumble_fails;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "Virtual Pad";
    // SDL hands this pointer back to rumble(); the record sits on the heap and outlives the
    // destructor's detach(), as members are destroyed after the body.
    desc.userdata = record_.get();
    desc.Rumble = &VirtualPad::rumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    instance_id_ = SDL_JoystickInstanceID(joystick_);
}

VirtualPad::~VirtualPad() {
    detach();
}

void VirtualPad::set_button(int button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
}
void VirtualPad::set_axis(int axis, std::int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, value);
}

void VirtualPad::detach() {
    if (!joystick_) {
        return;
    }
    SDL_JoystickClose(joystick_);
    // The null marks the pad as detached, so the destructor does nothing after a test's own
    // detach().
    joystick_ = nullptr;
    const int index = device_index_of(instance_id_);
    if (index >= 0) {
        SDL_JoystickDetachVirtual(index);
    }
}

void pump() {
    quorixinput::handle_events();
    quorixinput::poll_input();
}

PadState read_pad(int channel) {
    PadState state;
    EXPECT_TRUE(quorixinput::get_input(channel, &state.buttons, &state.x, &state.y));
    return state;
}

void InputTest::SetUp() {
    // Runs once per process and keeps its result, so after a failed start the later tests stop at
    // the assertion too.
    static const bool initialised = [] {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        return SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
    }();
    ASSERT_TRUE(initialised) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    quorixinput::reset_input_state();
    // Assigned in place, so a reference from host() stays valid across tests.
    fake_host = FakeHost{};
    keys.fill(0);
    modifiers = 0;
    quorixinput::set_host_hooks(fake_hooks());
    quorixinput::set_keyboard_source(&fake_keyboard);
}

void InputTest::TearDown() {
    quorixinput::reset_input_state();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    quorixinput::set_host_hooks({});
    quorixinput::set_keyboard_source(nullptr);
}

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("quorixinput-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With the error code, a failed removal is ignored instead of throwing from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace quorixinput_test
