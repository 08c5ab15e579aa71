// The configuration folder and the paths derived from it.
#include "quorix/paths.h"

#include "platform/files.h"

#include <mutex>
#include <string>

namespace quorix {
namespace {

// Keeps one process-wide folder behind a mutex and builds the mods, saves and ROM paths from it on
// each call, so a new folder affects later calls but not paths already returned. Until one is set,
// the folder is empty and the results are relative, such as "mods".
std::mutex& path_mutex() {
    static std::mutex m;
    return m;
}

std::filesystem::path& config_path() {
    static std::filesystem::path p;
    return p;
}

} // namespace

void set_config_path(const std::filesystem::path& path) {
    std::lock_guard lock(path_mutex());
    config_path() = path;
}

std::filesystem::path get_config_path() {
    std::lock_guard lock(path_mutex());
    // The copy is made before the lock is released.
    return config_path();
}

std::filesystem::path get_mods_folder_path() {
    return get_config_path() / "mods";
}

std::filesystem::path get_mod_config_folder_path() {
    return get_config_path() / "mod_config";
}

std::filesystem::path get_mod_list_path() {
    return get_config_path() / "mods.json";
}

std::filesystem::path get_saves_folder_path() {
    return get_config_path() / "saves";
}

std::string path_text(const std::filesystem::path& path) {
    return platform::path_text(path);
}

std::filesystem::path stored_rom_path(std::string_view game_id) {
    const std::string name = std::string(game_id) + ".z64";
    // char8_t text is read as UTF-8 on every platform, whatever the narrow encoding.
    return get_config_path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

} // namespace quorix
