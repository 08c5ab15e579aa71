// Main segment: scene props, carried objects and participant markers, four of each. Props are
// models (types 0..6) or one-shot camera-facing effects (7, 8) that lie free or ride on node 17
// of a participant; carried objects are textured meshes on a body node; markers blink above a
// participant while its slot plays the marker animation. The effect lists are written in place
// into fixed 512-byte blocks; texture sizes from image headers are taken as the console's shifts
// take them (low five bits), so no header makes a list overrun its block.
#include "tvn2/arena.h"
#include "tvn2/camera.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"

#include "guestos/os_device_routines.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace tvn2;
namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;
namespace pr = tvn2::prop;
namespace pe = tvn2::prop_effect_field;

namespace {

// First word of the command that closes a display list. The list writers below store it with a
// second word of 0, so it takes eight bytes.
constexpr std::uint32_t end_command = 0xDF000000u;

// Reads a byte with its sign, so a stored 0xFF comes back as -1, the mark for no type, no owner,
// no slot or a hidden marker in the tables below.
std::int32_t s8_at(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<std::int8_t>(lbu(rdram, a));
}

// Hides or shows a node through bit 0x80 of its draw record's kind word and keeps the other bits.
// A node without a record is left as it is, so the node has to be set up first.
void set_drawn(std::uint8_t* rdram, std::uint32_t node, bool drawn) {
    const std::uint32_t r = lw(rdram, node + sn::first_record);
    if (r != 0) {
        const std::uint32_t w = lw(rdram, r + dr::kind);
        sw(rdram, r + dr::kind, drawn ? w & ~0x80u : w | 0x80u);
    }
}

// The node draws `list` over the four vertices of `quad` in the unlit pass.
void bind_quad(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, std::uint32_t quad, std::uint32_t list) {
    // The record is looked up after func_800018D4 and not before, so the fields go into whatever
    // record the node has once that call is done.
    sb(rdram, node + sn::light_tint, 0);
    sw(rdram, node + sn::vertices, quad);
    call(rdram, ctx, func_800018D4, node, 4);
    if (const std::uint32_t r = lw(rdram, node + sn::first_record); r != 0) {
        // This overwrites the whole kind word and with it the hidden bit 0x80. A caller that wants
        // the quad hidden must therefore call set_drawn after bind_quad, as the marker creation
        // does.
        sw(rdram, r + dr::kind, 1);
        sh(rdram, r + dr::vertex_count, 4);
        sh(rdram, r + dr::vertex_slot, 0);
        sw(rdram, r + dr::vertices, quad);
        sw(rdram, r + dr::display_list, list);
    }
}

// One corner of a flat quad: position x, y and texture coordinates s, t.
struct Quad {
    std::int32_t x, y, s, t;
};
// Writes four vertices of 16 bytes in a row. The stack arguments go into the caller's frame, since
// none is opened here: the highest one, number 8, ends at sp+36, so the caller needs a StackFrame
// at least that large.
void write_quad(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t at, const Quad (&q)[4]) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        set_stack_arg(rdram, ctx, 4, static_cast<std::uint32_t>(q[i].t));
        set_stack_arg(rdram, ctx, 5, 0);
        set_stack_arg(rdram, ctx, 6, 0);
        set_stack_arg(rdram, ctx, 7, 0);
        set_stack_arg(rdram, ctx, 8, 255);
        call(rdram, ctx, func_80010778, at + 16u * i, static_cast<std::uint32_t>(q[i].x),
             static_cast<std::uint32_t>(q[i].y), static_cast<std::uint32_t>(q[i].s));
    }
}

// The texture-load words of an image record, from the render mode to the tile size.
std::vector<std::uint32_t> texture_words(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t kind) {
    // An image record is two words, the image address and the colours address. Both end up inside
    // the words built here, so a list made from them is valid only as long as those two blocks
    // stay loaded.
    const std::uint32_t image = lw(rdram, record);
    const std::uint32_t colours = lw(rdram, record + 4);
    const std::uint32_t b4 = lbu(rdram, image + 4), b5 = lbu(rdram, image + 5);
    const std::uint32_t b6 = lbu(rdram, image + 6), b7 = lbu(rdram, image + 7);
    // Header bytes 6 and 7 are powers of two: a byte of 5 gives 32. The mask keeps the shift below
    // 32, beyond which a C++ shift of this type is undefined.
    const std::uint32_t w = 1u << (b6 & 31u), h = 1u << (b7 & 31u);
    // Packs the low two bits of bytes 4 and 5 and the low four bits of both size exponents into
    // one tile word. It is used twice below, once combined with 0x07000000 for the load and once
    // alone for drawing.
    const std::uint32_t f = (b4 & 3u) << 8 | (b6 & 15u) << 4 | (b5 & 3u) << 18 | (b7 & 15u) << 14;
    const std::uint32_t w16 = w / 16;
    // w16 counts groups of 16 texels in a row and the quotient is rounded up: a width of 32 gives
    // w16 = 2 and (2048 + 1) / 2 = 1024. Widths below 16 give w16 = 0, where 2048 is taken to
    // avoid dividing by zero.
    const std::uint32_t dxt = w16 != 0 ? (2048 + w16 - 1) / w16 : 2048;
    // Groups of four texels, rounded up, less one: 32 by 32 gives 1027 / 4 - 1 = 255. The limit
    // 0x7FF keeps the value inside its field above dxt. If w * h wraps to 0, the subtraction gives
    // the largest 32-bit number and the limit catches that as well.
    const std::uint32_t texels = std::min<std::uint32_t>((w * h + 3) / 4 - 1, 0x7FF);
    // The result is 34 words, 136 bytes, whatever the image. The first six words hold the state
    // that depends on the kind and on the way of drawing; func_80020E54 skips exactly these, so a
    // word added or removed before 0xE3000A01 must be matched there. The mask 0x7FFFFFFF drops the
    // top address bit, and the texels start 8 bytes into the image, after its header.
    return {0xE200001Cu,
            0x00504340u,
            0xE2001E01u,
            (kind & 0xFFFFu) < 6 ? 3u : 0u,
            0xFC119623u,
            0xFF2FFFFFu,
            0xE3000A01u,
            0,
            0xFD100000u,
            colours & 0x7FFFFFFFu,
            0xE8000000u,
            0,
            0xF5000100u,
            0x07000000u,
            0xE6000000u,
            0,
            0xF0000000u,
            0x0703C000u,
            0xE7000000u,
            0,
            0xFD500000u,
            (image + 8) & 0x7FFFFFFFu,
            0xF5500000u,
            0x07000000u | f,
            0xE6000000u,
            0,
            0xF3000000u,
            0x07000000u | texels << 12 | dxt,
            0xE7000000u,
            0,
            0xF5400000u | ((w + 14) / 16) << 9,
            f,
            0xF2000000u,
            ((w - 1) * 4) << 12 | (h - 1) * 4};
}

// Returns the address just past the last word written, so that calls can be chained to build a
// list piece by piece. The room in the block is not checked here; the callers' fixed word counts
// decide it.
std::uint32_t put_words(std::uint8_t* rdram, std::uint32_t at, const std::uint32_t* words, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        sw(rdram, at + 4u * static_cast<std::uint32_t>(i), words[i]);
    }
    return at + 4u * static_cast<std::uint32_t>(n);
}

std::uint32_t physical(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t a) {
    return call(rdram, ctx, virtual_to_physical_shim, a);
}

void load_effect_images(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t i = 0; i < effect_image_count; ++i) {
        const std::uint32_t rec = effect_images + 8u * i;
        // Images 0 to 12 have colours of their own, 2257 to 2269; from image 12 on they share
        // 2269. Image 3 takes 2273 with 2260, image 14 takes 2284 with 2269.
        call(rdram, ctx, func_8000F7C0, rec, 2270 + i, 2257 + std::min(i, 12u));
        // Reads the colours address that the load above has put into the record, so it has to come
        // second.
        call(rdram, ctx, func_8001084C, lw(rdram, rec + 4), 1);
    }
}

void load_marker_images(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_8000F7C0, marker_images, 2328, 2327);
    call(rdram, ctx, func_8000F7C0, marker_images + 8, 2330, 2329);
}

void write_marker_lists(std::uint8_t* rdram, GuestContext* ctx) {
    // The lists contain the addresses of the images and colours, so this must run after
    // load_marker_images and again after each reload. The second list starts 0x200 bytes after the
    // first, a distance the blink in func_80022754 relies on.
    call(rdram, ctx, func_80020E54, marker_images, marker_lists, marker_quad);
    call(rdram, ctx, func_80020E54, marker_images + 8, marker_lists + 0x200, marker_quad);
}

void build_meshes(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The same asset pair that func_80022450 computes for variant 0, so each of the four mesh
        // records holds a loaded mesh before any object is attached and can be released there
        // without a test.
        call(rdram, ctx, func_8000D5FC, carried_meshes + 20u * k, 6745, 6744);
    }
}

// A node of the props or carried objects as created: bound to the hidden entry, registered and
// not drawn.
void hidden_node(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node) {
    // Uses the caller's stack frame for the fifth argument, so it may be called only with a frame
    // open.
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, node, 3, 0, 0);
    call(rdram, ctx, func_800106CC, node, hidden_prop_list, lw(rdram, hidden_prop_result), 0);
    call(rdram, ctx, func_8000186C, node);
    // Comes last because set_drawn does nothing while the node has no draw record.
    set_drawn(rdram, node, false);
}

// The draw class of a free object from its reference point.
std::uint32_t draw_class(std::uint8_t* rdram, GuestContext* ctx, float x, float y, float z) {
    const float ax = x >= 0.0f ? x : -x;
    const float az = z >= 0.0f ? z : -z;
    // Class 4 is the square of less than 224 units from the centre on both axes. The next test
    // widens it to 230 for a point at or above prop_high_limit.
    if (ax < 224.0f && az < 224.0f) {
        return 4;
    }
    if (static_cast<double>(y) >= ldf(rdram, prop_high_limit) && ax < 230.0f && az < 230.0f) {
        return 4;
    }
    // Splits the plane along its two diagonals into four sides. (300, 10) has sum 310 and
    // difference 290, giving 0; (10, 300) has difference -290, giving 1; (10, -300) gives 2 and
    // (-300, 10) gives 3.
    const std::uint32_t q = (x + z < 0.0f ? 2u : 0u) | (x - z < 0.0f ? 1u : 0u);
    if (static_cast<double>(y) >= ldf(rdram, prop_ring_limit)) {
        // func_80014C70 takes its two floats in registers f12 and f14, so they are set by hand and
        // the function is called directly. Its answer is read from r2 before the next call can
        // replace it.
        set_fpr_f32(ctx, 12, x);
        set_fpr_f32(ctx, 14, z);
        func_80014C70(rdram, ctx);
        if (reg32(ctx->r2) != 0) {
            return call(rdram, ctx, func_8002065C, q) == 0 ? 1u : 2u;
        }
    }
    return call(rdram, ctx, func_8002065C, q) & 0xFFu;
}

// Selects the list entry of prop p's type for its node.
void select_entry(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, std::uint32_t type) {
    // The type indexes both tables without a check, so callers pass 0 to 6. The effect types 7 and
    // 8 draw a quad and have no entry selected here.
    call(rdram, ctx, func_800106CC, node, lw(rdram, prop_list_table + 4u * type),
         lw(rdram, prop_list_results + 4u * type), 0);
}

} // namespace

// Texture loads of an effect image (a0 image record, a1 write address, a2 effect kind): v0 = the
// address of the closing end command, which the caller overwrites.
void func_80020680(std::uint8_t* rdram, GuestContext* ctx) {
    const std::vector<std::uint32_t> words = texture_words(rdram, reg32(ctx->r4), reg32(ctx->r6));
    const std::uint32_t end = put_words(rdram, reg32(ctx->r5), words.data(), words.size());
    // Placed 136 bytes after the start, so the list is complete even if nothing is added. Together
    // with the zero word below it needs 144 bytes at a1.
    sw(rdram, end, end_command);
    sw(rdram, end + 4, 0);
    set_result32(ctx, end);
}

// One step of prop a0's effect: the next image into the next of its three lists, or, after the
// last image, an empty list and the prop removed; the node draws the list on the effect quad.
void func_800209C8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t r = prop_effect(p);
    // The byte is counted down as a signed number and a step is taken when it falls below 0. A new
    // effect starts at 0, so its first call acts at once; after a step it is 1, the next call
    // gives 0 and returns, and the one after gives -1. An image thus stays for two calls.
    const auto countdown = static_cast<std::int8_t>(lbu(rdram, r + pe::countdown) - 1);
    sb(rdram, r + pe::countdown, static_cast<std::uint8_t>(countdown));
    if (countdown >= 0) {
        return;
    }
    StackFrame frame(ctx, 0x28);
    // The three lists are used in turn, so the list written now is not the one the node was given
    // at the last step, which may still be in use for drawing. The remainder also keeps a stray
    // frame byte inside the three blocks.
    const std::uint32_t f = lbu(rdram, r + pe::frame) % 3u;
    const std::uint32_t list = r + pe::list_bytes * f;
    const std::uint32_t k = lbu(rdram, r + pe::kind);
    const std::uint32_t s = lbu(rdram, r + pe::step);
    // effect_steps holds the number of images of the kind. With 8 images, steps 0 to 7 draw and
    // step 8 takes the other branch and ends the effect.
    if (s < lbu(rdram, effect_steps + k)) {
        std::uint32_t colour;
        // With the greyscale flag at 1 the colour tables are passed over: kind 6 gets white and
        // the others a mid grey, both with alpha 0x7F. Otherwise the four table bytes are packed
        // as red, green, blue and alpha from the top down.
        if (lhu(rdram, greyscale_flag) == 1) {
            colour = k == 6 ? 0xFFFFFF7Fu : 0x7F7F7F7Fu;
        } else {
            colour = static_cast<std::uint32_t>(lbu(rdram, effect_red + k)) << 24 |
                     static_cast<std::uint32_t>(lbu(rdram, effect_green + k)) << 16 |
                     static_cast<std::uint32_t>(lbu(rdram, effect_blue + k)) << 8 | lbu(rdram, effect_alpha + k);
        }
        sw(rdram, list, 0xFA000000u);
        sw(rdram, list + 4, colour);
        const std::uint32_t image = effect_images + 8u * ((lbu(rdram, effect_first_image + k) + s) & 0xFFu);
        // The texture words start after the 8-byte colour command. The address that comes back is
        // that of the end command, so the tail written there replaces it and the list runs on into
        // the quad.
        std::uint32_t at = call(rdram, ctx, func_80020680, image, list + 8, k);
        // Loads the four vertices and draws two triangles over them. The commands after the
        // triangles write the same state settings once more, so that what was switched for the
        // effect is not carried over to whatever is drawn next. The full list takes 8 + 136 + 72 =
        // 216 bytes.
        const std::uint32_t tail[] = {
            0xD9DFFFFBu, 0,           0xE3001001u, 0x0000C000u, 0x01004008u, physical(rdram, ctx, effect_quad),
            0x06000204u, 0x00040206u, 0xE7000000u, 0,           0xD9FFFFFFu, 0x00200004u,
            0xE2001E01u, 0,           0xE3001001u, 0x00008000u, end_command, 0};
        at = put_words(rdram, at, tail, std::size(tail));
        sb(rdram, r + pe::step, static_cast<std::uint8_t>(s + 1));
    } else {
        sb(rdram, prop_record(p) + pr::finished, 1);
        // The type becomes -1 in the middle of func_80022754's pass over the props, which is why
        // that function reads the type again after this call. The owner is left as it was.
        sb(rdram, prop_record(p) + pr::type, 0xFF);
        sw(rdram, list, end_command);
        sw(rdram, list + 4, 0);
    }
    // Also done for the finished effect: bind_quad clears the hidden bit, but the list it then
    // binds holds just the end command, so nothing appears.
    bind_quad(rdram, ctx, prop_node(p), effect_quad, list);
    sb(rdram, r + pe::countdown, 1);
    sb(rdram, r + pe::frame, static_cast<std::uint8_t>((f + 1) % 3u));
}

// v0 = the RGBA5551 mark colour of prop a0's effect (kind 6 taken as 5): each component is half
// the table byte plus 64, or 0 when that half is 0.
void func_80020DB0(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t k = lbu(rdram, prop_effect(reg32(ctx->r4) & 0xFFFFu) + pe::kind);
    if (k == 6) {
        k = 5;
    }
    auto component = [&](std::uint32_t table) {
        // A table byte of 200 gives 100 and then 164; 255 gives 191; 0 and 1 both give 0.
        // Components that are present therefore lie between 65 and 191.
        const std::uint32_t half = lbu(rdram, table + k) >> 1;
        return half == 0 ? 0u : half + 64;
    };
    const std::uint32_t r = component(effect_red), g = component(effect_green), b = component(effect_blue);
    // Keeps the top five bits of each component and sets the lowest bit. With all three at 164 the
    // five-bit value is 20 and the result is 0xA529.
    set_result32(ctx, ((r & 0xF8u) << 8 | (g & 0xF8u) << 3 | (b >> 3) << 1 | 1u) & 0xFFFFu);
}

// Marker list (a0 image record, a1 list block, a2 vertices): the texture of the image and the
// quad, drawn without depth.
void func_80020E54(std::uint8_t* rdram, GuestContext* ctx) {
    // The arguments are copied out of the registers first, because the address conversion further
    // down is a guest call that loads the registers anew.
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t list = reg32(ctx->r5);
    const std::uint32_t vertices = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    const std::vector<std::uint32_t> tex = texture_words(rdram, record, 0);
    const std::uint32_t head[] = {0xE200001Cu, 0x00504340u, 0xFCFFFFFFu, 0xFFFCF279u};
    std::uint32_t at = put_words(rdram, list, head, std::size(head));
    // The six words skipped are the render mode, the setting chosen by the kind and the colour
    // combination; head supplies the marker's own. The kind 0 passed above therefore has no effect
    // on the list.
    at = put_words(rdram, at, tex.data() + 6, tex.size() - 6); // from the E3000A01 command on
    const std::uint32_t tail[] = {0xD9DFFFFBu, 0,           0xE3001201u, 0, 0x01004008u, physical(rdram, ctx, vertices),
                                  0x06000204u, 0x00040206u, 0xE7000000u, 0, 0xD9FFFFFFu, 0x00200004u,
                                  0xE3001201u, 0x00002000u, end_command, 0};
    // The list comes to 16 + 112 + 64 = 192 bytes, inside the 0x200 bytes between the two marker
    // lists.
    put_words(rdram, at, tail, std::size(tail));
}

// Creates the props, carried objects and markers with their part lists, records, images and
// lists; everything starts hidden.
void func_8002122C(std::uint8_t* rdram, GuestContext* ctx) {
    // This frame also serves write_quad and hidden_node, which put their stack arguments into it.
    StackFrame frame(ctx, 0x40);
    for (const PropList& l : prop_lists) {
        // The result is kept because both the release and the reload hand it back to
        // func_800103F8.
        sw(rdram, l.result, call(rdram, ctx, func_80010190, l.list, l.models, l.textures, l.entries));
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        call(rdram, ctx, func_8000DD18, carried_frames + 36u * k);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The pool has to exist before the sprite, which is given it. It has room for 64 vertex
        // units and 32 command units.
        call(rdram, ctx, func_800108E8, carried_pools + 16u * k, 64, 32);
        call(rdram, ctx, func_8000D488, carried_sprites + 16u * k, carried_pools + 16u * k, 6726);
    }
    build_meshes(rdram, ctx);
    // An 80 by 80 square about the origin. The texture's t falls as y rises, so the picture stands
    // upright.
    write_quad(rdram, ctx, effect_quad,
               {{-40, -40, 16, 1008}, {40, -40, 1007, 1008}, {-40, 40, 16, 15}, {40, 40, 1007, 15}});
    load_effect_images(rdram, ctx);
    for (std::uint32_t p = 0; p < prop_count; ++p) {
        hidden_node(rdram, ctx, prop_node(p));
        const std::uint32_t rec = prop_record(p);
        sb(rdram, rec + pr::finished, 0);
        // 0xFF reads back as -1: the prop is free and has no type, so the per-frame update passes
        // over it until func_80021D94 gives it one.
        sb(rdram, rec + pr::owner, 0xFF);
        sb(rdram, rec + pr::type, 0xFF);
        for (std::uint32_t i = 0; i < 6; ++i) {
            sw(rdram, rec + pr::position + 4u * i, 0);
        }
        sb(rdram, prop_random_choices + p, 0);
        // Just the list number needs a start here; kind, step and countdown are written when an
        // effect type is chosen.
        sb(rdram, prop_effect(p) + pe::frame, 0);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        hidden_node(rdram, ctx, carried_nodes + 220u * k);
        sb(rdram, carried_slots + 2u * k, 0xFF);
    }
    write_quad(rdram, ctx, marker_quad, {{-28, -26, 7, 487}, {28, -26, 487, 487}, {-28, 26, 7, 7}, {28, 26, 487, 7}});
    load_marker_images(rdram, ctx);
    write_marker_lists(rdram, ctx);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t node = marker_nodes + 220u * k;
        set_stack_arg(rdram, ctx, 4, 0);
        call(rdram, ctx, func_80001800, node, 3, 0, 0);
        bind_quad(rdram, ctx, node, marker_quad, marker_lists);
        call(rdram, ctx, func_8000186C, node);
        // Has to follow bind_quad, which leaves the node drawn.
        set_drawn(rdram, node, false);
        if (const std::uint32_t r = lw(rdram, node + sn::first_record); r != 0) {
            // bind_quad does not write this field itself, so it is set once here and not at the
            // per-frame binding.
            swf(rdram, r + dr::depth_bias, -2000.0f);
        }
        sb(rdram, marker_states + 2u * k, 0xFF);
    }
}

// Releases what the creation loaded: the part lists, frame, sprite and mesh records, the pools
// and the images.
void func_800218AC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (const PropList& l : prop_lists) {
        call(rdram, ctx, func_800103F8, l.list, lw(rdram, l.result), l.entries);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        call(rdram, ctx, func_8000DDB4, carried_frames + 36u * k);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The sprite goes before its pool, the reverse of the creation, since it was built with
        // that pool.
        call(rdram, ctx, func_8000D584, carried_sprites + 16u * k);
        call(rdram, ctx, func_80010984, carried_pools + 16u * k);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        call(rdram, ctx, func_8000DCA4, carried_meshes + 20u * k);
    }
    for (std::uint32_t i = 0; i < effect_image_count; ++i) {
        call(rdram, ctx, func_8000FF9C, effect_images + 8u * i);
    }
    call(rdram, ctx, func_8000FF9C, marker_images);
    call(rdram, ctx, func_8000FF9C, marker_images + 8);
}

// Reloads the part lists, meshes and images. The marker lists and the entries the props' nodes
// have selected are written again from the reloaded blocks, so that nothing keeps pointing at a
// freed block.
void func_80021A74(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (const PropList& l : prop_lists) {
        // The old result is passed to the release before the new one takes its place in the same
        // word; the other way round, the old block's address would be lost.
        call(rdram, ctx, func_800103F8, l.list, lw(rdram, l.result), l.entries);
        sw(rdram, l.result, call(rdram, ctx, func_80010190, l.list, l.models, l.textures, l.entries));
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        call(rdram, ctx, func_8000DCA4, carried_meshes + 20u * k);
    }
    build_meshes(rdram, ctx);
    for (std::uint32_t i = 0; i < effect_image_count; ++i) {
        call(rdram, ctx, func_8000FF9C, effect_images + 8u * i);
    }
    load_effect_images(rdram, ctx);
    call(rdram, ctx, func_8000FF9C, marker_images);
    call(rdram, ctx, func_8000FF9C, marker_images + 8);
    load_marker_images(rdram, ctx);
    // The old lists still hold the addresses of the freed images, so they are rewritten once the
    // new ones are in the records.
    write_marker_lists(rdram, ctx);
    for (std::uint32_t p = 0; p < prop_count; ++p) {
        const std::int32_t type = s8_at(rdram, prop_record(p) + pr::type);
        // Types 7 and 8 match neither branch: their nodes draw lists that func_800209C8 builds
        // from the image records.
        if (type >= 0 && type < 7) {
            select_entry(rdram, ctx, prop_node(p), static_cast<std::uint32_t>(type));
        } else if (type < 0) {
            // Also returns the node of a finished effect, which was left bound to its empty list,
            // to the hidden entry.
            call(rdram, ctx, func_800106CC, prop_node(p), hidden_prop_list, lw(rdram, hidden_prop_result), 0);
            set_drawn(rdram, prop_node(p), false);
        }
    }
}

// Sets prop a0's type (a2: 0..8, anything else removes it) and owner (a1: slot 0..3 attaches
// it to that slot's node 17, -1 frees it); a3, when not 0, is the caller's state record of a
// free prop.
void func_80021D94(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4) & 0xFFFFu;
    const auto owner = static_cast<std::int16_t>(ctx->r5);
    const auto type = static_cast<std::int16_t>(ctx->r6);
    const std::uint32_t record = reg32(ctx->r7);
    const std::uint32_t rec = prop_record(p);
    const std::uint32_t node = prop_node(p);
    StackFrame frame(ctx, 0x28);
    bool changed = false;
    // Asking for the type the prop already has leaves an effect running and does not start it
    // over.
    if (type != s8_at(rdram, rec + pr::type)) {
        std::int32_t stored = type;
        // As an unsigned number a negative type is 0x8000 or more, so this one test sends negative
        // and too large types to the removal branch.
        if (static_cast<std::uint16_t>(type) < prop_types) {
            set_drawn(rdram, node, true);
            sb(rdram, rec + pr::points, lbu(rdram, prop_point_counts + static_cast<std::uint32_t>(type)));
            const std::uint32_t effect = prop_effect(p);
            if (type < 7) {
                select_entry(rdram, ctx, node, static_cast<std::uint32_t>(type));
            } else {
                if (type == 7) {
                    sb(rdram, effect + pe::kind, 6);
                } else {
                    // A new choice is drawn from eight unless the flag asks to keep the last one,
                    // in which case the number stored for this prop is used again and gives the
                    // same kind.
                    if (lbu(rdram, reuse_effect_choice) == 0) {
                        sb(rdram, prop_random_choices + p,
                           static_cast<std::uint8_t>(call(rdram, ctx, func_80032050) % 8u));
                    }
                    sb(rdram, effect + pe::kind,
                       lbu(rdram, random_effect_kinds + (lbu(rdram, prop_random_choices + p) & 7u)));
                }
                sb(rdram, effect + pe::step, 0);
                // Zero makes the next call of func_800209C8 show the first image at once.
                sb(rdram, effect + pe::countdown, 0);
                // func_80020DB0 looks up the kind stored just above, so the mark colour must be
                // worked out after it.
                sh(rdram, mark_colours + 2u * p, static_cast<std::uint16_t>(call(rdram, ctx, func_80020DB0, p)));
            }
        } else {
            sb(rdram, rec + pr::points, 0);
            set_drawn(rdram, node, false);
            stored = -1;
        }
        sb(rdram, rec + pr::finished, 0);
        sb(rdram, rec + pr::type, static_cast<std::uint8_t>(stored));
        changed = true;
    }
    const std::int32_t m = s8_at(rdram, rec + pr::owner);
    // No change of owner. The caller's state is taken over for a free prop that has a type: seven
    // words from the position on, with x negated because the caller's record holds it with the
    // opposite sign.
    if (owner == m) {
        if (m == -1 && s8_at(rdram, rec + pr::type) != -1 && record != 0) {
            swf(rdram, rec + pr::position, -lwf(rdram, record));
            for (std::uint32_t i = 1; i < 7; ++i) {
                sw(rdram, rec + pr::position + 4u * i, lw(rdram, record + 4u * i));
            }
        }
    } else if (owner >= 0) {
        // The node now moves with the participant's node, so the four angle words are cleared; the
        // position is replaced further down by a fixed offset from that node.
        sw(rdram, node + sn::parent, actor_node(static_cast<std::uint32_t>(owner), prop_carry_node));
        for (std::uint32_t i = 0; i < 4; ++i) {
            sw(rdram, rec + pr::angles + 4u * i, 0);
        }
        sb(rdram, rec + pr::owner, static_cast<std::uint8_t>(owner));
        changed = true;
    } else {
        // The prop leaves slot m. For a1 = -1 the old owner cannot be -1 here, since that case was
        // taken by the first branch.
        sw(rdram, node + sn::parent, 0);
        const double k = ldf(rdram, to_integer_angle);
        const auto slot = static_cast<std::uint32_t>(m);
        // Turns the float angle of the slot's bone 0 into the integer units of the prop record,
        // cutting off the fraction. func_80022754 multiplies by to_float_angle to go back.
        sw(rdram, rec + pr::facing,
           static_cast<std::uint32_t>(
               trunc_s32(k * static_cast<double>(lwf(rdram, bone_state(slot, 0) + bone::facing)))));
        for (std::uint32_t i = 0; i < 3; ++i) {
            const float a = lwf(rdram, bone_state(slot, prop_carry_node) + bone::rotation + 4u * i);
            sw(rdram, rec + pr::angles + 4u * i, static_cast<std::uint32_t>(trunc_s32(k * static_cast<double>(a))));
        }
        // The world position is the one the last per-frame update worked out, so the prop stays
        // where it was last seen when it is let go.
        for (std::uint32_t i = 0; i < 3; ++i) {
            sw(rdram, rec + pr::position + 4u * i, lw(rdram, rec + pr::world + 4u * i));
        }
        // Hands the released state to the caller with x negated, the counterpart of the copy in
        // the first branch, so a later call with the same record restores the same position.
        if (record != 0) {
            swf(rdram, record, -lwf(rdram, rec + pr::position));
            for (std::uint32_t i = 1; i < 7; ++i) {
                sw(rdram, record + 4u * i, lw(rdram, rec + pr::position + 4u * i));
            }
        }
        sb(rdram, rec + pr::owner, static_cast<std::uint8_t>(owner));
    }
    // A new type or a new owner puts an attached prop at its offset from the carrying node: types
    // 0 to 4 take the first row, 5 and 6 the second, 7 and 8 none. A released prop is left out, as
    // its position was just set in world terms.
    if (owner >= 0 && changed) {
        const std::int32_t t = s8_at(rdram, rec + pr::type);
        static constexpr float offsets[3][3] = {{-20.0f, -5.0f, 30.0f}, {10.0f, -5.0f, 40.0f}, {0.0f, 0.0f, 0.0f}};
        const float* offset = offsets[t < 5 ? 0 : (t < 7 ? 1 : 2)];
        for (std::uint32_t i = 0; i < 3; ++i) {
            swf(rdram, rec + pr::position + 4u * i, offset[i]);
        }
    }
}

// Unused.
void func_80022448(std::uint8_t*, GuestContext*) {}

// Carried object a0 on participant a1 (or -1) with mesh variant a2 and attach type a3: variant
// 22 and up or attach type 3 and up detach it. Attached, it hangs on the type's body node with
// the sprite and mesh of the variant and the participant's body shape.
void func_80022450(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4) & 0xFFFFu;
    auto slot = static_cast<std::int16_t>(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFFFu;
    const std::uint32_t t = reg32(ctx->r7) & 0xFFFFu;
    const std::uint32_t node = carried_nodes + 220u * k;
    // The mesh assets run in pairs up to 6786 and 6787 for variant 21, and three attach types are
    // accepted. Numbers beyond these detach the object and so never reach the asset sums below.
    if (v >= 22 || t >= 3) {
        slot = -1;
    }
    if (slot < 0) {
        set_drawn(rdram, node, false);
        sw(rdram, node + sn::parent, 0);
        sb(rdram, carried_slots + 2u * k, 0xFF);
        return;
    }
    const auto s = static_cast<std::uint32_t>(slot);
    StackFrame frame(ctx, 0x28);
    set_drawn(rdram, node, true);
    sw(rdram, node + sn::parent, actor_node(s, lbu(rdram, carry_nodes + t)));
    if (const std::uint32_t r = lw(rdram, node + sn::first_record); r != 0) {
        swf(rdram, r + dr::depth_bias, -8.0f);
    }
    // The shape selector is the one func_80014CE0 stored at the slot's last rebuild, so an object
    // attached before a rebuild keeps the sprite of the earlier shape until this function is
    // called again.
    const std::uint32_t b = call(rdram, ctx, func_800140E4, s);
    const std::uint32_t c = lbu(rdram, carry_body_table + b);
    const std::uint32_t sprite = carried_sprites + 16u * k, mesh = carried_meshes + 20u * k;
    const std::uint32_t pool = carried_pools + 16u * k;
    call(rdram, ctx, func_8000D584, sprite);
    call(rdram, ctx, func_8000DCA4, mesh);
    // The pool's used counts grow with each request and are not lowered by a release. Without
    // emptying it, repeated attaching would use up the 64 and 32 units and the requests would
    // return 0.
    call(rdram, ctx, func_80010978, pool);
    // With c = 3 and attach type 1 the sprite asset is 6730. The mesh pair steps by two for each
    // variant: variant 5 takes 6755 and 6754.
    call(rdram, ctx, func_8000D488, sprite, pool, 6726 + c + t);
    call(rdram, ctx, func_8000D5FC, mesh, 6745 + 2 * v, 6744 + 2 * v);
    call(rdram, ctx, func_8000DE38, carried_frames + 36u * k, node, sprite, mesh);
    sb(rdram, carried_slots + 2u * k, static_cast<std::uint8_t>(s));
    // The same table value is kept as the body node whose draw class the object copies each frame,
    // which need not be the node it hangs on.
    sb(rdram, carried_body_nodes + 2u * k, static_cast<std::uint8_t>(c));
}

// Marker a0 to state a1: -1 hides it, any other value shows it; the same state changes nothing.
void func_800226B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4) & 0xFFFFu;
    const auto state = static_cast<std::int16_t>(ctx->r5);
    const std::uint32_t at = marker_states + 2u * k;
    // The per-frame update writes the same byte: it sets 0 while the slot plays the marker
    // animation and -1 otherwise, so a state given here lasts until that runs.
    if (state == s8_at(rdram, at)) {
        return;
    }
    set_drawn(rdram, marker_nodes + 220u * k, state != -1);
    sb(rdram, at, state == -1 ? 0xFFu : static_cast<std::uint8_t>(state));
}

// Per-frame update: each prop's matrix, world position, points and draw class; the carried
// objects' draw classes; the markers' visibility, facing and blink.
void func_80022754(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0xE0);
    const std::uint32_t eye = frame.at(0x28);
    // Two matrices of 64 bytes each, which fill the frame from 0x38 to 0xB8 behind the eye point.
    const std::uint32_t rot = frame.at(0x38), yaw = frame.at(0x78);
    call(rdram, ctx, func_8000E560, eye, eye + 4, eye + 8);
    auto eye_at = [&](std::uint32_t i) { return lwf(rdram, eye + 4u * i); };
    // Builds a matrix in m from the vector that runs from the eye to the point. It is written
    // before the position is put into the same matrix.
    auto face_eye = [&](std::uint32_t m, float x, float y, float z) {
        set_stack_arg(rdram, ctx, 4, bits_of(z - eye_at(2)));
        call(rdram, ctx, func_80030A90, m, bits_of(0.0f), bits_of(x - eye_at(0)), bits_of(y - eye_at(1)));
    };
    auto transform = [&](std::uint32_t m, float x, float y, float z, std::uint32_t dest) {
        set_stack_arg(rdram, ctx, 4, dest);
        set_stack_arg(rdram, ctx, 5, dest + 4);
        set_stack_arg(rdram, ctx, 6, dest + 8);
        call(rdram, ctx, func_800345E0, m, bits_of(x), bits_of(y), bits_of(z));
    };
    const double to_float = ldf(rdram, to_float_angle);
    for (std::uint32_t p = 0; p < prop_count; ++p) {
        const std::uint32_t rec = prop_record(p);
        const std::uint32_t node = prop_node(p);
        const std::int32_t type = s8_at(rdram, rec + pr::type);
        if (type == -1) {
            continue;
        }
        const std::uint32_t local = node + sn::local_matrix;
        const float px = lwf(rdram, rec + pr::position), py = lwf(rdram, rec + pr::position + 4),
                    pz = lwf(rdram, rec + pr::position + 8);
        // Effects advance first and then turn to the eye; their stored angles are not used.
        if (type == 7 || type == 8) {
            call(rdram, ctx, func_800209C8, p);
            face_eye(local, px, py, pz);
        } else {
            auto angle = [&](std::uint32_t off) {
                return bits_of(static_cast<float>(static_cast<double>(static_cast<std::int32_t>(lw(rdram, rec + off))) *
                                                  to_float));
            };
            call(rdram, ctx, func_80010B60, rot, angle(pr::angles), angle(pr::angles + 4), angle(pr::angles + 8));
            call(rdram, ctx, func_80010CE4, yaw, angle(pr::facing));
            call(rdram, ctx, func_80002108, rot, yaw, local);
        }
        // Comes after both branches because each of them fills the local matrix, which would
        // overwrite a position set earlier.
        call(rdram, ctx, func_80010CD4, local, bits_of(px), bits_of(py), bits_of(pz));
        call(rdram, ctx, func_80002568, node);
        // The node's origin through its world matrix, hence after the node update above.
        // func_80021D94 reads this when the prop is released.
        transform(node + sn::world_matrix, 0.0f, 0.0f, 0.0f, rec + pr::world);
        std::uint32_t reference = rec + pr::world;
        // Read again, since func_800209C8 may have removed the prop a few lines up.
        if (s8_at(rdram, rec + pr::type) != -1) {
            const std::uint32_t n = lbu(rdram, rec + pr::points);
            for (std::uint32_t j = 0; j < n && j < 4; ++j) {
                // The point tables are laid out by count, the points of a prop with n of them
                // starting at entry n: one point is entry 1, two are entries 2 and 3, four are
                // entries 4 to 7.
                const std::uint32_t i = n + j;
                reference = rec + pr::point_world + 12u * j;
                transform(node + sn::world_matrix, static_cast<float>(s8_at(rdram, prop_points_x + i)), 0.0f,
                          static_cast<float>(s8_at(rdram, prop_points_z + i)), reference);
            }
        }
        const std::int32_t m = s8_at(rdram, rec + pr::owner);
        std::uint32_t kind;
        // A carried prop takes the class of the node it rides on. A free one is classed by its
        // last point, or by its origin when it has no points.
        if (m >= 0) {
            kind = lbu(rdram, actor_node(static_cast<std::uint32_t>(m), prop_carry_node) + sn::kind);
        } else {
            kind = draw_class(rdram, ctx, lwf(rdram, reference), lwf(rdram, reference + 4), lwf(rdram, reference + 8));
        }
        sb(rdram, node + sn::kind, static_cast<std::uint8_t>(kind));
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::int32_t slot = s8_at(rdram, carried_slots + 2u * k);
        if (slot == -1) {
            continue;
        }
        const std::uint32_t node = carried_nodes + 220u * k;
        const std::uint32_t body = lbu(rdram, carried_body_nodes + 2u * k);
        sb(rdram, node + sn::kind, lbu(rdram, actor_node(static_cast<std::uint32_t>(slot) & 0xFFu, body) + sn::kind));
        call(rdram, ctx, func_80002568, node);
    }
    call(rdram, ctx, func_8000E560, eye, eye + 4, eye + 8);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t node = marker_nodes + 220u * k;
        const std::uint32_t state_at = marker_states + 2u * k;
        const bool marked = static_cast<std::int32_t>(call(rdram, ctx, func_80011598, k)) == marker_animation;
        const std::int32_t state = s8_at(rdram, state_at);
        // The animation decides over whatever func_800226B8 stored: a state of 3 becomes 0 while
        // the slot is marked and -1 when it is not.
        if (marked && state != 0) {
            set_drawn(rdram, node, true);
            sb(rdram, state_at, 0);
        } else if (!marked && state != -1) {
            set_drawn(rdram, node, false);
            sb(rdram, state_at, 0xFF);
        }
        if (s8_at(rdram, state_at) == -1) {
            continue;
        }
        sb(rdram, node + sn::kind, lbu(rdram, actor_node(k, 1) + sn::kind));
        const std::uint32_t blink = lbu(rdram, marker_blinks + 2u * k);
        // Bit 1 of the count picks the list: counts 0 and 1 give offset 0, counts 2 and 3 give
        // 512, the start of the second list, so the image changes every two frames. The byte wraps
        // at 256, a multiple of four, without breaking the rhythm.
        bind_quad(rdram, ctx, node, marker_quad, marker_lists + 256u * (blink & 2u));
        const std::uint32_t b = bone_state(k, 1) + bone::world_centre;
        // The bone state holds x with the opposite sign to the one used for the nodes, so it is
        // negated before facing and placing the marker.
        const float bx = -lwf(rdram, b), by = lwf(rdram, b + 4), bz = lwf(rdram, b + 8);
        face_eye(node + sn::local_matrix, bx, by, bz);
        call(rdram, ctx, func_80010CD4, node + sn::local_matrix, bits_of(bx), bits_of(by), bits_of(bz));
        call(rdram, ctx, func_80002568, node);
        sb(rdram, marker_blinks + 2u * k, static_cast<std::uint8_t>(blink + 1));
    }
}
