// The model slots' set-up services: a part's colours copied for the slot in a block of at least
// 32 bytes, the previous copy freed, the slot getters, the slot set-up with its trees and pass
// loads, and the release.
#include "tvn2/assets.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/model_slots.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "support/model_fixture.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/model_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The bare addresses here are the test's own: stale pool and colour-block words it writes into each
// slot (0x80123400 and up) for the first call to replace.

using namespace tvn2;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t object = 0x80600000u; // a 52-byte display object

// Builds a cartridge image with three assets and starts the guest's cartridge access, so that
// load_part runs the real loading path from the asset table to the heap. Tests then read the slot
// tables and the heap headers directly.
class ModelSlots : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        // Reset here and again in TearDown, so that messages from one test can't reach the next.
        guestos::reset_external_messages();
        // Paired with the unmark call in TearDown; a test that left the mark set would change the
        // state the next one starts with.
        guestos::mark_game_side_thread();
        tvn2_testing::AssetTableBuilder assets;
        // Assets are numbered from 1 in the order they are added, and the tests name them by
        // number, so a new one belongs at the end.
        assets.add_stored(Bytes(64, 0x11));                 // 1: image
        assets.add_stored({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); // 2: 10 bytes of colours
        assets.add_stored(Bytes(96, 0x33));                 // 3: 96 bytes of colours
        quorix_testing::RomBuilder rom(tvn2_testing::AssetTableBuilder::rom_size());
        assets.write(rom);
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        quorix_testing::GuestCall c(rdram);
        // The handle has to be in guest memory before func_80003CB0 runs and before the first
        // asset is loaded.
        write_u32(cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
        c.call(func_80003CB0);
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // A colours argument of 0 means the part has none. The display object is the same one on each
    // call, so a second load meets the palette that the first left in it.
    void load_part(std::uint32_t image, std::uint32_t colours, std::uint32_t slot, std::uint32_t part) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80014168, {object, image, colours, slot, part});
    }
    // The heap header sits 16 bytes before the address the allocator returns, and its size counts
    // 16-byte units with the header included: a 96-byte block reads 96 / 16 + 1 = 7.
    std::uint32_t units_of(std::uint32_t block) const { return read_u32(block - 16 + heap_block::size); }
};

TEST_F(ModelSlots, SmallColourAssetsGetA32ByteCopyAndReloadsFreeTheOldOne) {
    load_part(1, 2, 3, 7);
    const std::uint32_t block = read_u32(slot_colour_block(3, 7));
    ASSERT_NE(block, 0u);
    EXPECT_EQ(units_of(block), 3u); // 32 bytes and the header
    EXPECT_EQ(read_bytes(block, 10), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The size is in 16-bit colours and follows the asset, not the block: 10 bytes give 5 although
    // the block has room for 16.
    EXPECT_EQ(read_u16(slot_colour_size(3, 7)), 5u);
    // Taken once the first load has settled. The reload takes new blocks and gives old ones back,
    // so an unchanged count shows that nothing leaked.
    const std::uint32_t live = read_u32(heap_live_count);
    load_part(1, 3, 3, 7);
    const std::uint32_t bigger = read_u32(slot_colour_block(3, 7));
    EXPECT_EQ(units_of(bigger), 7u);
    EXPECT_EQ(read_u16(slot_colour_size(3, 7)), 48u);
    EXPECT_EQ(read_u32(heap_live_count), live); // the object's own palette block was renewed too
    // The neighbouring part's entry is still empty, which shows that the part index selects one
    // entry only.
    EXPECT_EQ(read_u32(slot_colour_block(3, 6)), 0u);
    // Without colours the slot's copy stays as it is.
    load_part(1, 0, 3, 7);
    EXPECT_EQ(read_u32(slot_colour_block(3, 7)), bigger);
}

TEST_F(ModelSlots, Getters) {
    // Ids are halfwords, so byte 4 is slot 2. The getter returns -1 for 0xFFFF, which means that
    // it sign-extends.
    write_u16(tvn2::slot_character_ids + 4, 0xFFFF);
    write_u16(body_shape_selectors + 2, 3);
    quorix_testing::GuestCall c(rdram);
    EXPECT_EQ(c.call(func_800140CC, {2}).v0, -1);
    EXPECT_EQ(c.call(func_800140E4, {1}).v0, 3);
}

// --- Slot set-up and release ---------------------------------------------------------------------

namespace sn = scene_node;

// Guest address for the draw records; SetUp stores it in draw_record_pool_word before a node is
// built.
constexpr std::uint32_t record_pool = 0x80480000u;
// These repeat the order of the add_stored calls in SetUp and have to change along with it.
constexpr std::uint32_t bone_model = 1, bone_image = 2, small_colours = 3, variant_colours = 4;

// One triangle is enough, since the tests look at nodes, records and colours and not at the
// geometry.
tvn2_testing::ModelFileSpec small_model() {
    tvn2_testing::ModelFileSpec m;
    m.vertices = {{1, 2, 3, 0, 0, {1, 2, 3}}, {4, 5, 6, 0, 0, {1, 2, 3}}, {7, 8, 9, 0, 0, {1, 2, 3}}};
    m.triangles = {{0, 1, 2}};
    return m;
}

// Consecutive values let one colour tell its position: with base 0x200, 0x210 is entry 16, the
// first of the second 16-colour palette.
std::vector<std::uint16_t> numbered(int n, std::uint16_t base) {
    std::vector<std::uint16_t> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(static_cast<std::uint16_t>(base + i));
    }
    return v;
}

// Works with a participant setup record that is edited on the host in setup_ and then copied into
// guest memory, where the guest functions read it. The base class starts the asset system; this
// one supplies the assets and marks the slot tables as not yet initialised.
class SlotSetUp : public tvn2_test::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        write_u32(draw_record_pool_word, record_pool);
        tvn2_testing::AssetTableBuilder assets;
        assets.add_stored(small_model().bytes()); // 1
        tvn2_testing::ImageFileFields image;
        image.eight_bit = false;
        assets.add_stored(image.bytes());                                   // 2
        assets.add_stored(tvn2_testing::palette_file(numbered(5, 0x100)));  // 3: 10 bytes
        assets.add_stored(tvn2_testing::palette_file(numbered(48, 0x200))); // 4: three palettes
        // add_stored returns the number it gave, so the loop pads with empty assets until
        // shadow_part_model - 1 is taken. The shadow model, image and palette that follow then get
        // the fixed numbers the game asks for.
        while (assets.add_stored({}) < shadow_part_model - 1) {
        }
        assets.add_stored(small_model().bytes());                           // 2331
        assets.add_stored(image.bytes());                                   // 2332
        assets.add_stored(tvn2_testing::palette_file(numbered(16, 0x300))); // 2333
        start(assets);
        // Makes the first set_up in a test initialise the tables of all four slots; that call
        // clears the flag again.
        write_u16(slot_tables_pending, 1);
    }
    // Entries are 8 bytes apart and this fills the first six. Part 3 has its kind at byte 24, its
    // image at 26 and its colours at 28.
    void part(std::uint32_t p, std::uint16_t kind, std::uint16_t image, std::uint16_t colours) {
        put16(8 * p, kind);
        put16(8 * p + 2, image);
        put16(8 * p + 4, colours);
    }
    // The guest is big-endian, so the high byte goes first. The vector isn't bounds-checked: off +
    // 1 must stay below participant_setup_size.
    void put16(std::uint32_t off, std::uint16_t v) {
        setup_[off] = static_cast<std::uint8_t>(v >> 8);
        setup_[off + 1] = static_cast<std::uint8_t>(v);
    }
    void put32(std::uint32_t off, std::uint32_t v) {
        put16(off, static_cast<std::uint16_t>(v >> 16));
        put16(off + 2, static_cast<std::uint16_t>(v));
    }
    // Afterwards the first test below expects character id 0 and variant 1 in the slot.
    void set_up(std::uint32_t slot) { call(func_80014730, {slot, 0, 1}); }
    std::uint32_t record(std::uint32_t node) const { return read_u32(node + sn::first_record); }
    // Goes from the node to its first draw record, so the node must already have one. Copying the
    // bits with memcpy reinterprets the word as a float without breaking the aliasing rules.
    float record_float(std::uint32_t node, std::uint32_t field) const {
        const std::uint32_t bits = read_u32(record(node) + field);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

    // Edits here reach the guest only through a later write_bytes to participant_setup.
    Bytes setup_ = Bytes(participant_setup_size, 0);
};

TEST_F(SlotSetUp, TheFirstCallInitialisesEverySlotsTables) {
    for (std::uint32_t s = 0; s < 4; ++s) {
        // Each table gets a value that differs from its initial one in all four slots, so a slot
        // that the initialisation skips is noticed.
        write_u16(tvn2::slot_character_ids + 2 * s, 7);
        write_u16(requested_character_ids + 2 * s, 7);
        write_u8(model_change_steps + s, 3);
        write_u8(slot_image_loaded + s, 1);
        write_u16(character_variants + 2 * s, 2);
        write_u32(slot_pools + 16 * s, 0x80123450u);
        write_u32(slot_pools + 16 * s + 8, 0x80123460u);
        for (std::uint32_t p = 0; p < slot_part_count; ++p) {
            write_u32(slot_colour_block(s, p), 0x80123400u);
            write_u16(slot_colour_size(s, p), 9);
        }
    }
    set_up(2);
    // The flag works once: with it cleared, the second set_up below must not run the
    // initialisation again.
    EXPECT_EQ(read_u16(slot_tables_pending), 0u);
    // Slot 2 is left out because the same call goes on to fill it; its own values are checked
    // after the loop.
    for (std::uint32_t s : {0u, 1u, 3u}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(read_u16(tvn2::slot_character_ids + 2 * s), 0xFFFFu);
        EXPECT_EQ(read_u16(requested_character_ids + 2 * s), 0xFFFFu);
        EXPECT_EQ(read_u8(model_change_steps + s), 0xFFu);
        EXPECT_EQ(read_u8(slot_image_loaded + s), 0u);
        // The test never wrote this byte, so the 50 comes from the initialisation itself.
        EXPECT_EQ(read_u8(slot_first_use_bytes + s), 50u);
        EXPECT_EQ(read_u16(character_variants + 2 * s), 0u);
        EXPECT_EQ(read_u32(slot_pools + 16 * s), 0u);
        EXPECT_EQ(read_u32(slot_pools + 16 * s + 8), 0u);
        for (std::uint32_t p = 0; p < slot_part_count; ++p) {
            EXPECT_EQ(read_u32(slot_colour_block(s, p)), 0u);
            EXPECT_EQ(read_u16(slot_colour_size(s, p)), 0u);
        }
    }
    EXPECT_EQ(read_u16(tvn2::slot_character_ids + 4), 0u);
    EXPECT_EQ(read_u16(requested_character_ids + 4), 0u);
    EXPECT_EQ(read_u16(character_variants + 4), 1u);
    // A second set-up leaves the other slots' tables alone.
    write_u16(tvn2::slot_character_ids + 6, 9);
    set_up(2);
    EXPECT_EQ(read_u16(tvn2::slot_character_ids + 6), 9u);
}

TEST_F(SlotSetUp, SetUpBuildsTheTreesAndTheReleaseLeavesTheHeapAsItWas) {
    // Part 0 keeps its zero entry. The others share a model and an image, so the differences
    // checked later come from the part numbers and the colours.
    for (std::uint32_t p = 1; p <= 21; ++p) {
        part(p, bone_model, bone_image, variant_colours);
    }
    part(22, bone_model, bone_image, small_colours); // extra part 0, on node 5
    // The lowest nibble is 5 and the others are 0. Through nibble_table, 5 leads to node 5, where
    // part 22 is hung, while part 23 finds 0 and its node is never drawn.
    put16(setup_field::extra_items, 0x0005);
    write_u8(nibble_table + 5, 5);
    put16(setup_field::slot_image, bone_image);
    put16(setup_field::slot_colour, small_colours);
    put32(setup_entry::flags, 0x200);
    for (std::uint32_t k = 0; k < 20; ++k) {
        write_u8(shadow_siblings + k, static_cast<std::uint8_t>(k + 1)); // 1, 2, ... 19 in order
        // Even entries get kind 1 and odd ones 0, which is why shadow node 3 ends up never drawn
        // while shadow node 2 gets a depth bias and an image.
        write_u8(shadow_kinds + k, k % 2 == 0 ? 1 : 0);
    }
    const std::uint32_t live = read_u32(heap_live_count);
    // Allocating and freeing at once notes where a 64-byte block lands in the untouched heap. The
    // live count taken just before stays valid because this block is already back.
    const std::uint32_t probe = alloc(64);
    call(func_80000A00, {probe});

    // A record of zeros sets up a slot without parts; the prepared setup then builds the tree and
    // loads both passes in place.
    set_up(1);
    write_bytes(participant_setup(1), setup_);
    // The tree has to exist before the two passes run, since they load into the objects of its
    // nodes; pass 0 goes first, then pass 1.
    call(func_800174B8, {participant_setup(1), 1});
    call(func_80014E4C, {1, 0});
    call(func_80014E4C, {1, 1});
    const auto N = [](std::uint32_t p) { return actor_node(1, p); };
    EXPECT_EQ(read_u32(N(0) + sn::first_child), N(1));
    EXPECT_EQ(read_u32(N(3) + sn::parent), N(0));
    EXPECT_EQ(read_u32(N(3) + sn::next_sibling), N(4));
    // Node 19 closes the chain of siblings. Nodes 20 and 21 aren't in it: 20 hangs from node 5 and
    // 21 from node 20.
    EXPECT_EQ(read_u32(N(19) + sn::next_sibling), 0u);
    EXPECT_EQ(read_u32(N(20) + sn::parent), N(5));
    EXPECT_EQ(read_u32(N(21) + sn::parent), N(20));
    EXPECT_EQ(read_u32(N(20) + sn::first_child), N(21));
    EXPECT_EQ(read_u32(N(22) + sn::parent), N(5));
    EXPECT_EQ(read_u32(N(5) + sn::first_child), N(22));
    EXPECT_EQ(read_u32(N(22) + sn::next_sibling), N(20));  // before the previous first child
    EXPECT_EQ(read_u8(N(23) + sn::kind), sn::never_drawn); // item 0 names no node
    EXPECT_EQ(record_float(N(20), draw_record::depth_bias), 3.0f);
    EXPECT_EQ(record_float(N(5), draw_record::depth_bias), -2.0f);
    EXPECT_EQ(record_float(N(8), draw_record::depth_bias), 7.0f);
    // The slot keeps the whole asset, three palettes of 16 colours, and not just the one in use;
    // the colour variants depend on this.
    EXPECT_EQ(read_u16(slot_colour_size(1, 3)), 48u);
    EXPECT_EQ(read_u16(slot_colour_size(1, 22)), 5u);
    EXPECT_EQ(read_u8(slot_image_loaded + 1), 1u);
    EXPECT_EQ(read_u16(slot_image_sizes + 2), 10u);
    const auto S = [](std::uint32_t k) { return shadow_node(1, k); };
    EXPECT_EQ(read_u32(S(0) + sn::first_child), S(1));
    EXPECT_EQ(read_u32(S(18) + sn::next_sibling), S(19));
    EXPECT_EQ(read_u32(S(19) + sn::next_sibling), 0u);
    EXPECT_EQ(read_u8(S(3) + sn::kind), sn::never_drawn);
    EXPECT_EQ(record_float(S(2), draw_record::depth_bias), 100.0f);
    EXPECT_NE(read_u32(shadow_object(1, 2) + model_part::image), 0u);

    call(func_80014AAC, {1});
    // The count was taken before set_up, so the release has to give back what the set-up, the tree
    // and both passes allocated.
    EXPECT_EQ(read_u32(heap_live_count), live);
    EXPECT_EQ(read_u16(tvn2::slot_character_ids + 2), 0xFFFFu);
    EXPECT_EQ(read_u32(slot_colour_block(1, 3)), 0u);
    EXPECT_EQ(read_u32(slot_pools + 16), 0u);
    // An equal live count alone would not show fragmentation. Getting the same address again shows
    // that the freed blocks have joined up as before.
    EXPECT_EQ(alloc(64), probe); // the free list is whole again
}

// The first-pass colour variant: copied over the first palette only for a positive variant inside
// the colours the part loaded and never for part 1; the blackout gives 16 entries of 1.
TEST_F(SlotSetUp, TheColourVariantCopiesOnlyVariantsInsideTheLoadedColours) {
    struct Case {
        std::uint32_t part;
        // Signed, because the setup byte is: -1 is stored as 0xFF and must count as no variant.
        std::int8_t variant;
        std::uint32_t flags;
        std::uint16_t colours;
        std::uint16_t first; // palette entry 0 afterwards
    };
    // A variant starts at 32 * variant bytes. Variant 2 starts at byte 64, entry 32, hence 0x220;
    // variant 3 would start at byte 96, where the loaded colours end, so nothing is copied and
    // 0x200 stays.
    const Case cases[] = {
        {3, 2, 0, variant_colours, 0x220},                                     // the third palette
        {3, 1, 0, variant_colours, 0x210},  {3, 0, 0, variant_colours, 0x200}, // variant 0 copies nothing
        {3, -1, 0, variant_colours, 0x200}, {1, 2, 0, variant_colours, 0x200}, // part 1 never takes a variant
        {3, 3, 0, variant_colours, 0x200},                                     // past the 96 loaded bytes
        {3, 1, 0, small_colours, 0x100},   // a 10-byte asset holds no second palette
        {3, 2, 0x800, variant_colours, 1}, // blackout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "part " << c.part << " variant " << int(c.variant));
        // Clears the previous case's part entry, variant and flags, which would otherwise be
        // loaded again alongside the new ones.
        setup_.assign(participant_setup_size, 0);
        part(c.part, bone_model, bone_image, c.colours);
        setup_[setup_field::colour_variant] = static_cast<std::uint8_t>(c.variant);
        put32(setup_entry::flags, c.flags);
        // Only the part under test gets 0 in the list; the other entries are 0xFF, so the result
        // doesn't depend on another part.
        for (std::uint32_t p = 0; p < 20; ++p) {
            write_u8(first_pass_parts + p, p == c.part ? 0 : 0xFF);
        }
        write_bytes(participant_setup(0), setup_);
        call(func_80017C68, {participant_setup(0), 0, 0});
        const std::uint32_t colours = read_u32(slot_object(0, c.part) + model_part::palette);
        // Fatal on failure, because the next lines read through this address.
        ASSERT_NE(colours, 0u);
        EXPECT_EQ(read_u16(colours), c.first);
        if (c.colours == variant_colours) {
            // Byte 30 is entry 15, the last of the palette, so the whole 16 colours were copied:
            // 0x220 + 15 = 0x22F for variant 2, or 1 in the blackout. The five-colour asset has no
            // such entry and is skipped.
            EXPECT_EQ(read_u16(colours + 30), c.flags != 0 ? 1 : c.first + 15);
        }
        // The slot's own copy keeps the asset's first palette.
        EXPECT_EQ(read_u16(read_u32(slot_colour_block(0, c.part))), c.colours == small_colours ? 0x100 : 0x200);
    }
}

} // namespace
