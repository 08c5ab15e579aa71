// The edited character on screens built by the real menu init: screen 24's opening for a set-up
// entry with its six heap blocks, the variant shown on actor slot 0, the part copy from stored
// records and from asset file 107 (served from a synthetic ROM), the copy dialog, and the save
// with its text check. The section-2 packers reached through the lookup are the real ones.
#include "support/menu_fixture.h"
#include "support/stand_ins.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2_testing/menu_command_fakes.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace ed = tvn2::menu::edit;
using tvn2_test::NodeSpec;

// As an argument this is -1 ("one back", "close", or "each variant", depending on the routine). As
// a preset in sound_request it is a value that shows no sound has been asked for yet.
constexpr std::uint32_t all_ones = 0xFFFFFFFFu;
// The appearance editor's last choice byte (property 25), which its load clears and no list sets:
// a test marks it first to see that the load ran.
constexpr std::uint32_t unlisted_choice = tvn2::menu::appearance::choice_bytes + 25;
constexpr std::uint32_t field_widths = tvn2::frontend::shell::packed::field_widths; // 50 bytes
// Synthetic character data: indexes 1-3 hold the codes below.
constexpr std::uint32_t static_records = 0x80500100u;
// Both blocks are indexed by 1 + c, because index 0 of the code list is left alone. Character 0's
// first variant is therefore at cards + 248 (four variants of 62 bytes) and its record at profiles
// + 192.
constexpr std::uint32_t cards = 0x80510000u, profiles = 0x80520000u;
constexpr std::uint32_t actor_slots = 0x80530000u;
// The part table of display slot k in the slot block at actor_slots.
constexpr std::uint32_t slot_parts(std::uint32_t k) {
    namespace shell = tvn2::frontend::shell;
    // Only address arithmetic: nothing is read from guest memory, so the result is the same before
    // and after slots_word is set.
    return (tvn2::RecordAt<shell::DisplaySlot>{actor_slots + shell::slot_bytes * k} + shell::slot::parts[0]).addr;
}
// The edit state treats fixed_code differently from the other two: func_8015F544 answers 1 for it
// in mode 1, and the copy dialog then bars the last three parts.
constexpr std::uint32_t edited_code = 0xC01u, source_code = 0xC02u, fixed_code = 0x105u;
constexpr std::uint32_t codes[] = {edited_code, source_code, fixed_code};

// Each test starts from a freshly built menu with three known characters and no edit blocks held.
// Tests then either call open(), which runs the real opening and takes six heap blocks, or
// hold_blocks(), which points the same words at plain test memory. After open() the blocks count
// as live until func_8015FE50 or the back step frees them.
class EditedCharacter : public tvn2_test::MenuTest {
protected:
    // The screen tables must be filled before init(), which builds the nodes from them. Everything
    // written to nodes, slots or request words comes after it.
    void SetUp() override {
        MenuTest::SetUp();
        std::vector<NodeSpec> nodes(14);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // Several checks rest on these positions: node 7 lands at -50 + 77 = 27 and node 8 at
            // 38, with 32.5 between them, which makes the truncation to 32 visible.
            nodes[i].x = static_cast<std::int16_t>(-50 + 11 * static_cast<int>(i));
            nodes[i].y = static_cast<std::int16_t>(30 - 5 * static_cast<int>(i));
        }
        // Screen 19 is where the tests stand when an opening is refused: the routine then returns
        // the current screen's number, 19, instead of 24.
        tables.screen(19, std::vector<NodeSpec>(4));
        tables.screen(ed::screen_id, nodes);
        tables.screen(overlay_screen, std::vector<NodeSpec>(17));
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        quorix::add_loaded_function(tvn2::frontend_pack_fields172, func_800FE188_s2);
        quorix::add_loaded_function(tvn2::frontend_unpack_fields172, func_800FE224_s2);
        quorix::add_loaded_function(tvn2::frontend_pack_fields50, func_800FE33C_s2);
        for (std::uint32_t f = 0; f < ed::field_count; ++f) {
            // 48 fields of 3 bits and 2 of 4 give 144 + 8 = 152 bits. With no spare bits in the 19
            // bytes, arbitrary record bytes survive unpacking and packing again, so they can be
            // compared directly.
            write_u8(field_widths + f, f < 48 ? 3 : 4); // 152 bits: the 19 bytes whole
        }
        write_u32(tvn2::frontend::shell::slots_word, actor_slots);
        write_u32(sound_request, all_ones);
        characters();
    }
    // The three characters: variant k of character c starts with the text "c k" and its other
    // bytes hold 16c + k + i; character c's record bytes hold 0x40 c + i (its packed fields too).
    void characters() {
        write_u32(tvn2::card_block, cards);
        write_u32(tvn2::profile_block, profiles);
        for (std::uint32_t c = 0; c < 3; ++c) {
            // The list holds pointers, not codes: each leads to a static record whose first
            // halfword is the character's code.
            write_u32(tvn2::character_code_list + 4 * (1 + c), static_records + 0x20 * c);
            write_u16(static_records + 0x20 * c, static_cast<std::uint16_t>(codes[c]));
            for (std::uint32_t k = 0; k < 4; ++k) {
                std::vector<std::uint8_t> v(62);
                for (std::uint32_t i = 0; i < 62; ++i) {
                    // For any one byte position the twelve variants hold twelve different values,
                    // so a copy from the wrong variant shows. Byte 40, the first appearance byte,
                    // is 40 to 43 for character 0 and 56 to 59 for character 1.
                    v[i] = static_cast<std::uint8_t>(16 * c + k + i);
                }
                write_bytes(variant(c, k), v);
                // The texts go over the pattern bytes, so they must be written second. The first
                // text is three characters long at byte 0 and the second is one character at byte
                // 25; pattern bytes remain behind them.
                write_string(variant(c, k), std::string{static_cast<char>('A' + c), ' ', static_cast<char>('0' + k)});
                write_string(variant(c, k) + 25, std::string{static_cast<char>('a' + c)});
            }
            std::vector<std::uint8_t> r(192);
            for (std::uint32_t i = 0; i < 192; ++i) {
                r[i] = static_cast<std::uint8_t>(0x40 * c + i);
            }
            write_bytes(character(c), r);
        }
    }
    // Asset file 107 and the files the character routines build from, behind a synthetic ROM,
    // with stand-ins of the front-end overlay's card and profile builders.
    void serve_characters() { serve_character_files(static_records, 3); }

    static std::uint32_t variant(std::uint32_t c, std::uint32_t k) { return cards + 62 * (4 * (1 + c) + k); }
    static std::uint32_t character(std::uint32_t c) { return profiles + 192 * (1 + c); }
    std::uint32_t node(std::uint32_t k) const { return node_of(ed::screen_id, k); }
    std::uint16_t flags(std::uint32_t k) const { return read_u16(node(k) + node::flags); }
    std::uint32_t live() const { return read_u32(tvn2::heap_live_count); }
    // The block's address is read again on each call, since every opening takes new blocks and an
    // address kept from an earlier one may be stale.
    std::uint32_t edited_variant(std::uint32_t k) const { return read_u32(ed::variants_word) + 62 * k; }
    std::uint32_t slot0() const { return slot_parts(0); }
    // Entries are 12 bytes apart, with the code in the first halfword and the variant in byte 2.
    // The other bytes are left as they were.
    void put_entry(std::uint32_t e, std::uint32_t code, std::uint8_t variant) {
        write_u16(tvn2::frontend::shell::setup_entry_table + 12 * e, static_cast<std::uint16_t>(code));
        write_u8(tvn2::frontend::shell::setup_entry_table + 12 * e + 2, variant);
    }
    // Opens screen 24 for entry 4, holding the edited character with variant `v`.
    void open(std::uint8_t v = 0) {
        serve_characters();
        put_entry(4, edited_code, v);
        ASSERT_EQ(v0(func_8015FB70, {4}), 24u);
        fakes().clear_calls();
    }
    // Holds the edit blocks in test memory instead (no asset files needed).
    void hold_blocks() {
        constexpr std::uint32_t area = 0x80600000u;
        // Blocks are 0x400 bytes apart, more than the largest size the tests touch in one (344
        // bytes). No heap count changes, so these tests need not free anything.
        for (std::uint32_t i = 0; i < ed::block_count; ++i) {
            write_u32(ed::block_words[i], area + 0x400 * i);
        }
        write_u32(ed::edited_variant_word, area);
    }
};

TEST_F(EditedCharacter, OpeningTakesTheEntrysCharacterAndVariantIntoTheBlocks) {
    write_u32(tvn2::frontend::shell::menu_mode_word, 1);
    for (std::uint32_t k = 0; k < 14; ++k) {
        // All four low flag bits are set beforehand, so nodes 0-8 pass only if the opening clears
        // them, while 9-13 must keep them.
        write_u16(node(k) + node::flags, 0x000F);
    }
    write_u32(tvn2::menu::value_editor::text_stored, 7);
    write_u32(ed::opened_words[1], 7);
    open(3);
    const std::uint32_t variants = read_u32(ed::variants_word);
    // Variant 3 begins 3 * 62 = 186 bytes into the block of four.
    EXPECT_EQ(read_u32(ed::edited_variant_word), variants + 186);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::menu_member_half), 4u);
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_bytes(variants + 62 * k, 62), read_bytes(variant(0, k), 62)) << k;
    }
    const std::uint32_t rec = read_u32(ed::character_word);
    EXPECT_EQ(read_bytes(rec, 12), read_bytes(character(0), 12));
    // The 50 packed fields take the record's last 19 bytes: 0xAD is 173, and 173 + 19 = 192.
    EXPECT_EQ(read_bytes(rec + 0xAD, 19), read_bytes(character(0) + 0xAD, 19)); // fields unpacked and packed again
    // The text words point at the 33-byte texts of their block.
    EXPECT_EQ(read_u32(value_editor::option_text_words + 8 * 3 + 4), read_u32(tvn2::menu::screen14_block) + 33 * 7);
    // Nodes 0-8 shown at their home height, 9-13 held; node 7 leaves at its own x, focus on 0.
    for (std::uint32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(flags(k) & 0xF, 0) << k;
        EXPECT_EQ(read_f32(node(k) + node::y), 30.0f - 5.0f * k) << k;
    }
    for (std::uint32_t k = 9; k < 14; ++k) {
        EXPECT_EQ(flags(k) & 0xF, 0xF) << k;
    }
    EXPECT_EQ(read_u16(node(7) + node::kind), 0x637u);
    EXPECT_EQ(read_f32(node(7) + node::x), 27.0f);
    EXPECT_EQ(read_u16(record(24) + screen::selected), 0u);
    EXPECT_EQ(read_u32(tvn2::menu::value_editor::text_stored), 0u);
    EXPECT_EQ(read_u32(ed::opened_words[1]), 0u);
}

TEST_F(EditedCharacter, OpeningToLookOnlyHoldsTheSideEntriesAndFocusesTheMiddle) {
    // In mode 4 the character can only be looked at: node 7 becomes a button of another kind
    // (0x634 instead of 0x637), is centred and takes the focus in place of node 0.
    write_u32(tvn2::frontend::shell::menu_mode_word, 4);
    serve_characters();
    put_entry(2, edited_code, 1);
    // A leftover state on node 7 has to be reset by the opening; 3 is there so that the reset can
    // be seen.
    write_u16(node(7) + node::state, 3);
    write_u8(unlisted_choice, 0x55);
    EXPECT_EQ(v0(func_8015FB70, {2}), 24u);
    EXPECT_EQ(read_u8(unlisted_choice), 0u); // the appearance editor loaded the variant
    for (const std::uint32_t k : {5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u}) {
        EXPECT_NE(flags(k) & node::off, 0) << k;
    }
    for (const std::uint32_t k : {0u, 1u, 2u, 3u, 4u, 7u}) {
        EXPECT_EQ(flags(k) & 0xF, 0) << k;
    }
    EXPECT_EQ(read_u16(node(7) + node::kind), 0x634u);
    EXPECT_EQ(read_u16(node(7) + node::state), 0u);
    // Midway between x 27 and x 38, truncated toward zero.
    EXPECT_EQ(read_f32(node(7) + node::x), 32.0f);
    EXPECT_EQ(read_u16(record(24) + screen::selected), 7u);
}

TEST_F(EditedCharacter, OpenAgainAndLeaveLeaveTheHeapAsItWas) {
    serve_characters();
    put_entry(0, edited_code, 0);
    // The count is taken after the files are served, so the difference of 6 belongs to the opening
    // alone.
    const std::uint32_t before = live();
    EXPECT_EQ(v0(func_8015FB70, {0}), 24u);
    EXPECT_EQ(live(), before + 6);
    EXPECT_EQ(v0(func_8015FB70, {0}), 24u); // the blocks held are freed first
    EXPECT_EQ(live(), before + 6);
    // Leaving screen 24 by the back step frees them.
    write_u16(tvn2::frontend::shell::current_screen, 24);
    // 0x0013 is 19, the other screen built in SetUp. With a history count of 1, the back step has
    // somewhere to return to.
    write_u16(history, 0x0013);
    write_u16(tvn2::frontend::shell::history_count, 1);
    write_u32(tvn2::frontend::shell::menu_mode_word, 1);
    v0(func_8011E354, {record(24)});
    EXPECT_EQ(live(), before);
    for (const std::uint32_t w : ed::block_words) {
        EXPECT_EQ(read_u32(w), 0u) << std::hex << w;
    }
    // An entry outside the table opens nothing.
    write_u16(tvn2::frontend::shell::current_screen, 19);
    EXPECT_EQ(v0(func_8015FB70, {50}), 19u);
    EXPECT_EQ(live(), before);
}

TEST_F(EditedCharacter, AFailedAllocationOpensNothing) {
    serve_characters();
    put_entry(0, edited_code, 0);
    write_u16(tvn2::frontend::shell::current_screen, 19);
    // Neither entry 0 nor a cleared word, so a failed opening that had already stored its entry
    // would be noticed.
    write_u16(tvn2::frontend::shell::menu_member_half, 9);
    // Fill the heap, keeping one 0x100-byte block to give back: it holds the first block only.
    const std::uint32_t spare = fill_heap_keeping(0x100);
    ASSERT_NE(spare, 0u);
    // The order matters, because the spare block can be given back only once. In the first pass no
    // allocation succeeds; in the second the first one does and a later one fails, so the opening
    // has to free what it already holds.
    for (const bool first_fits : {false, true}) {
        if (first_fits) {
            call(func_80000A00, {spare});
        }
        // Read after the spare block is freed, so that the free itself is not counted as a change
        // made by the opening.
        const std::uint32_t before = live();
        write_u8(unlisted_choice, 0x55);
        EXPECT_EQ(v0(func_8015FB70, {0}), 19u) << first_fits;
        EXPECT_EQ(live(), before) << first_fits;
        for (const std::uint32_t w : ed::block_words) {
            EXPECT_EQ(read_u32(w), 0u) << first_fits;
        }
        EXPECT_EQ(read_u8(unlisted_choice), 0x55u); // nothing loaded
        EXPECT_EQ(read_u16(tvn2::frontend::shell::menu_member_half), 9u) << "screen 24 took no entry";
    }
}

TEST_F(EditedCharacter, AllFourSourcesIntoOneTargetLeaveTheLastThere) {
    open();
    const std::vector<std::uint8_t> kept0 = read_bytes(edited_variant(0), 62);
    // The arguments are the source's code, the source variant, the target variant and the parts.
    // With all ones for the source and a fixed target, variants 0 to 3 are written over each other
    // in turn, so variant 3 remains.
    call(func_8015F594, {source_code, all_ones, 2, ed::part::texts_and_values | ed::part::appearance});
    EXPECT_EQ(read_bytes(edited_variant(2), 62), read_bytes(variant(1, 3), 62));
    EXPECT_EQ(read_bytes(edited_variant(0), 62), kept0);
    // Each source into the variant of its own index.
    call(func_8015F594, {source_code, all_ones, all_ones, ed::part::all});
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_bytes(edited_variant(k), 62), read_bytes(variant(1, k), 62)) << k;
    }
}

TEST_F(EditedCharacter, EachPartCopiesItsOwnBytesAndShowsTheEditedVariant) {
    struct Case {
        std::uint32_t part;
        std::uint32_t variant_from, variant_to; // bytes of variant 1 copied into edited variant 0
        bool head, early_fields, late_fields;
    };
    // Bytes 0-39 of a variant belong to the texts and values, 40-61 to the appearance. The first
    // part also brings the first 12 bytes of the character record; the two field parts touch no
    // variant byte at all.
    const Case cases[] = {
        {ed::part::texts_and_values, 0, 40, true, false, false},
        {ed::part::appearance, 40, 62, false, false, false},
        {ed::part::early_fields, 0, 0, false, true, false},
        {ed::part::late_fields, 0, 0, false, false, true},
    };
    for (const Case& c : cases) {
        open();
        const std::uint32_t fields = read_u32(tvn2::frontend::shell::edit_record_word);
        const std::vector<std::uint8_t> before = read_bytes(edited_variant(0), 62);
        const std::vector<std::uint8_t> head = read_bytes(read_u32(ed::character_word), 12);
        const std::vector<std::uint8_t> fields_before = read_bytes(fields, 100);
        call(func_8015F594, {source_code, 1, 0, c.part});
        const std::vector<std::uint8_t> after = read_bytes(edited_variant(0), 62);
        const std::vector<std::uint8_t> source = read_bytes(variant(1, 1), 62);
        for (std::uint32_t i = 0; i < 62; ++i) {
            const bool copied = i >= c.variant_from && i < c.variant_to;
            EXPECT_EQ(after[i], copied ? source[i] : before[i]) << c.part << " byte " << i;
        }
        EXPECT_EQ(read_bytes(read_u32(ed::character_word), 12), c.head ? read_bytes(character(1), 12) : head) << c.part;
        // The source's fields over fields 0-36 or 37-49.
        call(func_800FE3B4, {0x80700000u, character(1) + 0xAD});
        const std::vector<std::uint8_t> source_fields = read_bytes(0x80700000u, 100);
        const std::vector<std::uint8_t> now = read_bytes(fields, 100);
        for (std::uint32_t i = 0; i < 100; ++i) {
            // Fields are unpacked to halfwords, so field 37 starts at byte 74 and all 50 take 100
            // bytes.
            const bool copied = i < 74 ? c.early_fields : c.late_fields;
            EXPECT_EQ(now[i], copied ? source_fields[i] : fields_before[i]) << c.part << " field byte " << i;
        }
        // Slot 0 shows the edited variant's appearance (its value byte at +57).
        EXPECT_EQ(read_u8(slot0() + 57), after[40]) << c.part;
        call(func_8015FE50);
    }
}

TEST_F(EditedCharacter, TurningTheVariantShowsItOnSlotZero) {
    open();
    const std::uint32_t n10 = node_of(overlay_screen, 10);
    // The low digits of this node's kind hold the variant number. Turning wraps within four: from
    // 0 back to 3 (0x8403), and from 3 forward to 0 (0x8400).
    write_u16(n10 + node::kind, 0x8400);
    call(func_8015F9CC, {all_ones});
    EXPECT_EQ(read_u16(n10 + node::kind), 0x8403u);
    EXPECT_EQ(read_u32(ed::edited_variant_word), edited_variant(3));
    EXPECT_EQ(read_u8(slot0() + 57), read_u8(variant(0, 3) + 40));
    EXPECT_EQ(read_bytes(slot0(), 62), read_bytes(read_u32(ed::work_word), 62));
    call(func_8015F9CC, {1});
    EXPECT_EQ(read_u16(n10 + node::kind), 0x8400u);
    EXPECT_EQ(read_u8(slot0() + 57), read_u8(variant(0, 0) + 40));
    // Without the blocks only the node turns.
    call(func_8015FE50);
    // A value that is no block address: with the blocks gone, the turn must neither follow this
    // word nor replace it, while the node still moves on to 0x8401.
    write_u32(ed::edited_variant_word, 0x1234);
    call(func_8015F9CC, {1});
    EXPECT_EQ(read_u16(n10 + node::kind), 0x8401u);
    EXPECT_EQ(read_u32(ed::edited_variant_word), 0x1234u);
}

TEST_F(EditedCharacter, ASourceIsShownOnItsSlotFromItsRecordOrTheAssetFile) {
    serve_characters();
    const std::uint32_t slot1 = slot_parts(1);
    const std::uint32_t before = live();
    call(func_8015FA48, {1, source_code, 2});
    EXPECT_EQ(read_u8(slot1 + 57), read_u8(variant(1, 2) + 40));
    // Overwritten so that the next call has to write the byte itself. Adding 4 to the variant
    // selects the asset file, and what is loaded for it must be released again, as the zero source
    // word and the unchanged live count show.
    write_u8(slot1 + 57, 0xEE);
    call(func_8015FA48, {1, source_code, 2 | 4});
    EXPECT_NE(read_u8(slot1 + 57), 0xEEu); // built from the asset file
    EXPECT_EQ(read_u32(tvn2::card_source_block), 0u);
    EXPECT_EQ(live(), before);
    // A slot past the four writes nothing.
    const std::vector<std::uint8_t> past = read_bytes(actor_slots + 4 * 788, 788);
    call(func_8015FA48, {4, source_code, 2});
    EXPECT_EQ(read_bytes(actor_slots + 4 * 788, 788), past);
}

TEST_F(EditedCharacter, TheCopyDialogOpensWithThePartsTheCharacterAllows) {
    struct Case {
        std::uint32_t edited, mode;
        bool rest_copyable;
    };
    // The last three parts are open only when the edit state is 0. A fixed code in mode 1 and any
    // code in mode 4 both close them, and the first two parts stay available in every case.
    const Case cases[] = {{edited_code, 1, true}, {fixed_code, 1, false}, {edited_code, 4, false}};
    for (const Case& c : cases) {
        hold_blocks();
        put_entry(0, c.edited, 0);
        write_u16(tvn2::frontend::shell::menu_member_half, 0);
        put_entry(5, source_code, 2);
        // edit_index is one past the entry appended last, so 6 makes entry 5 the copy source.
        write_u32(edit_index, 6);
        write_u32(tvn2::frontend::shell::menu_mode_word, c.mode);
        for (std::uint32_t k = 9; k < 14; ++k) {
            write_u16(node(k) + node::flags, node::off | node::half_alpha);
            // Heights of their own for nodes 9-13 show that the dialog moves part node k to the
            // height of mark node k + 9: node 0 goes to 109, node 4 to 113.
            write_f32(node(k) + node::y, 100.0f + k);
        }
        EXPECT_EQ(v0(func_8015FEE0, {0}), 24u);
        for (std::uint32_t k = 0; k < 5; ++k) {
            const bool excluded = k >= 2 && !c.rest_copyable;
            EXPECT_EQ(read_f32(node(k) + node::y), 109.0f + k);
            EXPECT_EQ(flags(k + 9) & 0xF, excluded ? node::half_alpha : 0) << c.edited << " " << k;
            EXPECT_EQ(flags(k) & node::half_alpha, excluded ? node::half_alpha : 0) << c.edited << " " << k;
            EXPECT_EQ(flags(k) & 0xF0, 0x10);
        }
        EXPECT_NE(flags(5) & node::off, 0);
        EXPECT_NE(flags(6) & node::off, 0);
        EXPECT_EQ(read_u16(node(7) + node::state), 1u);
        EXPECT_EQ(read_u16(record(24) + screen::selected), 7u);
        // Closing it brings the part nodes back and fades the marks.
        EXPECT_EQ(v0(func_8015FEE0, {all_ones}), 24u);
        EXPECT_EQ(read_u16(node(7) + node::state), 0u);
        for (std::uint32_t k = 0; k < 5; ++k) {
            EXPECT_EQ(flags(k) & 0xF6, 0x50) << k;
            EXPECT_NE(flags(k + 9) & node::fade_out, 0) << k;
        }
        EXPECT_EQ(flags(5) & 0xF, 0);
    }
}

TEST_F(EditedCharacter, ACopyTakesTheUnmarkedPartsReleasesTheSourceAndLowersTheHistory) {
    struct Case {
        std::uint32_t code;
        std::int16_t history_before, history_after;
    };
    // The history count never drops below zero: code 1 ends at 0 from 3, 1 and 0 alike. Code 3
    // leaves 1 of 3.
    const Case cases[] = {{1, 3, 0}, {1, 0, 0}, {3, 3, 1}, {1, 1, 0}};
    for (const Case& c : cases) {
        open();
        const std::uint32_t rec = read_u32(ed::character_word);
        put_entry(7, source_code, 1);
        write_u32(edit_index, 8);
        // The target is the variant this node shows, not the one the screen was opened with:
        // open() took variant 0, yet the copy must land in variant 2.
        write_u16(node_of(overlay_screen, 10) + node::kind, 0x8402);
        for (std::uint32_t k = 9; k < 14; ++k) {
            // A half-alpha mark leaves its part out. Only node 9 is clear, so bytes 40-61 of the
            // target have to keep the character's own appearance.
            write_u16(node(k) + node::flags, k == 9 ? 0 : node::half_alpha); // only the texts
        }
        write_u16(tvn2::frontend::shell::history_count, static_cast<std::uint16_t>(c.history_before));
        write_u32(tvn2::frontend::shell::menu_mode_word, 4);
        write_u8(unlisted_choice, 0x55);
        EXPECT_EQ(v0(func_8015FEE0, {c.code}), 24u);
        if (c.code == 1) {
            EXPECT_EQ(read_bytes(edited_variant(2), 40), read_bytes(variant(1, 1), 40));
            EXPECT_EQ(read_bytes(rec, 12), read_bytes(character(1), 12));
        }
        EXPECT_EQ(read_bytes(edited_variant(2) + 40, 22), read_bytes(variant(0, 2) + 40, 22));
        // A code of -1 marks the entry as empty, and edit_index steps down from 8 to 7 with it.
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(tvn2::frontend::shell::setup_entry_table + 12 * 7)), -1);
        EXPECT_EQ(read_u32(edit_index), 7u);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(tvn2::frontend::shell::history_count)), c.history_after) << c.code;
        EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 1u);
        EXPECT_EQ(read_u8(unlisted_choice), 0u);        // the appearance editor loaded the variant
        EXPECT_EQ(read_u16(node(7) + node::state), 0u); // and closed
        call(func_8015FE50);
    }
}

TEST_F(EditedCharacter, ACopyWithNoPartStillPacksReloadsAndReleases) {
    open();
    const std::uint32_t rec = read_u32(ed::character_word), fields = read_u32(tvn2::frontend::shell::edit_record_word);
    const std::uint32_t entries = read_u32(ed::entries_word);
    // The table is 172 halfwords, 344 bytes. Filling it with 0xAB proves that the copy unpacks it
    // again from the record even when no part was chosen.
    write_bytes(entries, std::vector<std::uint8_t>(344, 0xAB));
    const std::vector<std::uint8_t> variants = read_bytes(read_u32(ed::variants_word), 248);
    put_entry(0, source_code, 3);
    write_u32(edit_index, 1);
    for (std::uint32_t k = 9; k < 14; ++k) {
        write_u16(node(k) + node::flags, node::half_alpha);
    }
    write_u8(unlisted_choice, 0x55);
    EXPECT_EQ(v0(func_8015FEE0, {1}), 24u);
    EXPECT_EQ(read_bytes(read_u32(ed::variants_word), 248), variants);
    call(func_800FE33C_s2, {fields, 0x80700000u});
    EXPECT_EQ(read_bytes(rec + 0xAD, 19), read_bytes(0x80700000u, 19));
    call(func_800FE224_s2, {0x80700100u, rec + 0xC}); // the entry table unpacked again
    EXPECT_EQ(read_bytes(entries, 344), read_bytes(0x80700100u, 344));
    EXPECT_EQ(read_u8(unlisted_choice), 0u); // the appearance editor loaded the variant
    EXPECT_EQ(read_u32(edit_index), 0u);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(tvn2::frontend::shell::setup_entry_table)), -1);
}

TEST_F(EditedCharacter, CancellingReleasesTheSourceOnlyInsideTheTable) {
    hold_blocks();
    put_entry(3, source_code, 1);
    write_u32(edit_index, 4);
    write_u16(tvn2::frontend::shell::history_count, 2);
    write_u32(tvn2::frontend::shell::menu_mode_word, 4);
    write_u16(node(7) + node::state, 1);
    EXPECT_EQ(v0(func_8015FEE0, {static_cast<std::uint32_t>(-2)}), 24u);
    EXPECT_EQ(read_u32(edit_index), 3u);
    // Entry 3 starts at 12 * 3 = 36, the one appended last for an edit_index of 4.
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(tvn2::frontend::shell::setup_entry_table + 36)), -1);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 1u);
    EXPECT_EQ(read_u32(sound_request), sound::back);
    EXPECT_EQ(read_u16(node(7) + node::state), 0u);
    // With no entry appended nothing before the table is written.
    write_u32(edit_index, 0);
    // With edit_index 0 the entry to release would be number -1, the 12 bytes just before the
    // table. They are kept for comparison because the cancel must skip the release.
    const std::vector<std::uint8_t> before = read_bytes(tvn2::frontend::shell::setup_entry_table - 12, 12);
    v0(func_8015FEE0, {static_cast<std::uint32_t>(-2)});
    EXPECT_EQ(read_bytes(tvn2::frontend::shell::setup_entry_table - 12, 12), before);
    EXPECT_EQ(read_u32(edit_index), 0u);
}

TEST_F(EditedCharacter, SavingReportsOnlyTextChanges) {
    struct Case {
        const char* what;
        std::uint32_t at;
        std::uint8_t value;
        std::uint32_t changed;
    };
    // Only what the two texts show counts as a change. Writing '!' at byte 1 turns "A 0" into
    // "A!0", and a zero at byte 2 shortens it to "A "; byte 10 lies behind the terminator. Offset
    // 0 means that nothing is written.
    const Case cases[] = {
        {"nothing", 0, 0, 0},        {"name", 1, '!', 1},
        {"second name", 25, 'z', 1}, {"after the name's end", 10, 0x77, 0},
        {"appearance", 45, 0x77, 0}, {"name shortened", 2, 0, 1},
    };
    for (const Case& c : cases) {
        open();
        const std::uint32_t v = edited_variant(0);
        if (c.at != 0) {
            write_u8(v + c.at, c.value);
        }
        // The record is altered in every case, so it must be stored even when the answer is 0: the
        // result speaks of the texts alone.
        write_u8(read_u32(ed::character_word) + 5, 0x99);
        const std::vector<std::uint8_t> edited = read_bytes(read_u32(ed::variants_word), 248);
        write_u16(tvn2::frontend::shell::menu_member_half, 4);
        EXPECT_EQ(v0(func_801603C0), c.changed) << c.what;
        // Stored: the four variants and the character record.
        for (std::uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(read_bytes(variant(0, k), 62),
                      std::vector<std::uint8_t>(edited.begin() + 62 * k, edited.begin() + 62 * (k + 1)))
                << c.what;
        }
        EXPECT_EQ(read_u8(character(0) + 5), 0x99u);
        call(func_8015FE50);
        // The save has overwritten character 0's stored records, so they are rebuilt. Otherwise
        // the next case would compare its texts with the previous case's edits.
        characters();
    }
    // Without the blocks nothing is saved.
    EXPECT_EQ(v0(func_801603C0), 0u);
    // A code that is not listed reads the default records and stores nothing over them.
    hold_blocks();
    write_string(read_u32(ed::variants_word), "Q");
    put_entry(4, 0x777, 0);
    // The default card (62 bytes), the default record (192) and two bytes more are watched. The
    // text "Q" differs from the default's, so the answer is 1 although nothing is stored.
    const std::vector<std::uint8_t> defaults = read_bytes(tvn2::default_card, 62 + 192 + 2);
    EXPECT_EQ(v0(func_801603C0), 1u);
    EXPECT_EQ(read_bytes(tvn2::default_card, 62 + 192 + 2), defaults);
}

TEST_F(EditedCharacter, TheEditStateAnswersByModeAndCode) {
    put_entry(4, edited_code, 0);
    write_u16(tvn2::frontend::shell::menu_member_half, 4);
    write_u32(tvn2::frontend::shell::menu_mode_word, 4);
    // Mode 4 decides first and gives -1 for a code that gets 0 in mode 1. Outside it the code of
    // the entry in menu_member_half decides.
    EXPECT_EQ(v0(func_8015F544), all_ones);
    write_u32(tvn2::frontend::shell::menu_mode_word, 1);
    EXPECT_EQ(v0(func_8015F544), 0u);
    put_entry(4, fixed_code, 0);
    EXPECT_EQ(v0(func_8015F544), 1u);
}

TEST_F(EditedCharacter, TheTextBlockIsTakenAgainAndPointedAt) {
    const std::uint32_t before = live();
    call(func_8015FAF0);
    const std::uint32_t block = read_u32(tvn2::menu::screen14_block);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(read_u32(value_editor::option_text_words + 8 * 7 + 4), block + 33 * 15);
    call(func_8015FAF0);
    // One block more, not two: the second call frees the block it finds before taking another.
    EXPECT_EQ(live(), before + 1);
    // The release also works when only the text block is held and the other blocks were never
    // taken.
    call(func_8015FE50);
    EXPECT_EQ(live(), before);
}

} // namespace
