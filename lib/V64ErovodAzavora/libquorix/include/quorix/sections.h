// The game's code sections and their translated functions, which sections are mapped in guest
// memory now, and the lookup that translated code uses for every indirect call or jump.
//
// Contents: table records; registration and mapping; function lookup; section accessors;
// patch sections (empty for this game).
// None of these take a lock: registration happens before any game thread exists, and mapping
// changes only on the one game thread that runs at a time.
#pragma once

#include "guestos/guest_context.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>

namespace quorix {

// --- Table records (generated data) --------------------------------------------------------

struct FunctionTableEntry {
    NativeFunction func;
    std::uint32_t offset; // from the section's vram
    std::uint32_t size;   // MIPS bytes; 0 marks a runtime replacement of an OS routine
};

// One relocation of a section's code, for the regeneration of hooked functions. This game's
// sections carry none.
struct RelocEntry {
    std::uint32_t offset;                // the place, from the section's vram
    std::uint32_t target_section_offset; // the target within its section
    std::uint16_t target_section;
    std::uint32_t type; // MIPS ELF relocation type in the low 8 bits
};

struct SectionTableEntry {
    std::uint32_t rom_addr; // offset of the section's image in the cartridge ROM
    std::uint32_t ram_addr; // the section's link address (vram)
    std::uint32_t size;     // bytes of code and data in ROM
    const FunctionTableEntry* funcs;
    std::size_t num_funcs;
    const RelocEntry* relocs; // ascending by offset
    std::size_t num_relocs;
    std::size_t index; // identity: indexes section_addresses
};

struct SectionTableData {
    SectionTableEntry* code_sections; // sorted in place by clear_loaded_sections
    std::size_t num_code_sections;
    std::size_t total_num_sections; // length of section_addresses
};

// Position of a section in the sorted array; this pseudo position names absolute functions.
inline constexpr std::uint16_t absolute_section_position = 0xFFFE;

// --- Registration and mapping ---------------------------------------------------------------

// Stores the table (not copied; it must outlive the runtime). Main thread, before start.
void register_section_table(const SectionTableData& data);

// Resets the mapping: empties the function map, re-creates section_addresses from the table
// and sorts the table by ROM address.
void clear_loaded_sections();

// Maps every section that copying ROM [rom, rom + len) to `vram` places at its own vram.
void map_sections_in_rom_range(std::uint32_t rom, std::uint32_t vram, std::uint32_t len);

// Maps, at their own vram, the sections inside the range that the copy does not place there,
// skipping any whose vram range overlaps another such section.
void map_boot_resident_sections(std::uint32_t rom, std::uint32_t vram, std::uint32_t len);

// When a section starts at `rom_offset` and links at `vram`: unmaps every mapped section it
// overlaps (itself included), maps it, and returns true. Otherwise maps nothing.
bool map_section_for_dma(std::uint32_t rom_offset, std::uint32_t vram);

// The function mapped at `vram`, or null.
NativeFunction lookup_loaded_function(std::uint32_t vram);

// Sets or replaces the function at `vram` (mod functions).
void add_loaded_function(std::uint32_t vram, NativeFunction func);

// Sets or replaces the function that position 0xFFFE names at `vram`; false (nothing entered)
// for a vram outside 0x8F000000-0x8FFFFFFF. This game registers none.
bool add_absolute_function(std::uint32_t vram, NativeFunction func);

// The list of mapped sections, in mapping order: {load vram, section position}.
std::span<const std::pair<std::uint32_t, std::uint16_t>> loaded_sections();

// Where each section is currently taken to be, by section index (handed to mod code).
extern std::uint32_t* section_addresses;

// --- Accessors --------------------------------------------------------------------------

// The function whose entry has exactly `offset` in the section at `position`; null otherwise.
// With position 0xFFFE the offset is a vram 0x8F000000-0x8FFFFFFF of the absolute map.
NativeFunction get_function_by_section_offset(std::uint16_t position, std::uint32_t offset);

// The function at `vram` of the section starting at ROM address `rom`; null when none.
NativeFunction get_function_by_vrom(std::uint32_t rom, std::uint32_t vram);

// Copies the entry at `offset` of the section at `position`; false when there is none.
bool find_section_function_entry(std::uint16_t position, std::uint32_t offset, FunctionTableEntry& out);

const std::unordered_map<std::uint32_t, std::uint16_t>& get_vrom_to_section_map();

// The section's vram; `position` must be below the section count.
std::uint32_t get_section_ram_addr(std::uint16_t position);

// True when one section of the table, mapped or not, spans the whole guest range
// [vram, vram + length) (for an empty range: holds `vram`).
bool section_table_holds(std::uint32_t vram, std::uint32_t length);

// {relocation pointer, count}; {null, 0} for a position out of range.
std::pair<const RelocEntry*, std::size_t> get_section_relocs(std::uint16_t position);

// --- Patch sections (none for this game) --------------------------------------------------

void apply_patch_data(std::uint8_t* rdram, std::uint32_t guest_addr);
std::pair<const std::uint8_t*, std::size_t> get_patch_data();
const std::unordered_map<std::uint32_t, std::uint16_t>& get_patch_vrom_to_section_map();
std::uint32_t get_patch_section_ram_addr(std::uint16_t index); // -1 when out of range
std::uint32_t get_patch_section_rom_addr(std::uint16_t index); // -1 when out of range
// The record of a patch section's function (native function, offset, MIPS size); null when none.
const FunctionTableEntry* get_patch_function_entry(std::uint16_t index, std::size_t function_index);
bool find_patch_function_entry(std::uint16_t index, std::uint32_t offset, FunctionTableEntry& out);
std::pair<const RelocEntry*, std::size_t> get_patch_section_relocs(std::uint16_t index);

// Native functions of the code sections that a patch section also lists:
// function -> {patch section index, function index in it}.
std::unordered_map<NativeFunction, std::pair<std::size_t, std::size_t>> get_base_patched_functions();

} // namespace quorix

// The native function mapped at `vram`. A miss prints "Failed to find function at 0x%08X\n" to
// stderr and ends the process with status 1. Once the exit is requested it ends a calling
// game-side thread instead (guestos::thread_terminated).
NativeFunction get_function(std::uint32_t vram);
