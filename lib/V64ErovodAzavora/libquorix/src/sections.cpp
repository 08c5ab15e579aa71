// The registered section table, the mapping of sections in guest memory and the lookup of
// loaded functions by vram.
#include "quorix/sections.h"

#include "fnv1a.h"

#include "guestos/errors.h"
#include "guestos/threads.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace quorix {

// Keeps one process-wide table of code sections, ordered by ROM address, and answers which native
// function stands for a guest address. Registration stores the table, and clear_loaded_sections
// then sorts it and builds the ROM index and address array, so it has to run before anything is
// mapped. The mapping routines funnel into map_at, which fills the address-to-function map read by
// get_function. Lookups by section and offset read the table itself and work whether or not the
// section is mapped. This pointer exposes the address array; it is null until the first clear, and
// each clear replaces the array behind it.
std::uint32_t* section_addresses = nullptr;

namespace {

struct SectionState {
    SectionTableEntry* sections = nullptr;
    std::size_t num_sections = 0;
    std::size_t total_sections = 0;
    std::unique_ptr<std::uint32_t[]> addresses;
    // ROM start address to index in the sorted table; such a position is not the same number as
    // the entry's own `index` field, which selects the slot in `addresses`.
    std::unordered_map<std::uint32_t, std::uint16_t> rom_to_position;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> loaded; // {load vram, position}
    std::unordered_map<std::uint32_t, NativeFunction, detail::Fnv1aHash> functions;
    std::unordered_map<std::uint32_t, NativeFunction, detail::Fnv1aHash> absolute_functions; // none here
};

// Never destroyed: a game thread may still look functions up while the process ends.
SectionState& state() {
    static SectionState* s = new SectionState();
    return *s;
}

// This game has no patch sections and no patch data.
const std::unordered_map<std::uint32_t, std::uint16_t> empty_patch_map;

std::uint64_t rom_end(const SectionTableEntry& s) {
    // Widened before adding, so an end past 4 GiB does not wrap: 0xFFFFF000 + 0x2000 gives
    // 0x100001000 rather than 0x1000.
    return std::uint64_t(s.rom_addr) + s.size;
}

void set_section_address(const SectionTableEntry& s, std::uint32_t vram) {
    SectionState& st = state();
    // Before clear_loaded_sections has made the array, or for an index outside it, the write is
    // silently skipped.
    if (st.addresses && s.index < st.total_sections) {
        st.addresses[s.index] = vram;
    }
}

// Adds the section's functions at `vram` + offset and records it as mapped there.
void map_at(std::uint16_t position, std::uint32_t vram) {
    SectionState& st = state();
    const SectionTableEntry& s = st.sections[position];
    for (std::size_t i = 0; i < s.num_funcs; ++i) {
        // A function already registered at the same address is replaced, so the latest mapping
        // wins.
        st.functions.insert_or_assign(vram + s.funcs[i].offset, s.funcs[i].func);
    }
    st.loaded.emplace_back(vram, position);
    set_section_address(s, vram);
}

// Range [vram, vram + size) compared as signed 32-bit addresses, without overflow.
bool ranges_overlap(std::uint32_t a, std::uint32_t a_size, std::uint32_t b, std::uint32_t b_size) {
    const std::int64_t a0 = static_cast<std::int32_t>(a);
    const std::int64_t b0 = static_cast<std::int32_t>(b);
    // Half-open ranges that only touch do not overlap: 0x1000 bytes at 0x80100000 end exactly
    // where a section at 0x80101000 starts, so both can stay mapped.
    return a0 < b0 + b_size && b0 < a0 + a_size;
}

// The sorted positions from the first section with ROM address >= rom.
std::size_t first_position_at_or_after(std::uint32_t rom) {
    SectionState& st = state();
    const SectionTableEntry* begin = st.sections;
    const SectionTableEntry* end = st.sections + st.num_sections;
    // The binary search relies on the sort in clear_loaded_sections. When no section starts at or
    // after `rom`, the result is num_sections and the caller's loop does not run.
    const SectionTableEntry* it =
        std::lower_bound(begin, end, rom, [](const SectionTableEntry& s, std::uint32_t r) { return s.rom_addr < r; });
    return static_cast<std::size_t>(it - begin);
}

} // namespace

// Keeps the caller's pointer without copying, so the table must outlive its use here and be
// writable, because it is later sorted in place. A null table counts as zero sections.
void register_section_table(const SectionTableData& data) {
    SectionState& st = state();
    st.sections = data.code_sections;
    st.num_sections = data.code_sections ? data.num_code_sections : 0;
    // The address array is sized from this value, so it has at least one slot per code section
    // even if the given total is smaller.
    st.total_sections = std::max(data.total_num_sections, st.num_sections);
}

void clear_loaded_sections() {
    SectionState& st = state();
    st.functions.clear();
    st.loaded.clear();
    st.rom_to_position.clear();
    st.addresses = std::make_unique<std::uint32_t[]>(st.total_sections); // zero-filled
    section_addresses = st.addresses.get();
    // Sorting has to come before the loop below, which records positions; sorting again later
    // would make stored positions point at other sections.
    std::sort(st.sections, st.sections + st.num_sections,
              [](const SectionTableEntry& a, const SectionTableEntry& b) { return a.rom_addr < b.rom_addr; });
    for (std::size_t i = 0; i < st.num_sections; ++i) {
        set_section_address(st.sections[i], st.sections[i].ram_addr);
        // With two sections at the same ROM address, emplace keeps the first one.
        st.rom_to_position.emplace(st.sections[i].rom_addr, static_cast<std::uint16_t>(i));
    }
}

void map_sections_in_rom_range(std::uint32_t rom, std::uint32_t vram, std::uint32_t len) {
    SectionState& st = state();
    const std::uint64_t range_end = std::uint64_t(rom) + len;
    for (std::size_t i = first_position_at_or_after(rom); i < st.num_sections; ++i) {
        const SectionTableEntry& s = st.sections[i];
        if (rom_end(s) > range_end) {
            break;
        }
        // Where a straight copy of the ROM range puts this section. With rom 0x1000 and vram
        // 0x80000400, a section at ROM 0x5000 lands at 0x80004400, and it is mapped only if that
        // is its linked address.
        const std::uint32_t placement = s.rom_addr - rom + vram;
        if (placement == s.ram_addr) {
            map_at(static_cast<std::uint16_t>(i), placement);
        }
    }
}

// Handles the sections map_sections_in_rom_range passes over: they lie wholly inside the copied
// range but are linked to run elsewhere. They are registered at their linked address.
void map_boot_resident_sections(std::uint32_t rom, std::uint32_t vram, std::uint32_t len) {
    SectionState& st = state();
    const std::uint64_t range_end = std::uint64_t(rom) + len;
    std::vector<std::uint16_t> collected;
    for (std::size_t i = 0; i < st.num_sections; ++i) {
        const SectionTableEntry& s = st.sections[i];
        if (s.rom_addr >= rom && rom_end(s) <= range_end && s.rom_addr - rom + vram != s.ram_addr) {
            collected.push_back(static_cast<std::uint16_t>(i));
        }
    }
    auto intersects = [&](std::uint16_t a, std::uint16_t b) {
        const std::uint64_t a0 = st.sections[a].ram_addr, b0 = st.sections[b].ram_addr;
        return a0 < b0 + st.sections[b].size && b0 < a0 + st.sections[a].size;
    };
    for (std::uint16_t p : collected) {
        const bool clashes = std::any_of(collected.begin(), collected.end(),
                                         [&](std::uint16_t q) { return q != p && intersects(p, q); });
        // Sections sharing RAM cannot all be resident at once, so none of a clashing group is
        // mapped here; map_section_for_dma can map one when it is loaded.
        if (clashes) {
            continue;
        }
        const SectionTableEntry& s = st.sections[p];
        map_at(p, s.ram_addr);
        std::fprintf(stderr, "[jtn][ovl] boot-resident overlay rom=0x%06X registered at 0x%08X\n", s.rom_addr,
                     s.ram_addr);
    }
}

// Succeeds only when the transfer begins exactly at a section's ROM start and targets its linked
// address. On false, nothing has been changed.
bool map_section_for_dma(std::uint32_t rom_offset, std::uint32_t vram) {
    SectionState& st = state();
    const auto found = st.rom_to_position.find(rom_offset);
    if (found == st.rom_to_position.end()) {
        return false;
    }
    const std::uint16_t position = found->second;
    const SectionTableEntry& s = st.sections[position];
    if (s.ram_addr != vram) {
        return false;
    }
    // Eviction must precede map_at: functions are erased by address, so doing it afterwards could
    // remove entries just added. Reloading a mapped section of non-zero size also evicts its old
    // record, which keeps it from being listed twice.
    for (auto it = st.loaded.begin(); it != st.loaded.end();) {
        const SectionTableEntry& t = st.sections[it->second];
        if (!ranges_overlap(vram, s.size, it->first, t.size)) {
            ++it;
            continue;
        }
        for (std::size_t i = 0; i < t.num_funcs; ++i) {
            st.functions.erase(it->first + t.funcs[i].offset);
        }
        // An evicted section's address slot goes back to its linked address, the value it had
        // after the clear.
        set_section_address(t, t.ram_addr);
        it = st.loaded.erase(it);
    }
    map_at(position, vram);
    return true;
}

NativeFunction lookup_loaded_function(std::uint32_t vram) {
    const auto& functions = state().functions;
    const auto it = functions.find(vram);
    return it == functions.end() ? nullptr : it->second;
}

// Adds no entry to `loaded`, so the function stays until it is replaced, the table is cleared, or
// a section with a function at the same address is evicted.
void add_loaded_function(std::uint32_t vram, NativeFunction func) {
    state().functions.insert_or_assign(vram, func);
}

// Accepts only 0x8F000000 to 0x8FFFFFFF, both included. These entries are kept apart from the
// mapped ones, so clear_loaded_sections leaves them in place and lookup_loaded_function does not
// find them.
bool add_absolute_function(std::uint32_t vram, NativeFunction func) {
    if (vram < 0x8F000000u || vram > 0x8FFFFFFFu) {
        return false;
    }
    state().absolute_functions.insert_or_assign(vram, func);
    return true;
}

// The span views the live vector; mapping, evicting or clearing sections can invalidate it.
std::span<const std::pair<std::uint32_t, std::uint16_t>> loaded_sections() {
    return state().loaded;
}

NativeFunction get_function_by_section_offset(std::uint16_t position, std::uint32_t offset) {
    SectionState& st = state();
    // For this special position, `offset` carries the full guest address instead of a distance
    // from a section start.
    if (position == absolute_section_position) {
        if (offset < 0x8F000000u || offset > 0x8FFFFFFFu) {
            return nullptr;
        }
        const auto it = st.absolute_functions.find(offset);
        return it == st.absolute_functions.end() ? nullptr : it->second;
    }
    FunctionTableEntry entry{};
    return find_section_function_entry(position, offset, entry) ? entry.func : nullptr;
}

NativeFunction get_function_by_vrom(std::uint32_t rom, std::uint32_t vram) {
    SectionState& st = state();
    const auto it = st.rom_to_position.find(rom);
    if (it == st.rom_to_position.end()) {
        return nullptr;
    }
    // An address below the section wraps to a huge offset, which the size check then rejects:
    // 0x80000FF0 - 0x80001000 gives 0xFFFFFFF0.
    return get_function_by_section_offset(it->second, vram - st.sections[it->second].ram_addr);
}

bool find_section_function_entry(std::uint16_t position, std::uint32_t offset, FunctionTableEntry& out) {
    SectionState& st = state();
    if (position >= st.num_sections || offset >= st.sections[position].size) {
        return false;
    }
    const SectionTableEntry& s = st.sections[position];
    for (std::size_t i = 0; i < s.num_funcs; ++i) {
        // Only the exact start of a function matches; an offset into its body finds nothing, and
        // `out` is then left untouched.
        if (s.funcs[i].offset == offset) {
            out = s.funcs[i];
            return true;
        }
    }
    return false;
}

const std::unordered_map<std::uint32_t, std::uint16_t>& get_vrom_to_section_map() {
    return state().rom_to_position;
}

std::uint32_t get_section_ram_addr(std::uint16_t position) {
    SectionState& st = state();
    // 0xFFFFFFFF marks a position outside the table.
    return position < st.num_sections ? st.sections[position].ram_addr : 0xFFFFFFFFu;
}

// Tests the linked ranges in the table, mapped or not. The whole range must fit in one section, so
// a range spanning two adjacent sections gives false, while a zero length passes if its start is
// inside.
bool section_table_holds(std::uint32_t vram, std::uint32_t length) {
    const SectionState& st = state();
    const std::uint64_t end = std::uint64_t{vram} + length;
    for (std::size_t i = 0; i < st.num_sections; ++i) {
        const SectionTableEntry& s = st.sections[i];
        const std::uint64_t section_end = std::uint64_t{s.ram_addr} + s.size;
        if (vram >= s.ram_addr && vram < section_end && end <= section_end) {
            return true;
        }
    }
    return false;
}

std::pair<const RelocEntry*, std::size_t> get_section_relocs(std::uint16_t position) {
    SectionState& st = state();
    if (position >= st.num_sections) {
        return {nullptr, 0};
    }
    return {st.sections[position].relocs, st.sections[position].num_relocs};
}

void apply_patch_data(std::uint8_t* /*rdram*/, std::uint32_t /*guest_addr*/) {
    // No patch data for this game.
}

std::pair<const std::uint8_t*, std::size_t> get_patch_data() {
    return {nullptr, 0};
}

const std::unordered_map<std::uint32_t, std::uint16_t>& get_patch_vrom_to_section_map() {
    return empty_patch_map;
}

std::uint32_t get_patch_section_ram_addr(std::uint16_t) {
    return 0xFFFFFFFFu;
}

std::uint32_t get_patch_section_rom_addr(std::uint16_t) {
    return 0xFFFFFFFFu;
}

const FunctionTableEntry* get_patch_function_entry(std::uint16_t, std::size_t) {
    return nullptr;
}

bool find_patch_function_entry(std::uint16_t, std::uint32_t, FunctionTableEntry&) {
    return false;
}

std::pair<const RelocEntry*, std::size_t> get_patch_section_relocs(std::uint16_t) {
    return {nullptr, 0};
}

std::unordered_map<NativeFunction, std::pair<std::size_t, std::size_t>> get_base_patched_functions() {
    return {};
}

} // namespace quorix

// Callers can use the result without a null check, because an unknown address ends the process
// with status 1.
NativeFunction get_function(std::uint32_t vram) {
    // Translated code that loops without blocking still calls through here, so it ends too.
    guestos::end_thread_if_exiting();
    if (NativeFunction f = quorix::lookup_loaded_function(vram)) {
        return f;
    }
    std::fprintf(stderr, "Failed to find function at 0x%08X\n", vram);
    guestos::quick_exit_process(1);
}
