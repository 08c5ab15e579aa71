// The menus' node drawers end to end on the runtime: section 4 resident in the shell's pass, the
// real menu frame step over 60 frames of a screen whose nodes are a caption pair (0x09), a panel
// (0x21), an opened option (0x62), a nine-entry table list (0x59), a slider (0x7D), a cell grid
// (0x82) and the picture mesh (0x0B). Each frame's graphics task reaches the frame thread, where
// the lists it calls are read while they are live and run through the renderer's display-list
// interpreter (F3DEX2, no GPU device: the interpreter and its State are CPU-only). The routines of
// later menu work are the menu fakes; a drawer still behind them draws nothing, and the checks
// hold for whatever a node draws. The static lists of the overlays' data that the frames call
// (ROM data the synthetic ROM lacks) are written as short lists of their own.
//
// Then a headless pairing run on the real screen logic, whose frames of screen 8, drawn by the real
// frame step before and after two members swap, go through the same interpreter.
#include "support/frontend_end_to_end_fixture.h"
#include "support/menu_group_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_screen12.h"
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

#include "prism/hle/gbi.h"
#include "prism/hle/gbi_manager.h"
#include "prism/hle/interpreter.h"
#include "prism/hle/state.h"
#include "prism/hle/workload.h"

#include <xxhash.h>

#include <bitset>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace {

namespace m4 = tvn2::menu;
namespace dr = tvn2::menu::drawers;
namespace md = tvn2::menu::display;

constexpr std::uint32_t menu_screen = 1;
constexpr int menu_frames = 60;
constexpr std::uint32_t message_texts = 0x80490000u; // 0x40 bytes per message text
constexpr std::uint32_t rdram_bytes = 0x800000u;

// The screen's nodes, in node order: kind halfword and shape (one shape each).
constexpr std::uint16_t node_kinds[] = {0x0900, 0x2101, 0x6205, 0x5900, 0x7D01, 0x8280, 0x0B00};
constexpr std::uint32_t node_count = std::size(node_kinds);

// Asset files of the images the drawers load: the selection frame and the option panel (20), the
// picture of the mesh (21), the slider track (51).
constexpr std::uint32_t frame_image = 20;
constexpr std::uint32_t mesh_image = 21;
constexpr std::uint32_t slider_track = 51;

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

// What one menu step left: each node's list (physical address, 0 when undrawn) and its commands.
struct NodeLists {
    std::array<CalledList, node_count> nodes;
};

std::vector<NodeLists> step_lists;
std::vector<TaskRun> task_runs; // guarded by seen_mutex
int menu_step_count = 0;

// A list's own commands from `list` to its end, at most 4096.
std::vector<DlCommand> own_commands(const std::uint8_t* rdram, std::uint32_t list) {
    std::vector<DlCommand> out;
    for (std::uint32_t k = 0; k < 4096; ++k) {
        const std::uint32_t a = list + 8 * k;
        if (!guestos::guest_range_ok(guestos::sign_extend_addr(a), 8)) {
            break;
        }
        const DlCommand c{guestos::load_u32(rdram, guestos::sign_extend_addr(a)),
                          guestos::load_u32(rdram, guestos::sign_extend_addr(a + 4))};
        out.push_back(c);
        if (c.opcode() == 0xDF || (c.opcode() == 0xDE && (c.w0 & 0x00FF0000u) != 0)) {
            break;
        }
    }
    return out;
}

// Every list reached from `list` through G_DL calls and branches inside RDRAM, in call order.
void reach(const std::uint8_t* rdram, std::uint32_t physical, int depth, std::vector<CalledList>& out) {
    if (depth > 10 || physical >= rdram_bytes || out.size() > 4096) {
        return;
    }
    CalledList l{physical, own_commands(rdram, physical | 0x80000000u)};
    const std::vector<DlCommand> commands = l.commands;
    out.push_back(std::move(l));
    for (const DlCommand& c : commands) {
        if (c.opcode() == 0xDE && (c.w1 >> 24) == 0) {
            reach(rdram, c.w1, depth + 1, out);
        }
    }
}

// The interpreter's F3DEX2 handlers, observed: the slots each G_VTX loads, a G_QUAD counted with
// the triangles it added and the slots it names, and a command with no handler recorded instead
// of being skipped silently.
Prism::GBIFunction quad_handler = nullptr;
Prism::GBIFunction vertex_handler = nullptr;
TaskRun* running = nullptr;
std::bitset<128> loaded_slots;

void observed_vertex(Prism::State* state, Prism::DisplayList** cursor) {
    const std::uint32_t w0 = (*cursor)->w0;
    const std::uint32_t n = (w0 >> 12) & 0xFFu;
    const std::uint32_t end = (w0 & 0xFFu) / 2;
    for (std::uint32_t s = end >= n ? end - n : 0; s < end && s < loaded_slots.size(); ++s) {
        loaded_slots.set(s);
    }
    vertex_handler(state, cursor);
}

void observed_quad(Prism::State* state, Prism::DisplayList** cursor) {
    const std::size_t before = state->currentWorkload().drawData.faceIndices.size();
    quad_handler(state, cursor);
    const std::size_t after = state->currentWorkload().drawData.faceIndices.size();
    ++running->quads;
    if (after - before != 6) {
        ++running->quads_not_two;
    }
    const Prism::DisplayList& c = **cursor;
    for (const std::uint32_t shift : {17u, 9u, 1u}) {
        if (!loaded_slots.test(c.word0Bits(shift, 7)) || !loaded_slots.test(c.word1Bits(shift, 7))) {
            ++running->quads_unloaded;
            break;
        }
    }
}
void unknown_command(Prism::State*, Prism::DisplayList** cursor) {
    running->unknown.insert(static_cast<std::uint8_t>((*cursor)->w0 >> 24));
}

// The interpreter over the test's guest memory with the task microcode's handlers observed: the
// first microcode it meets is entered in its database as F3DEX2 by the hashes of its segments.
class ListInterpreter {
public:
    ListInterpreter() : state_(quorix_testing::test_rdram(), rdram_bytes, nullptr, nullptr) {}

    // Runs the lists from `start` (physical) under the microcode at (text, data), into `run`.
    void interpret(std::uint32_t text, std::uint32_t data, std::uint32_t start, TaskRun& run) {
        identify(text, data);
        if (interpreter_ == nullptr || interpreter_->currentGBI == nullptr) {
            return;
        }
        running = &run;
        loaded_slots.reset();
        state_.rsp->reset();
        interpreter_->loadUCodeGBI(text, data, true);
        if (Prism::DisplayList* first = state_.displayListStart(start)) {
            interpreter_->processDisplayLists(start, first);
        }
        state_.fullSync();
        running = nullptr;
    }

private:
    void identify(std::uint32_t ucode, std::uint32_t ucode_data) {
        if (interpreter_ != nullptr) {
            return;
        }
        const std::uint8_t* rdram = quorix_testing::test_rdram();
        const std::uint32_t text = ucode & 0xFFFFF8u;
        const std::uint32_t data = ucode_data & 0xFFFFF8u;
        Prism::GBIDatabase db = Prism::GBIDatabase::builtIn();
        const bool known = db.addRow(Prism::GBIDatabase::Table::Text, text_length,
                                     XXH3_64bits(rdram + text, text_length), {"F3DEX2.fifo 2.07"}) &&
                           db.addRow(Prism::GBIDatabase::Table::Data, data_length,
                                     XXH3_64bits(rdram + data, data_length), {"F3DEX2.fifo 2.07"});
        EXPECT_TRUE(known);
        interpreter_ = std::make_unique<Prism::Interpreter>(std::move(db));
        interpreter_->setup(&state_);
        interpreter_->loadUCodeGBI(text, data, true);
        Prism::GBI* gbi = interpreter_->currentGBI;
        if (gbi == nullptr || gbi->ucode != static_cast<std::uint32_t>(Prism::UCodeFamily::F3DEX2)) {
            ADD_FAILURE() << "the task's microcode was not taken for F3DEX2";
            return;
        }
        quad_handler = gbi->map[0x07];
        gbi->map[0x07] = observed_quad;
        vertex_handler = gbi->map[0x01];
        gbi->map[0x01] = observed_vertex;
        for (Prism::GBIFunction& f : gbi->map) {
            if (f == nullptr) {
                f = unknown_command;
            }
        }
    }

    static constexpr std::uint32_t text_length = 0x1000;
    static constexpr std::uint32_t data_length = 0x800;
    Prism::State state_;
    std::unique_ptr<Prism::Interpreter> interpreter_;
};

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

// The static lists of the overlays' data that the menu's lists call (ROM data the synthetic ROM
// lacks): each ends at once, but the nine-part frame's list, which draws one quad over the frame
// vertices loaded before it.
void write_static_lists(std::uint8_t* rdram) {
    for (const std::uint32_t l :
         {text_image_display_list, md::layer_open_list, md::layer_close_list, 0x80000000u | quad_setup_list,
          0x80000000u | image_setup_list, 0x80000000u | end_2d_list, 0x80000000u | dr::ring_list}) {
        sw(rdram, l, 0xDF000000u);
        sw(rdram, l + 4, 0);
    }
    const std::uint32_t frame = 0x80000000u | dr::frame_list;
    sw(rdram, frame, 0x07000206u);
    sw(rdram, frame + 4, 0x00000604u);
    sw(rdram, frame + 8, 0xDF000000u);
    sw(rdram, frame + 12, 0);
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

    sh(rdram, dr::frame_image_key, frame_image);
    const std::uint32_t option = dr::option_values + dr::option_value::bytes * 5;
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
    sdf(rdram, 0x801752D8u, 1.0); // the mesh's scale
    sh(rdram, 0x800A4172u, 3);    // the cell grid's count in mode 4
}

// The menus' real init over the screen above, then screen 1 current; the option opened at rest,
// the table list with nine entries from entry 0, the cell grid in mode 4.
void drawer_menu_init(std::uint8_t* rdram, GuestContext* ctx) {
    write_menu_data(rdram);
    func_80119450_s4(rdram, ctx);
    sh(rdram, m4::current_screen, menu_screen);
    sw(rdram, m4::sound_request, 0xFFFFFFFFu);
    sw(rdram, m4::game_mode_word, 5);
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

namespace pairing_run {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;
namespace button = tvn2::menu::button;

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
        write_u16(pad_pressed, buttons);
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
void PairingRun::swap_and_reach_the_confirm_button() {
    write_u16(mode_half, 2);
    write_u16(setup::member_count, 9);
    for (std::uint32_t k = 0; k < 9; ++k) {
        write_u16(setup::entry_table + 12 * k, static_cast<std::uint16_t>(k + 1));
    }
    for (const std::uint32_t code : {134u, 135u}) {
        write_u16(setup::button_rows + 6 * (code - 129), 1564); // the confirm button in node 20
    }
    write_u16(current_screen, 8);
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
    write_u16(setup::pair_first, 0);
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
    EXPECT_EQ(read_u16(setup::entry_table + 12 * 0), partner + 1); // the members' entries exchanged
    EXPECT_EQ(read_u16(setup::entry_table + 12 * partner), 1u);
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

// A on 1564: the copy-outs run and the pairing's match is decided (the slots this set-up fills
// hold no controller-driven entrant, so it is simulated rather than played).
TEST_F(PairingRun, PadsSwapTwoMembersAndConfirmThePairing) {
    ASSERT_NO_FATAL_FAILURE(swap_and_reach_the_confirm_button());
    mark_copy_outs();
    write_u32(match_outcome, 0);
    frame(button::a);
    expect_copy_outs_ran();
    EXPECT_NE(read_u32(match_outcome), 0u);
    EXPECT_EQ(read_u32(main_flag_word) & 0x80000u, 0u); // not sent to screen 18 to be played
}

// With computer entrants only the match is simulated: screen 8 stays and the simulated outcome's
// number is the state.
TEST_F(PairingRun, ASimulatedMatchKeepsTheScreenAndTakesItsOutcome) {
    ASSERT_NO_FATAL_FAILURE(swap_and_reach_the_confirm_button());
    write_u32(match_outcome, 0);
    mark_copy_outs();
    frame(button::a);
    expect_copy_outs_ran();
    EXPECT_EQ(read_u16(current_screen), 8u);
    const std::uint32_t outcome = read_u32(match_outcome);
    EXPECT_TRUE((outcome & 0x300u) != 0 || (outcome & 0x800u) != 0) << std::hex << outcome; // two sides
    EXPECT_EQ(read_u32(0x80176638u), v0(func_8014E994));                                    // the state number
    EXPECT_EQ(read_u32(main_flag_word) & 0x80000u, 0u);
}

// Headless bracket run on the real frame step: screen 8 with a one-sided bracket of 8 (its node 0
// the bracket of kind 0x12, lines only), drawn for 250 frames while the fourth pad presses Z (the
// lit lines and the path animation on), then A or B for each match. The winners move on through
// the match slots, the lines of their paths are lit and drawn in the lit colours, and every
// frame's list of the bracket runs through the interpreter with no unknown command.
class BracketRun : public PairingRun {
protected:
    static constexpr std::uint32_t lines = 0x80500800u, corners = 0x80500100u, offsets = 0x80500400u;
    static constexpr std::uint32_t templates = 0x80500A00u, working = 0x80500B00u, paths = 0x80500C00u,
                                   segments = 0x80500D00u;
    static constexpr std::uint8_t normal_red = 0x11, lit_red = 0xEE;
    // Eight lines, two for each pair of members (a vertical line a, a horizontal line b), the
    // match slots of 8 and one path segment per member.
    void put_bracket_tables() {
        namespace bk = tvn2::menu::bracket;
        for (std::uint32_t k = 0; k < 8; ++k) {
            const std::uint32_t it = lines + bk::item_bytes * k;
            const bool a = k % 2 == 0;
            const float x = -100.0f + 50.0f * static_cast<float>(k / 2);
            tvn2::swf(rdram, it + bk::item::ax, x);
            tvn2::swf(rdram, it + bk::item::ay, 0.0f);
            tvn2::swf(rdram, it + bk::item::bx, a ? x : x + 20.0f);
            tvn2::swf(rdram, it + bk::item::by, a ? -30.0f : 0.0f);
            write_u8(it + bk::item::kind, a ? 2 : 0);
            write_u8(it + bk::item::more, k < 7 ? 1 : 0);
        }
        write_u32(bk::first_lists + 4 * 8, lines);
        for (std::uint32_t kind = 0; kind < 4; ++kind) {
            write_u32(bk::corners + 4 * kind, corners);
        }
        for (std::uint32_t i = 0; i < 8; ++i) {
            write_u32(corners + 8 * i, (i & 1) != 0 ? 2 : 0xFFFFFFFEu); // quads 4 units across
            write_u32(corners + 8 * i + 4, (i & 2) != 0 ? 2 : 0xFFFFFFFEu);
        }
        write_u32(bk::first_offsets_h, offsets);
        write_u32(bk::first_offsets_v, offsets);
        for (std::uint32_t i = 0; i < 8; ++i) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                const std::uint32_t normal = c == 0 ? normal_red : 0xFF, lit = c == 0 ? lit_red : 0xFF;
                write_u32(bk::colours_h + 16 * i + 4 * c, normal);
                write_u32(bk::colours_v + 16 * i + 4 * c, normal);
                write_u32(bk::colours_h_lit + 16 * i + 4 * c, lit);
                write_u32(bk::colours_v_lit + 16 * i + 4 * c, lit);
            }
        }
        write_u32(bk::template_slots + 4 * 8, templates);
        write_u32(bk::working_slots + 4 * 8, working);
        const std::int32_t slots[7][5] = {{0, 1, -1, 4, 0},   {2, 3, -1, 4, 1},   {4, 5, -1, 5, 0},   {6, 7, -1, 5, 1},
                                          {-1, -1, -1, 6, 0}, {-1, -1, -1, 6, 1}, {-1, -1, -1, -1, 0}};
        for (std::uint32_t m = 0; m < 7; ++m) {
            for (std::uint32_t f = 0; f < 5; ++f) {
                write_u32(templates + 20 * m + 4 * f, static_cast<std::uint32_t>(slots[m][f]));
            }
        }
        write_u32(bk::path_records + 4 * 8, paths);
        for (std::uint32_t w = 0; w < 8; ++w) {
            write_u32(paths + 16 * w + bk::path::count, 1);
            write_u32(paths + 16 * w + bk::path::segments, segments + 8 * (w / 2));
        }
        for (std::uint32_t p = 0; p < 4; ++p) {
            write_u32(segments + 8 * p, 2 * p);
            write_u32(segments + 8 * p + 4, 2 * p + 1);
        }
    }
    std::int32_t slot(std::uint32_t m, std::uint32_t f) const {
        return static_cast<std::int32_t>(read_u32(working + 20 * m + f));
    }
};

TEST_F(BracketRun, TheFourthPadPlaysTheMatchesAndTheWinnersPathsLightUp) {
    namespace bk = tvn2::menu::bracket;
    write_u16(mode_half, 2);
    write_u16(setup::member_count, 8);
    for (std::uint32_t k = 0; k < 8; ++k) {
        write_u16(setup::entry_table + 12 * k, static_cast<std::uint16_t>(k + 1));
    }
    write_u16(current_screen, 8);
    EXPECT_EQ(v0(func_80145CF8), 8u);
    write_u32(setup::pairing_state + setup::state::first_column, 8); // one side of 8
    write_u32(setup::pairing_state + setup::state::second_column, 0);
    put_bracket_tables();
    for (std::uint32_t s = 0; s < screen_count; ++s) {
        for (std::uint32_t i = 0; s != 8 && i < nodes_of(s); ++i) {
            write_u8(node_of(s, i) + node::alpha, 0);
        }
    }
    const std::uint32_t bracket_node = n8(0);
    write_u16(bracket_node + node::kind, 0x1200);
    write_u16(bracket_node + node::state, 1); // the lines only
    write_u16(bracket_node + node::flags, 0);
    write_u8(bracket_node + node::alpha, 255);
    write_static_lists(rdram);
    for (std::uint32_t k = 0; k < 0x1800; ++k) {
        write_u8(microcode_text + k, static_cast<std::uint8_t>(k * 7 + 1));
    }
    // Z once the node is drawn, then A, B, A, B at the start of each match of 64 frames.
    const std::map<int, std::uint16_t> presses = {
        {10, button::z}, {11, button::a}, {75, button::b}, {139, button::a}, {203, button::b}};
    ListInterpreter interpreter;
    int drawn = 0, lit_frames = 0;
    for (int f = 0; f < 250; ++f) {
        const auto at = presses.find(f);
        tvn2_test::PadStates().pressed(3, at == presses.end() ? 0 : at->second).write(rdram);
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            write_u16(record(s) + screen::slide, 0);
            write_u16(record(s) + screen::slide_speed, 0);
        }
        step();
        const std::uint32_t slot = slot_of(8, 0);
        const std::uint32_t list = slot == 0 ? 0u : read_u32(slot + sn::display_list);
        if (list == 0 || list == undrawn_model || (read_u8(slot + sn::kind) & sn::never_drawn) != 0) {
            continue;
        }
        ++drawn;
        bool lit = false;
        for (const tvn2_testing::WalkedCommand& c : tvn2_testing::walk_display_list(rdram, list).commands) {
            if (c.op() == 0x01) {
                lit = lit || read_u8((c.w1 | 0x80000000u) + 12) == lit_red;
            }
        }
        lit_frames += lit ? 1 : 0;
        TaskRun run;
        interpreter.interpret(microcode_text, microcode_text + 0x1000, list & 0x1FFFFFFFu, run);
        EXPECT_TRUE(run.unknown.empty()) << "frame " << f;
        EXPECT_EQ(run.quads_not_two, 0u) << "frame " << f;
        EXPECT_EQ(run.quads_unloaded, 0u) << "frame " << f;
    }
    EXPECT_GT(drawn, 240);
    EXPECT_GT(lit_frames, 200); // the growing line and the lit lines from the Z press on
    EXPECT_EQ(read_u32(bk::toggle) & 1u, 1u);
    // Matches 0-2 played: their winners moved into matches 4 and 5; match 3 is still growing.
    EXPECT_EQ(slot(0, bk::match_slot::winner), 0);
    EXPECT_EQ(slot(1, bk::match_slot::winner), 3);
    EXPECT_EQ(slot(2, bk::match_slot::winner), 4);
    EXPECT_EQ(slot(4, bk::match_slot::first), 0);
    EXPECT_EQ(slot(4, bk::match_slot::second), 3);
    EXPECT_EQ(slot(5, bk::match_slot::first), 4);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(bk::anim_step)), 3);
    EXPECT_EQ(read_u32(bk::anim_choice), 2u);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(read_u8(lines + 20 * k + bk::item::lit), 2u) << "line " << k;
    }
}

// Headless run of a singles set-up on the real screen logic, command dispatcher and frame step:
// scripted pads pick two members on screens 19 and 20, set rule 2 to 7 on screen 17, 0x456 runs
// there, the screen's confirmation (0x41D, which copies the rules into the selection) opens
// screen 18 and pads 0 and 1 confirm. The member header that the first pick launched on
// screen 31 is drawn in every frame on its way home.
class MatchSetUpRun : public PairingRun {
protected:
    static constexpr std::uint32_t row_lists = 0x8017002Cu; // the rule rows' kinds by format
    static constexpr std::uint32_t row_table = 0x8016FCECu; // 10 bytes per row kind
    static constexpr std::uint32_t row_area = 0x80500000u;
    static constexpr std::uint32_t round_times = 0x80170758u;    // the round time by rule 2
    static constexpr std::uint32_t rule_18_values = 0x80170764u; // the play byte of rule 18
    static constexpr std::uint32_t header = 10;                  // the member header of screen 31
    static constexpr std::int16_t header_home_x = -120, header_home_y = 40;

    void SetUp() override {
        tvn2_test::MenuGroupTest::SetUp();
        build_screens(count_of, [](std::uint32_t s, std::vector<NodeSpec>& nodes) {
            if (s == 19 || s == 20) { // members 0 over 1, picked with 0x417
                for (std::size_t i = 0; i < 8; ++i) {
                    nodes[i].action = 0x417;
                }
                nodes[0].down = 1;
                nodes[1].up = 0;
            } else if (s == 17) { // rule rows toggled with 0x41C; row 2 over the confirmation 0x456
                for (std::size_t i = 0; i < 12; ++i) {
                    nodes[i].action = 0x41C;
                    nodes[i].format = 0x10; // a row whose editing ends with its closing motion
                }
                nodes[2].down = 12;
                nodes[12].up = 2;
                nodes[12].action = 0x456;
            } else if (s == overlay_screen) { // headers head for the place their launch gives
                for (NodeSpec& n : nodes) {
                    n.format = 0x20;
                }
                nodes[header].x = header_home_x;
                nodes[header].y = header_home_y;
            }
        });
        // Each format's rule rows are kinds 0x6200 + i, row i editing rule i; rule 2 has 8 values.
        for (std::uint32_t l = 0; l < 5; ++l) {
            write_u32(row_lists + 4 * l, row_area + 0x40 * l);
            for (std::uint32_t i = 0; i < 12; ++i) {
                write_u16(row_area + 0x40 * l + 2 * i, static_cast<std::uint16_t>(0x6200 + i));
            }
        }
        for (std::uint32_t e = 0; e < 20; ++e) {
            write_u16(row_table + 10 * e + 2, e == 2 ? 8 : 3);
            write_u16(row_table + 10 * e + 4, static_cast<std::uint16_t>(e));
        }
        // Group 0 offers two members; the two entries they go to belong to players.
        write_u16(setup::name_table + 0, 0xD01);
        write_u16(setup::name_table + 4, 0xD02);
        write_u16(setup::name_table + 0x20, 2);
        write_u32(member_record, setup::name_table);
        write_u16(page_index, 0);
        for (std::uint32_t e = 0; e < 2; ++e) {
            write_u8(setup_entries + setup_entry_bytes * e + entry::byte3, 1);
        }
        write_u16(mode_half, 0x10); // singles: format 0
        write_u16(picks_needed, 2);
        write_u32(edit_index, 0);
        write_u16(setup::pair_first, 0); // the match's two members: entries 0 and 1
        write_u16(setup::pair_second, 1);
        write_u16(slot_under_cursor, 0);
        write_u32(pick_flags, 1);
        write_u8(setup::selection_record + 0, 1); // the rule set that reads rule 2 and rule 18
        write_u8(0x8017109Eu, 0x81);              // the headers' motion style 5: from -127 in steps from 6
        write_u8(0x8017109Fu, 6);
        write_u8(round_times + 7, 0x5A);
        write_u8(rule_18_values + 9, 0x3C);
        write_u32(tvn2::play::controller_count_word, 4);
        write_static_lists(rdram);
        // The menu's routines that the shell's event steps reach through the lookup.
        for (const auto& [vram, fn] : {std::pair{0x80165F30u, &func_80165F30}, std::pair{0x80166498u, &func_80166498},
                                       std::pair{0x80166C34u, &func_80166C34}}) {
            quorix::add_loaded_function(vram, fn);
        }
        fakes().clear_calls();
    }
    static std::uint32_t count_of(std::uint32_t s) {
        return s == 19 || s == 20 ? 12u : s == 17 ? 14u : s == 18 ? 13u : s == overlay_screen ? 17u : 4u;
    }
    // One whole menu frame (logic, node poses, drawing) with these buttons on the front-end pad
    // and `pads` pressed on the controllers' own records.
    void menu_frame(std::uint16_t buttons = 0, std::array<std::uint16_t, 4> pads = {}) {
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            write_u16(record(s) + screen::slide, 0);
            write_u16(record(s) + screen::slide_speed, 0);
        }
        write_u16(pad_pressed, buttons);
        write_u16(pad_repeat, buttons);
        for (std::uint32_t p = 0; p < 4; ++p) {
            write_u16(tvn2::controllers::pad_state + 12 * p + 6, pads[p]);
        }
        step();
        header_x.push_back(header_place());
    }
    // Frames until the current screen's focused node has faded in and takes input (60 at most).
    void until_shown() {
        for (int f = 0; f < 60; ++f) {
            const std::uint32_t s = read_u16(current_screen);
            const std::uint32_t n = node_of(s, read_u16(record(s) + screen::selected));
            if (read_u8(n + node::alpha) == 255) {
                return;
            }
            menu_frame();
        }
        FAIL() << "screen " << read_u16(current_screen) << " never took input";
    }
    // The header's place as the frame drew it: its slot's translation, NaN when it was not drawn.
    float header_place() const {
        const std::uint32_t slot = slot_of(overlay_screen, header);
        const std::uint32_t list = slot == 0 ? 0u : read_u32(slot + sn::display_list);
        if (list == 0 || list == undrawn_model || (read_u8(slot + sn::kind) & sn::never_drawn) != 0 ||
            tvn2_testing::walk_display_list(rdram, list).commands.empty()) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        return tvn2::lwf(rdram, slot + sn::local_matrix + 48);
    }
    std::vector<float> header_x;
};

TEST_F(MatchSetUpRun, PadsPickRuleAndConfirmASinglesMatch) {
    write_u16(current_screen, 19);
    call(func_8014D5E8, {19});
    ASSERT_EQ(read_u16(node_of(19, 0) + node::state), 0xD01u);
    write_u16(record(19) + screen::selected, 0);
    for (int f = 0; f < 10; ++f) {
        menu_frame();
    }
    // A on member 0xD01 on screen 19, down and A on 0xD02: the two entries hold them and screen 17
    // opens.
    const float item_x = tvn2::lwf(rdram, node_of(19, 0) + node::x);
    const float item_drawn_x = tvn2::lwf(rdram, slot_of(19, 0) + sn::local_matrix + 48);
    header_x.clear();
    menu_frame(button::a);
    EXPECT_EQ(read_u16(setup_entries), 0xD01u);
    EXPECT_EQ(read_u16(node_of(overlay_screen, header) + node::state), 0xD01u);
    // The second entry is the other player's: its pick is on screen 20.
    ASSERT_EQ(read_u16(current_screen), 20u);
    ASSERT_NO_FATAL_FAILURE(until_shown());
    ASSERT_EQ(s16(record(20) + screen::selected), 0);
    for (int f = 0; f < 20; ++f) { // the header on its way
        menu_frame();
    }
    menu_frame(button::d_down);
    const std::vector<float> on_its_way = header_x; // before the second pick launches it again
    menu_frame(button::a);
    EXPECT_EQ(read_u16(setup_entries + setup_entry_bytes), 0xD02u);
    ASSERT_EQ(read_u16(current_screen), 17u);
    ASSERT_NO_FATAL_FAILURE(until_shown());
    // Rule 2: up from the confirmation, A to edit, up wraps 0 to 7, A to leave the row.
    ASSERT_EQ(s16(record(17) + screen::selected), 12);
    menu_frame(button::d_up);
    ASSERT_EQ(s16(record(17) + screen::selected), 2);
    menu_frame(button::a);
    menu_frame(button::d_up);
    menu_frame(button::a);
    for (int f = 0; f < 4; ++f) {
        menu_frame();
    }
    // 0x456 fills the slots afresh from the set-up's two members, one controller each. Down to the
    // confirmation and Start: the screen's confirmation 0x41D copies the edited rules into the
    // selection, composes the match words again and opens screen 18.
    EXPECT_EQ(v0(func_80120A84, {record(17), 0x456, node_of(17, 2)}), 18u);
    ASSERT_EQ(read_u16(current_screen), 17u);
    menu_frame(button::d_down);
    ASSERT_EQ(s16(record(17) + screen::selected), 12);
    menu_frame(button::start);
    ASSERT_EQ(read_u16(current_screen), 18u);
    EXPECT_EQ(read_u8(setup::selection_record + 2), 7u);
    EXPECT_EQ(read_u8(setup::selection_record + 18), 9u);
    EXPECT_EQ(read_u8(setup::selection_record + 11), 1u);
    // Screen 18 posts its announcement, and waits for the pads once the shell has shown it and
    // the backdrop has faded over.
    for (int f = 0; f < 240 && (read_u32(screen_state_word) != 0 || read_u16(record(18) + screen::state) == 0 ||
                                v0(func_8012B1D8) != 0);
         ++f) {
        menu_frame();
    }
    ASSERT_EQ(read_u32(screen_state_word), 0u);
    ASSERT_NO_FATAL_FAILURE(until_shown());
    EXPECT_EQ(read_u16(node_of(18, 0) + node::kind), 0x2101u);
    menu_frame(0, {button::a, 0, 0, 0});
    EXPECT_EQ(read_u16(node_of(18, 0) + node::kind), 0x2101u);
    menu_frame(0, {0, button::a, 0, 0});
    EXPECT_EQ(read_u16(node_of(18, 0) + node::kind), 0x2100u);

    namespace play = tvn2::play;
    EXPECT_EQ(read_u32(play::slot_codes), 0xD01u);
    EXPECT_EQ(read_u32(play::slot_codes + 4), 0xD02u);
    EXPECT_EQ(read_u32(play::slot_controllers), 1u);
    EXPECT_EQ(read_u32(play::slot_controllers + 4), 2u);
    EXPECT_EQ(read_u32(play::match_format_word), 0u);
    EXPECT_EQ(read_u8(play::round_time_byte), 0x5Au); // rule 2 = 7
    EXPECT_EQ(read_u8(play::rule_byte_12), 0x3Cu);    // rule 18 = 9, which rule 2 = 7 set
    const std::uint32_t rules = read_u32(play::match_mode_word);
    EXPECT_EQ(rules & 0x30000u, read_u8(setup::selection_record + 0x13) == 0 ? 0x30000u : 0x10000u); // rule 0 = 1
    EXPECT_EQ(rules & 0x4000u, 0u);                                                                  // rule 11 on
    EXPECT_EQ(rules & 0x2000u, 0x2000u);                                                             // rule 10 off

    // Screen 31's header was drawn in every frame from the member's place toward its home, never
    // backing off, and came to rest there.
    ASSERT_GT(on_its_way.size(), 12u);
    EXPECT_LT(on_its_way.front(), item_drawn_x);
    EXPECT_GT(on_its_way.front() - on_its_way.back(), 0.75f * (item_x - header_home_x));
    for (std::size_t f = 1; f < on_its_way.size(); ++f) {
        ASSERT_FALSE(std::isnan(on_its_way[f])) << "frame " << f;
        EXPECT_LE(on_its_way[f], on_its_way[f - 1]) << "frame " << f;
    }
    EXPECT_EQ(on_its_way[on_its_way.size() - 2], on_its_way.back());
    EXPECT_EQ(tvn2::lwf(rdram, node_of(overlay_screen, header) + node::x), static_cast<float>(header_home_x));
}

// Headless progression run on the real screen logic: mode kind 1 entered by command 0x407 on a
// synthetic progression (stage 1, one template row), the stage opened by the choice node's 0x619
// and row 0 played by 0x61C. Its slots hold no controller-driven entrant, so the match is
// simulated; the outcome is recorded on row 0, the unlock award checks the flags (the set-up's
// four-entrant format asks for the check) and hands off to play.
namespace s12 = tvn2::menu::screen12;
namespace pg = tvn2::menu::progress;

class ProgressionRun : public PairingRun {
protected:
    static std::uint32_t screen12_nodes(std::uint32_t s) { return s == 12 ? 13u : s == 31 ? 17u : 10u; }
    void SetUp() override {
        PairingRun::SetUp();
        restart();
        fakes().install(tvn2_testing::menu_command_fake_table()); // the shell's save and message routines
        build_screens(screen12_nodes, [](std::uint32_t s, std::vector<NodeSpec>& nodes) {
            for (std::size_t i = 0; s == 12 && i < nodes.size(); ++i) {
                nodes[i].action = i >= 7 ? 0x452 : 0;
            }
            if (s == 1) {
                nodes[0].action = 0x407;
            }
        });
        for (std::uint32_t i = 1; i < tvn2::character_list_count; ++i) {
            write_u32(tvn2::character_code_list + 4 * i, roster + 0x20 * i);
            write_u16(roster + 0x20 * i, static_cast<std::uint16_t>(0x100 + i));
        }
        write_u16(pg::character, 0x103);
        write_u16(pg::partner, 0x104);
        write_u8(pg::stage, 1);
        write_u16(s12::templates, 0); // stage 1's template 0: row 0 only
        for (std::uint32_t j = 1; j < 10; ++j) {
            write_u16(s12::templates + 2 * j, 0xFFFF);
        }
        write_u16(s12::mode_table, 0x0040); // row flags 0: the four-entrant format
        write_u16(s12::choice_sets + 6 * 3, 0x0619);
        write_u16(s12::choice_sets + 6 * 13, 0x061C);
        no_unlocks();
        write_u8(0x807E0010u, 0);
        write_u32(pg::unlock_scripts + 4 * 5, 0x807E0010u); // flag 5's script is met
        tvn2_test::seed_random(rdram, 99);
        write_u16(current_screen, 1);
        write_u16(record(1) + screen::selected, 0);
    }
    static constexpr std::uint32_t roster = 0x80520000u;
};

TEST_F(ProgressionRun, ThePlayedRowIsRecordedAndTheUnlockAwardHandsOff) {
    frame(button::a); // command 0x407: mode kind 1, slot 0 activated
    ASSERT_EQ(read_u16(current_screen), 12u);
    EXPECT_EQ(read_u16(mode_half) & 0xFu, 1u);
    EXPECT_EQ(read_u16(s12::panel), 2u);
    EXPECT_EQ(read_u16(node_of(12, 10) + node::kind), 0x0619u);
    ASSERT_EQ(read_u16(record(12) + screen::selected), 10);

    frame(button::a); // 0x619: the stage laid out and opened
    EXPECT_EQ(read_u8(s12::stage_open), 1u);
    EXPECT_EQ(read_u8(s12::chosen_row), 0u);
    EXPECT_EQ(read_u8(node_of(12, 4) + node::edited), 0u); // row 0 marked
    EXPECT_EQ(read_u16(node_of(12, 4) + node::kind), 0x6900u);
    EXPECT_EQ(read_u16(s12::choice_half), 0x000Du);
    ASSERT_EQ(read_u16(node_of(12, 10) + node::kind), 0x061Cu);

    // Screen 12's frame, drawn on guest memory that is put back afterwards, once with row 0 marked
    // and once with no row marked. The pad is released first, or the frame would take the held A
    // as another press of the focused 0x61C and play the row. Each entry row of the list starts
    // with its colour (grey for a row that is not marked, then black for its texts) and draws its
    // text box at its own height.
    write_u16(pad_pressed, 0);
    write_u16(pad_repeat, 0);
    struct DrawnRow {
        std::uint32_t colour = 0;
        std::vector<std::int16_t> ys; // the heights of the row's first vertices
    };
    const auto row_list_drawn = [&](std::uint8_t cursor) {
        const std::vector<std::uint8_t> saved(rdram, rdram + rdram_bytes);
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            for (std::uint32_t i = 0; s != 12 && i < screen12_nodes(s); ++i) {
                write_u8(node_of(s, i) + node::alpha, 0);
            }
        }
        write_static_lists(rdram);
        for (std::uint32_t k = 0; k < 0x1800; ++k) {
            write_u8(microcode_text + k, static_cast<std::uint8_t>(k * 7 + 1));
        }
        for (const std::uint32_t a : {0x801752B8u, 0x801752C0u, 0x801752C8u, 0x801752D0u}) {
            sdf(rdram, a, a == 0x801752B8u || a == 0x801752C8u ? 0.3 : 1.0); // rows 38 apart at v = 127
        }
        write_u8(node_of(12, 4) + node::edited, cursor);
        step();
        step();
        EXPECT_EQ(read_u8(node_of(12, 4) + node::edited), cursor);
        const std::uint32_t slot = slot_of(12, 4);
        const std::uint32_t list = slot == 0 ? 0u : read_u32(slot + sn::display_list);
        std::vector<DrawnRow> rows;
        if (list != 0) {
            const auto commands = tvn2_testing::walk_display_list(rdram, list).commands;
            for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
                const auto& c = commands[i];
                if (c.op() == 0xFA && commands[i + 1].op() == 0xFA) {
                    rows.push_back({c.w1, {}});
                } else if (c.op() == 0x01 && c.depth == 0 && !rows.empty() && rows.back().ys.empty()) {
                    for (std::uint32_t v = 0; v < ((c.w0 >> 12) & 0xFFu); ++v) {
                        rows.back().ys.push_back(s16(0x80000000u | (c.w1 + 16 * v + 2)));
                    }
                }
            }
            TaskRun run;
            ListInterpreter interpreter;
            interpreter.interpret(microcode_text, microcode_text + 0x1000, list & 0x1FFFFFFFu, run);
            EXPECT_TRUE(run.unknown.empty());
        }
        std::copy(saved.begin(), saved.end(), rdram);
        return rows;
    };
    // No row of this synthetic stage holds an entrant, so the list's last-row index is -1, which
    // the list reads unsigned: it fills its three-row window (rows 0-2, each an empty entry), as
    // it does with three rows in use (last index 2).
    ASSERT_EQ(read_u16(node_of(12, 4) + node::state), 0xFFFFu);
    EXPECT_EQ(row_list_drawn(0xFF).size(), 3u);
    write_u16(node_of(12, 4) + node::state, 2);
    const std::vector<DrawnRow> marked = row_list_drawn(read_u8(node_of(12, 4) + node::edited));
    const std::vector<DrawnRow> unmarked = row_list_drawn(0xFF);
    constexpr std::uint32_t grey = 0x808080FFu, coloured = 0x000000FFu;
    ASSERT_EQ(unmarked.size(), 3u); // no row marked: all three grey
    ASSERT_EQ(marked.size(), 3u);
    for (const DrawnRow& row : unmarked) {
        EXPECT_EQ(row.colour, grey);
        ASSERT_FALSE(row.ys.empty());
    }
    // Marked: rows 1 and 2 grey in their places, then row 0 in colour on top, in row 0's place.
    EXPECT_EQ(marked[0].colour, grey);
    EXPECT_EQ(marked[0].ys, unmarked[1].ys);
    EXPECT_EQ(marked[1].colour, grey);
    EXPECT_EQ(marked[1].ys, unmarked[2].ys);
    EXPECT_EQ(marked[2].colour, coloured);
    EXPECT_EQ(marked[2].ys, unmarked[0].ys);
    EXPECT_NE(unmarked[0].ys, unmarked[1].ys);

    write_u32(match_outcome, 0);
    frame(button::a); // 0x61C: row 0 simulated, recorded, awarded and handed off
    const std::uint32_t outcome = read_u32(match_outcome);
    EXPECT_NE(outcome, 0u);
    EXPECT_EQ(read_u8(s12::rows + s12::row::outcome + 3), v0(func_8014E994)); // recorded on row 0
    EXPECT_EQ(read_u8(s12::unlock_queue), 5u);                                // the check ran
    EXPECT_EQ(read_u8(s12::unlock_queue + 1), 0xFFu);
    EXPECT_EQ(read_u32(state_sub), 9u);
    EXPECT_EQ(read_u16(s12::screen32_state), 0x1Fu);
    EXPECT_EQ(read_u16(current_screen), 32u);
}

// Headless run of the character editors on the real screen logic: screen 9's member pick (0x408)
// opens screen 19 in the edit mode, where A takes 0xC01 and opens screen 24 for its entry; screen
// 24's appearance entry opens the appearance editor (screen 26), where the pads change one item
// and one colour of a category and confirm; back on screen 24 A on the confirming entry saves the
// character and goes back to screen 19, and B there to screen 9. Screen 10, opened in its
// character submode by A on screen 9, takes slot 0xC01 into the set-up with its open tool and
// opens screen 24 only to look at the saved look; its leaving button goes back to screen 9. The
// section-2 packers are reached through the lookup as recording wrappers around the real ones.
namespace ed = tvn2::menu::edit;
namespace ap = tvn2::menu::appearance;
namespace sl = tvn2::frontend::shell::slot;

struct PackerCall {
    std::uint32_t vram, from, to;
};
std::vector<PackerCall>& packer_calls() {
    static std::vector<PackerCall> calls;
    return calls;
}
template <std::uint32_t Vram, NativeFunction Real> void recorded_packer(std::uint8_t* rdram, GuestContext* ctx) {
    packer_calls().push_back({Vram, static_cast<std::uint32_t>(ctx->r4), static_cast<std::uint32_t>(ctx->r5)});
    Real(rdram, ctx);
}

class CharacterEditRun : public PairingRun {
protected:
    static constexpr std::uint32_t transfer_mode = 0x8017727Au, button_table = 0x801705D4u;
    static constexpr std::uint32_t status_entry = 0x80500000u, static_records = 0x80500100u;
    static constexpr std::uint32_t cards = 0x80510000u, profiles = 0x80520000u;
    static constexpr std::uint32_t edited_cards = 0x80530000u, edited_profiles = 0x80540000u;
    static constexpr std::uint32_t outcome_table = 0x80550000u, outcome_order = 0x80551000u;
    static constexpr std::uint32_t actor_slots = 0x80560000u, scratch = 0x80570000u;
    static constexpr std::uint32_t pose_area = 0x80571000u, lock_buffer = 0x80572000u;
    static constexpr std::uint32_t save_image = 0x80580000u;
    static constexpr std::uint32_t open_tool = 0x626u;
    static constexpr std::uint32_t record_list_options = 0x801705BCu; // screen 9's two option entries
    // Screen 24's appearance entry: its kind names screen 26 for the sub-screen command.
    static constexpr std::uint32_t appearance_entry = 1;
    static constexpr std::uint16_t appearance_kind = 0x065D;
    // The look the pads edit: property 1 (list 1, entry 1, one colour at index byte 2).
    static constexpr std::uint32_t property = 1, colour_byte = 2;
    static constexpr std::uint8_t first_item = 5, first_colour = 3;
    static std::uint32_t counts(std::uint32_t s) {
        return s == 9                ? 11u
               : s == 10             ? 10u
               : s == 19             ? 12u
               : s == 24             ? 14u
               : s == 26             ? 16u
               : s == overlay_screen ? 17u
                                     : 4u;
    }
    void SetUp() override {
        PairingRun::SetUp();
        restart();
        fakes().install(tvn2_testing::menu_command_fake_table());
        build_screens(counts, [](std::uint32_t s, std::vector<NodeSpec>& nodes) {
            if (s == 9) {
                nodes[1].action = 0x455; // the character submode's entry
                nodes[1].down = 2;
                nodes[2].action = 0x408; // the pick of one member to edit
                nodes[2].up = 1;
                nodes[8].up = 1; // from the option entry that a return to the list focuses
            } else if (s == 19) {
                nodes[0].action = 0x417; // the one member, picked with A
            } else if (s == 10) {
                nodes[0].action = 0x44D; // the open tool's button
                nodes[0].right = 4;
                nodes[4].action = 0x44D; // the leaving button once the grid is left
                nodes[6].action = 0x44E; // the cartridge column
                nodes[7].action = 0x44E;
            } else if (s == 24) {
                nodes[0].down = appearance_entry;
                nodes[appearance_entry] = {.x = 10, .y = 101, .down = 7, .kind = appearance_kind, .action = 0x422};
                nodes[7].up = appearance_entry;
                nodes[7].action = 0x423; // the confirming entry
            } else if (s == 26) {
                screen26_nodes(nodes);
            }
        });
        packer_calls().clear();
        quorix::add_loaded_function(ed::pack_entries, recorded_packer<ed::pack_entries, func_800FE188_s2>);
        quorix::add_loaded_function(ed::unpack_entries, recorded_packer<ed::unpack_entries, func_800FE224_s2>);
        quorix::add_loaded_function(ed::pack_fields, recorded_packer<ed::pack_fields, func_800FE33C_s2>);
        for (std::uint32_t f = 0; f < ed::field_count; ++f) {
            write_u8(tvn2::frontend::shell::packed::field_widths + f, f < 48 ? 3 : 4);
        }
        write_u32(ed::actor_slots_word, actor_slots);
        write_u32(tvn2::controllers::pad_state, status_entry);
        write_u8(status_entry + 2, 1); // a pak in port 0
        // Submode 1's buttons: the open tool first.
        for (std::uint32_t i = 0; i < 6; ++i) {
            write_u16(button_table + 24 + 4 * i, i == 0   ? open_tool
                                                 : i == 5 ? 0
                                                          : static_cast<std::uint16_t>(0x627 + i));
            write_u16(button_table + 24 + 4 * i + 2, static_cast<std::uint16_t>(0x100 + i));
        }
        characters();
        serve_characters();
        // The appearance packer, which is also the card build of the served characters.
        quorix::add_loaded_function(ap::pack_entries, recorded_packer<ap::pack_entries, func_800FDC40_s2>);
        appearance_tables();
        serve_save_image();
        // One user record in the save image: screen 9's list, loaded again from the image whenever
        // the menus come back to it, shows it on row 0 and the entry for a new record on row 1.
        quorix::add_loaded_function(tvn2::menu::later::restore_records_block, func_800F8110);
        // Its name is one wide character, the first of the character table.
        write_u8(tvn2::wide_character_table, 0x82);
        write_u8(tvn2::wide_character_table + 1, 0x60);
        write_u8(tvn2::fesave::group_table + tvn2::fesave::group::name, 0x82);
        write_u8(tvn2::fesave::group_table + tvn2::fesave::group::name + 1, 0x60);
        call(func_800F7F54, {tvn2::fesave::group_table, save_image + tvn2::fesave::group_records});
        write_u16(record_list_options, 0x0700); // the list's option entry (node 8)
        // Screen 19's member list: 0xC01 alone.
        write_u16(setup::name_table, 0xC01);
        write_u16(setup::name_table + 0x20, 1);
        write_u16(page_index, 0);
        write_u16(current_screen, 9);
        write_u16(record(9) + screen::selected, 1);
    }
    void TearDown() override {
        guestos::reset_events(); // the SI event of the save image's lock
        PairingRun::TearDown();
    }
    // Screen 26: property entries 0-7 open their item lists, the list takes an item, the picker
    // confirms; the three categories side by side, the leaving entry 14 below the second. The
    // list and the picker lead to themselves, so that the D-pad moves only their own cursors.
    static void screen26_nodes(std::vector<NodeSpec>& nodes) {
        for (std::uint32_t k = 0; k < ap::property_nodes; ++k) {
            nodes[k].action = 0x42C;
            nodes[k].down = static_cast<std::uint8_t>(k + 1);
        }
        for (const std::uint8_t k : {ap::list_node, ap::picker_node}) {
            nodes[k].up = nodes[k].down = nodes[k].left = nodes[k].right = k;
        }
        nodes[ap::list_node].action = 0x42D;
        nodes[ap::picker_node].action = 0x42E;
        for (std::uint32_t k = 11; k <= 13; ++k) {
            nodes[k].action = static_cast<std::int16_t>(0x429 + (k - 11));
            nodes[k].right = static_cast<std::uint8_t>(k + 1 <= 13 ? k + 1 : k);
            nodes[k].left = static_cast<std::uint8_t>(k - 1 >= 11 ? k - 1 : k);
        }
        nodes[12].down = ap::second_entry_node;
        nodes[ap::second_entry_node].up = 12;
        nodes[ap::second_entry_node].action = 0x42F;
    }
    // Slots 0xC01-0xC10 at indices 1-16; variant k of slot s starts with the text "s k", its
    // other bytes 16 s + k + i; the character record's bytes 0x40 + s + i. Variant 0 of slot 0
    // carries the look the run edits, packed by the real packer.
    void characters() {
        place_characters({cards, profiles, edited_cards, edited_profiles, outcome_table, outcome_order}, static_records,
                         16);
        for (std::uint32_t s = 0; s < 16; ++s) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                for (std::uint32_t i = 0; i < 62; ++i) {
                    write_u8(variant(s, k) + i, static_cast<std::uint8_t>(16 * s + k + i));
                }
                put_string(variant(s, k), std::string{static_cast<char>('A' + s), ' ', static_cast<char>('0' + k)});
                put_string(variant(s, k) + 25, std::string{static_cast<char>('a' + s)});
            }
            for (std::uint32_t i = 0; i < 192; ++i) {
                write_u8(character(s) + i, static_cast<std::uint8_t>(0x40 + s + i));
            }
        }
        call(func_800FDC40_s2, {scratch_look(first_item, first_colour), variant(0, 0)});
    }
    // A work record of property 1's item and colour index, all else 0, to pack into a variant.
    std::uint32_t scratch_look(std::uint8_t item, std::uint8_t colour) {
        for (std::uint32_t i = 0; i < ap::record_bytes; ++i) {
            write_u8(scratch + i, 0);
        }
        write_u8(scratch + 3 * property, item);
        write_u8(scratch + 3 * property + 1, colour_code(colour));
        return scratch;
    }
    // A save image for the character saves: block 0's record of each character code, packed by
    // the save routines, which write under the SI access lock (a one-message queue whose release
    // starts a controller read that gives the lock back on the SI event). With no save RAM handle
    // every transfer is refused and given up, so only the image shows what was saved.
    void serve_save_image() {
        write_u32(tvn2::fesave::image_pointer, save_image);
        call(osCreateMesgQueue, {tvn2::controllers::si_access_lock, lock_buffer, 1});
        guestos::set_os_event_message(guestos::event_si, tvn2::controllers::si_access_lock, 0);
        guestos::send_message(rdram, tvn2::controllers::si_access_lock, 0, 0);
    }
    std::vector<std::uint8_t> image_record(std::uint32_t c) const {
        return read_bytes(save_image + tvn2::fesave::record_bytes * (c - 1), tvn2::fesave::record_bytes);
    }
    void serve_characters() {
        write_u32(tvn2::character_code_list, static_records + 0x20 * 16);
        serve_character_files(static_records, 17);
    }
    // Colour index k stands for the code k + 4 (0 for 0), which fits the packed five bits.
    static constexpr std::uint8_t colour_code(std::uint32_t k) { return static_cast<std::uint8_t>(k == 0 ? 0 : k + 4); }
    // The editor's game data: lists 0-2 edit entries 0-2 and mode 0's lists 13-19 entries 3-9
    // (the others none), each with one group of every value below its property's count (group
    // records of no items) and no colours but list 1's one; the colour code table; property 1's
    // colour mask of one colour on the full palette; an unlock list that ends at once.
    void appearance_tables() {
        for (std::uint32_t i = 0; i < ap::list_count; ++i) {
            const std::uint32_t r = ap::list_table + ap::list_record_bytes * i;
            write_u8(r + ap::list::groups, 1);
            write_u8(r + ap::list::entry, static_cast<std::uint8_t>(i < 3 ? i : i < 13 ? 0xFF : i - 10));
            write_u8(r + ap::list::routing, i < 3 || (i >= 13 && i < 20) ? 0 : ap::list::into_none);
        }
        const std::uint32_t r1 = ap::list_table + ap::list_record_bytes * property;
        write_u8(r1 + ap::list::colour_offset, colour_byte);
        write_u8(r1 + ap::list::colours, 1);
        for (std::uint32_t k = 0; k < ap::colour_code_count; ++k) {
            write_u8(ap::colour_codes + k, colour_code(k));
        }
        write_u8(ap::mask_bytes, 0x01);
        write_u16(tvn2::frontend::shell::options::unlock_list + 2, 0xFFFF);
    }
    static std::uint32_t variant(std::uint32_t s, std::uint32_t k) { return cards + 62 * (4 * (1 + s) + k); }
    static std::uint32_t character(std::uint32_t s) { return profiles + 192 * (1 + s); }
    std::uint32_t live() const { return read_u32(tvn2::heap_live_count); }
    std::int16_t focus(std::uint32_t s) const { return s16(record(s) + screen::selected); }
    std::uint32_t slot_entry(std::uint32_t e, std::uint32_t b) const {
        return read_u8(actor_slots + sl::parts + 3 * e + b);
    }
    // The look of a packed variant record: the item and first colour code of property 1's entry.
    std::pair<std::uint32_t, std::uint32_t> look_of(std::uint32_t packed_variant) {
        call(func_800FDC04, {packed_variant, scratch});
        return {read_u8(scratch + 3 * property), read_u8(scratch + 3 * property + 1)};
    }
    // The shell's slot build, which runs outside the menu's frame step: the model of slot 0 is
    // built from the entries it shows (entry 18's item left out, as in the editor's layouts).
    void model_built() {
        for (std::uint32_t i = 0; i < 3 * 20; ++i) {
            write_u8(actor_slots + sl::built_parts + i, i == 3 * 18 ? 0 : read_u8(actor_slots + sl::parts + i));
        }
        write_u16(actor_slots + sl::built_property, read_u16(actor_slots + sl::property));
        write_u32(actor_slots + sl::draw_state, 0);
    }
    // One frame of the screen logic with these buttons, then the frame step's pose of every node
    // of the current screen (drawn as current, the focused one as selected), which runs the
    // motions that the editors' steps start: a node in motion takes no input. The rest of the
    // frame step draws, which this run does not look at.
    void frame(std::uint16_t buttons = 0) {
        PairingRun::frame(buttons);
        const std::uint32_t s = read_u16(current_screen);
        for (std::uint32_t j = 0; j < counts(s); ++j) {
            const std::uint32_t f =
                draw_flag::current | (static_cast<std::int16_t>(j) == focus(s) ? draw_flag::selected : 0u);
            call(func_8011A378, {node_of(s, j), f, pose_area, read_u32(node_scale), record(s), 2 * s + j});
        }
    }
    // Frames until screen s is current and its focused node takes input.
    void until_on(std::uint32_t s) {
        for (int f = 0; f < 120; ++f) {
            if (read_u16(current_screen) == s &&
                read_u8(node_of(s, static_cast<std::uint32_t>(focus(s))) + node::alpha) == 255) {
                return;
            }
            frame();
        }
        FAIL() << "screen " << s << " never took input (current " << read_u16(current_screen) << ")";
    }
};

TEST_F(CharacterEditRun, ScreenNineteenPicksC01ToEditScreen26ChangesItsLookScreen24SavesItAndScreenTenShowsIt) {
    const std::uint32_t heap_at_start = live();
    // Down to the member pick, A: 0x408 opens screen 19 in the edit mode for one member.
    frame(button::d_down);
    ASSERT_EQ(focus(9), 2);
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(19));
    EXPECT_EQ(read_u32(pick_flags), 1u);
    ASSERT_EQ(read_u16(node_of(19, 0) + node::state), 0xC01u);

    // A on 0xC01 takes it into entry 0, and the pick advance opens screen 24 for that entry to edit.
    packer_calls().clear();
    frame(button::a);
    EXPECT_EQ(read_u16(setup_entries), 0xC01u);
    EXPECT_EQ(read_u32(edit_index), 1u);
    EXPECT_EQ(read_u32(pick_flags), 1u);
    EXPECT_EQ(read_u16(ed::entry_half), 0u);
    EXPECT_EQ(live(), heap_at_start + 6);
    ASSERT_NO_FATAL_FAILURE(until_on(24));
    const std::uint32_t rec = read_u32(ed::character_word);
    ASSERT_NE(rec, 0u);
    EXPECT_EQ(read_bytes(read_u32(ed::variants_word), 62), read_bytes(variant(0, 0), 62));
    EXPECT_EQ(read_bytes(rec, 12), read_bytes(character(0), 12)); // the lists are packed again
    ASSERT_FALSE(packer_calls().empty());                         // the opening rebuilt the entry table from the record
    EXPECT_EQ(packer_calls().back().vram, ed::unpack_entries);
    EXPECT_EQ(packer_calls().back().from, read_u32(ed::entries_word));
    EXPECT_EQ(packer_calls().back().to, rec + 0xC);
    EXPECT_EQ(focus(24), 0);
    EXPECT_EQ(read_u16(node_of(24, 7) + node::kind), ed::leave_kind);
    const std::uint32_t edited = read_u32(ed::edited_variant_word);
    ASSERT_EQ(edited, read_u32(ed::variants_word)); // the entry's variant 0
    const std::uint32_t work = read_u32(ap::work_record_word);

    // Down to the appearance entry, A: screen 26 opens on its first category with the look loaded.
    frame(button::d_down);
    ASSERT_EQ(focus(24), static_cast<std::int16_t>(appearance_entry));
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    EXPECT_EQ(focus(26), 11);
    EXPECT_EQ(read_u16(node_of(26, ap::second_entry_node) + node::kind), ap::leave_kind);
    EXPECT_EQ(read_u8(ap::choice_bytes + property), first_item);
    EXPECT_EQ(read_u8(ap::colour_bytes + colour_byte), first_colour);

    // Right to the second category, A: its properties 0-5 on nodes 0-5. Down to property 1, A:
    // its item list opens on the chosen item.
    frame(button::d_right);
    ASSERT_EQ(focus(26), 12);
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    ASSERT_EQ(focus(26), 0);
    EXPECT_EQ(read_u16(node_of(26, 1) + node::kind), ap::property_kind + property);
    frame(button::d_down);
    ASSERT_EQ(focus(26), 1);
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    ASSERT_EQ(focus(26), static_cast<std::int16_t>(ap::list_node));
    const std::uint32_t list = node_of(26, ap::list_node);
    EXPECT_EQ(read_u8(list + node::edited), first_item); // the cursor row

    // Down one item; after seven frames at rest the model previews it.
    frame(button::d_down);
    for (int f = 0; f < ap::preview_delay + 1; ++f) {
        frame();
    }
    EXPECT_EQ(slot_entry(property, 0), first_item + 1u);
    // The model is built; A takes the item and the colour picker opens on the look's colour.
    model_built();
    frame(button::a);
    ASSERT_EQ(focus(26), static_cast<std::int16_t>(ap::picker_node));
    const std::uint32_t picker = node_of(26, ap::picker_node);
    EXPECT_EQ(read_u8(picker + ap::field::colours), first_colour);
    // Right: the next colour, shown on the model at once; A confirms item and colour.
    frame(button::d_right);
    EXPECT_EQ(read_u8(picker + ap::field::colours), first_colour + 1u);
    EXPECT_EQ(slot_entry(property, 1), colour_code(first_colour + 1));
    frame(button::a);
    EXPECT_EQ(read_u8(ap::choice_bytes + property), first_item + 1u);
    EXPECT_EQ(read_u8(ap::colour_bytes + colour_byte), first_colour + 1u);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    ASSERT_EQ(focus(26), 1); // back on the property entry, its list closed
    EXPECT_EQ(read_u16(node_of(26, 1) + node::state), first_item + 1u);

    // B moves to the category's back entry (the leaving entry while a category is open), A
    // there closes the category. Down to the leaving entry, A stores the look into the edited
    // variant through the section-2 packer and goes back to screen 24.
    frame(button::b);
    ASSERT_EQ(focus(26), static_cast<std::int16_t>(ap::second_entry_node));
    EXPECT_EQ(read_u16(node_of(26, ap::second_entry_node) + node::kind), ap::view_kind);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    ASSERT_EQ(focus(26), 12);
    EXPECT_EQ(read_u16(node_of(26, ap::second_entry_node) + node::kind), ap::leave_kind);
    frame(button::d_down);
    ASSERT_EQ(focus(26), static_cast<std::int16_t>(ap::second_entry_node));
    ASSERT_NO_FATAL_FAILURE(until_on(26));
    packer_calls().clear();
    frame(button::a);
    ASSERT_EQ(packer_calls().size(), 1u);
    EXPECT_EQ(packer_calls()[0].vram, ap::pack_entries);
    EXPECT_EQ(packer_calls()[0].from, work);
    EXPECT_EQ(packer_calls()[0].to, edited);
    EXPECT_EQ(look_of(edited), std::make_pair(first_item + 1u, std::uint32_t{colour_code(first_colour + 1)}));
    ASSERT_NO_FATAL_FAILURE(until_on(24));
    EXPECT_EQ(focus(24), static_cast<std::int16_t>(appearance_entry));
    EXPECT_EQ(read_u32(pick_flags), 1u); // leaving screen 26 keeps the edit mode

    // Down to the confirming entry, A saves the character (its entry table and fields packed
    // into the record, the edited variants stored) and goes back to screen 19.
    frame(button::d_down);
    ASSERT_NO_FATAL_FAILURE(until_on(24));
    ASSERT_EQ(focus(24), 7);
    const std::vector<std::uint8_t> edited_variants = read_bytes(read_u32(ed::variants_word), 248);
    const std::uint32_t entries = read_u32(ed::entries_word), fields = read_u32(ed::fields_word);
    const std::vector<std::uint8_t> image_c01 = image_record(1), image_c02 = image_record(2);
    packer_calls().clear();
    frame(button::a);
    ASSERT_EQ(packer_calls().size(), 2u);
    EXPECT_EQ(packer_calls()[0].vram, ed::pack_entries);
    EXPECT_EQ(packer_calls()[0].from, entries);
    EXPECT_EQ(packer_calls()[0].to, rec + 0xC);
    EXPECT_EQ(packer_calls()[1].vram, ed::pack_fields);
    EXPECT_EQ(packer_calls()[1].from, fields);
    EXPECT_EQ(packer_calls()[1].to, rec + 0xAD);
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_bytes(variant(0, k), 62),
                  std::vector<std::uint8_t>(edited_variants.begin() + 62 * k, edited_variants.begin() + 62 * (k + 1)))
            << k;
    }
    // The stored variant decodes to the changed look, and the save image's record of 0xC01 (code
    // list index 1) was packed again, that of 0xC02 was not.
    const auto changed_look = std::make_pair(first_item + 1u, std::uint32_t{colour_code(first_colour + 1)});
    EXPECT_EQ(look_of(variant(0, 0)), changed_look);
    EXPECT_NE(image_record(1), image_c01);
    EXPECT_EQ(image_record(2), image_c02);
    ASSERT_NO_FATAL_FAILURE(until_on(19));
    // Leaving screen 24 gave its six blocks back; B goes back to screen 9.
    EXPECT_EQ(live(), heap_at_start);
    for (const std::uint32_t w : ed::block_words) {
        EXPECT_EQ(read_u32(w), 0u) << std::hex << w;
    }
    frame(button::b);
    ASSERT_NO_FATAL_FAILURE(until_on(9));
    ASSERT_EQ(focus(9), 8);

    // The list shows the user record and the new-record entry. Up to that entry, which is also the
    // character submode's entry, A: screen 10 in submode 1.
    frame(button::d_up);
    ASSERT_NO_FATAL_FAILURE(until_on(9));
    ASSERT_EQ(focus(9), 1);
    frame(button::a);
    ASSERT_NO_FATAL_FAILURE(until_on(10));
    ASSERT_EQ(read_u16(transfer_mode) & 3u, 1u);
    ASSERT_EQ(read_u16(node_of(10, 0) + node::kind), open_tool);
    const std::uint32_t heap_on_ten = live();

    // A on the open tool enters the grid on the cartridge column, row 0; A there takes 0xC01 into
    // the next entry, only to be looked at: screen 24 opens with its closing entry focused and
    // shows the saved look.
    frame(button::a);
    ASSERT_EQ(focus(10), 6);
    ASSERT_EQ(read_u16(node_of(10, 8) + node::kind), 0x3163u);
    const std::uint32_t e = read_u32(edit_index);
    ASSERT_LT(e, setup_entry_count);
    frame(button::a);
    EXPECT_EQ(read_u16(setup_entries + setup_entry_bytes * e), 0xC01u);
    EXPECT_EQ(read_u32(edit_index), e + 1);
    EXPECT_EQ(read_u32(pick_flags), ed::view_only_mode);
    EXPECT_EQ(read_u16(ed::entry_half), e);
    EXPECT_EQ(live(), heap_on_ten + 6);
    ASSERT_NO_FATAL_FAILURE(until_on(24));
    EXPECT_EQ(focus(24), 7);
    EXPECT_EQ(read_u16(node_of(24, 7) + node::kind), ed::close_kind);
    EXPECT_EQ(look_of(read_u32(ed::edited_variant_word)), changed_look);
    // A closes it: nothing is packed or saved, and the blocks go back.
    const std::vector<std::uint8_t> image_saved = image_record(1);
    packer_calls().clear();
    frame(button::a);
    EXPECT_TRUE(packer_calls().empty());
    EXPECT_EQ(image_record(1), image_saved);
    ASSERT_NO_FATAL_FAILURE(until_on(10));
    EXPECT_EQ(live(), heap_on_ten);
    for (const std::uint32_t w : ed::block_words) {
        EXPECT_EQ(read_u32(w), 0u) << std::hex << w;
    }

    // B leaves the grid for the buttons, the fifth of which leaves screen 10 once the grid is
    // left: right to it, A. Leaving screen 10 loads the characters again from the save image, so
    // 0xC01's variant, put back to the first look here, shows the saved look again. Back on
    // screen 9, the heap is as it was.
    call(func_800FDC40_s2, {scratch_look(first_item, first_colour), variant(0, 0)});
    ASSERT_NE(look_of(variant(0, 0)), changed_look);
    frame(button::b);
    ASSERT_NO_FATAL_FAILURE(until_on(10));
    ASSERT_EQ(focus(10), 0);
    EXPECT_EQ(read_u16(node_of(10, 4) + node::kind), 0x637u);
    frame(button::d_right);
    ASSERT_NO_FATAL_FAILURE(until_on(10));
    ASSERT_EQ(focus(10), 4);
    frame(button::a);
    ASSERT_EQ(read_u16(current_screen), 9u);
    EXPECT_EQ(live(), heap_at_start);
    EXPECT_EQ(look_of(variant(0, 0)), changed_look);
}

} // namespace pairing_run
