// The translator's description of one mod code binary, and the reader of the mod symbol file
// ("N64QSYMS", version 1) that fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace N64Quorix {

inline constexpr std::uint16_t EVENT_SECTION = 0xFFFC;
inline constexpr std::uint16_t IMPORT_SECTION = 0xFFFD;
inline constexpr std::uint16_t ABSOLUTE_SECTION = 0xFFFE;

struct CodeReloc {
    std::uint32_t address = 0;       // vram of the relocated word
    std::uint32_t target_offset = 0; // offset within the target section
    std::uint32_t symbol_index = 0;  // event or import index
    std::uint16_t target_section = 0;
    std::uint8_t type = 0;  // MIPS ELF numbering
    bool reference = false; // the target lies outside this file's sections
};

struct CodeSection {
    std::uint32_t file_offset = 0;
    std::uint32_t vram = 0;
    std::uint32_t size = 0;
    std::uint32_t bss_size = 0;
    std::vector<CodeReloc> relocs; // ascending by address
    std::string name;              // "mod_section_<index>"
    bool relocatable = false;
    bool fixed_address = false;
    bool globally_loaded = false;
    std::vector<std::size_t> function_indices;
};

struct CodeFunction {
    std::uint32_t vram = 0;
    std::uint32_t file_offset = 0;
    std::vector<std::uint32_t> words; // big-endian words as stored in the binary
    std::string name;                 // empty unless exported
    std::uint16_t section_index = 0;
};

struct ImportSymbol {
    std::string name;
    std::uint16_t section_index = IMPORT_SECTION;
    std::uint32_t section_offset = 0;
    bool is_function = true;
    std::size_t dependency_index = 0;
};

struct EventSymbol {
    std::string name;
    std::uint16_t section_index = EVENT_SECTION;
    std::uint32_t section_offset = 0;
    bool is_function = true;
};

struct DependencyEvent {
    std::size_t dependency_index = 0;
    std::string name;
};

struct CallbackRecord {
    std::uint64_t function_index = 0;
    std::uint64_t dependency_event_index = 0;
};

struct ReplacementRecord {
    std::uint32_t func_index = 0;
    std::uint32_t original_section_vrom = 0;
    std::uint32_t original_vram = 0;
    std::uint32_t flags = 0; // bit 0: force
};

struct HookRecord {
    std::uint32_t func_index = 0;
    std::uint32_t original_section_vrom = 0;
    std::uint32_t original_vram = 0;
    std::uint32_t flags = 0; // bit 0: at return
};

struct SymbolRef {
    std::uint16_t section_index = 0;
    std::size_t index = 0;
};

class CodeContext {
public:
    std::vector<CodeSection> sections;
    std::vector<CodeFunction> functions;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> functions_by_vram;
    std::vector<std::uint8_t> code_bytes;
    std::vector<std::string> dependencies;
    std::unordered_map<std::string, std::size_t> dependency_indices;
    std::vector<ImportSymbol> imports;
    std::vector<std::unordered_map<std::string, std::size_t>> imports_by_name;
    std::vector<DependencyEvent> dependency_events;
    std::vector<std::unordered_map<std::string, std::size_t>> dependency_events_by_name;
    std::vector<ReplacementRecord> replacements;
    std::vector<std::size_t> exported_functions;
    std::vector<CallbackRecord> callbacks;
    std::vector<EventSymbol> events;
    std::unordered_map<std::string, SymbolRef> symbols_by_name;
    std::vector<HookRecord> hooks;

    // Translation options.
    bool all_reference_sections_relocatable = false; // keep HI16/LO16 against game sections
    bool skip_jal_addend_check = true;               // a jump relocation may carry an addend
    bool use_lookup_for_all_function_calls = false;  // every jal through the run-time lookup

    // Adds a dependency; a name already present is not added again. Returns its index.
    std::size_t add_dependency(const std::string& name);
    // Adds an import of `dependency_index`; returns its index.
    std::size_t add_import(const std::string& name, std::size_t dependency_index);
    // Adds a dependency event; false for a dependency index out of range. A pair already
    // present reports its existing index.
    bool add_dependency_event(const std::string& name, std::size_t dependency_index, std::size_t& out_index);
    void add_callback(std::size_t dependency_event_index, std::size_t function_index);
    // Adds an event; returns its index.
    std::size_t add_event(const std::string& name);
};

// Result of parse_mod_symbols.
enum class ModSymbolsResult : std::uint8_t {
    Good = 0,
    NotASymbolFile = 1, // shorter than 12 bytes, absent or wrong magic
    UnknownVersion = 2, // version other than 1
    CorruptSymbolFile = 3,
    FunctionOutOfBounds = 4, // a function's (or section's) bytes lie outside the code binary
};

// Parses a symbol file describing `binary` into `context` (reset first). Game relocations are
// resolved through `vrom_to_section` (ROM address of a game section to its index). On any
// failure the context is left empty. Messages go to standard output; when `reason` is not null
// it also receives the message of a refusal (left alone where the result code says it all).
// Thread: any; no state.
std::uint8_t parse_mod_symbols(std::span<const std::uint8_t> syms, std::span<const std::uint8_t> binary,
                               const std::unordered_map<std::uint32_t, std::uint16_t>& vrom_to_section,
                               CodeContext& context, std::string* reason = nullptr);

} // namespace N64Quorix
