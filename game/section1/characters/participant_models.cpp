// Main segment: the participant model builder: the body parts of each part-choice group built from
// the model ids of their entries (image parts composed onto their texture, other parts loaded with
// their own image and colours), recoloured from the participant's colour choices, and the head
// images.
//
// The part records are the slot's display objects, so the slot release frees what is built here.
// Part-slot lists are guest data: walks stop at their zero byte or after 25 positions, and a part
// slot outside the 25 records is skipped. Which arguments the body records, the second merged
// group, the mirrored parts and the head images take is a choice made here (noted per step).
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/models.h"
#include "tvn2/participants.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

using namespace tvn2;

namespace {

namespace se = setup_entry;
namespace sf = setup_flag;
namespace mp = model_part;

constexpr std::uint32_t part_count = 25u;
constexpr std::uint32_t list_limit = 25u;

std::uint32_t slot_of(const GuestContext* ctx) {
    return reg32(ctx->r4) & 0xFFFFu;
}

// Calls `fn` with a0-a3 and three stack words.
void call7(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::uint32_t a0, std::uint32_t a1,
           std::uint32_t a2, std::uint32_t a3, std::uint32_t s0, std::uint32_t s1, std::uint32_t s2) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, s0);
    set_stack_arg(rdram, ctx, 5, s1);
    set_stack_arg(rdram, ctx, 6, s2);
    call(rdram, ctx, fn, a0, a1, a2, a3);
}

// Calls fn(position, part slot) for each position of the zero-terminated list inside the records.
template <typename Fn> void each_part(const std::uint8_t* rdram, std::uint32_t list, Fn fn) {
    for (std::uint32_t p = 0; p < list_limit; ++p) {
        const std::uint32_t b = lbu(rdram, list + p);
        if (b == 0) {
            break;
        }
        if (b < part_count) {
            fn(p, b);
        }
    }
}

void build_group(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::uint32_t first, std::uint32_t list,
                 std::uint32_t offset, std::uint32_t further = 0) {
    call7(rdram, ctx, func_8001A8A4, n, first, list, offset, further, 0, 0);
}

// The five small groups of the body.
void small_groups(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::uint32_t s) {
    build_group(rdram, ctx, n, s + se::group_42, slot_list_42, 0xC0);
    build_group(rdram, ctx, n, s + se::group_42, slot_list_42b, 0xC0);
    build_group(rdram, ctx, n, s + se::group_33, slot_list_33, 0x80);
    build_group(rdram, ctx, n, s + se::group_36, slot_list_36, 0x80);
    build_group(rdram, ctx, n, s + se::group_30, slot_list_30, 0xA0);
}

} // namespace

// Group build (a0 participant slot, a1 first entry of a group, a2 part-slot list, a3 colour offset,
// sp+16 start row): each entry with a model id m whose part slot has a kind gets it (an image part
// composed from image m + 1 and colours m at the offset, another part loaded with them) and is
// recoloured from the entry's colour bytes.
void func_8001A8A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = slot_of(ctx);
    const std::uint32_t first = reg32(ctx->r5);
    const std::uint32_t list = reg32(ctx->r6);
    const std::uint32_t offset = reg32(ctx->r7);
    const std::uint32_t further = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x28);
    each_part(rdram, list, [&](std::uint32_t p, std::uint32_t b) {
        const std::uint32_t e = first + 4 * p;
        const std::uint32_t m = lhu(rdram, e);
        const std::uint32_t kind = lbu(rdram, part_kinds + b);
        if (m == 0 || kind == 0) {
            return;
        }
        const std::uint32_t record = participant_part(n, b);
        if (kind == image_part_kind) {
            call7(rdram, ctx, func_8000C96C, record, m + 1, m, offset, 32, 0, further);
        } else {
            call(rdram, ctx, func_8000C4F0, record, m + 1, m);
        }
        call(rdram, ctx, func_8001BC88, n, e, b, kind == image_part_kind ? offset : 0u);
    });
}

// Group build by kind (a0 participant slot, a1 first entry, a2 part-slot list, a3 kind k): entries
// whose part slot has kind k. Image parts are composed from image m + 1 and colours m at colour
// 96 and take the 32-byte palette the entry's first colour byte names as their first; other parts
// compose the 4-bit image m + 1 with the colours m, from the palette row the byte names.
void func_8001AA0C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = slot_of(ctx);
    const std::uint32_t first = reg32(ctx->r5);
    const std::uint32_t list = reg32(ctx->r6);
    const std::uint32_t k = reg32(ctx->r7);
    StackFrame frame(ctx, 0x28);
    each_part(rdram, list, [&](std::uint32_t p, std::uint32_t b) {
        const std::uint32_t e = first + 4 * p;
        const std::uint32_t m = lhu(rdram, e);
        if (m == 0 || lbu(rdram, part_kinds + b) != k) {
            return;
        }
        const std::uint32_t record = participant_part(n, b);
        const std::uint32_t choice = lbu(rdram, e + 2);
        if (k == image_part_kind) {
            call7(rdram, ctx, func_8000C96C, record, m + 1, m, 96, 32, 0, 0);
            const std::uint32_t palette = lw(rdram, record + mp::palette);
            if (palette != 0) {
                guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(palette + 0xC0),
                                             guestos::sign_extend_addr(palette + 0xC0 + 32 * choice), 32);
            }
        } else {
            call7(rdram, ctx, func_8000CE14, record, m + 1, m, 0, 16, (choice & 0xFu) * 16, 0);
        }
    });
}

// Body build (a0 participant slot, a1 ParticipantSetup): the image parts, the small groups (early
// or late by the setup's flag 0x10), the merged choice-3/6/54 group, the parts of kind 4, the two
// body records, the recolours and the default colours, in that order.
void func_8001AB84(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = slot_of(ctx);
    const std::uint32_t s = reg32(ctx->r5);
    StackFrame frame(ctx, 0xB0);
    const std::uint32_t merged = frame.at(0x20); // 17 entries of 4 bytes
    const std::uint32_t area = frame.at(0x68);   // colour area of a recolour
    const std::uint32_t flags = lw(rdram, s + se::flags);
    call(rdram, ctx, func_8001AA0C, n, s + se::group_39, slot_list_body, image_part_kind);
    if ((flags & sf::early_small_groups) != 0) {
        small_groups(rdram, ctx, n, s);
    }
    for (std::uint32_t p = 0; p < slot_list_body_length; ++p) {
        std::uint32_t from = s + se::group_3 + 4 * p;
        if (lhu(rdram, from) == 0) {
            from = s + se::group_6 + 4 * p;
        }
        if (p < 3 && lhu(rdram, s + se::group_54 + 4 * p) != 0) {
            from = s + se::group_54 + 4 * p;
        }
        sw(rdram, merged + 4 * p, lw(rdram, from));
    }
    build_group(rdram, ctx, n, merged, slot_list_body, 0x40);
    for (const auto& [entry, part, cleared] : {std::tuple{2u, 3u, 0x19Cu}, std::tuple{1u, 2u, 0x198u}}) {
        const std::uint32_t colours = lw(rdram, participant_part(n, part) + mp::palette);
        if (lhu(rdram, merged + 4 * entry) != 0 && colours != 0 && lhu(rdram, colours + 0x16) != 0) {
            sh(rdram, s + cleared, 0);
        }
    }
    call(rdram, ctx, func_8001AA0C, n, s + se::group_39, slot_list_body, 4);
    // The body records (part records 2 and 3) compose their models with the body colours, or the
    // dark ones when byte 1 held 32; a choice made here: overlay colours from 0 at offset 0.
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::uint32_t colours = (flags & sf::byte1_32) != 0 ? body_record_dark_colours : body_record_colours[i];
        call7(rdram, ctx, func_8000CE14, participant_part(n, 2 + i), body_record_models[i], colours, 0, 16, 0, 0);
    }
    // The parts of the recolour list take the colour choices of their part entries.
    each_part(rdram, slot_list_recolour, [&](std::uint32_t, std::uint32_t b) {
        sh(rdram, area, 0);
        sb(rdram, area + 2, lbu(rdram, s + 8 * b + 6));
        sb(rdram, area + 3, lbu(rdram, s + 8 * b + 7));
        call(rdram, ctx, func_8001BC88, n, area, b, 0);
    });
    if ((flags & sf::early_small_groups) == 0) {
        small_groups(rdram, ctx, n, s);
    }
    if ((flags & sf::plain_set) == 0) {
        build_group(rdram, ctx, n, s + se::group_51, slot_list_51, 0xC0);
    }
    build_group(rdram, ctx, n, s + se::group_45, slot_list_45, 0xA0);
    build_group(rdram, ctx, n, s + se::group_48, slot_list_48, 0xA0);
    if ((flags & sf::mirrored) != 0) {
        // A choice made here: the mirrored parts are the two body records.
        call(rdram, ctx, func_8000D158, participant_part(n, 2));
        call(rdram, ctx, func_8000D158, participant_part(n, 3));
    }
    // A choice made here: the second merged group is the rest of the choice-54 group, the positions
    // the first merged group did not take.
    for (std::uint32_t p = 0; p < slot_list_body_length; ++p) {
        sw(rdram, merged + 4 * p, p < 3 ? 0u : lw(rdram, s + se::group_54 + 4 * p));
    }
    build_group(rdram, ctx, n, merged, slot_list_body, 0xE0);
    // Default colours.
    const auto each_palette = [&](std::uint32_t group, std::uint32_t list, auto fn) {
        each_part(rdram, list, [&](std::uint32_t p, std::uint32_t b) {
            const std::uint32_t m = lhu(rdram, s + group + 4 * p);
            const std::uint32_t palette = lw(rdram, participant_part(n, b) + mp::palette);
            if (m != 0 && palette != 0) {
                fn(m, palette);
            }
        });
    };
    const auto from_asset = [&](std::uint32_t m, std::uint32_t palette) {
        call(rdram, ctx, func_8001BFA0, m, palette);
    };
    for (const std::uint32_t group : {se::group_3, se::group_6, se::group_54}) {
        each_palette(group, slot_list_body, from_asset);
    }
    struct Defaults {
        std::uint32_t flag, table, kept, group, list;
    };
    const Defaults defaults[] = {
        {0x1000, defaults_choice3, 0, se::group_3, slot_list_body},
        {0x2000, defaults_choice6, 1, se::group_6, slot_list_body},
        {0x4000, defaults_choice54, 2, se::group_54, slot_list_body},
        {0x8000, defaults_choice42, 3, se::group_42, slot_list_42},
        {0x20000, defaults_choice45, 4, se::group_45, slot_list_45},
        {0x40000, defaults_choice45, 5, se::group_48, slot_list_48},
        {0x10000, defaults_choice51, 6, se::group_51, slot_list_51},
    };
    for (const Defaults& d : defaults) {
        if ((flags & d.flag) == 0) {
            continue;
        }
        const std::uint32_t row = d.table + 2 * lbu(rdram, s + se::kept_choices + d.kept);
        each_palette(d.group, d.list,
                     [&](std::uint32_t, std::uint32_t palette) { call(rdram, ctx, func_8001C0D4, row, palette); });
    }
    for (const auto& [group, list] : {std::pair{se::group_30, slot_list_30}, std::pair{se::group_33, slot_list_33},
                                      std::pair{se::group_36, slot_list_36}, std::pair{se::group_42, slot_list_42b},
                                      std::pair{se::group_45, slot_list_45}, std::pair{se::group_48, slot_list_48},
                                      std::pair{se::group_51, slot_list_51}}) {
        each_palette(group, list, from_asset);
    }
    each_part(rdram, slot_list_head, [&](std::uint32_t, std::uint32_t b) {
        const std::uint32_t palette = lw(rdram, participant_part(n, b) + mp::palette);
        if (palette != 0) {
            call(rdram, ctx, func_8001C160, s, palette);
        }
    });
}

// Head build (a0 participant slot, a1 ParticipantSetup): with flag 0x1 the head palettes come from
// the two head assets and the four head colour bytes (and, while LightingMode is 1, the head parts'
// vertex colours are converted); with flag 0x200 alone the palettes of groups 5 and 4 are
// recoloured. Then every non-zero head image h of the setup composes image h + 1 with colours h
// onto the head part at the same position of the head list, a choice made here.
void func_8001B5B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = slot_of(ctx);
    const std::uint32_t s = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t flags = lw(rdram, s + se::flags);
    if ((flags & sf::tail_b) != 0) {
        call(rdram, ctx, func_8001BA40, s, n);
        for (std::uint32_t i = 0; i < 4; ++i) {
            call(rdram, ctx, func_8001B93C, s, n, i);
        }
        if (lhu(rdram, greyscale_flag) == 1) {
            each_part(rdram, slot_list_head, [&](std::uint32_t, std::uint32_t b) {
                const std::uint32_t record = participant_part(n, b);
                const std::uint32_t vertices = lw(rdram, record + mp::vertices);
                // 256 halfwords at most, never past the part's own vertices.
                const std::uint32_t count = std::min<std::uint32_t>(256, 8u * lbu(rdram, record + mp::vertex_count));
                if (vertices != 0 && count != 0) {
                    call(rdram, ctx, func_8000C294, vertices, count);
                }
            });
        }
    } else if ((flags & 0x200u) != 0) {
        for (const std::uint32_t g : {5u, 4u}) {
            call(rdram, ctx, func_8001BC88, n, s + 8 * g + 4, g, 0);
        }
    }
    each_part(rdram, slot_list_head, [&](std::uint32_t p, std::uint32_t b) {
        const std::uint32_t h = p < 15 ? lhu(rdram, s + se::head_images + 2 * p) : 0u;
        if (h != 0) {
            call7(rdram, ctx, func_8000C96C, participant_part(n, b), h + 1, h, 0, 32, 0, 0);
        }
    });
}
