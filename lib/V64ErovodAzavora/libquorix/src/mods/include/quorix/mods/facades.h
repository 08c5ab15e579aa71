// The facades over the process's mod context: each takes the mod-context mutex for one context
// operation. The UI, the mod exports and the runtime use these, never the context itself.
// The context is created on first use and destroyed by shutdown_mod_context (call it before
// static destruction); a use after shutdown creates a fresh one.
#pragma once

#include "quorix/mod_facades.h"
#include "quorix/mods/mod_context.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorix::mods {

// What prepare_mod_folders met.
struct ModFolderReport {
    std::vector<std::string> notices; // one for each file or pipe renamed out of a folder's way
    std::string problem;              // why the folders could not be made; empty: they are ready
};

// Creates <data>/mods and <data>/mod_config and gives the context the mod list file and the
// settings folder. A file, a pipe or a device in a folder's place is renamed aside first (as
// platform::move_aside_unless_folder does). When a folder cannot be made, the context is given
// nothing and `problem` says why: the program then runs without mods. Never throws.
ModFolderReport prepare_mod_folders();

// Scans <data>/mods, prints "Error opening mod %s: %s (%s)\n" for each failure, then applies
// the mod list file, all under the mod-context mutex.
void scan_mods();

// Closes every opened mod (before an installation replaces files in the mods folder).
void close_mods();

// Ends the save thread (dropping what it had not written) and destroys the context.
void shutdown_mod_context();

void enable_mod(const std::string& mod_id, bool enabled); // queues a save of the mod list
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t position);
void set_latest_game_mode(const std::string& game_mode);

std::string get_mod_display_name(std::size_t mod_index);
std::filesystem::path get_mod_file_path(std::size_t mod_index);
std::pair<std::string, std::string> get_mod_import_info(std::size_t mod_index, std::size_t import_index);
DependencyStatus get_dependency_status(std::size_t mod_index, const std::string& dependency_id);
bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);
bool is_mod_blocked(const std::string& mod_id, const Version& version);
int get_mod_block_reason(const std::string& mod_id); // 0 none, 1-3
// A copy: the context's own may go at the next scan.
quorix::config::ConfigSchema get_mod_config_schema(const std::string& mod_id);
// The mod's option store, shared: it stays valid while an installation closes the mods (its
// edits then reach the mod's file only through its own save_config). Null for no such mod.
std::shared_ptr<quorix::config::Config> get_mod_config(const std::string& mod_id);
std::vector<std::uint8_t> get_mod_thumbnail(const std::string& mod_id);
quorix::config::ConfigValueVariant get_mod_config_value(std::size_t mod_index, const std::string& option_id);
std::string get_latest_game_mode();
std::string get_mod_id_from_path(const std::filesystem::path& path);
std::filesystem::path get_mod_path_by_id(const std::string& mod_id);
std::int64_t get_mod_order_index(const std::string& mod_id); // -1 for no opened mod
std::optional<ModDetails> get_mod_details(const std::string& mod_id);
std::vector<ModDetails> get_all_mod_details(const std::string& mod_game_id);
std::size_t count_custom_game_mode_mods(const std::string& mod_game_id, bool all);
Version get_mod_version(std::size_t mod_index);

// The process's context; the caller holds the mod-context mutex.
ModContext& process_mod_context();

// Runs `op` on the process's context under the mod-context mutex: for callers that need an
// operation without a facade of its own (mod loading at game start).
template <typename Op> auto with_mod_context(Op op) {
    std::lock_guard lock(mod_context_mutex());
    return op(process_mod_context());
}

} // namespace quorix::mods
