// 3D play overlay: the match HUD's set-up and release. Builds every layer, sprite node, image
// record and element of the HUD, the captions and the counts from asset files 863-1193 and sets
// the HUD's state words; the release gives every block back to the heap, and also clears the
// commentary pointer and its offset so that a restarted match never resumes a stale script. A
// panel's picture can be swapped for one of the two spare images (no code of the mode does; a mod
// may).
//
// The ribbon node's own list word is cleared once its first block is freed and again before the
// node's release: the ribbon draws from its three list blocks, which are freed on their own, so no
// block is ever given back twice.
#include "../screen_draw.h"

#include "tvn2/assets.h"
#include "tvn2/models.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {
namespace he = hud_element;
namespace mh = match_hud;

// Both asset numbers are cut to 16 bits before the call. A sum made with a sign-extended table
// byte therefore still comes out right: 964 plus 0xFFFFFFFF wraps to 963.
void image(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t picture, std::uint32_t palette) {
    call(rdram, ctx, func_8000F7C0, rec, picture & 0xFFFFu, palette & 0xFFFFu);
}
void element(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t e, std::uint32_t kind) {
    call(rdram, ctx, func_800E90F0, e, kind);
}
// A count or timed-call window: prepared for the palette mode, loaded and tinted.
void window(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t e, std::uint32_t picture, std::uint32_t base) {
    // The element is set to kind 2 before its picture is loaded, and the palette word is read only
    // after the load, because the tint below works on the palette the element holds by then.
    element(rdram, ctx, e, 2);
    call(rdram, ctx, func_8000C4F0, e, picture & 0xFFFFu, base & 0xFFFFu);
    const std::uint32_t palette = lw(rdram, e + he::palette);
    if (word_ok(palette)) {
        // Finds the colour channel with the single brightest value among the 16 palette entries.
        // An entry whose channels read 12, 31 and 4 sets best to 31 and channel to 1. The
        // comparison is strict, so a tie stays with the channel met first, and a palette with
        // nothing above zero leaves channel at 0.
        std::uint32_t best = 0, channel = 0;
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint16_t entry = lhu(rdram, palette + 2 * i);
            // An entry with all bits set is full in every channel. Counted, it would give the top
            // score to the first channel tested and hide the real hue of the other entries.
            if (entry == 0xFFFFu) {
                continue;
            }
            for (std::uint32_t c = 0; c < 3; ++c) {
                // The shift for each channel comes from a guest byte table and is masked to 0-31,
                // since shifting a 32-bit value by more is undefined in C++.
                const std::uint32_t v = (entry >> (lbu(rdram, channel_shifts + c) & 31u)) & 31u;
                if (v > best) {
                    best = v, channel = c;
                }
            }
        }
        call(rdram, ctx, func_8001084C, palette, channel);
    }
    // The three command pairs are written from the start of the element's material list, so they
    // take the place of what stood there. An element without a list is left alone.
    const std::uint32_t list = lw(rdram, e + he::material_list);
    if (list != 0) {
        ListWriter out(rdram, list);
        out.put(0xE200001Cu, 0x00504240u);
        out.put(0xFC121824u, 0xFF33FFFFu);
        out.put(0xE3000A01u, 0x00000000u);
    }
}
void sprite_node(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, float x) {
    StackFrame frame(ctx, 0x20);
    // The first four arguments travel in registers, so the fifth, a zero, has to be put in the
    // guest stack frame before the call. That is why this helper opens a frame of its own.
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, node, 5, 0, 0);
    call(rdram, ctx, func_8000F8D0, node, 0, bits_of(x), 0);
    call(rdram, ctx, func_80002568, node);
    const std::uint32_t n = draw_node(rdram, node);
    // The flag is ORed in so that the other bits of the node's first word survive. The node starts
    // hidden and stays so until something clears the bit.
    if (n != 0) {
        sw(rdram, n, lw(rdram, n) | node_hidden);
        swf(rdram, n + 0x24, -3000.0f);
    }
}
// Takes an image record's blocks into element `e`.
void fill_from(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t e, std::uint32_t rec) {
    // The record's two block words are lent to the element just for the call, which gets 0 for
    // both asset numbers. They are zeroed afterwards, which leaves the record as the one holder of
    // the pair; the release visits records and elements separately, so both must not name the same
    // blocks.
    sw(rdram, e + he::image, lw(rdram, rec));
    sw(rdram, e + he::palette, lw(rdram, rec + 4));
    call(rdram, ctx, func_8000C4F0, e, 0, 0);
    sw(rdram, e + he::image, 0);
    sw(rdram, e + he::palette, 0);
}
// Calls `fn` for every record group in the order of the set-up.
template <typename Layer, typename Image, typename Element>
void each_record(const std::uint8_t* rdram, Layer layer, Image img, Element elem) {
    // The bounds here repeat those of the set-up's own loops and must change with them: a group
    // added there but not here would not be released. The clock and ribbon nodes, the ribbon's
    // list blocks and the commentary elements are outside this walk, and the release deals with
    // them itself.
    for (std::uint32_t d = 0; d < 11; ++d)
        img(match_clock_display::sprites + 8 * d);
    for (std::uint32_t t = 0; t < 18; ++t)
        img(ribbon::sprites + 8 * t);
    // Counting starts at 1 as in the set-up, so element 0 of both arrays is neither built nor
    // released.
    for (std::uint32_t m = 1; m <= 3; ++m) {
        elem(count123::elements_a + he::size * m);
        elem(count123::elements_b + he::size * m);
    }
    layer(count123::layer_a);
    layer(count123::layer_b);
    for (std::uint32_t i = 0; i < 2; ++i) {
        layer(numbered::layers_a + layer_size * i);
        layer(numbered::layers_b + layer_size * i);
        for (std::uint32_t d = 0; d < 10; ++d) {
            elem(numbered::elements_a + numbered::slot_stride * i + he::size * d);
            elem(numbered::elements_b + numbered::slot_stride * i + he::size * d);
        }
    }
    for (std::uint32_t k = 0; k < 15; ++k) {
        elem(timed_call::elements_a + he::size * k);
        elem(timed_call::elements_b + he::size * k);
    }
    layer(timed_call::layer_a);
    layer(timed_call::layer_b);
    for (std::uint32_t k = 0; k < 20; ++k)
        img(mh::marker_image_records + 8 * k);
    for (std::uint32_t i = 0; i < 4; ++i) {
        elem(mh::marker_elements + he::size * i);
        layer(mh::marker_layers + layer_size * i);
    }
    img(mh::extra_images);
    img(mh::extra_images + 8);
    for (std::uint32_t k = 0; k < 20; ++k)
        img(mh::style_images + 8 * k);
    for (std::uint32_t k = 0; k < 3; ++k)
        img(mh::full_images + 8 * k);
    for (std::uint32_t k = 0; k < 2; ++k)
        img(mh::sign_images + 8 * k);
    for (std::uint32_t k = 0; k < 16; ++k) {
        img(mh::points_images_first + 8 * k);
        img(mh::points_images_other + 8 * k);
    }
    elem(mh::sign_element);
    layer(mh::sign_layer);
    for (std::uint32_t i = 0; i < 4; ++i) {
        img(mh::panel_images + 8 * i);
        elem(mh::panel_elements + he::size * i);
        layer(mh::body_layers + layer_size * i);
        elem(mh::bar_elements + he::size * i);
        layer(mh::meter_layers + layer_size * i);
        layer(mh::full_layers + layer_size * i);
        elem(mh::full_elements + he::size * i);
        elem(mh::plain_full_elements + he::size * i);
        elem(mh::empty_elements + he::size * i);
        elem(mh::points_elements + he::size * i);
        layer(mh::points_layers + layer_size * i);
    }
    (void)rdram;
}
} // namespace

// HUD set-up (a0 participant count): see the head of the file.
void func_800EAA28(std::uint8_t* rdram, GuestContext* ctx) {
    // The count is taken from a0 before the first call, because later calls load that register
    // with their own arguments. Only the low byte counts.
    const std::uint32_t n = reg32(ctx->r4) & 0xFFu;
    StackFrame frame(ctx, 0x30);
    // The flag is held at 0 while the HUD is built and put back as the last step, so a return
    // added in between would leave the caller's value lost.
    const std::uint16_t mode = lhu(rdram, tvn2::greyscale_flag);
    sh(rdram, tvn2::greyscale_flag, 0);
    const std::uint32_t rule = lw(rdram, match_rule_word);
    const bool points = (lw(rdram, match_mode_word) & 0x10000u) != 0;

    for (std::uint32_t k = 0; k < 5; ++k) {
        sprite_node(rdram, ctx, match_clock_display::nodes + layer_size * k,
                    static_cast<float>(ldf(rdram, mh::clock_x)));
    }
    // The eleven pictures 864-874 share the one palette 863.
    for (std::uint32_t d = 0; d < 11; ++d) {
        image(rdram, ctx, match_clock_display::sprites + 8 * d, 864 + d, 863);
    }
    sprite_node(rdram, ctx, ribbon::node, 192.0f);
    if (const std::uint32_t old = lw(rdram, ribbon::node + layer_list); old != 0) {
        call(rdram, ctx, func_80000A00, old);
        sw(rdram, ribbon::node + layer_list, 0);
    }
    // Three list blocks of 2560 bytes are kept outside the node. Their words are what the release
    // reads to free them.
    for (std::uint32_t k = 0; k < 3; ++k) {
        sw(rdram, ribbon::buffers + 4 * k, call(rdram, ctx, func_80000898, 2560));
    }
    // Option byte 3 picks an offset from a byte table. It is added to picture and palette alike,
    // so the two stay neighbours: with t = 2 and v = 36 the picture is 1233 and its palette 1232.
    const std::uint32_t v = lbu(rdram, mh::ribbon_sets + lbu(rdram, option_bytes + 3));
    for (std::uint32_t t = 0; t < 18; ++t) {
        const std::uint32_t rec = ribbon::sprites + 8 * t;
        image(rdram, ctx, rec, 1193 + 2 * t + v, 1192 + 2 * t + v);
        if (lhu(rdram, tvn2::greyscale_flag) == 1) {
            call(rdram, ctx, func_8000C294, lw(rdram, rec + 4), 16);
        }
    }
    // The three windows of a set share one base: pictures 880-882 go with 879, and 876-878 with
    // 875.
    for (std::uint32_t m = 1; m <= 3; ++m) {
        window(rdram, ctx, count123::elements_a + he::size * m, 879 + m, 879);
        window(rdram, ctx, count123::elements_b + he::size * m, 875 + m, 875);
    }
    set_up_screen_layer(rdram, ctx, count123::layer_a);
    set_up_screen_layer(rdram, ctx, count123::layer_b);
    for (std::uint32_t i = 0; i < 2; ++i) {
        set_up_screen_layer(rdram, ctx, numbered::layers_a + layer_size * i);
        set_up_screen_layer(rdram, ctx, numbered::layers_b + layer_size * i);
        for (std::uint32_t d = 0; d < 10; ++d) {
            // Here each digit has its own base just below its picture. For d = 9 the first set
            // loads 922 with 921 and the second 902 with 901; both values of i load the same
            // assets into separate elements.
            window(rdram, ctx, numbered::elements_a + numbered::slot_stride * i + he::size * d, 904 + 2 * d,
                   903 + 2 * d);
            window(rdram, ctx, numbered::elements_b + numbered::slot_stride * i + he::size * d, 884 + 2 * d,
                   883 + 2 * d);
        }
    }
    for (std::uint32_t k = 0; k < 15; ++k) {
        for (const auto& [ids, elements] :
             {std::pair{mh::timed_ids_a, timed_call::elements_a}, std::pair{mh::timed_ids_b, timed_call::elements_b}}) {
            // The table holds signed halfwords. A positive id names the base and id + 1 the
            // picture, so 1001 loads 1002 with 1001; zero or a negative id leaves that element
            // without a window.
            const std::int16_t id = lh(rdram, ids + 2 * k);
            if (id > 0) {
                window(rdram, ctx, elements + he::size * k, static_cast<std::uint32_t>(id + 1),
                       static_cast<std::uint32_t>(id));
            }
        }
    }
    set_up_screen_layer(rdram, ctx, timed_call::layer_a);
    set_up_screen_layer(rdram, ctx, timed_call::layer_b);
    for (std::uint32_t k = 0; k < 20; ++k) {
        image(rdram, ctx, mh::marker_image_records + 8 * k, 923 + k, 943);
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        element(rdram, ctx, mh::marker_elements + he::size * i, 1);
        set_up_screen_layer(rdram, ctx, mh::marker_layers + layer_size * i);
    }
    image(rdram, ctx, mh::extra_images, 970, 960);
    image(rdram, ctx, mh::extra_images + 8, 971, 960);
    for (std::uint32_t k = 0; k < 20; ++k) {
        image(rdram, ctx, mh::style_images + 8 * k, 0, lhu(rdram, mh::style_palettes + 2 * k));
    }
    // Record k gets picture 973 + 2k with palette 972 + 2k. The panel loop below relies on this
    // order when it pairs records 0, 1 and 2 with its three element groups.
    for (std::uint32_t k = 0; k < 3; ++k) {
        image(rdram, ctx, mh::full_images + 8 * k, 973 + 2 * k, 972 + 2 * k);
    }
    const std::uint32_t sign_pair = (rule & 0x8000u) != 0 ? mh::demonstration_sign_pictures : mh::sign_pictures;
    for (std::uint32_t k = 0; k < 2; ++k) {
        image(rdram, ctx, mh::sign_images + 8 * k, lhu(rdram, sign_pair), lhu(rdram, sign_pair + 2));
    }
    if (points) {
        for (std::uint32_t k = 0; k < 16; ++k) {
            image(rdram, ctx, mh::points_images_first + 8 * k, 1048 + k, 1047);
            image(rdram, ctx, mh::points_images_other + 8 * k, 1048 + k, 1046);
        }
    }
    element(rdram, ctx, mh::sign_element, 1);
    fill_from(rdram, ctx, mh::sign_element, mh::sign_images + 8);
    set_up_screen_layer(rdram, ctx, mh::sign_layer);
    Style sign;
    sign.x = 64;
    sign.y = 24;
    lay_out(rdram, ctx, mh::sign_layer, mh::sign_element, sign);
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The slot's controller number is the index into both panel picture tables, and in one
        // rule also into the style palettes.
        const std::int32_t t = static_cast<std::int32_t>(lw(rdram, slot_controllers + 4 * i));
        const std::uint32_t a =
            static_cast<std::uint32_t>(s8_at(rdram, mh::panel_pictures_a + static_cast<std::uint32_t>(t)));
        const std::uint32_t b =
            static_cast<std::uint32_t>(s8_at(rdram, mh::panel_pictures_b + static_cast<std::uint32_t>(t)));
        const std::uint32_t rec = mh::panel_images + 8 * i;
        // The order of the tests matters. An empty slot code wins over every rule, and 0x100 wins
        // over 0x400 if both bits are set.
        if (static_cast<std::int32_t>(lw(rdram, slot_codes + 4 * i)) <= 0) {
            image(rdram, ctx, rec, 970, 961);
        } else if ((rule & 0x100u) != 0) {
            // This rule sets panel 0 against the other three. Panel 1 with b = 2 gets picture 966
            // and palette 948, whereas the branches below split the panels into 0-1 and 2-3.
            image(rdram, ctx, rec, 964 + (i == 0 ? a : b), i == 0 ? 944u : 948u);
        } else if ((rule & 0x400u) != 0) {
            // The step of four bytes over a halfword table takes every second palette: controller
            // 3 reads entry 6.
            image(rdram, ctx, rec, 964 + (i < 2 ? a : b),
                  lhu(rdram, mh::style_palettes + 4u * static_cast<std::uint32_t>(t)));
        } else {
            image(rdram, ctx, rec, 964 + (i < 2 ? a : b), i < 2 ? 945u : 949u);
        }
        const std::uint32_t panel_element = mh::panel_elements + he::size * i;
        element(rdram, ctx, panel_element, 1);
        fill_from(rdram, ctx, panel_element, rec);
        set_up_screen_layer(rdram, ctx, mh::body_layers + layer_size * i);
        element(rdram, ctx, mh::bar_elements + he::size * i, 1);
        set_up_screen_layer(rdram, ctx, mh::meter_layers + layer_size * i);
        set_up_screen_layer(rdram, ctx, mh::full_layers + layer_size * i);
        // All three elements of the panel are set to kind 0 first, and then filled from the shared
        // records, in which k selects both the element group and the image.
        for (const std::uint32_t e : {mh::full_elements, mh::plain_full_elements, mh::empty_elements}) {
            element(rdram, ctx, e + he::size * i, 0);
        }
        for (std::uint32_t k = 0; k < 3; ++k) {
            fill_from(rdram, ctx,
                      (k == 0   ? mh::full_elements
                       : k == 1 ? mh::plain_full_elements
                                : mh::empty_elements) +
                          he::size * i,
                      mh::full_images + 8 * k);
        }
        element(rdram, ctx, mh::points_elements + he::size * i, 1);
        set_up_screen_layer(rdram, ctx, mh::points_layers + layer_size * i);
    }

    // The participant count is turned into a HUD count by table. It must be stored before
    // func_800ECD08 runs below, since that function reads it back to choose the panel places.
    const std::uint32_t count = lbu(rdram, mh::counts_by_participants + n);
    sh(rdram, mh::count, static_cast<std::uint16_t>(count));
    sh(rdram, match_decided_flag, 0);
    sh(rdram, pause_lock_flag, 1);
    sh(rdram, hud_shown_flag, 0);
    sh(rdram, count123::shown, 0);
    sw(rdram, ribbon::frames_left, 0);
    sh(rdram, ribbon::y, 111);
    sb(rdram, ribbon::message, 0);
    sb(rdram, ribbon::picture, 0);
    sh(rdram, ribbon::slid_out, 0x80);
    sh(rdram, ribbon::buffer_index, 0);
    // The flag is 1 only when the HUD count is below three and option byte 3, the same byte that
    // chose the ribbon set, is not zero.
    sh(rdram, message_display_flag, count < 3 && lbu(rdram, option_bytes + 3) != 0 ? 1 : 0);
    // 0xFFFF reads as -1 in a signed halfword, which keeps these words apart from a valid 0.
    sh(rdram, numbered::shown, 0xFFFF);
    sh(rdram, numbered::frame, 0xFFFF);
    sh(rdram, result_kind, 0xFFFF);
    sh(rdram, result_timer, 0);
    sh(rdram, timed_call::id, 0xFFFF);
    sh(rdram, count_commentary, 0xFFFF);
    sh(rdram, count_value, 0xFFFF);
    sh(rdram, count_commented, 0xFFFF);
    // The layout comes after the panel loop because it places the body and points layers and
    // elements prepared there.
    call(rdram, ctx, func_800ECD08);
    call(rdram, ctx, func_800E97CC);
    sh(rdram, tvn2::greyscale_flag, mode);
}

// Release of everything the set-up built; see the head of the file.
void func_800EC85C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t k = 0; k < 5; ++k) {
        call(rdram, ctx, func_8000FE60, match_clock_display::nodes + layer_size * k);
    }
    sw(rdram, ribbon::node + layer_list, 0); // the ribbon draws from its three blocks, freed below
    call(rdram, ctx, func_8000FE60, ribbon::node);
    // A zero word is skipped, and each word is cleared after use, so a second release finds no
    // ribbon block to free.
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t block = lw(rdram, ribbon::buffers + 4 * k);
        if (block != 0) {
            call(rdram, ctx, func_80000A00, block);
        }
        sw(rdram, ribbon::buffers + 4 * k, 0);
    }
    // Layers and elements go through the same release call; image records have their own.
    each_record(
        rdram, [&](std::uint32_t layer) { call(rdram, ctx, func_8000FEB0, layer); },
        [&](std::uint32_t rec) { call(rdram, ctx, func_8000FF9C, rec); },
        [&](std::uint32_t e) { call(rdram, ctx, func_8000FEB0, e); });
    for (std::uint32_t k = 0; k < 4; ++k) {
        call(rdram, ctx, func_8000FEB0, commentary_elements + he::size * k);
    }
    sw(rdram, commentary_pointer, 0);
    sh(rdram, commentary_offset, 0);
}

// Panel picture swap: the texels of image 970 (flags 0-1) or 971 (flags 2-3) over panel i's
// picture, from offset 8 of both texel blocks, the word count from asset 970's unpacked size. A
// panel index outside the four panels, flags that name no image, a file shorter than its 8-byte
// head, or a block whose words do not all lie in guest memory copies nothing: the index, the flags
// and both block words are guest words.
void func_800ECC58(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::int32_t panel = static_cast<std::int32_t>(arg(rdram, ctx, 0));
    if (panel < 0 || panel > 3) {
        return;
    }
    const std::uint32_t i = static_cast<std::uint32_t>(panel);
    // Halving the flags byte makes 0-1 the first spare image and 2-3 the second. The whole byte is
    // tested, so a value of 4 or more ends the call here.
    const std::uint32_t which = lbu(rdram, mh::panels + mh::panel_size * i + hud_panel::flags) / 2u;
    if (which > 1) {
        return;
    }
    // The asset's details are written into this function's own guest stack frame, at offset 0x18,
    // and read back from there.
    const std::uint32_t info = frame.at(0x18);
    call(rdram, ctx, func_80003DC4, info, 970);
    const std::uint32_t size = lw(rdram, info + asset_info::unpacked_size);
    // The lower bound keeps the subtraction below from wrapping, and the upper one keeps the byte
    // count 4 * n well inside 32 bits.
    if (size < 8 || size > 0x800000u) {
        return;
    }
    // The 8-byte head is left out and a remainder under four bytes is dropped: a size of 2056
    // gives 512 words, and 8 to 11 give none, which the test below turns away.
    const std::uint32_t words = (size - 8) / 4;
    const std::uint32_t from = lw(rdram, mh::extra_images + 8 * which) + 8;
    const std::uint32_t to = lw(rdram, mh::panel_images + 8 * i) + 8;
    // Both blocks are checked over their full length before the first store, so the picture is
    // never left half copied by a bad address.
    const auto whole = [](std::uint32_t block, std::uint32_t n) {
        return (block & 3u) == 0 && guestos::guest_range_ok(guestos::sign_extend_addr(block), 4 * n);
    };
    if (words == 0 || !whole(from, words) || !whole(to, words)) {
        return;
    }
    for (std::uint32_t w = 0; w < words; ++w) {
        sw(rdram, to + 4 * w, lw(rdram, from + 4 * w));
    }
}

// Initial panel layout: places by the HUD count, the panel bodies drawn white at their places,
// no colour style yet, and the points layer (or pair-rule marker) laid out.
void func_800ECD08(std::uint8_t* rdram, GuestContext* ctx) {
    namespace hp = hud_panel;
    StackFrame frame(ctx, 0x20);
    const std::uint32_t count = lhu(rdram, mh::count);
    const bool points = (lw(rdram, match_mode_word) & 0x10000u) != 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t st = mh::panels + mh::panel_size * i;
        // With a count of two or less, panels 0 and 1 take flags 1 and 3, so they use places 1 and
        // 3 of the position tables. With more, each panel's place is its own index. The flags also
        // decide which spare image the picture swap takes: here 1 gives 970 and 3 gives 971.
        if (count <= 2) {
            if (i < 2) {
                sb(rdram, st + hp::flags, i == 0 ? 1 : 3);
            }
        } else {
            sb(rdram, st + hp::flags, static_cast<std::uint8_t>(i));
        }
        const std::uint32_t place = lbu(rdram, st + hp::flags) & 3u;
        sb(rdram, st + hp::effect, 0);
        sb(rdram, st + hp::number, 0);
        sb(rdram, st + hp::flash, 0);
        sh(rdram, st + hp::x, lhu(rdram, mh::panel_x + 2 * place));
        sh(rdram, st + hp::y, lhu(rdram, mh::panel_y + 2 * place));
        Style body;
        // The position is read back as a signed halfword, so a table value of 0xFFF0 places the
        // body at -16.
        body.x = lh(rdram, st + hp::x);
        body.y = lh(rdram, st + hp::y);
        lay_out(rdram, ctx, mh::body_layers + layer_size * i, mh::panel_elements + he::size * i, body);
        // The style images are numbered 0 to 19, so 20 matches none of them.
        sb(rdram, mh::styles + i, 20);
        Style p;
        p.y = 32;
        // Both cases use the same layer and element and differ in the x table and the style:
        // points are anchored at 0.5 on both axes, while the other case is drawn at twice the size
        // with the default anchor.
        if (points) {
            p.x = static_cast<std::int16_t>(lhu(rdram, mh::points_rule_points_x + 2 * place));
            p.anchor_x = 0.5f;
            p.anchor_y = 0.5f;
        } else {
            p.x = static_cast<std::int16_t>(lhu(rdram, mh::points_x + 2 * place));
            p.scale_x = p.scale_y = 2.0f;
        }
        lay_out(rdram, ctx, mh::points_layers + layer_size * i, mh::points_elements + he::size * i, p);
    }
}
