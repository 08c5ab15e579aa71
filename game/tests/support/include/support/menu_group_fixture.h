// Fixture of the display-group, text-image and element-drawer tests: the menu fixture with a
// display list to append to, text images held by the main segment's image cache (each with texels
// of its own, so a decoded list tells which text was drawn), image resources in the resource
// cache (no other text gets an image), message texts in the section-2 pointer table and a text slot
// table, where the menu's real text builders keep the texts they build.
#pragma once

#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/text.h"
#include "tvn2_testing/display_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tvn2_test {

class MenuGroupTest : public MenuTest {
protected:
    static constexpr std::uint32_t cursor = 0x80600000u;
    static constexpr std::uint32_t list = 0x80601000u;
    static constexpr std::uint32_t slot_table = 0x80580000u;
    static constexpr std::uint32_t texels = 0x80700000u;    // 0x1000 per planted text image
    static constexpr std::uint32_t resources = 0x80680000u; // 0x1000 per image resource
    static constexpr std::uint32_t texts = 0x80560000u;     // 0x100 per message text

    void SetUp() override {
        MenuTest::SetUp();
        prepare_groups();
    }
    // Fresh guest memory, fakes and fixture, as at the start of a test.
    void fresh() {
        restart();
        prepare_groups();
    }
    void prepare_groups() {
        write_u32(cursor, list);
        tvn2::sdf(rdram, tvn2::frontend::vertical_scale_constant, 1.0);
        write_u32(tvn2::text_slot_table_pointer, slot_table);
        // Texts that no test planted get no image: the image budget is spent.
        write_u32(tvn2::text_image_budget, tvn2::text_image_budget_limit);
        planted_ = resources_ = messages_ = 0;
    }

    std::vector<tvn2_testing::DlCommand> appended() const {
        return tvn2_testing::decode_list(rdram, list, read_u32(cursor));
    }
    void restart_list() { write_u32(cursor, list); }

    // The image cache holds a text image of `key` in `style` (hashed over the text as it is now):
    // `width` visible columns, rows of `stride`, `height` rows. v0 = the texel address that tells it
    // apart in a decoded list.
    std::uint32_t text_image(std::uint32_t key, std::uint16_t style, std::int16_t width, std::int16_t height = 10,
                             std::int16_t stride = 0) {
        namespace ti = tvn2::text_image;
        std::uint32_t hash = 0;
        std::uint16_t length = 0;
        if ((key & tvn2::text_number_key_bit) == 0) {
            for (std::uint32_t p = key; read_u8(p) != 0; ++p) {
                const std::uint8_t c = read_u8(p);
                hash += static_cast<std::uint32_t>(c) << ((length + c) & 15u);
                ++length;
            }
        }
        const std::uint32_t r = text_image_area + tvn2::text_image_record_bytes * planted_;
        const std::uint32_t pixels = texels + 0x1000u * planted_;
        ++planted_;
        write_u32(r + ti::key, key);
        write_u32(r + ti::pixels, pixels);
        write_u16(r + ti::stride, static_cast<std::uint16_t>(stride != 0 ? stride : width));
        write_u16(r + ti::height, static_cast<std::uint16_t>(height));
        write_u16(r + ti::width, static_cast<std::uint16_t>(width));
        write_u16(r + ti::style, style);
        write_u16(r + ti::key_length, length);
        write_u32(r + ti::key_hash, hash);
        return pixels;
    }

    // A 4-bit image resource `w` x `h` for asset key `key` in the resource cache. v0 = its texels.
    std::uint32_t image_resource(std::uint32_t key, std::uint16_t w, std::uint16_t h) {
        namespace fe = tvn2::frontend;
        const std::uint32_t image = resources + 0x1000u * resources_;
        const std::uint32_t e = fe::resource_cache + fe::resource_entry_bytes * (127u - resources_);
        ++resources_;
        write_u16(image + fe::image_header::width, w);
        write_u16(image + fe::image_header::height, h);
        write_u8(image + fe::image_header::format, 4);
        write_u16(image + fe::image_header::colours, 16);
        write_u32(e + fe::resource_entry::key, key);
        write_u32(e + fe::resource_entry::address, image);
        write_u32(e + fe::resource_entry::countdown, 2);
        write_u32(e + fe::resource_entry::flags, 0);
        return image;
    }

    // Message `id` (0xF0BF-0xF1F4) reads `text`. v0 = its address.
    std::uint32_t message_text(std::uint32_t id, const std::string& text) {
        const std::uint32_t at = texts + 0x100u * messages_++;
        put_string(at, text);
        write_u32(tvn2::frontend::message_pointer_table + 4u * (id - tvn2::frontend::first_table_message), at);
        return at;
    }
    void put_string(std::uint32_t at, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            write_u8(at + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
        }
        write_u8(at + static_cast<std::uint32_t>(text.size()), 0);
    }
    std::string string_at(std::uint32_t at) const {
        std::string s;
        for (std::uint8_t c = read_u8(at); c != 0 && s.size() < 200;
             c = read_u8(at + static_cast<std::uint32_t>(s.size()))) {
            s.push_back(static_cast<char>(c));
        }
        return s;
    }

    // The texel loads of the list (G_SETTIMG addresses) among `known`, in order, as indexes of `known`.
    static std::vector<int> drawn(const std::vector<tvn2_testing::DlCommand>& l,
                                  const std::vector<std::uint32_t>& known) {
        std::vector<int> out;
        for (const tvn2_testing::DlCommand& c : tvn2_testing::commands_named(l, 0xFD)) {
            for (std::size_t i = 0; i < known.size(); ++i) {
                if (c.w1 == tvn2::frontend::physical(known[i]) && (out.empty() || out.back() != static_cast<int>(i))) {
                    out.push_back(static_cast<int>(i));
                }
            }
        }
        return out;
    }

    // The extent of the quads of a list (screen pixels of its G_MODIFYVTX positions).
    struct Extent {
        std::int32_t x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    };
    static Extent quad_extent(const std::vector<tvn2_testing::DlCommand>& l) {
        Extent e;
        for (const tvn2_testing::DlCommand& c : l) {
            if ((c.w0 & 0xFFFF0000u) == 0x02180000u) {
                const std::int32_t x = static_cast<std::int32_t>(c.w1) >> 18;
                const std::int32_t y = static_cast<std::int16_t>(c.w1 & 0xFFFFu) / 4;
                e.x0 = std::min(e.x0, x);
                e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y);
                e.y1 = std::max(e.y1, y);
            }
        }
        return e;
    }

    // The text slot keyed (k1, k2), 0 when none is.
    std::uint32_t slot_keyed(std::uint32_t k1, std::uint32_t k2) const {
        for (std::uint32_t i = 0; i < tvn2::text_slot_count; ++i) {
            const std::uint32_t s = slot_table + tvn2::text_slot_bytes * i;
            if (read_u32(s + tvn2::text_slot_key1) == k1 && read_u32(s + tvn2::text_slot_key2) == k2) {
                return s;
            }
        }
        return 0;
    }

private:
    std::uint32_t planted_ = 0;
    std::uint32_t resources_ = 0;
    std::uint32_t messages_ = 0;
};

// Fixture of the node-drawer tests: one node at `a_node` whose shape is entry `node_shape_index`
// of the shape table, and a vertex pool at `pool` that the drawers take their vertices from.
class MenuDrawerTest : public MenuGroupTest {
protected:
    static constexpr std::uint32_t pool = 0x80620000u;
    static constexpr std::uint32_t a_node = 0x80640000u;
    static constexpr std::uint8_t node_shape_index = 7;

    void SetUp() override {
        MenuGroupTest::SetUp();
        write_u32(tvn2::menu::vtx_cursor, pool);
    }
    // An empty display list and vertex pool again.
    void reset_lists() {
        restart_list();
        write_u32(tvn2::menu::vtx_cursor, pool);
    }
    // Field `field` (0 x, 2 y, ...) of pool vertex `i`, signed.
    std::int32_t vx(std::uint32_t i, std::uint32_t field = 0) const {
        return static_cast<std::int16_t>(read_u16(pool + 16 * i + field));
    }
    std::uint32_t vertices() const { return (read_u32(tvn2::menu::vtx_cursor) - pool) / 16; }
    // A node of `kind` with its layout, alpha 255 and grey 0.
    std::uint32_t make_node(std::uint16_t kind, const std::vector<ShapePoint>& points, std::uint32_t own_list = 0) {
        tables.shape(node_shape_index, points, own_list);
        write_u16(a_node + tvn2::menu::node::kind, kind);
        write_u8(a_node + tvn2::menu::node::alpha, 255);
        write_u8(a_node + tvn2::menu::node::grey, 0);
        write_u32(a_node + tvn2::menu::node::shape,
                  tvn2::menu::node_shape_table + tvn2::menu::node_shape_bytes * node_shape_index);
        return a_node;
    }
    // Runs drawer `fn` on node `n` as the renderer does.
    void draw(NativeFunction fn, std::uint32_t n) { call(fn, {cursor, n, read_u8(n + tvn2::menu::node::variant), n}); }
};

} // namespace tvn2_test
