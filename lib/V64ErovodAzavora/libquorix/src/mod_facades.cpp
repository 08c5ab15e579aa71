// The facades over the mod context and the preparation of the mod folders.
#include "quorix/mod_facades.h"

#include "mod_context_stand_in.h"
#include "quorix/paths.h"

namespace quorix::mods {
namespace {

// Runs `op` on the context under the mod-context mutex.
template <typename Op>
auto with_context(Op op) {
    std::lock_guard lock(mod_context_mutex());
    return op(mod_context());
}

void create_folder(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        throw std::filesystem::filesystem_error("create_directories", path, ec);
    }
}

} // namespace

std::mutex& mod_context_mutex() {
    static std::mutex m;
    return m;
}

StandInModContext& mod_context() {
    static StandInModContext context;
    return context;
}

void prepare_mod_folders() {
    create_folder(get_mods_folder_path());
    create_folder(get_mod_config_folder_path());
    mod_context().set_mod_list_config_path(get_mod_list_path());
    mod_context().set_mod_config_folder(get_mod_config_folder_path());
}

void scan_mods() {
    // The stand-in opens no mods, so there are no open errors to print and no list to apply.
    with_context([](StandInModContext&) { return 0; });
}

void close_mods() {
    with_context([](StandInModContext&) { return 0; });
}

std::string get_mod_display_name(std::size_t) {
    return with_context([](StandInModContext&) { return std::string(); });
}

std::filesystem::path get_mod_file_path(std::size_t) {
    return with_context([](StandInModContext&) { return std::filesystem::path(); });
}

std::pair<std::string, std::string> get_mod_import_info(std::size_t, std::size_t) {
    return with_context([](StandInModContext&) { return std::pair<std::string, std::string>(); });
}

DependencyStatus get_dependency_status(std::size_t, const std::string&) {
    return with_context([](StandInModContext&) { return DependencyStatus::NotDeclared; });
}

void enable_mod(const std::string&, bool) {
    with_context([](StandInModContext&) { return 0; });
}

bool is_mod_enabled(const std::string&) {
    return with_context([](StandInModContext&) { return false; });
}

bool is_mod_auto_enabled(const std::string&) {
    return with_context([](StandInModContext&) { return false; });
}

bool is_mod_blocked(const std::string&, const Version&) {
    return with_context([](StandInModContext&) { return false; });
}

int get_mod_block_reason(const std::string&) {
    return with_context([](StandInModContext&) { return 0; });
}

std::vector<std::uint8_t> get_mod_thumbnail(const std::string&) {
    return with_context([](StandInModContext&) { return std::vector<std::uint8_t>(); });
}

std::string get_latest_game_mode() {
    return with_context([](StandInModContext& c) { return c.latest_game_mode(); });
}

std::string get_mod_id_from_path(const std::filesystem::path&) {
    return with_context([](StandInModContext&) { return std::string(); });
}

std::filesystem::path get_mod_path_by_id(const std::string&) {
    return with_context([](StandInModContext&) { return std::filesystem::path(); });
}

std::int64_t get_mod_order_index(const std::string&) {
    return with_context([](StandInModContext&) { return std::int64_t(-1); });
}

std::size_t count_custom_game_mode_mods(const std::string&, bool) {
    return with_context([](StandInModContext&) { return std::size_t(0); });
}

Version get_mod_version(std::size_t) {
    return with_context([](StandInModContext&) { return Version{}; });
}

std::string get_mod_id(std::size_t) {
    return with_context([](StandInModContext&) { return std::string(); });
}

void set_mod_index(const std::string&, const std::string&, std::size_t) {
    with_context([](StandInModContext&) { return 0; });
}

const char* get_block_reason_text(int code) {
    switch (code) {
    case 1:
        return "This mod has already been integrated into the game";
    case 2:
        return "This version of the mod is known to cause issues. Please update it";
    case 3:
        return "This mod is known to cause issues. Please uninstall it";
    default:
        return "Reason is unknown";
    }
}

} // namespace quorix::mods
