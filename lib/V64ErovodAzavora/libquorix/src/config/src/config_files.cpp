// The store's JSON file: turning values into JSON and back, the write through a ".temp" file
// with a ".bak" copy of the previous file, and the read that falls back to the backup and then
// to the defaults.
#include "quorix/config/config.h"
#include "quorix/config/file_names.h"

#include "quorix/game_registry.h"
#include "quorix/paths.h"

#include "platform/files.h"
#include "platform/json_reading.h"
#include "platform/json_writing.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>

namespace quorix::config {

namespace {

using nlohmann::json;

// What reading one file gave: its JSON whose root is an object (a null root counts as an empty
// object), or why it gave nothing.
struct ParsedFile {
    std::optional<json> document;
    bool opened = false; // false: missing or not readable at all, which is not damage
    std::string problem; // the parser's message, or what is wrong with the root
};

// A folder in the file's place is not a damaged file. The settings reader remembers what the file
// held, so that the next write finds a change another program made.
ParsedFile parse_object_file(const std::filesystem::path& path) {
    ParsedFile result;
    const platform::SettingsFileText file = platform::read_settings_file(path);
    if (!file.opened) {
        return result;
    }
    result.opened = true;
    if (!file.problem.empty()) {
        result.problem = file.problem;
        return result;
    }
    try {
        json parsed = platform::parse_json(file.text);
        if (parsed.is_null()) {
            result.document = json::object();
        } else if (parsed.is_object()) {
            result.document = std::move(parsed);
        } else {
            result.problem = "the file does not hold a JSON object";
        }
    } catch (const json::exception& e) {
        result.problem = e.what();
    }
    return result;
}

// Moves a settings file that does not parse out of the way as "<path>.bad" (or the next free
// "<path>.bad<N>"). False when it stays.
bool keep_damaged_file(const std::filesystem::path& path, const std::string& problem, const char* outcome) {
    return platform::keep_damaged_file(path, "settings file", problem, outcome);
}

// Adds the members of `read` that `written` lacks and `keep` does not name.
void carry_members(json& written, const json& read, const std::function<bool(const std::string&)>& keep) {
    if (!written.is_object() || !read.is_object()) {
        return;
    }
    for (const auto& [name, value] : read.items()) {
        if (!written.contains(name) && !keep(name)) {
            written[name] = value;
        }
    }
}

} // namespace

std::filesystem::path damaged_file_path(const std::filesystem::path& path) {
    return platform::damaged_file_path(path);
}

std::int32_t saturate_to_i32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

ConfigValidator make_mod_config_validator(std::string mod_id) {
    return [mod_id = std::move(mod_id)](json& document) {
        if (!document.is_object()) {
            return false;
        }
        const auto id = document.find("mod_id");
        if (id == document.end() || !id->is_string() || id->get_ref<const std::string&>() != mod_id) {
            return false;
        }
        const auto storage = document.find("storage");
        return storage != document.end() && storage->is_object();
    };
}

bool is_safe_file_component(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::filesystem::path Config::file_path() const {
    if (!is_safe_file_component(id_)) {
        return {};
    }
    std::filesystem::path folder;
    if (is_mod_config_ && !mod_config_folder_.empty()) {
        folder = mod_config_folder_;
    } else {
        folder = quorix::get_config_path();
        if (folder.empty()) {
            // No data folder yet: a relative path would land in the current directory.
            return {};
        }
        if (is_mod_config_) {
            folder /= "mod_config";
        }
    }
    return folder / std::filesystem::path(file_name_);
}

json Config::values_json() const {
    json values = json::object();
    for (const ConfigOption& option : schema_.options) {
        const ConfigValueVariant value = get_option_value(option.id);
        const auto serializer = value_serializers.find(option.id);
        if (serializer != value_serializers.end()) {
            values[option.id] = serializer->second(value);
            continue;
        }
        switch (option.type) {
        case ConfigOptionType::Enum: {
            const auto& data = std::get<ConfigOptionEnum>(option.variant);
            const auto choice = data.find_option_by_value(std::get<std::uint32_t>(value));
            if (choice != data.options.end()) {
                values[option.id] = choice->key;
            }
            break;
        }
        case ConfigOptionType::Number: {
            const auto& data = std::get<ConfigOptionNumber>(option.variant);
            const double number = std::get<double>(value);
            if (data.precision == 0) {
                values[option.id] = saturate_to_i32(number);
            } else {
                values[option.id] = number;
            }
            break;
        }
        case ConfigOptionType::String: values[option.id] = std::get<std::string>(value); break;
        case ConfigOptionType::Bool: values[option.id] = std::get<bool>(value); break;
        }
    }
    return values;
}

json Config::to_json() const {
    json values = values_json();
    // An option whose value has no text (an enum value of no choice) is left out, not carried.
    const auto is_option = [this](const std::string& name) { return schema_.options_by_id.count(name) != 0; };
    const auto none = [](const std::string&) { return false; };
    if (!is_mod_config_) {
        if (read_document_) {
            carry_members(values, *read_document_, is_option);
        }
        return values;
    }
    json document = json::object();
    document["mod_id"] = id_;
    document["mod_version"] = mod_version_;
    document["quorix_version"] = quorix::get_project_version().to_string();
    if (read_document_) {
        if (const auto storage = read_document_->find("storage"); storage != read_document_->end()) {
            carry_members(values, *storage, is_option);
        }
        document["storage"] = std::move(values);
        carry_members(document, *read_document_, none);
    } else {
        document["storage"] = std::move(values);
    }
    return document;
}

bool write_config_file(const std::filesystem::path& path, const json& document) {
    return platform::write_settings_json(path, document, "settings file");
}

bool Config::save_config_json(const json& document) {
    // A write that drops part of what the file held keeps the file's own bytes first.
    const bool result =
        platform::write_settings_json(file_path(), document, "settings file",
                                      copy_before_write_ ? platform::KeepCopy::first : platform::KeepCopy::if_changed);
    if (result) {
        copy_before_write_ = false;
    }
    if (save_callback) {
        save_callback();
    }
    return result;
}

ConfigValueVariant Config::parse_value(const ConfigOption& option, const json& value) const {
    const auto parser = value_parsers.find(option.id);
    if (parser != value_parsers.end()) {
        return parser->second(value);
    }
    switch (option.type) {
    case ConfigOptionType::Number:
        if (value.is_number()) {
            return value.get<double>();
        }
        break;
    case ConfigOptionType::String:
        if (value.is_string()) {
            return value.get<std::string>();
        }
        break;
    case ConfigOptionType::Bool:
        if (value.is_boolean()) {
            return value.get<bool>();
        }
        break;
    case ConfigOptionType::Enum:
        if (value.is_string()) {
            const auto& data = std::get<ConfigOptionEnum>(option.variant);
            const auto choice = data.find_option(value.get_ref<const std::string&>());
            if (choice != data.options.end()) {
                return choice->value;
            }
        }
        break;
    default: return std::monostate{};
    }
    return option_default_value(option);
}

bool Config::load_config(const ConfigValidator& validator) {
    const std::filesystem::path path = file_path();
    std::optional<json> document;
    if (!path.empty()) {
        const ParsedFile main = parse_object_file(path);
        document = main.document;
        if (!document) {
            document = parse_object_file(platform::backup_file_path(path)).document;
            if (!document && main.opened) {
                // A typo must not cost the user the file: the defaults below would be written
                // over it (or, for a mod, at its next save).
                keep_damaged_file(path, main.problem, "its settings start from their defaults");
            }
        }
    }
    read_document_.reset();
    copy_before_write_ = false;
    if (!document) {
        if (requires_confirmation_) {
            revert_temp_config();
        }
        if (!is_mod_config_) {
            save_config();
        }
        reevaluate_all();
        pending_updates.clear();
        return true;
    }
    if (validator && !validator(*document)) {
        return false;
    }
    const json* root = &*document;
    if (is_mod_config_) {
        const auto storage = document->find("storage");
        if (storage == document->end() || !storage->is_object()) {
            return false;
        }
        root = &*storage;
    }
    static const json null_value;
    for (std::size_t i = 0; i < schema_.options.size(); ++i) {
        const ConfigOption& option = schema_.options[i];
        const auto member = root->find(option.id);
        const ConfigValueVariant value = parse_value(option, member != root->end() ? *member : null_value);
        {
            std::lock_guard lock(values_lock_.mutex);
            option_values_[option.id] = value;
            if (requires_confirmation_) {
                temp_option_values_[option.id] = value;
            }
        }
        notify_change(i, value, value, OptionChangeContext::Load);
    }
    reevaluate_all();
    pending_updates.clear();
    read_document_ = std::make_shared<const json>(*document);
    // A value this version reads as its default (a choice it does not know, say) would be lost.
    // A mod's file gets the version numbers of now at every save; what it stores must survive.
    copy_before_write_ = is_mod_config_ ? !platform::json_holds_all(to_json()["storage"], (*document)["storage"])
                                        : !platform::json_holds_all(to_json(), *document);
    if (load_callback) {
        load_callback();
    }
    return true;
}

} // namespace quorix::config
