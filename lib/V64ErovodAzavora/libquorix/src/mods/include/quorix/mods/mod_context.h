// The mod context: the content and package kinds it recognises, the mods opened by the last scan
// of the mods folder with their load order and enabled sets, the mod list file "mods.json", and
// the thread that writes it.
//
// Sections: records; the save queue; the mod handle; the context (registrations, opening and
// scanning, loading, the mod list, enabling, queries).
//
// Locks, outermost first: the runtime's mod-context mutex (quorix/mod_facades.h), held by every
// caller of a context operation except where noted; the context's `mod_mutex` (opened mods, the
// sets and the order, shared with the save thread); `config_mutex` (the option values of the
// opened mods' stores). Neither context lock is recursive.
#pragma once

#include "quorix/config/config.h"
#include "quorix/mods/code_handle.h"
#include "quorix/mods/errors.h"
#include "quorix/mods/manifest.h"
#include "quorix/mods/regeneration.h"
#include "quorix/version.h"

#include "n64quorix/live_generator.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace N64Quorix {
class CodeContext;
}

namespace quorix {
struct GameEntry;
}

namespace quorix::mods {

class ModContext;
class ModHandle;

// --- Records -------------------------------------------------------------------------------

// The position of a content type among the registered ones.
using ModContentTypeId = std::size_t;

// All bits set: no index (no game loaded, no order position).
constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

// One kind of payload a mod may carry, recognised by a file in its package.
struct ModContentType {
    std::string content_filename;
    bool allow_runtime_toggle = false;
    void (*on_enabled)(ModContext&, ModHandle&) = nullptr;  // the mod became active
    void (*on_disabled)(ModContext&, ModHandle&) = nullptr; // it stopped being active while a game runs
    void (*on_reordered)(ModContext&) = nullptr;            // it moved in the mod order
};

// One kind of package file, keyed by its extension.
struct ModContainerType {
    std::vector<ModContentTypeId> supported_content_types; // empty: test every registered type
    bool requires_manifest = true;
};

// One failure of the scan of the mods folder.
struct ModScanError {
    std::filesystem::path path;              // the entry's full path
    ModOpenError error = ModOpenError::Good; // never Good
    std::string error_param;
};

// Status of a dependency of an opened mod.
enum class DependencyStatus : std::int32_t { Met = 0, NotDeclared = 1, NotLoaded = 2, VersionTooLow = 3 };

// The detail record of one opened mod, for the UI. Owns copies of everything.
struct ModDetails {
    std::string id;
    std::string display_name;
    std::string description;
    std::string short_description;
    quorix::Version version;
    std::vector<std::string> authors;
    std::vector<ModDependency> dependencies;
    bool runtime_toggleable = false;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
};

// --- The save queue ------------------------------------------------------------------------

struct ModConfigQueueSaveMod {
    std::string mod_id;
};
struct ModConfigQueueSave {};
struct ModConfigQueueEnd {};
struct ModConfigSetLatestGamemode {};
using ModConfigQueueMessage =
    std::variant<ModConfigQueueSaveMod, ModConfigQueueSave, ModConfigQueueEnd, ModConfigSetLatestGamemode>;

// The requests to the save thread. Any thread may push without a lock of its own.
class ConfigSaveQueue {
public:
    virtual ~ConfigSaveQueue() = default;
    virtual void push(ModConfigQueueMessage message);
    // Waits with no time limit.
    virtual ModConfigQueueMessage pop();
    // Waits up to `timeout`; nothing when none came.
    virtual std::optional<ModConfigQueueMessage> pop_for(std::chrono::nanoseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ModConfigQueueMessage> messages_;
};

// Writes the mod list file (write_mod_list, or a test's recorder).
using ModListWriter =
    std::function<bool(const std::filesystem::path& path, const std::string& latest_game_mode,
                       const std::unordered_set<std::string>& enabled_mods, const std::vector<std::string>& mod_order)>;

struct ModContextOptions {
    std::chrono::nanoseconds quiet_period = std::chrono::seconds(1); // gathered before a write
    std::unique_ptr<ConfigSaveQueue> queue;                          // null: the standard queue
    bool start_save_thread = true;                                   // false: a test runs run_config_save_loop itself
    ModListWriter write_list;                                        // null: write_mod_list
};

// Reads "mods.json" (falling back to its ".bak"): the latest game mode is replaced when the file
// has it (emptied when it is not a string), enabled ids are added, the order is replaced.
// Returns false, changing nothing, when neither file parses. Touches no shared state.
bool read_mod_list(const std::filesystem::path& path, std::string& latest_game_mode,
                   std::unordered_set<std::string>& enabled_mods, std::vector<std::string>& mod_order);

// Writes "mods.json" through its ".temp" file, keeping the old file as ".bak". Returns true when
// the file was replaced; false leaves the old one. Never throws for I/O. Touches no shared state.
bool write_mod_list(const std::filesystem::path& path, const std::string& latest_game_mode,
                    const std::unordered_set<std::string>& enabled_mods, const std::vector<std::string>& mod_order);

// --- The mod handle ------------------------------------------------------------------------

// One opened mod. Movable, not copyable; addressed elsewhere by its mod index or id.
class ModHandle {
public:
    ModHandle(const ModContext& context, ModManifest&& manifest, quorix::config::Config&& config,
              std::vector<std::size_t>&& game_indices, std::vector<ModContentTypeId>&& content_type_ids,
              std::vector<std::uint8_t>&& thumbnail);
    ~ModHandle();
    ModHandle(ModHandle&&) noexcept;
    ModHandle& operator=(ModHandle&&) noexcept;
    ModHandle(const ModHandle&) = delete;
    ModHandle& operator=(const ModHandle&) = delete;

    bool is_for_game(std::size_t game_index) const;

    // Opens "<entry name>.dll" beside the package and enters the entry's functions in
    // native_exports_by_name, which gathers the functions of all the mod's libraries (a name
    // listed twice across them is DuplicateExports; the caller empties the map before the
    // first library of a load). The library stays in native_library_handles even when it
    // fails. Errors: LibraryLoadFailed (file name; also for a name that is no plain file
    // name), ApiVersionMissing / ApiVersionUnsupported ("<file>:<version>"), DuplicateExports
    // (the function name), NativeExportNotFound ("<entry name>:<function>").
    CodeModLoadError load_native_library(const NativeLibraryEntry& entry, std::string& error_param);
    // The mod's export of that name, else a function of its native libraries; false when none.
    bool find_exported_function(const std::string& name, FunctionRef& out) const;
    // The mod's event of that name as a global event index; false when none.
    bool find_global_event_index(const std::string& name, std::uint32_t& out) const;

    ModManifest manifest;
    // Shared, so that a settings modal keeps a store it edits alive after the mods are closed.
    std::shared_ptr<quorix::config::Config> config;
    std::unique_ptr<ModCodeHandle> code_handle;           // empty until code is loaded
    std::unique_ptr<N64Quorix::CodeContext> code_context; // filled when code is loaded
    std::vector<std::uint32_t> section_load_addresses;    // one guest address per code section
    std::vector<ModContentTypeId> content_type_ids;       // the registered types found
    std::vector<std::uint8_t> thumbnail;                  // "thumb.dds", else "thumb.png", or empty
    std::unordered_map<std::string, std::size_t> exports_by_name;
    std::unordered_map<std::string, void*> native_exports_by_name;
    std::unordered_map<std::string, std::size_t> events_by_name;
    std::vector<std::unique_ptr<DynamicLibrary>> native_library_handles;
    std::vector<std::size_t> game_indices; // one per manifest game id
    bool runtime_toggleable = true;
};

// A hooked place: {section ROM address, function vram, at return}.
struct HookKey {
    std::uint32_t section_rom = 0;
    std::uint32_t vram = 0;
    bool at_return = false;
    friend bool operator==(const HookKey&, const HookKey&) = default;
};
struct HookKeyHash {
    std::size_t operator()(const HookKey& k) const {
        return (static_cast<std::uint64_t>(k.section_rom) << 32) | k.vram | (k.at_return ? 1u : 0u);
    }
};

// A game function a mod replaced: its first bytes before the jump, and the replacing mod.
struct ReplacedFunction {
    std::array<std::uint8_t, platform::code_patch_bytes> saved{};
    std::string mod_id;
};

// One problem check_dependencies found.
struct DependencyProblem {
    ModLoadError error = ModLoadError::Good;
    std::string error_param;
};

// Called by mod code through an import from an optional dependency that is not loaded: shows
// "Fatal error in mod \"<name>\": Called function \"<f>\" in unmet optional dependency
// \"<dep>\".\n" and ends the program. `value` holds the import index in its high 32 bits and
// the mod index in its low 32 bits.
[[noreturn]] void unmet_dependency_handler(std::uint8_t* rdram, GuestContext* ctx, std::uint64_t value);

// The content type callback of mod code: queues a loaded mod for code loading.
void queue_code_mod(ModContext& context, ModHandle& mod);

// --- The context ---------------------------------------------------------------------------

class ModContext {
public:
    // Registers "mod_syms.bin", "patch.bps" and ".nqm", then starts the save thread (unless the
    // options say not to). Throws std::system_error when the thread cannot start.
    explicit ModContext(ModContextOptions options = {});
    // Ends the save thread (dropping what it had not written yet), then releases every mod.
    ~ModContext();
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;

    // Registrations -------------------------------------------------------------------------
    ModContentTypeId register_content_type(const ModContentType& type);
    // False, changing nothing, for an unknown content type id, an extension with a ".", or a
    // repeated extension.
    bool register_container_type(const std::string& extension, const std::vector<ModContentTypeId>& content_types,
                                 bool requires_manifest);
    // A repeated id keeps its first game index.
    void register_game(const std::string& mod_game_id);
    const std::vector<ModContentType>& content_types() const { return content_types_; }
    const std::unordered_map<std::string, ModContainerType>& container_types() const { return container_types_; }
    ModContentTypeId code_content_type() const { return code_content_type_; }
    ModContentTypeId rom_patch_content_type() const { return rom_patch_content_type_; }

    // Opening and scanning ------------------------------------------------------------------
    // Opens a zip file or folder; on Good the mod is added to the context.
    ModOpenError open_mod_from_path(const std::filesystem::path& path, std::string& error_param,
                                    const std::vector<ModContentTypeId>& content_types, bool requires_manifest);
    // Opens a zip image, which must outlive the opened mod. `error_param` is not cleared first.
    ModOpenError open_mod_from_memory(std::span<const std::uint8_t> image, std::string& error_param,
                                      const std::vector<ModContentTypeId>& content_types, bool requires_manifest);
    // The common second half: `manifest` carries the package path and file handle.
    ModOpenError open_mod(ModManifest&& manifest, std::string& error_param,
                          const std::vector<ModContentTypeId>& content_types, bool requires_manifest);
    // Loads the mod's settings file into `config`, refusing a file of another mod.
    bool parse_mod_config_storage(const std::string& mod_id, quorix::config::Config& config);
    // Closes every mod, then opens every package of `mods_folder` (not its sub-folders). A
    // missing folder gives nothing. Prints "Opening mod %s\n" and "Skipping non-mod %s%s\n".
    std::vector<ModScanError> scan_mods_folder(const std::filesystem::path& mods_folder);
    // Releases every opened mod and empties the order and the enabled sets (takes mod_mutex).
    void close_mods();
    std::size_t num_opened_mods() const { return opened_mods_.size(); }

    // Loading -------------------------------------------------------------------------------
    // Checks the program version against the mod's minimum and runs its content callbacks.
    ModLoadError load_mod(ModHandle& mod, std::string& error_param);
    ModHandle& mod_at(std::size_t mod_index) { return opened_mods_[mod_index]; }

    // Loading at game start (mod-context mutex held, game start thread, no game thread yet) --
    // Selects, checks, patches, places, builds and links the mods of this start from guest
    // `code_start`, setting `used` to the bytes their code takes. Empty on success; otherwise
    // the failures of the one step that failed, with everything undone (the ROM image too).
    // While mods are loaded it loads nothing and reports that as a failure.
    std::vector<ModLoadErrorDetails> load_mods(const quorix::GameEntry& game, const std::string& game_mode,
                                               std::uint8_t* rdram, std::int32_t code_start, std::int32_t& used);
    // Undoes a load: replaced and redirected game functions get their bytes back, then hook
    // slots, event callbacks, trampolines and the loaded set are dropped.
    void unload_mods();
    // The required dependencies of `mod` that are not among the loaded mods or too old.
    void check_dependencies(ModHandle& mod, std::vector<DependencyProblem>& problems);
    // Reads the mod's symbols and binary, places its sections at guest `address` onward and
    // applies its 32-bit relocations; `used` receives the bytes it takes. Mod data that would
    // reach outside the binary, the mod's sections or the 512 MiB mark is refused, and so is a
    // fixed-address section that no game section holds; `error_param` then says why (empty for
    // the other failures).
    CodeModLoadError load_mod_symbols(std::uint8_t* rdram, const VromToSectionMap& vrom_to_section, ModHandle& mod,
                                      std::int32_t address, bool rom_available, std::int32_t& used,
                                      std::string& error_param);
    // Builds the mod's code handle (native library or live translation), loads its native
    // libraries and registers its functions at their guest addresses.
    CodeModLoadError load_mod_code(ModHandle& mod, std::uint32_t base_event_index, std::string& error_param);
    // Links the mod's references, imports, callbacks, hooks, section addresses and replacements.
    CodeModLoadError link_mod_code(ModHandle& mod, std::size_t mod_index, const BasePatchedMap& base_patched,
                                   std::string& error_param);
    // Regenerates the hooked game functions of `requests` (sorted) from `rom`.
    std::vector<ModLoadErrorDetails> regenerate_hooked_functions(const std::vector<GameHookRequest>& requests,
                                                                 const VromToSectionMap& vrom_to_section,
                                                                 const BasePatchedMap& base_patched,
                                                                 std::span<const std::uint8_t> rom);
    std::size_t num_events() const { return num_events_; }
    const std::unordered_map<HookKey, std::size_t, HookKeyHash>& hook_slot_keys() const { return hook_slots_; }
    std::size_t num_replaced_functions() const { return replaced_functions_.size(); }
    std::size_t num_redirected_functions() const { return redirected_functions_.size(); }

    // The mod list ---------------------------------------------------------------------------
    // Applies "mods.json" to freshly opened mods: order, enabled mods, latest game mode. Called
    // right after a scan, under the same hold of the mod-context mutex.
    void load_mods_config();
    // Moves a mod so that `position` mods of `mod_game_id` (all mods when empty) precede it.
    void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t position);
    void set_latest_game_mode(const std::string& game_mode);
    std::string get_latest_game_mode() const;
    void set_mod_list_config_path(const std::filesystem::path& path);
    void set_mod_config_folder(const std::filesystem::path& path);
    // The save thread's body; returns when it takes ModConfigQueueEnd.
    void run_config_save_loop();

    // Enabling ------------------------------------------------------------------------------
    void enable_mod(const std::string& mod_id, bool enabled, bool save);

    // Queries by mod index (the index must be valid unless noted) -----------------------------
    std::string get_mod_display_name(std::size_t mod_index) const;
    std::filesystem::path get_mod_file_path(std::size_t mod_index) const;
    std::string get_mod_id(std::size_t mod_index) const;
    quorix::Version get_mod_version(std::size_t mod_index) const;
    std::size_t get_mod_order_position(std::size_t mod_index) const; // kNoIndex when not in the order
    // (dependency id, function name); empty strings for an import index out of range.
    std::pair<std::string, std::string> get_mod_import_info(std::size_t mod_index, std::size_t import_index) const;
    DependencyStatus get_dependency_status(std::size_t mod_index, const std::string& dependency_id) const;
    // Nothing for an index out of range. Takes config_mutex.
    quorix::config::ConfigValueVariant get_mod_config_value(std::size_t mod_index, const std::string& option_id);

    // Queries by mod id, path and mod game id ----------------------------------------------
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    bool is_mod_blocked(const std::string& mod_id, const quorix::Version& version) const;
    int get_mod_block_reason(const std::string& mod_id) const; // 0: not blocked
    std::filesystem::path get_mod_path_by_id(const std::string& mod_id) const;
    std::size_t get_mod_order_index(const std::string& mod_id) const; // kNoIndex when not open
    std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) const;
    // A reference into the context, valid until the mods are closed.
    const quorix::config::ConfigSchema& get_mod_config_schema(const std::string& mod_id) const;
    // The mod's option store, shared: it stays valid after the mods are closed. Null for no such mod.
    std::shared_ptr<quorix::config::Config> get_mod_config(const std::string& mod_id);
    const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id) const;
    std::string get_mod_id_from_path(const std::filesystem::path& path) const;
    std::vector<ModDetails> get_all_mod_details(const std::string& mod_game_id) const;
    std::size_t count_custom_game_mode_mods(const std::string& mod_game_id, bool all) const;

    // Blocked mods: the program supplies no entries; tests and future lists add them here.
    void set_blocked_mod(const std::string& mod_id, int reason, const quorix::Version& version);

    // The loaded game: set by mod loading at game start.
    std::size_t loaded_game_index() const { return loaded_game_index_; }
    void set_loaded_game_index(std::size_t game_index) { loaded_game_index_ = game_index; }
    std::unordered_map<std::string, std::size_t>& loaded_mods_by_id() { return loaded_mods_by_id_; }
    const std::vector<std::size_t>& code_mods() const { return code_mods_; }

private:
    friend void queue_code_mod(ModContext& context, ModHandle& mod);

    struct BlockEntry {
        int reason = 0;
        quorix::Version version;
    };

    void add_opened_mod(ModManifest&& manifest, quorix::config::Config&& config,
                        std::vector<std::size_t>&& game_indices, std::vector<ModContentTypeId>&& content_type_ids,
                        std::vector<std::uint8_t>&& thumbnail);
    void rebuild_order_lookup();
    std::size_t game_index_of(const std::string& mod_game_id) const; // kNoIndex when not registered
    bool matches_game(const ModHandle& mod, const std::string& mod_game_id) const;
    // The depth-first walk of required dependencies from `root`, filling `into`. With
    // `run_callbacks`, on_enabled runs for each newly entered opened dependency.
    void add_dependencies(const std::string& root, std::unordered_set<std::string>& into, bool run_callbacks);
    ModDetails details_of(const ModHandle& mod) const;
    const ModHandle* find_mod(const std::string& mod_id) const;
    // The mod list as it is to be written: the file's unknown ids kept in their places.
    std::vector<std::string> order_ids_for_writing() const;

    std::vector<ModContentType> content_types_;
    std::unordered_map<std::string, ModContainerType> container_types_;
    std::unordered_map<std::string, std::size_t> mod_game_ids_;
    std::vector<std::string> mod_game_id_order_; // registration order of mod_game_ids_
    std::unordered_map<std::string, std::span<const std::uint8_t>> memory_mods_;
    std::vector<ModHandle> opened_mods_;
    std::unordered_map<std::string, std::size_t> mod_ids_;
    std::unordered_map<std::string, std::size_t> mod_paths_; // keyed by the path's native text
    std::vector<std::size_t> mod_order_;
    std::vector<std::size_t> mod_order_lookup_;
    mutable std::mutex mod_mutex_;
    std::unordered_set<std::string> opened_mod_ids_;
    std::unordered_set<std::string> enabled_mods_;
    std::unordered_set<std::string> auto_enabled_mods_;
    std::unordered_map<std::string, BlockEntry> blocked_mods_;
    std::unordered_map<std::string, std::size_t> loaded_mods_by_id_;
    // Ids the mod list file named that no opened mod has: written back so that a mod that failed
    // to open this run keeps its place and enabled state.
    std::vector<std::string> listed_order_;
    std::unordered_set<std::string> listed_enabled_;
    std::unique_ptr<ConfigSaveQueue> config_save_queue_;
    std::chrono::nanoseconds quiet_period_;
    ModListWriter write_list_;
    std::filesystem::path mod_list_config_path_;
    std::filesystem::path mod_config_folder_;
    mutable std::mutex config_mutex_;
    std::vector<std::size_t> code_mods_;
    std::unordered_map<HookKey, std::size_t, HookKeyHash> hook_slots_;
    std::vector<bool> mod_hooked_slots_;
    std::unordered_map<NativeFunction, ReplacedFunction> replaced_functions_;
    std::vector<N64Quorix::NativeTrampoline> trampolines_;
    std::unique_ptr<ModCodeHandle> live_code_handle_; // regenerated game functions
    std::unique_ptr<ModCodeHandle> hook_code_handle_; // regenerated patch functions
    std::vector<RedirectedFunction> redirected_functions_;
    // Guest addresses that functions of fixed-address mod sections took over in the lookup.
    struct FixedClaim {
        std::string mod_id;
        NativeFunction hidden; // the lookup's entry before, put back by unload_mods; may be null
    };
    std::unordered_map<std::uint32_t, FixedClaim> fixed_claims_;
    quorix::config::ConfigSchema empty_schema_;
    std::vector<std::uint8_t> empty_bytes_;
    std::size_t num_events_ = 0;
    ModContentTypeId code_content_type_ = 0;
    ModContentTypeId rom_patch_content_type_ = 0;
    std::size_t loaded_game_index_ = kNoIndex;
    std::string latest_game_mode_;
    std::thread config_save_thread_; // last: it starts once everything above exists
};

} // namespace quorix::mods
