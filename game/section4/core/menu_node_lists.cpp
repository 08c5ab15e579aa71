// Sub-overlay B: the display list of one UI node and the dispatcher that picks its drawer by the
// node kind. The node's slot is pointed at the list, gets its matrix from the node pose and its
// depth key from the node depth; the list sets the render state, runs the kind's drawer (or the
// text or image path) and the shape's own list, and ends.
//
// A slot is used only when it is one of the 96 display slots, and its draw record only when it has
// one.
#include "../menu_internal.h"

#include "tvn2/frontend_dl.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/scene.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using tvn2::frontend::DlCursor;

namespace {

namespace sn = scene_node;

constexpr std::uint32_t local_cursor = 0x20u; // the dispatcher's cursor word in its guest frame

// How the dispatcher calls a kind's drawer.
enum class Call {
    variant,  // a2 = the variant; the shape trailer follows
    state,    // a2 = the node's state word
    node,     // a2 = the dispatcher's own a2
    own_end,  // a2 = the variant; no trailer
    end_list, // a2 = the variant; the dispatcher ends the list itself, no trailer
};

struct Drawer {
    std::uint16_t kind; // high byte of the kind halfword
    std::uint32_t vram;
    Call how;
};

// Drawers by kind; every kind not listed takes the image path.
constexpr Drawer drawers[] = {
    {0x0600, 0x801351ECu, Call::end_list}, {0x0700, 0x8013EC84u, Call::variant}, {0x0800, 0x8012E8DCu, Call::state},
    {0x0900, 0x8012EF90u, Call::variant},  {0x0B00, 0x80142848u, Call::variant}, {0x0C00, 0x8012E280u, Call::variant},
    {0x1000, 0x80136B90u, Call::variant},  {0x1100, 0x80138288u, Call::variant}, {0x1200, 0x80137E64u, Call::variant},
    {0x1300, 0x80136540u, Call::variant},  {0x1400, 0x80137174u, Call::variant}, {0x1500, 0x8013772Cu, Call::variant},
    {0x2100, 0x8012FB1Cu, Call::variant},  {0x2400, 0x8012FBE4u, Call::variant}, {0x3000, 0x8012D93Cu, Call::variant},
    {0x3100, 0x80132B24u, Call::variant},  {0x3200, 0x8012F51Cu, Call::variant}, {0x3300, 0x80132B68u, Call::variant},
    {0x3400, 0x80132C78u, Call::variant},  {0x5100, 0x8013A278u, Call::variant}, {0x5400, 0x8013B540u, Call::variant},
    {0x5500, 0x8013B9B4u, Call::variant},  {0x5700, 0x8013BE18u, Call::variant}, {0x5800, 0x8013D0CCu, Call::variant},
    {0x5900, 0x8013D0CCu, Call::variant},  {0x5A00, 0x8013D0CCu, Call::variant}, {0x5B00, 0x8013D0CCu, Call::variant},
    {0x5C00, 0x8013DBA8u, Call::own_end},  {0x6200, 0x80135694u, Call::own_end}, {0x6400, 0x801344E8u, Call::variant},
    {0x6500, 0x80135CFCu, Call::own_end},  {0x6600, 0x80138D28u, Call::variant}, {0x6700, 0x80138ED0u, Call::variant},
    {0x6800, 0x8013FE10u, Call::variant},  {0x6900, 0x801414E4u, Call::variant}, {0x6A00, 0x8013F368u, Call::variant},
    {0x6B00, 0x80142654u, Call::variant},  {0x6C00, 0x801414E4u, Call::variant}, {0x6D00, 0x80142544u, Call::variant},
    {0x7300, 0x80130128u, Call::variant},  {0x7400, 0x801308E8u, Call::variant}, {0x7500, 0x80130BF4u, Call::variant},
    {0x7800, 0x801318C0u, Call::variant},  {0x7900, 0x80131030u, Call::variant}, {0x7A00, 0x801318FCu, Call::variant},
    {0x7B00, 0x80132308u, Call::variant},  {0x7C00, 0x80132D9Cu, Call::node},    {0x7D00, 0x8013394Cu, Call::variant},
    {0x8100, 0x8012E500u, Call::variant},  {0x8200, 0x8013DEC8u, Call::variant}, {0x8300, 0x8013242Cu, Call::variant},
    {0x8400, 0x801325C0u, Call::variant},
};

// Every drawer of the kind table is called directly; a vram outside it goes through the function
// lookup.
NativeFunction drawer_function(std::uint32_t vram) {
    switch (vram) {
    case 0x8012D93Cu: return func_8012D93C;
    case 0x8012E280u: return func_8012E280;
    case 0x8012E500u: return func_8012E500;
    case 0x8012E8DCu: return func_8012E8DC;
    case 0x8012EF90u: return func_8012EF90;
    case 0x8012FB1Cu: return func_8012FB1C;
    case 0x8012FBE4u: return func_8012FBE4;
    case 0x80130BF4u: return func_80130BF4;
    case 0x80132308u: return func_80132308;
    case 0x8013242Cu: return func_8013242C;
    case 0x801325C0u: return func_801325C0;
    case 0x801351ECu: return func_801351EC;
    case 0x80135694u: return func_80135694;
    case 0x80135CFCu: return func_80135CFC;
    case 0x8013DEC8u: return func_8013DEC8;
    case 0x8013EC84u: return func_8013EC84;
    case 0x8012F51Cu: return func_8012F51C;
    case 0x80132B24u: return func_80132B24;
    case 0x80132B68u: return func_80132B68;
    case 0x801344E8u: return func_801344E8;
    case 0x801318FCu: return func_801318FC;
    case 0x801308E8u: return func_801308E8;
    case 0x80142848u: return func_80142848;
    case 0x80132D9Cu: return func_80132D9C;
    case 0x8013394Cu: return func_8013394C;
    case 0x80131030u: return func_80131030;
    case 0x8013DBA8u: return func_8013DBA8;
    case 0x80130128u: return func_80130128;
    case 0x801318C0u: return func_801318C0;
    case 0x80132C78u: return func_80132C78;
    case 0x8013F368u: return func_8013F368;
    case 0x8013FE10u: return func_8013FE10;
    case 0x801414E4u: return func_801414E4;
    case 0x80142544u: return func_80142544;
    case 0x80142654u: return func_80142654;
    case 0x8013A278u: return func_8013A278;
    case 0x8013B540u: return func_8013B540;
    case 0x8013B9B4u: return func_8013B9B4;
    case 0x8013BE18u: return func_8013BE18;
    case 0x8013D0CCu: return func_8013D0CC;
    case 0x80136540u: return func_80136540;
    case 0x80136B90u: return func_80136B90;
    case 0x80137174u: return func_80137174;
    case 0x8013772Cu: return func_8013772C;
    case 0x80137E64u: return func_80137E64;
    case 0x80138288u: return func_80138288;
    case 0x80138D28u: return func_80138D28;
    case 0x80138ED0u: return func_80138ED0;
    default: return get_function(vram);
    }
}

void set_bits(std::uint8_t* rdram, std::uint32_t s, bool hidden) {
    const std::uint8_t kind = lbu(rdram, s + sn::kind);
    sb(rdram, s + sn::kind, static_cast<std::uint8_t>(hidden ? kind | sn::never_drawn : kind & ~sn::never_drawn));
}

} // namespace

// Dispatcher (a0 cursor word, a1 node, a2 passed to the drawers as a3): appends the kind's
// drawing and, unless the drawer ends the list itself, a call of the shape's own list.
// @size 0x8AC
void func_801197D8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t extra = reg32(ctx->r6);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t local = frame.at(local_cursor);
    sw(rdram, local, lw(rdram, word));
    const std::uint32_t kind = lhu(rdram, n + node::kind);
    const std::uint32_t high = kind & 0xFF00u;
    const std::uint32_t variant = kind & 0xFFu;
    const std::uint32_t shape = lw(rdram, n + node::shape);
    const std::uint32_t points = readable(shape, node_shape_bytes) ? lw(rdram, shape + node_shape::points) : 0u;
    bool own_end = false;

    const Drawer* found = nullptr;
    for (const Drawer& d : drawers) {
        if (d.kind == high) {
            found = &d;
        }
    }
    if (found != nullptr) {
        const std::uint32_t a2 = found->how == Call::state  ? lhu(rdram, n + node::state)
                                 : found->how == Call::node ? extra
                                                            : variant;
        call(rdram, ctx, drawer_function(found->vram), local, n, a2, extra);
        if (found->how == Call::end_list) {
            DlCursor dl(rdram, local);
            dl.append(end_list, 0);
            dl.store();
        }
        own_end = found->how == Call::own_end || found->how == Call::end_list;
    } else if (high >= 0xF000u && high <= 0xF300u) {
        const bool table = kind < 0xF0BFu;
        const std::uint32_t entry = text_kind_table + 4u * (kind - 0xF000u);
        set_stack_arg(rdram, ctx, 4, table ? lhu(rdram, entry + 2) : 0u);
        set_stack_arg(rdram, ctx, 5,
                      static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, n + node::highlight))));
        call(rdram, ctx, func_80134E94, local, n, points, table ? lhu(rdram, entry) : kind);
        own_end = true;
    } else if (high == 0xFF00u) {
        DlCursor dl(rdram, local);
        dl.append(end_list, 0);
        dl.store();
    } else {
        const std::uint32_t key = lhu(rdram, image_kind_table + 2u * kind);
        const std::uint32_t image = call(rdram, ctx, func_800F1F30, local, key);
        set_stack_arg(rdram, ctx, 4, 0);
        call(rdram, ctx, func_8012CB84, local, n, points, image);
    }
    if (!own_end && readable(shape, node_shape_bytes)) {
        const std::uint32_t list = lw(rdram, shape + node_shape::display_list);
        if (list != 0) {
            DlCursor dl(rdram, local);
            dl.call_list(list - 0x80000000u);
            dl.store();
        }
    }
    sw(rdram, word, lw(rdram, local));
}

// Node list (a0 node, a1 NodePose, a2 screen index, a3 node flags): points the node's slot at a
// list built at the frame's cursor, with the slot matrix from the pose and the depth key from the
// node depth (2048 nearer when selected). A node without a slot does nothing; at alpha 0 the slot
// is left undrawn and no list is built.
// @size 0x25C
void func_8011A084(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t p = reg32(ctx->r5);
    const std::uint32_t f = reg32(ctx->r7);
    const std::uint32_t s = lw(rdram, n + node::slot);
    if (s == 0 || !slot_ok(rdram, s)) {
        return;
    }
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    if (alpha == 0) {
        set_bits(rdram, s, true);
        sw(rdram, s + sn::display_list, undrawn_model);
        return;
    }
    StackFrame frame(ctx, 0x38);
    sw(rdram, s + sn::display_list, lw(rdram, dl_cursor));
    set_bits(rdram, s, false);

    const float scale = lwf(rdram, p + pose::scale);
    set_stack_arg(rdram, ctx, 4, bits_of(scale));
    set_stack_arg(rdram, ctx, 5, bits_of(lwf(rdram, p + pose::x) + scale));
    set_stack_arg(rdram, ctx, 6, bits_of(lwf(rdram, p + pose::y) + scale));
    set_stack_arg(rdram, ctx, 7, bits_of(lwf(rdram, p + pose::z) + scale));
    call(rdram, ctx, func_80031C90, s + sn::local_matrix, lw(rdram, p + pose::roll), lw(rdram, p + pose::pitch),
         lw(rdram, p + pose::heading));

    const std::uint32_t record = lw(rdram, s + sn::first_record);
    if (record != 0 && readable(record, draw_record::size)) {
        float key = static_cast<float>(static_cast<std::int32_t>(lh(rdram, n + node::depth)) * 1024);
        if ((f & draw_flag::selected) != 0) {
            key -= 2048.0f;
        }
        swf(rdram, record + slot::depth_key, key);
    }

    const std::uint32_t e = lw(rdram, n + node::descriptor);
    const bool translucent =
        readable(e, descriptor_bytes) && (lhu(rdram, e + descriptor::flags) & descriptor::flag_translucent) != 0;
    {
        DlCursor dl(rdram, dl_cursor);
        dl.pipe_sync();
        dl.append(0xE200001Cu, alpha == 255 && !translucent ? 0x0F0A4000u : 0x00504240u);
        dl.append(0xE2001E01u, 0);
        dl.append(0xFB000000u, 0x000000FFu);
        dl.append(0xFA000000u, alpha);
        dl.store();
    }
    call(rdram, ctx, func_801197D8, dl_cursor, n, n);
    DlCursor dl(rdram, dl_cursor);
    dl.append(end_list, 0);
    dl.store();
}

namespace {

std::vector<tvn2::menu::KindDrawer> table_kinds() {
    std::vector<tvn2::menu::KindDrawer> out;
    for (const Drawer& d : drawers) {
        out.push_back({d.kind, d.vram});
    }
    return out;
}

} // namespace

namespace tvn2::menu {

std::vector<KindDrawer> kind_drawers() {
    return table_kinds();
}

NativeFunction kind_drawer(std::uint32_t vram) {
    return drawer_function(vram);
}

} // namespace tvn2::menu
