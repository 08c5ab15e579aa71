// The option store: building the schema, applied and temporary values, change notification,
// dependency re-evaluation and the notices queued for the options page.
#include "quorix/config/config.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorix::config {

// Holds a list of options with their values and reports each change of a value. Callers name an
// option by id, while callbacks, modified marks and the disabled and hidden states are keyed by
// its position in schema_.options. With confirmation, an edit lands in temp_option_values_ and
// reaches option_values_ through apply_option or save_config, or is undone by revert_temp_config;
// without it, an edit is applied at once. An edit is stored first, then passed to the option's
// callback, then used to evaluate dependent options, whose changes are queued in pending_updates.
// Options have to be added before dependencies or callbacks name them.
Config::Config() : name_("Mod Config"), is_mod_config_(true) {}

// file_name_ is built from the member id_, because the parameter id has been moved from by then.
// Members are initialised in the order the class declares them, so id_ must stay declared ahead of
// file_name_.
Config::Config(std::string name, std::string id, bool requires_confirmation)
    : name_(std::move(name)), id_(std::move(id)), requires_confirmation_(requires_confirmation),
      file_name_(id_ + ".json") {}

// The file name follows the id: "cool_mod" gives "cool_mod.json". The id is not checked here;
// file_path answers with an empty path when is_safe_file_component refuses it.
void Config::set_id(const std::string& id) {
    id_ = id;
    file_name_ = id + ".json";
}

void Config::set_mod_version(const std::string& version) {
    mod_version_ = version;
}

void Config::add_option(const ConfigOption& option) {
    // The default is read first so that a mismatched kind stores nothing at all.
    const ConfigValueVariant value = option_default_value(option);
    // The option goes in first so that size() - 1 is its own position: the third option added gets
    // index 2. Appending leaves the earlier positions, which other maps use as keys, unchanged.
    schema_.options.push_back(option);
    schema_.options_by_id[option.id] = schema_.options.size() - 1;
    std::lock_guard lock(values_lock_.mutex);
    option_values_[option.id] = value;
    // Both maps start from the same default, so a new option does not count as modified.
    if (requires_confirmation_) {
        temp_option_values_[option.id] = value;
    }
}

void Config::add_enum_option(const std::string& id, const std::string& name, const std::string& description,
                             const std::vector<ConfigOptionEnumOption>& options, std::uint32_t default_value,
                             bool hidden) {
    add_option(
        ConfigOption{id, name, description, hidden, ConfigOptionType::Enum, ConfigOptionEnum{options, default_value}});
}

void Config::add_number_option(const std::string& id, const std::string& name, const std::string& description,
                               double min, double max, double step, std::int32_t precision, bool percent,
                               double default_value, bool hidden) {
    add_option(ConfigOption{id, name, description, hidden, ConfigOptionType::Number,
                            ConfigOptionNumber{min, max, step, precision, percent, default_value}});
}

void Config::add_percent_number_option(const std::string& id, const std::string& name, const std::string& description,
                                       double default_value, bool hidden) {
    // The range is 0 to 100 in steps of 1. Precision 0 makes values_json write a whole number, so
    // a value of 25.7 is saved as 25.
    add_number_option(id, name, description, 0.0, 100.0, 1.0, 0, true, default_value, hidden);
}

void Config::add_bool_option(const std::string& id, const std::string& name, const std::string& description,
                             bool default_value, bool hidden) {
    add_option(ConfigOption{id, name, description, hidden, ConfigOptionType::Bool, ConfigOptionBool{default_value}});
}

const ConfigOption& Config::get_option(std::size_t index) const {
    if (index >= schema_.options.size()) {
        throw std::out_of_range("Option index out of range: " + std::to_string(index));
    }
    return schema_.options[index];
}

const ConfigOption& Config::get_option(const std::string& id) const {
    return schema_.options[index_of(id)];
}

bool Config::has_option(const std::string& id) const {
    return schema_.options_by_id.count(id) != 0;
}

// Throws std::out_of_range for an unknown id, so each setter that goes through here needs its
// option added first. The value getters do their own lookup and answer std::monostate instead.
std::size_t Config::index_of(const std::string& id) const {
    const auto it = schema_.options_by_id.find(id);
    if (it == schema_.options_by_id.end()) {
        throw std::out_of_range("Option ID not found: " + id);
    }
    return it->second;
}

void Config::add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                            const std::vector<ConfigValueVariant>& matches) {
    // Both ids are resolved before the call, so an unknown one throws and leaves the table as it
    // was. Nothing is evaluated yet; the dependent's state follows at the next
    // reevaluate_dependents for the source.
    schema_.disable_dependencies.add_dependency(index_of(dependent_id), index_of(source_id), matches);
}

void Config::add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                            std::uint32_t match) {
    // The match has to be stored as std::uint32_t, the kind an Enum value has: variants holding
    // different alternatives never compare equal.
    add_option_disabled_dependency(dependent_id, source_id, std::vector<ConfigValueVariant>{match});
}

void Config::add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                            std::uint32_t match1, std::uint32_t match2) {
    add_option_disabled_dependency(dependent_id, source_id, std::vector<ConfigValueVariant>{match1, match2});
}

void Config::add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                          const std::vector<ConfigValueVariant>& matches) {
    // Hidden rules have a table of their own, so the same pair of options can hide on one value
    // and disable on another.
    schema_.hidden_dependencies.add_dependency(index_of(dependent_id), index_of(source_id), matches);
}

void Config::add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                          std::uint32_t match) {
    add_option_hidden_dependency(dependent_id, source_id, std::vector<ConfigValueVariant>{match});
}

void Config::add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                          std::uint32_t match1, std::uint32_t match2) {
    add_option_hidden_dependency(dependent_id, source_id, std::vector<ConfigValueVariant>{match1, match2});
}

// The map that edits are written to and that dependencies are judged by: the temporary values
// where confirmation is needed, else the applied ones.
std::unordered_map<std::string, ConfigValueVariant>& Config::current_values() {
    return requires_confirmation_ ? temp_option_values_ : option_values_;
}

// An option without an entry in the map reads as its default.
ConfigValueVariant Config::value_from(const std::unordered_map<std::string, ConfigValueVariant>& values,
                                      const ConfigOption& option) const {
    const auto it = values.find(option.id);
    return it != values.end() ? it->second : option_default_value(option);
}

ConfigValueVariant Config::get_option_value(const std::string& id) const {
    const auto it = schema_.options_by_id.find(id);
    if (it == schema_.options_by_id.end()) {
        return std::monostate{};
    }
    // The lock guards the value maps. The schema lookup above happens outside it, so options have
    // to be in place before another thread reads values.
    std::lock_guard lock(values_lock_.mutex);
    return value_from(option_values_, schema_.options[it->second]);
}

// Temporary values are kept only with confirmation; otherwise the map has no entry and a known
// option gives its default here.
ConfigValueVariant Config::get_temp_option_value(const std::string& id) const {
    const auto it = schema_.options_by_id.find(id);
    if (it == schema_.options_by_id.end()) {
        return std::monostate{};
    }
    std::lock_guard lock(values_lock_.mutex);
    return value_from(temp_option_values_, schema_.options[it->second]);
}

ConfigValueVariant Config::get_option_default_value(const std::string& id) const {
    const auto it = schema_.options_by_id.find(id);
    if (it == schema_.options_by_id.end()) {
        return std::monostate{};
    }
    return option_default_value(schema_.options[it->second]);
}

void Config::notify_change(std::size_t index, const ConfigValueVariant& new_value, const ConfigValueVariant& old_value,
                           OptionChangeContext context) {
    const auto it = option_change_callbacks_.find(index);
    if (it == option_change_callbacks_.end() || !it->second) {
        return;
    }
    // A load passes one value as both new and old, so comparing them would silence it; the context
    // test lets it through. Other contexts report real changes only.
    if (context == OptionChangeContext::Load || !(new_value == old_value)) {
        it->second(new_value, old_value, context);
    }
}

// An unknown id is ignored. Unless the option has its own serializer, the value must hold the kind
// of the option's type, since values_json reads it with std::get, which throws on another kind.
void Config::set_option_value(const std::string& id, const ConfigValueVariant& value) {
    auto& values = current_values();
    const auto it = values.find(id);
    if (it == values.end()) {
        return;
    }
    const std::size_t index = index_of(id);
    // Copied before the overwrite, because the callback needs the former value and it->second is
    // the slot being replaced.
    ConfigValueVariant old_value = it->second;
    {
        std::lock_guard lock(values_lock_.mutex);
        it->second = value;
    }
    if (requires_confirmation_) {
        // The mark compares with the applied value, not the last edit. With false applied, setting
        // true marks the option and setting false again clears the mark.
        if (value == value_from(option_values_, schema_.options[index])) {
            modified_options_.erase(index);
        } else {
            modified_options_.insert(index);
        }
        notify_change(index, value, old_value, OptionChangeContext::Temporary);
    } else {
        notify_change(index, value, old_value, OptionChangeContext::Permanent);
    }
    reevaluate_dependents(index);
}

// Copies one temporary value into the applied map and reports it if it differs. It leaves
// modified_options_ alone; apply_option and save_config clear the marks after it returns.
void Config::apply_one(std::size_t index) {
    const ConfigOption& option = schema_.options[index];
    ConfigValueVariant temp = value_from(temp_option_values_, option);
    ConfigValueVariant applied = value_from(option_values_, option);
    {
        std::lock_guard lock(values_lock_.mutex);
        option_values_[option.id] = temp;
    }
    // Called once the lock's scope has ended, so a callback that reads a value through the store
    // can take the lock itself.
    notify_change(index, temp, applied, OptionChangeContext::Permanent);
}

void Config::apply_option(const std::string& id) {
    const auto it = schema_.options_by_id.find(id);
    if (it == schema_.options_by_id.end()) {
        return;
    }
    apply_one(it->second);
    modified_options_.erase(it->second);
}

bool Config::save_config() {
    if (requires_confirmation_) {
        // Has to come before to_json, which reads the applied values; otherwise the file would get
        // the values from before the edits. Options whose two values are equal pass through
        // without a callback.
        for (std::size_t i = 0; i < schema_.options.size(); ++i) {
            apply_one(i);
        }
        modified_options_.clear();
    }
    return save_config_json(to_json());
}

void Config::revert_temp_config() {
    if (!requires_confirmation_) {
        return;
    }
    // Every temporary value is about to equal its applied one, so no mark can remain.
    modified_options_.clear();
    for (std::size_t i = 0; i < schema_.options.size(); ++i) {
        const ConfigOption& option = schema_.options[i];
        ConfigValueVariant applied = value_from(option_values_, option);
        ConfigValueVariant former = value_from(temp_option_values_, option);
        {
            std::lock_guard lock(values_lock_.mutex);
            temp_option_values_[option.id] = applied;
        }
        notify_change(i, applied, former, OptionChangeContext::Temporary);
    }
    // A Value notice is queued for every option, changed or not, after all the values are back in
    // place.
    for (std::size_t i = 0; i < schema_.options.size(); ++i) {
        queue_update(i, ConfigOptionUpdateType::Value);
    }
    reevaluate_all();
}

// Evaluates the rules that have this option as their source. Only a dependent whose state flips is
// touched and queued, so calling it again with the same value adds no notice.
void Config::reevaluate_dependents(std::size_t index) {
    const ConfigValueVariant value = value_from(current_values(), schema_.options[index]);
    for (const auto& [dependent, state] : schema_.disable_dependencies.evaluate(index, value)) {
        if (state != is_option_disabled(dependent)) {
            if (state) {
                disabled_options_.insert(dependent);
            } else {
                disabled_options_.erase(dependent);
            }
            queue_update(dependent, ConfigOptionUpdateType::Disabled);
        }
    }
    for (const auto& [dependent, state] : schema_.hidden_dependencies.evaluate(index, value)) {
        // The option's own hidden flag outranks the rules: is_option_hidden reports true whatever
        // the set holds, so flipping the set would show nothing.
        if (dependent < schema_.options.size() && schema_.options[dependent].hidden) {
            continue;
        }
        if (state != is_option_hidden(dependent)) {
            if (state) {
                hidden_options_.insert(dependent);
            } else {
                hidden_options_.erase(dependent);
            }
            queue_update(dependent, ConfigOptionUpdateType::Hidden);
        }
    }
}

void Config::reevaluate_all() {
    for (std::size_t i = 0; i < schema_.options.size(); ++i) {
        reevaluate_dependents(i);
    }
}

// Keeps one entry per option, in the order options first changed. Disabling an option and then
// giving a reason yields one entry with the types Disabled and DisabledReason. A type is appended
// even when already listed.
void Config::queue_update(std::size_t index, ConfigOptionUpdateType type) {
    for (ConfigOptionUpdate& update : pending_updates) {
        if (update.option_index == index) {
            update.types.push_back(type);
            return;
        }
    }
    pending_updates.push_back(ConfigOptionUpdate{index, {type}});
}

void Config::set_option_change_callback(const std::string& id, OptionChangeCallback callback) {
    option_change_callbacks_[index_of(id)] = std::move(callback);
}

// Keyed by id without a schema lookup, so it can be set before the option is added. parse_value
// hands over the raw member, or JSON null when the file lacks it, and stores the result as it
// comes.
void Config::set_option_value_parser(const std::string& id, OptionValueParser parser) {
    value_parsers[id] = std::move(parser);
}

// The serializer's result replaces the rules by type in values_json, so even an enum value that
// matches no choice gets written.
void Config::set_option_value_serializer(const std::string& id, OptionValueSerializer serializer) {
    value_serializers[id] = std::move(serializer);
}

// Uses the same set as the disable rules, so whichever acts last decides: a later evaluation of a
// source can overturn a state set here.
void Config::set_option_disabled(const std::string& id, bool disabled) {
    const std::size_t index = index_of(id);
    if (disabled == is_option_disabled(index)) {
        return;
    }
    if (disabled) {
        disabled_options_.insert(index);
    } else {
        disabled_options_.erase(index);
    }
    queue_update(index, ConfigOptionUpdateType::Disabled);
}

bool Config::is_option_disabled(std::size_t index) const {
    return disabled_options_.count(index) != 0;
}

bool Config::is_option_hidden(std::size_t index) const {
    if (index < schema_.options.size() && schema_.options[index].hidden) {
        return true;
    }
    return hidden_options_.count(index) != 0;
}

// Stores only the text; the option's disabled state does not change.
void Config::set_option_disabled_reason(const std::string& id, const std::string& reason) {
    const std::size_t index = index_of(id);
    disabled_reasons_[index] = reason;
    queue_update(index, ConfigOptionUpdateType::DisabledReason);
}

std::string Config::get_option_disabled_reason(std::size_t index) const {
    const auto it = disabled_reasons_.find(index);
    return it != disabled_reasons_.end() ? it->second : std::string();
}

void Config::set_option_description(const std::string& id, const std::string& description) {
    const std::size_t index = index_of(id);
    schema_.options[index].description = description;
    queue_update(index, ConfigOptionUpdateType::Description);
}

// Disables a single choice of an enum option. The notice is queued even when the choice already
// had that state.
void Config::set_enum_option_disabled(const std::string& id, std::uint32_t choice_index, bool disabled) {
    const std::size_t index = index_of(id);
    auto& choices = disabled_enum_options_[index];
    if (disabled) {
        choices.insert(choice_index);
    } else {
        choices.erase(choice_index);
    }
    queue_update(index, ConfigOptionUpdateType::EnumOptionDisabled);
}

bool Config::is_enum_option_disabled(std::size_t index, std::uint32_t choice_index) const {
    const auto it = disabled_enum_options_.find(index);
    return it != disabled_enum_options_.end() && it->second.count(choice_index) != 0;
}

} // namespace quorix::config
