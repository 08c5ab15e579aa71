// The mod list file "mods.json" (enabled mods, load order, latest game mode), applying it after
// a scan, moving a mod in the order, and the save thread that writes the list and mod settings.
#include "quorix/mods/mod_context.h"

#include "platform/files.h"
#include "platform/json_reading.h"
#include "platform/json_writing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace quorix::mods {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What reading one list file gave: its JSON, or why it gave nothing.
struct ListFile {
    bool opened = false; // false: missing, or no regular file (a folder or a FIFO is never opened)
    bool parsed = false;
    std::string problem; // the parser's message
    json document;
};

// Only a regular file is opened: a FIFO would block until a writer comes, holding the mod context.
// The settings reader remembers what the file held, so that the next write finds a change another
// program made.
ListFile read_list_file(const fs::path& path) {
    ListFile result;
    const platform::SettingsFileText file = platform::read_settings_file(path);
    if (!file.opened) {
        return result;
    }
    result.opened = true;
    if (!file.problem.empty()) {
        result.problem = file.problem;
        return result;
    }
    try {
        result.document = platform::parse_json(file.text);
        result.parsed = true;
    } catch (const json::exception& e) {
        result.problem = e.what();
    }
    return result;
}

// Says that the list at `path` could not be read and what is used instead, and moves it aside as
// "<path>.bad" so that no later write loses it or makes it the backup.
void report_damaged_list(const fs::path& path, const std::string& problem, bool backup_used) {
    platform::keep_damaged_file(path, "mod list", problem,
                                backup_used ? "the backup " + platform::path_text(platform::backup_file_path(path)) +
                                                  " is used instead"
                                            : std::string("the mods start from an empty list"));
}

} // namespace

bool read_mod_list(const fs::path& path, std::string& latest_game_mode, std::unordered_set<std::string>& enabled_mods,
                   std::vector<std::string>& mod_order) {
    const ListFile main = read_list_file(path);
    ListFile used = main;
    if (!main.parsed) {
        used = read_list_file(platform::backup_file_path(path));
        if (main.opened) {
            report_damaged_list(path, main.problem, used.parsed);
        }
    }
    if (!used.parsed) {
        return false;
    }
    const json& document = used.document;
    if (!document.is_object()) {
        return true; // counts as an object with none of the keys
    }
    const auto enabled = document.find("enabled_mods");
    std::vector<std::string> ids;
    if (enabled != document.end() && get_string_array(*enabled, ids)) {
        enabled_mods.insert(ids.begin(), ids.end());
    }
    const auto order = document.find("mod_order");
    if (order != document.end()) {
        get_string_array(*order, mod_order);
    }
    const auto mode = document.find("latest_game_mode");
    if (mode != document.end()) {
        latest_game_mode = mode->is_string() ? mode->get<std::string>() : std::string();
    }
    return true;
}

bool write_mod_list(const fs::path& path, const std::string& latest_game_mode,
                    const std::unordered_set<std::string>& enabled_mods, const std::vector<std::string>& mod_order) {
    json document = json::object();
    document["enabled_mods"] = json::array();
    for (const std::string& id : enabled_mods) {
        document["enabled_mods"].push_back(id);
    }
    document["latest_game_mode"] = latest_game_mode;
    document["mod_order"] = mod_order;
    try {
        // The settings writer's guard: a damaged "mods.json" is kept aside as "mods.json.bad",
        // never copied over the good backup that the last read may have fallen back to.
        return quorix::config::write_config_file(path, document);
    } catch (const std::exception&) {
        return false; // a filesystem error while replacing: the old file stays
    }
}

// --- Applying the list ---------------------------------------------------------------------

void ModContext::rebuild_order_lookup() {
    mod_order_lookup_.assign(opened_mods_.size(), kNoIndex);
    for (std::size_t j = 0; j < mod_order_.size(); ++j) {
        mod_order_lookup_[mod_order_[j]] = j;
    }
}

void ModContext::load_mods_config() {
    fs::path list_path;
    std::string latest;
    {
        std::lock_guard lock(mod_mutex_);
        list_path = mod_list_config_path_;
        latest = latest_game_mode_;
    }
    std::unordered_set<std::string> enabled;
    std::vector<std::string> listed;
    if (!list_path.empty()) {
        (void)read_mod_list(list_path, latest, enabled, listed);
    }

    const std::size_t count = opened_mods_.size();
    std::vector<std::size_t> keys(count);
    std::iota(keys.begin(), keys.end(), std::size_t{0});
    std::vector<bool> is_listed(count, false);
    for (std::size_t p = 0; p < listed.size(); ++p) {
        const auto it = mod_ids_.find(listed[p]);
        if (it != mod_ids_.end()) {
            keys[it->second] = count + p;
            is_listed[it->second] = true;
        }
    }
    {
        std::lock_guard lock(mod_mutex_);
        latest_game_mode_ = latest;
        mod_order_.resize(count);
        std::iota(mod_order_.begin(), mod_order_.end(), std::size_t{0});
        std::stable_sort(mod_order_.begin(), mod_order_.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        rebuild_order_lookup();
        listed_order_ = listed;
        listed_enabled_ = enabled;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const ModHandle& mod = opened_mods_[i];
        const bool in_file = enabled.contains(mod.manifest.id);
        if (in_file || (mod.manifest.enabled_by_default && !is_listed[i])) {
            enable_mod(mod.manifest.id, true, false);
        }
    }
}

std::vector<std::string> ModContext::order_ids_for_writing() const {
    std::vector<std::string> ids;
    ids.reserve(mod_order_.size() + listed_order_.size());
    // Ids of the file that no opened mod has, each placed after the last opened mod that came
    // before it in the file (or first of all).
    std::unordered_map<std::string, std::vector<std::string>> after_mod;
    std::vector<std::string> leading;
    std::unordered_set<std::string> placed;
    const std::string* anchor = nullptr;
    for (const std::string& id : listed_order_) {
        if (mod_ids_.contains(id)) {
            anchor = &id;
        } else if (placed.insert(id).second) {
            (anchor != nullptr ? after_mod[*anchor] : leading).push_back(id);
        }
    }
    ids.insert(ids.end(), leading.begin(), leading.end());
    for (std::size_t index : mod_order_) {
        const std::string& id = opened_mods_[index].manifest.id;
        ids.push_back(id);
        const auto extra = after_mod.find(id);
        if (extra != after_mod.end()) {
            ids.insert(ids.end(), extra->second.begin(), extra->second.end());
            after_mod.erase(extra); // an id opened twice in the order adds its followers once
        }
    }
    return ids;
}

// --- Moving a mod --------------------------------------------------------------------------

void ModContext::set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t position) {
    std::vector<ModContentTypeId> moved_types;
    {
        std::lock_guard lock(mod_mutex_);
        const std::size_t game = mod_game_id.empty() ? kNoIndex : game_index_of(mod_game_id);
        const auto found = mod_ids_.find(mod_id);
        if (found == mod_ids_.end()) {
            return;
        }
        const std::size_t v = found->second;
        auto counts = [&](std::size_t index) { return mod_game_id.empty() || opened_mods_[index].is_for_game(game); };
        if (!counts(v)) {
            return; // a mod of another game has no place among this game's mods
        }
        bool inserted = false;
        bool removed = false;
        std::size_t i = 0;
        std::size_t j = 0;
        while (j < mod_order_.size() && !(inserted && removed)) {
            const std::size_t here = mod_order_[j];
            if (!counts(here)) {
                ++j;
                continue;
            }
            if (!inserted && i == position) {
                mod_order_.insert(mod_order_.begin() + static_cast<std::ptrdiff_t>(j), v);
                inserted = true;
            } else if (!removed && here == v) {
                mod_order_.erase(mod_order_.begin() + static_cast<std::ptrdiff_t>(j));
                removed = true;
                continue; // the next mod now sits at j: examine it, uncounted so far
            }
            ++i;
            ++j;
        }
        if (!inserted) {
            mod_order_.push_back(v);
        }
        rebuild_order_lookup();
        moved_types = opened_mods_[v].content_type_ids;
    }
    for (ModContentTypeId id : moved_types) {
        if (id < content_types_.size() && content_types_[id].on_reordered != nullptr) {
            content_types_[id].on_reordered(*this);
        }
    }
    config_save_queue_->push(ModConfigQueueSave{});
}

void ModContext::set_latest_game_mode(const std::string& game_mode) {
    {
        std::lock_guard lock(mod_mutex_);
        latest_game_mode_ = game_mode;
    }
    config_save_queue_->push(ModConfigSetLatestGamemode{});
}

std::string ModContext::get_latest_game_mode() const {
    std::lock_guard lock(mod_mutex_);
    return latest_game_mode_;
}

void ModContext::set_mod_list_config_path(const fs::path& path) {
    std::lock_guard lock(mod_mutex_);
    mod_list_config_path_ = path;
}

void ModContext::set_mod_config_folder(const fs::path& path) {
    std::lock_guard lock(mod_mutex_);
    mod_config_folder_ = path;
}

// --- The save thread -----------------------------------------------------------------------

void ModContext::run_config_save_loop() {
    bool running = true;
    bool save_list = false;
    std::unordered_set<std::string> pending_mods;
    auto handle = [&](const ModConfigQueueMessage& message) {
        if (const auto* save_mod = std::get_if<ModConfigQueueSaveMod>(&message)) {
            pending_mods.insert(save_mod->mod_id);
        } else if (std::holds_alternative<ModConfigQueueEnd>(message)) {
            running = false;
        } else {
            save_list = true;
        }
    };
    while (running) {
        handle(config_save_queue_->pop());
        while (running) {
            std::optional<ModConfigQueueMessage> next = config_save_queue_->pop_for(quiet_period_);
            if (!next) {
                break;
            }
            handle(*next);
        }
        if (!running) {
            break; // whatever was gathered is dropped
        }
        if (!pending_mods.empty()) {
            // Paths and values are copied under the locks and written from the copies, so a
            // rescan in between cannot free what is being written.
            std::vector<std::pair<fs::path, json>> snapshots;
            {
                std::lock_guard lock(mod_mutex_);
                for (const std::string& id :
                     mod_config_folder_.empty() ? std::unordered_set<std::string>() : pending_mods) {
                    const auto found = mod_ids_.find(id);
                    if (found == mod_ids_.end()) {
                        continue;
                    }
                    const quorix::config::Config& store = *opened_mods_[found->second].config;
                    std::lock_guard values_lock(config_mutex_);
                    snapshots.emplace_back(store.file_path(), store.to_json());
                }
            }
            for (const auto& [path, document] : snapshots) {
                (void)quorix::config::write_config_file(path, document);
            }
            pending_mods.clear();
        }
        if (save_list) {
            save_list = false;
            fs::path path;
            std::string latest;
            std::unordered_set<std::string> enabled;
            std::vector<std::string> order;
            {
                std::lock_guard lock(mod_mutex_);
                path = mod_list_config_path_;
                latest = latest_game_mode_;
                enabled = enabled_mods_;
                for (const std::string& id : listed_enabled_) {
                    if (!mod_ids_.contains(id)) {
                        enabled.insert(id);
                    }
                }
                order = order_ids_for_writing();
            }
            if (!path.empty()) {
                (void)write_list_(path, latest, enabled, order);
            }
        }
    }
}

} // namespace quorix::mods
