// What the menus' end-to-end tests share: the display-list interpreter that a drawn frame's lists
// run through (the renderer's F3DEX2 handlers over the test's guest memory, observed), the static
// lists of the overlays' data that the menu's lists call, and the headless pairing run on the real
// screen logic and frame step that the other runs build on. The interpreter and the static lists
// are in support/src/menu_run_fixture.cpp, which the menu end-to-end program compiles with them.
#pragma once

#include "menu_group_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_words.h"
#include "tvn2/scene.h"
#include "tvn2_testing/display_list.h"
#include "tvn2_testing/display_list_walker.h"

#include "prism/hle/interpreter.h"
#include "prism/hle/state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tvn2_test {

using tvn2_testing::DlCommand;

inline constexpr std::uint32_t rdram_bytes = 0x800000u;

// A list that a task's list called, with its own commands up to its end (calls not followed).
struct CalledList {
    std::uint32_t address = 0; // physical
    std::vector<DlCommand> commands;
};

// What one graphics task came to on the frame thread.
struct TaskRun {
    std::vector<CalledList> called;   // every list reached, in the order they were called
    std::set<std::uint8_t> unknown;   // opcodes the interpreter ran that its microcode has no handler for
    std::uint32_t quads = 0;          // G_QUADs the interpreter ran
    std::uint32_t quads_not_two = 0;  // of them, those that did not give exactly two triangles
    std::uint32_t quads_unloaded = 0; // of them, those over a vertex slot no G_VTX of the task loaded
};

// A list's own commands from `list` to its end, at most 4096.
std::vector<DlCommand> own_commands(const std::uint8_t* rdram, std::uint32_t list);
// Every list reached from `list` through G_DL calls and branches inside RDRAM, in call order.
void reach(const std::uint8_t* rdram, std::uint32_t physical, int depth, std::vector<CalledList>& out);

// The interpreter over the test's guest memory with the task microcode's handlers observed: the
// first microcode it meets is entered in its database as F3DEX2 by the hashes of its segments.
class ListInterpreter {
public:
    ListInterpreter();
    ~ListInterpreter();

    // Runs the lists from `start` (physical) under the microcode at (text, data), into `run`.
    void interpret(std::uint32_t text, std::uint32_t data, std::uint32_t start, TaskRun& run);

private:
    void identify(std::uint32_t ucode, std::uint32_t ucode_data);

    static constexpr std::uint32_t text_length = 0x1000;
    static constexpr std::uint32_t data_length = 0x800;
    Prism::State state_;
    std::unique_ptr<Prism::Interpreter> interpreter_;
};

// The static lists of the overlays' data that the menu's lists call (ROM data the synthetic ROM
// lacks): each ends at once, but the nine-part frame's list, which draws one quad over the frame
// vertices loaded before it.
void write_static_lists(std::uint8_t* rdram);

} // namespace tvn2_test

namespace tvn2_test::menu_run {

using namespace tvn2::menu;
namespace button = tvn2::menu::button;
namespace sn = tvn2::scene_node;

// Headless run of a bracket pairing on the real screen logic and command dispatcher: from a
// nine-member set-up the pairing set-up runs, scripted pads pick two members of screen 8 and swap
// them, the first pairing runs and the pads confirm it with the button 1564 of the button row,
// which plays the match or simulates it.
class PairingRun : public tvn2_test::MenuGroupTest {
protected:
    void SetUp() override {
        MenuGroupTest::SetUp();
        build_screens(nodes_of, [](std::uint32_t s, std::vector<NodeSpec>& nodes) {
            for (std::size_t i = 0; s == 8 && i < nodes.size(); ++i) {
                nodes[i].action = i >= 1 && i <= 16 ? 1088 : i >= 20 ? 1087 : 0;
            }
        });
    }
    static std::uint32_t nodes_of(std::uint32_t s) { return s == 8 ? 23u : s == 13 ? 19u : 10u; }
    // Every screen with count(s) nodes of one shape at (10 i, 100 + i), which `adjust` gives
    // their links and actions; the menus' init over them, every node shown.
    template <class Count, class Adjust> void build_screens(Count count, Adjust adjust) {
        tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            std::vector<NodeSpec> nodes(count(s));
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                nodes[i].x = static_cast<std::int16_t>(10 * i);
                nodes[i].y = static_cast<std::int16_t>(100 + i);
            }
            adjust(s, nodes);
            tables.screen(s, nodes);
        }
        init();
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            for (std::uint32_t i = 0; i < count(s); ++i) {
                write_u8(node_of(s, i) + node::alpha, 255);
            }
        }
        fakes().clear_calls();
    }
    // One frame of the screen logic with these buttons newly pressed and repeated.
    void frame(std::uint16_t buttons = 0) {
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            write_u16(record(s) + screen::slide, 0);
            write_u16(record(s) + screen::slide_speed, 0);
        }
        write_u16(tvn2::frontend::pad_pressed, buttons);
        write_u16(pad_repeat, buttons);
        call(func_80124810);
    }
    std::int16_t s16(std::uint32_t a) const { return static_cast<std::int16_t>(read_u16(a)); }
    std::uint32_t n8(std::uint32_t k) const { return node_of(8, k); }

    // Screen 8's nodes as one frame step draws them: each drawn list's run through the interpreter
    // and the member whose name it draws.
    struct DrawnFrame {
        std::array<TaskRun, 23> runs;
        std::array<std::int32_t, 23> names{}; // the id whose name the node's list draws, -1 for none
    };
    // The frame step draws screen 8 on guest memory that is put back afterwards, so the run goes on
    // from the state it had: the other screens at alpha 0 give their slots up to screen 8, which
    // attaches on the first step and is drawn on the second.
    DrawnFrame drawn_frame() {
        const std::vector<std::uint8_t> saved(rdram, rdram + rdram_bytes);
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            for (std::uint32_t i = 0; s != 8 && i < nodes_of(s); ++i) {
                write_u8(node_of(s, i) + node::alpha, 0);
            }
        }
        write_static_lists(rdram);
        // A plate shape with room for the name between its second and third columns.
        tables.shape(0, {{-40, -8}, {-30, 8}, {40, -8}, {50, 8}}, 0, 5);
        // Ids 1-9 in active slots 1-9, each with name text images of its own (plain and marked).
        std::map<std::uint32_t, std::int32_t> name_texels; // physical texels -> id
        for (std::uint32_t id = 1; id <= 9; ++id) {
            write_u16(tvn2::active_ids + 2 * id, static_cast<std::uint16_t>(id));
            const std::uint32_t name = tvn2::active_slots + tvn2::active_slot_bytes * id + tvn2::active_slot::card;
            put_string(name, "MEMBER " + std::to_string(id));
            for (const std::uint16_t style : {0x0030, 0x0430}) {
                name_texels[text_image(name, style, 24) & 0x1FFFFFFFu] = static_cast<std::int32_t>(id);
            }
        }
        for (std::uint32_t k = 0; k < 0x1800; ++k) { // a microcode image for the interpreter to take
            write_u8(microcode_text + k, static_cast<std::uint8_t>(k * 7 + 1));
        }
        step();
        step();
        DrawnFrame out;
        ListInterpreter interpreter;
        out.names.fill(-1);
        for (std::uint32_t k = 0; k < nodes_of(8); ++k) {
            const std::uint32_t slot = slot_of(8, k);
            const std::uint32_t list = slot == 0 ? 0u : read_u32(slot + sn::display_list);
            if (list == 0 || list == undrawn_model || (read_u8(slot + sn::kind) & sn::never_drawn) != 0) {
                continue;
            }
            for (const tvn2_testing::WalkedCommand& c : tvn2_testing::walk_display_list(rdram, list).commands) {
                const auto at = name_texels.find(c.w1);
                if (c.op() == 0xFD && at != name_texels.end()) {
                    out.names[k] = at->second;
                }
            }
            interpreter.interpret(microcode_text, microcode_text + 0x1000, list & 0x1FFFFFFFu, out.runs[k]);
        }
        std::copy(saved.begin(), saved.end(), rdram);
        return out;
    }
    static constexpr std::uint32_t microcode_text = 0x80780000u;

    // Every drawn list ran through the interpreter with no unknown command and whole quads.
    static void expect_interpreted(const DrawnFrame& f) {
        std::uint32_t quads = 0;
        for (std::uint32_t k = 0; k < f.runs.size(); ++k) {
            EXPECT_TRUE(f.runs[k].unknown.empty()) << "node " << k << ": opcode 0x" << std::hex
                                                   << int(f.runs[k].unknown.empty() ? 0 : *f.runs[k].unknown.begin());
            EXPECT_EQ(f.runs[k].quads_not_two, 0u) << "node " << k;
            EXPECT_EQ(f.runs[k].quads_unloaded, 0u) << "node " << k;
            quads += f.runs[k].quads;
        }
        EXPECT_GT(quads, 0u);
    }

    // Marks what the copy-outs rewrite: the slot fill resets screen 18's record, and the match
    // words are composed again (mode 2 is format 0).
    void mark_copy_outs() {
        write_u16(record(18) + screen::selected, 5);
        write_u32(tvn2::play::match_format_word, 0xFFFFFFFFu);
        write_u32(tvn2::play::match_mode_word, 0xFFFFFFFFu);
    }
    void expect_copy_outs_ran() {
        EXPECT_EQ(read_u16(record(18) + screen::selected), 0u);
        EXPECT_EQ(read_u32(tvn2::play::match_format_word), 0u);
        EXPECT_NE(read_u32(tvn2::play::match_mode_word), 0xFFFFFFFFu);
    }
    void swap_and_reach_the_confirm_button();
};

// From the nine-member set-up to the cursor on 1564 after the swap and the first pairing, with
// the frames drawn before and after the swap checked.
inline void PairingRun::swap_and_reach_the_confirm_button() {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    write_u16(tvn2::frontend::shell::member_count, 9);
    for (std::uint32_t k = 0; k < 9; ++k) {
        write_u16(tvn2::frontend::shell::setup_entry_table + 12 * k, static_cast<std::uint16_t>(k + 1));
    }
    for (const std::uint32_t code : {134u, 135u}) {
        write_u16(setup::button_rows + 6 * (code - 129), 1564); // the confirm button in node 20
    }
    write_u16(tvn2::frontend::shell::current_screen, 8);
    EXPECT_EQ(v0(func_80145CF8), 8u);
    const auto settle = [this] {
        for (int f = 0; f < 60; ++f) {
            frame(); // the list scrolls into place
        }
        ASSERT_EQ(read_u32(scroll_speeds), 0u);
    };
    settle();
    const DrawnFrame before = drawn_frame();
    expect_interpreted(before);

    // A on member 0 (the cursor steps on to member 1), down twice to member 3, A: the swap of
    // members 0 and 3 runs for 12 frames.
    write_u16(record(8) + screen::selected, 1);
    write_u16(tvn2::frontend::shell::pair_first, 0);
    frame(button::a);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(setup::swap::first)), 0);
    frame(button::d_down);
    frame(button::d_down);
    const std::int16_t partner = 3; // the pick steps on to member 1 by itself
    ASSERT_EQ(s16(record(8) + screen::selected), partner + 1);
    const float x0 = tvn2::lwf(rdram, n8(1) + node::x), x2 = tvn2::lwf(rdram, n8(1 + partner) + node::x);
    ASSERT_NE(x0, x2);
    frame(button::a);
    EXPECT_EQ(read_u32(setup::swap::frames_left), 12u);
    for (int f = 0; f < 12; ++f) {
        frame();
    }
    EXPECT_EQ(read_u32(setup::swap::frames_left), 0u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + 12 * 0),
              partner + 1); // the members' entries exchanged
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + 12 * partner), 1u);
    EXPECT_EQ(tvn2::lwf(rdram, n8(1) + node::x), x0); // both nodes back at their places
    EXPECT_EQ(tvn2::lwf(rdram, n8(1 + partner) + node::x), x2);
    // The drawn frame: the plates of the two members changed places, the others stayed.
    const DrawnFrame after = drawn_frame();
    expect_interpreted(after);
    EXPECT_EQ(before.names[1], 1);
    EXPECT_EQ(before.names[1 + partner], partner + 1);
    for (std::uint32_t k = 0; k < nodes_of(8); ++k) {
        const std::uint32_t was = k == 1 ? 1u + partner : k == 1u + partner ? 1u : k;
        EXPECT_EQ(after.names[k], before.names[was]) << "node " << k;
    }

    // The first pairing: the cursor on the button row.
    EXPECT_EQ(v0(func_80146340), 8u);
    EXPECT_EQ(read_u32(setup::pairing_state + setup::state::phase), 1u);
    settle();
    ASSERT_EQ(read_u16(n8(20) + node::kind), 1564u);

    ASSERT_EQ(s16(record(8) + screen::selected), 20);
    fakes().clear_calls();
}

} // namespace tvn2_test::menu_run
