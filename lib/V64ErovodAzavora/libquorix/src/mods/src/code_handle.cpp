// Native mod libraries, the offline code handle, reference symbols, and the library and lookup
// operations of an opened mod.
#include "quorix/mods/code_handle.h"

#include "quorix/config/file_names.h"
#include "quorix/mods/mod_context.h"
#include "quorix/mods/mod_events.h"
#include "quorix/paths.h"
#include "quorix/sections.h"

#include "guestos/errors.h"
#include "n64quorix/code_context.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace quorix::mods {
namespace {

// Binds a mod's native code, prebuilt as a shared library, to the running program. Opening the
// library, finding its functions and variables and writing the program's addresses into those
// variables happen in the handle's constructor, and a failure there turns good() false, which the
// later setters test. Calls from the mod into game functions go through an array whose slots are
// numbered by walking the relocations in order, so counting and filling must use the same test.
// The operations of an opened mod then add its extra native libraries and answer name lookups for
// other mods that link against it.
constexpr std::uint8_t reloc_mips_26 = 4;

std::uint32_t status_read_u32(GuestContext* ctx) {
    return static_cast<std::uint32_t>(::cop0_status_read(ctx));
}

} // namespace

// Of these inputs the base event index alone differs between mods. The section address table is
// passed as the program's own array, not a copy, so code reading through the pointer sees later
// changes to it.
ModCodeHandleInputs runtime_code_handle_inputs(std::uint32_t base_event_index) {
    ModCodeHandleInputs inputs;
    inputs.base_event_index = base_event_index;
    inputs.quorix_trigger_event = &::quorix_trigger_event;
    inputs.get_function = &::get_function;
    inputs.cop0_status_write = &::cop0_status_write;
    inputs.cop0_status_read = &status_read_u32;
    inputs.switch_error = &::switch_error;
    inputs.do_break = &::do_break;
    inputs.section_addresses = reinterpret_cast<std::int32_t*>(quorix::section_addresses);
    return inputs;
}

// Both numbers are hexadecimal although the section has no prefix: section 18 with offset 0x1A4
// reads "section: 12 func offset: 0x1a4".
std::string reference_symbol_error(std::uint16_t section, std::uint32_t offset) {
    char text[64];
    std::snprintf(text, sizeof(text), "section: %x func offset: 0x%x", static_cast<unsigned>(section),
                  static_cast<unsigned>(offset));
    return text;
}

// Selects the jumps into game functions. Event and import targets are left out because they take
// no slot of reference_symbol_funcs. The slot count and the slot order both depend on this test,
// so a change here changes the array layout that a prebuilt library must match.
bool is_counted_reference(std::uint8_t type, bool reference, std::uint16_t target_section) {
    return type == reloc_mips_26 && reference && target_section != N64Quorix::EVENT_SECTION &&
           target_section != N64Quorix::IMPORT_SECTION;
}

// Counts relocations, not distinct targets: two calls to the same game function take two slots.
std::size_t count_reference_symbols(const N64Quorix::CodeContext& context) {
    std::size_t count = 0;
    for (const N64Quorix::CodeSection& section : context.sections) {
        for (const N64Quorix::CodeReloc& reloc : section.relocs) {
            count += is_counted_reference(reloc.type, reloc.reference, reloc.target_section) ? 1 : 0;
        }
    }
    return count;
}

// --- DynamicLibrary ------------------------------------------------------------------------

DynamicLibrary::DynamicLibrary(const std::filesystem::path& path) {
    // With an error code, a path that cannot be made absolute is logged and leaves the library
    // unopened instead of throwing.
    std::error_code ec;
    path_ = std::filesystem::absolute(path, ec);
    if (ec) {
        std::fprintf(stderr, "[mods] native library %s: the path cannot be made absolute: %s\n",
                     path_text(path).c_str(), ec.message().c_str());
        path_ = path;
        return;
    }
    // Its initialisers run inside the loader call: say which file runs before it does.
    std::printf("[mods] loading native library %s\n", path_text(path_).c_str());
    std::string error;
    module_ = platform::open_shared_library(path_, error);
    if (module_ == nullptr) {
        std::fprintf(stderr, "[mods] native library %s did not load: %s\n", path_text(path_).c_str(), error.c_str());
        return;
    }
    std::size_t size = 0;
    const void* version = find("quorix_api_version", size);
    // A version variable that is missing or smaller than four bytes is not read, and api_version_
    // keeps its initial value.
    if (version != nullptr && size >= sizeof(std::int32_t)) {
        std::memcpy(&api_version_, version, sizeof(std::int32_t));
    }
}

DynamicLibrary::~DynamicLibrary() {
    platform::close_shared_library(module_);
}

void* DynamicLibrary::find(const char* name, std::size_t& size) const {
    return platform::find_own_symbol(module_, name, size);
}

void* DynamicLibrary::find(const std::string& name) const {
    std::size_t size = 0;
    return find(name.c_str(), size);
}

// --- DynamicLibraryCodeHandle ----------------------------------------------------------------

DynamicLibraryCodeHandle::DynamicLibraryCodeHandle(const std::filesystem::path& path,
                                                   const N64Quorix::CodeContext& context,
                                                   const ModCodeHandleInputs& inputs)
    : is_good_(true), library_(std::make_unique<DynamicLibrary>(path)) {
    if (!library_->loaded()) {
        is_good_ = false;
        return;
    }
    // Filled with nulls first, so that functions after a failed lookup read as null from
    // get_function_handle.
    functions_.assign(context.functions.size(), nullptr);
    for (std::size_t i = 0; i < context.functions.size(); ++i) {
        const std::string& name = context.functions[i].name;
        // An unnamed function is looked up by its position in the context: number 7 must be
        // exported as "mod_func_7".
        const std::string export_name = name.empty() ? "mod_func_" + std::to_string(i) : name;
        functions_[i] = reinterpret_cast<NativeFunction>(library_->find(export_name));
        if (functions_[i] == nullptr) {
            std::fprintf(stderr, "[mods] %s: no function %s\n", path_text(library_->path()).c_str(),
                         export_name.c_str());
            is_good_ = false;
            // The first missing function ends this search, but the variables below are still
            // looked up, so the log names those missing as well.
            break;
        }
    }

    // These counts size the arrays checked below and later bound the setters, so they must be set
    // before the lookups.
    num_imports_ = context.imports.size();
    num_references_ = count_reference_symbols(context);
    num_sections_ = context.sections.size();
    // Each variable with the bytes the program writes into it.
    const auto look_up = [this](const char* name, std::size_t needed) -> void* {
        // The size is compared because the program writes through the address later: three imports
        // need 24 bytes with 8-byte pointers. A needed size of 0 skips that comparison, yet the
        // variable itself must still exist, even in a mod without imports.
        std::size_t size = 0;
        void* address = library_->find(name, size);
        if (address == nullptr) {
            std::fprintf(stderr, "[mods] %s: no variable %s of its own\n", path_text(library_->path()).c_str(), name);
            is_good_ = false;
        } else if (needed > 0 && size < needed) {
            std::fprintf(stderr, "[mods] %s: %s holds %zu bytes, %zu are needed\n", path_text(library_->path()).c_str(),
                         name, size, needed);
            is_good_ = false;
        }
        return address;
    };
    constexpr std::size_t pointer = sizeof(void*);
    imported_funcs_ = static_cast<NativeFunction*>(look_up("imported_funcs", num_imports_ * pointer));
    reference_symbol_funcs_ =
        static_cast<NativeFunction*>(look_up("reference_symbol_funcs", num_references_ * pointer));
    base_event_index_ = static_cast<std::uint32_t*>(look_up("base_event_index", sizeof(std::uint32_t)));
    quorix_trigger_event_ = static_cast<void**>(look_up("quorix_trigger_event", pointer));
    get_function_ = static_cast<void**>(look_up("get_function", pointer));
    cop0_status_write_ = static_cast<void**>(look_up("cop0_status_write", pointer));
    cop0_status_read_ = static_cast<void**>(look_up("cop0_status_read", pointer));
    switch_error_ = static_cast<void**>(look_up("switch_error", pointer));
    do_break_ = static_cast<void**>(look_up("do_break", pointer));
    reference_section_addresses_ = static_cast<std::int32_t**>(look_up("reference_section_addresses", pointer));
    section_addresses_ = static_cast<std::int32_t*>(look_up("section_addresses", num_sections_ * sizeof(std::int32_t)));
    // Nothing is written until all lookups have passed, since after a failure any of these
    // pointers may be null or its variable too small.
    if (!is_good_) {
        return;
    }
    *base_event_index_ = inputs.base_event_index;
    *quorix_trigger_event_ = reinterpret_cast<void*>(inputs.quorix_trigger_event);
    *get_function_ = reinterpret_cast<void*>(inputs.get_function);
    *cop0_status_write_ = reinterpret_cast<void*>(inputs.cop0_status_write);
    *cop0_status_read_ = reinterpret_cast<void*>(inputs.cop0_status_read);
    *switch_error_ = reinterpret_cast<void*>(inputs.switch_error);
    *do_break_ = reinterpret_cast<void*>(inputs.do_break);
    *reference_section_addresses_ = inputs.section_addresses;
}

DynamicLibraryCodeHandle::~DynamicLibraryCodeHandle() {
    // The function pointers lead into the library, so they are dropped before it is closed.
    functions_.clear();
    library_.reset();
}

bool DynamicLibraryCodeHandle::good() {
    return library_ && library_->loaded() && is_good_;
}

std::int32_t DynamicLibraryCodeHandle::get_api_version() {
    return library_->api_version();
}

void DynamicLibraryCodeHandle::set_imported_function(std::size_t import_index, FunctionRef function) {
    if (good() && import_index < num_imports_) {
        imported_funcs_[import_index] = native_function(function);
    }
}

CodeModLoadError DynamicLibraryCodeHandle::resolve_reference_symbols(const N64Quorix::CodeContext& context,
                                                                     std::string& error_param) {
    // Counts filled slots, not relocations: a counted one, an uncounted one and another counted
    // one fill slots 0 and 1. The context must therefore list its relocations in the same order as
    // when the library was built.
    std::size_t next = 0;
    for (const N64Quorix::CodeSection& section : context.sections) {
        for (const N64Quorix::CodeReloc& reloc : section.relocs) {
            if (!is_counted_reference(reloc.type, reloc.reference, reloc.target_section)) {
                continue;
            }
            const NativeFunction target =
                quorix::get_function_by_section_offset(reloc.target_section, reloc.target_offset);
            if (target == nullptr) {
                // Slots filled before the failure keep their values; the caller is expected to
                // give up the load on this error.
                error_param = reference_symbol_error(reloc.target_section, reloc.target_offset);
                return CodeModLoadError::ReferenceSymbolNotFound;
            }
            // The array was sized from the context the handle was built with.
            if (next >= num_references_ || !good()) {
                error_param = "reference_symbol_funcs";
                return CodeModLoadError::InternalError;
            }
            reference_symbol_funcs_[next++] = target;
        }
    }
    return CodeModLoadError::Good;
}

std::uint32_t DynamicLibraryCodeHandle::get_base_event_index() {
    // A handle that failed to build may have no variable to read, so it reports 0.
    return good() ? *base_event_index_ : 0;
}

void DynamicLibraryCodeHandle::set_local_section_address(std::size_t section_index, std::int32_t address) {
    if (good() && section_index < num_sections_) {
        section_addresses_[section_index] = address;
    }
}

FunctionRef DynamicLibraryCodeHandle::get_function_handle(std::size_t function_index) {
    // An index past the end gives null, and so does a function whose lookup failed.
    return function_index < functions_.size() ? functions_[function_index] : nullptr;
}

// --- Operations on an opened mod -----------------------------------------------------------

CodeModLoadError ModHandle::load_native_library(const NativeLibraryEntry& entry, std::string& error_param) {
    const std::string file_name = entry.name + ".dll";
    // The name becomes a file beside the package, never a path elsewhere.
    if (!quorix::config::is_safe_file_component(entry.name)) {
        std::fprintf(stderr, "[mods] native library name \"%s\" is not a plain file name\n", entry.name.c_str());
        error_param = file_name;
        return CodeModLoadError::LibraryLoadFailed;
    }
    const std::filesystem::path path = manifest.package_path.parent_path() / std::filesystem::u8path(file_name);
    // The library joins the mod's list before any check. The list owns it from here, even when the
    // version or an export is refused below, so addresses already taken from it stay valid as long
    // as the list holds it.
    native_library_handles.push_back(std::make_unique<DynamicLibrary>(path));
    const DynamicLibrary& library = *native_library_handles.back();
    if (!library.loaded()) {
        error_param = file_name;
        return CodeModLoadError::LibraryLoadFailed;
    }
    std::string version_text;
    const CodeModLoadError version = validate_api_version(library.api_version(), version_text);
    if (version != CodeModLoadError::Good) {
        // The parameter is the file name alone, or the file name, a colon and the text from the
        // version check when there is one.
        error_param = version_text.empty() ? file_name : file_name + ":" + version_text;
        return version;
    }
    // The names of every library of the mod stay reachable, so a name may appear only once
    // across them.
    for (const std::string& name : entry.function_names) {
        // This refuses a name exported twice, whether by two libraries or twice in one entry.
        // Names added before a failure remain in the map, which is why load_mod_code empties it
        // before it loads the libraries.
        if (native_exports_by_name.contains(name)) {
            error_param = name;
            return CodeModLoadError::DuplicateExports;
        }
        void* address = library.find(name);
        if (address == nullptr) {
            error_param = entry.name + ":" + name;
            return CodeModLoadError::NativeExportNotFound;
        }
        native_exports_by_name.emplace(name, address);
    }
    return CodeModLoadError::Good;
}

bool ModHandle::find_exported_function(const std::string& name, FunctionRef& out) const {
    // The mod's translated exports win over native library exports of the same name. True means
    // the name is known, while the handle can still be null, so callers test the resulting
    // function as well.
    if (const auto it = exports_by_name.find(name); it != exports_by_name.end() && code_handle) {
        out = code_handle->get_function_handle(it->second);
        return true;
    }
    if (const auto it = native_exports_by_name.find(name); it != native_exports_by_name.end()) {
        out = reinterpret_cast<NativeFunction>(it->second);
        return true;
    }
    return false;
}

bool ModHandle::find_global_event_index(const std::string& name, std::uint32_t& out) const {
    const auto it = events_by_name.find(name);
    if (it == events_by_name.end() || !code_handle) {
        return false;
    }
    // Events are numbered within the mod and shifted by its base: event 2 of a mod whose base is
    // 40 is global event 42. Without a code handle the base is unknown, and the lookup fails.
    out = static_cast<std::uint32_t>(it->second) + code_handle->get_base_event_index();
    return true;
}

} // namespace quorix::mods
