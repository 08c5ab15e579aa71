// The reader of "mod.json" and of the option schema it may carry.
#include "quorix/mods/manifest.h"

#include "quorix/config/config.h"
#include "quorix/config/file_names.h"

#include "platform/json_reading.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace quorix::mods {

namespace {

using nlohmann::json;
using quorix::config::ConfigOption;
using quorix::config::ConfigOptionType;

// The JSON types that lookup() can demand. Numbers are not among them; option_number and the
// precision check handle those.
enum class Kind { String, Bool, StringArray };

bool has_kind(const json& value, Kind kind) {
    switch (kind) {
    case Kind::String: return value.is_string();
    case Kind::Bool: return value.is_boolean();
    case Kind::StringArray:
        // An empty array passes, because all_of is true when there is nothing to test.
        return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& e) { return e.is_string(); });
    }
    // Reached only for a value outside the enum.
    return false;
}

// Finds `key`; a missing required key or a key of another kind is the fault returned.
// `found` is null when an optional key is absent.
ModOpenError lookup(const json& object, const char* key, Kind kind, bool required, ModOpenError missing,
                    ModOpenError wrong_type, const json*& found, std::string& error_param) {
    // Cleared first because callers reuse one pointer for many keys. An absent optional key must
    // read as null, not as the value found before it.
    found = nullptr;
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required) {
            error_param = key;
            return missing;
        }
        return ModOpenError::Good;
    }
    // A key that is present with the JSON value null fails here as a wrong type; it does not count
    // as absent.
    if (!has_kind(*it, kind)) {
        error_param = key;
        return wrong_type;
    }
    // Points into the parsed document, so it is valid only while that document lives unchanged.
    found = &*it;
    return ModOpenError::Good;
}

// lookup() with the fault codes of the manifest's own keys; schema_key does the same for the keys
// of an option.
ModOpenError manifest_key(const json& object, const char* key, Kind kind, bool required, const json*& found,
                          std::string& error_param) {
    return lookup(object, key, kind, required, ModOpenError::MissingManifestField,
                  ModOpenError::IncorrectManifestFieldType, found, error_param);
}

bool is_dependency_id(const std::string& id) {
    // These two ids are accepted although they break the identifier rule below.
    if (id == "*" || id == ".") {
        return true;
    }
    if (id.empty()) {
        return false;
    }
    // Explicit ASCII ranges, so the result does not depend on the locale. "my_mod2" passes; "2mod"
    // and "my-mod" do not.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(id[0])) {
        return false;
    }
    return std::all_of(id.begin() + 1, id.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

ModOpenError read_dependency_list(const json& object, const char* key, bool optional, ModManifest& manifest,
                                  std::string& error_param) {
    const auto it = object.find(key);
    // An absent list is accepted for required and optional dependencies alike.
    if (it == object.end()) {
        return ModOpenError::Good;
    }
    std::vector<std::string> texts;
    if (!get_string_array(*it, texts)) {
        error_param = key;
        return ModOpenError::IncorrectManifestFieldType;
    }
    for (const std::string& text : texts) {
        ModDependency dependency;
        if (!parse_dependency(text, dependency)) {
            // Reports the faulty text itself, not the key, so the user can see which entry is
            // meant.
            error_param = text;
            return ModOpenError::InvalidDependencyString;
        }
        dependency.optional = optional;
        // size() is the position the entry is about to take, so the index is filled before
        // push_back, and also before the move empties the id. Both lists share one vector: after
        // two required dependencies, the first optional one gets index 2.
        manifest.dependency_index.emplace(dependency.id, manifest.dependencies.size());
        manifest.dependencies.push_back(std::move(dependency));
    }
    return ModOpenError::Good;
}

ModOpenError read_native_libraries(const json& value, ModManifest& manifest, std::string& error_param) {
    auto fail = [&] {
        error_param = "native_libraries";
        return ModOpenError::IncorrectManifestFieldType;
    };
    // The expected shape is an object from library name to an array of function names, such as
    // {"foo": ["init"]}.
    if (!value.is_object()) {
        return fail();
    }
    for (const auto& [name, functions] : value.items()) {
        NativeLibraryEntry entry;
        // The name becomes a file name beside the mod: one that names a path is refused for what it
        // is, not as a type fault, so the user sees why the mod does not open.
        if (!quorix::config::is_safe_file_component(name)) {
            error_param = unsafe_library_name_text + name;
            return ModOpenError::InvalidManifestSchema;
        }
        // An empty array of function names is accepted.
        if (!get_string_array(functions, entry.function_names)) {
            return fail();
        }
        entry.name = name;
        manifest.native_libraries.push_back(std::move(entry));
    }
    return ModOpenError::Good;
}

ModOpenError read_config_schema(const json& value, quorix::config::Config* config, std::string& error_param) {
    if (!value.is_object()) {
        error_param = "config_schema";
        return ModOpenError::IncorrectManifestFieldType;
    }
    const auto options = value.find("options");
    if (options == value.end()) {
        error_param = "options";
        return ModOpenError::MissingConfigSchemaField;
    }
    if (!options->is_array()) {
        error_param = "options";
        return ModOpenError::IncorrectManifestFieldType;
    }
    // Option ids key the store's values: a repeat (of any type) would give one id two kinds.
    std::unordered_set<std::string> ids;
    for (const json& element : *options) {
        if (element.is_object()) {
            const auto id = element.find("id");
            // insert() reports false in `second` when the id was already there. An element without
            // a string id passes this test and is refused by parse_config_option. Testing first
            // keeps a repeated option from being added.
            if (id != element.end() && id->is_string() && !ids.insert(id->get<std::string>()).second) {
                error_param = id->get<std::string>();
                return ModOpenError::InvalidManifestSchema;
            }
        }
        const ModOpenError e = parse_config_option(element, config, error_param);
        if (e != ModOpenError::Good) {
            return e;
        }
    }
    // A second pass, run once every option is registered, so an option may depend on one listed
    // after it. The lookups need a config; with a null one the dependencies are not checked at
    // all.
    if (config != nullptr) {
        for (const json& element : *options) {
            const ModOpenError e = parse_config_option_dependencies(element, *config, error_param);
            if (e != ModOpenError::Good) {
                return e;
            }
        }
    }
    return ModOpenError::Good;
}

// An optional number of an option ("min", "max", ...), read as a double.
ModOpenError option_number(const json& element, const char* key, double& out, std::string& error_param) {
    const auto it = element.find(key);
    // `out` is left as it is, so the option keeps the default of its struct.
    if (it == element.end()) {
        return ModOpenError::Good;
    }
    if (!it->is_number()) {
        error_param = key;
        return ModOpenError::IncorrectConfigSchemaFieldType;
    }
    out = it->get<double>();
    return ModOpenError::Good;
}

// The twin of manifest_key for the keys inside an option, with the schema fault codes.
ModOpenError schema_key(const json& element, const char* key, Kind kind, bool required, const json*& found,
                        std::string& error_param) {
    return lookup(element, key, kind, required, ModOpenError::MissingConfigSchemaField,
                  ModOpenError::IncorrectConfigSchemaFieldType, found, error_param);
}

ModOpenError read_option_dependency(const json& element, const char* key, bool disabled, quorix::config::Config& config,
                                    std::string& error_param) {
    const auto it = element.find(key);
    if (it == element.end()) {
        return ModOpenError::Good;
    }
    // Each fault in here names the outer key, "disabled_from" or "hidden_from", and `disabled`
    // picks the code.
    auto fail = [&] {
        error_param = key;
        return disabled ? ModOpenError::InvalidDisableOptionDependency : ModOpenError::InvalidHiddenOptionDependency;
    };
    if (!it->is_object()) {
        return fail();
    }
    const auto source_id = it->find("id");
    if (source_id == it->end() || !source_id->is_string()) {
        return fail();
    }
    const auto& schema = config.get_config_schema();
    // The source option must already be registered; options_by_id gives its index in
    // schema.options.
    const auto source = schema.options_by_id.find(source_id->get<std::string>());
    if (source == schema.options_by_id.end()) {
        return fail();
    }
    const auto matches = it->find("matches");
    if (matches == it->end()) {
        return fail();
    }
    const ConfigOption& source_option = schema.options[source->second];
    std::vector<quorix::config::ConfigValueVariant> values;
    // A Bool source takes a single true or false in "matches", while an Enum source takes an array
    // of choice names, which are turned into their numeric values.
    if (source_option.type == ConfigOptionType::Bool) {
        if (!matches->is_boolean()) {
            return fail();
        }
        values.emplace_back(matches->get<bool>());
    } else if (source_option.type == ConfigOptionType::Enum) {
        std::vector<std::string> keys;
        if (!get_string_array(*matches, keys)) {
            return fail();
        }
        const auto& data = std::get<quorix::config::ConfigOptionEnum>(source_option.variant);
        for (const std::string& k : keys) {
            const auto choice = data.find_option(k);
            if (choice == data.options.end()) {
                break;
            }
            values.emplace_back(choice->value);
        }
    }
    // Also catches an empty "matches" array and a source of type Number or String, since neither
    // branch above adds a value for them.
    if (values.empty()) {
        return fail();
    }
    // The dependent is the option that carries the key. It is looked up again because this
    // function receives the raw element and not the parsed option.
    const auto dependent_id = element.find("id");
    if (dependent_id == element.end() || !dependent_id->is_string() ||
        !config.has_option(dependent_id->get<std::string>())) {
        return fail();
    }
    const std::string dependent = dependent_id->get<std::string>();
    if (disabled) {
        config.add_option_disabled_dependency(dependent, source_option.id, values);
    } else {
        config.add_option_hidden_dependency(dependent, source_option.id, values);
    }
    return ModOpenError::Good;
}

} // namespace

// All or nothing for an array: one element that is not a string empties `out` again. A value that
// is not an array leaves `out` as it was.
bool get_string_array(const json& value, std::vector<std::string>& out) {
    if (!value.is_array()) {
        return false;
    }
    out.clear();
    for (const json& element : value) {
        if (!element.is_string()) {
            out.clear();
            return false;
        }
        out.push_back(element.get<std::string>());
    }
    return true;
}

// Accepts "id" or "id:version", split at the first colon. "foo:1.2.0" gives the id "foo" and
// version 1.2.0, while "foo" alone keeps a default version. `out` is written only after both parts
// have passed.
bool parse_dependency(const std::string& text, ModDependency& out) {
    const std::size_t colon = text.find(':');
    std::string id = text.substr(0, colon);
    quorix::Version version;
    if (colon != std::string::npos &&
        !quorix::Version::from_string(std::string_view(text).substr(colon + 1), version)) {
        return false;
    }
    if (!is_dependency_id(id)) {
        return false;
    }
    out.id = std::move(id);
    out.version = version;
    return true;
}

// Builds the option completely before adding it, so a faulty one never reaches the config. The
// first fault in reading order is the one reported: id, name, description, type, then the keys of
// that type.
ModOpenError parse_config_option(const json& element, quorix::config::Config* config, std::string& error_param) {
    if (!element.is_object()) {
        error_param = "options";
        return ModOpenError::IncorrectConfigSchemaFieldType;
    }
    ConfigOption option;
    const json* found = nullptr;
    ModOpenError e = schema_key(element, "id", Kind::String, true, found, error_param);
    if (e != ModOpenError::Good) {
        return e;
    }
    option.id = found->get<std::string>();
    if ((e = schema_key(element, "name", Kind::String, true, found, error_param)) != ModOpenError::Good) {
        return e;
    }
    option.name = found->get<std::string>();
    if ((e = schema_key(element, "description", Kind::String, false, found, error_param)) != ModOpenError::Good) {
        return e;
    }
    if (found != nullptr) {
        option.description = found->get<std::string>();
    }
    if ((e = schema_key(element, "type", Kind::String, true, found, error_param)) != ModOpenError::Good) {
        return e;
    }
    // Refers to the string inside the element and not to the pointer, so it stays valid when
    // `found` is reused below.
    const std::string& type = found->get_ref<const std::string&>();
    if (type == "Enum") {
        option.type = ConfigOptionType::Enum;
        quorix::config::ConfigOptionEnum data;
        if ((e = schema_key(element, "options", Kind::StringArray, false, found, error_param)) != ModOpenError::Good) {
            return e;
        }
        if (found != nullptr) {
            // Choices are numbered from 0 in the order of the array: ["Low", "High"] gives Low 0
            // and High 1. The same text serves as key and as display name, so reordering the array
            // changes the numbers.
            std::uint32_t value = 0;
            for (const json& key : *found) {
                const std::string& text = key.get_ref<const std::string&>();
                if (!data.can_add_option(text, value)) {
                    error_param = "options";
                    return ModOpenError::DuplicateEnumStrings;
                }
                data.options.push_back({value, text, text});
                ++value;
            }
        }
        // Read after the choices because it names one of them. An absent default leaves
        // default_value as the struct sets it.
        if ((e = schema_key(element, "default", Kind::String, false, found, error_param)) != ModOpenError::Good) {
            return e;
        }
        if (found != nullptr) {
            const auto choice = data.find_option(found->get_ref<const std::string&>());
            if (choice == data.options.end()) {
                error_param = "default";
                return ModOpenError::InvalidConfigSchemaDefault;
            }
            data.default_value = choice->value;
        }
        option.variant = std::move(data);
    } else if (type == "Number") {
        option.type = ConfigOptionType::Number;
        quorix::config::ConfigOptionNumber data;
        // Each key is paired with the field it fills; an absent key leaves that field at the
        // struct's own default.
        for (auto [key, target] : {std::pair{"min", &data.min}, {"max", &data.max}, {"step", &data.step}}) {
            if ((e = option_number(element, key, *target, error_param)) != ModOpenError::Good) {
                return e;
            }
        }
        const auto precision = element.find("precision");
        if (precision != element.end()) {
            // An integer that does not fit in 32 bits is refused like a fraction.
            bool fits = false;
            // Unsigned comes first because the JSON library also counts unsigned values as
            // integers, and a very large one would wrap if read as signed. 4294967296 is refused
            // here, and 2.0 matches neither branch and is refused too.
            if (precision->is_number_unsigned()) {
                fits = precision->get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int32_t>::max()};
            } else if (precision->is_number_integer()) {
                const std::int64_t v = precision->get<std::int64_t>();
                fits = v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
            }
            if (!fits) {
                error_param = "precision";
                return ModOpenError::IncorrectConfigSchemaFieldType;
            }
            // The range was checked just above, so the narrowing keeps the value.
            data.precision = static_cast<std::int32_t>(precision->get<std::int64_t>());
        }
        if ((e = schema_key(element, "percent", Kind::Bool, false, found, error_param)) != ModOpenError::Good) {
            return e;
        }
        if (found != nullptr) {
            data.percent = found->get<bool>();
        }
        if ((e = option_number(element, "default", data.default_value, error_param)) != ModOpenError::Good) {
            return e;
        }
        option.variant = data;
    } else if (type == "String") {
        option.type = ConfigOptionType::String;
        quorix::config::ConfigOptionString data;
        if ((e = schema_key(element, "default", Kind::String, false, found, error_param)) != ModOpenError::Good) {
            return e;
        }
        if (found != nullptr) {
            data.default_value = found->get<std::string>();
        }
        option.variant = std::move(data);
    } else if (type == "Bool") {
        option.type = ConfigOptionType::Bool;
        quorix::config::ConfigOptionBool data;
        if ((e = schema_key(element, "default", Kind::Bool, false, found, error_param)) != ModOpenError::Good) {
            return e;
        }
        if (found != nullptr) {
            data.default_value = found->get<bool>();
        }
        option.variant = data;
    } else {
        // Type names are matched exactly, so "enum" in lower case ends here as well.
        error_param = "type";
        return ModOpenError::IncorrectConfigSchemaFieldType;
    }
    // With a null config the element has been fully checked but is stored nowhere.
    if (config != nullptr) {
        config->add_option(option);
    }
    return ModOpenError::Good;
}

// Call this only after all options have been added, since both ends of a dependency are looked up
// in the config. An element may carry either key, both or neither.
ModOpenError parse_config_option_dependencies(const json& element, quorix::config::Config& config,
                                              std::string& error_param) {
    const ModOpenError e = read_option_dependency(element, "disabled_from", true, config, error_param);
    if (e != ModOpenError::Good) {
        return e;
    }
    return read_option_dependency(element, "hidden_from", false, config, error_param);
}

// Fills the manifest as it reads, so after an error it holds whatever came before the fault and
// must not be used. Pass a fresh manifest: dependencies and libraries are appended to what is
// there. A null config checks the options without storing them.
ModOpenError parse_manifest(ModManifest& manifest, const std::vector<std::uint8_t>& bytes, std::string& error_param,
                            quorix::config::Config* config) {
    json document;
    try {
        document = platform::parse_json(std::string(bytes.begin(), bytes.end()));
    } catch (const json::exception&) {
        // No key is to blame for unreadable JSON, so error_param is left unchanged.
        return ModOpenError::ManifestParseFailed;
    }
    // Valid JSON whose top level is an array or a plain value is refused here, before any key is
    // looked up.
    if (!document.is_object()) {
        return ModOpenError::InvalidManifestSchema;
    }
    const json* found = nullptr;
    ModOpenError e = manifest_key(document, "game_id", Kind::String, true, found, error_param);
    if (e != ModOpenError::Good) {
        return e;
    }
    // The file names a single game, while the manifest keeps a list, so the list is replaced with
    // that one entry.
    manifest.game_ids = {found->get<std::string>()};
    if ((e = manifest_key(document, "id", Kind::String, true, found, error_param)) != ModOpenError::Good) {
        return e;
    }
    // The id names the mod's settings file: it must be one safe file name.
    if (!quorix::config::is_safe_file_component(found->get_ref<const std::string&>())) {
        error_param = found->get<std::string>();
        return ModOpenError::InvalidManifestSchema;
    }
    manifest.id = found->get<std::string>();
    if ((e = manifest_key(document, "display_name", Kind::String, true, found, error_param)) != ModOpenError::Good) {
        return e;
    }
    manifest.display_name = found->get<std::string>();
    if ((e = manifest_key(document, "description", Kind::String, false, found, error_param)) != ModOpenError::Good) {
        return e;
    }
    // An absent optional text is stored as an empty string, so it cannot be told apart from one
    // given as "".
    manifest.description = found != nullptr ? found->get<std::string>() : std::string();
    if ((e = manifest_key(document, "short_description", Kind::String, false, found, error_param)) !=
        ModOpenError::Good) {
        return e;
    }
    manifest.short_description = found != nullptr ? found->get<std::string>() : std::string();
    if ((e = manifest_key(document, "version", Kind::String, true, found, error_param)) != ModOpenError::Good) {
        return e;
    }
    if (!quorix::Version::from_string(found->get_ref<const std::string&>(), manifest.version)) {
        // The faulty version text is reported and not the key; the error code already says which
        // version is meant.
        error_param = found->get<std::string>();
        return ModOpenError::InvalidVersionString;
    }
    const auto authors = document.find("authors");
    if (authors == document.end()) {
        error_param = "authors";
        return ModOpenError::MissingManifestField;
    }
    // The list must be present but may be empty. It is read straight into the manifest, so it does
    // not go through manifest_key.
    if (!get_string_array(*authors, manifest.authors)) {
        error_param = "authors";
        return ModOpenError::IncorrectManifestFieldType;
    }
    if ((e = manifest_key(document, "minimum_quorix_version", Kind::String, true, found, error_param)) !=
        ModOpenError::Good) {
        return e;
    }
    if (!quorix::Version::from_string(found->get_ref<const std::string&>(), manifest.minimum_quorix_version)) {
        error_param = found->get<std::string>();
        return ModOpenError::InvalidMinimumQuorixVersionString;
    }
    if ((e = manifest_key(document, "enabled_by_default", Kind::Bool, false, found, error_param)) !=
        ModOpenError::Good) {
        return e;
    }
    // A mod that does not mention the key counts as enabled by default.
    manifest.enabled_by_default = found != nullptr ? found->get<bool>() : true;
    if ((e = manifest_key(document, "custom_gamemode", Kind::Bool, false, found, error_param)) != ModOpenError::Good) {
        return e;
    }
    manifest.custom_gamemode = found != nullptr ? found->get<bool>() : false;
    // Required dependencies are read before optional ones, which fixes their order in the shared
    // list.
    if ((e = read_dependency_list(document, "dependencies", false, manifest, error_param)) != ModOpenError::Good) {
        return e;
    }
    if ((e = read_dependency_list(document, "optional_dependencies", true, manifest, error_param)) !=
        ModOpenError::Good) {
        return e;
    }
    const auto libraries = document.find("native_libraries");
    // `e` is assigned only when the key is present; an absent key passes without a library entry.
    if (libraries != document.end() &&
        (e = read_native_libraries(*libraries, manifest, error_param)) != ModOpenError::Good) {
        return e;
    }
    // Read last, so options reach the config only when the rest of the manifest was accepted. A
    // fault in a later option still leaves the earlier ones registered, so the caller must discard
    // the config on error.
    const auto schema = document.find("config_schema");
    if (schema != document.end() && (e = read_config_schema(*schema, config, error_param)) != ModOpenError::Good) {
        return e;
    }
    return ModOpenError::Good;
}

} // namespace quorix::mods
