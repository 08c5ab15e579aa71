// Enabling and disabling mods with their required dependencies, and the context's queries.
#include "quorix/mods/mod_context.h"

#include "n64quorix/code_context.h"

namespace quorix::mods {

namespace fs = std::filesystem;

// --- Enabling ------------------------------------------------------------------------------

void ModContext::add_dependencies(const std::string& root, std::unordered_set<std::string>& into, bool run_callbacks) {
    // Walks the dependency graph with its own stack instead of recursion. The set `into` also
    // marks what was visited, so cycles end: if A needs B and B needs A, starting at A enters B,
    // then A, and then finds B already there.
    std::vector<std::string> stack{root};
    while (!stack.empty()) {
        const std::string id = std::move(stack.back());
        stack.pop_back();
        const auto found = mod_ids_.find(id);
        if (found == mod_ids_.end()) {
            continue; // a missing dependency is entered but leads no further
        }
        // Copied: the callbacks below may not keep the handle's list stable.
        const std::vector<ModDependency> dependencies = opened_mods_[found->second].manifest.dependencies;
        for (const ModDependency& dependency : dependencies) {
            // Ids that `into` held before the call are not walked again, so on_enabled runs only
            // for ids this call adds.
            if (dependency.optional || into.contains(dependency.id) ||
                is_mod_blocked(dependency.id, dependency.version)) {
                continue;
            }
            into.insert(dependency.id);
            stack.push_back(dependency.id);
            const auto opened = mod_ids_.find(dependency.id);
            if (run_callbacks && opened != mod_ids_.end()) {
                ModHandle& mod = opened_mods_[opened->second];
                for (ModContentTypeId type : mod.content_type_ids) {
                    if (content_types_[type].on_enabled != nullptr) {
                        content_types_[type].on_enabled(*this, mod);
                    }
                }
            }
        }
    }
}

// The state changes and the content type callbacks both happen under mod_mutex_. An unknown id, or
// a mod that may not change now, returns early and queues no save.
void ModContext::enable_mod(const std::string& mod_id, bool enabled, bool save) {
    {
        std::lock_guard lock(mod_mutex_);
        const auto found = mod_ids_.find(mod_id);
        if (found == mod_ids_.end()) {
            return;
        }
        ModHandle& mod = opened_mods_[found->second];
        const bool game_running = loaded_game_index_ != kNoIndex;
        // Once a game is loaded, only a mod of that game that can be toggled at run time may
        // change. Before that, neither condition applies.
        if (game_running && (!mod.runtime_toggleable || !mod.is_for_game(loaded_game_index_))) {
            return;
        }
        // Stands before the split into enabling and disabling, so a blocked mod is left as it is
        // for both requests.
        if (is_mod_blocked(mod.manifest.id, mod.manifest.version)) {
            return;
        }
        auto run = [&](ModHandle& target, bool enabling) {
            for (ModContentTypeId type : target.content_type_ids) {
                auto callback = enabling ? content_types_[type].on_enabled : content_types_[type].on_disabled;
                if (callback != nullptr) {
                    callback(*this, target);
                }
            }
        };
        if (enabled) {
            // enabled_mods_ holds direct choices and auto_enabled_mods_ what those choices
            // require; an id can be in both. A repeated enable inserts nothing and so runs no
            // callback.
            if (enabled_mods_.insert(mod_id).second) {
                if (game_running) {
                    run(mod, true);
                }
                add_dependencies(mod_id, auto_enabled_mods_, game_running);
            }
        } else if (enabled_mods_.erase(mod_id) != 0) {
            if (game_running) {
                run(mod, false);
            }
            // The required set is rebuilt from the mods still enabled, since a dependency may have
            // several users. If A and B both need C, disabling A keeps C through B; disabling B as
            // well drops it.
            std::unordered_set<std::string> needed;
            for (const std::string& id : enabled_mods_) {
                add_dependencies(id, needed, false);
            }
            if (game_running) {
                for (const std::string& id : auto_enabled_mods_) {
                    const auto opened = mod_ids_.find(id);
                    if (!needed.contains(id) && opened != mod_ids_.end()) {
                        run(opened_mods_[opened->second], false);
                    }
                }
            }
            // Replaced only now, because the loop above compares the old set with the new one to
            // find the mods to switch off.
            auto_enabled_mods_ = std::move(needed);
        }
    }
    // Queued after the lock is released. load_mods_config passes false, as it is applying the list
    // it has just read.
    if (save) {
        config_save_queue_->push(ModConfigQueueSave{});
    }
}

// --- Queries -------------------------------------------------------------------------------

std::size_t ModContext::game_index_of(const std::string& mod_game_id) const {
    const auto it = mod_game_ids_.find(mod_game_id);
    return it == mod_game_ids_.end() ? kNoIndex : it->second;
}

bool ModContext::matches_game(const ModHandle& mod, const std::string& mod_game_id) const {
    // An empty game id matches every mod, while an id that is not registered matches none.
    if (mod_game_id.empty()) {
        return true;
    }
    const std::size_t game = game_index_of(mod_game_id);
    return game != kNoIndex && mod.is_for_game(game);
}

// The pointer leads into opened_mods_, so it must not be kept across a change of that vector. Null
// means the id is not open.
const ModHandle* ModContext::find_mod(const std::string& mod_id) const {
    const auto it = mod_ids_.find(mod_id);
    return it == mod_ids_.end() ? nullptr : &opened_mods_[it->second];
}

ModDetails ModContext::details_of(const ModHandle& mod) const {
    const ModManifest& m = mod.manifest;
    return ModDetails{m.id,      m.display_name, m.description,          m.short_description,  m.version,
                      m.authors, m.dependencies, mod.runtime_toggleable, m.enabled_by_default, m.custom_gamemode};
}

std::string ModContext::get_mod_display_name(std::size_t mod_index) const {
    // The index is not checked here or in the three getters below; it must be less than
    // opened_mods_.size().
    return opened_mods_[mod_index].manifest.display_name;
}

fs::path ModContext::get_mod_file_path(std::size_t mod_index) const {
    return opened_mods_[mod_index].manifest.package_path;
}

std::string ModContext::get_mod_id(std::size_t mod_index) const {
    return opened_mods_[mod_index].manifest.id;
}

quorix::Version ModContext::get_mod_version(std::size_t mod_index) const {
    return opened_mods_[mod_index].manifest.version;
}

// Reads the inverse of mod_order_: with the order {2, 0, 1}, mod 2 has position 0 and mod 0 has
// position 1. It is only as current as the last rebuild_order_lookup. The event and hook sorts use
// it to rank callbacks.
std::size_t ModContext::get_mod_order_position(std::size_t mod_index) const {
    return mod_index < mod_order_lookup_.size() ? mod_order_lookup_[mod_index] : kNoIndex;
}

std::pair<std::string, std::string> ModContext::get_mod_import_info(std::size_t mod_index,
                                                                    std::size_t import_index) const {
    // The mod must have a code context, since the pointer is dereferenced unchecked. A bad import
    // index gives two empty strings, but a bad dependency index empties only the first and keeps
    // the import's name.
    const N64Quorix::CodeContext& code = *opened_mods_[mod_index].code_context;
    if (import_index >= code.imports.size()) {
        return {};
    }
    const N64Quorix::ImportSymbol& import = code.imports[import_index];
    const std::string dependency =
        import.dependency_index < code.dependencies.size() ? code.dependencies[import.dependency_index] : std::string();
    return {dependency, import.name};
}

// Tests in a fixed order, so an undeclared dependency gives NotDeclared even if that mod is
// loaded. An opened mod that is absent from loaded_mods_by_id_ counts as NotLoaded. A version
// equal to the required one is Met.
DependencyStatus ModContext::get_dependency_status(std::size_t mod_index, const std::string& dependency_id) const {
    const ModManifest& manifest = opened_mods_[mod_index].manifest;
    const auto declared = manifest.dependency_index.find(dependency_id);
    if (declared == manifest.dependency_index.end()) {
        return DependencyStatus::NotDeclared;
    }
    const auto loaded = loaded_mods_by_id_.find(dependency_id);
    if (loaded == loaded_mods_by_id_.end()) {
        return DependencyStatus::NotLoaded;
    }
    const quorix::Version& required = manifest.dependencies[declared->second].version;
    return opened_mods_[loaded->second].manifest.version < required ? DependencyStatus::VersionTooLow
                                                                    : DependencyStatus::Met;
}

quorix::config::ConfigValueVariant ModContext::get_mod_config_value(std::size_t mod_index,
                                                                    const std::string& option_id) {
    if (mod_index >= opened_mods_.size()) {
        return std::monostate{};
    }
    // The save thread turns the same values into JSON under this mutex, so a read cannot overlap
    // with that.
    std::lock_guard lock(config_mutex_);
    return opened_mods_[mod_index].config->get_option_value(option_id);
}

bool ModContext::is_mod_enabled(const std::string& mod_id) const {
    // Direct choices only: a mod that is on just because another requires it gives false here and
    // true in is_mod_auto_enabled.
    return enabled_mods_.contains(mod_id);
}

bool ModContext::is_mod_auto_enabled(const std::string& mod_id) const {
    // Can be true for an id with no opened mod, because add_dependencies enters missing
    // dependencies too.
    return auto_enabled_mods_.contains(mod_id);
}

bool ModContext::is_mod_blocked(const std::string& mod_id, const quorix::Version& version) const {
    const auto it = blocked_mods_.find(mod_id);
    if (it == blocked_mods_.end() || it->second.reason == 0) {
        return false;
    }
    const quorix::Version& limit = it->second.version;
    // The limit itself is still blocked: with a limit of 1.4.0, version 1.4.0 is blocked and 1.5.0
    // is not. An unset limit blocks every version.
    return limit.is_unset() || version <= limit;
}

int ModContext::get_mod_block_reason(const std::string& mod_id) const {
    const auto it = blocked_mods_.find(mod_id);
    // Does not look at versions, so the reason can be nonzero for a mod whose version is above the
    // limit.
    return it == blocked_mods_.end() ? 0 : it->second.reason;
}

void ModContext::set_blocked_mod(const std::string& mod_id, int reason, const quorix::Version& version) {
    // Overwrites an earlier entry, and a reason of 0 lifts the block. Mods that are already
    // enabled are not switched off here.
    blocked_mods_[mod_id] = BlockEntry{reason, version};
}

fs::path ModContext::get_mod_path_by_id(const std::string& mod_id) const {
    const ModHandle* mod = find_mod(mod_id);
    return mod != nullptr ? mod->manifest.package_path : fs::path();
}

std::size_t ModContext::get_mod_order_index(const std::string& mod_id) const {
    const auto it = mod_ids_.find(mod_id);
    return it == mod_ids_.end() ? kNoIndex : get_mod_order_position(it->second);
}

std::optional<ModDetails> ModContext::get_details_for_mod(const std::string& mod_id) const {
    const ModHandle* mod = find_mod(mod_id);
    if (mod == nullptr) {
        return std::nullopt;
    }
    return details_of(*mod);
}

const quorix::config::ConfigSchema& ModContext::get_mod_config_schema(const std::string& mod_id) const {
    const ModHandle* mod = find_mod(mod_id);
    // Returns a reference, so an unknown id needs a member to refer to; a local empty schema would
    // dangle.
    return mod != nullptr ? mod->config->get_config_schema() : empty_schema_;
}

// The shared pointer keeps the configuration alive for the caller even after the mod's handle is
// gone.
std::shared_ptr<quorix::config::Config> ModContext::get_mod_config(const std::string& mod_id) {
    const auto it = mod_ids_.find(mod_id);
    return it == mod_ids_.end() ? nullptr : opened_mods_[it->second].config;
}

const std::vector<std::uint8_t>& ModContext::get_mod_thumbnail(const std::string& mod_id) const {
    const ModHandle* mod = find_mod(mod_id);
    return mod != nullptr ? mod->thumbnail : empty_bytes_;
}

std::string ModContext::get_mod_id_from_path(const fs::path& path) const {
    // Looks up the path's native text as given, without normalising it, so another spelling of the
    // same path is not found.
    const auto it = mod_paths_.find(path.native());
    return it == mod_paths_.end() ? std::string() : opened_mods_[it->second].manifest.id;
}

std::vector<ModDetails> ModContext::get_all_mod_details(const std::string& mod_game_id) const {
    std::vector<ModDetails> result;
    // Follows mod_order_, so the result is in load order, not in the order the mods were opened.
    for (std::size_t index : mod_order_) {
        if (matches_game(opened_mods_[index], mod_game_id)) {
            result.push_back(details_of(opened_mods_[index]));
        }
    }
    return result;
}

std::size_t ModContext::count_custom_game_mode_mods(const std::string& mod_game_id, bool all) const {
    std::size_t count = 0;
    for (const ModHandle& mod : opened_mods_) {
        if (!matches_game(mod, mod_game_id) || !mod.manifest.custom_gamemode) {
            continue;
        }
        // With `all` unset, a mod counts if it was chosen directly or is required by another, and
        // only once if both hold.
        if (all || enabled_mods_.contains(mod.manifest.id) || auto_enabled_mods_.contains(mod.manifest.id)) {
            ++count;
        }
    }
    return count;
}

} // namespace quorix::mods
