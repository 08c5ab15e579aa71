// The menus' node drawers end to end on the runtime: section 4 resident in the shell's pass, the
// real menu frame step over 60 frames of a screen whose nodes are a caption pair (0x09), a panel
// (0x21), an opened option (0x62), a nine-entry table list (0x59), a slider (0x7D), a cell grid
// (0x82) and the picture mesh (0x0B). Each frame's graphics task reaches the frame thread, where
// the lists it calls are read while they are live and run through the renderer's display-list
// interpreter (F3DEX2, no GPU device: the interpreter and its State are CPU-only). The routines of
// later menu work are the menu fakes; a drawer still behind them draws nothing, and the checks
// hold for whatever a node draws. The static lists of the overlays' data that the frames call
// (ROM data the synthetic ROM lacks) are written as short lists of their own.
#include "support/frontend_end_to_end_fixture.h"
#include "support/menu_run_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/mode_loop.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"
#include "tvn2_testing/display_list_walker.h"
#include "tvn2_testing/menu_command_fakes.h"

#include "support/stand_ins.h"

#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "guestos/os_thread_routines.h"
#include "guestos/threads.h"

#include "prism/hle/interpreter.h"
#include "prism/hle/state.h"

#include <set>
#include <string>

namespace {

using tvn2_test::CalledList;
using tvn2_test::ListInterpreter;
using tvn2_test::own_commands;
using tvn2_test::reach;
using tvn2_test::TaskRun;
using tvn2_test::write_static_lists;
namespace m4 = tvn2::menu;
namespace dr = tvn2::menu::drawers;
namespace md = tvn2::menu::display;

constexpr std::uint32_t menu_screen = 1;
constexpr int menu_frames = 60;
constexpr std::uint32_t message_texts = 0x80490000u; // 0x40 bytes per message text

// The screen's nodes, in node order: kind halfword and shape (one shape each).
constexpr std::uint16_t node_kinds[] = {0x0900, 0x2101, 0x6205, 0x5900, 0x7D01, 0x8280, 0x0B00};
constexpr std::uint32_t node_count = std::size(node_kinds);

// Asset files of the images the drawers load: the selection frame and the option panel (20), the
// picture of the mesh (21), the slider track (51).
constexpr std::uint32_t frame_image = 20;
constexpr std::uint32_t mesh_image = 21;
constexpr std::uint32_t slider_track = 51;

// What one menu step left: each node's list (physical address, 0 when undrawn) and its commands.
struct NodeLists {
    std::array<CalledList, node_count> nodes;
};

std::vector<NodeLists> step_lists;
std::vector<TaskRun> task_runs; // guarded by seen_mutex
int menu_step_count = 0;

// The renderer context of the run: each graphics task's lists as they stand on the frame thread,
// then the task through the interpreter over the same guest memory, as the renderer runs it.
class InterpretingRenderer : public quorix_testing::FakeRendererContext {
public:
    void run_graphics_task(const OSTask& task) override {
        const std::uint8_t* rdram = quorix_testing::test_rdram();
        TaskRun run;
        reach(rdram, task.data_ptr & 0x1FFFFFFFu, 0, run.called);
        interpreter_.interpret(task.ucode, task.ucode_data, task.data_ptr & 0x1FFFFFFFu, run);
        {
            std::lock_guard lock(seen_mutex);
            task_runs.push_back(std::move(run));
        }
        FakeRendererContext::run_graphics_task(task);
    }

private:
    ListInterpreter interpreter_;
};

// Message `id` of the section-2 table reads `text`.
void put_message(std::uint8_t* rdram, std::uint32_t id, std::uint32_t k, const char* text) {
    const std::uint32_t at = message_texts + 0x40u * k;
    for (std::uint32_t i = 0; text[i] != 0; ++i) {
        sb(rdram, at + i, static_cast<std::uint8_t>(text[i]));
    }
    sb(rdram, at + static_cast<std::uint32_t>(std::char_traits<char>::length(text)), 0);
    sw(rdram, message_pointer_table + 4u * (id - first_table_message), at);
}

// The screen and the data its drawers read, written once section 4 is in place: one shape of 16
// points per node, the option's values and panel, the grid's doubles, the mesh's scale, the
// selection frame's texture and the caption pair's messages.
void write_menu_data(std::uint8_t* rdram) {
    tvn2_test::MenuTables tables(rdram);
    tvn2_test::place_menu_data(rdram);
    std::vector<tvn2_test::NodeSpec> nodes;
    for (std::uint32_t j = 0; j < node_count; ++j) {
        std::vector<tvn2_test::ShapePoint> points;
        for (std::int16_t k = 0; k < 16; ++k) {
            points.push_back({static_cast<std::int16_t>(-60 + 8 * k), static_cast<std::int16_t>(-30 + 4 * k),
                              static_cast<std::int16_t>(16 * k), 0});
        }
        tables.shape(static_cast<std::uint8_t>(j), points);
        nodes.push_back({.x = static_cast<std::int16_t>(-100 + 30 * static_cast<std::int32_t>(j)),
                         .y = 0,
                         .scale = 64,
                         .kind = node_kinds[j],
                         .shape = static_cast<std::uint8_t>(j)});
    }
    tables.screen(0, {tvn2_test::NodeSpec{}});
    tables.screen(menu_screen, nodes);
    for (std::uint32_t s = 2; s < m4::screen_count; ++s) {
        tables.screen_raw(s, 0, 0);
    }
    tvn2_test::put_pose_constants(rdram);

    sh(rdram, tvn2::menu::frame_image_key, frame_image);
    const std::uint32_t option = tvn2::menu::setup::option_values + dr::option_value::bytes * 5;
    sh(rdram, option + dr::option_value::label_base, 0);
    sh(rdram, option + dr::option_value::count, 9);
    sb(rdram, option + dr::option_value::panel, 3);
    sh(rdram, dr::panel_entries + 4 * 3, frame_image);
    for (std::uint32_t i = 0; i < 9; ++i) {
        sh(rdram, dr::value_labels + 4 * i, static_cast<std::uint16_t>(0xF0C0 + i));
        put_message(rdram, 0xF0C0 + i, i, "AB");
    }
    put_message(rdram, 0xF0F9, 9, "AB");
    put_message(rdram, 0xF0F4, 10, "BA");
    write_static_lists(rdram);
    // The frame system's set-up list in segment 1 ends at once.
    const std::uint32_t setup = lw(rdram, segment_one_block_word) + 0x10u;
    sw(rdram, setup, 0xDF000000u);
    sw(rdram, setup + 4, 0);
    sdf(rdram, dr::grid_scale, 0.5);
    sdf(rdram, dr::grid_row_pitch, 0.1);
    sdf(rdram, dr::grid_column_pitch, 0.5);
    sdf(rdram, dr::list_layout::mesh_scale, 1.0);    // the mesh's scale
    sh(rdram, tvn2::fesave::roster_member_count, 3); // the cell grid's count in mode 4
}

// The menus' real init over the screen above, then screen 1 current; the option opened at rest,
// the table list with nine entries from entry 0, the cell grid in mode 4.
void drawer_menu_init(std::uint8_t* rdram, GuestContext* ctx) {
    write_menu_data(rdram);
    func_80119450_s4(rdram, ctx);
    sh(rdram, tvn2::frontend::shell::current_screen, menu_screen);
    sw(rdram, m4::sound_request, 0xFFFFFFFFu);
    sw(rdram, tvn2::game_mode_word, 5);
    const std::uint32_t nodes =
        lw(rdram, m4::screen_records + m4::screen_record_bytes * menu_screen + m4::screen::nodes);
    const auto node = [&](std::uint32_t j) { return nodes + m4::node_bytes * j; };
    sh(rdram, node(0) + dr::node_field::first, 1); // the caption pair with its selection frame
    sh(rdram, node(2) + dr::node_field::parameter, 1);
    sh(rdram, node(2) + dr::node_field::opening, 0);
    sb(rdram, node(2) + dr::node_field::cursor_row, 0);
    sh(rdram, node(3) + dr::node_field::first, 0);
    sh(rdram, node(3) + dr::node_field::count, 9);
    sb(rdram, node(3) + dr::node_field::cursor_row, 0);
    sh(rdram, node(5) + dr::node_field::parameter, 4);
}

// The menus' real frame step; after it, each node's list as the step left it. The pass ends
// after the 60th step.
void drawer_menu_step(std::uint8_t* rdram, GuestContext* ctx) {
    func_8011946C_s4(rdram, ctx);
    const std::int32_t result = static_cast<std::int32_t>(reg32(ctx->r2));
    NodeLists lists;
    const std::uint32_t nodes =
        lw(rdram, m4::screen_records + m4::screen_record_bytes * menu_screen + m4::screen::nodes);
    for (std::uint32_t j = 0; j < node_count; ++j) {
        const std::uint32_t slot = lw(rdram, nodes + m4::node_bytes * j + m4::node::slot);
        const std::uint32_t list = slot == 0 ? 0u : lw(rdram, slot + sn::display_list);
        if (list != 0 && list != m4::undrawn_model && (lbu(rdram, slot + sn::kind) & sn::never_drawn) == 0) {
            lists.nodes[j] = {list & 0x1FFFFFFFu, own_commands(rdram, list)};
        }
    }
    step_lists.push_back(std::move(lists));
    ++menu_step_count;
    if (result == 0 && menu_step_count >= menu_frames) {
        set_result32(ctx, 1);
    }
}

// Section 4 as the resident sub-overlay, with its init and step above.
void map_drawer_menu(std::uint8_t* rdram, GuestContext* ctx) {
    if (!map_menu_section(rdram, ctx, drawer_menu_init, drawer_menu_step)) {
        return;
    }
    m4::reset_menu_room_reports();
}

class MenuDrawersEndToEnd : public FrontEndEndToEnd {
protected:
    void SetUp() override {
        extra_asset_files[mesh_image] = tvn2_test::image_resource(320, 240, 4, 16);
        extra_asset_files[slider_track] = tvn2_test::image_resource(32, 16, 4, 16);
        FrontEndEndToEnd::SetUp();
        step_lists.clear();
        {
            std::lock_guard lock(seen_mutex);
            task_runs.clear();
        }
        menu_step_count = 0;
        before_pass = map_drawer_menu;
        quorix_testing::callback_log().renderer_factory = [] { return std::make_unique<InterpretingRenderer>(); };
        input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
    }
    void TearDown() override {
        FrontEndEndToEnd::TearDown();
        guestos::set_input_callbacks(nullptr);
        tvn2_testing::TableFakes::instance().reset();
        extra_asset_files.clear();
    }
    InputCallbackTable input{};
};

TEST_F(MenuDrawersEndToEnd, SixtyFramesReachTheFrameThreadInNodeOrderAndInterpretWithEveryQuadTwoTriangles) {
    Observed seen;
    ASSERT_TRUE(run(seen)) << "the pass did not finish";
    EXPECT_EQ(seen.heap_after, seen.heap_before);
    ASSERT_EQ(step_lists.size(), static_cast<std::size_t>(menu_frames));
    std::vector<TaskRun> tasks;
    {
        std::lock_guard lock(seen_mutex);
        tasks = task_runs;
    }
    // The frames of the steps reached the frame thread (the last one's may still be on its way).
    ASSERT_GE(tasks.size(), static_cast<std::size_t>(menu_frames - 1));

    std::uint32_t quads = 0;
    std::array<int, node_count> frames_drawn{};
    for (std::size_t f = 0; f + 1 < static_cast<std::size_t>(menu_frames); ++f) {
        const TaskRun& t = tasks[f];
        // The task calls each node's list as its step left it, in node order.
        std::vector<std::uint32_t> order;
        for (const CalledList& l : t.called) {
            for (std::uint32_t j = 0; j < node_count; ++j) {
                const CalledList& own = step_lists[f].nodes[j];
                if (own.address != 0 && l.address == own.address) {
                    EXPECT_EQ(l.commands, own.commands) << "frame " << f << " node " << j;
                    order.push_back(j);
                }
            }
        }
        std::vector<std::uint32_t> expected;
        for (std::uint32_t j = 0; j < node_count; ++j) {
            if (step_lists[f].nodes[j].address != 0) {
                expected.push_back(j);
                ++frames_drawn[j];
            }
        }
        EXPECT_EQ(order, expected) << "frame " << f;
        EXPECT_TRUE(t.unknown.empty()) << "frame " << f << ": opcode 0x" << std::hex << int(*t.unknown.begin());
        EXPECT_EQ(t.quads_not_two, 0u) << "frame " << f;
        EXPECT_EQ(t.quads_unloaded, 0u) << "frame " << f;
        quads += t.quads;
    }
    // Once faded in, every node is drawn in every frame, and the quads drawn are many.
    for (std::uint32_t j = 0; j < node_count; ++j) {
        EXPECT_GE(frames_drawn[j], menu_frames - 10) << "node " << j;
    }
    EXPECT_GT(quads, 50u * (menu_frames - 10));
}

} // namespace
