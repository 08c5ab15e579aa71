// Where the option stores keep their files and which program version they record. Set once at
// start-up by the runtime, before any store is loaded or saved.
#pragma once

#include "quorix/version.h"

#include <filesystem>

namespace quorix::config {

// The data folder: settings-tab files lie in it, mod settings files in its "mod_config".
void set_config_folder(const std::filesystem::path& folder);
std::filesystem::path get_config_folder();

// The program's own version, written into mod settings files.
void set_project_version(const quorix::Version& version);
quorix::Version get_project_version();

// True when `name` is one safe file name: non-empty, only ASCII letters, digits, '_', '.' and
// '-', and neither "." nor "..".
bool is_safe_file_component(std::string_view name);

} // namespace quorix::config
