// The expansion of a ParticipantRecord into its ParticipantSetup: choices checked against their
// counts, default colour pairs, model ids along the part-slot lists, the part-choice groups and
// their extra entries, the tails, and the contracts (equal records, equal setups; the record kept).
#include "tvn2/camera.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/models.h"
#include "tvn2/participants.h"
#include "tvn2/scene.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "support/model_fixture.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/model_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace tvn2;
using Bytes = std::vector<std::uint8_t>;
namespace se = setup_entry;

constexpr std::uint32_t record = 0x80600000u;
constexpr std::uint32_t setup = 0x80600100u;
constexpr std::uint32_t other_setup = 0x80600400u;
constexpr std::uint32_t lists = 0x80610000u; // test lists, 64 bytes each

class ParticipantSetupTest : public tvn2_test::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        rec_.assign(participant_record_size, 0);
    }
    // A halfword list at test list `n`; returns its address.
    std::uint32_t list(std::uint32_t n, const std::vector<std::uint16_t>& halves) {
        const std::uint32_t at = lists + 64 * n;
        for (std::uint32_t i = 0; i < halves.size(); ++i) {
            write_u16(at + 2 * i, halves[i]);
        }
        return at;
    }
    void expand() {
        write_bytes(record, rec_);
        call(func_8001A858, {record, setup});
    }
    std::uint32_t flags() const { return read_u32(setup + se::flags); }
    std::uint16_t half(std::uint32_t off) const { return read_u16(setup + off); }
    std::uint8_t byte(std::uint32_t off) const { return read_u8(setup + off); }

    Bytes rec_;
};

TEST_F(ParticipantSetupTest, ByteOneAndTenAreKeptWithinTheirCounts) {
    const struct {
        std::uint8_t b1, b10;
        std::uint8_t kept1, kept10;
        bool flag;
    } cases[] = {{3, 7, 3, 7, false}, {32, 8, 0, 0, true}, {5, 0xFF, 0, 0, false}, {0x84, 2, 0, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.b1));
        rec_[1] = c.b1;
        rec_[10] = c.b10;
        expand();
        EXPECT_EQ(byte(se::byte1), c.kept1);
        EXPECT_EQ(byte(se::byte10), c.kept10);
        EXPECT_EQ((flags() & setup_flag::byte1_32) != 0, c.flag);
    }
}

// An invalid choice 3 expands as choice 0: its default pair comes from row 0, whose bytes decide
// the flag and the kept choice.
TEST_F(ParticipantSetupTest, AnInvalidChoiceThreeTakesRowZerosDefaults) {
    write_u8(defaults_choice3 + 2 * 121, 9); // never read
    rec_[3] = 121;
    expand();
    EXPECT_EQ(flags() & 0x1000u, 0u);
    write_u8(defaults_choice3 + 1, 4);
    write_u8(setup + se::kept_choices, 0xEE);
    expand();
    EXPECT_NE(flags() & 0x1000u, 0u);
    EXPECT_EQ(byte(se::kept_choices), 0u);
    rec_[3] = 5;
    write_u8(defaults_choice3 + 2 * 5, 1);
    expand();
    EXPECT_EQ(byte(se::kept_choices), 5u);
}

// Choice 6 = 1 fills only the empty colour byte of its pair; the group entry carries both.
TEST_F(ParticipantSetupTest, DefaultsFillOnlyEmptyColourBytes) {
    write_bytes(slot_list_body, {1, 2, 0});
    write_u8(defaults_choice6 + 2, 9);
    write_u8(defaults_choice6 + 3, 8);
    write_u32(tvn2::group_entries_6 + 4, list(0, {0x123, 0x124}));
    rec_[6] = 1;
    rec_[7] = 5;
    expand();
    EXPECT_EQ(half(se::group_6), 0x123u);
    EXPECT_EQ(byte(se::group_6 + 2), 5u); // already chosen
    EXPECT_EQ(byte(se::group_6 + 3), 8u); // from the pair
    EXPECT_EQ(half(se::group_6 + 4), 0x124u);
    EXPECT_NE(flags() & 0x2000u, 0u);
    EXPECT_EQ(byte(se::kept_choices + 1), 1u);
    // A choice-3 record with a non-zero halfword +2 leaves choice 6 a single choice: 1 is invalid.
    write_u32(choice3_records, list(1, {0, 7}));
    expand();
    EXPECT_EQ(half(se::group_6), 0u);
    EXPECT_EQ(flags() & 0x2000u, 0u);
}

// Model ids along the body list: L1 ids, L2 image and colour ids with bytes 1 and 2, then the
// override list of the choice-3 row (ordinary part set) or of row 0 (special part set).
TEST_F(ParticipantSetupTest, BodyModelsFollowTheSlotListAndItsOverrides) {
    write_bytes(slot_list_body, {3, 5, 0});
    rec_[0] = 2;
    rec_[1] = 1;
    rec_[3] = 4;
    write_u32(body_models + 8, list(0, {0x10, 0x11}));
    write_u32(body_images + 8, list(1, {0x20, 0}));
    const std::uint32_t row4 = list(2, {}), row0 = list(3, {});
    write_u32(choice3_sets + 16, row4);
    write_u32(choice3_sets, row0);
    write_u32(row4 + 8, list(4, {0, 0x99}));
    write_u32(row0 + 8, list(5, {0x77, 0}));
    for (const bool special : {false, true}) {
        SCOPED_TRACE(special);
        write_u32(choice54_sets, special ? special_part_sets[1] : 0x80612000u);
        expand();
        EXPECT_EQ(half(8 * 3), special ? 0x77u : 0x10u);
        EXPECT_EQ(half(8 * 3 + 2), 0x21u);
        EXPECT_EQ(half(8 * 3 + 4), 0x20u);
        EXPECT_EQ(byte(8 * 3 + 6), 1u);
        EXPECT_EQ(half(8 * 5), special ? 0x11u : 0x99u);
        EXPECT_EQ(half(8 * 5 + 4), 0u);
    }
}

// The same byte 12 = 30 is a valid choice with byte 11 clear and invalid (22 choices) with it set.
TEST_F(ParticipantSetupTest, ByteTwelveCountsDependOnTheTail) {
    write_u16(head_models_12, 0x300);
    write_u16(head_models_12 + 60, 0x400);
    write_u16(head_images_12, 0x500);
    write_u16(head_images_12 + 60, 0x600);
    rec_[12] = 30;
    expand();
    EXPECT_EQ(flags() & setup_flag::tail_b, 0u);
    EXPECT_EQ(half(162), 30u);
    rec_[11] = 1;
    rec_[21] = 7;
    rec_[19] = 4;
    expand();
    EXPECT_NE(flags() & setup_flag::tail_b, 0u);
    EXPECT_EQ(half(0xA0), 0x300u);
    EXPECT_EQ(half(0xA4), head_colour_asset);
    EXPECT_EQ(half(0x244), 0x500u);
    EXPECT_EQ(half(0x246), head_colour_asset);
    EXPECT_NE(flags() & setup_flag::head_21, 0u);
    EXPECT_EQ(byte(se::head_colours), 4u);
}

// The extras of a group: the variant's ids appended after those already there, three at most, the
// masks ORed; group 0 adds nothing.
TEST_F(ParticipantSetupTest, GroupExtrasAppendUpToThreeEntries) {
    constexpr std::uint32_t colours = 0x80600080u;
    write_bytes(colours, {6, 7});
    const std::uint32_t ids = list(0, {}), masks = list(1, {});
    write_u32(group_id_tables + 8, ids);
    write_u32(group_mask_tables + 8, masks);
    write_u32(ids + 4 * 3, list(2, {0x41, 0x42, 0}));
    write_u32(masks + 4 * 3, list(3, {0x1, 0x4}));
    call(func_80018758, {setup, colours, 0, 3});
    EXPECT_EQ(half(se::extra_items), 0u);
    call(func_80018758, {setup, colours, 2, 3});
    call(func_80018758, {setup, colours, 2, 3});
    EXPECT_EQ(half(se::extra_items), 0x41u);
    EXPECT_EQ(half(se::extra_items + 2), 0x42u);
    EXPECT_EQ(half(se::extra_items + 4), 0x41u);
    EXPECT_EQ(read_bytes(setup + se::extra_colours, 6), (Bytes{6, 7, 6, 7, 6, 7}));
    EXPECT_EQ(half(se::extra_placement), 0x5u);
    EXPECT_EQ(read_u16(setup + se::extra_placement + 2), 0u); // nothing past the three
}

// A head model whose file starts with '?' takes the body ids from the alternative list, provided
// list position 1 holds L1's id of position 2; the file's block is freed either way.
TEST_F(ParticipantSetupTest, AQuestionMarkHeadTakesTheAlternativeBodyIds) {
    tvn2_testing::AssetTableBuilder assets;
    assets.add_stored({'x'});          // 1
    assets.add_stored({'?', 1, 2, 3}); // 2
    start(assets);
    write_bytes(slot_list_body, {3, 5, 6, 0});
    write_u32(body_models, list(0, {0, 0x55, 0x55}));
    write_u32(body_models_alt, list(1, {0x61, 0x62, 0}));
    write_u32(tvn2::choice3_records + 4, list(2, {0, 0, 1})); // choice 3 = 1: group position 2 names model 1
    rec_[3] = 1;
    for (const auto& [model, retaken] : {std::pair{1u, true}, std::pair{0u, false}}) {
        SCOPED_TRACE(model);
        write_u16(lists + 128 + 4, static_cast<std::uint16_t>(model)); // asset model + 1
        const std::uint32_t live = read_u32(heap_live_count);
        expand();
        EXPECT_EQ(read_u32(heap_live_count), live);
        EXPECT_EQ(half(8 * 3), retaken ? 0x61u : 0u);
        EXPECT_EQ(half(8 * 5), retaken ? 0x62u : 0x55u);
    }
}

// Equal records give equal setups, whatever the setup held, the record is left as it was, and the
// packed form expands to the same setup.
TEST_F(ParticipantSetupTest, EqualRecordsGiveEqualSetupsAndTheRecordIsKept) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any(0, 255);
    write_bytes(slot_list_body, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0});
    write_u32(body_models + 4, list(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    for (int round = 0; round < 20; ++round) {
        for (auto& b : rec_) {
            b = static_cast<std::uint8_t>(any(rng) % 6);
        }
        rec_[0] = 1;
        write_bytes(record, rec_);
        call(func_8001A858, {record, setup});
        write_bytes(other_setup, Bytes(participant_setup_size, 0xCD));
        call(func_8001A858, {record, other_setup});
        ASSERT_EQ(read_bytes(setup, participant_setup_size), read_bytes(other_setup, participant_setup_size));
        EXPECT_EQ(read_bytes(record, participant_record_size), rec_);
    }
    EXPECT_EQ(half(8 * 17), 17u);
    constexpr std::uint32_t packed = 0x80600700u;
    call(func_8001C42C, {record, packed});
    call(func_80018878, {packed, other_setup});
    Bytes unpacked(participant_record_size, 0);
    write_bytes(record, unpacked);
    call(func_8001C770, {packed, record});
    call(func_8001A858, {record, setup});
    EXPECT_EQ(read_bytes(setup, participant_setup_size), read_bytes(other_setup, participant_setup_size));
}

} // namespace

namespace {

using namespace tvn2;
using Bytes = std::vector<std::uint8_t>;

// A palette file of 16 colours and 16 shade codes.
Bytes coded_palette(std::uint16_t base, const std::vector<std::uint16_t>& codes) {
    std::vector<std::uint16_t> halves;
    for (std::uint16_t j = 0; j < 16; ++j) {
        halves.push_back(static_cast<std::uint16_t>(base + j));
    }
    for (std::uint16_t j = 0; j < 16; ++j) {
        halves.push_back(j < codes.size() ? codes[j] : 0);
    }
    Bytes out;
    for (const std::uint16_t h : halves) {
        out.push_back(static_cast<std::uint8_t>(h >> 8));
        out.push_back(static_cast<std::uint8_t>(h));
    }
    return out;
}

class ParticipantModels : public tvn2_test::ModelFixture {
protected:
    static constexpr std::uint32_t entries = 0x80600000u;
    static constexpr std::uint32_t slot_list = 0x80600100u;

    void SetUp() override {
        ModelFixture::SetUp();
        tvn2_testing::AssetTableBuilder assets;
        assets.add_stored(coded_palette(0xA000, {0, 1, 0x20, 0x40})); // 1: colours of model 1
        tvn2_testing::ImageFileFields image;
        image.eight_bit = false;
        assets.add_stored(image.bytes()); // 2: image of model 1
        Bytes ramps;                      // 3: two 16-colour ramps
        for (std::uint32_t i = 0; i < 32; ++i) {
            ramps.push_back(0xB0);
            ramps.push_back(static_cast<std::uint8_t>(i));
        }
        assets.add_stored(ramps);
        while (assets.add_stored({}) < colour_ramps_asset - 1) {
        }
        Bytes table;
        for (std::uint32_t c = 0; c < 32; ++c) {
            for (std::uint32_t s = 0; s < 16; ++s) {
                table.push_back(static_cast<std::uint8_t>(0x10 + c));
                table.push_back(static_cast<std::uint8_t>(s));
            }
        }
        assets.add_stored(table); // 3664: the ColourRampTable
        start(assets);
        write_u32(colour_ramps_pending, 1);
        write_u16(recolour_masks, 0x00F0);
        write_u16(recolour_masks + 2, 0x0F00);
        write_u8(recolour_shifts, 4);
        write_u8(recolour_shifts + 1, 8);
    }
    std::uint32_t palette_of(std::uint32_t slot, std::uint32_t part) const {
        return read_u32(participant_part(slot, part) + model_part::palette);
    }
};

// Each entry with a model id whose part slot has a kind gets the model's image and colours in its
// part record, recoloured from the entry's colour bytes through the ramp table (loaded once).
TEST_F(ParticipantModels, GroupBuildsLoadEachEntrysModelAndRecolourIt) {
    write_bytes(slot_list, {3, 5, 7, 30, 0});
    write_u8(part_kinds + 3, 1);
    write_u8(part_kinds + 5, 1);
    write_u8(part_kinds + 30, 1);
    write_bytes(entries, {0, 1, 3, 0, /**/ 0, 0, 0, 0, /**/ 0, 1, 0, 0, /**/ 0, 1, 0, 0});
    const std::uint32_t live = read_u32(heap_live_count);
    quorix_testing::GuestCall c(rdram);
    c.call(func_8001A8A4, {2, entries, slot_list, 0, 0});
    EXPECT_EQ(read_u32(colour_ramps_pending), 0u);
    const std::uint32_t palette = palette_of(2, 3);
    ASSERT_NE(palette, 0u);
    EXPECT_NE(read_u32(participant_part(2, 3) + model_part::image), 0u);
    EXPECT_EQ(read_u16(palette + 0), 0xA000u); // codes 0 and 1 survive
    EXPECT_EQ(read_u16(palette + 2), 0xA001u);
    EXPECT_EQ(read_u16(palette + 4), 0x1300u + 14); // colour 3, shade 15 - 1
    EXPECT_EQ(read_u16(palette + 6), 0x1300u + 13);
    EXPECT_EQ(palette_of(2, 5), 0u); // no model id
    EXPECT_EQ(palette_of(2, 7), 0u); // no kind
    // The ramps are not loaded again: a changed table stays as it is.
    write_u16(colour_ramps + 32 * 3 + 2 * 14, 0x4242);
    c.call(func_8001C0D4, {entries + 2, palette});
    EXPECT_EQ(read_u16(colour_ramps + 32 * 3 + 2 * 14), 0x4242u);
    // Both blocks live in the part record, where the part release frees them.
    EXPECT_EQ(read_u32(heap_live_count), live + 2);
    call(func_8000FF9C, {participant_part(2, 3) + model_part::image});
    EXPECT_EQ(read_u32(heap_live_count), live);
}

// A colour asset recolours through its two ramps; its temporary block is freed.
TEST_F(ParticipantModels, AColourAssetRecoloursThroughItsRamps) {
    constexpr std::uint32_t palette = 0x80600200u;
    write_bytes(palette, coded_palette(0xC000, {0, 1, 0x20, 0x200, 0x210}));
    const std::uint32_t live = read_u32(heap_live_count);
    quorix_testing::GuestCall c(rdram);
    c.call(func_8001BFA0, {3, palette});
    EXPECT_EQ(read_u32(heap_live_count), live);
    EXPECT_EQ(read_u16(palette + 0), 0xC000u);
    EXPECT_EQ(read_u16(palette + 2), 0xC001u);
    EXPECT_EQ(read_u16(palette + 4), 0xB000u + 14);      // first ramp, 15 - 1
    EXPECT_EQ(read_u16(palette + 6), 0xB000u + 16 + 14); // second ramp, 15 - 1
    EXPECT_EQ(read_u16(palette + 8), 0xC004u);           // bits of both masks
}

} // namespace

namespace {

using namespace tvn2;
using Bytes = std::vector<std::uint8_t>;
namespace mr = mesh_record;
namespace tl = texture_list;
namespace vf = vertex_frame;

constexpr std::uint32_t id_lists = 0x80620000u;

class SceneResources : public tvn2_test::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        write_u32(draw_record_pool_word, 0x80480000u);
        tvn2_testing::ModelFileSpec mesh;
        mesh.vertices = {{1, 2, 3, 0, 0, {1, 2, 3}}, {4, 5, 6, 0, 0, {1, 2, 3}}, {7, 8, 9, 0, 0, {1, 2, 3}}};
        mesh.triangles = {{0, 1, 2}};
        tvn2_testing::AssetTableBuilder assets;
        assets.add_stored(mesh.bytes()); // 1
        tvn2_testing::ImageFileFields image;
        image.log2_width = 5;
        image.log2_height = 5;
        image.width = 32;
        image.height = 32;
        assets.add_stored(image.bytes());                                                 // 2: 1032 bytes
        assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 7))); // 3
        start(assets);
        write_u32(scene_row_lists, id_lists);
        write_u32(scene_row_lists + 4, id_lists + 0x40);
        write_u32(scene_grid_lists, id_lists + 0x80);
        write_u32(scene_grid_lists + 4, 0); // no list: its records stay empty
        write_u16(id_lists + 2 * 3, 1);
        write_u16(id_lists + 0x40 + 2 * 10, 1);
        write_u16(id_lists + 0x80 + 2 * 11, 1);
        for (std::uint32_t k : {0u, 5u}) {
            write_u16(scene_texture_ids + 4 * k, 2);
            write_u16(scene_texture_ids + 4 * k + 2, 3);
        }
    }
    static std::uint32_t row_mesh(std::uint32_t g, std::uint32_t i) { return scene_meshes_rows + 16 * (11 * g + i); }
};

TEST_F(SceneResources, CreatedOnceAndReleasedExactly) {
    const std::uint32_t live = read_u32(heap_live_count);
    call(func_80017EF4, {1});
    EXPECT_EQ(read_u32(scene_resource_state), 1u);
    EXPECT_EQ(read_u16(tint_active_flag), 1u);
    EXPECT_EQ(read_u8(row_mesh(0, 3) + mr::active), 1u);
    EXPECT_EQ(read_u8(row_mesh(1, 10) + mr::active), 1u);
    EXPECT_EQ(read_u8(row_mesh(0, 2) + mr::active), 0u);
    EXPECT_EQ(read_u8(scene_meshes_grid + 16 * 11 + mr::active), 1u);
    EXPECT_NE(read_u32(participant_image_records + tl::size * 5 + tl::in_use), 0u);
    EXPECT_EQ(read_u32(participant_image_records + tl::size * 1 + tl::in_use), 0u);
    EXPECT_EQ(read_u16(scene_frames + vf::size * 15 + vf::active), 1u);
    const std::uint32_t made = read_u32(heap_live_count);
    call(func_80017EF4, {0}); // already there: nothing
    EXPECT_EQ(read_u32(heap_live_count), made);
    EXPECT_EQ(read_u16(tint_active_flag), 1u);
    call(func_80018158);
    EXPECT_EQ(read_u32(scene_resource_state), 0u);
    EXPECT_EQ(read_u32(heap_live_count), live);
    EXPECT_EQ(read_u32(scene_pool), 0u);
    call(func_80018158); // none left: nothing
    EXPECT_EQ(read_u32(heap_live_count), live);
}

// The image copy takes the 512 image bytes of the listed part into the participant's image record
// while the resources exist.
TEST_F(SceneResources, ImagesAreCopiedIntoTheParticipantsRecords) {
    constexpr std::uint32_t image = 0x80630000u;
    write_bytes(image + 8, Bytes(512, 0x5C));
    write_u32(participant_part(1, 6) + model_part::image, image);
    write_u8(image_copy_parts, 0xFF); // outside the records: skipped
    write_u8(image_copy_parts + 1, 6);
    call(func_80018590, {1});
    call(func_80017EF4, {1});
    const std::uint32_t record = participant_image_records + 80 + tl::size;
    write_u16(scene_texture_ids + 4 * 5, 2); // record 1 of participant 1 is record 5
    const std::uint32_t to = read_u32(record + tl::image);
    ASSERT_NE(to, 0u);
    EXPECT_EQ(read_u8(to + 8), 0u);
    call(func_80018590, {1});
    EXPECT_EQ(read_bytes(to + 8, 512), Bytes(512, 0x5C));
    EXPECT_EQ(read_u8(to + 8 + 512), 0u);
    call(func_80018158);
}

// A part's mesh is drawn again only when the value its list gives for the shape changes, and never
// for a participant whose setup flags have 0x400.
TEST_F(SceneResources, PartMeshesAreRebuiltWhenTheirValueChanges) {
    call(func_80017EF4, {1});
    write_u32(part_value_lists + 4, id_lists + 0x100); // part 1's values by shape
    write_bytes(id_lists + 0x100, {0, 1, 1});
    write_u32(part_mesh_base, scene_meshes_rows);
    write_bytes(slot_list_head, {9, 10, 0});
    write_u8(shape_bytes + 2, 1);
    write_u32(participant_setup(3) + setup_entry::flags, 0x400);
    write_u8(shape_bytes + 3, 1);
    const auto frame_of = [](std::uint32_t m, std::uint32_t i) { return scene_frames + vf::size * (4 * m + i); };
    call(func_800182F0);
    EXPECT_EQ(read_u8(part_mesh_values + 4 * 2 + 1), 1u);
    EXPECT_EQ(read_u16(frame_of(2, 1) + vf::last_index), 1u);
    EXPECT_NE(read_u32(actor_node(2, 10) + scene_node::vertices), 0u);
    EXPECT_EQ(read_u16(frame_of(3, 1) + vf::last_index), 0u); // flag 0x400
    EXPECT_EQ(read_u8(part_mesh_values + 4 * 3 + 1), 0xFFu);
    call(func_800182F0);
    EXPECT_EQ(read_u16(frame_of(2, 1) + vf::last_index), 1u); // unchanged: not drawn again
    write_u8(shape_bytes + 2, 0);
    call(func_800182F0);
    EXPECT_EQ(read_u16(frame_of(2, 1) + vf::last_index), 2u);
    call(func_80018158);
}

} // namespace
