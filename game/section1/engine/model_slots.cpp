// Main segment: the model slots' set-up services: the loaded character id and body shape selector
// of a slot; the loading of one part's image and colours with the slot's own copy of the colours
// (at least 32 bytes, one 16-colour palette, whatever the asset's size); the slot set-up with its
// 25-node tree, the two pass loads and the 20-node shadow tree; and the slot's release.
//
// The set-up and the tables it reads are guest data. Node numbers taken from tables (attachment
// nodes, shadow siblings) outside the record's nodes name no node; a draw record the record pool
// could not give (0) is never written through; the colour variant copy takes only variants that lie
// inside the colours the part loaded, and a part without a colour block gets neither the copy nor
// the blackout. Freed colour copies have their words cleared as well as their sizes, so a later
// part load never frees a block twice.
#include "tvn2/model_slots.h"
#include "tvn2/assets.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;

namespace {

namespace sn = scene_node;
namespace dr = draw_record;
namespace sf = setup_field;

std::uint32_t slot_of(const GuestContext* ctx) {
    return reg32(ctx->r4) & 0xFFFFu;
}

std::uint32_t record_of(const std::uint8_t* rdram, std::uint32_t node) {
    return lw(rdram, node + sn::first_record);
}

// Stores the float bits `value` at `field` of the node's draw record, when it has one.
void set_record_float(std::uint8_t* rdram, std::uint32_t node, std::uint32_t field, std::uint32_t value) {
    const std::uint32_t r = record_of(rdram, node);
    if (r != 0) {
        sw(rdram, r + field, value);
    }
}

// Frees the slot's 25 colour copies and clears their words and sizes.
void free_colour_copies(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t slot) {
    for (std::uint32_t p = 0; p < slot_part_count; ++p) {
        call(rdram, ctx, func_80000A00, lw(rdram, slot_colour_block(slot, p)));
        sw(rdram, slot_colour_block(slot, p), 0);
        sh(rdram, slot_colour_size(slot, p), 0);
    }
}

// func_8000C124 on (node, object) with kind 4 at the origin.
void init_node(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, std::uint32_t object) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, 0);
    set_stack_arg(rdram, ctx, 5, 0);
    call(rdram, ctx, func_8000C124, node, object, node_init_kind, 0);
}

// func_8000C1AC: binds `object` with model `kind` to `node` under `parent`, before `sibling`.
void bind_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, std::uint32_t object, std::uint32_t pool,
               std::uint32_t kind, std::uint32_t parent, std::uint32_t sibling) {
    StackFrame frame(ctx, 0x28);
    set_stack_arg(rdram, ctx, 4, parent);
    set_stack_arg(rdram, ctx, 5, 0);
    set_stack_arg(rdram, ctx, 6, sibling);
    call(rdram, ctx, func_8000C1AC, node, object, pool, kind);
}

// func_80014168 on part p of the slot.
void load_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t slot, std::uint32_t part, std::uint32_t image,
               std::uint32_t colours) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, part);
    call(rdram, ctx, func_80014168, slot_object(slot, part), image, colours, slot);
}

// An unbound optional node: never drawn, no parent, its draw record without vertices or list.
void empty_node(std::uint8_t* rdram, std::uint32_t node) {
    sb(rdram, node + sn::kind, sn::never_drawn);
    sw(rdram, node + sn::parent, 0);
    const std::uint32_t r = record_of(rdram, node);
    if (r != 0) {
        sw(rdram, r + dr::vertices, 0);
        sw(rdram, r + dr::display_list, 0);
        sh(rdram, r + dr::vertex_count, 0);
        sh(rdram, r + dr::vertex_slot, 0);
    }
}

// The node of the slot that a nibble answer names: 2 is read as 1, 0 (or a number outside the 25
// nodes) names none.
std::uint32_t named_node(std::uint32_t slot, std::uint32_t answer) {
    const auto n = static_cast<std::int32_t>(answer);
    if (n == 2) {
        return actor_node(slot, 1);
    }
    if (n <= 0 || n >= static_cast<std::int32_t>(actor_node_count)) {
        return 0;
    }
    return actor_node(slot, static_cast<std::uint32_t>(n));
}

} // namespace

// v0 = the slot's loaded character id (-1 = none).
void func_800140CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    set_result32(ctx,
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, tvn2::slot_character_ids + 2 * slot))));
}

// v0 = the slot's body shape selector.
void func_800140E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    set_result32(ctx,
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, body_shape_selectors + 2 * slot))));
}

// Part load (a0 display object, a1 image asset, a2 colour asset or 0, a3 slot, sp+16 part): loads
// both into the object; with colours, the slot's previous copy for the part is freed and the
// colours are loaded again into a block of max(size, 32) bytes, whose size in halfwords (of the
// bytes loaded) is kept beside it.
void func_80014168(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t object = reg32(ctx->r4);
    const std::uint32_t image = reg32(ctx->r5);
    const std::uint32_t colours = reg32(ctx->r6);
    const std::uint32_t slot = reg32(ctx->r7) & 0xFFFFu;
    const std::uint32_t part = arg(rdram, ctx, 4) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    const std::uint32_t info = frame.at(0x18);
    call(rdram, ctx, func_8000C4F0, object, image, colours);
    if ((colours & 0xFFFFu) == 0) {
        return;
    }
    call(rdram, ctx, func_80003DC4, info, colours & 0xFFFFu);
    const std::uint32_t size = lw(rdram, info + asset_info::unpacked_size);
    call(rdram, ctx, func_80000A00, lw(rdram, slot_colour_block(slot, part)));
    const std::uint32_t block = call(rdram, ctx, func_80000898, std::max(size, colour_block_minimum));
    sw(rdram, slot_colour_block(slot, part), block);
    call(rdram, ctx, func_80003E88, info, colours & 0xFFFFu, block);
    sh(rdram, slot_colour_size(slot, part), static_cast<std::uint16_t>(size >> 1));
}

// Slot set-up (a0 slot, a1 character id, a2 variant, 16-bit each): on the first call initialises
// all four slots' tables; records the id, initialises the 25 nodes and objects, creates the slot's
// pool, builds the character description (cleared for ids below 1, else unpacked from the
// character's data), rebuilds the model from it, loads both passes and builds the shadow tree.
void func_80014730(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    const auto id = static_cast<std::int16_t>(reg32(ctx->r5));
    const auto variant = static_cast<std::int16_t>(reg32(ctx->r6));
    StackFrame frame(ctx, 0x68);
    const std::uint32_t description = frame.at(0x20); // 62-byte ParticipantRecord
    if (lhu(rdram, slot_tables_pending) != 0) {
        sh(rdram, slot_tables_pending, 0);
        for (std::uint32_t s = 0; s < slot_count; ++s) {
            sh(rdram, tvn2::slot_character_ids + 2 * s, 0xFFFFu);
            sh(rdram, requested_character_ids + 2 * s, 0xFFFFu);
            sb(rdram, model_change_steps + s, 0xFFu);
            sb(rdram, slot_image_loaded + s, 0);
            sb(rdram, slot_first_use_bytes + s, slot_first_use_value);
            for (std::uint32_t p = 0; p < slot_part_count; ++p) {
                sw(rdram, slot_colour_block(s, p), 0);
                sh(rdram, slot_colour_size(s, p), 0);
            }
            sw(rdram, slot_pools + draw_pool::size * s + draw_pool::block_a, 0);
            sw(rdram, slot_pools + draw_pool::size * s + draw_pool::block_b, 0);
            sh(rdram, character_variants + 2 * s, 0);
        }
    }
    sh(rdram, tvn2::slot_character_ids + 2 * slot, static_cast<std::uint16_t>(id));
    sh(rdram, requested_character_ids + 2 * slot, static_cast<std::uint16_t>(id));
    for (std::uint32_t p = 0; p < actor_node_count; ++p) {
        init_node(rdram, ctx, actor_node(slot, p), slot_object(slot, p));
        call(rdram, ctx, func_800018D4, actor_node(slot, p), 0);
    }
    const std::uint32_t pool = slot_pools + draw_pool::size * slot;
    call(rdram, ctx, func_800108E8, pool, slot_pool_vertex_units, slot_pool_command_units);
    sh(rdram, character_variants + 2 * slot, static_cast<std::uint16_t>(variant));
    const auto id32 = static_cast<std::uint32_t>(static_cast<std::int32_t>(id));
    const auto variant32 = static_cast<std::uint32_t>(static_cast<std::int32_t>(variant));
    if (id < 1) {
        call(rdram, ctx, func_8001C210, id32, variant32, description);
    } else {
        call(rdram, ctx, func_8001C770, call(rdram, ctx, func_80009BA8, id32, variant32), description);
    }
    sb(rdram, description + 0x36, 0);
    const std::uint32_t scale = call(rdram, ctx, func_80009D50, id32);
    call(rdram, ctx, func_80014CE0, slot, description, scale);
    const std::uint32_t setup = participant_setup(slot);
    call(rdram, ctx, func_8001A89C, setup);
    call(rdram, ctx, func_80017C68, setup, slot, 0);
    call(rdram, ctx, func_80017C68, setup, slot, 1);
    call(rdram, ctx, func_8001533C, shadow_node(slot, 0), shadow_object(slot, 0));
}

// Slot release (a0 slot): no character; frees the colour copies, the 25 nodes with their objects,
// the image record when loaded, the shadow parts and the pool.
void func_80014AAC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    sh(rdram, tvn2::slot_character_ids + 2 * slot, 0xFFFFu);
    sh(rdram, requested_character_ids + 2 * slot, 0xFFFFu);
    free_colour_copies(rdram, ctx, slot);
    for (std::uint32_t p = 0; p < actor_node_count; ++p) {
        call(rdram, ctx, func_8000D36C, actor_node(slot, p), slot_object(slot, p));
    }
    if (lbu(rdram, slot_image_loaded + slot) == 1) {
        call(rdram, ctx, func_8000FF9C, slot_image_records + 8 * slot);
    }
    call(rdram, ctx, func_80015490, shadow_node(slot, 0), shadow_object(slot, 0));
    call(rdram, ctx, func_80010984, slot_pools + draw_pool::size * slot);
}

// Model rebuild (a0 slot, a1 character description or 0, a2 scale value): with a description, frees
// the colour copies, empties the pool, fills the slot's ParticipantSetup, builds the node tree,
// measures the body, sets the scale (128 when a2 has any bit of 0xFF00) and the body shape.
void func_80014CE0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    const std::uint32_t description = reg32(ctx->r5);
    const std::uint32_t scale = reg32(ctx->r6);
    if (description == 0) {
        return;
    }
    free_colour_copies(rdram, ctx, slot);
    call(rdram, ctx, func_80010978, slot_pools + draw_pool::size * slot);
    const std::uint32_t setup = participant_setup(slot);
    call(rdram, ctx, func_8001A858, description, setup);
    call(rdram, ctx, func_800174B8, setup, slot);
    call(rdram, ctx, func_80011B84, slot);
    call(rdram, ctx, func_80014088, slot, scale);
    const std::uint32_t selector = lbu(rdram, description);
    call(rdram, ctx, func_80011164, slot, selector);
    sh(rdram, body_shape_selectors + 2 * slot, static_cast<std::uint16_t>(selector));
}

// Pass load (a0 slot, a1 pass) on the slot's own ParticipantSetup.
void func_80014E4C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    call(rdram, ctx, func_80017C68, participant_setup(slot), slot, reg32(ctx->r5));
}

// Shadow tree (a0 ShadowRecord, a1 its 20 display objects): node 0 is the root of 19 siblings in the
// order of the sibling table; bones with a shadow kind get the shared shadow mesh and its list,
// the others are never drawn.
void func_8001533C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t shadow = reg32(ctx->r4);
    const std::uint32_t objects = reg32(ctx->r5);
    const auto node = [&](std::uint32_t k) { return shadow + sn::size * k; };
    // A sibling byte outside the bones 1..19 names no node.
    const auto named = [&](std::uint32_t b) { return b >= 1 && b < shadow_node_count ? node(b) : 0u; };
    init_node(rdram, ctx, node(0), objects);
    sw(rdram, node(0) + sn::first_child, named(lbu(rdram, shadow_siblings)));
    for (std::uint32_t k = 1; k < shadow_node_count; ++k) {
        const std::uint32_t object = objects + model_part::size * k;
        init_node(rdram, ctx, node(k), object);
        bind_part(rdram, ctx, node(k), object, 0, shadow_part_model, 0, named(lbu(rdram, shadow_siblings + k)));
        if (lbu(rdram, shadow_kinds + k) != 0) {
            call(rdram, ctx, func_8000C648, object, shadow_image_asset, shadow_colour_asset);
            call(rdram, ctx, func_8000ECD4, object);
            set_record_float(rdram, node(k), dr::depth_bias, shadow_depth_bias);
        } else {
            sb(rdram, node(k) + sn::kind, sn::never_drawn);
        }
    }
    sw(rdram, node(shadow_node_count - 1) + sn::next_sibling, 0);
}

// Shadow release (a0 ShadowRecord, a1 its display objects): gives back each part's shared data and
// releases its node.
void func_80015490(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t shadow = reg32(ctx->r4);
    const std::uint32_t objects = reg32(ctx->r5);
    for (std::uint32_t k = 0; k < shadow_node_count; ++k) {
        call(rdram, ctx, func_8000C824, objects + model_part::size * k);
        call(rdram, ctx, func_8000D36C, shadow + sn::size * k, objects + model_part::size * k);
    }
}

// Node tree (a0 ParticipantSetup, a1 slot): binds the 19 bone parts under node 0, parts 20 and 21
// under nodes 5 and 20, the extra parts 22..24 under the nodes their items name, joins the meshes
// at the joints and sets the draw records' offsets from the appearance flags.
void func_800174B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t setup = reg32(ctx->r4);
    const std::uint32_t slot = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t pool = slot_pools + draw_pool::size * slot;
    const auto N = [&](std::uint32_t p) { return actor_node(slot, p); };
    const auto O = [&](std::uint32_t p) { return slot_object(slot, p); };
    sw(rdram, N(0) + sn::first_child, N(1));
    for (std::uint32_t p = 1; p <= bone_count; ++p) {
        const std::uint32_t kind = lhu(rdram, setup + 8 * p + sf::part_kind);
        if (kind != 0) {
            bind_part(rdram, ctx, N(p), O(p), pool, kind, N(0), N(p + 1));
        }
    }
    sw(rdram, N(bone_count) + sn::next_sibling, 0);
    // Parts 20 (under node 5) and 21 (under node 20).
    for (const auto& [part, parent] : {std::pair{20u, 5u}, std::pair{21u, 20u}}) {
        const std::uint32_t kind = lhu(rdram, setup + 8 * part + sf::part_kind);
        if (kind != 0) {
            sb(rdram, N(part) + sn::kind, lbu(rdram, N(parent) + sn::kind));
            bind_part(rdram, ctx, N(part), O(part), pool, kind, N(parent), 0);
            sw(rdram, N(parent) + sn::first_child, N(part));
        } else {
            empty_node(rdram, N(part));
            sw(rdram, N(parent) + sn::first_child, 0);
        }
    }
    // Extra parts on the nodes their attachment items name.
    for (std::uint32_t j = 0; j < 3; ++j) {
        const std::uint32_t part = 22 + j;
        const std::uint32_t item = lhu(rdram, setup + sf::extra_items + 2 * j);
        const std::uint32_t attach = named_node(slot, call(rdram, ctx, func_800186D0, 0, item));
        if (attach == 0) {
            empty_node(rdram, N(part));
            continue;
        }
        const std::uint32_t kind = lhu(rdram, setup + sf::extra_parts + 8 * j + sf::part_kind);
        bind_part(rdram, ctx, N(part), O(part), pool, kind, attach, lw(rdram, attach + sn::first_child));
        sw(rdram, attach + sn::first_child, N(part));
        const std::uint32_t b = named_node(slot, call(rdram, ctx, func_800186D0, 2, item));
        const std::uint32_t a = named_node(slot, call(rdram, ctx, func_800186D0, 1, item));
        call(rdram, ctx, func_8000D174, N(part), O(part), b, a);
        const auto bias = static_cast<std::int32_t>(call(rdram, ctx, func_8001870C, item));
        set_record_float(rdram, N(part), dr::depth_bias, bits_of(static_cast<float>(bias)));
        const std::uint32_t placement = lhu(rdram, setup + sf::extra_placement);
        const std::uint32_t from = named_node(slot, call(rdram, ctx, func_8001871C, j, placement));
        const std::uint32_t to_record = record_of(rdram, N(part));
        if (from != 0 && record_of(rdram, from) != 0 && to_record != 0) {
            for (std::uint32_t f = 0; f < 3; ++f) {
                sw(rdram, to_record + dr::centroid + 4 * f, lw(rdram, record_of(rdram, from) + dr::centroid + 4 * f));
            }
        }
    }
    // Meshes that straddle a joint: (part; group B node, group A node).
    static constexpr std::uint32_t joins[][3] = {{2, 1, 3},   {4, 3, 5},    {7, 6, 1}, {14, 13, 1},
                                                 {11, 9, 12}, {16, 17, 19}, {1, 7, 14}};
    for (const auto& j : joins) {
        call(rdram, ctx, func_8000D174, N(j[0]), O(j[0]), N(j[1]), N(j[2]));
    }
    // Draw-record offsets.
    const auto bias = [&](std::uint32_t p, float v) { set_record_float(rdram, N(p), dr::depth_bias, bits_of(v)); };
    for (const std::uint32_t p : {12u, 19u}) {
        const std::uint32_t r = record_of(rdram, N(p));
        if (r != 0) {
            sw(rdram, r + dr::centroid + 4, bits_of(lwf(rdram, r + dr::centroid + 4) - 5.0f));
        }
    }
    if (record_of(rdram, N(5)) != 0) {
        set_record_float(rdram, N(3), dr::centroid + 8, lw(rdram, record_of(rdram, N(5)) + dr::centroid + 8));
    }
    bias(4, 0.0f);
    bias(21, 0.0f);
    const std::uint32_t flags = lw(rdram, setup + setup_entry::flags);
    if ((flags & 0x20u) != 0) {
        bias(20, 0.0f), bias(4, -4.0f), bias(5, 0.0f);
    } else if ((flags & 0x200u) != 0) {
        bias(20, 3.0f), bias(5, -2.0f);
    } else if ((flags & 0x80u) != 0) {
        bias(20, 1.0f), bias(5, 2.0f), bias(21, -4.0f);
    } else if ((flags & 0x101u) == 0) {
        bias(20, 3.0f), bias(5, -4.0f);
    } else if ((flags & 0x100u) == 0) {
        bias(20, 0.0f), bias(5, 3.0f), bias(21, -1.0f);
    } else {
        bias(20, 0.0f), bias(4, 4.0f), bias(5, 3.0f), bias(21, -1.0f);
    }
    bias(7, -5.0f), bias(14, -5.0f);
    bias(6, -7.0f), bias(13, -7.0f);
    bias(8, 7.0f), bias(15, 7.0f);
}

// Pass load (a0 ParticipantSetup, a1 slot, a2 pass 0 or 1). Pass 0: the bone parts of the first
// pass table with the colour variant (or the blackout) applied, the extra parts, then the body
// build and the image copy. Pass 1: part 4, the colours of object 5, the slot's image record, parts
// 20 and 21, then the head build.
void func_80017C68(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t setup = reg32(ctx->r4);
    const std::uint32_t slot = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t pass = reg32(ctx->r6);
    const auto u16_at = [&](std::uint32_t off) { return static_cast<std::uint32_t>(lhu(rdram, setup + off)); };
    if (pass == 0) {
        const std::uint32_t flags = lw(rdram, setup + setup_entry::flags);
        const auto variant = static_cast<std::int8_t>(lbu(rdram, setup + sf::colour_variant));
        for (std::uint32_t p = 1; p <= bone_count; ++p) {
            if (static_cast<std::int8_t>(lbu(rdram, first_pass_parts + p)) < 0) {
                continue;
            }
            load_part(rdram, ctx, slot, p, u16_at(8 * p + sf::part_image), u16_at(8 * p + sf::part_colour));
            const std::uint32_t colours = lw(rdram, slot_object(slot, p) + model_part::palette);
            if (colours == 0) {
                continue;
            }
            if ((flags & appearance_flag::blackout) != 0) {
                for (std::uint32_t i = 0; i < 16; ++i) {
                    sh(rdram, colours + 2 * i, 1);
                }
            } else if (variant > 0 && p != 1) {
                // Only a variant that lies inside the colours the part loaded is copied.
                const std::uint32_t loaded = 2u * lhu(rdram, slot_colour_size(slot, p));
                const std::uint32_t from = palette_bytes * static_cast<std::uint32_t>(variant);
                if (from + palette_bytes <= loaded) {
                    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(colours),
                                                 guestos::sign_extend_addr(colours + from), palette_bytes);
                }
            }
        }
        for (std::uint32_t j = 0; j < 3; ++j) {
            const std::uint32_t image = u16_at(sf::extra_parts + 8 * j + sf::part_image);
            if (image != 0) {
                load_part(rdram, ctx, slot, 22 + j, image, u16_at(sf::extra_parts + 8 * j + sf::part_colour));
            }
        }
        call(rdram, ctx, func_8001AB84, slot, setup);
        call(rdram, ctx, func_80018590, slot);
        return;
    }
    load_part(rdram, ctx, slot, 4, u16_at(8 * 4 + sf::part_image), u16_at(8 * 4 + sf::part_colour));
    call(rdram, ctx, func_8000C4F0, slot_object(slot, 5), u16_at(8 * 5 + sf::part_image),
         u16_at(8 * 5 + sf::part_colour));
    const std::uint32_t image_colours = u16_at(sf::slot_colour);
    if (image_colours == 0) {
        sb(rdram, slot_image_loaded + slot, 0);
    } else {
        call(rdram, ctx, func_8000F7C0, slot_image_records + 8 * slot, u16_at(sf::slot_image), image_colours);
        sb(rdram, slot_image_loaded + slot, 1);
        StackFrame frame(ctx, 0x20);
        call(rdram, ctx, func_80003DC4, frame.at(0x10), image_colours);
        sh(rdram, slot_image_sizes + 2 * slot,
           static_cast<std::uint16_t>(lw(rdram, frame.at(0x10) + asset_info::unpacked_size)));
    }
    for (const std::uint32_t part : {20u, 21u}) {
        const std::uint32_t colours = u16_at(8 * part + sf::part_colour);
        if (colours != 0) {
            call(rdram, ctx, func_8000C4F0, slot_object(slot, part), u16_at(8 * part + sf::part_image), colours);
        }
    }
    call(rdram, ctx, func_8001B5B4, slot, setup);
}
