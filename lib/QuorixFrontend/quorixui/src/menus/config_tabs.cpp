// The general, controls and sound tabs and the typed getters of the general store.
#include "quorixui/config_tabs.h"

#include "option_values.h"
#include "quorixui/config_registry.h"
#include "registry_internal.h"

#include "quorix/paths.h"
#include "quorixinput/controllers.h"

#include <atomic>
#include <stdexcept>
#include <vector>

namespace quorixui::config {

namespace {

// Lets the getters give a clear error before the tab exists. It is atomic so that the flag itself
// can be read from another thread than the one creating the tab.
std::atomic<bool> general_tab_created{false};

// What the mouse_sensitivity default depends on; this program has no such device.
bool sensitivity_predicate() {
    return false;
}

const std::vector<quorix::config::ConfigOptionEnumOption>& background_input_choices() {
    // A function-local static is built once on first call and can be returned by reference for the
    // rest of the program.
    static const std::vector<quorix::config::ConfigOptionEnumOption> choices{{0, "Off", "Off"}, {1, "On", "On"}};
    return choices;
}

void add_percent_option(quorix::config::Config& store, const std::string& id, const std::string& name,
                        const std::string& description, double default_value) {
    store.add_percent_number_option(id, name, description, default_value, false);
    // The parser gets the same default as the option, so the two cannot drift apart when a default
    // is changed.
    store.set_option_value_parser(id, number_in_range_parser(0.0, 100.0, default_value));
}

// Common entry of the getters: it tells a tab that was never created apart from an unknown store
// id.
quorix::config::Config& general_store() {
    if (!general_tab_created.load(std::memory_order_acquire))
        throw std::runtime_error("General config has not been created yet. Call create_general_tab() first.");
    return get_config("general");
}

double read_number(const char* id) {
    // std::get throws when the option holds something other than a double, so this reader fits
    // number options only, not the enum or bool ones.
    return std::get<double>(general_store().get_option_value(id));
}

} // namespace

// The rumble, gyro and mouse options exist only if requested, so code that reads them must ask the
// matching has_ function, where there is one, before the getter. Deadzone, background input and
// debug mode are added in each case.
quorix::config::Config& create_general_tab(const GeneralTabOptions& options, const std::string& name) {
    general_tab_created.store(true, std::memory_order_release);
    // The false means no confirmation: edits are saved when the tab is left, without an
    // apply-or-discard prompt.
    quorix::config::Config& store = create_config_tab(name, "general", false);
    store.add_bool_option("debug_mode", "Debug Mode", "Enables debugging features.", false, true);
    if (options.rumble) {
        add_percent_option(store, "rumble_strength", "Rumble Strength",
                           "Controls the strength of rumble when using a controller that supports it. <b>Setting "
                           "this to zero will disable rumble.</b>",
                           25);
    }
    if (options.gyro) {
        add_percent_option(store, "gyro_sensitivity", "Gyro Sensitivity",
                           "Controls the sensitivity of gyro aiming when using items in first person for controllers "
                           "that support it.<b>Setting this to zero will disable gyro.</b><br /><br /><b>Note: To "
                           "recalibrate controller gyro, set the controller down on a still, flat surface for 5 "
                           "seconds.</b>",
                           25);
    }
    if (options.mouse) {
        add_percent_option(store, "mouse_sensitivity", "Mouse Sensitivity",
                           "Controls the sensitivity of mouse aiming when using items in first person. <b>Setting "
                           "this to zero will disable mouse aiming.</b><br /><br /><b>Note: This option does not "
                           "allow mouse buttons to activate items. Mouse aiming is intended to be used with inputs "
                           "that are mapped to mouse movement, such as gyro on Steam Deck.</b>",
                           sensitivity_predicate() ? 50 : 0);
    }
    // The unit is percent, not a fraction: the default reads back as 5, not 0.05.
    add_percent_option(store, "joystick_deadzone", "Joystick Deadzone", "Applies a deadzone to joystick inputs.", 5);
    // The default 1 is the On entry of background_input_choices(), so controllers are read out of
    // focus unless the player turns it off.
    store.add_enum_option("background_input_mode", "Background Input Mode",
                          "Allows the game to read controller input when out of focus.<br/><b>This setting does not "
                          "affect keyboard input.</b>",
                          background_input_choices(), 1, false);
    return store;
}

quorix::config::Config& create_sound_tab(const std::string& name) {
    quorix::config::Config& store = create_config_tab(name, "sound", false);
    add_percent_option(store, "main_volume", "Main Volume", "Controls the main volume of the game.", 100);
    return store;
}

void create_controls_tab(const std::string& name) {
    // This tab has no config store. The empty can_close means it brings no objection to being
    // left, and leaving it writes the profiles to the same controls.json that finalize() reads.
    register_tab(
        name, "controls", [](ContextId context, Element* parent) { build_controls_page(context, parent); }, {},
        [](TabCloseContext) { quorixinput::save_input_profiles(quorix::get_config_path() / "controls.json"); });
}

// True only when create_general_tab() was called with options.rumble; throws if the tab was never
// created.
bool has_rumble_strength() {
    return general_store().has_option("rumble_strength");
}

double get_rumble_strength() {
    return read_number("rumble_strength");
}

bool has_mouse_sensitivity() {
    return general_store().has_option("mouse_sensitivity");
}

// Present only with options.mouse. The default is 0 here because sensitivity_predicate() returns
// false, and 0 means mouse aiming is off.
double get_mouse_sensitivity() {
    return read_number("mouse_sensitivity");
}

double get_joystick_deadzone() {
    return read_number("joystick_deadzone");
}

bool get_background_input_mode() {
    // Enum options are held as a 32-bit value, so this compares with the On value 1 instead of
    // reading a bool.
    return std::get<std::uint32_t>(general_store().get_option_value("background_input_mode")) == 1;
}

bool get_debug_mode() {
    return std::get<bool>(general_store().get_option_value("debug_mode"));
}

void reset_general_tab_state() {
    // Resets only the flag; the store itself is dropped by reset_config_registry(). From here on
    // the getters throw until the tab is created again.
    general_tab_created.store(false, std::memory_order_release);
}

} // namespace quorixui::config
