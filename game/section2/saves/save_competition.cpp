// Front end: save block 3, the running competition. The CompetitionRecord with its bit-packed
// head, the two participant lists and their 6-bit outcome counters, EntryRecords 0-9 as the ten
// sides, and the set-up of the members taking part; the store, the load, the apply of the stored
// set-up and the outcome ratio.
//
// The block is outside input: list positions read back are looked up only inside their list,
// and the apply marks only SetupEntryTable entries that exist, whatever count the block holds.
// The set-up reader and writer and the points recount belong to section 4 and are reached by
// address; they are valid only while section 4 is the loaded sub-overlay.
#include "../save_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/progress_record.h"

#include "quorix/sections.h"

using namespace tvn2;
using namespace tvn2::fesave;
namespace cb = tvn2::fesave::comp_block;
namespace er = tvn2::fesave::entry_record;

namespace {

// Selects two things when set in record 0's class: store_block goes on to write the set-up part,
// and side_uses_list_b takes record 0's class for all ten sides.
constexpr std::uint8_t class_setup = 0x40; // record 0's class: the set-up is stored
constexpr std::uint8_t class_pairs = 0x10; // with class_setup: mode 0 (all pairs)
// Tested in apply_setup, where it makes each member take two consecutive set-up entries instead of
// one.
constexpr std::uint8_t class_paired = 0x01;

// Field widths of a side come from a guest table: index 0 is the list flag, 1 the block byte, 2 to
// 5 the four positions. store_block and load_block must use the same index for the same field, or
// the bit stream goes out of step.
std::uint32_t width(const std::uint8_t* rdram, std::uint32_t n) {
    return lbu(rdram, competition_widths + n);
}

// The ratio of a counter: first * 1000 / (first + second + third), 0 for an empty counter.
void counter_ratio(std::uint8_t* rdram, std::uint32_t c) {
    const std::uint32_t first = lbu(rdram, c);
    const std::uint32_t sum = first + lbu(rdram, c + 1) + lbu(rdram, c + 2);
    // Integer division truncates: counts 1, 1, 1 give 333 and 3, 1, 2 give 500. The zero test
    // keeps an empty counter from dividing by zero, and since first is part of the sum the result
    // never exceeds 1000, which fits the halfword.
    sh(rdram, c + comp::counter_ratio, static_cast<std::uint16_t>(sum == 0 ? 0 : first * 1000u / sum));
}

// Adds the three counts of the singles and pairs groups one by one, then derives the total's ratio
// from the sums. The ratios of the two groups can't be added or averaged, so the counts have to be
// summed first.
void sum_groups(std::uint8_t* rdram) {
    for (std::uint32_t k = 0; k < 3; ++k) {
        sb(rdram, tvn2::progress_record::own_total + k,
           static_cast<std::uint8_t>(lbu(rdram, tvn2::progress_record::own_singles + k) +
                                     lbu(rdram, tvn2::progress_record::own_pairs + k)));
    }
    counter_ratio(rdram, tvn2::progress_record::own_total);
}

// First position of glyph g in a list, or not_listed for 0 or a glyph the list does not hold.
std::uint32_t position_in(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t length, std::uint32_t g) {
    // Tested before the search so that a zero byte in the list isn't returned as the position of
    // an empty character slot.
    if (g == 0) {
        return comp::not_listed;
    }
    for (std::uint32_t p = 0; p < length; ++p) {
        // The first match wins, so a glyph listed twice is always stored as its lower position.
        if (lbu(rdram, list + p) == g) {
            return p;
        }
    }
    return comp::not_listed;
}

std::uint32_t entry_record(std::uint32_t i) {
    return entry_records + entry_record_bytes * i;
}

// Side i takes ListB when its class (record 0's, when that carries the set-up bit) has 1 in its
// low two bits.
bool side_uses_list_b(const std::uint8_t* rdram, std::uint32_t i) {
    const std::uint8_t class0 = lbu(rdram, frontend::shell::user_record_flags);
    // With class0 = 0x41 every side uses ListB, whatever its own class. With the 0x40 bit clear, a
    // side of class 1 uses ListB, and sides of class 0, 2 or 3 use ListA.
    const std::uint8_t k = (class0 & class_setup) != 0 ? class0 : lbu(rdram, entry_record(i) + er::record_class);
    return (k & 3u) == 1;
}

// Writes only the three counts, 18 bits per counter. The ratio is left out because load_counters
// can work it out again.
void store_counters(std::uint8_t* rdram, Bits& bits, std::uint32_t counters, std::uint32_t n) {
    for (std::uint32_t e = 0; e < n; ++e) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            bits.write(lbu(rdram, counters + comp::counter_bytes * e + k), 6);
        }
    }
}

void load_counters(std::uint8_t* rdram, Bits& bits, std::uint32_t counters, std::uint32_t n) {
    for (std::uint32_t e = 0; e < n; ++e) {
        const std::uint32_t c = counters + comp::counter_bytes * e;
        for (std::uint32_t k = 0; k < 3; ++k) {
            sb(rdram, c + k, static_cast<std::uint8_t>(bits.read(6)));
        }
        // Has to follow the three reads, as the ratio is computed from the counts just written to
        // memory.
        counter_ratio(rdram, c);
    }
}

// Packs the live records into the block image in memory; func_800F9810 makes the call that
// follows. The order and widths of the writes are the format itself, so any change here needs the
// same change in load_block.
void store_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t block) {
    StackFrame frame(ctx, 0x20);
    // Clearing first means that parts skipped below, such as the set-up when its class bit is
    // clear, hold zeros and not bytes from an earlier save.
    clear(rdram, block, competition_block_bytes);
    Bits bits(rdram, ctx, frame.at(0x18), block + cb::head_stream);
    bits.write(lbu(rdram, tvn2::progress_record::start_byte), 2);
    for (std::uint32_t k = 0; k < 4; ++k) {
        // Character codes are halfwords in the record but are stored as 7-bit glyphs; load_block
        // turns them back with code_of.
        bits.write(glyph_of(rdram, ctx, lhu(rdram, tvn2::progress_record::character + 2 * k)), 7);
    }
    bits.write(lbu(rdram, tvn2::progress_record::character_byte), 2);
    bits.write(lbu(rdram, tvn2::progress_record::character_byte + 1), 2);
    for (std::uint32_t k = 0; k < 5; ++k) {
        bits.write(lbu(rdram, tvn2::progress_record::results + k), 3);
    }
    for (std::uint32_t k = 0; k < 8; ++k) {
        bits.write(lbu(rdram, tvn2::progress_record::recent_picks + k), 6);
    }
    sb(rdram, block + cb::whole_byte, lbu(rdram, tvn2::progress_record::stage));
    for (std::uint32_t k = 0; k < 3; ++k) {
        // Two nibbles share a byte, the even-numbered one in the low half: values 3 and 10 become
        // 0xA3.
        sb(rdram, block + cb::nibble_bytes + k,
           static_cast<std::uint8_t>((lbu(rdram, tvn2::progress_record::nibbles + 2 * k + 1) & 0xFu) << 4 |
                                     (lbu(rdram, tvn2::progress_record::nibbles + 2 * k) & 0xFu)));
    }
    copy(rdram, block + cb::five_byte_copy, tvn2::progress_record::opponents, 5);
    copy(rdram, block + cb::list_a_copy, tvn2::progress_record::singles, comp::list_a_length);
    copy(rdram, block + cb::list_b_copy, tvn2::progress_record::pairs, comp::list_b_length);
    // Each counter stream starts at its own fixed offset in the block, so it doesn't depend on how
    // many bits the part before it used.
    bits.restart(block + cb::a_counter_stream);
    store_counters(rdram, bits, tvn2::progress_record::singles_results, comp::saved_a_counters);
    bits.restart(block + cb::b_counter_stream);
    store_counters(rdram, bits, tvn2::progress_record::pairs_results, comp::saved_b_counters);

    for (std::uint32_t i = 0; i < set_entries; ++i) {
        const std::uint32_t rec = entry_record(i);
        const bool list_b = side_uses_list_b(rdram, i);
        // Every side has its own fixed-size slot, so each one is packed from a fresh start and can
        // be read without the sides before it.
        bits.restart(block + cb::sides + cb::side_bytes * i);
        bits.write(list_b ? 1 : 0, width(rdram, 0));
        bits.write(lbu(rdram, rec + er::block), width(rdram, 1));
        for (std::uint32_t k = 0; k < 4; ++k) {
            // A side's characters are stored as positions in the chosen list, not as glyphs. The
            // lists are copied into the same block, which lets load_block resolve the positions
            // again.
            const std::uint32_t g = glyph_of(rdram, ctx, lhu(rdram, rec + er::codes + 2 * k));
            const std::uint32_t p = list_b ? position_in(rdram, tvn2::progress_record::pairs, comp::list_b_length, g)
                                           : position_in(rdram, tvn2::progress_record::singles, comp::list_a_length, g);
            bits.write(p, width(rdram, 2 + k));
        }
    }

    const std::uint8_t class0 = lbu(rdram, frontend::shell::user_record_flags);
    if ((class0 & class_setup) == 0) {
        return;
    }
    std::uint32_t mode = 0;
    // Without the count flag the class decides: 0x50 gives mode 0 and 0x40 gives mode 1. With it,
    // the mode is the member count itself, taken from the second byte of the halfword that
    // apply_setup writes.
    if ((lhu(rdram, frontend::shell::mode_half) & mode_count_setup) == 0) {
        mode = (class0 & class_pairs) != 0 ? 0 : 1;
    } else {
        mode = lbu(rdram, frontend::shell::member_count + 1);
    }
    // This byte tells apply_setup which layout the data after it has: four glyph bytes for mode 2,
    // otherwise what one of the two packing calls below writes.
    sb(rdram, block + cb::setup_mode, static_cast<std::uint8_t>(mode));
    if (mode == 2) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t id = call(rdram, ctx, get_function(setup_entry_id_vram), k); // menus' overlay
            sb(rdram, block + cb::setup_data + k, static_cast<std::uint8_t>(glyph_of(rdram, ctx, id)));
        }
    } else if (mode == 0) {
        call(rdram, ctx, func_800F64B8, block + cb::setup_data, 8);
    } else {
        call(rdram, ctx, func_800F6220, block + cb::setup_data, 8);
    }
}

void load_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t block) {
    StackFrame frame(ctx, 0x20);
    // Both areas are zeroed before unpacking, so fields the block doesn't carry end up 0, as do
    // the own counters when the character is in neither list.
    clear(rdram, tvn2::progress_record::record, competition_bytes);
    clear(rdram, entry_records, set_entries * entry_record_bytes);
    Bits bits(rdram, ctx, frame.at(0x18), block + cb::head_stream);
    sb(rdram, tvn2::progress_record::start_byte, static_cast<std::uint8_t>(bits.read(2)));
    for (std::uint32_t k = 0; k < 4; ++k) {
        sh(rdram, tvn2::progress_record::character + 2 * k,
           static_cast<std::uint16_t>(code_of(rdram, ctx, bits.read(7))));
    }
    sb(rdram, tvn2::progress_record::character_byte, static_cast<std::uint8_t>(bits.read(2)));
    sb(rdram, tvn2::progress_record::character_byte + 1, static_cast<std::uint8_t>(bits.read(2)));
    for (std::uint32_t k = 0; k < 5; ++k) {
        sb(rdram, tvn2::progress_record::results + k, static_cast<std::uint8_t>(bits.read(3)));
    }
    for (std::uint32_t k = 0; k < 8; ++k) {
        const std::uint32_t v = bits.read(6);
        // Six bits can't hold 0xFF, so a stored 0x3F is widened back to it. A pick of 0x3F can
        // therefore not be told apart from 0xFF after a load.
        sb(rdram, tvn2::progress_record::recent_picks + k, static_cast<std::uint8_t>(v == 0x3F ? 0xFF : v));
    }
    sb(rdram, tvn2::progress_record::stage, lbu(rdram, block + cb::whole_byte));
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint8_t b = lbu(rdram, block + cb::nibble_bytes + k);
        sb(rdram, tvn2::progress_record::nibbles + 2 * k, b & 0xFu);
        sb(rdram, tvn2::progress_record::nibbles + 2 * k + 1, b >> 4);
    }
    copy(rdram, tvn2::progress_record::opponents, block + cb::five_byte_copy, 5);
    copy(rdram, tvn2::progress_record::singles, block + cb::list_a_copy, comp::list_a_length);
    copy(rdram, tvn2::progress_record::pairs, block + cb::list_b_copy, comp::list_b_length);
    bits.restart(block + cb::a_counter_stream);
    load_counters(rdram, bits, tvn2::progress_record::singles_results, comp::saved_a_counters);
    bits.restart(block + cb::b_counter_stream);
    load_counters(rdram, bits, tvn2::progress_record::pairs_results, comp::saved_b_counters);

    // The own counters aren't in the block. They are found again by looking up the first character
    // in both lists, so the lists and their counters must be loaded before this point.
    const std::uint32_t key = glyph_of(rdram, ctx, lhu(rdram, tvn2::progress_record::character));
    const std::uint32_t pa = position_in(rdram, tvn2::progress_record::singles, comp::list_a_length, key);
    if (pa != comp::not_listed) {
        copy(rdram, tvn2::progress_record::own_singles,
             tvn2::progress_record::singles_results + comp::counter_bytes * pa, comp::counter_bytes);
    }
    const std::uint32_t pb = position_in(rdram, tvn2::progress_record::pairs, comp::list_b_length, key);
    if (pb != comp::not_listed) {
        // ListB has one counter for every two positions, hence the halving: positions 4 and 5 both
        // lead to counter 2.
        copy(rdram, tvn2::progress_record::own_pairs,
             tvn2::progress_record::pairs_results + comp::counter_bytes * (pb / 2), comp::counter_bytes);
    }
    // Runs after both copies, because the total is built from the own singles and pairs counts.
    sum_groups(rdram);

    for (std::uint32_t i = 0; i < set_entries; ++i) {
        const std::uint32_t rec = entry_record(i);
        bits.restart(block + cb::sides + cb::side_bytes * i);
        // The flag comes first in the slot because it decides which list and which length the four
        // positions are checked against.
        const bool list_b = bits.read(width(rdram, 0)) == 1;
        sb(rdram, rec + er::block, static_cast<std::uint8_t>(bits.read(width(rdram, 1))));
        const std::uint32_t list = list_b ? tvn2::progress_record::pairs : tvn2::progress_record::singles;
        const std::uint32_t length = list_b ? comp::list_b_length : comp::list_a_length;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t p = bits.read(width(rdram, 2 + k));
            // A position at or past the end of the list, which includes a character stored as not
            // listed, becomes code 0 and reads nothing outside the list.
            const std::uint32_t code = p < length ? code_of(rdram, ctx, lbu(rdram, list + p)) : 0;
            sh(rdram, rec + er::codes + 2 * k, static_cast<std::uint16_t>(code));
        }
    }
}

// Rebuilds the set-up from the block's mode byte and data. The character and its bytes are taken
// from the live record, not from the block, so load_block has to run first if they are to match
// this save.
void apply_setup(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t block) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t m = lbu(rdram, block + cb::setup_mode);
    if (m == 0) {
        call(rdram, ctx, func_800F6608, block + cb::setup_data, 8);
        call(rdram, ctx, get_function(recount_points_vram)); // menus' overlay
    } else if (m == 2) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t code = code_of(rdram, ctx, lbu(rdram, block + cb::setup_data + k));
            call(rdram, ctx, get_function(setup_entry_set_vram), k, code, 0, 0); // menus' overlay
        }
    } else {
        call(rdram, ctx, func_800F6334, block + cb::setup_data, 8);
    }
    // Modes 0 and 1 always mean eight members and leave mode_half and the entry marks as they are.
    if (m < 2) {
        sh(rdram, frontend::shell::member_count, 8);
        return;
    }
    sh(rdram, frontend::shell::member_count, static_cast<std::uint16_t>(m));
    const bool paired = (lbu(rdram, frontend::shell::user_record_flags) & class_paired) != 0;
    sh(rdram, frontend::shell::mode_half, paired ? 0x1021 : 0x1011);
    // Paired members take two entries each: with m = 4 the loop visits entries 0, 2, 4 and 6,
    // unpaired 0, 1, 2 and 3.
    const std::uint32_t step = paired ? 2 : 1;
    const std::uint16_t key = lhu(rdram, tvn2::progress_record::character);
    for (std::uint32_t n = 0; n < m; ++n) {
        const std::uint32_t j = n * step;
        if (j >= setup_entry_count) {
            break; // a count beyond the table names no entry
        }
        const std::uint32_t e = frontend::shell::setup_entry_table + setup_entry_bytes * j;
        // The set-up entries must already be filled by the calls above, since this compares their
        // codes with the first character. The loop doesn't stop at a match, so every visited entry
        // with that code is marked.
        if (lhu(rdram, e) != key) {
            continue;
        }
        sb(rdram, e + 3, 1);
        // The low bits come from the character byte and 0x10 marks the first of the pair: a byte
        // of 2 gives 0x12. The partner in the next entry gets the second character byte with 0x20,
        // so 1 gives 0x21.
        sb(rdram, e + 2, static_cast<std::uint8_t>(lbu(rdram, tvn2::progress_record::character_byte) | 0x10u));
        // The partner needs its own bound check, as j can be the last entry of the table while j +
        // 1 is already outside it.
        if (step == 2 && j + 1 < setup_entry_count) {
            sb(rdram, e + setup_entry_bytes + 2,
               static_cast<std::uint8_t>(lbu(rdram, tvn2::progress_record::character_byte + 1) | 0x20u));
        }
    }
}

} // namespace

// Computes the ratio of the OutcomeCounter a0; with a0 = 0 first sums GroupA and GroupB into
// GroupTotal and computes its ratio.
void func_800F9720(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    if (c == 0) {
        sum_groups(rdram);
    } else {
        counter_ratio(rdram, c);
    }
}

// Packs the CompetitionRecord, EntryRecords 0-9 and the set-up into block 3 and writes it.
// v0 = 0.
void func_800F9810(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    // With no image nothing is packed or written, yet v0 is still 0, so the caller can't tell this
    // case from a completed store.
    if (img != 0) {
        store_block(rdram, ctx, img + competition_block);
        StackFrame frame(ctx, 0x18);
        // Comes after store_block because the block has to be complete in the image before the
        // call for block 3.
        call(rdram, ctx, func_800F5CF4, 3);
    }
    set_result32(ctx, 0);
}

// With a0 >= 0 loads block 3 into the CompetitionRecord and EntryRecords 0-9; with a0 < 0
// applies the block's set-up part to the set-up record instead. v0 = 0.
void func_800F9CEC(std::uint8_t* rdram, GuestContext* ctx) {
    // The register is read as signed, so 0xFFFFFFFF counts as -1 and selects the apply path.
    const std::int32_t a0 = static_cast<std::int32_t>(reg32(ctx->r4));
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        if (a0 >= 0) {
            load_block(rdram, ctx, img + competition_block);
        } else {
            apply_setup(rdram, ctx, img + competition_block);
        }
    }
    set_result32(ctx, 0);
}
