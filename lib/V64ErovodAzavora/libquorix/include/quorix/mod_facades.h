// The runtime's facades over the mod context: each takes the mod-context mutex for exactly one
// call of the context. The UI, the mod exports and the runtime use these, never the context.
// Lock order: the game-state mutex before the mod-context mutex; no facade calls another.
#pragma once

#include "quorix/version.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quorix::mods {

// The mod-context mutex (not recursive).
std::mutex& mod_context_mutex();

// Dependency status of a mod's dependency.
enum class DependencyStatus : int { Met = 0, NotDeclared = 1, NotPresent = 2, VersionTooLow = 3 };

// --- Preparation ---------------------------------------------------------------------------

// Creates <data>/mods and <data>/mod_config (throws std::filesystem::filesystem_error,
// "create_directories") and tells the context the mod list file and settings folder.
void prepare_mod_folders();

// Scans <data>/mods, prints "Error opening mod %ls: %s (%s)\n" for each mod that failed to
// open, then applies the mod list file.
void scan_mods();

// Closes every opened mod and clears the lists.
void close_mods();

// --- Facades -----------------------------------------------------------------------------

std::string get_mod_display_name(std::size_t mod_index);
std::filesystem::path get_mod_file_path(std::size_t mod_index);
std::pair<std::string, std::string> get_mod_import_info(std::size_t mod_index, std::size_t import_index);
DependencyStatus get_dependency_status(std::size_t mod_index, const std::string& dependency_id);
void enable_mod(const std::string& mod_id, bool enabled);
bool is_mod_enabled(const std::string& mod_id);
bool is_mod_auto_enabled(const std::string& mod_id);
bool is_mod_blocked(const std::string& mod_id, const Version& version);
int get_mod_block_reason(const std::string& mod_id); // 0 none, 1-3
std::vector<std::uint8_t> get_mod_thumbnail(const std::string& mod_id);
std::string get_latest_game_mode();
std::string get_mod_id_from_path(const std::filesystem::path& path);
std::filesystem::path get_mod_path_by_id(const std::string& mod_id);
std::int64_t get_mod_order_index(const std::string& mod_id); // -1 for no opened mod
std::size_t count_custom_game_mode_mods(const std::string& mod_game_id, bool all);
Version get_mod_version(std::size_t mod_index);
std::string get_mod_id(std::size_t mod_index);
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t new_index);

// The text of a block reason code (no lock).
const char* get_block_reason_text(int code);

} // namespace quorix::mods
