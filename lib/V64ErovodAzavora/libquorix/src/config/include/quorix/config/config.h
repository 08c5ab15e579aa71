// The option store of one settings tab or one mod: applied and temporary values, disabled and
// hidden state, change callbacks, notices for the options page, and its JSON file.
//
// Sections: types; construction and identity; schema; values; callbacks; disabled and hidden
// state; files. Applied and temporary values are read and written under the store's own lock, so
// other threads may read values while one thread edits; everything else (schema, option states,
// pending updates) belongs to the thread that edits the store. Callbacks run synchronously on the
// thread that made the change, without the lock.
#pragma once

#include "quorix/config/schema.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorix::config {

enum class OptionChangeContext : std::int32_t {
    Load = 0,      // read from the file
    Temporary = 1, // a temporary value changed
    Permanent = 2, // an applied value changed
};

enum class ConfigOptionUpdateType : std::int32_t {
    Disabled = 0,
    Hidden = 1,
    DisabledReason = 2,
    EnumOptionDisabled = 3,
    Value = 4,
    Description = 5,
};

struct ConfigOptionUpdate {
    std::size_t option_index = 0;
    std::vector<ConfigOptionUpdateType> types; // in the order queued, repeats kept
};

using OptionChangeCallback = std::function<void(ConfigValueVariant, ConfigValueVariant, OptionChangeContext)>;
using OptionValueParser = std::function<ConfigValueVariant(const nlohmann::json&)>;
using OptionValueSerializer = std::function<nlohmann::json(const ConfigValueVariant&)>;
// Receives a parsed file (and may change it); returning false refuses the file.
using ConfigValidator = std::function<bool(nlohmann::json&)>;

class Config {
public:
    // A mod's store: name "Mod Config", no id yet, no confirmation step.
    Config();
    // A settings tab's store; its file is "<id>.json" in the data folder.
    Config(std::string name, std::string id, bool requires_confirmation);

    // Sets the id and the file name "<id>.json".
    void set_id(const std::string& id);
    void set_mod_version(const std::string& version);
    // The folder of a mod store's file, in place of the data folder's "mod_config" (the mod
    // context passes its own). Empty: the data folder's "mod_config".
    void set_mod_config_folder(const std::filesystem::path& folder) { mod_config_folder_ = folder; }
    const std::string& get_name() const { return name_; }
    const std::string& get_id() const { return id_; }
    const std::string& get_file_name() const { return file_name_; }
    const std::string& get_mod_version() const { return mod_version_; }
    bool get_requires_confirmation() const { return requires_confirmation_; }
    bool get_is_mod_config() const { return is_mod_config_; }

    // --- Schema -------------------------------------------------------------------------
    const ConfigSchema& get_config_schema() const { return schema_; }
    // Appends the option and seeds its values with its default. Throws std::bad_variant_access
    // when the kind data does not match the type (nothing is stored then).
    void add_option(const ConfigOption& option);
    void add_enum_option(const std::string& id, const std::string& name, const std::string& description,
                         const std::vector<ConfigOptionEnumOption>& options, std::uint32_t default_value,
                         bool hidden = false);
    void add_number_option(const std::string& id, const std::string& name, const std::string& description, double min,
                           double max, double step, std::int32_t precision, bool percent, double default_value,
                           bool hidden = false);
    // A Number option of 0..100 by 1, no decimals, shown as a percentage.
    void add_percent_number_option(const std::string& id, const std::string& name, const std::string& description,
                                   double default_value, bool hidden = false);
    void add_bool_option(const std::string& id, const std::string& name, const std::string& description,
                         bool default_value, bool hidden = false);
    // Throw std::out_of_range ("Option index out of range: N" / "Option ID not found: ID").
    const ConfigOption& get_option(std::size_t index) const;
    const ConfigOption& get_option(const std::string& id) const;
    bool has_option(const std::string& id) const;
    // The dependency operations throw std::out_of_range for an id the schema does not hold.
    void add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                        const std::vector<ConfigValueVariant>& matches);
    void add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                        std::uint32_t match);
    void add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                        std::uint32_t match1, std::uint32_t match2);
    void add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                      const std::vector<ConfigValueVariant>& matches);
    void add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                      std::uint32_t match);
    void add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                      std::uint32_t match1, std::uint32_t match2);

    // --- Values -------------------------------------------------------------------------
    // Applied value; the default when none is stored; empty for an id not in the schema.
    ConfigValueVariant get_option_value(const std::string& id) const;
    ConfigValueVariant get_temp_option_value(const std::string& id) const;
    ConfigValueVariant get_option_default_value(const std::string& id) const;
    // Sets the current value (temporary with confirmation, applied otherwise), notifies and
    // re-evaluates the option's dependents. Does nothing for an id not in the schema.
    void set_option_value(const std::string& id, const ConfigValueVariant& value);
    // Applies one temporary value without writing the file.
    void apply_option(const std::string& id);
    // Applies every temporary value (with confirmation) and writes the file; true when written.
    bool save_config();
    void revert_temp_config();
    bool has_modified_options() const { return !modified_options_.empty(); }

    // --- Callbacks ----------------------------------------------------------------------
    void set_option_change_callback(const std::string& id, OptionChangeCallback callback);
    void set_option_value_parser(const std::string& id, OptionValueParser parser);
    void set_option_value_serializer(const std::string& id, OptionValueSerializer serializer);

    // --- Disabled and hidden state ------------------------------------------------------
    // The id-taking operations below throw std::out_of_range for an id not in the schema.
    void set_option_disabled(const std::string& id, bool disabled);
    bool is_option_disabled(std::size_t index) const;
    bool is_option_hidden(std::size_t index) const;
    void set_option_disabled_reason(const std::string& id, const std::string& reason);
    std::string get_option_disabled_reason(std::size_t index) const;
    void set_option_description(const std::string& id, const std::string& description);
    void set_enum_option_disabled(const std::string& id, std::uint32_t choice_index, bool disabled);
    bool is_enum_option_disabled(std::size_t index, std::uint32_t choice_index) const;

    // --- Files --------------------------------------------------------------------------
    // The settings-tab file's JSON, or the wrapped mod file's JSON for a mod store. Members of
    // the file last read that are no option of the schema (a newer version's) are carried along.
    nlohmann::json to_json() const;
    // Writes `json` to the store's file through a ".temp" file, keeping the old file as ".bak".
    // Returns true when the file was replaced; calls save_callback whatever the result. Before
    // the first write after a load that read something this version cannot keep (a value it does
    // not understand), the file's own bytes are kept as "<file>.kept<N>" and stderr says so, as a
    // file changed by another program since it was read is kept (and the player told); when that
    // copy cannot be made the file is not written.
    bool save_config_json(const nlohmann::json& json);
    // Reads the store's file, falling back to its ".bak", then to the defaults (and, for a
    // settings tab, a fresh file). A file that does not parse and has no good backup is first
    // moved to "<file>.bad" (or, beside older ones, the next free "<file>.bad<N>"), and stderr
    // says so. Returns false only when `validator` refused the file.
    bool load_config(const ConfigValidator& validator = {});
    // Where the store's file lies: the data folder (or its "mod_config", or the folder given to
    // set_mod_config_folder, for a mod store) joined with the file name. Empty when the id cannot
    // name a file (not one safe path component) or no folder is known yet.
    std::filesystem::path file_path() const;

    std::function<void()> load_callback;
    std::function<void()> save_callback;
    std::vector<ConfigOptionUpdate> pending_updates;
    std::unordered_map<std::string, OptionValueParser> value_parsers;
    std::unordered_map<std::string, OptionValueSerializer> value_serializers;

private:
    std::size_t index_of(const std::string& id) const; // throws std::out_of_range
    std::unordered_map<std::string, ConfigValueVariant>& current_values();
    ConfigValueVariant value_from(const std::unordered_map<std::string, ConfigValueVariant>& values,
                                  const ConfigOption& option) const;
    void notify_change(std::size_t index, const ConfigValueVariant& new_value, const ConfigValueVariant& old_value,
                       OptionChangeContext context);
    void reevaluate_dependents(std::size_t index);
    void reevaluate_all();
    void apply_one(std::size_t index);
    void queue_update(std::size_t index, ConfigOptionUpdateType type);
    nlohmann::json values_json() const;
    ConfigValueVariant parse_value(const ConfigOption& option, const nlohmann::json& value) const;

    std::string name_;
    std::string id_;
    bool requires_confirmation_ = false;
    std::set<std::size_t> modified_options_;
    bool is_mod_config_ = false;
    std::string file_name_;
    std::string mod_version_;
    std::filesystem::path mod_config_folder_;
    ConfigSchema schema_;
    // Guards option_values_ and temp_option_values_; copying a store gives the copy a lock of its own.
    struct ValuesLock {
        ValuesLock() = default;
        ValuesLock(const ValuesLock&) {}
        ValuesLock& operator=(const ValuesLock&) { return *this; }
        mutable std::mutex mutex;
    };
    ValuesLock values_lock_;
    std::unordered_map<std::string, ConfigValueVariant> option_values_;
    std::unordered_map<std::string, ConfigValueVariant> temp_option_values_;
    std::unordered_map<std::size_t, OptionChangeCallback> option_change_callbacks_;
    std::set<std::size_t> disabled_options_;
    std::set<std::size_t> hidden_options_;
    std::unordered_map<std::size_t, std::string> disabled_reasons_;
    std::unordered_map<std::size_t, std::set<std::uint32_t>> disabled_enum_options_;
    // The document the last load read (null: none), whose members that are no option of the
    // schema every write carries through unchanged; and whether the next write drops something it
    // held (a value this version cannot read), before which the file's own bytes are kept, once.
    std::shared_ptr<const nlohmann::json> read_document_;
    bool copy_before_write_ = false;
};

// The validator of a mod's settings file: accepts an object whose "mod_id" is the string
// `mod_id` and whose "storage" is an object.
ConfigValidator make_mod_config_validator(std::string mod_id);

// Writes `document` to `path` as a store's file is written (".temp", then ".bak" of the old
// file; an old file that does not parse goes to "<path>.bad" instead, one changed by another
// program since it was read is kept as "<path>.kept<N>" first); true when the file was
// replaced. An empty path writes nothing. Any thread.
bool write_config_file(const std::filesystem::path& path, const nlohmann::json& document);

// Where the first damaged copy of a settings file is kept: the path followed by ".bad" (later
// ones by ".bad1", ".bad2", ...).
std::filesystem::path damaged_file_path(const std::filesystem::path& path);

// A double read from a file as a signed 32-bit integer: truncated toward zero, saturated at the
// limits, NaN as 0.
std::int32_t saturate_to_i32(double value);

} // namespace quorix::config
