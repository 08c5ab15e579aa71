// Enum choice lookups, option defaults and dependency evaluation of the option schema.
#include "quorix/config/schema.h"

#include <algorithm>

namespace quorix::config {

namespace {

// Answers questions about the schema: which choice a key or number names, what an option's default
// is, and which dependents a source's value switches on. The option store adds rules by position
// and calls evaluate with a source's current value. Nothing here locks or reports changes.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Keys match without regard to ASCII case, so "ON" in a file finds the choice "On". Returns
// options.end() when none fits.
ConfigOptionEnum::const_iterator ConfigOptionEnum::find_option(std::string_view key) const {
    return std::find_if(options.begin(), options.end(),
                        [&](const ConfigOptionEnumOption& o) { return equals_ascii_nocase(o.key, key); });
}

ConfigOptionEnum::const_iterator ConfigOptionEnum::find_option_by_value(std::uint32_t value) const {
    return std::find_if(options.begin(), options.end(),
                        [&](const ConfigOptionEnumOption& o) { return o.value == value; });
}

// A new choice may repeat neither a key, in any ASCII case, nor a value: with "On" = 1 present,
// both "on" = 2 and "Yes" = 1 are refused.
bool ConfigOptionEnum::can_add_option(std::string_view key, std::uint32_t value) const {
    if (options.empty()) {
        return true;
    }
    return find_option(key) == options.end() && find_option_by_value(value) == options.end();
}

// std::get throws std::bad_variant_access when the variant does not hold the data of the stated
// type; add_option relies on this to reject such an option.
ConfigValueVariant option_default_value(const ConfigOption& option) {
    switch (option.type) {
    case ConfigOptionType::Enum: return std::get<ConfigOptionEnum>(option.variant).default_value;
    case ConfigOptionType::Number: return std::get<ConfigOptionNumber>(option.variant).default_value;
    case ConfigOptionType::String: return std::get<ConfigOptionString>(option.variant).default_value;
    case ConfigOptionType::Bool: return std::get<ConfigOptionBool>(option.variant).default_value;
    }
    return std::monostate{};
}

void ConfigOptionDependency::add_dependency(std::size_t dependent, std::size_t source,
                                            const std::vector<ConfigValueVariant>& matches) {
    dependents_by_source[source].insert(dependent);
    matches_by_dependent[dependent] = matches;
}

// Returns an entry for each dependent of the source, false included, so that the caller can also
// switch a state off. A source without dependents gives an empty map.
std::map<std::size_t, bool> ConfigOptionDependency::evaluate(std::size_t source,
                                                             const ConfigValueVariant& value) const {
    std::map<std::size_t, bool> result;
    const auto it = dependents_by_source.find(source);
    if (it == dependents_by_source.end()) {
        return result;
    }
    for (std::size_t dependent : it->second) {
        bool matched = false;
        const auto m = matches_by_dependent.find(dependent);
        if (m != matches_by_dependent.end()) {
            matched = std::find(m->second.begin(), m->second.end(), value) != m->second.end();
        }
        result[dependent] = matched;
    }
    return result;
}

} // namespace quorix::config
