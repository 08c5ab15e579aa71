// Section accessors on a small synthetic table, and the export and event registries.
#include "quorix/exports.h"
#include "quorix/sections.h"

#include <gtest/gtest.h>

namespace {

// The bodies stay empty because the tests compare only the addresses of these functions and never
// call them.
void fa(std::uint8_t*, GuestContext*) {}
void fb(std::uint8_t*, GuestContext*) {}
void fc(std::uint8_t*, GuestContext*) {}

// The two entries fill the 0x40-byte boot section exactly: fa covers 0 to 0x20 and fb covers 0x20
// to 0x40, so offset 0x40 is the first one past the end.
const quorix::FunctionTableEntry boot_funcs[] = {{fa, 0, 0x20}, {fb, 0x20, 0x20}};
// This entry starts at 0x8, not 0, which leaves the start of the overlay section without a
// function for the failing lookup at offset 0.
const quorix::FunctionTableEntry overlay_funcs[] = {{fc, 0x8, 0x10}};

TEST(Sections, AccessorsAnswerOnlyForExactEntriesInsideTheSection) {
    static quorix::SectionTableEntry table[] = {
        {0x3000, 0x80200000u, 0x40, overlay_funcs, 1, nullptr, 0, 1},
        {0x1000, 0x80000400u, 0x40, boot_funcs, 2, nullptr, 0, 0},
    };
    // Two rows but a section count of 3, so position 2 has an address slot, which reads 0, and no
    // functions behind it.
    quorix::register_section_table({table, 2, 3});
    quorix::clear_loaded_sections();
    // Sorted by ROM address: the boot section is position 0 now.
    EXPECT_EQ(quorix::get_section_ram_addr(0), 0x80000400u);
    EXPECT_EQ(quorix::get_vrom_to_section_map().at(0x3000), 1);
    EXPECT_EQ(quorix::section_addresses[2], 0u); // a section count beyond the code sections

    EXPECT_EQ(quorix::get_function_by_section_offset(0, 0x20), &fb);
    EXPECT_EQ(quorix::get_function_by_section_offset(0, 0x24), nullptr); // inside fb
    EXPECT_EQ(quorix::get_function_by_section_offset(0, 0x40), nullptr); // at the size
    EXPECT_EQ(quorix::get_function_by_section_offset(2, 0), nullptr);    // no such position
    EXPECT_EQ(quorix::get_function_by_section_offset(quorix::absolute_section_position, 0x8F000000u), nullptr);
    // The RAM address minus the section's base gives the offset, 0x80200008 - 0x80200000 = 0x8,
    // where fc starts. The ROM address must be a section's own start, so 0x3004 finds nothing.
    EXPECT_EQ(quorix::get_function_by_vrom(0x3000, 0x80200008u), &fc);
    EXPECT_EQ(quorix::get_function_by_vrom(0x3004, 0x80200008u), nullptr);

    quorix::FunctionTableEntry e{};
    EXPECT_TRUE(quorix::find_section_function_entry(1, 0x8, e));
    EXPECT_EQ(e.size, 0x10u);
    EXPECT_FALSE(quorix::find_section_function_entry(1, 0x0, e));
    EXPECT_EQ(quorix::get_section_relocs(7).first, nullptr);
    EXPECT_EQ(quorix::get_section_relocs(7).second, 0u);

    quorix::add_loaded_function(0x81000000u, fc);
    EXPECT_EQ(get_function(0x81000000u), &fc);
    // A second function at the same address replaces the first, unlike exports, where the first
    // one stays.
    quorix::add_loaded_function(0x81000000u, fa);
    EXPECT_EQ(get_function(0x81000000u), &fa);
}

TEST(Sections, ThisGameHasNoPatchSectionsOrEvents) {
    EXPECT_EQ(quorix::get_patch_data().second, 0u);
    EXPECT_EQ(quorix::get_patch_section_ram_addr(0), 0xFFFFFFFFu);
    EXPECT_EQ(quorix::get_patch_section_rom_addr(0), 0xFFFFFFFFu);
    EXPECT_EQ(quorix::get_patch_function_entry(0, 0), nullptr);
    EXPECT_TRUE(quorix::get_base_patched_functions().empty());
    EXPECT_EQ(quorix::find_base_event("anything"), -1);
    EXPECT_EQ(quorix::num_base_events(), 0u);
}

void with_index(std::uint8_t*, GuestContext*, std::size_t) {}

TEST(Exports, TheFirstRegistrationOfANameStays) {
    quorix::register_base_export("test_export", fa);
    quorix::register_base_export("test_export", fb);
    EXPECT_EQ(quorix::find_base_export("test_export"), &fa);
    EXPECT_EQ(quorix::find_base_export("missing"), nullptr);
    // The name is already taken among the plain exports, yet this registration succeeds: the two
    // kinds are looked up separately.
    quorix::register_base_export_with_mod_index("test_export", with_index);
    EXPECT_EQ(quorix::find_base_export_with_mod_index("test_export"), &with_index);
    EXPECT_EQ(quorix::find_base_export_with_mod_index("other"), nullptr);
}

} // namespace
