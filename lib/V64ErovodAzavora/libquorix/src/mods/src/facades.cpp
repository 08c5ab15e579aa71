// The process's mod context and the facades over it.
#include "quorix/mods/facades.h"

#include "quorix/paths.h"

#include "platform/files.h"

#include <cstdio>

namespace quorix::mods {
namespace {

// Keeps the one ModContext of the process and offers free functions that reach it, mostly through
// with_mod_context. process_mod_context builds the context on first use and installs a link of
// callbacks into it; shutdown_mod_context removes the link and then destroys the context.
// prepare_mod_folders makes the folders and gives the context its settings paths, and scan_mods
// opens the mods and then loads their config. Several queries by index test the index against the
// opened mods first and answer with an empty value when it is not open.
std::unique_ptr<ModContext>& context_storage() {
    // A function-local static is built on the first call, so it is ready even when another static
    // initializer asks for it. Callers get a reference, which lets shutdown move the context out
    // and leave null behind.
    static std::unique_ptr<ModContext> context;
    return context;
}

// Makes the folder `what` ("mods folder") at `path`, first renaming aside whatever else stands
// there. False with `report.problem` set when it is not there afterwards.
bool make_folder(const std::filesystem::path& path, const char* what, ModFolderReport& report) {
    const std::string name = platform::path_text(path);
    const platform::MovedAside moved = platform::move_aside_unless_folder(path);
    // A kind without a new name means that something stands in the way and could not be renamed.
    if (!moved.kind.empty() && moved.aside.empty()) {
        report.problem = "The " + std::string(what) + " \"" + name + "\" is not a folder (" + moved.kind +
                         " is in its place) and cannot be renamed" +
                         (moved.error ? " (" + moved.error.message() + ")" : "") +
                         ". The game runs without mods; remove it to use them.";
        return false;
    }
    // A successful rename is a notice and not a problem. It is recorded before the folder is made,
    // so the user still learns of the rename if the next step fails.
    if (!moved.kind.empty()) {
        report.notices.push_back("The " + std::string(what) + " \"" + name + "\" was not a folder (" + moved.kind +
                                 " was in its place). It has been renamed to \"" + platform::path_text(moved.aside) +
                                 "\" so that the folder can be made.");
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The folder is checked again after creation. The same ec is reused, so a failed check can
    // supply its own reason; with ec clear, the message says "not a folder".
    if (ec || !std::filesystem::is_directory(path, ec)) {
        report.problem = "The " + std::string(what) + " \"" + name + "\" could not be made (" +
                         (ec ? ec.message() : std::string("not a folder")) + "). The game runs without mods.";
        return false;
    }
    return true;
}

// With no mods open every index is refused, since num_opened_mods is then 0.
bool valid_index(const ModContext& context, std::size_t mod_index) {
    return mod_index < context.num_opened_mods();
}

} // namespace

// A call after shutdown_mod_context finds null storage and builds a fresh context.
ModContext& process_mod_context() {
    std::unique_ptr<ModContext>& context = context_storage();
    if (!context) {
        context = std::make_unique<ModContext>();
        // Games registered before the context existed are replayed into it here; the link
        // installed below carries later registrations straight to it.
        for (const std::string& id : registered_mod_game_ids()) {
            context->register_game(id);
        }
        ModContextLink link;
        // The callbacks look the context up at each call and do not test for null, so the link
        // must never outlast the context.
        link.register_game = [](const std::string& id) { context_storage()->register_game(id); };
        link.get_mod_id = [](std::size_t index) {
            const ModContext& c = *context_storage();
            return valid_index(c, index) ? c.get_mod_id(index) : std::string();
        };
        install_mod_context_link(link);
    }
    return *context;
}

void shutdown_mod_context() {
    std::unique_ptr<ModContext> doomed;
    {
        std::lock_guard lock(mod_context_mutex());
        // The link goes first, while the mutex is held, so that no callback can be reached through
        // it once the storage is null.
        install_mod_context_link({});
        doomed = std::move(context_storage());
    }
    // Destroyed without the mutex: the save thread never takes it, but a write in progress
    // finishes first.
    doomed.reset();
}

ModFolderReport prepare_mod_folders() {
    ModFolderReport report;
    const std::filesystem::path mods = get_mods_folder_path();
    const std::filesystem::path mod_config = get_mod_config_folder_path();
    // The second folder is not tried when the first fails, so the report holds one problem at
    // most. On either failure the context's paths stay as they were.
    if (!make_folder(mods, "mods folder", report) || !make_folder(mod_config, "mod settings folder", report)) {
        return report;
    }
    with_mod_context([&](ModContext& c) {
        c.set_mod_list_config_path(get_mod_list_path());
        c.set_mod_config_folder(mod_config);
        // The 0 is a placeholder; with_mod_context hands back the callable's result and it is
        // dropped here.
        return 0;
    });
    return report;
}

void scan_mods() {
    // The whole scan, the mod list included, is one operation: a close or query from another
    // thread in between would meet mods that are opened but not yet ordered. The save thread
    // never takes this mutex, so holding it here cannot stall a write.
    std::lock_guard lock(mod_context_mutex());
    // The mutex is already held, so the context is fetched directly and not through
    // with_mod_context.
    ModContext& context = process_mod_context();
    // Mods that fail to open are collected and printed below; they do not stop the config from
    // being loaded for the rest.
    const std::vector<ModScanError> errors = context.scan_mods_folder(get_mods_folder_path());
    for (const ModScanError& e : errors) {
        // The parameter names the reason or the id; without one there is nothing to add.
        if (e.error_param.empty()) {
            // printf needs char pointers, hence the cast from char8_t. The temporary string lives
            // until the end of the full call, so the pointer stays valid while printing.
            std::printf("Error opening mod %s: %s\n", reinterpret_cast<const char*>(e.path.u8string().c_str()),
                        mod_open_error_text(e.error).c_str());
        } else {
            std::printf("Error opening mod %s: %s (%s)\n", reinterpret_cast<const char*>(e.path.u8string().c_str()),
                        mod_open_error_text(e.error).c_str(), e.error_param.c_str());
        }
    }
    // This has to follow the scan, because it works on the mods that the scan opened.
    context.load_mods_config();
}

void close_mods() {
    with_mod_context([](ModContext& c) {
        c.close_mods();
        return 0;
    });
}

void enable_mod(const std::string& mod_id, bool enabled) {
    with_mod_context([&](ModContext& c) {
        // The last argument is fixed to true, so callers of this facade have no say in it.
        c.enable_mod(mod_id, enabled, true);
        return 0;
    });
}

void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t position) {
    with_mod_context([&](ModContext& c) {
        c.set_mod_index(mod_game_id, mod_id, position);
        return 0;
    });
}

void set_latest_game_mode(const std::string& game_mode) {
    with_mod_context([&](ModContext& c) {
        c.set_latest_game_mode(game_mode);
        return 0;
    });
}

// The queries by index answer neutrally for an index that is not open, rather than reading
// outside the opened mods.
std::string get_mod_display_name(std::size_t mod_index) {
    return with_mod_context(
        [&](ModContext& c) { return valid_index(c, mod_index) ? c.get_mod_display_name(mod_index) : std::string(); });
}

std::filesystem::path get_mod_file_path(std::size_t mod_index) {
    return with_mod_context([&](ModContext& c) {
        // quorix_get_mod_file_path relies on the empty path for an index that is not open and
        // turns it into 0 for the mod.
        return valid_index(c, mod_index) ? c.get_mod_file_path(mod_index) : std::filesystem::path();
    });
}

std::pair<std::string, std::string> get_mod_import_info(std::size_t mod_index, std::size_t import_index) {
    return with_mod_context([&](ModContext& c) {
        // The test covers the mod index; import_index is passed on as given.
        return valid_index(c, mod_index) ? c.get_mod_import_info(mod_index, import_index)
                                         : std::pair<std::string, std::string>();
    });
}

DependencyStatus get_dependency_status(std::size_t mod_index, const std::string& dependency_id) {
    return with_mod_context([&](ModContext& c) {
        // NotDeclared also stands for an index that is not open, so a caller cannot tell the two
        // cases apart.
        return valid_index(c, mod_index) ? c.get_dependency_status(mod_index, dependency_id)
                                         : DependencyStatus::NotDeclared;
    });
}

bool is_mod_enabled(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.is_mod_enabled(mod_id); });
}

bool is_mod_auto_enabled(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.is_mod_auto_enabled(mod_id); });
}

bool is_mod_blocked(const std::string& mod_id, const Version& version) {
    return with_mod_context([&](ModContext& c) { return c.is_mod_blocked(mod_id, version); });
}

int get_mod_block_reason(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_block_reason(mod_id); });
}

quorix::config::ConfigSchema get_mod_config_schema(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_config_schema(mod_id); });
}

// The shared pointer keeps the Config alive for the caller after this call returns, even if the
// context lets go of its own reference. Use of the object after that happens outside
// with_mod_context.
std::shared_ptr<quorix::config::Config> get_mod_config(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_config(mod_id); });
}

std::vector<std::uint8_t> get_mod_thumbnail(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_thumbnail(mod_id); });
}

quorix::config::ConfigValueVariant get_mod_config_value(std::size_t mod_index, const std::string& option_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_config_value(mod_index, option_id); });
}

std::string get_latest_game_mode() {
    return with_mod_context([](ModContext& c) { return c.get_latest_game_mode(); });
}

std::string get_mod_id_from_path(const std::filesystem::path& path) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_id_from_path(path); });
}

std::filesystem::path get_mod_path_by_id(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_mod_path_by_id(mod_id); });
}

std::int64_t get_mod_order_index(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) {
        const std::size_t index = c.get_mod_order_index(mod_id);
        // The unsigned marker kNoIndex is translated to -1 explicitly, so callers can test for a
        // negative number; a real position such as 0 passes through unchanged.
        return index == kNoIndex ? std::int64_t(-1) : static_cast<std::int64_t>(index);
    });
}

std::optional<ModDetails> get_mod_details(const std::string& mod_id) {
    return with_mod_context([&](ModContext& c) { return c.get_details_for_mod(mod_id); });
}

std::vector<ModDetails> get_all_mod_details(const std::string& mod_game_id) {
    return with_mod_context([&](ModContext& c) { return c.get_all_mod_details(mod_game_id); });
}

std::size_t count_custom_game_mode_mods(const std::string& mod_game_id, bool all) {
    return with_mod_context([&](ModContext& c) { return c.count_custom_game_mode_mods(mod_game_id, all); });
}

Version get_mod_version(std::size_t mod_index) {
    // An index that is not open gives a default Version, whose numbers quorix_get_mod_version then
    // writes to the mod like any other.
    return with_mod_context(
        [&](ModContext& c) { return valid_index(c, mod_index) ? c.get_mod_version(mod_index) : Version{}; });
}

} // namespace quorix::mods
