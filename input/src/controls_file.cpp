// The controls file "controls.json": every profile with its bindings and every controller
// association, in the current layout (version 3) and the older two-profile layout.
#include "quorixinput/controllers.h"
#include "quorixinput/json_files.h"
#include "quorixinput/profiles.h"
#include "internal.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace quorixinput {
namespace {

using nlohmann::json;

constexpr int controls_file_version = 3;

std::string device_to_json(DeviceType device) { return device == DeviceType::Keyboard ? "Keyboard" : "Controller"; }

DeviceType device_from_json(const std::string& text) {
    return text == "Keyboard" ? DeviceType::Keyboard : DeviceType::Controller;
}

// An integer held by a JSON number (fractions truncated) or, when allowed, a boolean.
std::optional<std::int64_t> as_integer(const json& value, bool allow_bool) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::fabs(d) < 9.0e18) {
            return static_cast<std::int64_t>(d);
        }
        return std::nullopt;
    }
    if (allow_bool && value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> as_u32(const json& value) {
    const auto v = as_integer(value, false);
    if (!v || *v < 0 || *v > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*v);
}

// A binding object {"input_type", "input_id"}; nullopt for anything of another shape.
std::optional<InputField> binding_from_json(const json& value) {
    if (!value.is_object() || !value.contains("input_type") || !value.contains("input_id")) {
        return std::nullopt;
    }
    const auto type = as_u32(value["input_type"]);
    const auto id = as_integer(value["input_id"], true);
    if (!type || !id || *id < std::numeric_limits<std::int32_t>::min() || *id > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return InputField{*type, static_cast<std::int32_t>(*id)};
}

json binding_to_json(const InputField& field) {
    return json{{"input_type", field.input_type}, {"input_id", field.input_id}};
}

// Loads member `member` of `object` as a mappings object into `profile`; false (nothing
// changed) when the member is absent. A binding of the wrong shape keeps the slot's value.
bool load_mappings(const json& object, const char* member, int profile, DeviceType device) {
    if (!object.is_object() || !object.contains(member)) {
        return false;
    }
    const json& mappings = object[member];
    for (std::uint32_t i = 0; i < game_input_count; ++i) {
        const auto input = static_cast<GameInput>(i);
        const std::string& name = get_game_input_enum_name(input);
        if (mappings.is_object() && mappings.contains(name) && mappings[name].is_array()) {
            const json& slots = mappings[name];
            for (std::size_t slot = 0; slot < std::min<std::size_t>(slots.size(), 2); ++slot) {
                if (const auto field = binding_from_json(slots[slot])) {
                    set_input_binding(profile, input, slot, *field);
                }
            }
        } else {
            const std::vector<InputField> defaults = get_default_mapping(device, input);
            if (!defaults.empty()) {
                set_input_binding(profile, input, 0, defaults[0]);
            }
            if (defaults.size() > 1) {
                set_input_binding(profile, input, 1, defaults[1]);
            }
        }
    }
    return true;
}

void reset_all(int profile, DeviceType device) {
    for (std::uint32_t i = 0; i < game_input_count; ++i) {
        reset_input_bindings(profile, device, static_cast<GameInput>(i));
    }
}

void load_profile_entry(const json& entry) {
    if (!entry.is_object()) {
        return;
    }
    const auto string_member = [&](const char* name) -> std::optional<std::string> {
        if (!entry.contains(name)) {
            return std::string{};
        }
        if (!entry[name].is_string()) {
            return std::nullopt;
        }
        return entry[name].get<std::string>();
    };
    const auto key = string_member("key");
    const auto name = string_member("name");
    if (!key || !name || key->empty() || name->empty() || !entry.contains("device") || !entry["device"].is_string()) {
        return;
    }
    bool custom = false;
    if (entry.contains("custom")) {
        if (!entry["custom"].is_boolean()) {
            return;
        }
        custom = entry["custom"].get<bool>();
    }
    const DeviceType device = device_from_json(entry["device"].get<std::string>());
    const int profile = add_input_profile(*key, *name, device, custom);
    if (!load_mappings(entry, "mappings", profile, device)) {
        reset_all(profile, device);
    }
}

void load_controller_entry(const json& entry) {
    if (!entry.is_object() || !entry.contains("guid") || !entry["guid"].is_object() || !entry.contains("profile") ||
        !entry["profile"].is_string()) {
        return;
    }
    const int profile = find_input_profile(entry["profile"].get<std::string>());
    if (profile < 0) {
        return;
    }
    const json& g = entry["guid"];
    if (!g.contains("serial") || !g["serial"].is_string()) {
        return;
    }
    ControllerGuid guid;
    guid.serial = g["serial"].get<std::string>();
    std::uint32_t* const numbers[] = {&guid.vendor, &guid.product, &guid.version, &guid.crc16};
    const char* const names[] = {"vendor", "product", "version", "crc16"};
    for (int i = 0; i < 4; ++i) {
        const auto v = g.contains(names[i]) ? as_u32(g[names[i]]) : std::nullopt;
        if (!v) {
            return;
        }
        *numbers[i] = *v;
    }
    guid.key = compute_controller_key(guid);
    assign_controller_profile(guid, profile);
}

} // namespace

bool save_input_profiles(const std::filesystem::path& path) {
    const std::vector<InputProfile> profiles = get_input_profiles();
    json root = json::object();
    root["version"] = controls_file_version;
    json profile_list = json::array();
    for (const InputProfile& profile : profiles) {
        json mappings = json::object();
        for (std::uint32_t i = 0; i < game_input_count; ++i) {
            const auto& slots = profile.bindings[i];
            mappings[get_game_input_enum_name(static_cast<GameInput>(i))] =
                json::array({binding_to_json(slots[0]), binding_to_json(slots[1])});
        }
        profile_list.push_back(json{{"key", profile.key},
                                    {"name", profile.name},
                                    {"device", device_to_json(profile.device)},
                                    {"custom", profile.custom},
                                    {"mappings", std::move(mappings)}});
    }
    root["profiles"] = std::move(profile_list);
    json controller_list = json::array();
    for (const ControllerAssociation& association : get_controller_associations()) {
        // An association without a valid profile has nothing to name; it is not written.
        if (association.profile < 0 || static_cast<std::size_t>(association.profile) >= profiles.size()) {
            continue;
        }
        const ControllerGuid& g = association.guid;
        controller_list.push_back(json{{"guid",
                                        {{"serial", g.serial},
                                         {"vendor", g.vendor},
                                         {"product", g.product},
                                         {"version", g.version},
                                         {"crc16", g.crc16}}},
                                       {"profile", profiles[static_cast<std::size_t>(association.profile)].key}});
    }
    root["controllers"] = std::move(controller_list);
    return write_json_with_backup(path, root);
}

bool load_input_profiles(const std::filesystem::path& path) {
    detail::create_sp_profiles();
    const int sp_keyboard = get_sp_keyboard_profile();
    const int sp_controller = get_sp_controller_profile();

    json root;
    if (!read_json_with_backup(path, root, "controls file")) {
        reset_all(sp_keyboard, DeviceType::Keyboard);
        reset_all(sp_controller, DeviceType::Controller);
        return false;
    }
    if (root.is_object() && root.contains("version")) {
        if (root.contains("profiles") && root["profiles"].is_array()) {
            for (const json& entry : root["profiles"]) {
                load_profile_entry(entry);
            }
        }
        if (root.contains("controllers") && root["controllers"].is_array()) {
            for (const json& entry : root["controllers"]) {
                load_controller_entry(entry);
            }
        }
        return true;
    }
    if (!load_mappings(root, "keyboard", sp_keyboard, DeviceType::Keyboard)) {
        reset_all(sp_keyboard, DeviceType::Keyboard);
    }
    if (!load_mappings(root, "controller", sp_controller, DeviceType::Controller)) {
        reset_all(sp_controller, DeviceType::Controller);
    }
    return true;
}

} // namespace quorixinput
