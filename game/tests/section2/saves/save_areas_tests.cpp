// The front end's save areas of blocks 2-6 and 9 on the runtime's save RAM: group records and
// where they are used, the competition record with its set-up apply and ratios, the entry-set
// slots, both roster forms and the outcome table.
#include "support/save_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/progress_record.h"
#include "tvn2_testing/fake_routines.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace tvn2_test;
namespace fs = tvn2::fesave;
using Bytes = std::vector<std::uint8_t>;

// Guest address of the work area where tests put arguments and results for the routines, such as
// counter groups, slot headers and one unpacked outcome entry. Tests that reuse it overwrite it
// with a fill pattern before loading.
constexpr std::uint32_t scratch = 0x80500000u;

// A name of `n` characters of the synthetic character set (two bytes each).
Bytes name_of(std::uint32_t n, std::uint32_t first = 0) {
    Bytes b;
    for (std::uint32_t i = 0; i < n; ++i) {
        b.push_back(wide_lead);
        // Characters cycle through seven codes starting at first, so neighbouring records get
        // different names. With n 6 and first 5 the offsets from wide_first are 5, 6, 0, 1, 2, 3.
        b.push_back(static_cast<std::uint8_t>(wide_first + (first + i) % 7));
    }
    return b;
}

// Plain address arithmetic with no range check: the caller keeps r within the entry records. The
// tests go as far as record 24, in the outcome table test.
std::uint32_t entry_record(std::uint32_t r) {
    return fs::entry_records + fs::entry_record_bytes * r;
}

// Gives each test a freshly formatted save image in guest memory. Offsets passed to the image
// helpers count from the start of that image; the same bytes sit 0x20 further on in save RAM, as
// the block 2 test checks.
class SaveAreas : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        call(func_800FC1B0); // a format over blank save RAM
        ASSERT_NE(image(), 0u);
        // The format itself writes save RAM, so its entries are dropped here. Without this, the
        // tests that expect exactly one locked write would count the format's writes too.
        clear_log();
        transfers().clear();
    }
    std::uint8_t image_u8(std::uint32_t offset) const { return read_u8(image() + offset); }
    Bytes image_bytes(std::uint32_t offset, std::size_t n) const { return read_bytes(image() + offset, n); }
    void set_image(std::uint32_t offset, const Bytes& bytes) { write_bytes(image() + offset, bytes); }
};

// --- Group records --------------------------------------------------------------------------

TEST_F(SaveAreas, GroupRecordsWithinTheirWidthsRoundTripThroughBlock2) {
    // A fixed seed keeps failures repeatable: std::mt19937 yields the same sequence everywhere,
    // and braced lists evaluate left to right, so the draws land in the same fields on each run.
    std::mt19937 rng(51);
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint8_t>(rng() % n); };
    for (std::uint32_t r = 0; r < 8; ++r) {
        // A group record is 148 bytes: six parts of 20 bytes up to 0x78, a name of 16 bytes, then
        // the single fields from 0x89 on. In the image the same record takes 108 bytes.
        const std::uint32_t rec = fs::group_table + 148 * r;
        for (std::uint32_t j = 0; j < 6; ++j) {
            const std::uint32_t part = rec + 20 * j;
            write_u16(part, static_cast<std::uint16_t>(rng()));
            // Each bound is the range that survives packing: 128 for seven bits, 16 for four and
            // 64 for six. Larger values would come back cut and break the comparison below.
            write_bytes(part + 2, {below(128), below(16), below(128), below(16), below(64)});
            // Six characters take bytes 7 to 18 of the part, which leaves byte 19 outside the
            // name. That byte is expected to load as 0.
            write_bytes(part + 7, name_of(6, r + j));
        }
        write_bytes(rec + 0x78, name_of(8, r));
        write_bytes(rec + 0x89, {below(255), below(255), below(255), 0x5A}); // the fourth byte is lost
        write_u8(rec + 0x8D, r % 2 == 0 ? 0 : 7);
        write_u8(rec + 0x8E, below(255));
        // Record 0 is deliberately too wide for the selector's seven bits: 200 is 128 + 72, so 72
        // comes back. The other records stay below 128 and return unchanged.
        write_u16(rec + 0x90, r == 0 ? 200 : below(128));
    }
    const Bytes before = read_bytes(fs::group_table, 8 * 148);
    EXPECT_EQ(call(func_800F8144), 0);
    EXPECT_EQ(locked_writes(), 1u);
    EXPECT_TRUE(block_valid(2));
    EXPECT_EQ(save_ram(0x20 + 0x6ED0, 0x364), image_bytes(0x6ED0, 0x364));
    // The fill differs from the zeros expected in the unsaved bytes, so a byte that the load skips
    // shows up as 0xEE instead of passing by chance.
    write_bytes(fs::group_table, Bytes(8 * 148, 0xEE));
    EXPECT_EQ(call(func_800F8110), 0);

    // The expected table starts as the saved one, then gets the load's losses applied: bytes that
    // are not kept become 0 and any non-zero flag at 0x8D becomes 1, so the 7 in odd records reads
    // back as 1.
    Bytes want = before;
    for (std::uint32_t r = 0; r < 8; ++r) {
        std::uint8_t* rec = &want[148 * r];
        for (std::uint32_t j = 0; j < 6; ++j) {
            rec[20 * j + 19] = 0;
        }
        rec[0x88] = 0;
        rec[0x8C] = 0;
        rec[0x8D] = rec[0x8D] != 0 ? 1 : 0;
        rec[0x8F] = 0;
        rec[0x92] = rec[0x93] = 0; // no area names a group
    }
    const std::uint32_t selector0 = fs::group_table + 0x90;
    EXPECT_EQ(read_u16(selector0), 72); // 200 & 0x7F
    // The selector is a big-endian half-word in guest memory, so the 72 belongs in the second byte
    // and the first is 0.
    want[0x90] = 0;
    want[0x91] = 72;
    EXPECT_EQ(read_bytes(fs::group_table, 8 * 148), want);
}

TEST_F(SaveAreas, WhereUsedPrefersTheSecondSetUpThenTheFirstThenTheFirstSlotEntry) {
    // Entry-set slots are 274 bytes apart: a header of 0x14 bytes, ten entries of 25 bytes, and
    // four trailing bytes from 0x10E.
    const std::uint32_t slot1 = 0x7390 + 274;
    struct Case {
        const char* what;
        bool second, first, slot0_in_use, slot1;
        std::uint32_t want;
    };
    // The result encodes the place found: 2 for the second set-up, 4 for the first, and 0x80 + 16
    // * slot + entry for a slot entry. Slot 1 entry 4 is thus 0x94 and slot 0 entry 3 is 0x83; 0
    // means that the group is used nowhere.
    for (const Case c :
         {Case{"both set-ups", true, true, false, true, 2}, Case{"first set-up", false, true, false, true, 4},
          Case{"slot 1 entry 4", false, false, false, true, 0x80 + 16 + 4},
          Case{"slot 0 reads 0x8000", false, false, false, false, 0},
          Case{"slot 0 in use", false, false, true, true, 0x80 + 3}}) {
        // Must come before the images are set in each pass. The first three cases mark slot 1 as
        // used, and the fourth expects 0, so what they left there has to be gone by then.
        call(func_800F46F0, {4});
        set_image(0x7AE0, {static_cast<std::uint8_t>(c.second ? 0x11 : 0), 4});
        set_image(0x79A0, {static_cast<std::uint8_t>(c.first ? 0x11 : 0), 4});
        // This entry is present in all the cases but counts only when slot 0 is in use. That is
        // why the third case skips it and finds slot 1, while the last one returns 0x83.
        set_image(0x7390 + 0x14 + 25 * 3, {0xFF, 0x00, 3}); // slot 0 entry 3 names group 3
        if (c.slot0_in_use) {
            set_image(0x7390, {0x12, 0x34});
        }
        if (c.slot1) {
            set_image(slot1, {0x00, 0x01});
            set_image(slot1 + 0x14 + 25 * 4, {0xFF, 0x00, 3});
        }
        EXPECT_EQ(call(func_800F78F4, {3}), c.want) << c.what;
        EXPECT_EQ(call(func_800F78F4, {2}), 0) << c.what;
    }
    // Loading the whole table stores the same answer in each record at 0x92. The state is still
    // that of the last case, so group 3 gets 0x83. Unpacking directly with a third argument of 0
    // leaves that field 0 instead.
    call(func_800F8110);
    EXPECT_EQ(read_u16(fs::group_table + 148 * 3 + 0x92), 0x83u);
    call(func_800F7D80, {fs::group_table, image() + 0x6ED0, 0});
    EXPECT_EQ(read_u16(fs::group_table + 148 * 3 + 0x92), 0u);
}

TEST_F(SaveAreas, PartAddressesMatchingAndValueBytes) {
    const std::uint32_t rec = fs::group_table + 148 * 2;
    write_u16(rec + 0x90, 3);
    // Part numbers count from 1 and are clamped: 0 and 1 give the first part, 6 and 9 the sixth at
    // 20 * 5 = 100. 0xFFFFFFFF takes the record's own selector, here 3, which gives 20 * 2 = 40.
    const std::pair<std::uint32_t, std::uint32_t> parts[] = {
        {0xFFFFFFFFu, rec + 40}, {0, rec}, {1, rec}, {6, rec + 100}, {9, rec + 100}};
    for (const auto& [part, want] : parts) {
        EXPECT_EQ(static_cast<std::uint32_t>(call(func_800F79D0, {rec, part})), want) << part;
    }

    write_bytes(rec + 40 + 2, {11, 12, 5, 6}); // part 2: bytes +2..+5
    write_u8(rec + 0x8E, 0x44);
    struct Match {
        std::uint32_t code, value, group;
        std::uint8_t flag;
        std::int64_t want;
    };
    // The flag at 0x8D picks which pair of bytes in the selected part is compared: +2 and +4 when
    // it is 0, +3 and +5 when it is 1. So 12 with 6 fails under flag 0 and matches under flag 1. A
    // match returns the byte at 0x8E; group 8 is past the table of eight and gives -1.
    for (const Match m :
         {Match{code_of(11), 5, 2, 0, 0x44}, Match{code_of(12), 6, 2, 0, -1}, Match{code_of(12), 6, 2, 1, 0x44},
          Match{code_of(11), 6, 2, 1, -1}, Match{code_of(11), 5, 8, 0, -1}}) {
        write_u8(rec + 0x8D, m.flag);
        EXPECT_EQ(call(func_800F7A14, {m.code, m.value, m.group}), m.want) << m.code << " " << m.value;
    }
    // The loop leaves the flag at 0, so the first case's code and value would match again. Only
    // the cleared selector makes the next call return -1.
    write_u16(rec + 0x90, 0);
    EXPECT_EQ(call(func_800F7A14, {code_of(11), 5, 2}), -1); // no part selected

    // Records 4 and 5 differ at 0x5A: a non-zero byte there lets the byte at 0x67 be returned, and
    // a zero makes the result -1.
    set_image(0x6ED0 + 108 * 4 + 0x5A, {0x12});
    set_image(0x6ED0 + 108 * 4 + 0x67, {0x37});
    set_image(0x6ED0 + 108 * 5 + 0x5A, {0x00});
    const std::pair<std::uint32_t, std::int64_t> values[] = {{4, 0x37}, {5, -1}, {9, 0x22}, {11, -1}};
    for (const auto& [n, want] : values) {
        EXPECT_EQ(call(func_800F7B88, {n}), want) << n;
    }
}

TEST_F(SaveAreas, AGroupSelectionPacksWithKind2UnderPairedMembers) {
    write_bytes(fs::selection_record, {1, 0, 0, 0x2A});
    // With 0x20 set in the mode half-word the selection is packed as kind 2 although the record
    // says 1. The record is cleared before unpacking, so the kind read back can only come from the
    // packed copy.
    write_u16(tvn2::frontend::shell::mode_half, 0x20);
    call(func_800F7BF0, {5});
    write_bytes(fs::selection_record, Bytes(20, 0));
    call(func_800F7CC8, {5});
    EXPECT_EQ(read_u8(fs::selection_record), 2);
    write_u16(tvn2::frontend::shell::mode_half, 0);
    write_bytes(fs::selection_record, {1, 0, 0, 0x2A});
    call(func_800F7BF0, {5});
    write_bytes(fs::selection_record, Bytes(20, 0));
    call(func_800F7CC8, {5});
    EXPECT_EQ(read_bytes(fs::selection_record, 4), (Bytes{1, 0, 0, 0x2A}));
}

// --- Competition -----------------------------------------------------------------------------

TEST_F(SaveAreas, CounterRatiosAndTheGroupTotal) {
    const struct {
        Bytes counts;
        std::uint16_t ratio;
    } cases[] = {{{3, 1, 0}, 750}, {{0, 0, 0}, 0}, {{1, 1, 1}, 333}};
    // The ratio is the first count times 1000 over the sum, rounded down: 3000 / 4 is 750 and 1000
    // / 3 is 333. A sum of 0 gives 0 rather than a division.
    for (const auto& k : cases) {
        write_bytes(scratch, k.counts);
        call(func_800F9720, {scratch});
        EXPECT_EQ(read_u16(scratch + 4), k.ratio);
    }
    write_bytes(tvn2::progress_record::own_singles, {2, 1, 0});
    write_bytes(tvn2::progress_record::own_pairs, {1, 0, 2});
    // A null address selects the player's own groups: singles and pairs are added count by count
    // into the total, here 3, 1 and 2, and the ratio follows as 3000 / 6 = 500.
    call(func_800F9720, {0});
    EXPECT_EQ(read_bytes(tvn2::progress_record::own_total, 3), (Bytes{3, 1, 2}));
    EXPECT_EQ(read_u16(tvn2::progress_record::own_total + 4), 500);
}

class Competition : public SaveAreas {
protected:
    void SetUp() override {
        SaveAreas::SetUp();
        quorix::map_section_for_dma(0x84710,
                                    tvn2::frontend::sub_overlay_init); // section 4, whose set-up routines block 3 uses
        fakes().install<fs::setup_entry_id_vram>();
        fakes().install<fs::setup_entry_set_vram>();
        fakes().install<fs::recount_points_vram>();
        // Returns the half-word that starts the 12-byte table entry named by r4. Tests therefore
        // choose the ids that a save sees by writing the table. The other two fakes have no
        // behaviour attached and only record their calls.
        fakes().on_call(fs::setup_entry_id_vram, [](std::uint8_t* r, GuestContext* ctx) {
            return static_cast<std::uint32_t>(
                guestos::load_u16(r, guestos::sign_extend_addr(tvn2::frontend::shell::setup_entry_table +
                                                               12 * static_cast<std::uint32_t>(ctx->r4))));
        });
    }
    // A competition: key code at ListB position `key_b`, counters everywhere, ten sides.
    void fill(std::uint32_t key_b) {
        write_u16(tvn2::progress_record::character, static_cast<std::uint16_t>(code_of(40)));
        write_u16(tvn2::progress_record::character + 2, static_cast<std::uint16_t>(code_of(41)));
        write_bytes(tvn2::progress_record::character_byte, {2, 3, 0x99, 0, 1});
        write_bytes(tvn2::progress_record::results, {1, 2, 3, 4, 5});
        write_bytes(tvn2::progress_record::singles, {0, 7, 40, 9});
        // The key's value 40 appears at one position only; the other positions hold 60 + p, from
        // 60 to 95, so that no second match is possible.
        for (std::uint32_t p = 0; p < 36; ++p) {
            write_u8(tvn2::progress_record::pairs + p, static_cast<std::uint8_t>(p == key_b ? 40 : 60 + p));
        }
        for (std::uint32_t e = 0; e < 40; ++e) {
            write_bytes(tvn2::progress_record::singles_results + 6 * e, {static_cast<std::uint8_t>(e + 1), 2, 3});
        }
        for (std::uint32_t e = 0; e < 18; ++e) {
            write_bytes(tvn2::progress_record::pairs_results + 6 * e, {static_cast<std::uint8_t>(e + 30), 1, 0});
        }
        // The last value has bits above its low nibble: 0xF6 is expected back as 6, while the
        // other five fit and return unchanged.
        write_bytes(tvn2::progress_record::nibbles, {1, 2, 3, 4, 5, 0xF6});
        write_bytes(tvn2::progress_record::opponents, {9, 8, 7, 6, 5});
        // 0xFF, 0x3F and 63 all come back as 0xFF, so 63 cannot be kept as an ordinary pick.
        // Smaller values return as they are.
        write_bytes(tvn2::progress_record::recent_picks, {0xFF, 0x3F, 1, 2, 3, 4, 5, 63});
        for (std::uint32_t i = 0; i < 10; ++i) {
            const std::uint32_t r = entry_record(i);
            write_u8(r + 0x1E, static_cast<std::uint8_t>(i == 1 ? 1 : 0)); // side 1 uses ListB
            write_u8(r + 0x37, static_cast<std::uint8_t>(i));
            // Both codes stand at position 3 of their lists, 9 in ListA and 63 in ListB. A side
            // that looked in the wrong list would therefore load the other code. This needs key_b
            // to be something other than 3.
            write_u16(r + 0x12, static_cast<std::uint16_t>(code_of(i == 1 ? 60 + 3 : 9)));
            write_u16(r + 0x14, static_cast<std::uint16_t>(code_of(50))); // in neither list
        }
    }
};

TEST_F(Competition, TheBlockKeepsWhatItSavesAndLoadsTheRestZero) {
    fill(5);
    EXPECT_EQ(call(func_800F9810), 0);
    EXPECT_EQ(locked_writes(), 1u);
    EXPECT_TRUE(block_valid(3));
    EXPECT_EQ(image_bytes(0x7240 + 0xCF, 0x140 - 0xCF), Bytes(0x140 - 0xCF, 0)); // class bit 0x40 clear
    // Both areas are overwritten so that what follows can only come from the block. The 580 bytes
    // cover ten entry records of 58 bytes each.
    write_bytes(tvn2::progress_record::record, Bytes(482, 0xEE));
    write_bytes(fs::entry_records, Bytes(580, 0xEE));
    call(func_800F9CEC, {0});

    EXPECT_EQ(read_u16(tvn2::progress_record::character), code_of(40));
    EXPECT_EQ(read_u16(tvn2::progress_record::character + 2), code_of(41));
    EXPECT_EQ(read_bytes(tvn2::progress_record::character_byte, 5), (Bytes{2, 3, 0x99, 0, 1}));
    EXPECT_EQ(read_bytes(tvn2::progress_record::nibbles, 6), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(read_bytes(tvn2::progress_record::recent_picks, 8), (Bytes{0xFF, 0xFF, 1, 2, 3, 4, 5, 0xFF}));
    EXPECT_EQ(read_bytes(tvn2::progress_record::singles_results + 6 * 19, 6),
              (Bytes{20, 2, 3, 0, 0x03, 0x20})); // 20000 / 25
    // Memory holds 40 singles results but the block keeps the first 20, so entries 20 to 39 load
    // as zero. Of the 18 pairs results the first 10 are kept.
    EXPECT_EQ(read_bytes(tvn2::progress_record::singles_results + 6 * 20, 6 * 20), Bytes(6 * 20, 0));
    EXPECT_EQ(read_bytes(tvn2::progress_record::pairs_results + 6 * 10, 6 * 8), Bytes(6 * 8, 0));
    EXPECT_EQ(read_bytes(tvn2::progress_record::own_singles, 3), (Bytes{3, 2, 3})); // ListA position 2
    EXPECT_EQ(read_bytes(tvn2::progress_record::own_pairs, 3), (Bytes{32, 1, 0}));  // ListB position 5: entry 2
    EXPECT_EQ(read_bytes(tvn2::progress_record::own_total, 3), (Bytes{35, 3, 3}));
    EXPECT_EQ(read_u16(tvn2::progress_record::own_total + 4), 35 * 1000 / 41);
    EXPECT_EQ(read_u16(entry_record(0) + 0x12), code_of(9));
    EXPECT_EQ(read_u16(entry_record(1) + 0x12), code_of(63)); // from ListB
    EXPECT_EQ(read_u16(entry_record(0) + 0x14), 0u);          // listed nowhere
    EXPECT_EQ(read_u8(entry_record(7) + 0x37), 7);
    EXPECT_EQ(read_u8(entry_record(7) + 0x1E), 0); // only the side fields come back
}

TEST_F(Competition, TheGroupsFollowTheKeyCodesListPositions) {
    struct Case {
        std::uint32_t key_b;
        bool key_zero;
        Bytes group_b;
    };
    // Two neighbouring ListB positions share one pairs entry, found by halving the position: 4 and
    // 5 both give entry 2, which holds 32, 1, 0. Its ratio is 32000 / 33 = 969, or 0x03C9. With a
    // zero key the three groups are all zero.
    for (const Case& c : {Case{5, false, {32, 1, 0}}, Case{4, false, {32, 1, 0}}, Case{5, true, {0, 0, 0}}}) {
        fill(c.key_b);
        if (c.key_zero) {
            write_u16(tvn2::progress_record::character, 0);
        }
        call(func_800F9810);
        call(func_800F9CEC, {0});
        EXPECT_EQ(read_bytes(tvn2::progress_record::own_pairs, 6),
                  c.key_zero ? Bytes(6, 0) : (Bytes{32, 1, 0, 0, 0x03, 0xC9}))
            << c.key_b;
        if (c.key_zero) {
            EXPECT_EQ(read_bytes(tvn2::progress_record::own_singles, 6), Bytes(6, 0));
            EXPECT_EQ(read_bytes(tvn2::progress_record::own_total, 6), Bytes(6, 0));
        }
    }
}

TEST_F(Competition, WithoutTheSetUpBitTheApplyRestoresEightPairedMembers) {
    fill(5);
    call(func_800F9810);
    // A value other than 8 beforehand shows that the apply writes the count itself.
    write_u16(tvn2::frontend::shell::member_count, 3);
    call(func_800F9CEC, {0xFFFFFFFFu});
    EXPECT_EQ(read_u16(tvn2::frontend::shell::member_count), 8u);
    EXPECT_EQ(fakes().calls_to(fs::recount_points_vram).size(), 1u);
    EXPECT_TRUE(fakes().calls_to(fs::setup_entry_set_vram).empty());
    EXPECT_EQ(
        read_u8(tvn2::frontend::shell::pairing_table + 8 * static_cast<std::uint32_t>(call(func_800F6474, {2, 5})) + 7),
        5);
}

TEST_F(Competition, Mode2StoresFourEntriesAndTheApplyMarksTheExaminedKeyEntries) {
    fill(5);
    write_u8(tvn2::frontend::shell::user_record_flags, 0x41); // the set-up stored, paired members
    write_u16(tvn2::frontend::shell::mode_half, 0x1000);
    write_u16(tvn2::frontend::shell::member_count, 2);
    const std::uint32_t key = code_of(40);
    // The key stands at entries 0 and 3. Two paired members make four entries, and the second key
    // at an odd place shows later that only the first entry of each pair is compared.
    const std::uint32_t ids[4] = {key, code_of(12), code_of(13), key};
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(tvn2::frontend::shell::setup_entry_table + 12 * k, static_cast<std::uint16_t>(ids[k]));
    }
    call(func_800F9810);
    EXPECT_EQ(image_u8(0x7240 + 0xCF), 2);
    EXPECT_EQ(image_bytes(0x7240 + 0xD0, 4), (Bytes{40, 12, 13, 40}));

    // The section-4 writer only records: the marks land on the entries as they are.
    for (std::uint32_t k = 0; k < 4; ++k) {
        // Bytes 2 and 3 are cleared after the save, so any mark found in them afterwards was made
        // by the apply.
        write_bytes(tvn2::frontend::shell::setup_entry_table + 12 * k + 2, {0, 0});
    }
    // Entry 2 is examined as the start of the second pair, but its id is no longer the key, so
    // that pair stays unmarked. The stored block still holds 13 for it.
    write_u16(tvn2::frontend::shell::setup_entry_table + 12 * 2, static_cast<std::uint16_t>(code_of(99)));
    call(func_800F9CEC, {0xFFFFFFFFu});
    const auto sets = fakes().calls_to(fs::setup_entry_set_vram);
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[3], tvn2_testing::recorded(fs::setup_entry_set_vram, 3, key, 0, 0));
    EXPECT_EQ(read_u16(tvn2::frontend::shell::member_count), 2u);
    // The apply leaves 0x1000 in place and adds 0x21 to the half-word.
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 0x1021u);
    EXPECT_EQ(read_bytes(tvn2::frontend::shell::setup_entry_table + 2, 2), (Bytes{2 | 0x10, 1})); // entry 0: the key
    EXPECT_EQ(read_bytes(tvn2::frontend::shell::setup_entry_table + 12 + 2, 2),
              (Bytes{3 | 0x20, 0}));                                                            // the entry after it
    EXPECT_EQ(read_bytes(tvn2::frontend::shell::setup_entry_table + 24 + 2, 2), (Bytes{0, 0})); // entry 2: another id
    EXPECT_EQ(read_bytes(tvn2::frontend::shell::setup_entry_table + 36 + 2, 2), (Bytes{0, 0})); // entry 3: not examined
}

TEST_F(Competition, ACountBeyondTheSetUpTableMarksOnlyEntriesThatExist) {
    fill(5);
    write_u8(tvn2::frontend::shell::user_record_flags, 0x41);
    write_u16(tvn2::frontend::shell::mode_half, 0x1000);
    write_u16(tvn2::frontend::shell::member_count, 0xFF);
    // The table has 50 entries of 12 bytes, so this is the first address past it. The next eight
    // entry-sized spaces are cleared and act as a guard area.
    const std::uint32_t after = tvn2::frontend::shell::setup_entry_table + 12 * 50;
    write_bytes(after, Bytes(12 * 8, 0));
    // The key is also written into the guard spaces. If marking followed the count of 0xFF past
    // entry 49, those spaces would match and be marked, which the last loop would catch. Entries
    // 48 and 49 are the last pair that may change.
    for (std::uint32_t j = 0; j < 58; ++j) {
        write_u16(tvn2::frontend::shell::setup_entry_table + 12 * j, static_cast<std::uint16_t>(code_of(40)));
    }
    call(func_800F9810);
    call(func_800F9CEC, {0xFFFFFFFFu});
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + 12 * 48 + 3), 1);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + 12 * 49 + 2), 3 | 0x20);
    for (std::uint32_t j = 0; j < 8; ++j) {
        EXPECT_EQ(read_bytes(after + 12 * j + 2, 2), (Bytes{0, 0})) << j;
    }
}

// --- Entry sets ----------------------------------------------------------------------------------

TEST_F(SaveAreas, EntrySetSlotsStoreHeaderRecordsAndKindsAndLoadThemBack) {
    const std::uint32_t header = scratch;
    write_bytes(header, name_of(12));
    // Only twelve bits of this half-word are kept, so 0x1234 returns as 0x234. The bits above them
    // in the slot hold the 5 from 0x15, which makes the first slot bytes 0x52, 0x34. The next
    // half-word is kept whole but stored low byte first, as 0xCD, 0xAB.
    write_u16(header + 0x1A, 0x1234);
    write_u16(header + 0x1C, 0xABCD);
    write_bytes(header + 0x1E, {0x77, 0x15, 0x88, 0x99});
    struct Rec {
        std::uint8_t cls, kind; // class and byte +0x1F
        std::uint8_t loaded_kind;
    };
    // Kinds do not simply round-trip. Class 0 returns the kind it was given here, but class 1 with
    // kind 3 loads 2, class 2 with kind 0 loads 3, and class 3 with kind 2 loads 0.
    const Rec recs[] = {{0, 1, 1}, {1, 3, 2}, {2, 0, 3}, {3, 2, 0}, {0, 3, 3}};
    for (std::uint32_t i = 0; i < 10; ++i) {
        const std::uint32_t r = entry_record(i);
        const Rec k = recs[i % 5];
        // A leading 0xFF marks a record that names a group instead of carrying text. The slot
        // keeps the marker and the group byte, here 0x2A; the two bytes after it are dropped and
        // load as zero.
        write_bytes(r, i == 0 ? Bytes{0xFF, 0x2A, 0x33, 0x44} : name_of(8, i));
        write_u8(r + 0x1E, k.cls);
        write_bytes(r + 0x1F, {k.kind, 5, 6, 7, 8, 9, 4});
    }
    call(func_800F92AC, {1, header});
    EXPECT_EQ(locked_writes(), 1u);
    EXPECT_TRUE(block_valid(4));
    const std::uint32_t slot = 0x7390 + 274;
    EXPECT_EQ(image_bytes(slot, 2), (Bytes{0x52, 0x34}));
    EXPECT_EQ(image_bytes(slot + 0x10E, 4), (Bytes{0xCD, 0xAB, 0x77, 0}));
    EXPECT_EQ(image_bytes(slot + 0x14, 12), (Bytes{0xFF, 0x00, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const std::uint32_t names = scratch + 0x100;
    write_bytes(names, Bytes(26, 0xEE));
    call(func_800F94F8, {1, names});
    Bytes want_name = name_of(12);
    want_name.insert(want_name.end(), {0, 0});
    EXPECT_EQ(read_bytes(names, 26), want_name);

    write_bytes(header, Bytes(34, 0xEE));
    write_bytes(fs::entry_records, Bytes(580, 0xEE));
    call(func_800F9564, {1, header});
    EXPECT_EQ(read_bytes(header, 26), want_name);
    EXPECT_EQ(read_u16(header + 0x1A), 0x234u);
    EXPECT_EQ(read_u16(header + 0x1C), 0xABCDu);
    EXPECT_EQ(read_bytes(header + 0x1E, 4), (Bytes{0x77, 5, 0, 0}));
    Bytes nameless(16, 0);
    nameless[0] = 0xFF;
    nameless[1] = 0x2A;
    EXPECT_EQ(read_bytes(entry_record(0), 16), nameless);
    EXPECT_EQ(read_bytes(entry_record(3), 16), name_of(8, 3));
    for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(read_u8(entry_record(i) + 0x1F), recs[i % 5].loaded_kind) << i;
        EXPECT_EQ(read_u8(entry_record(i) + 0x1E), recs[i % 5].cls) << i; // through the attribute block
    }
    // Record 1 was saved with the bytes 3, 5, 6, 7, 8, 9, 4 from 0x1F on. Its loaded kind 2 brings
    // back the 8 at offset 4, while the 7 at offset 3 becomes 0.
    EXPECT_EQ(read_u8(entry_record(1) + 0x1F + 4), 8); // kind 2 lists offset 4 ...
    EXPECT_EQ(read_u8(entry_record(1) + 0x1F + 3), 0); // ... but not offset 3
}

TEST_F(SaveAreas, TwelveZeroNameBytesUnpackToThePackedTablesFirstCharacter) {
    const std::uint32_t header = scratch;
    call(func_800F9564, {0, header}); // slot 0 as the format left it: entry names all zero
    Bytes first_char;
    for (int i = 0; i < 8; ++i) {
        first_char.insert(first_char.end(), {wide_lead, wide_first});
    }
    // Twelve packed bytes hold eight characters of twelve bits. A zero code is a valid index to
    // the first character, so an all-zero name does not load as an empty one.
    EXPECT_EQ(read_bytes(entry_record(4), 16), first_char);
}

// --- Rosters --------------------------------------------------------------------------------------

class Rosters : public SaveAreas {
protected:
    // Fills the whole roster state that blocks 5 and 6 draw on. Only the first five members get a
    // name, which is what the loaded member count of 5 reflects, since that count is not set here.
    void fill() {
        write_bytes(fs::roster, name_of(12, 2));
        write_u32(fs::stage_word, 0x1234);
        // The first five values surround the range that block 5 changes: 11, 12 and 13 load as 14,
        // while 10 and 14 stay as they are.
        const std::uint8_t values_a[16] = {12, 10, 14, 11, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 0};
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint32_t m = fs::roster_members + 24 * i;
            write_bytes(m, i < 5 ? name_of(6, i) : Bytes(12, 0));
            write_u16(m + 0x0E, static_cast<std::uint16_t>(code_of(20 + i)));
            write_u16(m + 0x10, static_cast<std::uint16_t>(code_of(40 + i)));
            write_bytes(m + 0x12, {static_cast<std::uint8_t>(i & 3), static_cast<std::uint8_t>(3 - (i & 3)),
                                   static_cast<std::uint8_t>(i), 0x55, 0x66});
            write_u8(fs::member_stage_bytes + i, values_a[i]);
            write_u8(fs::member_index_map + i, static_cast<std::uint8_t>(15 - i));
        }
        write_bytes(fs::selection_record, Bytes{1, 0, 0, 0x21, 0x44, 0x55, 0});
        write_bytes(tvn2::frontend::shell::pairing_table + 8 * 3, {1, 2, 3, 4, 0, 0x34, 5, 6});
    }
};

TEST_F(Rosters, Block5DropsTheSecondFieldsAndRaisesValues11To13) {
    fill();
    // The argument picks the block: 0 saves to block 5 and 1 to block 6. func_800FAB28 takes the
    // same number to load it back.
    EXPECT_EQ(call(func_800FAF14, {0}), 0);
    EXPECT_EQ(locked_writes(), 1u);
    EXPECT_TRUE(block_valid(5));
    EXPECT_EQ(image_u8(0x76D0 + 0x103) & 3, 1); // the record's own kind
    write_bytes(fs::roster, Bytes(0x1A0, 0xEE));
    write_bytes(fs::selection_record, Bytes(20, 0));
    write_bytes(tvn2::frontend::shell::pairing_table, Bytes(8 * 16, 0));
    EXPECT_EQ(call(func_800FAB28, {0}), 0);

    EXPECT_EQ(read_bytes(fs::roster, 26), [] {
        Bytes b = name_of(12, 2);
        b.insert(b.end(), {0, 0});
        return b;
    }());
    // Only the low byte of the stage word survives in block 5, so 0x1234 returns as 0x34.
    EXPECT_EQ(read_u32(fs::stage_word), 0x34u);
    EXPECT_EQ(read_u16(fs::roster_member_count), 5u);
    EXPECT_EQ(read_bytes(fs::member_stage_bytes, 6), (Bytes{14, 10, 14, 14, 14, 1}));
    EXPECT_EQ(read_u8(fs::member_index_map + 2), 13);
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t m = fs::roster_members + 24 * i;
        EXPECT_EQ(read_u16(m + 0x0E), code_of(20 + i)) << i;
        EXPECT_EQ(read_u16(m + 0x10), 0u) << i;
        EXPECT_EQ(read_bytes(m + 0x12, 5),
                  (Bytes{static_cast<std::uint8_t>(i & 3), 0, static_cast<std::uint8_t>(i), 0x55, 0x66}))
            << i;
    }
    EXPECT_EQ(read_bytes(fs::selection_record, 4), (Bytes{1, 0, 0, 0x21}));
    EXPECT_EQ(read_bytes(tvn2::frontend::shell::pairing_table + 8 * 3, 8), (Bytes{1, 2, 3, 4, 0, 0x34, 5, 6}));
}

TEST_F(Rosters, Block6KeepsEveryFieldAndAlwaysStoresKind2) {
    fill();
    call(func_800FAF14, {1});
    EXPECT_TRUE(block_valid(6));
    // The selection record says kind 1, yet the block holds 2. This lets bytes 4 and 5, 0x44 and
    // 0x55, come back with the load.
    EXPECT_EQ(image_u8(0x7830 + 0x113) & 3, 2);
    write_bytes(fs::roster, Bytes(0x1A0, 0));
    write_bytes(fs::selection_record, Bytes(20, 0));
    call(func_800FAB28, {1});
    EXPECT_EQ(read_u8(fs::selection_record), 2);
    EXPECT_EQ(read_bytes(fs::selection_record + 4, 2), (Bytes{0x44, 0x55})); // kind 2's fields
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t m = fs::roster_members + 24 * i;
        EXPECT_EQ(read_u16(m + 0x10), code_of(40 + i)) << i;
        EXPECT_EQ(read_u8(m + 0x13), 3 - (i & 3)) << i;
    }
    // A block-5 load afterwards clears what only block 6 holds.
    call(func_800FAF14, {0});
    // The members still hold block 6 values from the load above, such as 3 at byte 0x13 of member
    // 0. Block 5 has no such fields, so the load must write zeros or old values would remain.
    call(func_800FAB28, {0});
    EXPECT_EQ(read_u16(fs::roster_members + 0x10), 0u);
    EXPECT_EQ(read_u8(fs::roster_members + 0x13), 0);
}

TEST_F(Rosters, TheSelectionReloadLaysTheBlocksSelectionOverAUserSelection) {
    fill();
    // Kind 0 saves only the fields at 1 and 2, so the 0x21 left at byte 3 by fill() does not enter
    // the block.
    write_u8(fs::selection_record, 0); // kind 0: fields at 1 and 2
    write_bytes(fs::selection_record + 1, {3, 4});
    call(func_800FAF14, {0});
    write_bytes(fs::selection_record, {1, 0, 0, 0x3F}); // user selection 1, of kind 1
    call(func_800F7648, {image() + 0x6B54, fs::selection_record, 1});
    write_bytes(fs::selection_record, Bytes(20, 0xEE));
    call(func_800FA540, {0});
    // Kind 0 with 3 and 4 comes from block 5, laid over the user selection, and byte 3 shows the
    // 0x3F beneath it. In the opposite order the kind would read 1.
    EXPECT_EQ(read_bytes(fs::selection_record, 4), (Bytes{0, 3, 4, 0x3F}));
}

// --- Outcomes -----------------------------------------------------------------------------------

TEST_F(SaveAreas, TheOutcomeTableKeepsItsBlocksReloadsAndResetsTheOrder) {
    call(func_800FAFC0);
    const std::uint32_t table = read_u32(fs::outcome_table_word);
    const std::uint32_t order = read_u32(fs::outcome_order_word);
    ASSERT_NE(table, 0u);
    ASSERT_NE(order, 0u);
    // The table has 131 entries of 10 bytes; the last sixteen, 115 to 130, make up these 160
    // bytes.
    EXPECT_EQ(read_bytes(table + 10 * 115, 160), Bytes(160, 0)); // the pak's entries start cleared
    write_bytes(table + 10 * 7, {0, 2, 0, 2, 0, 0});
    // The first count is too large for its seven bits: 130 is 128 + 2 and loads as 2. The sum is
    // then 2 + 1 + 127 = 130, and the ratio 2000 / 130 = 15.
    write_bytes(table + 10 * 8, {0, 130, 0, 1, 0, 127});
    for (std::uint32_t k = 0; k < 25; ++k) {
        write_u8(entry_record(k) + 0x1E, static_cast<std::uint8_t>(k & 7));
    }
    EXPECT_EQ(call(func_800FB324, {table}), 0);
    EXPECT_EQ(locked_writes(), 1u);
    EXPECT_TRUE(block_valid(9));
    // The order list and the entry records are dirtied before the second open, to show that it
    // resets the order to 0 to 130 and clears the names and the three bytes at 0x1F, but leaves
    // the class at 0x1E alone.
    write_bytes(order, Bytes(131, 0x77));
    for (std::uint32_t k = 0; k < 25; ++k) {
        write_bytes(entry_record(k), name_of(8));
        write_bytes(entry_record(k) + 0x1F, {3, 3, 3});
    }

    call(func_800FAFC0);
    // Opening again while a table exists must reuse the same two buffers, so the address held in
    // the test stays valid.
    EXPECT_EQ(read_u32(fs::outcome_table_word), table);
    EXPECT_EQ(read_u32(fs::outcome_order_word), order);
    EXPECT_EQ(read_bytes(table + 10 * 7, 10), (Bytes{0, 2, 0, 2, 0, 0, 0, 4, 0x01, 0xF4})); // sum 4, ratio 500
    EXPECT_EQ(read_bytes(table + 10 * 8, 10), (Bytes{0, 2, 0, 1, 0, 127, 0, 130, 0, 15}));  // 130 kept as 2
    for (std::uint32_t i = 0; i < 131; ++i) {
        ASSERT_EQ(read_u8(order + i), i);
    }
    for (std::uint32_t k = 0; k < 25; ++k) {
        EXPECT_EQ(read_bytes(entry_record(k), 0x12), Bytes(0x12, 0)) << k;
        EXPECT_EQ(read_bytes(entry_record(k) + 0x1F, 3), Bytes(3, 0)) << k;
        EXPECT_EQ(read_u8(entry_record(k) + 0x1E), k & 7) << k;
    }
    call(func_800FB030);
    EXPECT_EQ(read_u32(fs::outcome_table_word), 0u);
    EXPECT_EQ(read_u32(fs::outcome_order_word), 0u);
}

TEST_F(SaveAreas, OneOutcomeEntryIsReadStraightFromItsBits) {
    // Entry 3 is bits 63-83: 7 bits of 5, 7 bits of 9, 7 bits of 127.
    const std::uint32_t bits = 5u | 9u << 7 | 127u << 14;
    Bytes block(12, 0);
    for (std::uint32_t i = 0; i < 21; ++i) {
        // Bits are numbered from the lowest of each byte: bit 63 is the top bit of byte 7, and the
        // entry runs on through bytes 8 and 9 into the low bits of byte 10.
        if ((bits >> i) & 1u) {
            block[(63 + i) / 8] |= static_cast<std::uint8_t>(1u << ((63 + i) % 8));
        }
    }
    // Neighbouring bits are set to 1 so that a wrong shift or a missing mask would change the
    // counts.
    block[7] |= 0x7F;  // bits 56-62 belong to entry 2
    block[10] |= 0xE0; // bits 85-87 to entry 4
    set_image(0x7B70, block);
    const std::uint32_t out = scratch;
    EXPECT_EQ(call(func_800FB074, {3, out}), 0);
    // The sum and ratio are worked out on reading: 5 + 9 + 127 = 141, and 5000 / 141 = 35.
    EXPECT_EQ(read_bytes(out, 10), (Bytes{0, 5, 0, 9, 0, 127, 0, 141, 0, 35}));
}

} // namespace
