// Main segment: the expansion of a ParticipantRecord into its ParticipantSetup: every choice checked
// against the number of choices the game offers (an invalid one becomes 0), empty colour bytes
// filled from the per-choice default pairs, and the model ids of the body parts collected per part
// slot from the per-choice tables, with the flag word that records the special cases.
//
// The tables are guest data: a list word that does not point into guest memory is no list, a part
// slot outside the 25 part entries is skipped, each group writes at most the entries its room in
// the setup holds, and every walk is bounded by its list's length. The record is read from a copy,
// so the caller's record never changes.
#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/participants.h"

#include "guestos/guest_memory.h"

#include <cstdint>
#include <vector>

using namespace tvn2;

namespace {

namespace se = setup_entry;
namespace sf = setup_flag;

constexpr std::uint32_t part_entries = 25u;    // 8-byte part entries before the groups
constexpr std::uint32_t slot_list_limit = 25u; // positions of a part-slot list at most

bool range_ok(std::uint32_t addr, std::uint32_t len) {
    return addr != 0 && guestos::guest_range_ok(guestos::sign_extend_addr(addr), len);
}

// True when a halfword can be read at `addr`: aligned and in guest memory.
bool half_ok(std::uint32_t addr) {
    return (addr & 1u) == 0 && range_ok(addr, 2);
}

// The word at `addr` when it lies in guest memory, else 0 (no list).
std::uint32_t table_word(const std::uint8_t* rdram, std::uint32_t addr) {
    return word_ok(addr) ? lw(rdram, addr) : 0u;
}

// Halfword p of the list at `list`; 0 for no list or a list outside guest memory.
std::uint16_t list_half(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t p) {
    return half_ok(list + 2 * p) ? lhu(rdram, list + 2 * p) : 0u;
}

// The part-slot numbers of a zero-terminated list, `limit` positions at most.
std::vector<std::uint32_t> slot_list(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t limit) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t p = 0; p < limit; ++p) {
        const std::uint32_t k = lbu(rdram, list + p);
        if (k == 0) {
            break;
        }
        out.push_back(k);
    }
    return out;
}

class Expansion {
public:
    Expansion(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t record, std::uint32_t setup)
        : rdram_(rdram), ctx_(ctx), rec_(record), setup_(setup) {}

    void run();

private:
    std::int32_t byte(std::uint32_t b) const { return static_cast<std::int8_t>(lbu(rdram_, rec_ + b)); }
    std::uint32_t choice(std::uint32_t b) const { return lbu(rdram_, rec_ + b); }
    void set_flag(std::uint32_t f) { sw(rdram_, setup_ + se::flags, lw(rdram_, setup_ + se::flags) | f); }
    std::uint32_t flags() const { return lw(rdram_, setup_ + se::flags); }

    // Checks record byte b against its count routine; an invalid choice becomes 0. Returns it.
    std::uint32_t validate(std::uint32_t b, NativeFunction count, std::uint32_t a0 = 0, std::uint32_t a1 = 0,
                           std::uint32_t a2 = 0) {
        const auto n = static_cast<std::int32_t>(call(rdram_, ctx_, count, a0, a1, a2));
        const std::int32_t v = byte(b);
        if (v < 0 || v >= n) {
            sb(rdram_, rec_ + b, 0);
        }
        return choice(b);
    }
    // Fills empty colour bytes first, first + 1 from the choice's default pair.
    void default_pair(std::uint32_t b, std::uint32_t table, std::uint32_t first, std::uint32_t flag,
                      std::uint32_t kept) {
        const std::uint32_t c = choice(b);
        bool any = false;
        for (std::uint32_t i = 0; i < 2; ++i) {
            const std::uint8_t t = lbu(rdram_, table + 2 * c + i);
            if (lbu(rdram_, rec_ + first + i) == 0) {
                sb(rdram_, rec_ + first + i, t);
            }
            any = any || t != 0;
        }
        if (any) {
            set_flag(flag);
            sb(rdram_, setup_ + kept, static_cast<std::uint8_t>(c));
        }
    }
    // Each non-zero halfword of `list` along the part-slot list replaces the model id of its slot.
    void override_models(std::uint32_t list, const std::vector<std::uint32_t>& slots) {
        if (list == 0) {
            return;
        }
        for (std::uint32_t p = 0; p < slots.size(); ++p) {
            const std::uint16_t h = list_half(rdram_, list, p);
            if (h != 0 && slots[p] < part_entries) {
                sh(rdram_, setup_ + 8 * slots[p], h);
            }
        }
    }
    void group_entries(std::uint32_t list, std::uint32_t count, std::uint32_t base, std::uint32_t b,
                       std::uint32_t room) {
        for (std::uint32_t p = 0; p < count && p < room; ++p) {
            const std::uint16_t h = list_half(rdram_, list, p);
            if (h != 0) {
                sh(rdram_, setup_ + base + 4 * p, h);
                sb(rdram_, setup_ + base + 4 * p + 2, lbu(rdram_, rec_ + b + 1));
                sb(rdram_, setup_ + base + 4 * p + 3, lbu(rdram_, rec_ + b + 2));
            }
        }
    }
    void extra_entries(std::uint32_t b, std::uint32_t c0, std::uint32_t s_table, std::uint32_t c) {
        const std::uint32_t entry = table_word(rdram_, s_table + 4 * c);
        const std::uint32_t variant = range_ok(entry + 0x23, 1) ? lbu(rdram_, entry + 0x23) : 0u;
        call(rdram_, ctx_, func_80018758, setup_, rec_ + b + 1, c0, variant);
    }
    void models_of_body(std::uint32_t c0, std::uint32_t c3, std::uint32_t c54, bool& ordinary);
    void asset_test(std::uint32_t c0);
    void groups(std::uint32_t c0, std::uint32_t c3, std::uint32_t c6, std::uint32_t set54, bool body);
    void group_rules(std::uint32_t c0, std::uint32_t c3, std::uint32_t c6);
    void tail(std::uint32_t c0);

    std::uint8_t* rdram_;
    GuestContext* ctx_;
    std::uint32_t rec_, setup_;
    std::vector<std::uint32_t> body_;
};

void Expansion::run() {
    if (choice(11) != 0) {
        set_flag(sf::tail_b);
    }
    // Bytes 1 and 10 are kept in the setup; 32 in byte 1 is remembered by a flag.
    sb(rdram_, setup_ + se::byte1, static_cast<std::uint8_t>(choice(1)));
    if (byte(1) < 0 || byte(1) >= static_cast<std::int32_t>(call(rdram_, ctx_, func_8001C230))) {
        sb(rdram_, setup_ + se::byte1, 0);
        if (byte(1) == 32) {
            set_flag(sf::byte1_32);
        }
    }
    sb(rdram_, setup_ + se::byte10, static_cast<std::uint8_t>(choice(10)));
    if (byte(10) < 0 || byte(10) >= static_cast<std::int32_t>(call(rdram_, ctx_, func_8001C238))) {
        sb(rdram_, setup_ + se::byte10, 0);
    }
    const std::uint32_t c0 = validate(0, func_8001C240);
    const std::uint32_t c3 = validate(3, func_8001C248, c0);
    default_pair(3, defaults_choice3, 4, 0x1000, se::kept_choices + 0);
    const std::uint32_t c6 = validate(6, func_8001C250, c0, c3);
    default_pair(6, defaults_choice6, 7, 0x2000, se::kept_choices + 1);
    const std::uint32_t c54 = validate(54, func_8001C284, choice(11), c3);
    default_pair(54, defaults_choice54, 55, 0x4000, se::kept_choices + 2);
    validate(42, func_8001C2D8, c0, c3, c6);
    default_pair(42, defaults_choice42, 43, 0x8000, se::kept_choices + 3);
    validate(45, func_8001C2E0, c0, c3, c6);
    default_pair(45, defaults_choice45, 46, 0x20000, se::kept_choices + 4);
    validate(48, func_8001C2E0, c0, c3, c6);
    default_pair(48, defaults_choice45, 49, 0x40000, se::kept_choices + 5);
    validate(51, func_8001C2E8, c0, c3, c6);
    default_pair(51, defaults_choice51, 52, 0x10000, se::kept_choices + 6);
    if (byte(24) >= 1) {
        validate(24, func_8001C344, c0, c3, c6);
    }
    validate(27, func_8001C34C, choice(9), choice(12));
    if (c54 == 14 || c54 == 15 || c54 == 25) {
        set_flag(sf::mirrored);
    }

    body_ = slot_list(rdram_, slot_list_body, slot_list_body_length);
    bool ordinary = false;
    models_of_body(c0, c3, c54, ordinary);
    const std::uint32_t set54 = c54 < 29 ? table_word(rdram_, choice54_sets + 4 * c54) : 0u;
    if (ordinary) {
        extra_entries(3, c0, choice3_records, c3);
    }
    groups(c0, c3, c6, set54, true);
    asset_test(c0);
    groups(c0, c3, c6, set54, false);
    group_rules(c0, c3, c6);
    tail(c0);
}

// Model ids along the body list: L1 gives the ids, L2 the image and colour ids with the colour
// bytes 1 and 2; the choice-3 (or plain) override list replaces ids.
void Expansion::models_of_body(std::uint32_t c0, std::uint32_t c3, std::uint32_t c54, bool& ordinary) {
    const std::uint32_t l1 = table_word(rdram_, body_models + 4 * c0);
    const std::uint32_t l2 = table_word(rdram_, body_images + 4 * c0);
    for (std::uint32_t p = 0; p < body_.size(); ++p) {
        if (body_[p] >= part_entries) {
            continue;
        }
        const std::uint32_t e = setup_ + 8 * body_[p];
        if (const std::uint16_t m = list_half(rdram_, l1, p); m != 0) {
            sh(rdram_, e, m);
        }
        if (const std::uint16_t m = list_half(rdram_, l2, p); m != 0) {
            sh(rdram_, e + 4, m);
            sh(rdram_, e + 2, static_cast<std::uint16_t>(m + 1));
            sb(rdram_, e + 6, lbu(rdram_, rec_ + 1));
            sb(rdram_, e + 7, lbu(rdram_, rec_ + 2));
        }
    }
    std::uint32_t row = table_word(rdram_, choice3_sets);
    if (c54 < 29) {
        const std::uint32_t w = table_word(rdram_, choice54_sets + 4 * c54);
        ordinary = w != special_part_sets[0] && w != special_part_sets[1] && w != special_part_sets[2];
        if (ordinary) {
            row = table_word(rdram_, choice3_sets + 4 * c3);
        }
    }
    override_models(table_word(rdram_, row + 4 * c0), body_);
}

// A head model whose file starts with '?' takes the body ids again from the alternative list.
void Expansion::asset_test(std::uint32_t c0) {
    std::uint32_t m = 0;
    for (const std::uint32_t off : {0x158u, 0x114u, 0xD0u}) {
        m = lhu(rdram_, setup_ + off);
        if (m != 0) {
            break;
        }
    }
    if (m == 0) {
        return;
    }
    StackFrame frame(ctx_, 0x20);
    const std::uint32_t info = frame.at(0x10);
    call(rdram_, ctx_, func_80003DC4, info, m + 1);
    const std::uint32_t block = call(rdram_, ctx_, func_80000898, lw(rdram_, info + asset_info::unpacked_size));
    if (block != 0) {
        call(rdram_, ctx_, func_80003E88, info, m + 1, block);
        const std::uint32_t l1 = table_word(rdram_, body_models + 4 * c0);
        const std::uint32_t slot1 = lbu(rdram_, slot_list_body + 1);
        if (lbu(rdram_, block) == '?' && slot1 < part_entries &&
            lhu(rdram_, setup_ + 8 * slot1) == list_half(rdram_, l1, 2)) {
            const std::uint32_t alt = table_word(rdram_, body_models_alt + 4 * c0);
            override_models(alt, body_);
        }
    }
    call(rdram_, ctx_, func_80000A00, block);
}

// The part-choice groups: primary override lists and the group entries with their colour bytes.
// The groups of choices 3, 6 and 54 (`body`) come before the head asset test, which reads them.
void Expansion::groups(std::uint32_t c0, std::uint32_t c3, std::uint32_t c6, std::uint32_t set54, bool body) {
    struct Group {
        std::uint32_t byte;
        NativeFunction count;  // nullptr: validated before
        std::uint32_t primary; // 0 = none
        std::uint32_t entries;
        std::uint32_t list;
        std::uint32_t base;
        std::uint32_t room; // entries the setup holds
    };
    const Group table[] = {
        {3, nullptr, 0, choice3_records, slot_list_body, se::group_3, 17},
        {6, nullptr, set54 == 0 ? choice6_sets : 0u, group_entries_6, slot_list_body, se::group_6, 17},
        {54, nullptr, choice54_sets, group_entries_54, slot_list_body, se::group_54, 17},
        {39, func_8001C2F0, 0, group_entries_39, slot_list_body, se::group_39, 17},
        {42, nullptr, 0, group_entries_42, slot_list_42, se::group_42, 1},
        {30, func_8001C2C8, choice30_sets, group_entries_30, slot_list_30, se::group_30, 6},
        {33, func_8001C2D0, 0, group_entries_33, slot_list_33, se::group_33, 2},
        {36, func_8001C2D0, 0, group_entries_33, slot_list_36, se::group_36, 2},
        {45, nullptr, 0, group_entries_45, slot_list_45, se::group_45, 2},
        {48, nullptr, 0, group_entries_45, slot_list_48, se::group_48, 2},
        {51, nullptr, choice51_sets, group_entries_51, slot_list_51, se::group_51, 4},
    };
    for (const Group& g : table) {
        if ((g.byte == 3 || g.byte == 6 || g.byte == 54) != body) {
            continue;
        }
        const std::uint32_t c = g.count != nullptr ? validate(g.byte, g.count, c0, c3, c6) : choice(g.byte);
        if (c == 0) {
            continue;
        }
        const std::vector<std::uint32_t> slots = slot_list(rdram_, g.list, slot_list_limit);
        if (g.primary != 0) {
            override_models(table_word(rdram_, table_word(rdram_, g.primary + 4 * c) + 4 * c0), slots);
        }
        group_entries(table_word(rdram_, g.entries + 4 * c), static_cast<std::uint32_t>(slots.size()), g.base, g.byte,
                      g.room);
        if (g.byte == 6 || g.byte == 54) {
            extra_entries(g.byte, c0, g.entries, c);
        }
    }
}

// The flags and clears that follow the groups.
void Expansion::group_rules(std::uint32_t c0, std::uint32_t c3, std::uint32_t c6) {
    if (choice(30) == 7) {
        set_flag(sf::choice30_7);
    }
    if (lhu(rdram_, setup_ + se::group_54) != 0) {
        sw(rdram_, setup_ + se::group_3, lw(rdram_, setup_ + se::group_54));
    }
    const std::uint32_t row = table_word(rdram_, choice3_sets + 4 * c3);
    if (row == plain_choice3_set) {
        set_flag(sf::plain_set);
    } else {
        const std::uint32_t rec = table_word(rdram_, row + 4 * c0);
        if (half_ok(rec + 6) && lhu(rdram_, rec + 6) != 0) {
            sh(rdram_, setup_ + se::group_51, 0);
        }
        const std::uint32_t first = table_word(rdram_, row);
        if (half_ok(first + 0x14) && lhu(rdram_, first + 0x14) != 0) {
            sh(rdram_, setup_ + se::group_51 + 8, 0);
        }
    }
    // The first records of the choice-3 and choice-6 rows decide when the small groups are built.
    for (const std::uint32_t rows :
         {table_word(rdram_, choice3_sets + 4 * c3), c6 != 0 ? table_word(rdram_, choice6_sets + 4 * c6) : 0u}) {
        const std::uint32_t first = table_word(rdram_, rows);
        for (const std::uint32_t off : {0x10u, 0x12u, 0x1Au, 0x20u}) {
            if (half_ok(first + off) && lhu(rdram_, first + off) != 0) {
                set_flag(sf::early_small_groups);
            }
        }
    }
    const std::uint32_t shifted = lhu(rdram_, setup_ + se::shifted_model);
    if (shifted > model_id_shift_limit) {
        sh(rdram_, setup_ + se::shifted_model,
           static_cast<std::uint16_t>(shifted + 2 * lbu(rdram_, setup_ + se::byte1)));
    }
}

// The tail choices. Which part entries they fill is a choice made here: with byte 11 clear the
// tail list of (choice 0's row, choice 15's column) gives the model ids of part slots 4 and 20 by
// choice 9, and bytes 12 and 18 step the halfwords +162 and +556; with byte 11 set the head tables give the ids of part
// slots 4, 5, 20 and 21, the image of the slot's image record and its colour asset.
void Expansion::tail(std::uint32_t c0) {
    const auto head_part = [&](std::uint32_t part, std::uint32_t id, std::uint32_t colours) {
        if (id == 0) {
            return;
        }
        const std::uint32_t e = setup_ + 8 * part;
        sh(rdram_, e, static_cast<std::uint16_t>(id));
        sh(rdram_, e + 2, static_cast<std::uint16_t>(id + 1));
        sh(rdram_, e + 4, static_cast<std::uint16_t>(colours != 0 ? colours : id));
    };
    const std::uint32_t row = lbu(rdram_, choice0_tail_rows + c0);
    if ((flags() & sf::tail_b) == 0) {
        const std::uint32_t c15 = validate(15, func_8001C308);
        const std::uint32_t column = lbu(rdram_, choice15_tail_columns + c15);
        const std::uint32_t c9 = validate(9, func_8001C2F8);
        if (column > 15) {
            sb(rdram_, rec_ + 9, 0);
        }
        const std::uint32_t c12 = validate(12, func_8001C300);
        const std::uint32_t c18 = validate(18, func_8001C310, c0, 0, c15);
        validate(21, func_8001C33C);
        if (column <= 15) {
            const std::uint32_t list = table_word(rdram_, tail_lists + 4 * (16 * row + column));
            head_part(4, list_half(rdram_, list, 2 * c9), 0);
            head_part(20, list_half(rdram_, list, 2 * c9 + 1), 0);
        }
        // Bytes 12 and 18 step the image of part 20 and the halfword +556.
        sh(rdram_, setup_ + 162, static_cast<std::uint16_t>(lhu(rdram_, setup_ + 162) + c12));
        sh(rdram_, setup_ + 556, static_cast<std::uint16_t>(lhu(rdram_, setup_ + 556) + c18));
        return;
    }
    const std::uint32_t c9 = validate(9, func_8001C354);
    const std::uint32_t c12 = validate(12, func_8001C35C);
    const std::uint32_t c15 = validate(15, func_8001C364);
    const std::uint32_t c18 = validate(18, func_8001C36C);
    const std::uint32_t c21 = validate(21, func_8001C374);
    const std::uint32_t by18 = table_word(rdram_, head_models + 4 * c18);
    const std::uint32_t by15 = table_word(rdram_, by18 + 4 * c15);
    const std::uint32_t by_row = table_word(rdram_, by15 + 4 * row);
    head_part(4, list_half(rdram_, by_row, c9), 0);
    head_part(5, lhu(rdram_, head_models_15 + 2 * c15), 0);
    head_part(20, lhu(rdram_, head_models_12 + 2 * c12), head_colour_asset);
    head_part(21, lhu(rdram_, head_models_21 + 2 * c21), head_colour_asset);
    sh(rdram_, setup_ + se::slot_colour, static_cast<std::uint16_t>(head_colour_asset));
    sh(rdram_, setup_ + se::slot_image, lhu(rdram_, head_images_12 + 2 * c12));
    if (c21 == 7 || c21 == 11) {
        set_flag(sf::head_21);
    }
    if ((flags() & sf::byte1_32) == 0) {
        for (const auto& [i, b] : {std::pair{0u, 19u}, std::pair{1u, 20u}, std::pair{2u, 22u}, std::pair{3u, 23u}}) {
            sb(rdram_, setup_ + se::head_colours + i, lbu(rdram_, rec_ + b));
        }
    }
}

} // namespace

// Group extras (a0 setup, a1 the group's two colour bytes, a2 group, a3 variant): for a non-zero
// group, the variant's row of the group's id table gives up to three extra part entries (ids at
// +606, colour bytes at +612, the row's masks ORed into +618), appended to those already there.
// Which row and how many entries is a choice made here: the row is entry a3 of the group's word
// table, ended by a zero id, with the mask of each id at the same position of the mask row.
void func_80018758(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t setup = reg32(ctx->r4);
    const std::uint32_t colours = reg32(ctx->r5);
    const std::uint32_t group = reg32(ctx->r6);
    const std::uint32_t variant = reg32(ctx->r7) & 0xFFu;
    if (group == 0) {
        return;
    }
    const std::uint32_t ids = table_word(rdram, table_word(rdram, group_id_tables + 4 * group) + 4 * variant);
    const std::uint32_t masks = table_word(rdram, table_word(rdram, group_mask_tables + 4 * group) + 4 * variant);
    std::uint32_t used = 0;
    while (used < se::extra_count && lhu(rdram, setup + se::extra_items + 2 * used) != 0) {
        ++used;
    }
    for (std::uint32_t k = 0; k < se::extra_count && used < se::extra_count; ++k) {
        const std::uint16_t id = list_half(rdram, ids, k);
        if (id == 0) {
            break;
        }
        sh(rdram, setup + se::extra_items + 2 * used, id);
        sb(rdram, setup + se::extra_colours + 2 * used, lbu(rdram, colours));
        sb(rdram, setup + se::extra_colours + 2 * used + 1, lbu(rdram, colours + 1));
        sh(rdram, setup + se::extra_placement,
           static_cast<std::uint16_t>(lhu(rdram, setup + se::extra_placement) | list_half(rdram, masks, k)));
        ++used;
    }
}

// Packed set-up (a0 21-byte packed record, a1 setup): unpacks into a record on the stack and fills
// the setup from it.
void func_80018878(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t packed = reg32(ctx->r4);
    const std::uint32_t setup = reg32(ctx->r5);
    StackFrame frame(ctx, 0x60);
    const std::uint32_t record = frame.at(0x18);
    call(rdram, ctx, func_80032540, record, participant_record_size);
    call(rdram, ctx, func_8001C770, packed, record);
    call(rdram, ctx, func_8001A858, record, setup);
}

// Expansion (a0 ParticipantRecord, a1 cleared ParticipantSetup): see the head of this file. The
// record is copied first and never changed.
void func_800188AC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t setup = reg32(ctx->r5);
    StackFrame frame(ctx, 0x70);
    const std::uint32_t copy = frame.at(0x20);
    call(rdram, ctx, func_80032220, record, copy, participant_record_size);
    Expansion(rdram, ctx, copy, setup).run();
}

// Set-up fill (a0 record, a1 setup): clears the 624 bytes of the setup and expands the record.
void func_8001A858(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t setup = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80032540, setup, participant_setup_size);
    call(rdram, ctx, func_800188AC, record, setup);
}
