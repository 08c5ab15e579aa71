// The front end's save image on the runtime's save RAM: checksums and range writes, start-up
// with format, validation and repair, the character records, the settings block, the set-up
// areas with their pair codecs, and the entry and option codecs.
#include "support/save_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/main_segment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2_test;
namespace fs = tvn2::fesave;

// Fixture for tests that work on the image in RDRAM as well as on save RAM. The offsets passed to
// its helpers count from the start of the image, while save RAM keeps a 32-byte header in front of
// the image's data. Image offset 0x7240 is therefore save RAM offset 0x20 + 0x7240 = 0x7260, and
// the expected transfers are written as 0x20 plus an image offset for that reason.
class SaveImage : public SaveTest {
protected:
    // Start-up over blank save RAM (a format), then clean call and transfer logs.
    void start_formatted() {
        // The start-up makes locked writes and transfers of its own, so both logs are emptied
        // after it. A test can then expect exact counts and whole transfer lists for the one
        // routine it calls next.
        call(func_800FC1B0);
        ASSERT_NE(image(), 0u);
        clear_log();
        transfers().clear();
    }
    // The image pointer is read anew on each call, so the helper still reads the right place after
    // a test has released the image and started up again.
    std::vector<std::uint8_t> image_bytes(std::uint32_t offset, std::size_t n) const {
        return read_bytes(image() + offset, n);
    }
    void set_image(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
        write_bytes(image() + offset, bytes);
    }
    std::uint8_t image_u8(std::uint32_t offset) const { return read_u8(image() + offset); }
};

// The 32 bytes that start-up looks for at the front of save RAM: four bytes repeated eight times.
// A mismatch in the last byte alone is enough to have everything formatted.
std::vector<std::uint8_t> header_pattern() {
    std::vector<std::uint8_t> h;
    for (int i = 0; i < 8; ++i) {
        h.insert(h.end(), {0x19, 0x99, 0x11, 0x01});
    }
    return h;
}

// --- Checksums and writes ----------------------------------------------------------------------

TEST_F(SaveImage, ChecksumsAddIndexAndShiftedByteAndStoreBigEndianAtAnyAlignment) {
    // Each byte adds its index plus its value shifted left by a count that grows with the index.
    // For {01, 01} that is (0 + 1) + (1 + 2) = 4. With 17 bytes the indices 0 to 16 add up to 136,
    // and byte 16 adds just 1, which shows that the shift has come round to zero again by then.
    const struct {
        std::vector<std::uint8_t> bytes;
        std::uint32_t sum;
    } cases[] = {
        {{0x80}, 0x80},
        {{0x01, 0x01}, 4},
        {[] {
             std::vector<std::uint8_t> b(17, 0);
             b[16] = 1;
             return b;
         }(),
         136 + 1}, // byte 16 is added unshifted
        {{}, 0},
    };
    const std::uint32_t at = 0x80500000u;
    // One input goes through three routines: the first only sums, the second sums and stores, the
    // third reads a stored sum back. All three have to give the same number, since validation
    // rests on comparing a fresh sum with a stored one.
    for (const auto& k : cases) {
        write_bytes(at, k.bytes);
        EXPECT_EQ(static_cast<std::uint32_t>(call(func_800F4EF8, {at, static_cast<std::uint32_t>(k.bytes.size())})),
                  k.sum);
        // Stored at an odd address, read back byte by byte.
        EXPECT_EQ(static_cast<std::uint32_t>(
                      call(func_800F5000, {at + 0x101, at, static_cast<std::uint32_t>(k.bytes.size())})),
                  k.sum);
        // The odd address rules out a plain word store, so the four bytes are compared one by one,
        // highest first.
        EXPECT_EQ(
            read_bytes(at + 0x101, 4),
            (std::vector<std::uint8_t>{static_cast<std::uint8_t>(k.sum >> 24), static_cast<std::uint8_t>(k.sum >> 16),
                                       static_cast<std::uint8_t>(k.sum >> 8), static_cast<std::uint8_t>(k.sum)}));
        EXPECT_EQ(static_cast<std::uint32_t>(call(func_800F505C, {at + 0x101})), k.sum);
    }
    EXPECT_EQ(call(func_800F4EF8, {at, 0xFFFFFFFFu}), 0); // a negative length sums nothing
}

TEST_F(SaveImage, ACoveredLengthOfZeroStoresAZeroChecksum) {
    start_formatted();
    // Entry 3 is changed to cover no bytes, so its checksum position falls on the block's own
    // start. The sum of nothing is 0, and storing it replaces DE AD BE EF at 0x7240.
    put_entry(3, 0x7240, 4, 0);
    set_image(0x7240, {0xDE, 0xAD, 0xBE, 0xEF});
    call(func_800F4F38, {3});
    EXPECT_EQ(image_bytes(0x7240, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(SaveImage, AWriteOfBlock3RefreshesEveryChecksumButSendsOnlyItsRange) {
    start_formatted();
    // Blocks 3 and 5 are both changed in the image, but only block 3 is asked for. Block 5's bytes
    // in save RAM are kept from before the call to show that its new data and new checksum stay in
    // the image until a later write takes them along.
    const std::vector<std::uint8_t> block5_before = save_ram(0x20 + 0x76D0, 0x15B);
    set_image(0x7240, {0x5A});
    set_image(0x76D0, {0x77});
    // A value other than zero is put in first, so that the zero read afterwards must come from the
    // call.
    write_u32(fs::result_word, 0xFFFFFFFFu);
    EXPECT_EQ(call(func_800F5CF4, {3}), 0);
    EXPECT_EQ(read_u32(fs::result_word), 0u);
    EXPECT_EQ(read_u32(fs::lock_word), 0u);
    EXPECT_TRUE(block_valid(3));
    EXPECT_TRUE(block_valid(5));                              // refreshed in the image ...
    EXPECT_EQ(save_ram(0x20 + 0x76D0, 0x15B), block5_before); // ... but not sent
    EXPECT_EQ(save_ram(0x20 + 0x7240, 0x144), image_bytes(0x7240, 0x144));
    EXPECT_EQ(transfers(), (std::vector<Transfer>{{0x20 + 0x7240, 0x144}}));
    EXPECT_EQ(locked_writes(), 1u);
}

TEST_F(SaveImage, ATransferThePiLayerNeverTakesIsGivenUpInsteadOfHanging) {
    start_formatted();
    write_u32(fs::handle_word, 0); // an overwritten handle word: every submission is refused
    // The call still answers 0 although no transfer took place, so its result does not tell a
    // caller whether the data reached save RAM.
    EXPECT_EQ(call(func_800F5CF4, {3}), 0);
    EXPECT_TRUE(transfers().empty());
    EXPECT_EQ(read_u32(fs::lock_word), 0u);
    EXPECT_EQ(locked_writes(), 1u); // the lock is given back
}

// --- Start-up, validation, format and repair ---------------------------------------------------

TEST_F(SaveImage, BlankSaveRamIsFormattedWithEveryBlockValidAndWrittenOnce) {
    call(func_800FC1B0);
    EXPECT_EQ(read_u32(fs::image_pointer_copy), image());
    // The extra block starts right behind the 0x8000 bytes of the image, so both lie one after the
    // other from the image pointer on.
    EXPECT_EQ(read_u32(fs::extra_block_pointer), image() + 0x8000);
    EXPECT_EQ(read_u8(fs::pak_port_byte), 0xFF);
    EXPECT_EQ(save_ram(0, 32), header_pattern());
    for (std::uint32_t b = 0; b < 11; ++b) {
        EXPECT_TRUE(block_valid(b)) << "block " << b;
    }
    EXPECT_EQ(call(func_800F6760), 0x643C);
    // Selection records are 20 bytes long, so offset 40 is built-in selection 2, the one that is
    // current after a format.
    EXPECT_EQ(read_bytes(fs::selection_record, 20), read_bytes(fs::builtin_selections + 40, 20));
    // Save RAM has 0x8000 bytes and the header takes the first 0x20, which leaves room for 0x7FE0
    // bytes of the image. Its last 32 bytes have no place in save RAM and are left out of the
    // comparison.
    EXPECT_EQ(save_ram(0x20, 0x7FE0), image_bytes(0, 0x7FE0));
    EXPECT_EQ(locked_writes(), 1u);
    // Header read, header write, the whole part (to the end of save RAM).
    EXPECT_EQ(transfers(), (std::vector<Transfer>{{0, 32}, {0, 32}, {0x20, tvn2_test::whole_part_write_length}}));
    // The option bits come from the default bytes, bits 18-23 clear.
    EXPECT_EQ(image_bytes(0x6B6C, 3), (std::vector<std::uint8_t>{0x75, 0x3E, 0x03}));
}

TEST_F(SaveImage, TheFormatFillsNamesFromTheMessageTableAndEmptyNamesElsewhere) {
    // Messages: offsets (u16, big-endian) then zero-terminated texts.
    std::vector<std::uint8_t> messages(2 * 8, 0);
    // The offset is taken from the table's size before the text is appended, so it points at the
    // text's first byte. Eight offsets fill 16 bytes: message 3 starts at 16, message 4 at 16 + 4
    // + 1 = 21 and message 5 at 21 + 2 + 1 = 24.
    const auto add = [&](std::uint32_t n, std::vector<std::uint8_t> text) {
        messages[2 * n] = static_cast<std::uint8_t>(messages.size() >> 8);
        messages[2 * n + 1] = static_cast<std::uint8_t>(messages.size());
        text.push_back(0);
        messages.insert(messages.end(), text.begin(), text.end());
    };
    add(3, {wide_lead, wide_first, wide_lead, static_cast<std::uint8_t>(wide_first + 1)});
    add(4, {wide_lead, static_cast<std::uint8_t>(wide_first + 2)});
    add(5, {wide_lead, static_cast<std::uint8_t>(wide_first + 4)});
    // The message file has to be served, and the message numbers below written, before start-up
    // runs, because the format takes the names from them while it fills the blocks.
    asset_files()[tvn2::asset_message_table] = messages;
    serve_asset_files(rdram);
    for (std::uint32_t k = 0; k < 5; ++k) {
        write_u16(fs::short_name_messages + 2 * k, 3);
    }
    // Only the first message number of a pair is listed. The second string comes from the next
    // message, which is why 4 here brings message 5 to offset 33 of the pair read below.
    for (std::uint32_t k = 0; k < 8; ++k) {
        write_u16(fs::string_pair_messages + 2 * k, 4);
    }
    start_formatted();
    call(func_800F6C44);
    // Slots are 17 bytes apart, so this is slot 2. Its text has gone through the image and back:
    // two characters return, followed by zeros.
    EXPECT_EQ(
        read_bytes(fs::short_name_slots + 17 * 2, 6),
        (std::vector<std::uint8_t>{wide_lead, wide_first, wide_lead, static_cast<std::uint8_t>(wide_first + 1), 0, 0}));
    const std::uint32_t pair = 0x80500000u;
    call(func_800F6DD0, {pair, 1});
    EXPECT_EQ(read_bytes(pair, 4),
              (std::vector<std::uint8_t>{wide_lead, static_cast<std::uint8_t>(wide_first + 2), 0, 0}));
    EXPECT_EQ(read_bytes(pair + 33, 4),
              (std::vector<std::uint8_t>{wide_lead, static_cast<std::uint8_t>(wide_first + 4), 0, 0}));
    // Block 2's names and block 4's slots start with the empty code 0xFFF.
    EXPECT_EQ(image_u8(0x6ED0 + 108 * 3 + 0x5A), 0xFF);
    // Character codes take 12 bits, the low eight in one byte and the high four in the low half of
    // the next. The mask leaves out the upper half, which is not part of this code.
    EXPECT_EQ(image_u8(0x6ED0 + 108 * 3 + 0x5B) & 0x0F, 0x0F);
    EXPECT_EQ(image_u8(0x6ED0 + 108 * 7 + 15 * 5), 0xFF);
    // Slots of block 4 are 274 bytes apart. Six empty codes of 12 bits make 72 bits, or nine
    // bytes, at +2 to +10 of the slot, so the byte at +11 is the first one past them.
    const std::uint32_t slot = 0x7390 + 274 * 2;
    EXPECT_EQ(read_u16(image() + slot), 0x8000);
    EXPECT_EQ(image_u8(slot + 2), 0xFF);
    EXPECT_EQ(image_u8(slot + 0x110), 0xFF);
    EXPECT_EQ(image_u8(slot + 11), 0); // only six codes written
}

TEST_F(SaveImage, AHeaderWhoseLastByteIsWrongFormatsEverything) {
    start_formatted();
    // The mark is put into save RAM along with otherwise good data. If start-up accepted the
    // damaged header, the mark would be loaded back, so finding 0 in both the image and save RAM
    // proves that a format took place.
    set_image(0x7240, {0x5A});
    save_image_to_save_ram();
    std::vector<std::uint8_t> header = header_pattern();
    header[31] = 0x00;
    set_save_ram(0, header);
    // The first start-up's image is released before the second one runs, as a restart would do it.
    call(func_800FC254);
    call(func_800FC1B0);
    EXPECT_EQ(image_u8(0x7240), 0);
    EXPECT_EQ(save_ram(0, 32), header_pattern());
    EXPECT_EQ(save_ram(0x20 + 0x7240, 1), std::vector<std::uint8_t>{0});
}

TEST_F(SaveImage, BadBlocksAreRebuiltAloneAndTheWholePartIsWrittenOnce) {
    // Each case lists the blocks to damage and the number of repairs the validation has to report.
    // The list is either empty or begins with block 5, and the checks below depend on that: a list
    // that is not empty means block 5 is bad, and a list of two means block 9 is bad as well.
    const struct {
        std::vector<std::uint32_t> bad;
        std::int64_t repaired;
    } cases[] = {{{5}, 1}, {{5, 9}, 2}, {{}, 0}};
    for (const auto& k : cases) {
        // From the second case on, save RAM holds what the case before wrote, with a good header
        // and good checksums, so start-up loads that data. The three marks are therefore set again
        // for every case.
        start_formatted();
        set_image(0x7240, {0x5A}); // block 3
        set_image(0x76D0, {0x77}); // block 5
        set_image(0x7B70, {0x66}); // block 9
        // An argument of -1 stands for all blocks. The marks above have made the stored checksums
        // stale, and without this refresh blocks that are meant to be good would count as damaged.
        call(func_800F4F38, {0xFFFFFFFFu});
        for (const std::uint32_t b : k.bad) {
            set_image(block_shapes[b].offset + 1, {0x01}); // after the checksum: now wrong
        }
        clear_log();
        transfers().clear();
        EXPECT_EQ(call(func_800F5088, {0xFFFFFFFFu}), k.repaired);
        EXPECT_EQ(image_u8(0x7240), 0x5A);
        const bool five_bad = !k.bad.empty();
        EXPECT_EQ(image_u8(0x76D0), five_bad ? 0 : 0x77);
        EXPECT_EQ(image_u8(0x7B70), k.bad.size() == 2 ? 0 : 0x66);
        if (five_bad) {
            // Block 5's default: cleared, built-in selection 0 packed with kind 0 at 0x77D3.
            EXPECT_EQ(image_u8(0x76D1), 0);
            // The low two bits of the first byte hold the kind, so 0x84 reads as kind 0 with the
            // selection's first field above it.
            EXPECT_EQ(image_bytes(0x77D3, 4), (std::vector<std::uint8_t>{0x84, 0, 0, 0}));
        }
        EXPECT_EQ(locked_writes(), k.repaired == 0 ? 0u : 1u);
        if (k.repaired != 0) {
            EXPECT_EQ(transfers(), (std::vector<Transfer>{{0x20, tvn2_test::whole_part_write_length}}));
            EXPECT_EQ(save_ram(0x20, 0x7FE0), image_bytes(0, 0x7FE0));
        }
        // Releases the image, so that the next case can allocate its own.
        call(func_800FC254);
    }
}

// Entries 11-13 and 15 on have no defaults: a checksum that does not match over them repairs
// nothing, so nothing is written.
TEST_F(SaveImage, ValidatingAnEntryWithoutDefaultsWritesNothing) {
    start_formatted();
    set_image(0, {0x12, 0x34, 0x56, 0x78}); // entries 11 on cover nothing: 0 against these bytes
    const std::vector<std::uint8_t> before = image_bytes(0, 0x8000);
    for (const std::uint32_t b : {11u, 12u, 13u, 15u, 40u}) {
        EXPECT_EQ(call(func_800F5088, {b}), 0) << b;
        EXPECT_EQ(locked_writes(), 0u) << b;
        EXPECT_TRUE(transfers().empty()) << b;
    }
    EXPECT_EQ(image_bytes(0, 0x8000), before);
}

TEST_F(SaveImage, Block0IsRepairedRecordByRecord) {
    start_formatted();
    // Block 0 holds records of 215 bytes: 211 bytes of data and a four-byte checksum of their own.
    // Record numbers start at 1, so record 5 begins at 215 * 4 = 860. These bytes are what the
    // format put there, and the repair has to bring back the same.
    const std::vector<std::uint8_t> built5 = image_bytes(215 * 4, 215);
    // Records 5 and 6 hold the player's own data with good record checksums.
    for (const std::uint32_t c : {5u, 6u}) {
        const std::uint32_t r = image() + 215 * (c - 1);
        for (std::uint32_t i = 0; i < 211; ++i) {
            write_u8(r + i, static_cast<std::uint8_t>(c * 31 + i));
        }
        call(func_800F5000, {r + 211, r, 211});
    }
    const std::vector<std::uint8_t> own6 = image_bytes(215 * 5, 215);
    // Byte 100 of record 5 was 5 * 31 + 100 = 255, so writing 0 really changes it. The block
    // checksum fails for the whole block, and the record checksums then decide which records are
    // rebuilt. Record 6 passes its own and keeps the player's data.
    set_image(215 * 4 + 100, {0x00}); // record 5 damaged; the block checksum is stale too
    EXPECT_FALSE(block_valid(0));
    EXPECT_EQ(call(func_800F5088, {0}), 1);
    EXPECT_EQ(image_bytes(215 * 4, 215), built5);
    EXPECT_EQ(image_bytes(215 * 5, 215), own6);
    EXPECT_TRUE(block_valid(0));
    EXPECT_EQ(locked_writes(), 1u);
}

TEST_F(SaveImage, DefaultFillOfAnUnknownBlockChangesNothing) {
    start_formatted();
    // The mark is in block 10, the last one with a default. A fill that treated a number past the
    // end as the last block would wipe it. The value -1 is tried too, because it means all blocks
    // to the checksum and validation routines but names no block here.
    set_image(0x7D90, {0x12});
    const std::vector<std::uint8_t> before = image_bytes(0, 0x8000);
    for (const std::uint32_t b : {11u, 0xFFFFFFFFu}) {
        call(func_800F46F0, {b});
        EXPECT_EQ(image_bytes(0, 0x8000), before) << b;
    }
}

TEST_F(SaveImage, AnImageThatCannotBeAllocatedMakesEverySaveRoutineDoNothing) {
    write_u32(tvn2::heap_rover, tvn2::heap_rover_empty); // every heap block taken
    call(func_800FC1B0);
    EXPECT_EQ(image(), 0u);
    // Each of these routines has to test the image pointer before using it: with a pointer of 0,
    // an offset added to it would reach memory that has nothing to do with the save. The zero
    // header checked at the end shows that start-up did not format save RAM either.
    for (NativeFunction f : {func_800FBE70, func_800FC054, func_800F67F0, func_800F7504, func_800F85AC, func_800F8E1C,
                             func_800F6970, func_800F81F0}) {
        call(f);
    }
    EXPECT_EQ(call(func_800F716C, {code_of(3)}), 0);
    EXPECT_EQ(call(func_800F5088, {0xFFFFFFFFu}), 0);
    EXPECT_TRUE(transfers().empty());
    EXPECT_EQ(locked_writes(), 0u);
    EXPECT_EQ(save_ram(0, 32), std::vector<std::uint8_t>(32, 0));
}

TEST_F(SaveImage, SceneSlotBlockIsResetAndFreed) {
    call(func_800FC3B0);
    const std::uint32_t block = read_u32(tvn2::frontend::shell::slots_word);
    ASSERT_NE(block, 0u);
    // The block is four records of 788 bytes, each with its own idle values, and a separate word
    // per record is set to -1. The live count then falls by exactly one, so the four records are a
    // single heap allocation.
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t r = block + 788 * k;
        EXPECT_EQ(read_u16(r + 0x264), 0xFFFF);
        EXPECT_EQ(read_u16(r + 0x2FC), 0xFFFF);
        EXPECT_EQ(read_u16(r + 0x2F0), 0);
        EXPECT_EQ(read_u32(r + 0x260), 0x800u);
        EXPECT_EQ(read_u32(r + 0x304), 0x80u);
        EXPECT_EQ(read_u32(tvn2::frontend::shell::prop_slots + 4 * k), 0xFFFFFFFFu);
    }
    const std::uint32_t live = read_u32(tvn2::heap_live_count);
    call(func_800FC454);
    EXPECT_EQ(read_u32(tvn2::heap_live_count), live - 1);
}

// --- Character records --------------------------------------------------------------------------

TEST_F(SaveImage, ACharacterStoreWritesTheAlignedRangesAroundItsRecordsAndBlock0sChecksum) {
    start_formatted();
    // A range runs from the record's start rounded down to 32 bytes to its end rounded up.
    // Character 98's record covers 215 * 97 = 20855 up to 21070, which widens to 20832 up to
    // 21088, or 256 bytes. Character 99 also has a tail record, so it sends one range more. The
    // checksum's range goes last, and neighbours' bytes inside a widened range are sent from the
    // image.
    const Transfer checksum_range{0x20 + 0x6B20, 64};
    const struct {
        std::uint32_t code;
        std::vector<Transfer> writes;
    } cases[] = {
        {code_of(1), {{0x20 + 0, 224}, checksum_range}},
        {code_of(98), {{0x20 + 20832, 256}, checksum_range}},
        {code_of(99), {{0x20 + 21056, 256}, {0x20 + 0x5FA0, 224}, checksum_range}},
        {0xD01, {}}, // a user-made code: its record is not in this block
        {0x999, {}}, // not listed
    };
    for (const auto& k : cases) {
        transfers().clear();
        clear_log();
        const std::vector<std::uint8_t> before = image_bytes(0, 0x8000);
        EXPECT_EQ(call(func_800F716C, {k.code}), 0);
        EXPECT_EQ(transfers(), k.writes) << std::hex << k.code;
        // Each range is a locked write of its own, so a store takes the lock two or three times,
        // and not at all for a code that it turns away.
        EXPECT_EQ(locked_writes(), k.writes.size());
        if (k.writes.empty()) {
            EXPECT_EQ(image_bytes(0, 0x8000), before);
        }
    }
}

TEST_F(SaveImage, CharacterRecordsSurviveAStoreAndALoad) {
    start_formatted();
    load_character_blocks();
    const std::uint32_t c = 100; // with a tail record
    // Each character has four cells of 62 bytes, and this is the third of character 100. Bytes 0
    // to 23 and 25 to 38 hold two-byte characters, which are stored as packed codes. They have to
    // be characters of the table, or they would not come back as they were.
    const std::uint32_t cell = cards + 62 * (4 * c + 2);
    std::vector<std::uint8_t> cell_bytes(62);
    for (std::uint32_t i = 0; i < 62; ++i) {
        cell_bytes[i] = static_cast<std::uint8_t>(0x90 + i);
    }
    for (std::uint32_t i = 0; i < 24; i += 2) { // twelve characters, no terminator
        cell_bytes[i] = wide_lead;
        cell_bytes[i + 1] = static_cast<std::uint8_t>(wide_first + (i / 2) % 7);
    }
    for (std::uint32_t i = 25; i < 39; i += 2) {
        cell_bytes[i] = i < 31 ? wide_lead : 0;
        cell_bytes[i + 1] = i < 31 ? static_cast<std::uint8_t>(wide_first + 6) : 0;
    }
    write_bytes(cell, cell_bytes);
    const std::uint32_t data = profiles + 192 * c;
    std::vector<std::uint8_t> data_bytes(192);
    for (std::uint32_t i = 0; i < 192; ++i) {
        data_bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    write_bytes(data, data_bytes);
    // The head is packed into narrow bit fields, so the pattern from the loop is replaced with
    // values that fit them. A wider value would lose its upper bits in the store, and the
    // comparison of all 192 bytes would fail.
    write_u16(data, 0x3FF); // head fields within their widths
    write_u16(data + 2, 0x155);
    for (std::uint32_t i = 4; i < 12; ++i) {
        write_u8(data + i, static_cast<std::uint8_t>(i));
    }
    const std::vector<std::uint8_t> data_before = read_bytes(data, 192);
    EXPECT_EQ(call(func_800F716C, {code_of(c)}), 0);
    EXPECT_TRUE(block_valid(0));

    // The live cell and data are wiped so that what is found after the load can only come from the
    // image. Byte 24 gets a mark of its own, because the record has no room for it and the load
    // must step over it.
    write_bytes(cell, std::vector<std::uint8_t>(62, 0));
    write_u8(cell + 24, 0x55);
    write_bytes(data, std::vector<std::uint8_t>(192, 0));
    call(func_800F7504);
    std::vector<std::uint8_t> expected = cell_bytes;
    expected[24] = 0x55; // not stored, kept
    // Byte 39 was 0x90 + 39 = 0xB7 when the cell was stored, and that value does not come back.
    expected[39] = 0;
    EXPECT_EQ(read_bytes(cell, 62), expected);
    EXPECT_EQ(read_bytes(data, 192), data_before);
}

TEST_F(SaveImage, ACharacterMissingFromThePackedCodeTableLoadsAsItsFirstEntry) {
    start_formatted();
    load_character_blocks();
    const std::uint32_t cell = cards + 62 * (4 * 3);
    // The first character is not in the packed code table and the second one is. The store gives
    // the first one code 0, which unpacks as the table's first entry, while the character after it
    // keeps its own code.
    write_bytes(cell, {0x83, 0x01, wide_lead, static_cast<std::uint8_t>(wide_first + 2)});
    call(func_800F716C, {code_of(3)});
    const std::uint32_t part = image() + 215 * 2 + 7;
    EXPECT_EQ(read_u8(part + 21), 0); // code 0 ...
    EXPECT_EQ(read_u8(part + 22) & 0x0F, 0);
    call(func_800F7504);
    EXPECT_EQ(read_bytes(cell, 4),
              (std::vector<std::uint8_t>{wide_lead, wide_first, wide_lead, static_cast<std::uint8_t>(wide_first + 2)}));
}

// --- Settings -------------------------------------------------------------------------------------

TEST_F(SaveImage, UnlockFlagsStopAt62AndSettingReturnsThePreviousBit) {
    // Flag n is bit n & 7 of byte n >> 3, so flag 62 is bit 6 of byte 7, or 0x40. It is the
    // highest flag accepted; 63 and -1 answer 0 and change nothing.
    EXPECT_EQ(call(func_800F46A4, {62}), 0);
    EXPECT_EQ(read_u8(tvn2::fesave::unlock_flags + 7), 0x40);
    EXPECT_NE(call(func_800F4668, {62}), 0);
    write_u8(tvn2::fesave::unlock_flags + 8, 0xFF);
    EXPECT_EQ(call(func_800F4668, {63}), 0);
    EXPECT_EQ(call(func_800F46A4, {63}), 0);
    EXPECT_EQ(call(func_800F46A4, {0xFFFFFFFFu}), 0);
    EXPECT_EQ(read_u8(tvn2::fesave::unlock_flags + 8), 0xFF);
    EXPECT_EQ(call(func_800F46A4, {10}), 0);
    // The previous state is returned as the bit's mask and not as 1: flag 10 is bit 2 of byte 1,
    // so setting it a second time answers 4. Callers should test for nonzero.
    EXPECT_EQ(call(func_800F46A4, {10}), 4);
}

TEST_F(SaveImage, SettingsStoreKeepsOnlyEachOptionFieldAndLoadBringsThemBack) {
    start_formatted();
    // The first option has three bits, so 9 (binary 1001) is stored as 1. The bit that is cut off
    // must not spill into the option next to it.
    write_u8(fs::option_bytes, 9);
    write_u8(fs::power_on_count, 23);
    call(func_800F46A4, {12});
    EXPECT_EQ(call(func_800F67F0), 0);
    EXPECT_EQ(image_u8(0x6B6C) & 7, 1);
    EXPECT_EQ(image_u8(0x6B6E) & 0xFC, 0);
    EXPECT_EQ(transfers(), (std::vector<Transfer>{{0x20 + 0x6B50, 0x372}}));
    // The live values are overwritten before the load, so each one checked below has to come from
    // the image.
    write_bytes(fs::option_bytes, std::vector<std::uint8_t>(10, 0xFF));
    write_u8(fs::power_on_count, 0);
    write_bytes(fs::unlock_flags, std::vector<std::uint8_t>(9, 0));
    EXPECT_EQ(call(func_800F6970), 0);
    EXPECT_EQ(read_bytes(fs::option_bytes, 10), (std::vector<std::uint8_t>{1, 1, 2, 1, 0, 1, 6, 3, 4, 1}));
    EXPECT_EQ(read_u8(fs::power_on_count), 23);
    EXPECT_EQ(call(func_800F4668, {12}), 0x10);
    // The option records come back from their triples: the default bytes.
    EXPECT_EQ(read_bytes(tvn2::fesave::control_layout_records + 9, 8),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST_F(SaveImage, NameItemsLoadACountAndAnItemForEveryNonZeroIndex) {
    start_formatted();
    // An item takes 23 bytes: 15 bytes and then eight one-byte character indices. This writes the
    // indices of item 4.
    set_image(0x6D37 + 23 * 4 + 15, {0, 5, 0, 7, 0, 0, 0, 0});
    call(func_800F7080);
    const std::uint32_t e = tvn2::character_group_table + 56 * 4;
    // The entry has eight places of four bytes, a code followed by its index, and the count at
    // +0x20. Indices 5 and 7 sit in places 1 and 3 and stay there; the empty places 0 and 2 are
    // zeroed and not closed up, so the count of 2 does not say which places are in use.
    EXPECT_EQ(read_u16(e + 0x20), 2);
    EXPECT_EQ(read_u16(e + 4), code_of(5));
    EXPECT_EQ(read_u16(e + 6), 5);
    EXPECT_EQ(read_u16(e + 12), code_of(7));
    EXPECT_EQ(read_u16(e + 14), 7);
    EXPECT_EQ(read_u32(e + 0), 0u);
    EXPECT_EQ(read_u32(e + 8), 0u);
    // Packing saves the low byte of each index again.
    call(func_800F6F04);
    EXPECT_EQ(image_bytes(0x6D37 + 23 * 4 + 15, 8), (std::vector<std::uint8_t>{0, 5, 0, 7, 0, 0, 0, 0}));
}

TEST_F(SaveImage, SelectionsPackByKindAndUserSlotsBecomeCurrent) {
    start_formatted();
    for (std::uint32_t i = 0; i < 20; ++i) {
        write_u8(fs::selection_record + i, static_cast<std::uint8_t>(0x40 + i));
    }
    write_u8(fs::selection_record + 1, 0x1F); // within kind 2's widths: 5, 8, 8
    // The argument sets the kind, since the record's own first byte is 0x40 and kind 2 comes back.
    // Kind 2 keeps just three fields, those at +1, +4 and +5.
    EXPECT_EQ(call(func_800F7834, {2}), 0);
    EXPECT_EQ(locked_writes(), 1u);
    write_bytes(fs::selection_record, std::vector<std::uint8_t>(20, 0xEE));
    // Number 25 selects the user slot just stored, as the user slots follow the 23 built-in
    // selections. Only the kind and its three fields are written, so the 0xEE in the other bytes
    // stays; a built-in selection such as 7 replaces all 20 bytes.
    call(func_800F459C, {25});
    std::vector<std::uint8_t> expected(20, 0xEE);
    expected[0] = 2;
    expected[1] = 0x1F;
    expected[4] = 0x44;
    expected[5] = 0x45;
    EXPECT_EQ(read_bytes(fs::selection_record, 20), expected);
    call(func_800F459C, {7}); // built-in
    EXPECT_EQ(read_bytes(fs::selection_record, 20), read_bytes(fs::builtin_selections + 140, 20));
}

TEST_F(SaveImage, ShortNameSlotsAboveFourAreSlotOne) {
    EXPECT_EQ(static_cast<std::uint32_t>(call(func_800F6ADC, {7})), fs::short_name_slots + 17);
    EXPECT_EQ(static_cast<std::uint32_t>(call(func_800F6ADC, {4})), fs::short_name_slots + 68);
}

TEST_F(SaveImage, AvailabilityFollowsTheFlagsAndNeverAbove62) {
    // Every built-in selection first gets flag 63, which is above the highest flag and so can
    // never be met. Of the three changed afterwards, 0 needs no flag, 1 needs flag 10, which is
    // set, and 2 needs flag 11, which is not. Bits 0 and 1 make the answer 3.
    for (std::uint32_t i = 0; i < 23; ++i) {
        write_u32(tvn2::frontend::shell::builtin_records + 4 * i, 63);
    }
    write_u32(tvn2::frontend::shell::builtin_records + 0, 0xFF); // always
    write_u32(tvn2::frontend::shell::builtin_records + 4, 10);
    write_u32(tvn2::frontend::shell::builtin_records + 8, 11);
    call(func_800F46A4, {10});
    EXPECT_EQ(call(func_800F7B0C), 0x3);
}

// --- Set-up areas and codecs -------------------------------------------------------------------------

class SetupAreas : public SaveImage {
protected:
    void set_setup(bool paired, std::uint8_t option, std::uint16_t members, std::int32_t group) {
        write_u16(tvn2::frontend::shell::mode_half, paired ? 0x20 : 0);
        write_u8(fs::option_bytes + 8, option);
        write_u16(tvn2::frontend::shell::member_count, members);
        write_u32(tvn2::frontend::shell::user_record_index, static_cast<std::uint32_t>(group));
    }
};

TEST_F(SetupAreas, HeadByteAndValueRestore) {
    start_formatted();
    // The head byte holds the member count less one in its upper half, the option in bits 1 to 3
    // and the paired flag in bit 0. Sixteen members with option 2 give 0xF0 + 4 = 0xF4; four
    // paired members with option 7 give 0x30 + 0x0E + 1 = 0x3F. The second byte is the group plus
    // one, so that -1 is stored as 0. One unpaired member with option 0 gives a head byte of 0,
    // the same as an empty area.
    const struct {
        bool paired;
        std::uint8_t option;
        std::uint16_t members;
        std::int32_t group;
        std::uint8_t h, byte1;
        std::int64_t restored; // func_800F826C's answer
        std::uint16_t members_back;
        std::int32_t group_back;
    } cases[] = {
        {false, 0, 1, 3, 0x00, 4, 0, 0, 0}, // H = 0: as if nothing were stored (nothing changes)
        {false, 2, 16, 5, 0xF4, 6, -1, 16, 5},
        {true, 7, 4, -1, 0x3F, 0, -1, 4, -1},
    };
    for (const auto& k : cases) {
        set_setup(k.paired, k.option, k.members, k.group);
        EXPECT_EQ(call(func_800F85AC), 0);
        EXPECT_EQ(image_u8(0x79A0), k.h);
        EXPECT_EQ(image_u8(0x79A1), k.byte1);
        set_setup(false, 0, 0, 0x77);
        // Many mode bits are set before the restore to show which ones it replaces. From 0x0FF0
        // only 0x0800 is left, and then 0x10 or 0x20 is added for the members' arrangement.
        write_u16(tvn2::frontend::shell::mode_half, 0x0FF0);
        EXPECT_EQ(call(func_800F826C), k.restored);
        if (k.restored == 0) {
            EXPECT_EQ(read_u16(tvn2::frontend::shell::member_count), 0);
            EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 0x0FF0);
            continue;
        }
        EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 0x0800 | (k.paired ? 0x20 : 0x10));
        EXPECT_EQ(read_u8(fs::option_bytes + 8), k.option);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::member_count), k.members_back);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(tvn2::frontend::shell::user_record_index)), k.group_back);
    }
}

TEST_F(SetupAreas, ARestoredSelectionNotOfKind2UnderPairedMembersBecomesUserSlot2) {
    start_formatted();
    set_image(0x6B58, {0x02 | (0x11 << 2), 0, 0, 0}); // user slot 2: kind 2, field +1 = 0x11
    set_setup(false, 0, 2, 0);
    write_u8(fs::selection_record, 1);
    write_u8(fs::selection_record + 3, 0x2A);
    call(func_800F85AC); // packed with kind 1
    // The area was stored unpaired with a selection of kind 1. Turning on the paired bit before
    // the load creates the mismatch: the stored selection no longer suits the mode, so user slot 2
    // takes its place.
    write_u16(tvn2::frontend::shell::mode_half, 0x20);
    call(func_800F82FC);
    EXPECT_EQ(read_u8(fs::selection_record), 2);
    EXPECT_EQ(read_u8(fs::selection_record + 1), 0x11);
}

TEST_F(SetupAreas, PairIndicesAreSymmetricAndNoneForOneMember) {
    EXPECT_EQ(call(func_800F6474, {3, 5}), call(func_800F6474, {5, 3}));
    EXPECT_EQ(call(func_800F6474, {0, 1}), 0);
    EXPECT_EQ(call(func_800F6474, {4, 4}), -1);
}

TEST_F(SetupAreas, ASequentialMemberOfMinusOneStoresAs31AndLoadsAsMinusOne) {
    start_formatted();
    const std::uint32_t rec = tvn2::frontend::shell::pairing_table + 8 * 2;
    // This is record 2 of the table, with members -1 and 3 in its last two bytes. A member is
    // stored in five bits, so -1 becomes 31, and the load has to turn 31 back into 0xFF instead of
    // taking it for a member number.
    write_bytes(rec, {9, 10, 11, 12, 0, 0, 0xFF, 3});
    write_u16(rec + 4, 0xAB);
    const std::uint32_t at = 0x80500000u;
    call(func_800F6220, {at, 3});
    EXPECT_EQ(read_u8(at + 10) & 0x1F, 31);
    write_bytes(rec, std::vector<std::uint8_t>(8, 0));
    call(func_800F6334, {at, 3});
    EXPECT_EQ(read_bytes(rec, 8), (std::vector<std::uint8_t>{9, 10, 11, 12, 0, 0xAB, 0xFF, 3}));
    call(func_800F6334, {at, 0}); // a count of 0 does nothing
}

TEST_F(SetupAreas, TwelveMembersPairRecordsEndAt0x7AD2AndRestoreWithTheirMembers) {
    start_formatted();
    set_setup(true, 1, 12, 2);
    for (std::uint32_t m = 0; m < 24; ++m) {
        const std::uint32_t e = tvn2::frontend::shell::setup_entry_table + 12 * m;
        write_u16(e, static_cast<std::uint16_t>(code_of(1 + m)));
        write_u8(e + 2, static_cast<std::uint8_t>(m & 3));
        write_u8(e + 3, static_cast<std::uint8_t>((m + 1) & 3));
    }
    // Twelve members form 12 * 11 / 2 = 66 pairs, and each record packs into four bytes. Record 65
    // holds 1, 1, 2, 4 and 0x141: two nibble pairs give 0x11 and 0x42, and the half-word follows
    // low byte first as 41 01.
    for (std::uint32_t r = 0; r < 66; ++r) {
        write_bytes(tvn2::frontend::shell::pairing_table + 8 * r,
                    {static_cast<std::uint8_t>(r & 15), 1, 2, static_cast<std::uint8_t>((r + 3) & 15), 0, 0, 0, 0});
        write_u16(tvn2::frontend::shell::pairing_table + 8 * r + 4, static_cast<std::uint16_t>(0x100 + r));
    }
    call(func_800F85AC);
    // The last record (pair 10, 11: index 65) ends the area; block 7's checksum follows it.
    EXPECT_EQ(image_bytes(0x7ACE, 4), (std::vector<std::uint8_t>{0x11, 0x42, 0x41, 0x01}));
    EXPECT_TRUE(block_valid(7));
    // Two entries share three bytes: their two character numbers, then two-bit values. Entry 0
    // gives 0 and 1, entry 1 gives 1, and the 2 at +3 of entry 1 is not stored. Twenty-four
    // entries take 36 bytes from 0x79A6, so the pair records start at 0x79CA and 66 * 4 bytes
    // later end at 0x7AD2.
    EXPECT_EQ(image_bytes(0x79A6, 3), (std::vector<std::uint8_t>{1, 2, 0x0 | 1 << 2 | 1 << 4}));
    const std::vector<std::uint8_t> pairs = read_bytes(tvn2::frontend::shell::pairing_table, 8 * 66);
    write_bytes(tvn2::frontend::shell::pairing_table, std::vector<std::uint8_t>(8 * 66, 0));
    write_bytes(tvn2::frontend::shell::setup_entry_table, std::vector<std::uint8_t>(12 * 24, 0));
    call(func_800F8428);
    for (std::int32_t i = 0; i < 11; ++i) {
        for (std::int32_t j = i + 1; j < 12; ++j) {
            const std::uint32_t r = static_cast<std::uint32_t>(
                call(func_800F6474, {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)}));
            // Paired records do not store their member numbers. The load works them out from the
            // record's place in the table, so the expected bytes are the six saved ones followed
            // by i and j.
            std::vector<std::uint8_t> want(pairs.begin() + 8 * r, pairs.begin() + 8 * r + 6);
            want.push_back(static_cast<std::uint8_t>(i));
            want.push_back(static_cast<std::uint8_t>(j));
            ASSERT_EQ(read_bytes(tvn2::frontend::shell::pairing_table + 8 * r, 8), want) << i << "," << j;
        }
    }
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + 12 * 3), code_of(4));
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + 12 * 3 + 2), 3);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + 12 * 2 + 3), 3);
}

TEST_F(SetupAreas, AttributeBlocksKeepOrConvertTheLastFieldByClass) {
    const std::uint32_t rec = 0x80500000u;
    const std::uint32_t packed = 0x80500100u;
    const struct {
        std::uint8_t value37;
        std::uint16_t field38;
        std::uint32_t stored; // the last field's 5 bits
    } cases[] = {{5, 21, 21}, {4, static_cast<std::uint16_t>(code_of(9)), 9}};
    for (const auto& k : cases) {
        write_bytes(rec, std::vector<std::uint8_t>(58, 0xAA)); // name and selection: kept
        write_u8(rec + 0x1E, 2);
        for (std::uint32_t i = 0; i < 4; ++i) {
            write_u16(rec + 0x12 + 2 * i, static_cast<std::uint16_t>(code_of(10 + i)));
            write_u8(rec + 0x1A + i, static_cast<std::uint8_t>(i + 1));
            write_u8(rec + 0x34 + i, static_cast<std::uint8_t>(i + 6));
        }
        // Has to come after the loop, which also writes 0x37 on its last round. This value decides
        // how the field at 0x38 is packed: with 5 the number 21 is stored as it is, with 4 a
        // character code is stored as its index, 9, and becomes a code again on loading.
        write_u8(rec + 0x37, k.value37);
        write_u16(rec + 0x38, k.field38);
        // The packed bytes start as all ones, so a field that was only added to what was there,
        // without clearing it first, would come out wrong.
        write_bytes(packed, std::vector<std::uint8_t>(9, 0xFF));
        call(func_800F9134, {packed, rec});
        EXPECT_EQ(read_u8(packed + 8) >> 3, k.stored);
        const std::vector<std::uint8_t> before = read_bytes(rec, 58);
        // Only the 13 bytes from 0x12 and the 6 bytes from 0x34 are cleared. The load has to
        // rebuild exactly these and leave the 0xAA bytes around them as they are.
        write_bytes(rec + 0x12, std::vector<std::uint8_t>(0x1F - 0x12, 0));
        write_bytes(rec + 0x34, std::vector<std::uint8_t>(6, 0));
        call(func_800F8FC8, {packed, rec});
        EXPECT_EQ(read_bytes(rec, 58), before);
    }
}

TEST_F(SetupAreas, OptionTriplesAreLittleEndianThreeBitFields) {
    start_formatted();
    const std::uint32_t values = 0x80500000u;
    // Eight values of three bits fill three bytes, the first in the lowest bits. The last one lies
    // in bits 21 to 23, so 7 there gives 0xE0 in the third byte. Larger values such as 0xFF and
    // 0x0F are cut to 7 and do not reach their neighbours.
    write_bytes(values, {7, 0, 0, 0, 0, 0, 0, 7});
    call(func_800F8E90, {values, 2});
    EXPECT_EQ(image_bytes(0x6B66, 3), (std::vector<std::uint8_t>{0x07, 0x00, 0xE0}));
    write_bytes(values, {0xFF, 1, 2, 3, 4, 5, 6, 0x0F});
    call(func_800F8E90, {values, 1});
    call(func_800F8F38, {values + 8, 1});
    EXPECT_EQ(read_bytes(values + 8, 8), (std::vector<std::uint8_t>{7, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(SetupAreas, Block8ResetWritesEvenWithTheLockWordSetAndClearsIt) {
    start_formatted();
    set_image(0x7AE0, {0x31, 0x32});
    // The lock word is set as if another access were under way, and nothing in the test clears it.
    // The call returns all the same, so this reset does not wait for the word to become zero.
    write_u32(fs::lock_word, tvn2::controllers::si_access_lock);
    EXPECT_EQ(call(func_800F8E1C), 0);
    EXPECT_EQ(image_bytes(0x7AE0, 2), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(transfers(), (std::vector<Transfer>{{0x20 + 0x7AE0, 0x8A}}));
    EXPECT_EQ(read_u32(fs::lock_word), 0u);
    EXPECT_EQ(save_ram(0x20 + 0x7AE0, 2), (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(SetupAreas, Block10CopiesTheSixtyFourBytes) {
    start_formatted();
    std::vector<std::uint8_t> bytes(64);
    for (std::uint32_t i = 0; i < 64; ++i) {
        // The exclusive or gives each of the 64 bytes a different value, so a copy that is
        // shifted, swapped or too short would show.
        bytes[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    }
    write_bytes(fs::copy_block_source, bytes);
    call(func_800F81F0);
    EXPECT_EQ(save_ram(0x20 + 0x7D90, 64), bytes);
    // The source is cleared between the store and the load, so the bytes found there at the end
    // have come back from the image.
    write_bytes(fs::copy_block_source, std::vector<std::uint8_t>(64, 0));
    call(func_800F81BC);
    EXPECT_EQ(read_bytes(fs::copy_block_source, 64), bytes);
}

} // namespace
