// The least of the mod context that the runtime facades need until the mod system provides the
// real one: it opens no mods, so every query answers as for an empty mods folder.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace quorix::mods {

class StandInModContext {
public:
    void set_mod_list_config_path(const std::filesystem::path& path) { mod_list_path_ = path; }
    void set_mod_config_folder(const std::filesystem::path& path) { mod_config_folder_ = path; }
    void register_game(const std::string& mod_game_id) { game_ids_.insert(mod_game_id); }
    bool is_game_registered(const std::string& mod_game_id) const { return game_ids_.contains(mod_game_id); }
    const std::string& latest_game_mode() const { return latest_game_mode_; }
    void set_latest_game_mode(std::string mode) { latest_game_mode_ = std::move(mode); }

private:
    std::filesystem::path mod_list_path_;
    std::filesystem::path mod_config_folder_;
    std::set<std::string> game_ids_;
    std::string latest_game_mode_;
};

// The process's context. Every use holds mod_context_mutex() except the two path setters
// during start-up.
StandInModContext& mod_context();

} // namespace quorix::mods
