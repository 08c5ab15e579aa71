// The character editors end to end on the menus' real screen logic: a member's look edited on
// screens 24 and 26 and saved, then looked at again from screen 10 (menu_run_fixture.h).
#include "support/menu_run_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_records.h"
#include "tvn2/text.h"
#include "tvn2_testing/menu_command_fakes.h"

#include "quorix/sections.h"

#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/message_queue.h"
#include "guestos/os_thread_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2_test::menu_run;
using tvn2_test::NodeSpec;

// Headless run of the character editors on the real screen logic: screen 9's member pick (0x408)
// opens screen 19 in the edit mode, where A takes 0xC01 and opens screen 24 for its entry; screen
// 24's appearance entry opens the appearance editor (screen 26), where the pads change one item
// and one colour of a category and confirm; back on screen 24 A on the confirming entry saves the
// character and goes back to screen 19, and B there to screen 9. Screen 10, opened in its
// character submode by A on screen 9, takes slot 0xC01 into the set-up with its open tool and
// opens screen 24 only to look at the saved look; its leaving button goes back to screen 9. The
// section-2 packers are reached through the lookup as recording wrappers around the real ones.
namespace ed = tvn2::menu::edit;
namespace ap = tvn2::menu::appearance;
namespace sl = tvn2::frontend::shell::slot;

struct PackerCall {
    std::uint32_t vram, from, to;
};
std::vector<PackerCall>& packer_calls() {
    static std::vector<PackerCall> calls;
    return calls;
}
template <std::uint32_t Vram, NativeFunction Real> void recorded_packer(std::uint8_t* rdram, GuestContext* ctx) {
    packer_calls().push_back({Vram, static_cast<std::uint32_t>(ctx->r4), static_cast<std::uint32_t>(ctx->r5)});
    Real(rdram, ctx);
}

class CharacterEditRun : public PairingRun {
protected:
    static constexpr std::uint32_t transfer_mode = tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * 10 +
                                                   tvn2::menu::screen::state,
                                   button_table = tvn2::menu::records::button_table;
    static constexpr std::uint32_t status_entry = 0x80500000u, static_records = 0x80500100u;
    static constexpr std::uint32_t cards = 0x80510000u, profiles = 0x80520000u;
    static constexpr std::uint32_t edited_cards = 0x80530000u, edited_profiles = 0x80540000u;
    static constexpr std::uint32_t outcome_table = 0x80550000u, outcome_order = 0x80551000u;
    static constexpr std::uint32_t actor_slots = 0x80560000u, scratch = 0x80570000u;
    static constexpr tvn2::RecordAt<tvn2::frontend::shell::DisplaySlot> slot_view() {
        return tvn2::RecordAt<tvn2::frontend::shell::DisplaySlot>{actor_slots};
    }
    static constexpr std::uint32_t pose_area = 0x80571000u, lock_buffer = 0x80572000u;
    static constexpr std::uint32_t save_image = 0x80580000u;
    static constexpr std::uint32_t open_tool = 0x626u;
    static constexpr std::uint32_t record_list_options =
        tvn2::menu::records::option_table_b; // screen 9's two option entries
    // Screen 24's appearance entry: its kind names screen 26 for the sub-screen command.
    static constexpr std::uint32_t appearance_entry = 1;
    static constexpr std::uint16_t appearance_kind = 0x065D;
    // The look the pads edit: property 1 (list 1, entry 1, one colour at index byte 2).
    static constexpr std::uint32_t property = 1, colour_byte = 2;
    static constexpr std::uint8_t first_item = 5, first_colour = 3;
    static std::uint32_t counts(std::uint32_t s) {
        return s == 9                ? 11u
               : s == 10             ? 10u
               : s == 19             ? 12u
               : s == 24             ? 14u
               : s == 26             ? 16u
               : s == overlay_screen ? 17u
                                     : 4u;
    }
    void SetUp() override {
        PairingRun::SetUp();
        restart();
        fakes().install(tvn2_testing::menu_command_fake_table());
        build_screens(counts, [](std::uint32_t s, std::vector<NodeSpec>& nodes) {
            if (s == 9) {
                nodes[1].action = 0x455; // the character submode's entry
                nodes[1].down = 2;
                nodes[2].action = 0x408; // the pick of one member to edit
                nodes[2].up = 1;
                nodes[8].up = 1; // from the option entry that a return to the list focuses
            } else if (s == 19) {
                nodes[0].action = 0x417; // the one member, picked with A
            } else if (s == 10) {
                nodes[0].action = 0x44D; // the open tool's button
                nodes[0].right = 4;
                nodes[4].action = 0x44D; // the leaving button once the grid is left
                nodes[6].action = 0x44E; // the cartridge column
                nodes[7].action = 0x44E;
            } else if (s == 24) {
                nodes[0].down = appearance_entry;
                nodes[appearance_entry] = {.x = 10, .y = 101, .down = 7, .kind = appearance_kind, .action = 0x422};
                nodes[7].up = appearance_entry;
                nodes[7].action = 0x423; // the confirming entry
            } else if (s == 26) {
                screen26_nodes(nodes);
            }
        });
        packer_calls().clear();
        quorix::add_loaded_function(tvn2::frontend_pack_fields172,
                                    recorded_packer<tvn2::frontend_pack_fields172, func_800FE188_s2>);
        quorix::add_loaded_function(tvn2::frontend_unpack_fields172,
                                    recorded_packer<tvn2::frontend_unpack_fields172, func_800FE224_s2>);
        quorix::add_loaded_function(tvn2::frontend_pack_fields50,
                                    recorded_packer<tvn2::frontend_pack_fields50, func_800FE33C_s2>);
        for (std::uint32_t f = 0; f < ed::field_count; ++f) {
            write_u8(tvn2::frontend::shell::packed::field_widths + f, f < 48 ? 3 : 4);
        }
        write_u32(tvn2::frontend::shell::slots_word, actor_slots);
        write_u32(tvn2::controllers::pad_state, status_entry);
        write_u8(status_entry + 2, 1); // a pak in port 0
        // Submode 1's buttons: the open tool first.
        for (std::uint32_t i = 0; i < 6; ++i) {
            write_u16(button_table + 24 + 4 * i, i == 0   ? open_tool
                                                 : i == 5 ? 0
                                                          : static_cast<std::uint16_t>(0x627 + i));
            write_u16(button_table + 24 + 4 * i + 2, static_cast<std::uint16_t>(0x100 + i));
        }
        characters();
        serve_characters();
        // The appearance packer, which is also the card build of the served characters.
        quorix::add_loaded_function(tvn2::frontend_card_build,
                                    recorded_packer<tvn2::frontend_card_build, func_800FDC40_s2>);
        appearance_tables();
        serve_save_image();
        // One user record in the save image: screen 9's list, loaded again from the image whenever
        // the menus come back to it, shows it on row 0 and the entry for a new record on row 1.
        quorix::add_loaded_function(tvn2::fesave::routine::records_restore, func_800F8110);
        // Its name is one wide character, the first of the character table.
        write_u8(tvn2::wide_character_table, 0x82);
        write_u8(tvn2::wide_character_table + 1, 0x60);
        write_u8(tvn2::fesave::group_table + tvn2::fesave::group::name, 0x82);
        write_u8(tvn2::fesave::group_table + tvn2::fesave::group::name + 1, 0x60);
        call(func_800F7F54, {tvn2::fesave::group_table, save_image + tvn2::fesave::group_records});
        write_u16(record_list_options, 0x0700); // the list's option entry (node 8)
        // Screen 19's member list: 0xC01 alone.
        write_u16(tvn2::character_group_table, 0xC01);
        write_u16(tvn2::character_group_table + 0x20, 1);
        write_u16(page_index, 0);
        write_u16(tvn2::frontend::shell::current_screen, 9);
        write_u16(record(9) + screen::selected, 1);
    }
    void TearDown() override {
        guestos::reset_events(); // the SI event of the save image's lock
        PairingRun::TearDown();
    }
    // Screen 26: property entries 0-7 open their item lists, the list takes an item, the picker
    // confirms; the three categories side by side, the leaving entry 14 below the second. The
    // list and the picker lead to themselves, so that the D-pad moves only their own cursors.
    static void screen26_nodes(std::vector<NodeSpec>& nodes) {
        for (std::uint32_t k = 0; k < ap::property_nodes; ++k) {
            nodes[k].action = 0x42C;
            nodes[k].down = static_cast<std::uint8_t>(k + 1);
        }
        for (const std::uint8_t k : {ap::list_node, ap::picker_node}) {
            nodes[k].up = nodes[k].down = nodes[k].left = nodes[k].right = k;
        }
        nodes[ap::list_node].action = 0x42D;
        nodes[ap::picker_node].action = 0x42E;
        for (std::uint32_t k = 11; k <= 13; ++k) {
            nodes[k].action = static_cast<std::int16_t>(0x429 + (k - 11));
            nodes[k].right = static_cast<std::uint8_t>(k + 1 <= 13 ? k + 1 : k);
            nodes[k].left = static_cast<std::uint8_t>(k - 1 >= 11 ? k - 1 : k);
        }
        nodes[12].down = ap::second_entry_node;
        nodes[ap::second_entry_node].up = 12;
        nodes[ap::second_entry_node].action = 0x42F;
    }
    // Slots 0xC01-0xC10 at indices 1-16; variant k of slot s starts with the text "s k", its
    // other bytes 16 s + k + i; the character record's bytes 0x40 + s + i. Variant 0 of slot 0
    // carries the look the run edits, packed by the real packer.
    void characters() {
        place_characters({cards, profiles, edited_cards, edited_profiles, outcome_table, outcome_order}, static_records,
                         16);
        for (std::uint32_t s = 0; s < 16; ++s) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                for (std::uint32_t i = 0; i < 62; ++i) {
                    write_u8(variant(s, k) + i, static_cast<std::uint8_t>(16 * s + k + i));
                }
                put_string(variant(s, k), std::string{static_cast<char>('A' + s), ' ', static_cast<char>('0' + k)});
                put_string(variant(s, k) + 25, std::string{static_cast<char>('a' + s)});
            }
            for (std::uint32_t i = 0; i < 192; ++i) {
                write_u8(character(s) + i, static_cast<std::uint8_t>(0x40 + s + i));
            }
        }
        call(func_800FDC40_s2, {scratch_look(first_item, first_colour), variant(0, 0)});
    }
    // A work record of property 1's item and colour index, all else 0, to pack into a variant.
    std::uint32_t scratch_look(std::uint8_t item, std::uint8_t colour) {
        for (std::uint32_t i = 0; i < ap::record_bytes; ++i) {
            write_u8(scratch + i, 0);
        }
        write_u8(scratch + 3 * property, item);
        write_u8(scratch + 3 * property + 1, colour_code(colour));
        return scratch;
    }
    // A save image for the character saves: block 0's record of each character code, packed by
    // the save routines, which write under the SI access lock (a one-message queue whose release
    // starts a controller read that gives the lock back on the SI event). With no save RAM handle
    // every transfer is refused and given up, so only the image shows what was saved.
    void serve_save_image() {
        write_u32(tvn2::fesave::image_pointer, save_image);
        call(osCreateMesgQueue, {tvn2::controllers::si_access_lock, lock_buffer, 1});
        guestos::set_os_event_message(guestos::event_si, tvn2::controllers::si_access_lock, 0);
        guestos::send_message(rdram, tvn2::controllers::si_access_lock, 0, 0);
    }
    std::vector<std::uint8_t> image_record(std::uint32_t c) const {
        return read_bytes(save_image + tvn2::fesave::record_bytes * (c - 1), tvn2::fesave::record_bytes);
    }
    void serve_characters() {
        write_u32(tvn2::character_code_list, static_records + 0x20 * 16);
        serve_character_files(static_records, 17);
    }
    // Colour index k stands for the code k + 4 (0 for 0), which fits the packed five bits.
    static constexpr std::uint8_t colour_code(std::uint32_t k) { return static_cast<std::uint8_t>(k == 0 ? 0 : k + 4); }
    // The editor's game data: lists 0-2 edit entries 0-2 and mode 0's lists 13-19 entries 3-9
    // (the others none), each with one group of every value below its property's count (group
    // records of no items) and no colours but list 1's one; the colour code table; property 1's
    // colour mask of one colour on the full palette; an unlock list that ends at once.
    void appearance_tables() {
        for (std::uint32_t i = 0; i < ap::list_count; ++i) {
            const std::uint32_t r = tvn2::frontend::shell::options::list_table + ap::list_record_bytes * i;
            write_u8(r + ap::list::groups, 1);
            write_u8(r + ap::list::entry, static_cast<std::uint8_t>(i < 3 ? i : i < 13 ? 0xFF : i - 10));
            write_u8(r + ap::list::routing, i < 3 || (i >= 13 && i < 20) ? 0 : ap::list::into_none);
        }
        const std::uint32_t r1 = tvn2::frontend::shell::options::list_table + ap::list_record_bytes * property;
        write_u8(r1 + ap::list::colour_offset, colour_byte);
        write_u8(r1 + ap::list::colours, 1);
        for (std::uint32_t k = 0; k < ap::colour_code_count; ++k) {
            write_u8(ap::colour_codes + k, colour_code(k));
        }
        write_u8(ap::mask_bytes, 0x01);
        write_u16(tvn2::frontend::shell::options::unlock_list + 2, 0xFFFF);
    }
    static std::uint32_t variant(std::uint32_t s, std::uint32_t k) { return cards + 62 * (4 * (1 + s) + k); }
    static std::uint32_t character(std::uint32_t s) { return profiles + 192 * (1 + s); }
    std::uint32_t live() const { return read_u32(tvn2::heap_live_count); }
    std::int16_t focus(std::uint32_t s) const { return s16(record(s) + screen::selected); }
    std::uint32_t slot_entry(std::uint32_t e, std::uint32_t b) const {
        return tvn2::lbu(rdram, slot_view() + sl::parts[3 * e + b]);
    }
    // The look of a packed variant record: the item and first colour code of property 1's entry.
    std::pair<std::uint32_t, std::uint32_t> look_of(std::uint32_t packed_variant) {
        call(func_800FDC04, {packed_variant, scratch});
        return {read_u8(scratch + 3 * property), read_u8(scratch + 3 * property + 1)};
    }
    // The shell's slot build, which runs outside the menu's frame step: the model of slot 0 is
    // built from the entries it shows (entry 18's item left out, as in the editor's layouts).
    void model_built() {
        for (std::uint32_t i = 0; i < 3 * 20; ++i) {
            tvn2::sb(rdram, slot_view() + sl::built_parts[i],
                     i == 3 * 18 ? 0 : tvn2::lbu(rdram, slot_view() + sl::parts[i]));
        }
        tvn2::sh(rdram, slot_view() + sl::built_property, tvn2::lhu(rdram, slot_view() + sl::property));
        tvn2::sw(rdram, slot_view() + sl::draw_state, 0);
    }
    // One frame of the screen logic with these buttons, then the frame step's pose of every node
    // of the current screen (drawn as current, the focused one as selected), which runs the
    // motions that the editors' steps start: a node in motion takes no input. The rest of the
    // frame step draws, which this run does not look at.
    void frame(std::uint16_t buttons = 0) {
        PairingRun::frame(buttons);
        const std::uint32_t s = read_u16(tvn2::frontend::shell::current_screen);
        for (std::uint32_t j = 0; j < counts(s); ++j) {
            const std::uint32_t f =
                draw_flag::current | (static_cast<std::int16_t>(j) == focus(s) ? draw_flag::selected : 0u);
            call(func_8011A378, {node_of(s, j), f, pose_area, read_u32(node_scale), record(s), 2 * s + j});
        }
    }
    // Frames until screen s is current and its focused node takes input.
    void until_on(std::uint32_t s) {
        for (int f = 0; f < 120; ++f) {
            if (read_u16(tvn2::frontend::shell::current_screen) == s &&
                read_u8(node_of(s, static_cast<std::uint32_t>(focus(s))) + node::alpha) == 255) {
                return;
            }
            frame();
        }
        FAIL() << "screen " << s << " never took input (current " << read_u16(tvn2::frontend::shell::current_screen)
               << ")";
    }
};

TEST_F(CharacterEditRun, ScreenNineteenPicksC01ToEditScreen26ChangesItsLookScreen24SavesItAndScreenTenShowsIt) {
    const std::uint32_t heap_at_start = live();
    // Down to the member pick, A: 0x408 opens screen 19 in the edit mode for one member.
    frame(button::d_down);
    ASSERT_EQ(focus(9), 2);
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(19));
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 1u);
    ASSERT_EQ(read_u16(node_of(19, 0) + node::state), 0xC01u);

    // A on 0xC01 takes it into entry 0, and the pick advance opens screen 24 for that entry to edit.
    packer_calls().clear();
    frame(button::a);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table), 0xC01u);
    EXPECT_EQ(read_u32(edit_index), 1u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 1u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::menu_member_half), 0u);
    EXPECT_EQ(live(), heap_at_start + 6);
    ASSERT_NO_FATAL_FAILURE(until_on(24));
    const std::uint32_t rec = read_u32(ed::character_word);
    ASSERT_NE(rec, 0u);
    EXPECT_EQ(read_bytes(read_u32(ed::variants_word), 62), read_bytes(variant(0, 0), 62));
    EXPECT_EQ(read_bytes(rec, 12), read_bytes(character(0), 12)); // the lists are packed again
    ASSERT_FALSE(packer_calls().empty());                         // the opening rebuilt the entry table from the record
    EXPECT_EQ(packer_calls().back().vram, tvn2::frontend_unpack_fields172);
    EXPECT_EQ(packer_calls().back().from, read_u32(ed::entries_word));
    EXPECT_EQ(packer_calls().back().to, rec + 0xC);
    EXPECT_EQ(focus(24), 0);
    EXPECT_EQ(read_u16(node_of(24, 7) + node::kind), ed::leave_kind);
    const std::uint32_t edited = read_u32(ed::edited_variant_word);
    ASSERT_EQ(edited, read_u32(ed::variants_word)); // the entry's variant 0
    const std::uint32_t work = read_u32(ed::work_word);

    // Down to the appearance entry, A: screen 26 opens on its first category with the look loaded.
    frame(button::d_down);
    ASSERT_EQ(focus(24), static_cast<std::int16_t>(appearance_entry));
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    EXPECT_EQ(focus(26), 11);
    EXPECT_EQ(read_u16(node_of(26, ap::second_entry_node) + node::kind), ap::leave_kind);
    EXPECT_EQ(read_u8(ap::choice_bytes + property), first_item);
    EXPECT_EQ(read_u8(ap::colour_bytes + colour_byte), first_colour);

    // Right to the second category, A: its properties 0-5 on nodes 0-5. Down to property 1, A:
    // its item list opens on the chosen item.
    frame(button::d_right);
    ASSERT_EQ(focus(26), 12);
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    ASSERT_EQ(focus(26), 0);
    EXPECT_EQ(read_u16(node_of(26, 1) + node::kind), ap::property_kind + property);
    frame(button::d_down);
    ASSERT_EQ(focus(26), 1);
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    ASSERT_EQ(focus(26), static_cast<std::int16_t>(ap::list_node));
    const std::uint32_t list = node_of(26, ap::list_node);
    EXPECT_EQ(read_u8(list + node::edited), first_item); // the cursor row

    // Down one item; after seven frames at rest the model previews it.
    frame(button::d_down);
    for (int f = 0; f < ap::preview_delay + 1; ++f) {
        frame();
    }
    EXPECT_EQ(slot_entry(property, 0), first_item + 1u);
    // The model is built; A takes the item and the colour picker opens on the look's colour.
    model_built();
    frame(button::a);
    ASSERT_EQ(focus(26), static_cast<std::int16_t>(ap::picker_node));
    const std::uint32_t picker = node_of(26, ap::picker_node);
    EXPECT_EQ(read_u8(picker + ap::field::colours), first_colour);
    // Right: the next colour, shown on the model at once; A confirms item and colour.
    frame(button::d_right);
    EXPECT_EQ(read_u8(picker + ap::field::colours), first_colour + 1u);
    EXPECT_EQ(slot_entry(property, 1), colour_code(first_colour + 1));
    frame(button::a);
    EXPECT_EQ(read_u8(ap::choice_bytes + property), first_item + 1u);
    EXPECT_EQ(read_u8(ap::colour_bytes + colour_byte), first_colour + 1u);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    ASSERT_EQ(focus(26), 1); // back on the property entry, its list closed
    EXPECT_EQ(read_u16(node_of(26, 1) + node::state), first_item + 1u);

    // B moves to the category's back entry (the leaving entry while a category is open), A
    // there closes the category. Down to the leaving entry, A stores the look into the edited
    // variant through the section-2 packer and goes back to screen 24.
    frame(button::b);
    ASSERT_EQ(focus(26), static_cast<std::int16_t>(ap::second_entry_node));
    EXPECT_EQ(read_u16(node_of(26, ap::second_entry_node) + node::kind), ap::view_kind);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    ASSERT_EQ(focus(26), 12);
    EXPECT_EQ(read_u16(node_of(26, ap::second_entry_node) + node::kind), ap::leave_kind);
    frame(button::d_down);
    ASSERT_EQ(focus(26), static_cast<std::int16_t>(ap::second_entry_node));
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    packer_calls().clear();
    frame(button::a);
    ASSERT_EQ(packer_calls().size(), 1u);
    EXPECT_EQ(packer_calls()[0].vram, tvn2::frontend_card_build);
    EXPECT_EQ(packer_calls()[0].from, work);
    EXPECT_EQ(packer_calls()[0].to, edited);
    EXPECT_EQ(look_of(edited), std::make_pair(first_item + 1u, std::uint32_t{colour_code(first_colour + 1)}));
    ASSERT_NO_FATAL_FAILURE(until_on(24));
    EXPECT_EQ(focus(24), static_cast<std::int16_t>(appearance_entry));
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 1u); // leaving screen 26 keeps the edit mode

    // Down to the confirming entry, A saves the character (its entry table and fields packed
    // into the record, the edited variants stored) and goes back to screen 19.
    frame(button::d_down);
    ASSERT_NO_FATAL_FAILURE(until_on(24));
    ASSERT_EQ(focus(24), 7);
    const std::vector<std::uint8_t> edited_variants = read_bytes(read_u32(ed::variants_word), 248);
    const std::uint32_t entries = read_u32(ed::entries_word),
                        fields = read_u32(tvn2::frontend::shell::edit_record_word);
    const std::vector<std::uint8_t> image_c01 = image_record(1), image_c02 = image_record(2);
    packer_calls().clear();
    frame(button::a);
    ASSERT_EQ(packer_calls().size(), 2u);
    EXPECT_EQ(packer_calls()[0].vram, tvn2::frontend_pack_fields172);
    EXPECT_EQ(packer_calls()[0].from, entries);
    EXPECT_EQ(packer_calls()[0].to, rec + 0xC);
    EXPECT_EQ(packer_calls()[1].vram, tvn2::frontend_pack_fields50);
    EXPECT_EQ(packer_calls()[1].from, fields);
    EXPECT_EQ(packer_calls()[1].to, rec + 0xAD);
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_bytes(variant(0, k), 62),
                  std::vector<std::uint8_t>(edited_variants.begin() + 62 * k, edited_variants.begin() + 62 * (k + 1)))
            << k;
    }
    // The stored variant decodes to the changed look, and the save image's record of 0xC01 (code
    // list index 1) was packed again, that of 0xC02 was not.
    const auto changed_look = std::make_pair(first_item + 1u, std::uint32_t{colour_code(first_colour + 1)});
    EXPECT_EQ(look_of(variant(0, 0)), changed_look);
    EXPECT_NE(image_record(1), image_c01);
    EXPECT_EQ(image_record(2), image_c02);
    ASSERT_NO_FATAL_FAILURE(until_on(19));
    // Leaving screen 24 gave its six blocks back; B goes back to screen 9.
    EXPECT_EQ(live(), heap_at_start);
    for (const std::uint32_t w : ed::block_words) {
        EXPECT_EQ(read_u32(w), 0u) << std::hex << w;
    }
    frame(button::b);
    ASSERT_NO_FATAL_FAILURE(until_on(9));
    ASSERT_EQ(focus(9), 8);

    // The list shows the user record and the new-record entry. Up to that entry, which is also the
    // character submode's entry, A: screen 10 in submode 1.
    frame(button::d_up);
    ASSERT_NO_FATAL_FAILURE(until_on(9));
    ASSERT_EQ(focus(9), 1);
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(10));
    ASSERT_EQ(read_u16(transfer_mode) & 3u, 1u);
    ASSERT_EQ(read_u16(node_of(10, 0) + node::kind), open_tool);
    const std::uint32_t heap_on_ten = live();

    // A on the open tool enters the grid on the cartridge column, row 0; A there takes 0xC01 into
    // the next entry, only to be looked at: screen 24 opens with its closing entry focused and
    // shows the saved look.
    frame(button::a);
    ASSERT_EQ(focus(10), 6);
    ASSERT_EQ(read_u16(node_of(10, 8) + node::kind), 0x3163u);
    const std::uint32_t e = read_u32(edit_index);
    ASSERT_LT(e, setup_entry_count);
    frame(button::a);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * e), 0xC01u);
    EXPECT_EQ(read_u32(edit_index), e + 1);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), ed::view_only_mode);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::menu_member_half), e);
    EXPECT_EQ(live(), heap_on_ten + 6);
    ASSERT_NO_FATAL_FAILURE(until_on(24));
    EXPECT_EQ(focus(24), 7);
    EXPECT_EQ(read_u16(node_of(24, 7) + node::kind), ed::close_kind);
    EXPECT_EQ(look_of(read_u32(ed::edited_variant_word)), changed_look);
    // A closes it: nothing is packed or saved, and the blocks go back.
    const std::vector<std::uint8_t> image_saved = image_record(1);
    packer_calls().clear();
    frame(button::a);
    EXPECT_TRUE(packer_calls().empty());
    EXPECT_EQ(image_record(1), image_saved);
    ASSERT_NO_FATAL_FAILURE(until_on(10));
    EXPECT_EQ(live(), heap_on_ten);
    for (const std::uint32_t w : ed::block_words) {
        EXPECT_EQ(read_u32(w), 0u) << std::hex << w;
    }

    // B leaves the grid for the buttons, the fifth of which leaves screen 10 once the grid is
    // left: right to it, A. Leaving screen 10 loads the characters again from the save image, so
    // 0xC01's variant, put back to the first look here, shows the saved look again. Back on
    // screen 9, the heap is as it was.
    call(func_800FDC40_s2, {scratch_look(first_item, first_colour), variant(0, 0)});
    ASSERT_NE(look_of(variant(0, 0)), changed_look);
    frame(button::b);
    ASSERT_NO_FATAL_FAILURE(until_on(10));
    ASSERT_EQ(focus(10), 0);
    EXPECT_EQ(read_u16(node_of(10, 4) + node::kind), 0x637u);
    frame(button::d_right);
    ASSERT_NO_FATAL_FAILURE(until_on(10));
    ASSERT_EQ(focus(10), 4);
    frame(button::a);
    ASSERT_EQ(read_u16(tvn2::frontend::shell::current_screen), 9u);
    EXPECT_EQ(live(), heap_at_start);
    EXPECT_EQ(look_of(variant(0, 0)), changed_look);
}

} // namespace
