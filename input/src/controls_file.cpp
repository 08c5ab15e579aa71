// The controls file "controls.json": every profile with its bindings and every controller
// association, in the current layout (version 3) and the older two-profile layout.
#include "internal.h"
#include "quorixinput/controllers.h"
#include "quorixinput/json_files.h"
#include "quorixinput/profiles.h"

#include <nlohmann/json.hpp>
#include <xxhash.h>

#include "platform/files.h"
#include "platform/json_reading.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorixinput {
namespace {

using nlohmann::json;

constexpr int controls_file_version = 3;

std::string device_to_json(DeviceType device) {
    return device == DeviceType::Keyboard ? "Keyboard" : "Controller";
}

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
    if (!type || !id || *id < std::numeric_limits<std::int32_t>::min() ||
        *id > std::numeric_limits<std::int32_t>::max()) {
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

// What the last load read that this version does not write itself, written back unchanged by
// every save: members of the file, of a profile (by its key), of a profile's mappings (inputs this
// version does not have) and of a controller entry and its identity (by identity and profile).
struct CarriedFields {
    std::filesystem::path path; // the file they were read from
    json top = json::object();
    std::map<std::string, json> profile_fields;
    std::map<std::string, json> profile_mappings;
    std::map<std::string, json> controller_fields;
    std::map<std::string, json> guid_fields;
    // The file held something the next write drops (a newer version number, an entry or a value
    // this version cannot read): its own bytes are kept beside it first, once.
    bool copy_due = false;
};

std::mutex carried_mutex;
CarriedFields carried; // guarded by carried_mutex

// The controls file as this program last read or wrote it: a save of the same profiles to the same
// file, unchanged since, would write the bytes it holds, so it writes nothing.
struct FileState {
    std::filesystem::path path;
    std::uint64_t fingerprint = 0; // of the profiles and associations it holds (fingerprint_of)
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
};
std::optional<FileState> known_file; // guarded by carried_mutex

// The size and time of the regular file at `path`, when there is one.
std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> stamp_of(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        return std::nullopt;
    }
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return std::pair{size, time};
}

void remember_file(const std::filesystem::path& path, std::uint64_t fingerprint) {
    known_file.reset();
    if (const auto stamp = stamp_of(path)) {
        known_file = FileState{path, fingerprint, stamp->first, stamp->second};
    }
}

bool file_holds(const std::filesystem::path& path, std::uint64_t fingerprint) {
    if (!known_file || known_file->path != path || known_file->fingerprint != fingerprint) {
        return false;
    }
    const auto stamp = stamp_of(path);
    return stamp && stamp->first == known_file->size && stamp->second == known_file->time;
}

constexpr const char* profile_members[] = {"key", "name", "device", "custom", "mappings"};
constexpr const char* controller_members[] = {"guid", "profile"};
constexpr const char* guid_members[] = {"serial", "vendor", "product", "version", "crc16"};

template <std::size_t N> bool is_one_of(const std::string& name, const char* const (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The members of `object` whose names are not in `known`.
template <std::size_t N> json other_members(const json& object, const char* const (&known)[N]) {
    json others = json::object();
    if (object.is_object()) {
        for (const auto& [name, value] : object.items()) {
            if (!is_one_of(name, known)) {
                others[name] = value;
            }
        }
    }
    return others;
}

bool is_game_input_name(const std::string& name) {
    for (std::uint32_t i = 0; i < game_input_count; ++i) {
        if (get_game_input_enum_name(static_cast<GameInput>(i)) == name) {
            return true;
        }
    }
    return false;
}

// A controller entry's identity in the carried maps: its profile and the identity's numbers.
std::string controller_entry_key(const std::string& profile, const json& guid) {
    json identity = json::object();
    for (const char* name : guid_members) {
        if (guid.is_object() && guid.contains(name)) {
            identity[name] = guid[name];
        }
    }
    return profile + "\n" + identity.dump(-1, ' ', false, json::error_handler_t::replace);
}

void add_members(json& to, const json& members) {
    for (const auto& [name, value] : members.items()) {
        if (!to.contains(name)) {
            to[name] = value;
        }
    }
}

// Takes what a file read at `path` holds that this version does not write; with the layout before
// version numbers, only its two mapping members are understood.
CarriedFields carried_fields_of(const json& root, const std::filesystem::path& path) {
    CarriedFields c;
    c.path = path;
    if (!root.is_object()) {
        return c;
    }
    if (!root.contains("version")) {
        constexpr const char* legacy_members[] = {"keyboard", "controller"};
        c.top = other_members(root, legacy_members);
        return c;
    }
    constexpr const char* top_members[] = {"version", "profiles", "controllers"};
    c.top = other_members(root, top_members);
    if (root.contains("profiles") && root["profiles"].is_array()) {
        for (const json& entry : root["profiles"]) {
            if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string()) {
                continue;
            }
            const std::string key = entry["key"].get<std::string>();
            c.profile_fields[key] = other_members(entry, profile_members);
            json unknown_inputs = json::object();
            if (entry.contains("mappings") && entry["mappings"].is_object()) {
                for (const auto& [name, value] : entry["mappings"].items()) {
                    if (!is_game_input_name(name)) {
                        unknown_inputs[name] = value;
                    }
                }
            }
            c.profile_mappings[key] = std::move(unknown_inputs);
        }
    }
    if (root.contains("controllers") && root["controllers"].is_array()) {
        for (const json& entry : root["controllers"]) {
            if (!entry.is_object() || !entry.contains("profile") || !entry["profile"].is_string()) {
                continue;
            }
            const json guid = entry.value("guid", json());
            const std::string key = controller_entry_key(entry["profile"].get<std::string>(), guid);
            c.controller_fields[key] = other_members(entry, controller_members);
            c.guid_fields[key] = other_members(guid, guid_members);
        }
    }
    return c;
}

// What the reader puts in a new profile's two slots of each input when the file leaves the input out
// (the device's defaults, an empty slot where it has none), by the device as the file names it.
struct ReadDefaults {
    std::array<std::array<std::array<InputField, 2>, game_input_count>, 2> slots{}; // [keyboard?][input]

    ReadDefaults() {
        for (const DeviceType device : {DeviceType::Controller, DeviceType::Keyboard}) {
            for (std::uint32_t i = 0; i < game_input_count; ++i) {
                const std::vector<InputField> d = get_default_mapping(device, static_cast<GameInput>(i));
                auto& pair = slots[device == DeviceType::Keyboard ? 1 : 0][i];
                pair[0] = d.size() > 0 ? d[0] : InputField{};
                pair[1] = d.size() > 1 ? d[1] : InputField{};
            }
        }
    }
    const std::array<InputField, 2>& of(const InputProfile& profile, std::uint32_t input) const {
        const bool keyboard = device_from_json(device_to_json(profile.device)) == DeviceType::Keyboard;
        return slots[keyboard ? 1 : 0][input];
    }
};

// A profile's entry as it is written, with the carried fields of its key. Short (`defaults` given),
// it leaves out each input whose bindings are what the reader gives an input the file leaves out,
// and the whole "mappings" when that is every input: read back, the profile is the same.
json profile_entry(const InputProfile& profile, const CarriedFields& c, const ReadDefaults* defaults = nullptr) {
    json mappings = json::object();
    for (std::uint32_t i = 0; i < game_input_count; ++i) {
        const auto& slots = profile.bindings[i];
        if (defaults != nullptr) {
            const auto& read = defaults->of(profile, i);
            if (slots[0] == read[0] && slots[1] == read[1]) {
                continue;
            }
        }
        mappings[get_game_input_enum_name(static_cast<GameInput>(i))] =
            json::array({binding_to_json(slots[0]), binding_to_json(slots[1])});
    }
    if (const auto found = c.profile_mappings.find(profile.key); found != c.profile_mappings.end()) {
        add_members(mappings, found->second);
    }
    json entry = json{{"key", profile.key},
                      {"name", profile.name},
                      {"device", device_to_json(profile.device)},
                      {"custom", profile.custom}};
    if (defaults == nullptr || !mappings.empty()) {
        entry["mappings"] = std::move(mappings);
    }
    if (const auto found = c.profile_fields.find(profile.key); found != c.profile_fields.end()) {
        add_members(entry, found->second);
    }
    return entry;
}

// A controller association's entry as it is written for the profile `profile`, with its carried
// fields.
json controller_entry(const ControllerGuid& g, const std::string& profile, const CarriedFields& c) {
    json guid = {
        {"serial", g.serial}, {"vendor", g.vendor}, {"product", g.product}, {"version", g.version}, {"crc16", g.crc16}};
    const std::string key = controller_entry_key(profile, guid);
    if (const auto found = c.guid_fields.find(key); found != c.guid_fields.end()) {
        add_members(guid, found->second);
    }
    json entry = json{{"guid", std::move(guid)}, {"profile", profile}};
    if (const auto found = c.controller_fields.find(key); found != c.controller_fields.end()) {
        add_members(entry, found->second);
    }
    return entry;
}

// The associations that are written, with the key of the profile each names: one without a valid
// profile has nothing to name and is left out.
std::vector<std::pair<ControllerGuid, std::string>> written_associations(const std::vector<InputProfile>& profiles) {
    std::vector<std::pair<ControllerGuid, std::string>> out;
    for (const ControllerAssociation& association : get_controller_associations()) {
        if (association.profile >= 0 && static_cast<std::size_t>(association.profile) < profiles.size()) {
            out.emplace_back(association.guid, profiles[static_cast<std::size_t>(association.profile)].key);
        }
    }
    return out;
}

// A fingerprint of everything the file is written from: every profile (key, name, device, custom
// flag, bindings) and every association that is written.
std::uint64_t fingerprint_of(const std::vector<InputProfile>& profiles) {
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    const auto add_text = [state](const std::string& text) {
        const std::uint64_t size = text.size();
        XXH3_64bits_update(state, &size, sizeof size);
        XXH3_64bits_update(state, text.data(), text.size());
    };
    const auto add_number = [state](std::int64_t value) { XXH3_64bits_update(state, &value, sizeof value); };
    add_number(static_cast<std::int64_t>(profiles.size()));
    for (const InputProfile& profile : profiles) {
        add_text(profile.key);
        add_text(profile.name);
        add_number(static_cast<std::int64_t>(profile.device));
        add_number(profile.custom ? 1 : 0);
        static_assert(sizeof(InputField) == 8, "bindings are hashed as their bytes");
        XXH3_64bits_update(state, profile.bindings.data(), sizeof profile.bindings);
    }
    for (const auto& [guid, key] : written_associations(profiles)) {
        add_text(guid.serial);
        for (const std::uint32_t n : {guid.vendor, guid.product, guid.version, guid.crc16}) {
            add_number(n);
        }
        add_text(key);
    }
    const std::uint64_t digest = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return digest;
}

// The file's document for the profiles and associations held now, with the carried fields: every
// binding of every profile, or, when that text without spaces would be larger than the reader takes,
// the short entries that leave out what the reader fills in by itself (so that a file of many
// profiles the program read can be written back); none when even that is too large. Each entry is
// measured as it is made, so that a table of many profiles is not built whole to be refused.
std::optional<json> controls_document(const CarriedFields& c, const std::vector<InputProfile>& profiles) {
    const auto associations = written_associations(profiles);
    const auto build = [&](const ReadDefaults* defaults) -> std::optional<json> {
        std::size_t size = 0;
        const auto fits = [&size](const json& entry) {
            size += entry.dump(-1, ' ', false, json::error_handler_t::replace).size() + 1;
            return size <= platform::json_file_limit;
        };
        json root = json::object();
        root["version"] = controls_file_version;
        json profile_list = json::array();
        for (const InputProfile& profile : profiles) {
            json entry = profile_entry(profile, c, defaults);
            if (!fits(entry)) {
                return std::nullopt;
            }
            profile_list.push_back(std::move(entry));
        }
        root["profiles"] = std::move(profile_list);
        json controller_list = json::array();
        for (const auto& [guid, profile] : associations) {
            json entry = controller_entry(guid, profile, c);
            if (!fits(entry)) {
                return std::nullopt;
            }
            controller_list.push_back(std::move(entry));
        }
        root["controllers"] = std::move(controller_list);
        add_members(root, c.top);
        return root;
    };
    // Every profile's full entry is at least as long as its mappings with every binding empty: a table
    // that cannot fit even so is not built in full to be refused.
    InputProfile empty;
    const std::size_t smallest_full =
        profile_entry(empty, CarriedFields{})["mappings"].dump(-1, ' ', false, json::error_handler_t::replace).size();
    if (profiles.size() <= platform::json_file_limit / smallest_full) {
        if (std::optional<json> full = build(nullptr)) {
            return full;
        }
    }
    const ReadDefaults defaults;
    return build(&defaults);
}

// Whether writing the profiles and associations held now keeps everything the file `read` held.
// The lists are matched entry by entry through indexes of the written entries (a profile by its
// key, a controller by its identity and profile), as the written ones also hold the profiles and
// controllers this version adds; each written entry is made only when a read one matches it.
bool keeps_everything(const json& read, const CarriedFields& c) {
    if (!read.is_object()) {
        return false;
    }
    const std::vector<InputProfile> profiles = get_input_profiles();
    std::unordered_map<std::string, std::size_t> profile_index; // the first profile of each key
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        profile_index.emplace(profiles[i].key, i);
    }
    const auto associations = written_associations(profiles);
    std::unordered_map<std::string, std::size_t> controller_index; // the first entry of each identity
    for (std::size_t i = 0; i < associations.size(); ++i) {
        const ControllerGuid& g = associations[i].first;
        const json guid = {{"serial", g.serial},
                           {"vendor", g.vendor},
                           {"product", g.product},
                           {"version", g.version},
                           {"crc16", g.crc16}};
        controller_index.emplace(controller_entry_key(associations[i].second, guid), i);
    }
    // What json_holds_all(profile_entry(...), entry) gives, member by member, without making the
    // written entry: the carried members are written as they were read.
    const auto keeps_profile = [&](const json& entry) {
        if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string()) {
            return false;
        }
        const auto found = profile_index.find(entry["key"].get<std::string>());
        if (found == profile_index.end()) {
            return false;
        }
        const InputProfile& profile = profiles[found->second];
        for (const auto& [name, value] : entry.items()) {
            if (name == "name") {
                if (value != json(profile.name)) {
                    return false;
                }
            } else if (name == "device") {
                if (value != json(device_to_json(profile.device))) {
                    return false;
                }
            } else if (name == "custom") {
                if (value != json(profile.custom)) {
                    return false;
                }
            } else if (name == "mappings") {
                if (!value.is_object()) {
                    return false;
                }
                for (std::uint32_t i = 0; i < game_input_count; ++i) {
                    const auto slots = value.find(get_game_input_enum_name(static_cast<GameInput>(i)));
                    if (slots == value.end()) {
                        continue;
                    }
                    const auto& bound = profile.bindings[i];
                    if (!platform::json_holds_all(json::array({binding_to_json(bound[0]), binding_to_json(bound[1])}),
                                                  *slots)) {
                        return false;
                    }
                }
            }
        }
        return true;
    };
    const auto keeps_controller = [&](const json& entry) {
        if (!entry.is_object() || !entry.contains("profile") || !entry["profile"].is_string()) {
            return false;
        }
        const auto found = controller_index.find(
            controller_entry_key(entry["profile"].get<std::string>(), entry.value("guid", json())));
        if (found == controller_index.end()) {
            return false;
        }
        const auto& [guid, profile] = associations[found->second];
        return platform::json_holds_all(controller_entry(guid, profile, c), entry);
    };
    for (const auto& [name, value] : read.items()) {
        if ((name == "profiles" || name == "controllers") && value.is_array()) {
            for (const json& entry : value) {
                if (!(name == "profiles" ? keeps_profile(entry) : keeps_controller(entry))) {
                    return false;
                }
            }
        } else if (name == "version") {
            if (value != json(controls_file_version)) {
                return false;
            }
        } else if (name == "profiles" || name == "controllers") {
            return false; // written as a list
        } else if (!c.top.contains(name) || !platform::json_holds_all(c.top[name], value)) {
            return false;
        }
    }
    return true;
}

void load_entries(const json& root, int sp_keyboard, int sp_controller) {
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
        return;
    }
    if (!load_mappings(root, "keyboard", sp_keyboard, DeviceType::Keyboard)) {
        reset_all(sp_keyboard, DeviceType::Keyboard);
    }
    if (!load_mappings(root, "controller", sp_controller, DeviceType::Controller)) {
        reset_all(sp_controller, DeviceType::Controller);
    }
}

} // namespace

bool save_input_profiles(const std::filesystem::path& path) {
    std::lock_guard lock(carried_mutex);
    const std::vector<InputProfile> profiles = get_input_profiles();
    const std::uint64_t fingerprint = fingerprint_of(profiles);
    if (file_holds(path, fingerprint)) {
        return true; // the file holds these profiles already: a page left without a change writes nothing
    }
    const bool same_file = carried.path == path;
    const std::optional<json> root = controls_document(same_file ? carried : CarriedFields{}, profiles);
    if (!root) {
        // Written, the file would be refused at the next start and every profile lost with it. Each
        // table that cannot be kept is told: the player learns of a change that is lost.
        platform::report_settings_too_large(path, platform::json_file_limit, fingerprint);
        return false;
    }
    // Before the first write that would lose part of what the file held, its own bytes are kept.
    if (!write_json_with_backup(path, *root, "controls file", same_file && carried.copy_due)) {
        return false;
    }
    if (same_file) {
        carried.copy_due = false;
    }
    remember_file(path, fingerprint);
    return true;
}

bool load_input_profiles(const std::filesystem::path& path) {
    detail::create_sp_profiles();
    const int sp_keyboard = get_sp_keyboard_profile();
    const int sp_controller = get_sp_controller_profile();

    json root;
    if (!read_json_with_backup(path, root, "controls file")) {
        std::lock_guard lock(carried_mutex);
        carried = CarriedFields{};
        carried.path = path;
        known_file.reset();
        reset_all(sp_keyboard, DeviceType::Keyboard);
        reset_all(sp_controller, DeviceType::Controller);
        return false;
    }
    load_entries(root, sp_keyboard, sp_controller);
    std::lock_guard lock(carried_mutex);
    carried = carried_fields_of(root, path);
    // A damaged file was kept aside and its backup read: no bytes of its own are left to keep here.
    std::error_code ec;
    carried.copy_due = std::filesystem::is_regular_file(path, ec) && !keeps_everything(root, carried);
    // The file read holds what the profiles now are (a backup read in its place leaves no file there).
    remember_file(path, fingerprint_of(get_input_profiles()));
    return true;
}

} // namespace quorixinput
