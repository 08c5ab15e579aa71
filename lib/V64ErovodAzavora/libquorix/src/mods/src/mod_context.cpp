// The mod context's registrations, its lifetime, opening one mod, the scan of the mods folder,
// closing the mods and loading one mod at game start.
#include "quorix/mods/mod_context.h"

#include "quorix/game_registry.h"
#include "quorix/mods/manifest.h"
#include "quorix/mods/mod_file_handle.h"

#include "n64quorix/code_context.h"
#include "platform/switches.h"
#include "switches.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unordered_map>

namespace quorix::mods {

namespace fs = std::filesystem;

// --- The save queue ------------------------------------------------------------------------

void ConfigSaveQueue::push(ModConfigQueueMessage message) {
    {
        // The inner scope releases the mutex before notify_one, so the woken thread does not run
        // straight into a lock still held here.
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    ready_.notify_one();
}

// Blocks without limit until a message is there. The predicate is checked before the first sleep
// and after each wake-up, so a message pushed earlier is not missed and a spurious wake-up does
// not reach front() on an empty queue.
ModConfigQueueMessage ConfigSaveQueue::pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !messages_.empty(); });
    ModConfigQueueMessage message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

// As pop, but gives up after the timeout with nullopt. wait_for returns the predicate's value, so
// a message that arrives right at the deadline is still handed out rather than reported as a
// timeout.
std::optional<ModConfigQueueMessage> ConfigSaveQueue::pop_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [this] { return !messages_.empty(); })) {
        return std::nullopt;
    }
    ModConfigQueueMessage message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

// --- The mod handle ------------------------------------------------------------------------

ModHandle::ModHandle(const ModContext& context, ModManifest&& manifest_in, quorix::config::Config&& config_in,
                     std::vector<std::size_t>&& game_indices_in, std::vector<ModContentTypeId>&& content_type_ids_in,
                     std::vector<std::uint8_t>&& thumbnail_in)
    : manifest(std::move(manifest_in)), config(std::make_shared<quorix::config::Config>(std::move(config_in))),
      code_context(std::make_unique<N64Quorix::CodeContext>()), content_type_ids(std::move(content_type_ids_in)),
      thumbnail(std::move(thumbnail_in)), game_indices(std::move(game_indices_in)) {
    // Starts true and one content type that forbids runtime toggling is enough to clear it, so a
    // mod with no content types stays toggleable. Ids beyond the context's table are ignored
    // rather than used as an index.
    runtime_toggleable = true;
    for (ModContentTypeId id : content_type_ids) {
        if (id < context.content_types().size() && !context.content_types()[id].allow_runtime_toggle) {
            runtime_toggleable = false;
        }
    }
}

// Defaulted here, where code_context.h is included: destroying or replacing the unique_ptr in
// code_context needs the complete CodeContext type.
ModHandle::~ModHandle() = default;
ModHandle::ModHandle(ModHandle&&) noexcept = default;
ModHandle& ModHandle::operator=(ModHandle&&) noexcept = default;

// The index is the one register_game gave the game's id. open_mod filled the list from the
// manifest's game ids, so a mod can match several games.
bool ModHandle::is_for_game(std::size_t game_index) const {
    return std::find(game_indices.begin(), game_indices.end(), game_index) != game_indices.end();
}

// Content callback registered for mod_syms.bin. It queues the entry stored in loaded_mods_by_id_
// and not the handle passed in, so the mod must be entered there beforehand; an id that is not
// found queues nothing and reports nothing.
void queue_code_mod(ModContext& context, ModHandle& mod) {
    const auto it = context.loaded_mods_by_id_.find(mod.manifest.id);
    if (it != context.loaded_mods_by_id_.end()) {
        context.code_mods_.push_back(it->second);
    }
}

// --- Lifetime and registrations ------------------------------------------------------------

ModContext::ModContext(ModContextOptions options)
    : config_save_queue_(options.queue ? std::move(options.queue) : std::make_unique<ConfigSaveQueue>()),
      quiet_period_(options.quiet_period),
      write_list_(options.write_list ? std::move(options.write_list) : ModListWriter(write_mod_list)) {
    // The returned ids are positions in content_types_ and are kept so that these two kinds can be
    // recognised later. Both forbid runtime toggling, so a mod that holds either file is not
    // runtime toggleable.
    code_content_type_ = register_content_type({"mod_syms.bin", false, queue_code_mod, nullptr, nullptr});
    rom_patch_content_type_ = register_content_type({"patch.bps", false, nullptr, nullptr, nullptr});
    // The empty list means no restriction: open_mod then probes for each registered content type,
    // including those registered after this call. Files with this extension must carry a manifest.
    register_container_type("nqm", {}, true);
    // Started last, because the thread runs a member function on this object and must find the
    // queue and the other members already set up.
    if (options.start_save_thread) {
        config_save_thread_ = std::thread([this] { run_config_save_loop(); });
    }
}

ModContext::~ModContext() {
    // Not joinable when the options left the thread out, so nothing is pushed or joined then. The
    // end message goes in behind the saves already queued, and the join comes before any member is
    // destroyed under the running thread.
    if (config_save_thread_.joinable()) {
        config_save_queue_->push(ModConfigQueueEnd{});
        config_save_thread_.join();
    }
    // No game function may keep a jump into code that goes with the mods.
    if (loaded_game_index_ != kNoIndex || !replaced_functions_.empty() || !redirected_functions_.empty() ||
        !trampolines_.empty()) {
        unload_mods();
    }
}

// The id is the entry's position, so ids count up in registration order. With the constructor
// taking 0 and 1, the next kind gets 2. Other code compares an id with content_types_.size()
// before using it.
ModContentTypeId ModContext::register_content_type(const ModContentType& type) {
    content_types_.push_back(type);
    return content_types_.size() - 1;
}

bool ModContext::register_container_type(const std::string& extension,
                                         const std::vector<ModContentTypeId>& content_types, bool requires_manifest) {
    // All ids are checked before anything is stored, so a refused call leaves the table as it was.
    // Content types must therefore be registered before a container that names them.
    for (ModContentTypeId id : content_types) {
        if (id >= content_types_.size()) {
            return false;
        }
    }
    // The extension is passed without its dot, which is added below. An inner dot is refused
    // because path::extension() yields only the last part: a file "a.tar.gz" gives ".gz" and would
    // never match ".tar.gz".
    if (extension.find('.') != std::string::npos) {
        return false;
    }
    // The first registration of an extension wins; a second one changes nothing and returns false.
    return container_types_.try_emplace("." + extension, ModContainerType{content_types, requires_manifest}).second;
}

void ModContext::register_game(const std::string& mod_game_id) {
    // The map's size before the insertion becomes the game's index: the first id gets 0, the
    // second 1. Registering an id again keeps its index and adds nothing to the order list, so the
    // two stay in step.
    if (mod_game_ids_.try_emplace(mod_game_id, mod_game_ids_.size()).second) {
        mod_game_id_order_.push_back(mod_game_id);
    }
}

// --- Opening -------------------------------------------------------------------------------

ModOpenError ModContext::open_mod_from_path(const fs::path& path, std::string& error_param,
                                            const std::vector<ModContentTypeId>& content_types,
                                            bool requires_manifest) {
    ModManifest manifest;
    manifest.package_path = path;
    error_param.clear();
    std::error_code ec;
    // The error_code overload keeps a failed lookup from throwing. Links are followed, so the
    // checks below see the target. A path whose status cannot be read is answered like one that
    // does not exist.
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        return ModOpenError::DoesNotExist;
    }
    ModOpenError error = ModOpenError::Good;
    if (fs::is_regular_file(status)) {
        // The handle's constructor reports failure through error, so it has to be checked before
        // the handle is passed on to open_mod.
        manifest.file_handle = std::make_unique<ZipModFileHandle>(path, error);
    } else if (fs::is_directory(status)) {
        manifest.file_handle = std::make_unique<LooseModFileHandle>(path, error);
    } else {
        return ModOpenError::NotAFileOrFolder;
    }
    if (error == ModOpenError::InvalidZipFile) {
        error_param = "not a zip archive, or one too damaged to read";
    } else if (error == ModOpenError::FileReadError) {
        error_param = "the file could not be opened for reading";
    }
    if (error != ModOpenError::Good) {
        return error;
    }
    return open_mod(std::move(manifest), error_param, content_types, requires_manifest);
}

ModOpenError ModContext::open_mod_from_memory(std::span<const std::uint8_t> image, std::string& error_param,
                                              const std::vector<ModContentTypeId>& content_types,
                                              bool requires_manifest) {
    // package_path stays empty for a mod from memory. Each failure of the handle's constructor is
    // returned as InvalidZipFile, whichever error it set.
    ModManifest manifest;
    ModOpenError error = ModOpenError::Good;
    manifest.file_handle = std::make_unique<ZipModFileHandle>(image, error);
    if (error != ModOpenError::Good) {
        error_param = "not a zip archive, or one too damaged to read";
        return ModOpenError::InvalidZipFile;
    }
    return open_mod(std::move(manifest), error_param, content_types, requires_manifest);
}

ModOpenError ModContext::open_mod(ModManifest&& manifest, std::string& error_param,
                                  const std::vector<ModContentTypeId>& content_types, bool requires_manifest) {
    quorix::config::Config config;
    std::vector<std::uint8_t> bytes;
    // Needs a file_handle already in the manifest. Nothing is added to the opened mods until the
    // last step of this function, so each early return below leaves that list unchanged.
    const ModFileReadStatus read = manifest.file_handle->read("mod.json", kMaxManifestBytes, bytes);
    if (read != ModFileReadStatus::Ok && read != ModFileReadStatus::NotFound) {
        // A manifest that is there but cannot be read is no missing manifest: say why.
        error_param = read == ModFileReadStatus::TooLarge
                          ? "mod.json is larger than " + std::to_string(kMaxManifestBytes >> 20) + " MiB"
                          : std::string("mod.json: ") + mod_file_read_status_text(read);
        return ModOpenError::FileReadError;
    }
    if (read == ModFileReadStatus::Ok) {
        // Parsing fills both the manifest and the config. The stored user settings are loaded over
        // the config further down, once the mod has passed its checks.
        const ModOpenError parsed = parse_manifest(manifest, bytes, error_param, &config);
        if (parsed != ModOpenError::Good) {
            return parsed;
        }
    } else if (requires_manifest) {
        return ModOpenError::MissingManifest;
    } else {
        // Without a manifest one is made up from the file name: "Foo.zip" gives id and display
        // name "Foo". The path and the handle are moved across because the steps below still read
        // from them. Listing each registered game makes the game check below pass, and the mod
        // then belongs to all of them.
        ModManifest made;
        made.package_path = std::move(manifest.package_path);
        made.file_handle = std::move(manifest.file_handle);
        made.game_ids = mod_game_id_order_;
        const std::u8string stem = made.package_path.stem().u8string();
        made.id.assign(stem.begin(), stem.end());
        made.display_name = made.id;
        made.authors = {"Unknown"};
        made.minimum_quorix_version = quorix::Version{};
        made.version = quorix::Version{};
        made.enabled_by_default = true;
        manifest = std::move(made);
    }
    // opened_mod_ids_ lasts until close_mods, so of several packages with one id the first to get
    // here is kept and later ones are refused.
    if (opened_mod_ids_.contains(manifest.id)) {
        error_param = manifest.id;
        return ModOpenError::DuplicateMod;
    }
    // Taken before the game check: the id stays taken for the rest of the scan.
    opened_mod_ids_.insert(manifest.id);

    std::vector<std::size_t> game_indices;
    // One unregistered game id refuses the whole mod, even when its other games are known;
    // error_param names the first such id. An empty list passes and yields a mod for no game.
    for (const std::string& game_id : manifest.game_ids) {
        const auto it = mod_game_ids_.find(game_id);
        if (it == mod_game_ids_.end()) {
            error_param = game_id;
            return ModOpenError::WrongGame;
        }
        game_indices.push_back(it->second);
    }

    std::vector<ModContentTypeId> present;
    // A content type counts as present when its file exists in the package. The file is not read
    // here, so a broken one is not noticed at this stage.
    auto probe = [&](ModContentTypeId id) {
        if (id < content_types_.size() && manifest.file_handle->file_exists(content_types_[id].content_filename)) {
            present.push_back(id);
        }
    };
    // An empty list means look for each registered type; otherwise only the listed ones are looked
    // for, and a file of another kind in the package is ignored.
    if (content_types.empty()) {
        for (ModContentTypeId id = 0; id < content_types_.size(); ++id) {
            probe(id);
        }
    } else {
        for (ModContentTypeId id : content_types) {
            probe(id);
        }
    }

    config.set_id(manifest.id);
    config.set_mod_version(manifest.version.to_string());
    {
        // Held only while the folder is read. It has to be released before add_opened_mod, which
        // locks the same mutex.
        std::lock_guard lock(mod_mutex_);
        config.set_mod_config_folder(mod_config_folder_);
    }
    // A missing or refused settings file leaves the defaults.
    (void)parse_mod_config_storage(manifest.id, config);

    bool has_thumbnail = false;
    // thumb.dds takes precedence and thumb.png is tried only when it yields nothing. A mod with
    // neither still opens.
    std::vector<std::uint8_t> thumbnail =
        manifest.file_handle->read_file("thumb.dds", has_thumbnail, kMaxThumbnailBytes);
    if (!has_thumbnail) {
        thumbnail = manifest.file_handle->read_file("thumb.png", has_thumbnail, kMaxThumbnailBytes);
    }
    add_opened_mod(std::move(manifest), std::move(config), std::move(game_indices), std::move(present),
                   std::move(thumbnail));
    return ModOpenError::Good;
}

bool ModContext::parse_mod_config_storage(const std::string& mod_id, quorix::config::Config& config) {
    return config.load_config(quorix::config::make_mod_config_validator(mod_id));
}

void ModContext::add_opened_mod(ModManifest&& manifest, quorix::config::Config&& config,
                                std::vector<std::size_t>&& game_indices,
                                std::vector<ModContentTypeId>&& content_type_ids,
                                std::vector<std::uint8_t>&& thumbnail) {
    // One lock covers all the containers, so code holding the mutex never sees an index without
    // its mod.
    std::lock_guard lock(mod_mutex_);
    // Taken before emplace_back, so it is the position the new handle will get. The maps copy the
    // id and the path first, because the manifest is moved away in the emplace_back below.
    const std::size_t index = opened_mods_.size();
    mod_ids_.try_emplace(manifest.id, index);
    mod_paths_.try_emplace(manifest.package_path.native(), index);
    opened_mods_.emplace_back(*this, std::move(manifest), std::move(config), std::move(game_indices),
                              std::move(content_type_ids), std::move(thumbnail));
    // The mod order begins as the order of opening.
    mod_order_.push_back(index);
}

// --- Scanning and closing ------------------------------------------------------------------

namespace {

// An entry of the mods folder, as the listing classified it.
struct ScanEntry {
    fs::path path;
    // Empty stands for each registered content type, as in open_mod.
    std::vector<ModContentTypeId> types;
    bool requires_manifest = true;
    bool status_failed = false; // the entry's status could not be read: its failure, nothing is opened
    std::string status_error;
};

// The id and version a package would open with; nullopt when it would not open that far.
std::optional<std::pair<std::string, quorix::Version>> package_identity(const ScanEntry& entry) {
    // Opens the package on its own handle, which is closed again on return, and changes nothing in
    // the context. The package is opened a second time by open_mod_from_path, which also gives the
    // real error text, so failures here need no message.
    ModOpenError error = ModOpenError::Good;
    std::unique_ptr<ModFileHandle> handle;
    std::error_code ec;
    if (fs::is_directory(entry.path, ec)) {
        handle = std::make_unique<LooseModFileHandle>(entry.path, error);
    } else {
        handle = std::make_unique<ZipModFileHandle>(entry.path, error);
    }
    if (error != ModOpenError::Good) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    const ModFileReadStatus read = handle->read("mod.json", kMaxManifestBytes, bytes);
    // Must follow the rule open_mod uses for a package without a manifest, file stem as id and a
    // default version, or the choice between duplicates would rest on another id than the one
    // opened.
    if (read == ModFileReadStatus::NotFound && !entry.requires_manifest) {
        const std::u8string stem = entry.path.stem().u8string();
        return std::pair{std::string(stem.begin(), stem.end()), quorix::Version{}};
    }
    if (read != ModFileReadStatus::Ok) {
        return std::nullopt;
    }
    ModManifest manifest;
    std::string param;
    if (parse_manifest(manifest, bytes, param, nullptr) != ModOpenError::Good) {
        return std::nullopt;
    }
    return std::pair{manifest.id, manifest.version};
}

std::string file_name_text(const fs::path& path) {
    // The temporary u8string lives until the end of the return expression, long enough for its
    // text to be copied into the result.
    return reinterpret_cast<const char*>(path.filename().u8string().c_str());
}

} // namespace

std::vector<ModScanError> ModContext::scan_mods_folder(const fs::path& mods_folder) {
    // Also empties opened_mod_ids_; without that a second scan would refuse each mod it had
    // already opened as a duplicate.
    close_mods();
    std::vector<ModScanError> errors;
    // One line per entry only when asked for: a large mods folder would otherwise fill the log.
    const bool verbose = platform::switch_set(switches::mod_log);

    std::vector<ScanEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(mods_folder, ec);
    if (ec) {
        it = fs::directory_iterator(); // an unreadable or missing folder lists nothing
        ec.clear();
    }
    // A failed increment leaves the iterator at the end, so the loop stops and ec keeps the reason
    // for the check after the opening loop. Each entry's own status uses a separate error_code, so
    // it cannot overwrite this one.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        const fs::path path = it->path();
        std::error_code status_ec;
        const fs::file_status status = fs::status(path, status_ec);
        // An entry of type not_found, such as a link whose target is gone, is let through: it is
        // neither file nor folder and ends at the skip message without an error.
        if (status_ec && status.type() != fs::file_type::not_found) {
            // A link loop or a denied entry is this entry's failure, not the scan's.
            entries.push_back({path, {}, true, true, status_ec.message()});
            continue;
        }
        const std::u8string extension = path.extension().u8string();
        if (fs::is_regular_file(status)) {
            // The lookup is exact, dot and letter case included: "a.nqm" matches ".nqm" but
            // "a.NQM" does not.
            const auto container = container_types_.find(std::string(extension.begin(), extension.end()));
            if (container != container_types_.end()) {
                // Copied: a content callback may register further kinds while mods open.
                const ModContainerType kind = container->second;
                entries.push_back({path, kind.supported_content_types, kind.requires_manifest, false, {}});
                continue;
            }
        } else if (fs::is_directory(status)) {
            // A folder's name is not matched against the container types. Any folder counts as a
            // loose mod and needs a manifest, so one without mod.json ends up in the error list.
            entries.push_back({path, {}, true, false, {}});
            continue;
        }
        std::printf("Skipping non-mod %s%s\n", reinterpret_cast<const char*>(path.stem().u8string().c_str()),
                    reinterpret_cast<const char*>(extension.c_str()));
    }

    // Packages of one id: the highest version opens, whatever the names and the listing order; at equal
    // versions the first listed does. The others are reported as shadowed by it.
    std::vector<std::optional<std::pair<std::string, quorix::Version>>> identities(entries.size());
    // Maps each mod id to the position of its best entry so far; identities runs parallel to
    // entries.
    std::unordered_map<std::string, std::size_t> chosen;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].status_failed) {
            continue;
        }
        identities[i] = package_identity(entries[i]);
        if (!identities[i]) {
            continue;
        }
        const auto [at, added] = chosen.try_emplace(identities[i]->first, i);
        // Strictly less, so the earlier entry stays at equal versions. With versions 1.0, 1.2 and
        // 1.1 at positions 0, 1 and 2, the choice goes from 0 to 1 and stays there.
        if (!added && identities[at->second]->second < identities[i]->second) {
            at->second = i;
        }
    }

    // Mods open in listing order; the version decides only which package of an id is used, not its
    // place.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ScanEntry& entry = entries[i];
        if (entry.status_failed) {
            errors.push_back({entry.path, ModOpenError::FileReadError, entry.status_error});
            continue;
        }
        // An entry without an identity is still opened below, so that its actual error gets
        // reported. An equal-version duplicate also goes on, and open_mod refuses it because the
        // first one has already taken the id.
        if (identities[i]) {
            const std::size_t winner = chosen.at(identities[i]->first);
            if (winner != i && identities[winner]->second != identities[i]->second) {
                errors.push_back({entry.path, ModOpenError::DuplicateMod,
                                  identities[i]->first + ": shadowed by " + file_name_text(entries[winner].path) +
                                      ", version " + identities[winner]->second.to_string() + " over " +
                                      identities[i]->second.to_string()});
                continue;
            }
        }
        if (verbose) {
            std::printf("Opening mod %s\n", reinterpret_cast<const char*>(entry.path.stem().u8string().c_str()));
        }
        std::string param;
        const ModOpenError result = open_mod_from_path(entry.path, param, entry.types, entry.requires_manifest);
        if (result != ModOpenError::Good) {
            errors.push_back({entry.path, result, std::move(param)});
        }
    }
    // The listing broke off early. The entries found until then have been opened all the same, and
    // the error is reported against the folder itself.
    if (ec) {
        errors.push_back({mods_folder, ModOpenError::FileReadError, ec.message()});
    }

    for (const auto& [mod_id, image] : memory_mods_) {
        // Memory mods come after the folder, so a package there with the same id takes precedence.
        // mod_ids_ holds only mods that opened completely, so one that failed does not keep the
        // memory copy from being tried.
        if (mod_ids_.contains(mod_id)) {
            continue;
        }
        std::string param;
        const ModOpenError result = open_mod_from_memory(image, param, {}, true);
        if (result != ModOpenError::Good) {
            // There is no file behind a memory mod, so its id takes the place of the path in the
            // error.
            errors.push_back({fs::path(mod_id), result, std::move(param)});
        }
    }
    return errors;
}

void ModContext::close_mods() {
    // The maps and order lists refer to mods by position in opened_mods_, so all are emptied under
    // one lock. The handles are destroyed here, and pointers or references to them are invalid
    // afterwards.
    std::lock_guard lock(mod_mutex_);
    mod_ids_.clear();
    mod_paths_.clear();
    opened_mods_.clear();
    mod_order_.clear();
    mod_order_lookup_.clear();
    opened_mod_ids_.clear();
    enabled_mods_.clear();
    auto_enabled_mods_.clear();
}

// --- Loading -------------------------------------------------------------------------------

ModLoadError ModContext::load_mod(ModHandle& mod, std::string& error_param) {
    // Cleared before the version check, so addresses from an earlier load do not survive, even
    // when this load is refused.
    mod.section_load_addresses.clear();
    // A mod that needs a newer version is turned away before any callback runs; error_param then
    // holds the version it asks for.
    if (quorix::get_project_version() < mod.manifest.minimum_quorix_version) {
        error_param = mod.manifest.minimum_quorix_version.to_string();
        return ModLoadError::RequiresNewerVersion;
    }
    // Callbacks run in the order in which open_mod found the content types. A kind without one,
    // such as patch.bps, is passed over. Their outcome is not looked at: past the version check
    // the result is Good.
    for (ModContentTypeId id : mod.content_type_ids) {
        if (id < content_types_.size() && content_types_[id].on_enabled != nullptr) {
            content_types_[id].on_enabled(*this, mod);
        }
    }
    return ModLoadError::Good;
}

} // namespace quorix::mods
