// The manifest "mod.json" of a mod package: its record, its reader, and the readers of its
// dependency strings and option schema. Readers never throw on bad input: each fault is a
// ModOpenError with the offending key or value in the error parameter.
#pragma once

#include "quorix/mods/errors.h"
#include "quorix/mods/mod_file_handle.h"
#include "quorix/version.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorix::config {
class Config;
}

namespace quorix::mods {

struct ModDependency {
    std::string id;
    quorix::Version version; // the lowest acceptable version; 0.0.0 when the text gives none
    bool optional = false;
};

struct NativeLibraryEntry {
    std::string name; // the library's base name: one safe file-name component
    std::vector<std::string> function_names;
};

struct ModManifest {
    std::filesystem::path package_path; // set by the opener, not by parsing
    std::vector<std::string> game_ids;
    std::string id; // one safe file-name component
    std::string display_name;
    std::string description;
    std::string short_description;
    std::vector<std::string> authors;
    std::vector<ModDependency> dependencies;                       // "dependencies", then "optional_dependencies"
    std::unordered_map<std::string, std::size_t> dependency_index; // first entry of an id wins
    quorix::Version minimum_quorix_version;
    quorix::Version version;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
    std::vector<NativeLibraryEntry> native_libraries;
    std::unique_ptr<ModFileHandle> file_handle; // set by the opener

    ModManifest() = default;
    ModManifest(ModManifest&&) noexcept = default;
    ModManifest& operator=(ModManifest&&) noexcept = default;
    ModManifest(const ModManifest&) = delete;
    ModManifest& operator=(const ModManifest&) = delete;
};

// The error parameter of a "native_libraries" key that is not a plain file name (it names a
// path, or holds characters other than letters, digits, '_', '-' and '.'); the key follows it.
// Reported with InvalidManifestSchema.
inline constexpr const char* unsafe_library_name_text = "library name must be a plain file name: ";

// Fills `manifest` from the bytes of "mod.json" and, when `config` is not null, that store's
// option schema and dependencies. On failure `manifest` and `config` keep what was read before
// the fault. `error_param` is left alone on success.
ModOpenError parse_manifest(ModManifest& manifest, const std::vector<std::uint8_t>& bytes, std::string& error_param,
                            quorix::config::Config* config);

// "id" or "id:major.minor.patch[suffix]"; the id is "*", "." or [A-Za-z_][A-Za-z0-9_]*.
bool parse_dependency(const std::string& text, ModDependency& out);

// Reads one element of "config_schema"."options" and adds it to `config` when there is one.
ModOpenError parse_config_option(const nlohmann::json& element, quorix::config::Config* config,
                                 std::string& error_param);

// Reads that element's "disabled_from" and "hidden_from" into `config`.
ModOpenError parse_config_option_dependencies(const nlohmann::json& element, quorix::config::Config& config,
                                              std::string& error_param);

// An array whose every element is a string, into `out`. Not an array: false, `out` untouched;
// an element that is no string: false, `out` empty.
bool get_string_array(const nlohmann::json& value, std::vector<std::string>& out);

} // namespace quorix::mods
