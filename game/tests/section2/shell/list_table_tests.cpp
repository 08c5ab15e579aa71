// The list tables on synthetic asset files 97, 98, 631 and name banks 99-104 served from a
// synthetic ROM by the real asset routines and resource cache; the option value lists; the packed
// group and field blocks with the selection and marks of the working group value table.
#include "support/frontend_fixtures.h"
#include "support/shell_state_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/text.h"

#include "guestos/threads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using tvn2_test::Bytes;
namespace ls = tvn2::frontend::shell::lists;
namespace op = tvn2::frontend::shell::options;
namespace pk = tvn2::frontend::shell::packed;

// Runs guest routines on tables that the tests write into emulated memory, then compares the
// answers and the memory left behind. ListTables writes groups, kinds and value ids, and its
// load() adds the tables that come from files; name tests call banks() after that, and the group
// lookups follow a func_800FDFA8 call that selects a kind. OptionLists and PackedRecords set their
// memory directly and need no files. RecordRoundTrip extends ListTables and sends one record
// through an import and an export. Bit widths have to be in memory before anything is packed,
// because packer and reader both take them from there.
constexpr std::uint32_t kind_lists_area = 0x80330000u;
// Base of six different marker words, banks_tag + 0 to banks_tag + 5, so that a test can tell a
// bank word that was not touched from one that was cleared or filled.
constexpr std::uint32_t banks_tag = 0x80340000u;

// The high byte goes first because the guest reads halfwords big-endian: 0x1234 becomes 12 34.
void put_u16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// Asset file 97: sub-list 0 empty, 1 = [10, 11, 12], 2 = [20, 21], 3 = [30].
Bytes sublist_file() {
    Bytes b;
    // The number of sub-lists comes first, then a start and a count for each, then the entries.
    // Starts count entries and not bytes: sub-list 2 has start 3 and count 2 and so picks 20 and
    // 21.
    put_u16(b, 4);
    // Each start is the sum of the counts before it, so changing one count moves the starts after
    // it.
    for (const auto& [start, count] : std::vector<std::pair<int, int>>{{0, 0}, {0, 3}, {3, 2}, {5, 1}}) {
        put_u16(b, static_cast<std::uint32_t>(start));
        put_u16(b, static_cast<std::uint32_t>(count));
    }
    for (const int e : {10, 11, 12, 20, 21, 30}) {
        put_u16(b, static_cast<std::uint32_t>(e));
    }
    return b;
}

// Common ground for the tests on groups, kinds and entries. A test calls load() before it uses
// compact(), u16s() or group_record(), since these follow pointer words in guest memory.
class ListTables : public tvn2_test::ShellStateTest {
protected:
    void SetUp() override {
        ShellStateTest::SetUp();
        // The thread is marked before the first guest routine runs and unmarked in TearDown before
        // the base class takes its state down, so the two calls have to stay paired.
        guestos::mark_game_side_thread();
        run(func_800F0C40);
        // Groups: 1 = sub-lists (1, 2), 2 = (3), 40 = (1), 142 = (2), 5 = (0, 1).
        const std::map<std::uint32_t, std::array<std::uint8_t, 4>> groups = {
            {1, {1, 2, 0, 0}}, {2, {3, 0, 0, 0}}, {40, {1, 0, 0, 0}}, {142, {2, 0, 0, 0}}, {5, {0, 1, 0, 0}}};
        // Group records are 5 bytes apart, but only the first 4 bytes, the sub-list numbers, are
        // written here. The fifth is the group's bit width, which the packing tests set
        // themselves.
        for (const auto& [g, rec] : groups) {
            for (std::uint32_t b = 0; b < 4; ++b) {
                write_u8(ls::default_groups + 5 * g + b, rec[b]);
            }
        }
        // Each list of group numbers ends with 0, so group 0 cannot be named in one. Kinds 3 and
        // 5, used further down, get no list here.
        const std::vector<std::vector<std::uint8_t>> kinds = {{1, 2, 40, 142, 5, 0}, {2, 0}, {1, 142, 0}};
        for (std::uint32_t k = 0; k < 3; ++k) {
            // The lists take offsets 0, 0x100 and 0x200, which leaves 0x300 free for the list that
            // CountsStopAtAnEmptyFirstSubList adds.
            const std::uint32_t list = kind_lists_area + 0x100 * k;
            write_bytes(list, kinds[k]);
            write_u32(ls::kind_group_lists + 4 * k, list);
        }
        // Adding 100 keeps value ids and record numbers apart: an answer of 121 is the value id of
        // record 21, while 21 would be the entry or record number.
        for (std::uint32_t m = 0; m < ls::records; ++m) {
            write_u16(ls::value_ids + 2 * m, static_cast<std::uint16_t>(100 + m));
        }
        // The flag is the first halfword of the pair and the value id the second. Entry 21 is the
        // one affected, because it maps to record 21 and 100 + 21 is 121.
        write_u16(ls::availability, 7); // value id 121 under unlock flag 7, which is clear
        write_u16(ls::availability + 2, 121);
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        ShellStateTest::TearDown();
    }
    // The ROM with asset files 97, 98, 631 and the name banks; `missing` leaves one file out.
    void load(std::uint32_t missing = 0) {
        std::map<std::uint32_t, Bytes> files;
        files[97] = sublist_file();
        Bytes map;
        // The map is one to one for entries 0 to 63, so entry e uses compact record e. Where a
        // test sees another record, the routine itself has shifted it, as for groups 39 to 43.
        for (std::uint32_t e = 0; e < 64; ++e) {
            put_u16(map, e);
        }
        files[98] = map;
        Bytes source(64 * 32, 0);
        for (std::uint32_t i = 0; i < 64; ++i) {
            // Each 32-byte source record carries its own number twice, so a compact record shows
            // which source it came from. The word at +0x1C turns up at +4 of the 8-byte compact
            // record.
            source[32 * i + 6] = static_cast<std::uint8_t>(i);
            source[32 * i + 0x1F] = static_cast<std::uint8_t>(i); // word +0x1C, big-endian
        }
        files[631] = source;
        // Six banks, one for each word at name_bank_words. Only the first text differs from bank
        // to bank; text 2 is "third" in each.
        for (std::uint32_t n = 99; n <= 104; ++n) {
            files[n] = tvn2_test::text_bank({"bank" + std::to_string(n), "second", "third"});
        }
        // The default 0 erases nothing, because no file has that number. The erase has to come
        // before the ROM is built, so that the loading routine meets the gap.
        files.erase(missing);
        tvn2_test::install_asset_rom(rdram, files);
        run(func_800FDD2C);
    }
    // The resource cache hands a file out after its loading pass: look the banks up until all are in.
    std::int32_t banks() {
        std::int32_t r = 0;
        // Each round asks for the banks and then gives the cache one loading pass. The answer kept
        // is that of the eighth round: -1 when all six are in, 0 when one cannot be had.
        for (int i = 0; i < 8; ++i) {
            r = run_s(func_800FDC7C);
            run(func_800F10C8);
        }
        return r;
    }
    // Compact records are 8 bytes long, and their base is read from the pointer word on each call.
    std::uint32_t compact(std::uint32_t m) const { return read_u32(ls::compact_word) + 8 * m; }
    // The first argument is the address of a pointer and not of the halfwords themselves. The
    // length is up to the caller, since nothing here looks for an end mark.
    std::vector<std::uint16_t> u16s(std::uint32_t word, std::uint32_t n) const {
        std::vector<std::uint16_t> out;
        for (std::uint32_t i = 0; i < n; ++i) {
            out.push_back(read_u16(read_u32(word) + 2 * i));
        }
        return out;
    }
    // The group block keeps 4 bytes per group where the default records are 5 apart, so offsets
    // cannot be shared: group 142 is at 568 here and at 710 there.
    std::vector<std::uint8_t> group_record(std::uint32_t g) const {
        return read_bytes(read_u32(ls::group_block_word) + 4 * g, 4);
    }
};

// A group counts as present when its first sub-list number is not 0. Kinds 3 and 5 have no list
// and still get groups 1 and 2. Option 0 takes group 142 out for kinds 0, 3 and 5 but leaves it in
// for kind 2.
TEST_F(ListTables, TheGroupBlockOfAKind) {
    load();
    struct Case {
        std::uint32_t kind, option;
        bool group1, group2, group142;
    };
    const Case cases[] = {{0, 0, true, true, false}, {5, 0, true, true, false},  {0, 1, true, true, true},
                          {2, 0, true, false, true}, {1, 1, false, true, false}, {3, 0, true, true, false},
                          {3, 1, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.option);
        // Each case runs over the block left by the one before, so a group that drops out has to
        // be cleared and not merely skipped, as group 1 is when kind 1 follows kind 2.
        run(func_800FDFA8, {c.kind, c.option});
        EXPECT_EQ(group_record(1)[0] != 0, c.group1);
        EXPECT_EQ(group_record(2)[0] != 0, c.group2);
        EXPECT_EQ(group_record(142)[0] != 0, c.group142);
    }
}

TEST_F(ListTables, CountsStopAtAnEmptyFirstSubList) {
    load();
    ASSERT_EQ(banks(), -1);
    run(func_800FDFA8, {0, 0});
    // Sub-lists 1 and 2 give 3 + 2 entries. Entry 21 is counted although its flag is clear.
    EXPECT_EQ(run(func_800FFE20, {1}), 5u);
    // Sub-list 1 stands in second place and holds three entries, yet the 0 in first place ends the
    // count before it is reached.
    EXPECT_EQ(run(func_800FFE20, {5}), 0u); // first sub-list number 0
    write_u16(ls::list_records + 2, 3);
    write_u32(ls::list_records + 4, kind_lists_area + 0x300);
    // The routine returns 3, the record's count, but the scratch list keeps just the groups that
    // have entries: 5 is dropped, and 2 and 1 stay in order. The length of the scratch list is
    // therefore scratch_count and not the returned value.
    write_bytes(kind_lists_area + 0x300, {5, 2, 1});
    EXPECT_EQ(run(func_800FF0F8, {0}), 3u);
    EXPECT_EQ(read_u32(ls::scratch_count), 2u);
    EXPECT_EQ(read_bytes(read_u32(ls::scratch_word), 2), (std::vector<std::uint8_t>{2, 1}));
}

TEST_F(ListTables, GatedEntriesLeaveTheListsButAreFoundByPosition) {
    load();
    run(func_800FDFA8, {0, 0});
    // Group 1 holds 10, 11, 12, 20, 21 at positions 0 to 4. Entry 10 is out until first_offered is
    // set, 21 until its flag is set, and 20 appears in neither list. Positions are stored beside
    // the entries, so a missing entry leaves a gap and does not renumber the rest.
    EXPECT_EQ(run(func_800FF40C, {1}), 2u);
    EXPECT_EQ(u16s(ls::entries_word, 2), (std::vector<std::uint16_t>{11, 12}));
    EXPECT_EQ(u16s(ls::positions_word, 2), (std::vector<std::uint16_t>{1, 2}));
    // Lookup by position ignores the gate: position 4 passes the three entries of sub-list 1 and
    // takes the second one of sub-list 2.
    EXPECT_EQ(run(func_800FFCD0, {1, 4}), compact(21)); // entry 21, gated
    EXPECT_EQ(run(func_800FF9F8, {1, 4}), 121u);

    write_u8(ls::first_offered, 1);
    // Flags count up from the low bit of the first byte, so flag 7 is 1 << 7 = 0x80.
    write_u8(tvn2::fesave::unlock_flags, 0x80); // flag 7 set
    EXPECT_EQ(run(func_800FF40C, {1}), 4u);
    EXPECT_EQ(u16s(ls::entries_word, 4), (std::vector<std::uint16_t>{10, 11, 12, 21}));
    EXPECT_EQ(u16s(ls::positions_word, 4), (std::vector<std::uint16_t>{0, 1, 2, 4}));
}

TEST_F(ListTables, Groups39To43StoreIdPlusTwoAndLookUpMapPlusOne) {
    load();
    run(func_800FDFA8, {0, 0});
    // Sub-list 1 is 10, 11, 12. Entry 10 is left out, and the other two are stored as 11 + 2 and
    // 12 + 2.
    EXPECT_EQ(run(func_800FF40C, {40}), 2u);
    EXPECT_EQ(u16s(ls::entries_word, 2), (std::vector<std::uint16_t>{13, 14}));
    // Position 1 is entry 11, and its map value 11 goes up by one to record 12. With 0xFFFFFFFF as
    // the group, the second argument is the entry itself and nothing is added, hence record 11.
    EXPECT_EQ(run(func_800FFCD0, {40, 1}), compact(12));
    EXPECT_EQ(run(func_800FFCD0, {0xFFFFFFFFu, 11}), compact(11));
    EXPECT_EQ(read_u32(compact(12) + 4), 12u);
    EXPECT_EQ(run(func_800FFDAC, {40, 1}), 12u);
}

TEST_F(ListTables, PositionSearch) {
    load();
    write_u16(ls::entry_count, 3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        write_u16(read_u32(ls::positions_word) + 2 * i, static_cast<std::uint16_t>(10 * (i + 1)));
    }
    // A position that is not in the list gives the index just below it: 15 gives 0, and 5, which
    // is below them all, gives -1. Beyond the last position the answer is the count 3 and not the
    // last index 2, so answers range from -1 to the count.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{20, 1}, {15, 0}, {5, -1}, {35, 3}, {30, 2}, {10, 0}};
    for (const auto& [p, index] : cases) {
        EXPECT_EQ(run_s(func_800FF7E4, {p}), index) << p;
    }
    write_u16(ls::entry_count, 0);
    // An empty list also answers with its count, which is 0 and looks the same as a match at index
    // 0.
    EXPECT_EQ(run_s(func_800FF7E4, {20}), 0);
}

TEST_F(ListTables, MissingAssetFilesLeaveTheLookupsAnsweringNothing) {
    load(97);
    EXPECT_EQ(read_u32(ls::sublist_file_word), 0u);
    // The kind is selected as in the other tests, so the zeros below come from the absent sub-list
    // file and not from an unselected kind.
    run(func_800FDFA8, {0, 0});
    EXPECT_EQ(run(func_800FF40C, {1}), 0u);
    EXPECT_EQ(run(func_800FFCD0, {1, 0}), 0u);
    EXPECT_EQ(run(func_800FF9F8, {1, 0}), 0u);
    EXPECT_EQ(run(func_800FFB5C, {10}), 0u);
    // The name banks do not depend on file 97 and load in full. A name that cannot be found is
    // then the address of an empty text, while the record and value lookups use 0.
    ASSERT_EQ(banks(), -1);
    EXPECT_EQ(run(func_800FF8BC, {1, 0}), empty_text);
    EXPECT_EQ(run(func_800FFE20, {1}), 0u);
}

TEST_F(ListTables, NameBanksStopAtTheFirstMissingOne) {
    load(101);
    // The markers go in after load() and before the lookup, so each word shows afterwards whether
    // the lookup reached it.
    for (std::uint32_t i = 0; i < 6; ++i) {
        write_u32(name_bank_words + 4 * i, banks_tag + i);
    }
    EXPECT_EQ(banks(), 0);
    EXPECT_NE(read_u32(name_bank_words), banks_tag);
    EXPECT_NE(read_u32(name_bank_words), 0u);
    EXPECT_NE(read_u32(name_bank_words + 4), banks_tag + 1);
    // Files 99 and 100 fill words 0 and 1. File 101 is the third bank, so its word becomes 0, and
    // words 3 to 5 keep their markers although files 102 to 104 are there.
    EXPECT_EQ(read_u32(name_bank_words + 8), 0u);
    for (std::uint32_t i = 3; i < 6; ++i) {
        EXPECT_EQ(read_u32(name_bank_words + 4 * i), banks_tag + i);
    }
}

TEST_F(ListTables, NameTextsComeFromTheBanks) {
    load();
    ASSERT_EQ(banks(), -1);
    run(func_800FDFA8, {0, 0});
    // Compact record 11 is text 11 of bank 0; group 2's name is text 2 of the sixth bank.
    const std::uint32_t bank0 = read_u32(name_bank_words);
    // The offset of a text is a halfword at twice its number, so text 11 is looked up at byte 22.
    // The bank was built with three texts, so this offset has to be planted, and only after
    // banks() has given the bank an address.
    write_u16(bank0 + 22, 6); // text 11 at the bank's "second"
    // Position 1 of group 1 is entry 11. Naming the entry directly, with 0xFFFFFFFF as the group,
    // has to lead to the same text.
    EXPECT_EQ(run(func_800FF8BC, {1, 1}), bank0 + 6);
    EXPECT_EQ(run(func_800FF8BC, {0xFFFFFFFFu, 11}), bank0 + 6);
    // 0xFFFFFFFF as the position asks for the name of the group itself. When both arguments are
    // 0xFFFFFFFF, nothing is named and the answer is 0, not the empty text.
    const std::uint32_t third = run(func_800FF8BC, {2, 0xFFFFFFFFu});
    EXPECT_EQ(read_bytes(third, 6), (std::vector<std::uint8_t>{'t', 'h', 'i', 'r', 'd', 0}));
    EXPECT_EQ(run(func_800FF8BC, {0xFFFFFFFFu, 0xFFFFFFFFu}), 0u);
}

// Builds option lists by hand. A 10-byte list record names a run of 8-byte group records, and each
// of these points at 6-byte items that start with a value. Unlock records are 4 bytes, flag, list
// number and value, and the value 0xFFFF ends them.
class OptionLists : public tvn2_test::ShellStateTest {
protected:
    static constexpr std::uint32_t items = 0x80350000u;
    // List 0 (limit 9): group 0 holds the items, group 1 every value.
    void two_groups(std::vector<std::uint16_t> values) {
        // A list record has its first group number at +2 and its number of groups at +4.
        write_u16(op::list_table + 2, 0);
        write_u8(op::list_table + 4, 2);
        write_u32(op::group_table, items);
        write_u16(op::group_table + 6, static_cast<std::uint16_t>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            write_u16(items + 6 * static_cast<std::uint32_t>(i), values[i]);
        }
        // An item count of 0 marks the group that offers every value below the limit instead of a
        // list of items.
        write_u16(op::group_table + 8 + 6, 0);
        write_u16(op::unlock_list + 2, 0xFFFF); // an empty unlock list
    }
    std::vector<std::uint8_t> values(std::uint32_t n) const { return read_bytes(op::value_list, n); }
};

TEST_F(OptionLists, Limits) {
    // Limits are exclusive: 9 allows the values 0 to 8. List 25 is the last one here with a limit;
    // 26 and 0xFFFFFFFF both give 0.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{5, 7}, {25, 12}, {26, 0},  {0xFFFFFFFFu, 0},
                                                            {0, 9}, {1, 121}, {21, 22}, {24, 12}};
    for (const auto& [k, limit] : cases) {
        EXPECT_EQ(run_s(func_800FD680, {k}), limit) << k;
    }
}

TEST_F(OptionLists, ValueListsByCurrentValue) {
    two_groups({3, 5, 12});
    // The answer is position << 16 | group << 8 | count. Value 12 is not below the limit 9 and is
    // dropped, so the count is 2, and a 0 follows the last value.
    EXPECT_EQ(run(func_800FD8F4, {0, 0xFFFFFFFFu}), 0x000002u); // c = -1: group 0 at position 0
    EXPECT_EQ(values(3), (std::vector<std::uint8_t>{3, 5, 0}));
    EXPECT_EQ(run(func_800FD8F4, {0, 5}), 0x010002u);
    // 7 is no item of group 0, so group 1 is taken. It lists 0 to 8, which makes 9 values with 7
    // at position 7.
    EXPECT_EQ(run(func_800FD8F4, {0, 7}), 0x070109u); // the every-value group, at position c
    EXPECT_EQ(values(10), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(run(func_800FD8F4, {0, 0xFFFFFFFEu}), 0x000109u); // c = -2: group 1

    // Value 5 gated by a clear flag: absent, and its position is where the next value goes.
    write_u8(op::unlock_list, 3);
    // The record reads flag 3, list 0, value 5. The end mark has to move to the second record,
    // whose value is at +6, because this record takes the place of the first one.
    write_u8(op::unlock_list + 1, 0);
    write_u16(op::unlock_list + 2, 5);
    write_u16(op::unlock_list + 6, 0xFFFF);
    // Group 0 is still chosen for value 5 although only 3 is left in it, so the position 1 equals
    // the count.
    EXPECT_EQ(run(func_800FD8F4, {0, 5}), 0x010001u);
    EXPECT_EQ(values(2), (std::vector<std::uint8_t>{3, 0}));
}

TEST_F(OptionLists, TheValueListStopsAt128Values) {
    std::vector<std::uint16_t> many(200);
    // The values repeat after 99 and stay below the limit 121 of list 1. Neither the limit nor the
    // repeats shorten the list, so the cap of 128 is what ends it.
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = static_cast<std::uint16_t>(i % 100);
    }
    two_groups(many);
    // List 1 reuses group 0 and has no second group.
    write_u16(op::list_table + 10 + 2, 0);
    write_u8(op::list_table + 10 + 4, 1);
    const std::uint32_t after = op::value_list + op::value_list_bytes;
    write_u32(after, 0x5A5A5A5Au);
    EXPECT_EQ(run(func_800FD8F4, {1, 0xFFFFFFFFu}) & 0xFFu, 128u); // list 1: limit 121
    EXPECT_EQ(read_u32(after), 0x5A5A5A5Au);
    // The last value kept is item 127, and 127 % 100 is 27.
    EXPECT_EQ(read_u8(op::value_list + 127), 27u);
}

TEST_F(OptionLists, GrantedValuesTextsAndTheRecordGlue) {
    write_u16(op::unlock_list + 2, 0xFFFF);
    EXPECT_EQ(run(func_800FD5F0, {4, 9}), 0u);
    // Flag 9 has two records: list 21 with value 6 and list 3 with value 7. The byte at +8 of a
    // list's record decides which of them the first argument picks. The first answer carries 0x100
    // on top of its value, the second does not, and 6 matches neither list.
    write_bytes(op::unlock_list, {9, 21, 0, 6, 9, 3, 0, 7, 0, 0, 0xFF, 0xFF});
    write_u8(op::list_table + 10 * 21 + 8, 4);
    write_u8(op::list_table + 10 * 3 + 8, 5);
    EXPECT_EQ(run(func_800FD5F0, {4, 9}), 0x106u);
    EXPECT_EQ(run(func_800FD5F0, {5, 9}), 7u);
    EXPECT_EQ(run(func_800FD5F0, {6, 9}), 0u);

    EXPECT_EQ(run(func_800FDBB4, {3}), op::default_text); // bank 106 is not available

    constexpr std::uint32_t stored = 0x80360000u;
    constexpr std::uint32_t work = 0x80361000u;
    write_u8(stored + 40, 0x2C);
    // Both copies take the source first and the destination second, so the arguments swap on the
    // way back. The byte is at +40 in the stored form and at +57 in the working form.
    run(func_800FDC04, {stored, work});
    EXPECT_EQ(read_u8(work + 57), 0x2Cu);
    write_u8(work + 57, 0x31);
    run(func_800FDC40_s2, {work, stored});
    EXPECT_EQ(read_u8(stored + 40), 0x31u);
}

// Sets the bit widths and places the working value table at a fixed address. That table has one
// halfword per group: the low 13 bits are the position, and the top three are the marks 0x2000,
// 0x4000 and 0x8000.
class PackedRecords : public tvn2_test::ShellStateTest {
protected:
    static constexpr std::uint32_t list = 0x80370000u;
    static constexpr std::uint32_t block = 0x80371000u;
    static constexpr std::uint32_t back = 0x80372000u;
    static constexpr std::uint32_t table = 0x80373000u;
    void SetUp() override {
        ShellStateTest::SetUp();
        // The width is the fifth byte of a group's record. With g % 6, all widths from 0 to 5
        // occur side by side, and every sixth group has no position bits.
        for (std::uint32_t g = 0; g < ls::groups; ++g) {
            write_u8(ls::default_groups + 5 * g + 4, static_cast<std::uint8_t>(g % 6)); // 0-5 bits
        }
        for (std::uint32_t i = 0; i < pk::fields; ++i) {
            write_u8(pk::field_widths + i, static_cast<std::uint8_t>(i % 4)); // 0-3 bits
        }
        write_u32(ls::group_values_word, table);
    }
};

TEST_F(PackedRecords, RandomListsRoundTripAndTheReadersEndAtZero) {
    // The fixed seed makes a failing round come back when the same build runs again.
    std::mt19937 random(52);
    for (int round = 0; round < 4; ++round) {
        std::vector<std::uint16_t> values(ls::groups);
        for (std::uint32_t g = 0; g < ls::groups; ++g) {
            // Position bits above the width could not survive the packing, so the random number is
            // cut to it: group 8 has 2 bits and the mask 3. The three marks are packed whatever
            // the width is, even for width 0.
            values[g] = static_cast<std::uint16_t>((random() & ((1u << (g % 6)) - 1)) | (random() & 7u) << 13);
            write_u16(list + 2 * g, values[g]);
        }
        run(func_800FE188_s2, {list, block});
        write_u8(block + pk::group_block_bytes, 0xEE);
        run(func_800FE224_s2, {back, block});
        for (std::uint32_t g = 0; g < ls::groups; ++g) {
            ASSERT_EQ(read_u16(back + 2 * g), values[g]) << g;
            // The reader for a single group returns the position without its marks, whereas
            // unpacking the whole block returns both.
            ASSERT_EQ(run(func_800FE2C4_s2, {block, g}), values[g] & 0x1FFFu) << g;
        }
        EXPECT_EQ(read_u8(block + pk::group_block_bytes), 0xEEu); // 161 bytes written, no more
    }
    EXPECT_EQ(run(func_800FE2C4_s2, {block, 172}), 0u);

    std::vector<std::uint16_t> fields(pk::fields);
    for (std::uint32_t i = 0; i < pk::fields; ++i) {
        // Fields have no marks, just 0 to 3 bits each: field 7 carries 3 bits and field 8 none.
        fields[i] = static_cast<std::uint16_t>(random() & ((1u << (i % 4)) - 1));
        write_u16(list + 2 * i, fields[i]);
    }
    run(func_800FE33C_s2, {list, block});
    run(func_800FE3B4, {back, block});
    for (std::uint32_t i = 0; i < pk::fields; ++i) {
        EXPECT_EQ(read_u16(back + 2 * i), fields[i]) << i;
        EXPECT_EQ(run(func_800FE424_s2, {block, i}), fields[i]) << i;
    }
    EXPECT_EQ(run(func_800FE424_s2, {block, 50}), 0u);
}

TEST_F(PackedRecords, ASixthMarkIsRefused) {
    // The routine toggles a mark. It answers -1 when it has changed the table and 0 when it has
    // not.
    for (std::uint32_t g = 1; g <= 5; ++g) {
        EXPECT_EQ(run_s(func_8010006C, {g, 0x2000}), -1);
    }
    EXPECT_EQ(read_u8(pk::mark_2000_count), 5u);
    EXPECT_EQ(run_s(func_8010006C, {6, 0x2000}), 0);
    // A refused request has to leave the table as it was. Group 6 is the halfword at 2 * 6 = 12.
    EXPECT_EQ(read_u16(table + 12), 0u);
    EXPECT_EQ(run_s(func_8010006C, {6, 0x4000}), -1); // the other mark counts apart
    // Group 3 already has the mark, so the call takes it away. The count falls to 4, and the next
    // request for group 6 goes through.
    EXPECT_EQ(run_s(func_8010006C, {3, 0x2000}), -1); // clearing one makes room
    EXPECT_EQ(run_s(func_8010006C, {6, 0x2000}), -1);
    // 0x1234 is none of the three marks, so nothing is changed.
    EXPECT_EQ(run_s(func_8010006C, {6, 0x1234}), 0);
}

TEST_F(PackedRecords, TheExclusiveMarkMovesWithinItsSet) {
    // The sets are runs of group numbers divided by 0, and 0xFF ends the table: 1, 2, 3, then 7,
    // 8, then an empty run.
    write_bytes(pk::group_sets, {1, 2, 3, 0, 7, 8, 0, 0xFF});
    EXPECT_EQ(run_s(func_8010006C, {2, 0x8000}), -1);
    EXPECT_EQ(run_s(func_8010006C, {3, 0x8000}), -1);
    // Groups 2 and 3 are in one set, so giving the mark to 3 takes it from 2. Their halfwords are
    // at 4 and 6.
    EXPECT_EQ(read_u16(table + 4), 0u);
    EXPECT_EQ(read_u16(table + 6), 0x8000u);
    EXPECT_EQ(run_s(func_8010006C, {3, 0x8000}), -1); // a second request clears it
    EXPECT_EQ(read_u16(table + 6), 0u);
    // A group of no set belongs to the last run, which is empty here: nothing changes.
    EXPECT_EQ(run_s(func_8010006C, {9, 0x8000}), 0);
}

TEST_F(PackedRecords, ASelectionKeepsTheExclusiveMark) {
    constexpr std::uint32_t entries = 0x80374000u;
    constexpr std::uint32_t positions = 0x80375000u;
    constexpr std::uint32_t map = 0x80376000u;
    constexpr std::uint32_t compact = 0x80377000u;
    write_u32(ls::entries_word, entries);
    write_u32(ls::positions_word, positions);
    write_u32(ls::entry_map_word, map);
    write_u32(ls::compact_word, compact);
    write_u32(ls::sublist_file_word, 0x80378000u);
    write_u32(ls::group_block_word, 0x80379000u);
    // Index 1 of the offered list is entry 9 at position 0x1234. Entry 9 maps to record 3 through
    // the halfword at 2 * 9 = 18, and record 3 starts at 8 * 3 = 24.
    write_u16(entries + 2, 9);
    write_u16(positions + 2, 0x1234);
    write_u16(map + 18, 3);
    write_u8(compact + 24 + 1, 1); // both marks derivable
    write_u8(compact + 24 + 2, 1);
    // Group 7 starts with all three marks and the old position 0x55. The selection replaces the
    // position and works out 0x2000 and 0x4000 afresh from the record, while 0x8000 is carried
    // over, which gives 0xF234.
    write_u16(table + 2 * 7, 0x8000 | 0x2000 | 0x4000 | 0x55);
    write_bytes(pk::linked_groups, {7, 8, 0, 0});
    run(func_800FF6A4, {7, 1});
    EXPECT_EQ(read_u16(table + 14), 0x8000u | 0x2000u | 0x4000u | 0x1000u | 0x234u);
    // Group 8 gets the same position and the same derived marks but not 0x8000, so it holds
    // 0x7234.
    EXPECT_EQ(read_u16(table + 16), 0x2000u | 0x4000u | 0x1000u | 0x234u); // the linked group
    write_u32(compact + 24 + 4, 0x80);                                     // a record bit of 0x1E80: no marks derived
    run(func_800FF6A4, {7, 1});
    // Marks that the record no longer yields are dropped even if the group had them, which leaves
    // 0x8000 + 0x1234 = 0x9234.
    EXPECT_EQ(read_u16(table + 14), 0x8000u | 0x1000u | 0x234u);
}

} // namespace

namespace {

TEST_F(ListTables, TheSlotSetUpFillsFlagsGroupHalfwordsAndValuesAndRestoresTheGroupBlock) {
    load();
    constexpr std::uint32_t profile = 0x80380000u; // edited character 0xD01's profile
    constexpr RecordAt<DisplaySlot> slot_rec{0x80390000u};
    constexpr std::uint32_t scratch_list = 0x803A0000u;
    write_u32(tvn2::edited_profile_block, profile);
    // The widths come before any packing. Positions 5, 6 and 7 fit into 4 bits; at width 0 they
    // would be lost.
    for (const auto& [g, w] :
         std::vector<std::pair<std::uint32_t, std::uint8_t>>{{2, 2}, {122, 4}, {123, 4}, {124, 4}}) {
        write_u8(ls::default_groups + 5 * g + 4, w);
    }
    for (const auto& [f, w] :
         std::vector<std::pair<std::uint32_t, std::uint8_t>>{{0, 2}, {1, 3}, {2, 1}, {6, 1}, {8, 3}}) {
        write_u8(pk::field_widths + f, w);
    }
    for (const auto& [f, v] : std::vector<std::pair<std::uint32_t, std::uint16_t>>{{0, 1}, {1, 3}, {2, 1}, {8, 2}}) {
        write_u16(scratch_list + 2 * f, v);
    }
    run(func_800FE33C_s2, {scratch_list, profile + pk::record_fields});
    // The scratch list still holds the field values. Left there, field 2's value 1 would be packed
    // as position 1 of group 2, while the test counts on position 0.
    write_bytes(scratch_list, Bytes(pk::list_bytes, 0));
    write_u16(scratch_list + 2 * 122, 5);
    write_u16(scratch_list + 2 * 123, 6);
    write_u16(scratch_list + 2 * 124, 7);
    run(func_800FE188_s2, {scratch_list, profile + pk::record_groups});
    // The halfword for group 2 says which of the slot's values it fills, here slot_values[7].
    write_u16(ls::slot_value_index + 2 * 2, 7);
    write_u32(compact(0) + 4, 0x1000000u); // the record of groups 122 and 124's entries
    // A block for kind 3 with option 1 is in place before the call. The set-up works with kind 1
    // and has to put this block back, so a copy is kept and compared byte for byte at the end.
    run(func_800FDFA8, {3, 1});
    const Bytes block_before = read_bytes(read_u32(ls::group_block_word), ls::group_block_bytes);
    sh(rdram, slot_rec + slot::shown, 0xD01);
    // A leftover value that the set-up has to overwrite with 0.
    sh(rdram, slot_rec + pk::slot_values[1], 0x7777);

    run(func_800FEC2C, {slot_rec.address()});
    EXPECT_EQ(lw(rdram, slot_rec + pk::slot_flags), 0x2u | 0x80u | 0x8u | 0x800u | 0x10000u);
    EXPECT_EQ(lhu(rdram, slot_rec + pk::slot_group_values[0]), 5u);
    EXPECT_EQ(lhu(rdram, slot_rec + pk::slot_group_values[1]), 6u);
    EXPECT_EQ(lhu(rdram, slot_rec + pk::slot_group_values[2]), 7u);
    EXPECT_EQ(lhu(rdram, slot_rec + slot::idle_flags), 3u);
    // Position 0 of group 2 leads to sub-list 3, entry 30 and record 30, whose value id is 100 +
    // 30.
    EXPECT_EQ(lhu(rdram, slot_rec + pk::slot_values[7]), 130u); // group 2 (kind 1): entry 30
    EXPECT_EQ(lhu(rdram, slot_rec + pk::slot_values[1]), 0u);
    EXPECT_EQ(read_bytes(read_u32(ls::group_block_word), ls::group_block_bytes), block_before);
}

} // namespace

namespace {

TEST_F(ListTables, TheSceneForAListEntryFollowsItsDescriptor) {
    load();
    // All sub-lists point at descriptor 1, so it does not matter which of them an entry belongs
    // to.
    for (std::uint32_t k = 0; k < ls::descriptor_sublists; ++k) {
        write_u8(ls::descriptor_index + k, 1);
    }
    write_u16(ls::descriptors + 2, 0x5C00); // ramp placement, record flag, shifted value ids, bit 0x800
    write_u16(ls::key_values, 0xFFFF);
    run(func_80101C84, {20});
    EXPECT_EQ(read_u32(tvn2::frontend::scene_step), 0x5C00u);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_value_word), 0x1000000u | 20u);
    // Entry 20 is a multiple of 10, so the shifted ids belong to 20 + 2 and 20 + 3.
    EXPECT_EQ(read_u32(waypoint_word), 122u); // value ids of entries 22 and 23
    EXPECT_EQ(read_u32(waypoint_word + 4), 123u);
    EXPECT_EQ(read_u16(scene_records + 0x28), 200u);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(scene_records + 0x2C)), -512);
    EXPECT_EQ(read_u16(scene_records + 0x2A), 64u);
    EXPECT_EQ(read_u32(path_words), 0x5C00u);
    EXPECT_EQ(read_u16(scene_records + 0x14), 0xA400u);
    EXPECT_EQ(read_u32(scene_heading), 0x400u);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(scene_step_counters + 8)), -2);

    // Entry 21: no multiple of 10, its own value ids.
    run(func_80101C84, {21});
    EXPECT_EQ(read_u32(waypoint_word), 121u);
    EXPECT_EQ(read_u32(waypoint_word + 4), 122u);
}

} // namespace

namespace {

TEST_F(PackedRecords, AKindsGroupsAreCopiedBetweenGroupBlocks) {
    constexpr std::uint32_t source = 0x80380000u;
    constexpr std::uint32_t target = 0x80381000u;
    constexpr std::uint32_t kind_list = 0x80382000u;
    write_bytes(kind_list, {3, 5, 0});
    write_u32(ls::kind_group_lists + 4, kind_list);
    // Packs a block and returns it unpacked again, so the comparison uses what a block can hold.
    // The marks are 0x6000 in both blocks and only the positions differ: group 3 has (7 + 3) & 7 =
    // 2 in the source and 3 in the target.
    auto pack = [&](std::uint32_t block, std::uint16_t base) {
        for (std::uint32_t g = 0; g < ls::groups; ++g) {
            write_u16(list + 2 * g, static_cast<std::uint16_t>(((base + g) & ((1u << (g % 6)) - 1)) | 0x6000u));
        }
        run(func_800FE188_s2, {list, block});
        run(func_800FE224_s2, {back, block});
        return read_bytes(back, pk::list_bytes);
    };
    const Bytes from = pack(source, 7);
    for (const std::uint32_t kind : {1u, 3u}) {
        SCOPED_TRACE(kind);
        // The target is packed again for each kind. Otherwise the groups copied for kind 1 would
        // already match the source when kind 3 is tried.
        const Bytes to = pack(target, 0);
        run(func_800FE0C8, {source, target, kind});
        run(func_800FE224_s2, {back, target});
        const Bytes got = read_bytes(back, pk::list_bytes);
        for (std::uint32_t g = 0; g < ls::groups; ++g) {
            // Kind 1 copies the groups its list names, 3 and 5. Kind 3 has no list and copies from
            // group 1 up.
            const bool copied = kind == 1 ? (g == 3 || g == 5) : g >= 1;
            const Bytes& want = copied ? from : to;
            EXPECT_EQ(got[2 * g], want[2 * g]) << g;
            EXPECT_EQ(got[2 * g + 1], want[2 * g + 1]) << g;
        }
    }
}

} // namespace

namespace {

// The main segment's settings flags and slot descriptors: slot 3 holds values 10-13 (class 1)
// or 20-27 (class 2).
class RecordRoundTrip : public ListTables {
protected:
    static constexpr std::uint32_t tables = 0x803B0000u;
    void SetUp() override {
        ListTables::SetUp();
        // Each non-zero word has a bit of its own, so no two choices can be confused once they are
        // joined in one flags value. A zero word is a choice that sets no bit.
        write_words(settings_flags::entry0, {1u << 0, 1u << 1, 1u << 2});
        write_words(settings_flags::entry1, {1u << 3, 1u << 5, 1u << 4, 1u << 7, 1u << 9});
        write_words(settings_flags::entry2, {1u << 10, 1u << 11, 1u << 12});
        write_words(settings_flags::entry5, {1u << 13, 0});
        write_words(settings_flags::entry6, {0, 1u << 14});
        write_bytes(settings_flags::entry11_codes, {0, 4, 6, 0});
        write_bytes(settings_flags::entry12_codes, {1, 2, 3, 0});
        write_words(settings_flags::entry8, {0, 1u << 15, 1u << 16, 1u << 17, 1u << 18, 1u << 19});
        write_words(settings_flags::entry9, {1u << 20, 1u << 21, 1u << 22, 0});
        write_words(settings_flags::entry15, {1u << 23, 1u << 24});
        write_words(settings_flags::entry16, {1u << 25, 1u << 26});
        write_words(settings_flags::entry35, {1u << 27, 0});
        // The widths fit the number of values: the 4 values of class 1 need 2 bits and the 8 of
        // class 2 need 3. The bounds are starting values with an end at 28, so 21 falls in class
        // 2, at index 1.
        const std::int16_t widths[] = {0, 2, 3};
        const std::int16_t bounds[] = {0, 10, 20, 28};
        for (std::uint32_t c = 0; c < 3; ++c) {
            write_u16(slot_class_widths + 2 * c, static_cast<std::uint16_t>(widths[c]));
            write_u32(slot_class_values + 4 * c, tables + 0x100 * (c + 1));
        }
        for (std::uint32_t c = 0; c < 4; ++c) {
            write_u16(slot_class_bounds + 2 * c, static_cast<std::uint16_t>(bounds[c]));
        }
        // These lists end at -1, stored as 0xFFFF. Class 0 has one value and so needs no bits to
        // tell it.
        values(tables + 0x100, {5, -1});
        values(tables + 0x200, {10, 11, 12, 13, -1});
        values(tables + 0x300, {20, 21, 22, 23, 24, 25, 26, 27, -1});
        write_words(slot_descriptor_lists, {tables, tables, tables});
        values(tables, {3, 1, 2, 0, 0, -1});
        for (std::uint32_t i = 0; i < pk::fields; ++i) {
            write_u8(pk::field_widths + i, 3);
        }
        // 4 bits per group leave room for position 4, where the round trip finds entry 21.
        for (std::uint32_t g = 0; g < ls::groups; ++g) {
            write_u8(ls::default_groups + 5 * g + 4, 4);
            write_u16(ls::record_index + 2 * g, 200);
        }
        write_u16(ls::record_index, 0);         // group 0 carries the record index 0 of fields 40, 43
        write_u16(ls::record_index + 2 * 1, 3); // group 1 (entries 10, 11, 12, 20, 21) in record 3
        // Kind 0 gets the group list that ListTables wrote at kind_lists_area as its record list,
        // and that list names group 1.
        write_u32(pk::kind_record_lists, kind_lists_area);
    }
    void values(std::uint32_t at, std::initializer_list<int> list) {
        for (const int v : list) {
            write_u16(at, static_cast<std::uint16_t>(v));
            at += 2;
        }
    }
};

TEST_F(RecordRoundTrip, AnImportThenAnExportReturnsTheFieldsAndTheRecordBlock) {
    // The import has to find entry 21 among the sub-lists of group 1, and those come from file 97.
    load();
    constexpr std::uint32_t settings = 0x803C0000u;
    constexpr std::uint32_t records = 0x803C1000u;
    constexpr std::uint32_t settings_stream = 0x803C2000u;
    constexpr std::uint32_t slot_stream = 0x803C2100u;
    constexpr std::uint32_t character = 0x803C3000u; // 12 + 161 + 19 bytes
    constexpr std::uint32_t out = 0x803C4000u;
    constexpr std::uint32_t settings_back = 0x803C5000u;
    constexpr std::uint32_t records_back = 0x803C6000u;
    // A record of kind 0 whose group 1 chose entry 21 with marks 0x2000 and 0x8000.
    write_u16(settings + 2 * 4, 3);
    write_u16(settings + 2 * 7, 2);
    // Records are 6 bytes long, so the one for group 1, record 3, starts at 18.
    write_u16(records + 6 * 3, 21);
    write_u8(records + 6 * 3 + 2, 1);
    write_u8(records + 6 * 3 + 4, 1);
    // The tables are packed and then unpacked over themselves, so the expected bytes are those the
    // streams can carry. Against the raw input, whatever the streams leave out would count as a
    // difference.
    run(func_80004CD0, {records, slot_stream, settings, settings_stream});
    // The tables as the streams carry them.
    run(func_80004D0C, {slot_stream, records, settings_stream, settings});
    const Bytes want_settings = read_bytes(settings, 100);
    const Bytes want_records = read_bytes(records, pk::record_block_bytes);
    ASSERT_EQ(read_u16(records + 6 * 3), 21u);

    // The import takes the settings stream before the slot stream, the reverse of the unpacking
    // call above.
    run(func_800FE490_s2, {character, settings_stream, slot_stream});
    EXPECT_EQ(run(func_800FE2C4_s2, {character + pk::record_groups, 1}), 4u); // entry 21's position
    // The export fills +4..+243 of a 305-byte active slot and leaves its card bytes from +244.
    for (std::uint32_t i = tvn2::active_slot::card; i < 305; ++i) {
        write_u8(out + i, 0xA5);
    }
    run(func_800FE884_s2, {character + pk::record_fields, character + pk::record_groups, out});
    EXPECT_EQ(read_bytes(out + tvn2::active_slot::card, 305 - tvn2::active_slot::card),
              Bytes(305 - tvn2::active_slot::card, 0xA5));
    // The exported slot stream starts at +4 and the settings stream at +204, so they take 200 and
    // 40 bytes of the range up to +243.
    run(func_80004D0C, {out + 4, records_back, out + 204, settings_back});
    EXPECT_EQ(read_bytes(settings_back, 100), want_settings);
    EXPECT_EQ(read_bytes(records_back, pk::record_block_bytes), want_records);
}

} // namespace
