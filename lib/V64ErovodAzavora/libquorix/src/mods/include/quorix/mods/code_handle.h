// The code of a loaded code mod as linking reaches it (ModCodeHandle), the runtime services a
// code handle passes into the code, native libraries (DynamicLibrary), and the code handle of
// a mod translated ahead of time into a native library (DynamicLibraryCodeHandle).
//
// The native library contract (docs/MOD_LIBRARIES.md): the library exports, unmangled and
// defined in the library itself, one function per function of the mod ("mod_func_<index>" for
// one without a name) and the variables "imported_funcs", "reference_symbol_funcs",
// "base_event_index", "quorix_trigger_event", "get_function", "cop0_status_write",
// "cop0_status_read", "switch_error", "do_break", "reference_section_addresses",
// "section_addresses" and "quorix_api_version". Every variable's recorded size must cover what
// the program writes into it; a library whose arrays are too small is refused.
//
// Everything here runs on the game start thread under the mod-context mutex, before any game
// thread; the variables written into a library are only read afterwards.
#pragma once

#include "quorix/mods/errors.h"

#include "guestos/guest_context.h"
#include "platform/shared_library.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace N64Quorix {
class CodeContext;
}

namespace quorix::mods {

// A function of loaded code as linking passes it around.
using FunctionRef = std::variant<NativeFunction>;

inline NativeFunction native_function(const FunctionRef& ref) {
    return std::get<NativeFunction>(ref);
}

// The runtime services handed to a code handle, in the order the library contract lists them.
struct ModCodeHandleInputs {
    std::uint32_t base_event_index = 0;
    void (*quorix_trigger_event)(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t event_index) = nullptr;
    NativeFunction (*get_function)(std::uint32_t vram) = nullptr;
    void (*cop0_status_write)(GuestContext* ctx, std::uint32_t value) = nullptr;
    std::uint32_t (*cop0_status_read)(GuestContext* ctx) = nullptr;
    void (*switch_error)(const char* function, std::uint32_t vram, std::uint32_t jump_table) = nullptr;
    void (*do_break)(std::uint32_t vram) = nullptr;
    std::int32_t* section_addresses = nullptr; // the runtime's load address of each game section
};

// The inputs mod loading gives every code handle: the runtime's own services.
ModCodeHandleInputs runtime_code_handle_inputs(std::uint32_t base_event_index);

// The code of one loaded mod (or of regenerated game functions).
class ModCodeHandle {
public:
    virtual ~ModCodeHandle() = default;
    // True when the code is loaded and complete.
    virtual bool good() = 0;
    virtual std::int32_t get_api_version() = 0;
    // Points import `import_index` of the code context at `function`.
    virtual void set_imported_function(std::size_t import_index, FunctionRef function) = 0;
    // Binds every call into game code; ReferenceSymbolNotFound names the first one without a
    // translated function ("section: <hex> func offset: 0x<hex>"), the earlier ones stay bound.
    virtual CodeModLoadError resolve_reference_symbols(const N64Quorix::CodeContext& context,
                                                       std::string& error_param) = 0;
    virtual std::uint32_t get_base_event_index() = 0;
    virtual void set_local_section_address(std::size_t section_index, std::int32_t address) = 0;
    virtual FunctionRef get_function_handle(std::size_t function_index) = 0;
};

// The text of an unresolved reference: "section: 3 func offset: 0x1a0".
std::string reference_symbol_error(std::uint16_t section, std::uint32_t offset);

// Whether a relocation of the code context is a call into game code that an offline library
// resolves through "reference_symbol_funcs": R_MIPS_26, marked as a reference, and aimed at
// neither the event nor the import section.
bool is_counted_reference(std::uint8_t type, bool reference, std::uint16_t target_section);
// How many relocations of `context` are counted references, across all its sections.
std::size_t count_reference_symbols(const N64Quorix::CodeContext& context);

// One native library opened by the operating system's loader. Not copyable; closing happens on
// destruction.
class DynamicLibrary {
public:
    // Makes `path` absolute, logs it, and opens the library there (its initialisers run then).
    // A path that cannot be made absolute or a library that does not open leaves it unloaded;
    // the reason goes to the log.
    explicit DynamicLibrary(const std::filesystem::path& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool loaded() const { return module_ != nullptr; }
    // "quorix_api_version", or -1 when the library has no such variable of its own.
    std::int32_t api_version() const { return api_version_; }
    const std::filesystem::path& path() const { return path_; }

    // The address of an export the library defines itself, with its recorded size; null when
    // it is absent or the loader finds it only in another object.
    void* find(const char* name, std::size_t& size) const;
    void* find(const std::string& name) const;

private:
    platform::SharedLibraryHandle module_ = nullptr;
    std::int32_t api_version_ = -1;
    std::filesystem::path path_;
};

// The code handle of an offline mod: its functions and variables come from a native library.
class DynamicLibraryCodeHandle final : public ModCodeHandle {
public:
    // Opens the library and looks up the contract. Only when every export is present, its own
    // and large enough are the inputs written into the library; otherwise good() is false and
    // nothing is written.
    DynamicLibraryCodeHandle(const std::filesystem::path& path, const N64Quorix::CodeContext& context,
                             const ModCodeHandleInputs& inputs);
    ~DynamicLibraryCodeHandle() override;

    bool good() override;
    std::int32_t get_api_version() override;
    void set_imported_function(std::size_t import_index, FunctionRef function) override;
    CodeModLoadError resolve_reference_symbols(const N64Quorix::CodeContext& context,
                                               std::string& error_param) override;
    std::uint32_t get_base_event_index() override;
    void set_local_section_address(std::size_t section_index, std::int32_t address) override;
    FunctionRef get_function_handle(std::size_t function_index) override;

private:
    bool is_good_ = false;
    std::unique_ptr<DynamicLibrary> library_;
    std::vector<NativeFunction> functions_;
    NativeFunction* imported_funcs_ = nullptr;
    NativeFunction* reference_symbol_funcs_ = nullptr;
    std::uint32_t* base_event_index_ = nullptr;
    void** quorix_trigger_event_ = nullptr;
    void** get_function_ = nullptr;
    void** cop0_status_write_ = nullptr;
    void** cop0_status_read_ = nullptr;
    void** switch_error_ = nullptr;
    void** do_break_ = nullptr;
    std::int32_t** reference_section_addresses_ = nullptr;
    std::int32_t* section_addresses_ = nullptr;
    std::size_t num_imports_ = 0;    // elements of imported_funcs written
    std::size_t num_references_ = 0; // elements of reference_symbol_funcs written
    std::size_t num_sections_ = 0;   // elements of section_addresses written
};

} // namespace quorix::mods
