// Loading mods at game start: selection, the ROM patch, dependency checks, symbols and sections,
// code handles, linking, the hooked game functions, and undoing all of it.
#include "quorix/mods/mod_context.h"

#include "quorix/exports.h"
#include "quorix/game_registry.h"
#include "quorix/mods/bps.h"
#include "quorix/mods/facades.h"
#include "quorix/mods/mod_events.h"
#include "quorix/mods/mod_file_handle.h"
#include "quorix/mods/mod_hooks.h"
#include "quorix/paths.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"

#include "guestos/errors.h"
#include "guestos/guest_memory.h"
#include "n64quorix/code_context.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quorix::mods {
namespace {

// Turns the enabled mods into running code in stages, each completed for the whole selection
// before the next: open the mods, patch the ROM, check dependencies, place sections in guest
// memory, build code handles, link, and translate hooked game functions again. Later stages rely
// on this order, because imports look into other mods' handles and the event and hook tables can
// be sized only when all symbols are read. A stage collects the errors of all its mods, then one
// failure path undoes the load. Native game functions are redirected by overwriting their first
// bytes, so unloading writes those bytes back before it frees what the jumps lead to.
constexpr std::uint8_t reloc_mips_32 = 2;
constexpr std::uint64_t section_gap = 1024;
constexpr std::uint64_t guest_memory_end = 0xA0000000ull; // the 512 MiB mark as a guest address

bool ends_with(const std::string& text, const std::string& end) {
    // The length test comes first, as the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The three version numbers compared; the suffix takes no part.
bool older_than(const quorix::Version& found, const quorix::Version& required) {
    // The first number that differs decides: 1.9.5 is older than 1.10.0 because 9 < 10, and the 5
    // is never looked at. Equal versions are not older.
    if (found.major != required.major) {
        return found.major < required.major;
    }
    if (found.minor != required.minor) {
        return found.minor < required.minor;
    }
    return found.patch < required.patch;
}

std::string version_numbers(const quorix::Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// A byte count as the user reads it: 6352 is "6,352".
std::string grouped(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains. For "6352" that is i = 1 with
        // three digits left; the test on i keeps "635" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string hex32(std::uint64_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The guest range [start, end) of a section as the user reads it, the last byte inclusive.
std::string guest_range(std::uint64_t start, std::uint64_t end) {
    // An empty range shows its start alone, since end - 1 would lie below it.
    return end > start ? hex32(start) + "-" + hex32(end - 1) : hex32(start);
}

} // namespace

// --- Dependencies ----------------------------------------------------------------------------

void ModContext::check_dependencies(ModHandle& mod, std::vector<DependencyProblem>& problems) {
    problems.clear();
    // A mod with any dependency, even an optional one, loses the ability to be switched on or off
    // while running.
    if (!mod.manifest.dependencies.empty()) {
        mod.runtime_toggleable = false;
    }
    for (const ModDependency& dependency : mod.manifest.dependencies) {
        // Neither presence nor version of an optional dependency is tested here. Imports from an
        // absent one are bound to unmet_dependency_handler during linking.
        if (dependency.optional) {
            continue;
        }
        // The map must already hold the whole selection, or a dependency later in the order would
        // be reported missing. load_mods fills it completely before the first check.
        const auto found = loaded_mods_by_id_.find(dependency.id);
        if (found == loaded_mods_by_id_.end()) {
            problems.push_back({ModLoadError::MissingDependency, dependency.id});
            continue;
        }
        ModHandle& other = opened_mods_[found->second];
        // The mod depended on is fixed for the session too, because another mod now relies on its
        // code.
        other.runtime_toggleable = false;
        // The required version is a minimum, and any newer version passes, a higher major number
        // included.
        if (older_than(other.manifest.version, dependency.version)) {
            problems.push_back({ModLoadError::WrongDependencyVersion,
                                "requires mod \"" + dependency.id + "\" " + version_numbers(dependency.version) +
                                    ", got " + version_numbers(other.manifest.version)});
        }
    }
}

// --- Symbols and sections --------------------------------------------------------------------

CodeModLoadError ModContext::load_mod_symbols(std::uint8_t* rdram, const VromToSectionMap& vrom_to_section,
                                              ModHandle& mod, std::int32_t address, bool rom_available,
                                              std::int32_t& used, std::string& error_param) {
    // Parsing, placement and relocation checks all come before the first write to guest memory. A
    // refusal therefore leaves rdram, `used`, the event count and the hook slots as they were,
    // though names may already have been added to the mod's export and event maps.
    error_param.clear();
    bool syms_found = false;
    bool binary_found = false;
    const std::vector<std::uint8_t> syms = mod.manifest.file_handle->read_file("mod_syms.bin", syms_found);
    const std::vector<std::uint8_t> binary = mod.manifest.file_handle->read_file("mod_binary.bin", binary_found);
    // One file without the other is refused. With neither present, both vectors are empty and the
    // parser decides.
    if (syms_found && !binary_found) {
        return CodeModLoadError::SymbolFileWithoutBinary;
    }
    if (binary_found && !syms_found) {
        return CodeModLoadError::BinaryWithoutSymbolFile;
    }
    N64Quorix::CodeContext& context = *mod.code_context;
    // The reader's own words say what is wrong with the file (a section past the binary, a
    // relocation into no section); without them the code's text stands.
    if (N64Quorix::parse_mod_symbols(syms, binary, vrom_to_section, context, &error_param) != 0) {
        return CodeModLoadError::SymbolFileParseFailed;
    }
    // A hook on a game function may need that function translated again from the ROM image, so
    // hooks are refused early when the image is empty.
    if (!context.hooks.empty() && !rom_available) {
        return CodeModLoadError::HooksUnavailable;
    }
    context.all_reference_sections_relocatable = true;
    context.skip_jal_addend_check = true;
    for (std::size_t index : context.exported_functions) {
        // Out-of-range indices are skipped, and for a repeated name the first function keeps it.
        if (index < context.functions.size()) {
            mod.exports_by_name.try_emplace(context.functions[index].name, index);
        }
    }
    for (std::size_t i = 0; i < context.events.size(); ++i) {
        mod.events_by_name.try_emplace(context.events[i].name, i);
    }
    for (const auto& [name, index] : context.dependency_indices) {
        // "*" stands for the program itself and "." for this mod, as link_mod_code resolves them,
        // so neither needs a manifest entry.
        if (name == "*" || name == ".") {
            continue;
        }
        if (!mod.manifest.dependency_index.contains(name)) {
            return CodeModLoadError::DependencyNotInManifest;
        }
    }

    // Placement, checked in 64 bits against the binary and the end of guest memory first. A
    // fixed-address section is not copied: it names game memory, so it must lie inside one of
    // the game's sections, or the mod would run on whatever happens to be there.
    const auto start = static_cast<std::uint64_t>(static_cast<std::uint32_t>(address));
    // The start went through uint32_t before it was widened. Guest addresses such as 0x80800000
    // are negative as int32_t and would otherwise be sign-extended to 64 bits and fail the
    // comparisons below.
    std::uint64_t current = start;
    std::vector<std::uint64_t> placed(context.sections.size());
    for (std::size_t i = 0; i < context.sections.size(); ++i) {
        const N64Quorix::CodeSection& section = context.sections[i];
        // Added in 64 bits, since two 32-bit sizes can exceed 32 bits together.
        const std::uint64_t length = std::uint64_t{section.size} + section.bss_size;
        if (section.fixed_address) {
            // The size test must stay before the cast, which would cut a larger length down to a
            // small one that might pass.
            if (length > 0xFFFFFFFFull ||
                !quorix::section_table_holds(section.vram, static_cast<std::uint32_t>(length))) {
                error_param = "section " + std::to_string(i) + " is fixed at " +
                              guest_range(section.vram, std::uint64_t{section.vram} + length) +
                              ", which no section of the game holds";
                return CodeModLoadError::SymbolFileParseFailed;
            }
            placed[i] = section.vram;
            continue;
        }
        // Only the stored bytes must lie in the binary; the bss part has none there.
        if (std::uint64_t{section.file_offset} + section.size > binary.size()) {
            error_param = "binary is " + grouped(binary.size()) + " bytes, section " + std::to_string(i) + " needs " +
                          grouped(std::uint64_t{section.file_offset} + section.size);
            return CodeModLoadError::SymbolFileParseFailed;
        }
        const std::uint64_t end = current + length;
        if (current < guestos::rdram_base_vram || end > guest_memory_end) {
            error_param = "the code does not fit below " + hex32(guest_memory_end) + ": section " + std::to_string(i) +
                          " needs " + guest_range(current, end);
            return CodeModLoadError::SymbolFileParseFailed;
        }
        placed[i] = current;
        // The next section starts at a multiple of 16 plus a gap of 1024 bytes. A section at
        // 0x80800000 of 0x123 bytes ends at 0x80800123, rounds up to 0x80800130, and the next one
        // starts at 0x80800530.
        current = ((end + 15) & ~std::uint64_t{15}) + section_gap;
    }
    // Each section was tested without its rounding and gap, but `used` includes them, so the final
    // position is tested as well.
    if (current > guest_memory_end) {
        error_param =
            "the code does not fit below " + hex32(guest_memory_end) + ": it needs " + guest_range(start, current);
        return CodeModLoadError::SymbolFileParseFailed;
    }
    // Relocations are checked before any byte is written.
    for (std::size_t i = 0; i < context.sections.size(); ++i) {
        const N64Quorix::CodeSection& section = context.sections[i];
        for (std::size_t r = 0; r < section.relocs.size(); ++r) {
            const N64Quorix::CodeReloc& reloc = section.relocs[r];
            // Only 32-bit words that point into the mod itself are patched in guest memory. The
            // loop further down must skip at least the same relocations, as it uses target
            // sections and offsets without testing them.
            if (reloc.type != reloc_mips_32 || reloc.reference) {
                continue;
            }
            const std::string which = "relocation " + std::to_string(r) + " of section " + std::to_string(i);
            if (reloc.target_section >= context.sections.size()) {
                error_param = which + " targets section " + std::to_string(reloc.target_section) +
                              ", which the mod does not have";
                return CodeModLoadError::SymbolFileParseFailed;
            }
            // For an address below the section this difference wraps, and the first half of the
            // next test refuses it. The second half requires all four bytes to lie in the stored
            // part, not in the bss.
            const std::uint64_t offset = std::uint64_t{reloc.address} - section.vram;
            if (reloc.address < section.vram || offset + 4 > section.size) {
                error_param = which + " points outside its section";
                return CodeModLoadError::SymbolFileParseFailed;
            }
            if (offset % 4 != 0) {
                error_param = which + " is not on a word boundary";
                return CodeModLoadError::SymbolFileParseFailed;
            }
        }
    }

    mod.section_load_addresses.assign(context.sections.size(), 0);
    for (std::size_t i = 0; i < context.sections.size(); ++i) {
        const N64Quorix::CodeSection& section = context.sections[i];
        // Fixed sections are recorded too, at their own vram, because relocations and function
        // addresses are computed from this table for either kind.
        mod.section_load_addresses[i] = static_cast<std::uint32_t>(placed[i]);
        if (section.fixed_address) {
            continue;
        }
        const auto at = guestos::sign_extend_addr(static_cast<std::uint32_t>(placed[i]));
        // The bytes go through the guest store rather than a memcpy, so that they land where later
        // guest loads expect them.
        for (std::uint32_t b = 0; b < section.size; ++b) {
            guestos::store_u8(rdram, at + b, binary[section.file_offset + b]);
        }
        // The memory may hold earlier contents, so the bss is cleared explicitly.
        guestos::fill_guest(rdram, at + section.size, 0, section.bss_size);
    }
    // A pass of its own, because a word may point into any section: all load addresses must be
    // known, and each word must already be copied.
    for (std::size_t i = 0; i < context.sections.size(); ++i) {
        const N64Quorix::CodeSection& section = context.sections[i];
        for (const N64Quorix::CodeReloc& reloc : section.relocs) {
            if (reloc.type != reloc_mips_32 || reloc.reference || section.fixed_address) {
                continue;
            }
            const N64Quorix::CodeSection& target = context.sections[reloc.target_section];
            // The delta is taken modulo 2^32, so a section can move down as well as up. With a
            // target linked at 0x81000000 and loaded at 0x80800530 it is 0xFF800530, and a word
            // holding 0x81000010 becomes 0x80800540. For a fixed target it is 0.
            const std::uint32_t delta = mod.section_load_addresses[reloc.target_section] - target.vram;
            const auto word = guestos::sign_extend_addr(mod.section_load_addresses[i] + (reloc.address - section.vram));
            guestos::store_u32(rdram, word, guestos::load_u32(rdram, word) + delta);
        }
    }
    // Includes the last rounding and gap, so the next mod can start directly at address + used.
    used = static_cast<std::int32_t>(current - start);
    num_events_ += context.events.size();
    for (const N64Quorix::HookRecord& hook : context.hooks) {
        // Bit 0 of the flags separates a return hook from an entry hook. A new place gets the next
        // free number, and a place already hooked, by this or another mod, keeps its slot. The
        // numbers therefore run from 0 without holes and can index the slot table.
        const HookKey key{hook.original_section_vrom, hook.original_vram, (hook.flags & 1u) != 0};
        hook_slots_.try_emplace(key, hook_slots_.size());
    }
    context.code_bytes = binary;
    return CodeModLoadError::Good;
}

// --- Code ----------------------------------------------------------------------------------

CodeModLoadError ModContext::load_mod_code(ModHandle& mod, std::uint32_t base_event_index, std::string& error_param) {
    N64Quorix::CodeContext& context = *mod.code_context;
    HookSlotMap entry_hooks;
    HookSlotMap return_hooks;
    for (const N64Quorix::ReplacementRecord& replacement : context.replacements) {
        // A hook on a function this mod replaces must run inside the replacement, so its slot is
        // handed to the code handle under the replacement's own function index. Marking the slot
        // tells load_mods not to translate the game's original function for it.
        for (bool at_return : {false, true}) {
            const auto slot =
                hook_slots_.find({replacement.original_section_vrom, replacement.original_vram, at_return});
            if (slot != hook_slots_.end()) {
                (at_return ? return_hooks : entry_hooks)[replacement.func_index] = slot->second;
                if (slot->second < mod_hooked_slots_.size()) {
                    mod_hooked_slots_[slot->second] = true;
                }
            }
        }
    }
    const ModCodeHandleInputs inputs = runtime_code_handle_inputs(base_event_index);
    const std::string file_name = path_text(mod.manifest.package_path.filename());
    if (ends_with(file_name, ".offline.nqm")) {
        // An offline mod's code is already compiled, so hook calls cannot be placed into it any
        // more.
        if (!entry_hooks.empty() || !return_hooks.empty()) {
            return CodeModLoadError::OfflineModFunctionHooked;
        }
        std::filesystem::path library_path = mod.manifest.package_path;
        // Only the last extension changes: "name.offline.nqm" looks for "name.offline.dll" in the
        // same folder.
        library_path.replace_extension(".dll");
        mod.code_handle = std::make_unique<DynamicLibraryCodeHandle>(library_path, context, inputs);
        if (!mod.code_handle->good()) {
            // Export and event lookups take a present handle as usable, so one that failed to
            // build must not stay.
            mod.code_handle.reset();
            error_param = path_text(library_path);
            return CodeModLoadError::OfflineLibraryLoadFailed;
        }
        std::string version_text;
        const CodeModLoadError version = validate_api_version(mod.code_handle->get_api_version(), version_text);
        if (version != CodeModLoadError::Good) {
            error_param = path_text(library_path.filename());
            if (!version_text.empty()) {
                error_param += ":" + version_text;
            }
            return version;
        }
    } else {
        mod.code_handle = std::make_unique<LiveQuorixilerCodeHandle>(context, inputs, entry_hooks, return_hooks,
                                                                     std::vector<std::uint64_t>{}, false);
        if (!mod.code_handle->good()) {
            mod.code_handle.reset();
            error_param.clear();
            return CodeModLoadError::QuorixileFailed;
        }
    }
    // Names left from an earlier load would make each library export look like a duplicate.
    mod.native_exports_by_name.clear();
    for (const NativeLibraryEntry& entry : mod.manifest.native_libraries) {
        const CodeModLoadError e = mod.load_native_library(entry, error_param);
        if (e != CodeModLoadError::Good) {
            return e;
        }
    }
    for (std::size_t i = 0; i < context.functions.size(); ++i) {
        const N64Quorix::CodeFunction& function = context.functions[i];
        // Tested here because the index is used on both the section list and the load address
        // table.
        if (function.section_index >= context.sections.size()) {
            return CodeModLoadError::SymbolFileParseFailed;
        }
        const N64Quorix::CodeSection& section = context.sections[function.section_index];
        // Moves the function with its section: vram 0x81000040 in a section linked at 0x81000000
        // and loaded at 0x80800530 becomes 0x80800570.
        const std::uint32_t address = function.vram - section.vram + mod.section_load_addresses[function.section_index];
        if (section.fixed_address) {
            // A function at a fixed game address takes that address over in the lookup, as a
            // replacement takes a game function over: one mod may claim it. The entry it hides
            // comes back when the mods are unloaded.
            if (const auto claim = fixed_claims_.find(address); claim != fixed_claims_.end()) {
                if (claim->second.mod_id != mod.manifest.id) {
                    error_param = claim->second.mod_id;
                    return CodeModLoadError::ConflictsWithOtherMod;
                }
            } else {
                // The present entry is looked up before add_loaded_function replaces it below. If
                // the same mod claims the address again, the first saved entry is kept, so
                // unloading brings back what was there before the mod.
                fixed_claims_.emplace(address, FixedClaim{mod.manifest.id, quorix::lookup_loaded_function(address)});
            }
        }
        quorix::add_loaded_function(address, native_function(mod.code_handle->get_function_handle(i)));
    }
    return CodeModLoadError::Good;
}

// --- Linking -------------------------------------------------------------------------------

void unmet_dependency_handler(std::uint8_t*, GuestContext*, std::uint64_t value) {
    // The value packs both indices, the mod in the low 32 bits and the import in the high 32.
    // Import 3 of mod 5 arrives as 0x0000000300000005.
    const auto mod_index = static_cast<std::size_t>(value & 0xFFFFFFFFu);
    const auto import_index = static_cast<std::size_t>(value >> 32);
    const std::string name = get_mod_display_name(mod_index);
    const auto [dependency, function] = get_mod_import_info(mod_index, import_index);
    guestos::error_message_box("Fatal error in mod \"" + name + "\": Called function \"" + function +
                               "\" in unmet optional dependency \"" + dependency + "\".\n");
    // There is no result to give the calling code, so the program ends. A mod whose optional
    // dependency is absent can run as long as it does not make such a call.
    GUESTOS_FATAL_EXIT(1);
}

// Runs after all mods have code handles, because imports and events are looked up in other mods
// regardless of load order. An error can leave the mod partly linked, with some game functions
// already redirected; load_mods then unloads everything.
CodeModLoadError ModContext::link_mod_code(ModHandle& mod, std::size_t mod_index, const BasePatchedMap& base_patched,
                                           std::string& error_param) {
    N64Quorix::CodeContext& context = *mod.code_context;
    ModCodeHandle& code = *mod.code_handle;
    if (const CodeModLoadError e = code.resolve_reference_symbols(context, error_param); e != CodeModLoadError::Good) {
        return e;
    }
    const std::vector<std::string>& dependency_names = context.dependencies;
    const auto add_trampoline = [this](N64Quorix::TrampolineTarget target, std::uint64_t value) -> NativeFunction {
        N64Quorix::NativeTrampoline trampoline = N64Quorix::build_trampoline(target, value);
        const NativeFunction entry = trampoline.func;
        // The entry address is read before the move. The trampoline is kept in trampolines_
        // because the mod will call it for as long as it is loaded; unload_mods frees it.
        if (entry != nullptr) {
            trampolines_.push_back(std::move(trampoline));
        }
        return entry;
    };

    for (std::size_t i = 0; i < context.imports.size(); ++i) {
        const N64Quorix::ImportSymbol& import = context.imports[i];
        if (import.dependency_index >= dependency_names.size()) {
            error_param = "Failed to find import dependency while loading code: " + import.name;
            return CodeModLoadError::InternalError;
        }
        const std::string& dep = dependency_names[import.dependency_index];
        NativeFunction function = nullptr;
        if (dep == "*") {
            function = quorix::find_base_export(import.name);
            if (function == nullptr) {
                // Some exports of the program need to know which mod calls. These are wrapped in a
                // trampoline that carries the mod index, and are tried after the plain exports.
                if (const auto with_index = quorix::find_base_export_with_mod_index(import.name)) {
                    function = add_trampoline(reinterpret_cast<N64Quorix::TrampolineTarget>(with_index), mod_index);
                    if (function == nullptr) {
                        error_param = "Failed to build a trampoline";
                        return CodeModLoadError::InternalError;
                    }
                }
            }
        } else if (dep == ".") {
            FunctionRef ref = nullptr;
            function = mod.find_exported_function(import.name, ref) ? native_function(ref) : nullptr;
        } else if (const auto loaded = loaded_mods_by_id_.find(dep); loaded != loaded_mods_by_id_.end()) {
            FunctionRef ref = nullptr;
            function =
                opened_mods_[loaded->second].find_exported_function(import.name, ref) ? native_function(ref) : nullptr;
        } else if (mod.manifest.dependency_index.contains(dep)) {
            function = add_trampoline(&unmet_dependency_handler, (std::uint64_t{i} << 32) | (mod_index & 0xFFFFFFFFu));
            if (function == nullptr) {
                error_param = "Failed to build a trampoline";
                return CodeModLoadError::InternalError;
            }
        } else {
            error_param = "Failed to find import dependency while loading code: " + dep;
            return CodeModLoadError::InternalError;
        }
        // A dependency that is present but lacks the name is an error, even when the manifest
        // calls it optional.
        if (function == nullptr) {
            error_param = dep + ":" + import.name;
            return CodeModLoadError::ImportNotFound;
        }
        code.set_imported_function(i, function);
    }

    for (const N64Quorix::CallbackRecord& callback : context.callbacks) {
        if (callback.dependency_event_index >= context.dependency_events.size() ||
            callback.function_index >= context.functions.size()) {
            error_param = "Failed to register callback";
            return CodeModLoadError::InternalError;
        }
        const NativeFunction function = native_function(code.get_function_handle(callback.function_index));
        const N64Quorix::DependencyEvent& event = context.dependency_events[callback.dependency_event_index];
        const std::string dep =
            event.dependency_index < dependency_names.size() ? dependency_names[event.dependency_index] : std::string();
        std::uint32_t event_index = 0;
        bool found = false;
        if (dep == "*") {
            const std::int64_t base = quorix::find_base_event(event.name);
            // A negative result means no such event. The converted index below is then
            // meaningless, but it is not used, since the found flag is tested first.
            found = base >= 0;
            event_index = static_cast<std::uint32_t>(base);
        } else if (dep == ".") {
            found = mod.find_global_event_index(event.name, event_index);
        } else if (const auto loaded = loaded_mods_by_id_.find(dep); loaded != loaded_mods_by_id_.end()) {
            found = opened_mods_[loaded->second].find_global_event_index(event.name, event_index);
        } else {
            const auto declared = mod.manifest.dependency_index.find(dep);
            if (declared != mod.manifest.dependency_index.end() &&
                mod.manifest.dependencies[declared->second].optional) {
                // The event belongs to an optional mod that is not loaded, so it cannot fire and
                // the callback is dropped without an error.
                continue;
            }
            error_param = "Failed to find callback dependency while loading code: " + dep;
            return CodeModLoadError::InternalError;
        }
        // The index must lie inside the table sized by load_mods after all events were counted.
        if (!found || event_index >= num_event_callback_lists()) {
            error_param = dep + ":" + event.name;
            return CodeModLoadError::CallbackEventNotFound;
        }
        add_event_callback(event_index, mod_index, function);
    }

    for (const N64Quorix::HookRecord& hook : context.hooks) {
        // The key is built the same way as in load_mod_symbols, where the slot was created, so a
        // change to one must be made in both.
        const auto slot = hook_slots_.find({hook.original_section_vrom, hook.original_vram, (hook.flags & 1u) != 0});
        if (slot == hook_slots_.end() || slot->second >= num_hook_slots()) {
            error_param = "Failed to register hook";
            return CodeModLoadError::InternalError;
        }
        add_hook_callback(slot->second, mod_index, native_function(code.get_function_handle(hook.func_index)));
    }

    for (std::size_t j = 0; j < context.sections.size(); ++j) {
        code.set_local_section_address(j, static_cast<std::int32_t>(mod.section_load_addresses[j]));
    }

    for (const N64Quorix::ReplacementRecord& replacement : context.replacements) {
        const NativeFunction target =
            quorix::get_function_by_vrom(replacement.original_section_vrom, replacement.original_vram);
        const std::string place = function_place_text(replacement.original_section_vrom, replacement.original_vram);
        if (target == nullptr) {
            error_param = place;
            return CodeModLoadError::ReplacedFunctionNotFound;
        }
        // A function already patched by the program can be replaced only when bit 0 of the
        // replacement's flags is set.
        if ((replacement.flags & 1u) == 0 && base_patched.contains(target)) {
            error_param = place;
            return CodeModLoadError::ReplacesBasePatchedFunction;
        }
        // Two replacements of one function cannot coexist: the second would save the first one's
        // jump as if it were the original bytes. A mod that replaces the same function twice is
        // refused here too, with its own id as the parameter.
        if (const auto other = replaced_functions_.find(target); other != replaced_functions_.end()) {
            error_param = other->second.mod_id;
            return CodeModLoadError::ConflictsWithOtherMod;
        }
        // Another mod may have claimed the same address through a fixed section, which replaces
        // the lookup entry instead of the native code.
        if (const auto claim = fixed_claims_.find(replacement.original_vram);
            claim != fixed_claims_.end() && claim->second.mod_id != mod.manifest.id) {
            error_param = claim->second.mod_id;
            return CodeModLoadError::ConflictsWithOtherMod;
        }
        const NativeFunction function = native_function(code.get_function_handle(replacement.func_index));
        if (function == nullptr) {
            error_param = place;
            return CodeModLoadError::ReplacementFunctionNotFound;
        }
        ReplacedFunction saved;
        saved.mod_id = mod.manifest.id;
        // The original bytes must be copied before the jump is written over them, as unload_mods
        // has no other source for them. Overwriting the function itself also catches native
        // callers that do not go through a lookup.
        std::memcpy(saved.saved.data(), reinterpret_cast<const void*>(target), saved.saved.size());
        const auto jump = platform::absolute_jump(reinterpret_cast<const void*>(function));
        if (!platform::write_code(reinterpret_cast<void*>(target), jump.data(), jump.size())) {
            error_param = place;
            return CodeModLoadError::InternalError;
        }
        // Recorded after the write succeeded, so unloading restores only functions that carry a
        // jump.
        replaced_functions_.emplace(target, std::move(saved));
    }
    return CodeModLoadError::Good;
}

// --- Hooked game functions -------------------------------------------------------------------

std::vector<ModLoadErrorDetails> ModContext::regenerate_hooked_functions(const std::vector<GameHookRequest>& requests,
                                                                         const VromToSectionMap& vrom_to_section,
                                                                         const BasePatchedMap& base_patched,
                                                                         std::span<const std::uint8_t> rom) {
    // Works in up to two passes: hooked game functions are translated from the game's ROM, and
    // hooks on functions the program has patched are turned into requests against the patch image.
    // The parameterless InternalError stands for failures that have no single function to name.
    const std::vector<ModLoadErrorDetails> internal_error = {
        {"", ModLoadError::CodeLoadFailed, code_mod_load_error_text(CodeModLoadError::InternalError)}};
    RegenerationPlan plan;
    if (std::vector<ModLoadErrorDetails> errors = plan_game_hooks(requests, vrom_to_section, base_patched, plan);
        !errors.empty()) {
        return errors;
    }
    // The plan is empty when all requests were deferred, and no handle is built for it.
    if (!plan.functions.empty()) {
        live_code_handle_ = regenerate_functions(plan, rom, redirected_functions_);
        if (!live_code_handle_) {
            return internal_error;
        }
    }
    if (plan.deferred_hooks.empty()) {
        return {};
    }
    std::vector<GameHookRequest> patch_requests;
    for (const DeferredHook& d : plan.deferred_hooks) {
        const auto section = static_cast<std::uint16_t>(d.patch_section);
        const FunctionTableEntry* record = quorix::get_patch_function_entry(section, d.patch_function);
        if (record == nullptr) {
            return internal_error;
        }
        const std::uint32_t offset = record->offset;
        // The request is expressed in the patch's own addresses: the hooked function is the patch
        // section's RAM address plus its offset. The hook slot number stays the same, so the same
        // callbacks run.
        patch_requests.push_back({quorix::get_patch_section_rom_addr(section),
                                  quorix::get_patch_section_ram_addr(section) + offset, d.at_return, d.hook_slot});
    }
    // The requests arrive in the order of the game's addresses, which need not be the order in the
    // patch, and plan_patch_hooks expects them sorted.
    std::sort(patch_requests.begin(), patch_requests.end(), [](const GameHookRequest& a, const GameHookRequest& b) {
        return a.section_rom != b.section_rom ? a.section_rom < b.section_rom : a.vram < b.vram;
    });
    RegenerationPlan patch_plan;
    const VromToSectionMap patch_map = quorix::get_patch_vrom_to_section_map();
    if (std::vector<ModLoadErrorDetails> errors = plan_patch_hooks(patch_requests, patch_map, patch_plan);
        !errors.empty()) {
        return errors;
    }
    const auto [patch_data, patch_size] = quorix::get_patch_data();
    // Both passes append to the same list, so one call to restore_redirected_functions undoes them
    // together.
    hook_code_handle_ = regenerate_functions(patch_plan, {patch_data, patch_size}, redirected_functions_);
    if (!hook_code_handle_) {
        return internal_error;
    }
    return {};
}

// --- The whole load --------------------------------------------------------------------------

std::vector<ModLoadErrorDetails> ModContext::load_mods(const quorix::GameEntry& game, const std::string& game_mode,
                                                       std::uint8_t* rdram, std::int32_t code_start,
                                                       std::int32_t& used) {
    // A load in place keeps its code, heap and tables: nothing is changed.
    if (loaded_game_index_ != kNoIndex || !replaced_functions_.empty()) {
        // Returned directly rather than through the failure path, which would unload the mods that
        // are running.
        std::printf("Mods already loaded!\n");
        return {{game.mod_game_id, ModLoadError::CodeLoadFailed, "Mods already loaded!"}};
    }
    used = 0;
    num_events_ = quorix::num_base_events();
    code_mods_.clear();

    std::vector<std::uint8_t> converted;
    std::span<const std::uint8_t> rom = quorix::get_rom();
    if (game.flag) {
        // When the flag is set without a converter, the image stays empty, and mods with hooks are
        // refused later. `converted` must outlive `rom`, which is only a view of it.
        if (game.decompress_rom) {
            converted = game.decompress_rom(std::vector<std::uint8_t>(rom.begin(), rom.end()));
        }
        rom = converted;
    }
    const BasePatchedMap base_patched = quorix::get_base_patched_functions();
    const auto game_it = mod_game_ids_.find(game.mod_game_id);
    if (game_it == mod_game_ids_.end()) {
        return {{game.mod_game_id, ModLoadError::InvalidGame, ""}};
    }
    const std::size_t game_index = game_it->second;

    // The stored ROM before a patch, put back on any failure after the patch.
    std::vector<std::uint8_t> unpatched;
    bool patched = false;
    const auto fail = [&](std::vector<ModLoadErrorDetails> errors) {
        // Native code is restored first, then the ROM. The saved image is moved out, so this must
        // run at most once, and each use returns right away.
        unload_mods();
        used = 0;
        if (patched) {
            quorix::set_rom_contents(std::move(unpatched));
        }
        return errors;
    };

    std::vector<ModLoadErrorDetails> errors;
    std::vector<std::size_t> selection;
    for (std::size_t index = 0; index < opened_mods_.size(); ++index) {
        ModHandle& mod = opened_mods_[index];
        const std::string& id = mod.manifest.id;
        // A mod takes part when it is for this game and enabled by the user or automatically. One
        // that defines a game mode also needs its id to be the chosen mode.
        if (!mod.is_for_game(game_index) || (!enabled_mods_.contains(id) && !auto_enabled_mods_.contains(id)) ||
            (mod.manifest.custom_gamemode && id != game_mode)) {
            continue;
        }
        selection.push_back(index);
        loaded_mods_by_id_.try_emplace(id, index);
        std::printf("Loading mod %s\n", id.c_str());
        std::string param;
        const ModLoadError e = load_mod(mod, param);
        if (e != ModLoadError::Good) {
            // The loop goes on after a failure, so that the user gets the problems of all selected
            // mods at once. The later stages do the same.
            errors.push_back({id, e, param});
        }
    }
    if (!errors.empty()) {
        return fail(std::move(errors));
    }

    const ModHandle* patch_mod = nullptr;
    for (std::size_t index : selection) {
        const ModHandle& mod = opened_mods_[index];
        if (std::find(mod.content_type_ids.begin(), mod.content_type_ids.end(), rom_patch_content_type_) ==
            mod.content_type_ids.end()) {
            continue;
        }
        if (patch_mod == nullptr) {
            patch_mod = &mod;
        } else {
            // One ROM patch at most can apply. The first in load order is kept as the reference,
            // and each further one is reported against it.
            errors.push_back({mod.manifest.id, ModLoadError::RomPatchConflict,
                              "conflicts with " + patch_mod->manifest.display_name});
        }
    }
    if (!errors.empty()) {
        return fail(std::move(errors));
    }
    if (patch_mod != nullptr) {
        bool found = false;
        const std::vector<std::uint8_t> patch = patch_mod->manifest.file_handle->read_file("patch.bps", found);
        if (!found) {
            return fail({{patch_mod->manifest.id, ModLoadError::InvalidRomPatch, "Internal error"}});
        }
        const std::span<const std::uint8_t> stored = quorix::get_rom();
        std::vector<std::uint8_t> output;
        // The patch applies to the ROM as stored, not to the converted image, because its size and
        // checksum are tested against these bytes.
        if (apply_bps_patch(stored.data(), stored.size(), patch.data(), patch.size(), output) != BpsResult::Success) {
            return fail({{patch_mod->manifest.id, ModLoadError::InvalidRomPatch, ""}});
        }
        // `stored` is a view of the ROM that is about to be replaced, so its bytes are copied out
        // first, both to be restored on failure and to serve the hooks below.
        unpatched.assign(stored.begin(), stored.end());
        if (!game.flag) {
            // Hooked functions are translated from the unpatched image. With the flag set, `rom`
            // already views the converted copy, which the replacement does not touch.
            rom = unpatched; // the stored bytes go with set_rom_contents
        }
        quorix::set_rom_contents(std::move(output));
        patched = true;
    }

    for (std::size_t index : selection) {
        std::vector<DependencyProblem> problems;
        check_dependencies(opened_mods_[index], problems);
        for (DependencyProblem& p : problems) {
            errors.push_back({opened_mods_[index].manifest.id, p.error, std::move(p.error_param)});
        }
    }
    if (!errors.empty()) {
        return fail(std::move(errors));
    }

    const VromToSectionMap& vrom_to_section = quorix::get_vrom_to_section_map();
    std::vector<std::uint32_t> base_event_indices(opened_mods_.size(), 0);
    std::int64_t address = code_start;
    for (std::size_t index : code_mods_) {
        ModHandle& mod = opened_mods_[index];
        // Read before load_mod_symbols adds this mod's events. With 10 events in the program and 3
        // in the first mod, the bases are 10 and 13.
        base_event_indices[index] = static_cast<std::uint32_t>(num_events_);
        std::int32_t mod_used = 0;
        std::string detail;
        const CodeModLoadError e = load_mod_symbols(rdram, vrom_to_section, mod, static_cast<std::int32_t>(address),
                                                    !rom.empty(), mod_used, detail);
        if (e == CodeModLoadError::Good) {
            // A refused mod takes no space, and the following ones are still checked from the same
            // address so that their errors show as well.
            used += mod_used;
            address += mod_used;
        } else {
            // The detail of a refused placement or relocation is the whole reason; a code's own
            // text alone would call a short binary a symbol file that did not parse.
            errors.push_back(
                {mod.manifest.id, ModLoadError::CodeLoadFailed, detail.empty() ? code_mod_load_error_text(e) : detail});
        }
    }
    if (!errors.empty()) {
        return fail(std::move(errors));
    }

    // All symbols have been read, so the totals are final. Linking compares event and slot numbers
    // with these sizes.
    resize_event_callbacks(num_events_);
    resize_hook_slots(hook_slots_.size());
    // load_mod_code sets an entry for each slot it builds into a mod's replacement; the rest are
    // served by regenerated game functions.
    mod_hooked_slots_.assign(hook_slots_.size(), false);

    const auto code_error = [](CodeModLoadError e, const std::string& detail) {
        return detail.empty() ? code_mod_load_error_text(e) : code_mod_load_error_text(e) + ":" + detail;
    };
    for (std::size_t index : code_mods_) {
        ModHandle& mod = opened_mods_[index];
        std::string detail;
        const CodeModLoadError e = load_mod_code(mod, base_event_indices[index], detail);
        if (e != CodeModLoadError::Good) {
            errors.push_back({mod.manifest.id, ModLoadError::CodeLoadFailed, code_error(e, detail)});
        }
    }
    if (!errors.empty()) {
        return fail(std::move(errors));
    }
    for (std::size_t index : code_mods_) {
        ModHandle& mod = opened_mods_[index];
        std::string detail;
        const CodeModLoadError e = link_mod_code(mod, index, base_patched, detail);
        if (e != CodeModLoadError::Good) {
            errors.push_back({mod.manifest.id, ModLoadError::CodeLoadFailed, code_error(e, detail)});
        }
    }
    if (!errors.empty()) {
        return fail(std::move(errors));
    }

    std::vector<GameHookRequest> requests;
    for (const auto& [key, slot] : hook_slots_) {
        // Must come before sort_hook_callbacks, which orders entry and return slots in opposite
        // directions.
        set_hook_slot_runs_at_return(slot, key.at_return);
        if (!mod_hooked_slots_[slot]) {
            requests.push_back({key.section_rom, key.vram, key.at_return, slot});
        }
    }
    if (!requests.empty()) {
        // plan_game_hooks expects requests grouped by section and ascending within it. An entry
        // and a return hook on one function compare equal and may come in either order.
        std::sort(requests.begin(), requests.end(), [](const GameHookRequest& a, const GameHookRequest& b) {
            return a.section_rom != b.section_rom ? a.section_rom < b.section_rom : a.vram < b.vram;
        });
        errors = regenerate_hooked_functions(requests, vrom_to_section, base_patched, rom);
        if (!errors.empty()) {
            return fail(std::move(errors));
        }
    }

    // Linking added the callbacks mod by mod; sorting puts them in the order of the mods'
    // positions before the game can fire them.
    sort_event_callbacks(*this);
    sort_hook_callbacks(*this);
    // Set last, so it marks a completed load and makes a second load_mods call refuse.
    loaded_game_index_ = game_index;
    return {};
}

// Also serves as cleanup for a load that failed at any stage, so each table may be empty or partly
// filled. The ROM contents are not restored here; load_mods does that on failure.
void ModContext::unload_mods() {
    // Code first: no game function may jump into code that goes below.
    for (auto& [native, replaced] : replaced_functions_) {
        platform::write_code(reinterpret_cast<void*>(native), replaced.saved.data(), replaced.saved.size());
    }
    restore_redirected_functions(redirected_functions_);
    replaced_functions_.clear();
    for (const auto& [vram, claim] : fixed_claims_) {
        // Puts back the entry that was in the lookup before the first claim on this address.
        quorix::add_loaded_function(vram, claim.hidden);
    }
    fixed_claims_.clear();
    loaded_mods_by_id_.clear();
    hook_slots_.clear();
    mod_hooked_slots_.clear();
    // The redirected game functions are restored by now, so they no longer lead into mod code that
    // calls these trampolines.
    for (N64Quorix::NativeTrampoline& trampoline : trampolines_) {
        N64Quorix::free_trampoline(trampoline);
    }
    trampolines_.clear();
    reset_event_callbacks();
    reset_hook_slots();
    num_events_ = quorix::num_base_events();
    // Together with the emptied replacement table, this lets load_mods run again.
    loaded_game_index_ = kNoIndex;
}

} // namespace quorix::mods
