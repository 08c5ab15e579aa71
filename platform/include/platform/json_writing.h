// Reading and writing a settings file that the player's folders keep (the settings stores, a mod's
// settings, the mod list, the controls): one reader that remembers what each file held and one
// writer for them all, over the crash-safe writer of files.h, so that a file another program
// changed while this one ran is kept before it is replaced.
//
// Sections: reading; writing; the notice of a changed file.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>

namespace platform {

// ---- Reading

// What read_settings_file found at a path.
struct SettingsFileText {
    bool opened = false; // false: nothing there, no regular file (a pipe is never opened), or one that
                         // cannot be opened; none of them is damage
    std::string text;    // its bytes, when opened and no larger than json_file_limit
    std::string problem; // set when opened but refused: larger than json_file_limit (JsonTooLarge's text)
};

// Reads the regular file at `path` (through a link: the file it names) whole and remembers what it
// held, or that no file was there, so that write_settings_json can tell when another program has
// changed it since. A file refused for its size is not remembered. Any thread; the caller
// serialises access to one path.
SettingsFileText read_settings_file(const std::filesystem::path& path);

// ---- Writing

// When the file in place is kept as a numbered copy ("<path>.kept<N>", keep_numbered_copy) before
// it is replaced. Contents kept by a write that then failed are not kept again by the next.
enum class KeepCopy {
    if_changed, // when another program changed it (or made it) since this one read or wrote it
    first,      // also when not: it holds what `document` drops
};

// Writes `document` to `path` through its temporary file and replaces the file with it, keeping
// the previous file as the backup. The text is indented by 4 spaces, or written without spaces
// when indented it would be larger than the readers take (json_file_limit); a document larger
// than that even so is not written. Bytes that are not UTF-8 in a string are replaced by U+FFFD.
// A file at `path` that does not parse is kept aside as its ".bad" copy before it is replaced,
// never made the backup. One that parses and differs from what read_settings_file read or the last
// write wrote is kept as a numbered copy first, and the changed-file handler is told once for that
// copy; a copy that cannot be made keeps the file from being replaced. Every failure is told as
// the settings reports of files.h tell it; `what` names the file in them ("settings file",
// "controls file"). False when `path` was not replaced; it and its backup are then as they were
// and no temporary file is left. Any thread; the caller serialises access to one path.
bool write_settings_json(const std::filesystem::path& path, const nlohmann::json& document, const char* what,
                         KeepCopy keep = KeepCopy::if_changed);

// ---- The notice of a changed file

// The message of each file changed by another program that write_settings_json kept as a copy
// (which names the copy) goes to stderr and to this handler, so that the UI tells the player where
// the changed file went; null tells stderr alone. Any thread.
void set_changed_settings_handler(void (*handler)(const std::string& text));

} // namespace platform
