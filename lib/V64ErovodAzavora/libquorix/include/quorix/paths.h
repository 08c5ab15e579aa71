// The runtime's configuration folder (the data folder) and the folders and files derived from
// it: mods, per-mod settings, the mod list, saves and stored ROMs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorix {

// Stores the configuration folder. Set once by the entry function; tests point it elsewhere.
void set_config_path(const std::filesystem::path& path);

// A copy of the configuration folder (empty until set). Any thread.
std::filesystem::path get_config_path();

std::filesystem::path get_mods_folder_path();       // <config>/mods
std::filesystem::path get_mod_config_folder_path(); // <config>/mod_config
std::filesystem::path get_mod_list_path();          // <config>/mods.json
std::filesystem::path get_saves_folder_path();      // <config>/saves

// The stored copy of a game's ROM: <config>/<game id>.z64.
std::filesystem::path stored_rom_path(std::string_view game_id);

// `path` as UTF-8 text, for messages and narrow names. Never fails.
std::string path_text(const std::filesystem::path& path);

} // namespace quorix
