// Main segment: the scene sprite resources (a pool, mesh records from the scene's image-id lists,
// texture lists that are the participants' image records, and frame records), created once and
// released exactly; the participants' image copies and part-mesh rebuilds; and per-participant
// display values: the value table, the shape bytes, and the look-ups of packed nibbles and items.
//
// How the creator steps through its lists (in order: group by group, record by record, an id of 0
// leaving its record empty) and how the mesh rebuild picks a part's mesh are choices made here; the
// release frees exactly what the creator made. Id lists are guest data: a list word outside guest
// memory gives no ids, and a copied image never runs past the image record's block.
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/models.h"
#include "tvn2/participants.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;

namespace {

namespace mr = mesh_record;
namespace tl = texture_list;

constexpr std::uint32_t row_records = 11u, grid_records = 12u;
constexpr std::uint32_t slot_count_of_images = 16u; // four image records per participant

bool range_ok(std::uint32_t addr, std::uint32_t len) {
    return addr != 0 && guestos::guest_range_ok(guestos::sign_extend_addr(addr), len);
}

// True when a halfword can be read at `addr`: aligned and in guest memory.
bool half_ok(std::uint32_t addr) {
    return (addr & 1u) == 0 && range_ok(addr, 2);
}

// Halfword i of the id list named by the word at `word`; 0 for no list.
std::uint32_t list_id(const std::uint8_t* rdram, std::uint32_t word, std::uint32_t i) {
    const std::uint32_t list = lw(rdram, word);
    return half_ok(list + 2 * i) ? lhu(rdram, list + 2 * i) : 0u;
}

std::uint32_t image_record(std::uint32_t slot, std::uint32_t i) {
    return participant_image_records + participant_image_record_bytes * slot + tl::size * i;
}

// Calls fn(record) for every mesh record of the scene.
template <typename Fn> void each_mesh(Fn fn) {
    for (std::uint32_t k = 0; k < 2 * row_records; ++k) {
        fn(scene_meshes_rows + mr::size * k, k / row_records, k % row_records, scene_row_lists);
    }
    for (std::uint32_t k = 0; k < 2 * grid_records; ++k) {
        fn(scene_meshes_grid + mr::size * k, k / grid_records, k % grid_records, scene_grid_lists);
    }
}

// The signed table byte of nibble a0 (0..2) of a1; 0 for other indices.
std::uint32_t nibble_byte(const std::uint8_t* rdram, const GuestContext* ctx) {
    const std::uint32_t index = reg32(ctx->r4);
    if (index > 2) {
        return 0;
    }
    const std::uint32_t n = (reg32(ctx->r5) >> (4 * index)) & 15u;
    return static_cast<std::uint32_t>(
        static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, nibble_table + n))));
}

} // namespace

// Scene resources (a0 light flag): when none exist, sets the light colour (grey with a0, else the
// default), creates the pool, loads every mesh record from its id list and every participant image
// record from its id pair, and sets up the frame records.
void func_80017EF4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t light = reg32(ctx->r4);
    if (lw(rdram, scene_resource_state) != 0) {
        return;
    }
    sw(rdram, scene_resource_state, 1);
    if (light != 0) {
        call(rdram, ctx, func_8000E5C0, 128, 128, 128, 255);
    } else {
        call(rdram, ctx, func_8000E5FC);
    }
    call(rdram, ctx, func_800108E8, scene_pool, scene_pool_vertex_units, scene_pool_command_units);
    each_mesh([&](std::uint32_t mesh, std::uint32_t group, std::uint32_t i, std::uint32_t lists) {
        const std::uint32_t id = list_id(rdram, lists + 4 * group, i);
        if (id != 0) {
            call(rdram, ctx, func_8000D488, mesh, scene_pool, id);
        }
    });
    for (std::uint32_t k = 0; k < slot_count_of_images; ++k) {
        const std::uint32_t image = lhu(rdram, scene_texture_ids + 4 * k);
        const std::uint32_t colours = lhu(rdram, scene_texture_ids + 4 * k + 2);
        call(rdram, ctx, func_8000D5FC, participant_image_records + tl::size * k, image, colours);
    }
    for (std::uint32_t k = 0; k < scene_frame_count; ++k) {
        call(rdram, ctx, func_8000DD18, scene_frames + vertex_frame::size * k);
        sb(rdram, part_mesh_values + k, 0xFF);
    }
}

// Scene resources release: when they exist, releases every mesh record, participant image record
// and frame record and the pool.
void func_80018158(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, scene_resource_state) != 1) {
        return;
    }
    each_mesh([&](std::uint32_t mesh, std::uint32_t, std::uint32_t, std::uint32_t) {
        call(rdram, ctx, func_8000D584, mesh);
    });
    for (std::uint32_t k = 0; k < slot_count_of_images; ++k) {
        call(rdram, ctx, func_8000DCA4, participant_image_records + tl::size * k);
    }
    for (std::uint32_t k = 0; k < scene_frame_count; ++k) {
        call(rdram, ctx, func_8000DDB4, scene_frames + vertex_frame::size * k);
    }
    call(rdram, ctx, func_80010984, scene_pool);
    sw(rdram, scene_resource_state, 0);
}

// Part-mesh rebuild: for each participant whose setup flags have no bit of 0x404, each of its four
// parts whose value (the byte of the part's list at the participant's shape) changed is drawn
// again from its mesh record: odd parts step 176 bytes (a group of 11 records) per value, even
// parts one record, from the part-mesh base; the part's node is the head part at the same place of
// the head list.
void func_800182F0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    for (std::uint32_t m = 0; m < 4; ++m) {
        if ((lw(rdram, participant_setup(m) + setup_entry::flags) & skipped_mesh_flags) != 0) {
            continue;
        }
        const std::uint32_t shape = lbu(rdram, shape_bytes + m);
        for (std::uint32_t i = 0; i < participant_images_per_slot; ++i) {
            const std::uint32_t list = lw(rdram, part_value_lists + 4 * i);
            if (!range_ok(list + shape, 1)) {
                continue;
            }
            const std::uint32_t v = lbu(rdram, list + shape);
            const std::uint32_t current = part_mesh_values + 4 * m + i;
            if (v == lbu(rdram, current)) {
                continue;
            }
            sb(rdram, current, static_cast<std::uint8_t>(v));
            const std::uint32_t part = lbu(rdram, slot_list_head + i);
            if (part == 0 || part >= 25) {
                continue;
            }
            const std::uint32_t mesh = lw(rdram, part_mesh_base) + ((i & 1) != 0 ? 176u : mr::size) * v;
            const std::uint32_t node = actor_node(m, part);
            call(rdram, ctx, func_8000DE38, scene_frames + vertex_frame::size * (4 * m + i), node, mesh,
                 image_record(m, i));
        }
    }
}

// Value table (a0 slot, a1 value): entry a0 = a1 (16-bit).
void func_80018550(std::uint8_t* rdram, GuestContext* ctx) {
    sh(rdram, slot_character_ids + 2 * (reg32(ctx->r4) & 0xFFFFu), static_cast<std::uint16_t>(reg32(ctx->r5)));
}

// Shape byte (a0 slot, a1 shape): a1 up to 18 is stored and returned; larger values change
// nothing and give a0 << 16.
void func_80018568(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const std::uint32_t shape = reg32(ctx->r5) & 0xFFFFu;
    if (shape > max_shape) {
        set_result32(ctx, slot << 16);
        return;
    }
    sb(rdram, shape_bytes + (slot & 0xFFFFu), static_cast<std::uint8_t>(shape));
    set_result32(ctx, shape);
}

// Image copy (a0 participant slot): while the scene resources exist, the participant's image record
// i takes the 512 image bytes of the part slot that entry i of the image-copy list names, when
// both have an image block and the record's holds 512 bytes.
void func_80018590(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4) & 3u;
    if (lw(rdram, scene_resource_state) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t i = 0; i < participant_images_per_slot; ++i) {
        const std::uint32_t part = lbu(rdram, image_copy_parts + i);
        if (part == 0) {
            break;
        }
        if (part >= 25) {
            continue;
        }
        const std::uint32_t from = lw(rdram, participant_part(n, part) + model_part::image);
        const std::uint32_t record = image_record(n, i);
        const std::uint32_t to = lw(rdram, record + tl::image);
        if (from != 0 && to != 0 && lw(rdram, record + tl::in_use) >= participant_image_bytes + 8) {
            call(rdram, ctx, func_80032220, from + 8, to + 8, participant_image_bytes);
        }
    }
}

// v0 = the signed table byte for nibble a0 (0..2) of a1; 0 when a0 is above 2.
void func_800186D0(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, nibble_byte(rdram, ctx));
}

// v0 = (a0 >> 11) with bit 0 cleared.
void func_8001870C(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, (reg32(ctx->r4) >> 11) & ~1u);
}

// The same look-up as func_800186D0.
void func_8001871C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, nibble_byte(rdram, ctx));
}
