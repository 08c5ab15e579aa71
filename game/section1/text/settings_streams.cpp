// Main segment: the packed settings stream (40 bytes, the 44 fields of a SettingsRecord) and
// the slot stream (200 bytes, one field per SlotDescriptor of the list the settings select),
// with their packers and unpackers. Both go through the MSB-first bit writer and reader.
//
// The descriptor, class and value tables are guest data. The walks over them are bounded: a
// descriptor list ends at its -1 entry, after 292 descriptors, or where the next field would no
// longer fit the 200-byte stream; a descriptor naming no slot of the table is read and written
// as an empty slot; a value list ends at its -1 entry or at the end of guest memory. A settings
// entry 0 outside 0..2 selects list 0 in both directions.
#include "tvn2/text_support.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <array>
#include <cstdint>

using namespace tvn2;

namespace {

struct RecordField {
    std::uint32_t offset;
    std::uint32_t bits;
    std::uint32_t bytes; // 1, 2 or 4
};

// The settings stream's fields in stream order.
constexpr std::array<RecordField, 44> record_fields{{
    {0, 3, 1},  {1, 4, 1},   {2, 3, 1},   {3, 4, 1},   {4, 4, 1},   {5, 3, 1},   {6, 3, 1},  {7, 3, 1},  {8, 5, 1},
    {9, 4, 1},  {10, 4, 1},  {11, 4, 1},  {12, 4, 1},  {13, 4, 1},  {14, 4, 1},  {15, 4, 1}, {16, 4, 1}, {17, 4, 1},
    {18, 4, 1}, {19, 4, 1},  {20, 3, 1},  {21, 5, 1},  {22, 3, 1},  {23, 3, 1},  {24, 4, 1}, {25, 3, 1}, {26, 3, 1},
    {28, 9, 2}, {30, 4, 1},  {31, 4, 1},  {32, 9, 2},  {34, 4, 1},  {35, 3, 1},  {36, 3, 1}, {37, 4, 1}, {38, 4, 1},
    {39, 3, 1}, {40, 12, 2}, {42, 12, 2}, {44, 12, 2}, {46, 12, 2}, {48, 32, 4}, {52, 1, 4}, {56, 1, 2},
}};

constexpr std::uint32_t descriptor_end = 0xFFFFu;
constexpr std::uint32_t stream_bits = slot_stream_bytes * 8;
// A value list is searched at most this far for a slot value.
constexpr std::uint32_t max_value_list = 0x10000;

// How a settings entry is stored in the record.
enum class Kind { Byte, BytePlusOne, Half, Flags, Code };
struct EntryRule {
    Kind kind;
    std::uint32_t where; // record offset, or the address of the entry's flag or code table
};
constexpr std::array<EntryRule, settings_entries> entry_rules{{
    {Kind::Flags, settings_flags::entry0},
    {Kind::Flags, settings_flags::entry1},
    {Kind::Flags, settings_flags::entry2},
    {Kind::BytePlusOne, 0},
    {Kind::Byte, 1},
    {Kind::Flags, settings_flags::entry5},
    {Kind::Flags, settings_flags::entry6},
    {Kind::Byte, 22},
    {Kind::Flags, settings_flags::entry8},
    {Kind::Flags, settings_flags::entry9},
    {Kind::Byte, 23},
    {Kind::Code, settings_flags::entry11_codes},
    {Kind::Code, settings_flags::entry12_codes},
    {Kind::Byte, 5},
    {Kind::BytePlusOne, 7},
    {Kind::Flags, settings_flags::entry15},
    {Kind::Flags, settings_flags::entry16},
    {Kind::Byte, 20},
    {Kind::Byte, 6},
    {Kind::Byte, 9},
    {Kind::Byte, 8},
    {Kind::Byte, 10},
    {Kind::Byte, 11},
    {Kind::Byte, 12},
    {Kind::Byte, 13},
    {Kind::Byte, 14},
    {Kind::Byte, 15},
    {Kind::Byte, 16},
    {Kind::Byte, 17},
    {Kind::Byte, 18},
    {Kind::Byte, 19},
    {Kind::Half, 40},
    {Kind::Half, 42},
    {Kind::Half, 44},
    {Kind::Half, 46},
    {Kind::Flags, settings_flags::entry35},
    {Kind::Byte, 21},
    {Kind::Byte, 24},
    {Kind::Byte, 25},
    {Kind::Byte, 26},
    {Kind::Half, 28},
    {Kind::Byte, 30},
    {Kind::Byte, 31},
    {Kind::Half, 32},
    {Kind::Byte, 34},
    {Kind::Byte, 35},
    {Kind::Byte, 36},
    {Kind::Byte, 37},
    {Kind::Byte, 38},
    {Kind::Byte, 39},
}};
// Entries 11 and 12 keep their code in these record bytes.
constexpr std::uint32_t entry11_byte = 3;
constexpr std::uint32_t entry12_byte = 2;

// Calls the MSB-first writer: mode 0 resets it.
std::uint32_t write_bits(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t buffer, std::uint64_t value,
                         std::uint32_t n, std::uint32_t mode = 1) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, n);
    set_stack_arg(rdram, ctx, 5, mode);
    return call(rdram, ctx, func_80004D60, buffer, 0, static_cast<std::uint32_t>(value >> 32),
                static_cast<std::uint32_t>(value));
}

// Calls the MSB-first reader: mode 0 resets it.
std::uint64_t read_bits(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t buffer, std::uint32_t n,
                        std::uint32_t mode = 1) {
    call(rdram, ctx, func_80004F64, buffer, n, mode);
    return (static_cast<std::uint64_t>(reg32(ctx->r2)) << 32) | reg32(ctx->r3);
}

std::int32_t record_byte(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t offset) {
    return static_cast<std::int8_t>(lbu(rdram, record + offset));
}

std::uint64_t shl64(std::uint64_t v, std::uint32_t s) {
    return s >= 64 ? 0 : v << s;
}
std::uint64_t shr64(std::uint64_t v, std::uint32_t s) {
    return s >= 64 ? 0 : v >> s;
}

bool flag(std::uint32_t word, std::uint32_t bit) {
    return ((word >> bit) & 1u) != 0;
}

// Reports a value the slot packer cannot store through the SDK's debug print, which prints
// nothing. The game's message text is not known here, so a0 is 0; a1 is the value, a2 the slot.
void report_out_of_range(std::uint8_t* rdram, GuestContext* ctx, std::int32_t value, std::uint32_t slot) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_800325E8, 0, static_cast<std::uint32_t>(value), slot);
}

// The descriptor list that settings entry 0 selects.
std::uint32_t descriptor_list(const std::uint8_t* rdram, std::uint32_t settings) {
    std::int32_t d = lh(rdram, settings);
    if (d < 0 || d > 2) {
        d = 0;
    }
    return lw(rdram, slot_descriptor_lists + 4u * static_cast<std::uint32_t>(d));
}

std::int32_t class_width(const std::uint8_t* rdram, std::int32_t c) {
    return lh(rdram, slot_class_widths + 2u * static_cast<std::uint32_t>(c));
}

// The largest positive class width of a descriptor's four classes (0 when none), with or
// without class number 0 taking part.
std::int32_t field_width(const std::uint8_t* rdram, std::uint32_t descriptor, bool skip_class0) {
    std::int32_t l = 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::int32_t c = lh(rdram, descriptor + 2 + 2 * k);
        if (skip_class0 && c == 0) {
            continue;
        }
        const std::int32_t w = class_width(rdram, c);
        if (w > l) {
            l = w;
        }
    }
    return l;
}

bool half_readable(std::uint32_t addr) {
    return (addr & 1u) == 0 && guestos::guest_range_ok(guestos::sign_extend_addr(addr), 2);
}

std::uint32_t value_list(const std::uint8_t* rdram, std::int32_t c) {
    return lw(rdram, slot_class_values + 4u * static_cast<std::uint32_t>(c));
}

// Walks the descriptors of a list: calls fn(descriptor, field bits) while the field fits the
// stream. Returns nothing; the walk is bounded as the head of the file says.
template <typename Fn>
void for_each_descriptor(const std::uint8_t* rdram, std::uint32_t list, bool skip_class0, Fn fn) {
    std::uint64_t used = 0;
    for (std::uint32_t i = 0; i < slot_entries; ++i) {
        const std::uint32_t d = list + i * slot_descriptor_bytes;
        if (!guestos::guest_range_ok(guestos::sign_extend_addr(d), slot_descriptor_bytes) || (d & 1u) != 0) {
            return;
        }
        if (lhu(rdram, d) == descriptor_end) {
            return;
        }
        const std::uint64_t bits = static_cast<std::uint64_t>(field_width(rdram, d, skip_class0)) + 5;
        if (used + bits > stream_bits) {
            return;
        }
        used += bits;
        fn(d, static_cast<std::uint32_t>(bits));
    }
}

} // namespace

// Packs both tables: a0 SlotTable, a1 slot stream out, a2 SettingsTable, a3 settings stream out.
void func_80004CD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slots = reg32(ctx->r4);
    const std::uint32_t slot_stream = reg32(ctx->r5);
    const std::uint32_t settings = reg32(ctx->r6);
    const std::uint32_t settings_stream = reg32(ctx->r7);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80005578, slots, slot_stream, settings);
    call(rdram, ctx, func_8000593C, settings, settings_stream);
}

// Unpacks both tables: a0 slot stream, a1 SlotTable out, a2 settings stream, a3 SettingsTable
// out. The settings come first, since they select the slot stream's descriptors.
void func_80004D0C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot_stream = reg32(ctx->r4);
    const std::uint32_t slots = reg32(ctx->r5);
    const std::uint32_t settings_stream = reg32(ctx->r6);
    const std::uint32_t settings = reg32(ctx->r7);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80006608, settings_stream, settings);
    call(rdram, ctx, func_8000632C, slot_stream, slots, settings);
}

// Reads the 44 fields of the settings stream a1 into the SettingsRecord a0 (58 bytes; the bytes
// between fields are left as they are).
void func_800051CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t stream = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    read_bits(rdram, ctx, stream, 0, 0);
    for (const RecordField& f : record_fields) {
        const std::uint64_t v = read_bits(rdram, ctx, stream, f.bits);
        if (f.bytes == 1) {
            sb(rdram, record + f.offset, static_cast<std::uint8_t>(v));
        } else if (f.bytes == 2) {
            sh(rdram, record + f.offset, static_cast<std::uint16_t>(v));
        } else {
            sw(rdram, record + f.offset, static_cast<std::uint32_t>(v));
        }
    }
}

// Packs the SlotTable a0 into the 200-byte slot stream a1 with the descriptors that the
// SettingsTable a2 selects. A value outside its descriptor's classes, or missing from its
// class's list, is stored as index 0 of choice 0; the flags are stored all the same.
void func_80005578(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slots = reg32(ctx->r4);
    const std::uint32_t stream = reg32(ctx->r5);
    const std::uint32_t settings = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(stream), 0, slot_stream_bytes);
    const std::int32_t d = lh(rdram, settings);
    if (d < 0 || d > 2) {
        report_out_of_range(rdram, ctx, d, 0xFFFFFFFFu);
    }
    const std::uint32_t list = descriptor_list(rdram, settings);
    write_bits(rdram, ctx, stream, 0, 0, 0);
    for_each_descriptor(rdram, list, true, [&](std::uint32_t d, std::uint32_t bits) {
        const std::uint32_t slot_number = lhu(rdram, d);
        std::int32_t v = 0;
        std::uint32_t f = 0;
        if (slot_number < slot_entries) {
            const std::uint32_t slot = slots + slot_number * slot_entry_bytes;
            v = lh(rdram, slot);
            f = (lbu(rdram, slot + 2) != 0 ? 1u : 0u) | (lbu(rdram, slot + 3) != 0 ? 2u : 0u) |
                (lbu(rdram, slot + 4) != 0 ? 4u : 0u);
        }
        std::uint32_t k = 0;
        if (v != 0) {
            bool found = false;
            for (std::uint32_t choice = 0; choice < 4 && !found; ++choice) {
                const std::int32_t c = lh(rdram, d + 2 + 2 * choice);
                const std::int32_t lo = lh(rdram, slot_class_bounds + 2u * static_cast<std::uint32_t>(c));
                const std::int32_t hi = lh(rdram, slot_class_bounds + 2u * static_cast<std::uint32_t>(c + 1));
                if (lo <= v && v < hi) {
                    k = choice;
                    found = true;
                }
            }
            if (!found) {
                report_out_of_range(rdram, ctx, v, slot_number);
                v = 0;
            }
        }
        const std::int32_t wanted = v;
        const std::uint32_t values = value_list(rdram, lh(rdram, d + 2 + 2 * k));
        std::uint64_t index = 0;
        bool listed = false;
        for (std::uint32_t i = 0; i < max_value_list; ++i) {
            const std::uint32_t at = values + 2 * i;
            if (!half_readable(at) || lh(rdram, at) == -1) {
                break;
            }
            if (lh(rdram, at) == v) {
                index = i;
                listed = true;
                break;
            }
        }
        if (!listed && wanted != 0) {
            report_out_of_range(rdram, ctx, wanted, slot_number);
        }
        const std::uint32_t l = bits - 5;
        write_bits(rdram, ctx, stream, shl64((f << 2) | k, l) | index, bits);
    });
}

// Packs the SettingsTable a0 into the 40-byte settings stream a1.
void func_8000593C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t settings = reg32(ctx->r4);
    const std::uint32_t stream = reg32(ctx->r5);
    StackFrame frame(ctx, 0x60);
    const std::uint32_t record = frame.at(0x20); // 60 bytes
    guestos::fill_guest(rdram, guestos::sign_extend_addr(stream), 0, settings_stream_bytes);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(record), 0, 60);
    for (std::uint32_t e = 0; e < settings_entries; ++e) {
        const std::int32_t value = lh(rdram, settings + 2 * e);
        const EntryRule& rule = entry_rules[e];
        const std::uint32_t scaled = static_cast<std::uint32_t>(value);
        switch (rule.kind) {
        case Kind::Byte: sb(rdram, record + rule.where, static_cast<std::uint8_t>(value)); break;
        case Kind::BytePlusOne: sb(rdram, record + rule.where, static_cast<std::uint8_t>(value + 1)); break;
        case Kind::Half: sh(rdram, record + rule.where, static_cast<std::uint16_t>(value)); break;
        case Kind::Flags:
            sw(rdram, record + settings_record::flag_word,
               lw(rdram, record + settings_record::flag_word) | lw(rdram, rule.where + 4u * scaled));
            break;
        case Kind::Code:
            sb(rdram, record + (e == 11 ? entry11_byte : entry12_byte), lbu(rdram, rule.where + scaled));
            break;
        }
    }
    sb(rdram, record + 4, static_cast<std::uint8_t>(record_byte(rdram, record, 3) / 2));
    if (lhu(rdram, record + 46) != 0) {
        sw(rdram, record + settings_record::flag_word, lw(rdram, record + settings_record::flag_word) | (1u << 28));
    }
    write_bits(rdram, ctx, stream, 0, 0, 0);
    for (const RecordField& f : record_fields) {
        std::int64_t v;
        if (f.bytes == 1) {
            v = static_cast<std::int8_t>(lbu(rdram, record + f.offset));
        } else if (f.bytes == 2) {
            v = lh(rdram, record + f.offset);
        } else {
            v = static_cast<std::int32_t>(lw(rdram, record + f.offset));
        }
        write_bits(rdram, ctx, stream, static_cast<std::uint64_t>(v), f.bits);
    }
}

// Unpacks the slot stream a0 into the SlotTable a1 with the descriptors that the SettingsTable
// a2 selects.
void func_8000632C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t stream = reg32(ctx->r4);
    const std::uint32_t slots = reg32(ctx->r5);
    const std::uint32_t settings = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(slots), 0, slot_entries * slot_entry_bytes);
    read_bits(rdram, ctx, stream, 0, 0);
    const std::uint32_t list = descriptor_list(rdram, settings);
    for_each_descriptor(rdram, list, false, [&](std::uint32_t d, std::uint32_t bits) {
        const std::uint64_t field = read_bits(rdram, ctx, stream, bits);
        const std::uint32_t l = bits - 5;
        const std::uint64_t index = field & ~shl64(~0ull, l);
        const std::uint32_t k = static_cast<std::uint32_t>(shr64(field, l)) & 3u;
        const std::uint32_t f = static_cast<std::uint32_t>(shr64(field, l + 2));
        const std::uint32_t slot_number = lhu(rdram, d);
        if (slot_number >= slot_entries) {
            return;
        }
        const std::uint32_t values = value_list(rdram, lh(rdram, d + 2 + 2 * k));
        const std::uint32_t at = values + 2 * static_cast<std::uint32_t>(index);
        const std::uint32_t slot = slots + slot_number * slot_entry_bytes;
        sh(rdram, slot, half_readable(at) ? lhu(rdram, at) : 0);
        sb(rdram, slot + 2, (f & 1u) != 0 ? 1 : 0);
        sb(rdram, slot + 3, (f & 2u) != 0 ? 1 : 0);
        sb(rdram, slot + 4, (f & 4u) != 0 ? 1 : 0);
    });
}

// Unpacks the settings stream a0 into the SettingsTable a1.
void func_80006608(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t stream = reg32(ctx->r4);
    const std::uint32_t settings = reg32(ctx->r5);
    StackFrame frame(ctx, 0x60);
    const std::uint32_t record = frame.at(0x20);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(settings), 0, settings_entries * 2);
    call(rdram, ctx, func_800051CC, record, stream);
    const std::uint32_t w = lw(rdram, record + settings_record::flag_word);
    auto from_bits = [&](std::int32_t start, std::initializer_list<std::pair<std::uint32_t, std::int32_t>> tests) {
        std::int32_t v = start;
        for (const auto& [bit, value] : tests) {
            if (flag(w, bit)) {
                v = value;
            }
        }
        return v;
    };
    auto b = [&](std::uint32_t offset) { return record_byte(rdram, record, offset); };
    auto h = [&](std::uint32_t offset) { return static_cast<std::int32_t>(lh(rdram, record + offset)); };
    std::array<std::int32_t, settings_entries> e{};
    e[0] = from_bits(0, {{0, 0}, {1, 1}, {2, 2}});
    e[1] = from_bits(0, {{3, 0}, {5, 1}, {4, 2}, {7, 3}, {9, 4}});
    e[2] = from_bits(0, {{10, 0}, {11, 1}, {12, 2}});
    e[3] = b(0) - 1;
    e[4] = b(1);
    e[5] = flag(w, 13) ? 0 : 1;
    e[6] = flag(w, 14) ? 1 : 0;
    e[7] = b(22);
    e[8] = from_bits(0, {{15, 1}, {16, 2}, {17, 3}, {18, 4}, {19, 5}});
    e[9] = (w & (7u << 20)) == 0 ? 3 : from_bits(0, {{20, 0}, {21, 1}, {22, 2}});
    e[10] = b(23);
    e[11] = b(3) == 4 ? 1 : b(3) == 6 ? 2 : 0;
    switch (b(2)) {
    case 1: e[12] = 0; break;
    case 2: e[12] = 1; break;
    case 3: e[12] = 2; break;
    case 0: e[12] = 3; break;
    default: e[12] = 0; break;
    }
    e[13] = b(5);
    e[14] = b(7) - 1;
    e[15] = from_bits(0, {{23, 0}, {24, 1}});
    e[16] = from_bits(0, {{25, 0}, {26, 1}});
    e[17] = b(20);
    e[18] = b(6);
    e[19] = b(9);
    e[20] = b(8);
    for (std::uint32_t i = 21; i <= 30; ++i) {
        e[i] = b(i - 11); // +10 .. +19
    }
    e[31] = h(40);
    e[32] = h(42);
    e[33] = h(44);
    e[34] = h(46);
    e[35] = flag(w, 27) ? 0 : 1;
    e[36] = b(21);
    e[37] = b(24);
    e[38] = b(25);
    e[39] = b(26);
    e[40] = h(28);
    e[41] = b(30);
    e[42] = b(31);
    e[43] = h(32);
    for (std::uint32_t i = 44; i <= 49; ++i) {
        e[i] = b(i - 10); // +34 .. +39
    }
    for (std::uint32_t i = 0; i < settings_entries; ++i) {
        sh(rdram, settings + 2 * i, static_cast<std::uint16_t>(e[i]));
    }
}
