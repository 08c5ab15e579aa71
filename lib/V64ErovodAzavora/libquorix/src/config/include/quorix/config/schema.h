// The option schema of a settings store: option kinds and their data, values, enum choices and
// the dependency tables that disable or hide options according to another option's value.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace quorix::config {

enum class ConfigOptionType : std::int32_t {
    Enum = 1,
    Number = 2,
    String = 3,
    Bool = 4,
};

// An option value; the alternative's index equals the kind number (0 is "no value").
using ConfigValueVariant = std::variant<std::monostate, std::uint32_t, double, std::string, bool>;

struct ConfigOptionEnumOption {
    std::uint32_t value = 0; // the number stored as the option's value
    std::string key;         // the word used in files and manifests
    std::string name;        // the text shown in the UI
};

struct ConfigOptionEnum {
    using const_iterator = std::vector<ConfigOptionEnumOption>::const_iterator;

    std::vector<ConfigOptionEnumOption> options; // in display order
    std::uint32_t default_value = 0;             // the value of a choice

    // First choice whose key equals `key` ignoring ASCII letter case; options.end() if none.
    const_iterator find_option(std::string_view key) const;
    // First choice with this value; options.end() if none.
    const_iterator find_option_by_value(std::uint32_t value) const;
    // True when the list is empty or neither the key nor the value is taken yet.
    bool can_add_option(std::string_view key, std::uint32_t value) const;
};

struct ConfigOptionNumber {
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    std::int32_t precision = 0; // decimals shown; 0 writes the value to files as an integer
    bool percent = false;
    double default_value = 0.0;
};

struct ConfigOptionString {
    std::string default_value;
};

struct ConfigOptionBool {
    bool default_value = false;
};

// The kind data; the alternative's index is the kind number minus one.
using ConfigOptionVariant = std::variant<ConfigOptionEnum, ConfigOptionNumber, ConfigOptionString, ConfigOptionBool>;

struct ConfigOption {
    std::string id;
    std::string name;
    std::string description;
    bool hidden = false; // never shown, whatever the dependencies say
    ConfigOptionType type = ConfigOptionType::Bool;
    ConfigOptionVariant variant; // must hold the record of `type`
};

// The default value of an option from its kind data: the empty value for a type that is no kind.
// Throws std::bad_variant_access when `variant` does not hold the record of `type`.
ConfigValueVariant option_default_value(const ConfigOption& option);

// One table of one dependency kind (disabling or hiding).
struct ConfigOptionDependency {
    std::unordered_map<std::size_t, std::set<std::size_t>> dependents_by_source;
    std::unordered_map<std::size_t, std::vector<ConfigValueVariant>> matches_by_dependent;

    // Lists `dependent` under `source` and sets (replaces) its matching values.
    void add_dependency(std::size_t dependent, std::size_t source, const std::vector<ConfigValueVariant>& matches);
    // For every dependent of `source`: whether `value` equals one of its matching values.
    std::map<std::size_t, bool> evaluate(std::size_t source, const ConfigValueVariant& value) const;
};

struct ConfigSchema {
    std::vector<ConfigOption> options; // in the order added, the order shown
    std::unordered_map<std::string, std::size_t> options_by_id;
    ConfigOptionDependency disable_dependencies;
    ConfigOptionDependency hidden_dependencies;
};

// True when the bytes of `a` and `b` are equal ignoring the case of ASCII letters.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

} // namespace quorix::config
