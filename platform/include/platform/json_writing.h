// Writing a settings file that the player's folders keep (the settings stores, a mod's settings,
// the mod list, the controls): one writer for them all, over the crash-safe writer of files.h.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>

namespace platform {

// Writes `document` to `path` through its temporary file and replaces the file with it, keeping
// the previous file as the backup. The text is indented by 4 spaces, or written without spaces
// when indented it would be larger than the readers take (json_file_limit); a document larger
// than that even so is not written. Bytes that are not UTF-8 in a string are replaced by U+FFFD.
// A file at `path` that does not parse is kept aside as its ".bad" copy before it is replaced,
// never made the backup. Every failure is told as the settings reports of files.h tell it; `what`
// names the file in them ("settings file", "controls file"). False when `path` was not replaced;
// it and its backup are then as they were and no temporary file is left.
bool write_settings_json(const std::filesystem::path& path, const nlohmann::json& document, const char* what);

} // namespace platform
