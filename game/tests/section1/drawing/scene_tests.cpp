// Scene nodes, draw records and the draw order: node set-up, table entries and the 600-entry
// limits, record chains and centroids, the world-matrix pass, the matrix product, tints, the
// point light, depths and both sorts, the eight layer passes with the view test, and the exact
// words of a run's emission with its display-list bound.
#include "tvn2/frame_system.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/scene.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/message_queue.h"
#include "guestos/threads.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The bare addresses here are the test's own: the display-list words it writes into nodes and draw
// records (0x80100000 and up, 0x80123450), which the scene copies but never runs.

using namespace tvn2;
namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;
using Matrix = std::array<float, 16>;

// Drives the scene functions through guest calls on a fresh memory image and checks the words they
// leave behind. Most cases follow the frame's own path: a node is set up, given a record and
// entered in the table, then the world-matrix, depth, sort and layer passes build the draw order
// that the emitter turns into display-list words. Those stages share counters, tables and the
// buffer index in guest memory, so a test either runs the earlier stages first or writes their
// results by hand. The constants below keep the pool, nodes, vertices, buffers and matrices in
// separate regions.
constexpr std::uint32_t pool = 0x80200000u;     // 600 records
constexpr std::uint32_t nodes = 0x80230000u;    // node i at nodes + 0x100 i
constexpr std::uint32_t vertices = 0x80260000u; // vertex arrays
constexpr std::uint32_t dl_buffer = 0x80280000u;
constexpr std::uint32_t mtx = 0x802A0000u; // scratch matrices, 64 bytes apart

// Guest calls take their arguments as 32-bit words, so a float argument is passed as its bit
// pattern, not converted to an integer.
std::uint32_t b(float f) {
    return bits_of(f);
}

// Fixture that supplies the guest globals the scene functions read, plus helpers that build nodes
// and read the table, order and emitted words back. Each test starts from identity view and round
// constants, so expected values can be worked out by hand.
class Scene : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        reset_scene_limit_reports(); // an earlier test's overflow must not hide this test's report
        tvn2_test::put_sdk_math_constants(rdram);
        write_u32(draw_record_pool_word, pool);
        // The two display-list halves lie 0x4000 bytes apart; current_dl_buffer_index chooses
        // between them.
        write_u32(display_list_buffers, dl_buffer);
        write_u32(display_list_buffers + 4, dl_buffer + 0x4000);
        // 4294967296 is 2 to the 32nd, the amount that turns a negative signed 32-bit reading back
        // into its unsigned value.
        write_f64(centroid_negative_bias, 4294967296.0);
        write_f64(centroid_numerator, 1.0);
        write_f64(light_limit, 255.0);
        // These scales are picked for easy arithmetic. The depth and view-test expectations below
        // are computed from them, so a change here means recalculating those numbers.
        write_f64(depth_scale, 2.0);
        write_f64(view_test_limit, 2.0);
        write_f64(band_position_scale, 0.25);
        // With an identity view, view space equals world space unless a test writes its own
        // matrix.
        put_matrix(view_matrix, identity());
    }

    // Undoes the thread marking from SetUp before the base fixture is torn down, so the mark does
    // not carry over into the next test.
    void TearDown() override {
        guestos::unmark_game_side_thread();
        GuestMemoryTest::TearDown();
    }

    void create_gfx_queue() {
        // The message buffer sits at a fixed offset from the queue and holds 8 messages. Only the
        // submission test needs this queue, so SetUp leaves it out.
        guestos::create_message_queue(rdram, gfx_task_queue, gfx_task_queue + queue_buffer_offset, 8);
    }

    quorix_testing::CallResult call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        // A new GuestCall is built for every call, so state passes between calls through guest
        // memory alone.
        quorix_testing::GuestCall c(rdram);
        return c.call(fn, args);
    }

    static std::uint32_t node(int i) { return nodes + 0x100u * static_cast<std::uint32_t>(i); }
    static Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

    // A node of `kind` at (x, y, z) with a first record; entered in the DrawTable.
    std::uint32_t drawn_node(int i, std::uint8_t kind, float x = 0, float y = 0, float z = 0) {
        // The order matters: set-up zeroes first_record, the second call then binds a record, and
        // the third enters that record in the table. Setting the node up last would drop the link
        // again. The vertex count of 0 gives a centroid of zero.
        call(func_80001800, {node(i), kind, b(x), b(y), b(z)});
        call(func_800018D4, {node(i), 0});
        call(func_8000186C, {node(i)});
        return read_u32(node(i) + sn::first_record);
    }

    // Writes 16 floats in index order. Translation occupies elements 12 to 14, which is why the
    // tests read positions from there.
    void put_matrix(std::uint32_t at, const Matrix& m) {
        for (int k = 0; k < 16; ++k) {
            write_f32(at + 4u * k, m[k]);
        }
    }
    Matrix matrix(std::uint32_t at) const {
        Matrix m{};
        for (int k = 0; k < 16; ++k) {
            m[k] = read_f32(at + 4u * k);
        }
        return m;
    }
    std::vector<std::uint32_t> table() const {
        std::vector<std::uint32_t> out;
        // The count is read as a signed halfword, so a value of 0x8000 or more yields an empty
        // list instead of a long run of stray reads.
        for (int i = 0; i < static_cast<std::int16_t>(read_u16(draw_table_count)); ++i) {
            out.push_back(read_u32(draw_table + 4u * i));
        }
        return out;
    }
    std::vector<std::uint32_t> order() const {
        std::vector<std::uint32_t> out;
        for (int i = 0; i < static_cast<std::int16_t>(read_u16(draw_order_count)); ++i) {
            out.push_back(read_u32(draw_order_list + 4u * i));
        }
        return out;
    }
    // Bypasses the layer passes by writing the order list directly, which lets emission tests
    // choose exact runs, including the same record many times over.
    void set_order(const std::vector<std::uint32_t>& records) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            write_u32(draw_order_list + 4u * i, records[i]);
        }
        write_u16(draw_order_count, static_cast<std::uint16_t>(records.size()));
    }
    // Emits the run from `start` into buffer 0: (index after the run, words written).
    std::pair<std::uint32_t, std::vector<std::uint32_t>> emit(std::uint32_t start, std::uint32_t m = 0) {
        // The emitter takes the address of a word holding the write cursor and advances that word,
        // so the cursor needs a home in guest memory outside the buffers.
        const std::uint32_t cursor_word = 0x802C0000u;
        write_u32(cursor_word, dl_buffer);
        const auto next = static_cast<std::uint32_t>(call(func_80002B84, {cursor_word, m, start}).v0);
        std::vector<std::uint32_t> words;
        // Everything between the buffer start and the advanced cursor was written by this call.
        // Each display-list command is two words, so the vector's size is twice the command count.
        for (std::uint32_t a = dl_buffer; a < read_u32(cursor_word); a += 4) {
            words.push_back(read_u32(a));
        }
        return {next, words};
    }
};

TEST_F(Scene, ProductIntoTheLeftOperandWorksButIntoTheRightDoesNot) {
    const Matrix l{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Matrix r{2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 4, 0, 0, 1, 0, 5};
    Matrix expected{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row i of the result depends on row i of L and on all of R. All the values are small
            // whole numbers, so the float sums are exact and can be compared for equality.
            expected[4 * i + j] =
                ((l[4 * i] * r[j] + l[4 * i + 1] * r[4 + j]) + l[4 * i + 2] * r[8 + j]) + l[4 * i + 3] * r[12 + j];
        }
    }
    put_matrix(mtx, l);
    put_matrix(mtx + 64, r);
    call(func_80002108, {mtx, mtx + 64, mtx + 128});
    EXPECT_EQ(matrix(mtx + 128), expected);
    // Writing over L works because a finished row of L is not needed for later rows, as long as
    // the whole row is read before it is overwritten.
    call(func_80002108, {mtx, mtx + 64, mtx}); // D = L
    EXPECT_EQ(matrix(mtx), expected);
    // The previous call replaced L with the product, so it is restored before the next case.
    put_matrix(mtx, l);
    call(func_80002108, {mtx, mtx + 64, mtx + 64}); // D = R
    // This pins the aliasing behaviour: rows of R are overwritten while later rows still need
    // them. A product computed through a full temporary copy would give the right answer here and
    // fail the test.
    EXPECT_NE(matrix(mtx + 64), expected);
}

TEST_F(Scene, NodeSetUpClearsLinksAndPlacesTheNode) {
    const std::uint32_t n = node(0);
    // Filling the node with ones shows which fields set-up really writes. A field that merely
    // happened to be zero would otherwise pass, and vertex_count can be seen to survive.
    for (std::uint32_t k = 0; k < sn::size; k += 4) {
        write_u32(n + k, 0xFFFFFFFFu);
    }
    call(func_80001800, {n, 5, b(1.0f), b(2.0f), b(3.0f)});
    for (const std::uint32_t off :
         {sn::parent, sn::first_child, sn::next_sibling, sn::vertices, sn::display_list, sn::first_record}) {
        EXPECT_EQ(read_u32(n + off), 0u) << off;
    }
    EXPECT_EQ(read_u8(n + sn::kind), 5u);
    EXPECT_EQ(read_u8(n + sn::flat), 0u);
    EXPECT_EQ(read_u8(n + sn::light_tint), 0u);
    EXPECT_EQ(read_u8(n + sn::vertex_count), 0xFFu); // kept
    EXPECT_EQ(matrix(n + sn::local_matrix), (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    EXPECT_EQ(matrix(n + sn::world_matrix), identity());
    EXPECT_EQ(matrix(n + sn::modelview_matrix), identity());
}

TEST_F(Scene, TableEntriesAreUniqueAndChainsAreCutByTheFirstRecordCall) {
    const std::uint32_t r = drawn_node(0, 0);
    // Entering the same node twice must leave one table entry, and that entry is the node's first
    // record, not the node itself.
    call(func_8000186C, {node(0)});
    EXPECT_EQ(table(), (std::vector<std::uint32_t>{r}));
    EXPECT_EQ(r, pool);
    EXPECT_EQ(read_u32(r + dr::owner), node(0));

    // func_80001934 appends at the tail of the chain and func_80001988 puts a new record at the
    // head. Records come from the pool in call order, so the chain r0, r, r2, r3 uses pool slots
    // 3, 0, 1, 2.
    const std::uint32_t r2 = static_cast<std::uint32_t>(call(func_80001934, {node(0)}).v0);
    const std::uint32_t r3 = static_cast<std::uint32_t>(call(func_80001934, {node(0)}).v0);
    const std::uint32_t r0 = static_cast<std::uint32_t>(call(func_80001988, {node(0)}).v0);
    EXPECT_EQ(read_u32(node(0) + sn::first_record), r0);
    EXPECT_EQ(read_u32(r0 + dr::next), r);
    EXPECT_EQ(read_u32(r + dr::next), r2);
    EXPECT_EQ(read_u32(r2 + dr::next), r3);
    EXPECT_EQ(r3, pool + 2 * dr::size);
    EXPECT_EQ(read_u16(draw_record_count), 4u);

    write_u32(node(0) + sn::display_list, 0x80123450u);
    // On a node that already has a record, this call reuses the head, copies the node's display
    // list into it and cuts the rest of the chain. The count stays at 4, so the three detached
    // records are not given back to the pool.
    call(func_800018D4, {node(0), 7});
    EXPECT_EQ(read_u32(node(0) + sn::first_record), r0);
    EXPECT_EQ(read_u32(r0 + dr::next), 0u);
    EXPECT_EQ(read_u32(r0 + dr::display_list), 0x80123450u);
    EXPECT_EQ(read_u8(node(0) + sn::vertex_count), 7u);
    EXPECT_EQ(read_u16(draw_record_count), 4u);
}

TEST_F(Scene, CentroidIsTheVertexMeanZeroWithoutVerticesAndKeptWithoutAnArray) {
    const std::uint32_t r = drawn_node(0, 0);
    const std::int16_t xyz[3][3] = {{10, -20, 30}, {20, 0, 0}, {-3, 5, 6}};
    for (std::uint32_t k = 0; k < 3; ++k) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            // Vertices are 16 bytes apart with x, y and z as signed halfwords at the front;
            // negative values go in as two's complement. The sums are 27, -15 and 36, giving a
            // mean of (9, -5, 12).
            write_u16(vertices + 16 * k + 2 * c, static_cast<std::uint16_t>(xyz[k][c]));
        }
    }
    write_u32(node(0) + sn::vertices, vertices);
    call(func_800018D4, {node(0), 3});
    EXPECT_FLOAT_EQ(read_f32(r + dr::centroid), 27.0f / 3);
    EXPECT_FLOAT_EQ(read_f32(r + dr::centroid + 4), -15.0f / 3);
    EXPECT_FLOAT_EQ(read_f32(r + dr::centroid + 8), 36.0f / 3);

    call(func_800018D4, {node(0), 0});
    EXPECT_EQ(read_f32(r + dr::centroid), 0.0f);
    EXPECT_EQ(read_f32(r + dr::centroid + 8), 0.0f);

    // 42 is a marker: with no vertex array the old centroid must remain, whereas a zero count with
    // an array present resets it to zero.
    write_f32(r + dr::centroid, 42.0f);
    write_u32(node(0) + sn::vertices, 0);
    call(func_800018D4, {node(0), 3});
    EXPECT_EQ(read_f32(r + dr::centroid), 42.0f);
}

TEST_F(Scene, APoolWordThatNamesNoPoolGivesNoRecordAndWritesNothing) {
    for (const std::uint32_t bogus : {0u, 0xDEADBEE0u}) {
        write_u32(draw_record_pool_word, bogus);
        // A nonzero count shows that the refusal leaves the counter alone, where a count of zero
        // could not be told from a cleared one.
        write_u16(draw_record_count, 3);
        EXPECT_EQ(call(func_800019BC).v0, 0) << std::hex << bogus;
        EXPECT_EQ(read_u16(draw_record_count), 3u) << std::hex << bogus;
    }
}

TEST_F(Scene, ThePoolAndTheTableRefuseAFurtherEntryAndReportOncePerMode) {
    write_u16(draw_record_count, 600);
    // Guard word just past record 599. It must survive the three refused requests that follow,
    // made directly, through the first-record call and through the append call.
    write_u32(pool + 600 * dr::size, 0xA5A5A5A5u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(func_800019BC).v0, 0);
    call(func_80001800, {node(0), 0, 0, 0, 0});
    call(func_800018D4, {node(0), 0}); // no record: nothing bound
    EXPECT_EQ(call(func_80001934, {node(0)}).v0, 0);
    EXPECT_EQ(read_u32(node(0) + sn::first_record), 0u);
    EXPECT_EQ(read_u16(draw_record_count), 600u);
    EXPECT_EQ(read_u32(pool + 600 * dr::size), 0xA5A5A5A5u);

    // A full table: entry 600 would overwrite the pool count that follows the table.
    write_u16(draw_table_count, 600);
    // The pool is full, so node 1 is given a record address by hand. Without one, the table call
    // would have nothing to enter and the table limit would not be exercised.
    write_u32(node(1) + sn::first_record, 0x80201000u);
    call(func_8000186C, {node(1)});
    call(func_8000186C, {node(1)});
    EXPECT_EQ(read_u16(draw_table_count), 600u);
    EXPECT_EQ(read_u16(draw_record_count), 600u);
    std::string log = testing::internal::GetCapturedStderr();
    // Equal first and last positions mean the word occurs at most once, and the next check rules
    // out that it is absent. Together they require exactly one report for repeated refusals.
    EXPECT_EQ(log.find("pool"), log.rfind("pool")) << log;
    EXPECT_NE(log.find("pool"), std::string::npos) << log;
    EXPECT_EQ(log.find("DrawTable"), log.rfind("DrawTable")) << log;
    EXPECT_NE(log.find("DrawTable"), std::string::npos) << log;

    // The next mode entry clears the counters and the reports.
    call(func_800014D0);
    EXPECT_EQ(read_u32(draw_record_count), 0u);
    // Filling the pool again after the mode entry must produce a new report, which proves that the
    // once-only flag was cleared along with the counters.
    write_u16(draw_record_count, 600);
    testing::internal::CaptureStderr();
    call(func_800019BC);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("pool"), std::string::npos) << log;
}

TEST_F(Scene, WorldMatricesGoFromParentToChildAndACycleEnds) {
    call(func_80001800, {node(0), 0, b(1.0f), b(2.0f), b(3.0f)});
    call(func_80001800, {node(1), 0, b(10.0f), b(0.0f), b(0.0f)});
    call(func_80001800, {node(2), 0, b(0.0f), b(100.0f), b(0.0f)});
    call(func_80001800, {node(3), 0, b(5.0f), b(5.0f), b(5.0f)});
    write_u32(node(0) + sn::first_child, node(1));
    write_u32(node(1) + sn::parent, node(0));
    write_u32(node(1) + sn::first_child, node(2));
    write_u32(node(2) + sn::parent, node(1));
    write_u32(node(0) + sn::next_sibling, node(3)); // a second root
    // The walk covers children and siblings from one start node. Node 2 adds up its chain: x = 1 +
    // 10 + 0 = 11, y = 2 + 0 + 100 = 102, z = 3 + 0 + 0 = 3. Node 3 has no parent, so its local
    // position is its world position.
    call(func_80002568, {node(0)});
    EXPECT_EQ(matrix(node(0) + sn::world_matrix)[12], 1.0f);
    const Matrix w2 = matrix(node(2) + sn::world_matrix);
    EXPECT_EQ((std::array<float, 3>{w2[12], w2[13], w2[14]}), (std::array<float, 3>{11.0f, 102.0f, 3.0f}));
    EXPECT_EQ(matrix(node(3) + sn::world_matrix)[13], 5.0f);

    write_u32(node(3) + sn::next_sibling, node(0)); // the game made a loop
    // Neither result is checked: the point is that both walkers return although node 3 now leads
    // back to node 0. A walk that followed links without a bound would hang the test.
    call(func_80002568, {node(0)});
    call(func_80001E10, {node(0)});
}

TEST_F(Scene, LinksOutsideGuestMemoryEndWalksAndAreSkipped) {
    const std::uint32_t r = drawn_node(0, 0);
    write_u32(r + dr::display_list, 0x80100000u);
    write_u32(r + dr::next, 0x00001234u);               // a chain link into nowhere
    write_u32(node(0) + sn::next_sibling, 0xA0000000u); // a sibling outside RDRAM
    write_u32(node(0) + sn::first_child, node(0) + 2);  // a misaligned child
    write_u8(node(0) + sn::light_tint, 1);
    // 100 vertices of 16 bytes need 1600 bytes, but only 16 remain before the end of the 8 MB of
    // RDRAM at 0x80800000.
    write_u32(r + dr::vertices, 0x807FFFF0u); // runs off the end of memory
    write_u16(r + dr::vertex_count, 100);
    write_u32(draw_table + 4, 0xFFFFFF00u); // a table entry into nowhere
    write_u16(draw_table_count, 2);
    // The whole frame sequence runs over the damaged links, since each stage follows different
    // ones: the tree walks use child and sibling, later stages the table, and emission the record
    // chain.
    call(func_80002568, {node(0)});
    call(func_80001E10, {node(0)});
    call(func_800025D8);
    call(func_80002700, {1});
    call(func_80002A00, {0});
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{r}));
    write_u32(draw_order_list + 4, 0x00000010u);
    write_u16(draw_order_count, 2);
    const auto [next, words] = emit(0);
    // The index moves past the bad entry as well, so a caller that resumes from the returned value
    // does not meet it again.
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(words.size(), 2u * 6); // the commands of r alone: the bad entry is passed over
}

TEST_F(Scene, ViewSpaceRatioComparison) {
    // Vectors multiply from the left, so X = 2x and the 10 in element 14 is added to z.
    put_matrix(view_matrix, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});
    write_f64(view_ratio_z_offset, 0.0);
    const std::uint32_t p = 0x802C0000u, q = 0x802C0010u;
    auto put = [&](std::uint32_t at, float x, float y, float z) {
        write_f32(at, x);
        write_f32(at + 4, y);
        write_f32(at + 8, z);
    };
    put(p, 1, 0, 0);  // X = 2, Z = 10: 0.2
    put(q, 3, 0, 10); // X = 6, Z = 20: 0.3
    // The result is 1 when the first point's X / Z' is strictly less than the second's; comparing
    // a point with itself therefore gives 0.
    EXPECT_EQ(call(func_8000244C, {p, q}).v0, 1);
    EXPECT_EQ(call(func_8000244C, {q, p}).v0, 0);
    EXPECT_EQ(call(func_8000244C, {p, p}).v0, 0);
    // The offset is added to view Z before dividing: p has 10 - 15 = -5 and 2 / -5 = -0.4, q has
    // 20 - 15 = 5 and 6 / 5 = 1.2. The order holds even though one divisor is negative.
    write_f64(view_ratio_z_offset, -15.0); // Z' of q becomes 5: 1.2 against -0.4
    EXPECT_EQ(call(func_8000244C, {p, q}).v0, 1);
    EXPECT_EQ(call(func_8000244C, {q, p}).v0, 0);
}

TEST_F(Scene, TintChannelsAndSlotsOfTheCurrentHalf) {
    call(func_80001B0C);
    // 32 bytes cover two buffer halves of four slots, one RGBA word each. The starting pair equals
    // what a tint of (128, 128, 128, 255) would give.
    for (std::uint32_t o = 0; o < 32; o += 4) {
        EXPECT_EQ(read_u32(tint_prim_colours + o), 0x000000FEu);
        EXPECT_EQ(read_u32(tint_env_colours + o), 0xFFFFFFFFu);
    }
    write_u16(current_dl_buffer_index, 1);
    write_bytes(0x802C0000u, {128, 127, 255, 0});
    call(func_80001C00, {2, 0x802C0000u});
    // Offset 16 selects half 1 and 8 selects slot 2. A channel c of 128 or more gives prim 2c -
    // 256 and env 255; a lower one gives prim 255 - 2c and env 0. So 128, 127, 255, 0 become prim
    // 00, 01, FE, FF and env FF, 00, FF, 00.
    EXPECT_EQ(read_u32(tint_prim_colours + 16 + 8), 0x0001FEFFu);
    EXPECT_EQ(read_u32(tint_env_colours + 16 + 8), 0xFF00FF00u);
    EXPECT_EQ(read_u32(tint_prim_colours + 8), 0x000000FEu); // the other half keeps its slot

    // Slot 4 is one past the last slot of a half and must change nothing. Offset 24 is left out of
    // the loop because the earlier call wrote it.
    call(func_80001C00, {4, 0x802C0000u});
    for (std::uint32_t o = 0; o < 32; o += 4) {
        if (o != 24) {
            EXPECT_EQ(read_u32(tint_prim_colours + o), 0x000000FEu) << o;
        }
    }
}

TEST_F(Scene, PointLightGivesAmbientFacingAwayAndClampsAt255) {
    const std::uint32_t r = drawn_node(0, 0);
    write_u8(node(0) + sn::light_tint, 0x81);
    const std::int8_t normals[4][3] = {{0, 0, 127}, {0, 0, -127}, {127, 0, 0}, {0, 90, 90}};
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            // Normals are signed bytes at offsets 12 to 14 of a vertex, and the light level goes
            // into the alpha byte at 15, so the normals stay intact for the next call.
            write_u8(vertices + 16 * k + 12 + c, static_cast<std::uint8_t>(normals[k][c]));
        }
    }
    write_u32(r + dr::vertices, vertices);
    write_u16(r + dr::vertex_count, 4);
    const std::uint32_t light = 0x802C0000u;
    write_f32(light, 0.0f);
    write_f32(light + 4, 0.0f);
    write_f32(light + 8, 100.0f);
    // The light is on the z axis and the node at the origin. The first normal points straight at
    // it and gets 40 + 100 = 140; the last is 45 degrees off and gets 40 + 70.7, cut to 110.
    call(func_80001DA4, {node(0), light, 100, 40});
    EXPECT_EQ(read_f32(light_diffuse), 100.0f);
    EXPECT_EQ(read_f32(light_ambient), 40.0f);
    EXPECT_EQ(read_u8(vertices + 15), 140u);
    EXPECT_EQ(read_u8(vertices + 16 + 15), 40u);  // facing away: exactly the ambient level
    EXPECT_EQ(read_u8(vertices + 32 + 15), 40u);  // at right angles
    EXPECT_EQ(read_u8(vertices + 48 + 15), 110u); // 40 + 100 / sqrt(2), truncated

    // 40 + 250 = 290 would wrap in a byte, so the limit of 255 applies before it is stored.
    call(func_80001DA4, {node(0), light, 250, 40});
    EXPECT_EQ(read_u8(vertices + 15), 255u);

    write_u8(node(0) + sn::light_tint, 0); // unlit nodes are left alone
    write_u8(vertices + 15, 7);
    call(func_80001DA4, {node(0), light, 100, 40});
    EXPECT_EQ(read_u8(vertices + 15), 7u);
}

TEST_F(Scene, DepthIsScaledViewZPlusAxisDistanceAndFlatNodesUseTheBiasAlone) {
    const std::uint32_t r = drawn_node(0, 0, 3.0f, 4.0f, 10.0f);
    const std::uint32_t f = drawn_node(1, 0, 3.0f, 4.0f, 10.0f);
    write_u8(node(1) + sn::flat, 1);
    write_f32(r + dr::depth_bias, 5.0f);
    write_f32(f + dr::depth_bias, 5.0f);
    write_f32(f + dr::view_centroid, 77.0f);
    // World matrices must be current before the depth pass, which reads them to place each
    // centroid in view space.
    call(func_80002568, {node(0)});
    call(func_80002568, {node(1)});
    call(func_800025D8);
    EXPECT_EQ(read_f32(r + dr::view_centroid + 8), 10.0f);
    // View z is 10, the distance from the view axis is sqrt(9 + 16) = 5 and the bias is 5, so the
    // depth is (10 + 5) * 2 + 5 = 35. The flat node gets only 5 * 2 = 10, and its marker of 77
    // shows that its view centroid is not computed.
    EXPECT_EQ(read_f32(r + dr::depth), (10.0f + 5.0f) * 2.0f + 5.0f);
    EXPECT_EQ(read_f32(f + dr::depth), 10.0f);
    EXPECT_EQ(read_f32(f + dr::view_centroid), 77.0f); // left as it was
}

TEST_F(Scene, OneBubblePassAndTheStableFullSort) {
    struct Case {
        std::vector<float> depths;
        bool full;
        std::vector<int> expected; // record numbers in table order
    };
    // Sorting puts the largest depth first. One forward pass on 2, 1, 3 keeps 2, 1 and swaps 1, 3,
    // giving 2, 3, 1, still unsorted. In the full sort, the three records of depth 5 keep their
    // table order 1, 2, 4.
    const Case cases[] = {
        {{1, 3, 2}, false, {1, 2, 0}},
        {{2, 1, 3}, false, {0, 2, 1}},
        {{1, 5, 5, 2, 5}, true, {1, 2, 4, 3, 0}},
        {{4}, true, {0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> records;
        for (std::size_t i = 0; i < c.depths.size(); ++i) {
            records.push_back(pool + dr::size * static_cast<std::uint32_t>(i));
            write_f32(records.back() + dr::depth, c.depths[i]);
            write_u32(draw_table + 4u * i, records.back());
        }
        write_u16(draw_table_count, static_cast<std::uint16_t>(records.size()));
        call(func_80002700, {c.full ? 1u : 0u});
        std::vector<std::uint32_t> expected;
        for (const int k : c.expected) {
            expected.push_back(records[k]);
        }
        EXPECT_EQ(table(), expected) << c.depths.size() << (c.full ? " full" : " pass");
    }
}

TEST_F(Scene, LayerPassesOrderTheTableAndSkipUndrawnLayers) {
    const std::uint8_t kinds[] = {5, 0, 6, 3, 1, 7, 2, 4};
    std::vector<std::uint32_t> r;
    for (int i = 0; i < 8; ++i) {
        r.push_back(drawn_node(i, kinds[i]));
        write_u32(node(i) + sn::display_list, 0x80100000u + 0x100u * i);
    }
    call(func_80002A00, {0});
    // The passes take layers in the order 0, 6, 3, 4, 5, which is not numeric. Layers 1, 2 and 7
    // yield no entry, so r[4], r[6] and r[5] are absent.
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{r[1], r[2], r[3], r[7], r[0]}));
    EXPECT_EQ(read_u32(r[1] + dr::display_list), 0x80100100u); // copied from the node
    // The N64 fixed-point matrix stores integer halves first, two to a word, so an identity begins
    // with 1 and 0, or 0x00010000.
    EXPECT_EQ(read_u32(r[1] + dr::fixed_matrix), 0x00010000u); // identity converted into slot 0
    EXPECT_EQ(read_u32(r[4] + dr::fixed_matrix), 0u);
}

TEST_F(Scene, KindOneRecordsTakeTheRemappedLayerAndTheViewTest) {
    write_u8(layer_remap_table + 9, 4);
    write_u8(layer_remap_table + 10, 3); // kind-1 records of layer 3 are never drawn
    struct Case {
        std::uint8_t node_kind;
        float x, y, z;
        bool visible;
    };
    // The edges fit a divisor of z + 150 and the limit of 2: at z = 0, x = 300 gives exactly 2 and
    // passes, 301 does not. At z = -150 the divisor reaches zero and the record is rejected, while
    // -149 still passes. The sign of y makes no difference.
    const Case cases[] = {
        {9, 0, 0, 0, true},   {9, 0, 0, -150.0f, false}, {9, 0, 0, -400.0f, false}, {9, 0, 0, -149.0f, true},
        {9, 300, 0, 0, true}, {9, 301, 0, 0, false},     {9, 0, -301, 0, false},    {10, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Resetting both counters lets every case reuse record 0. The order count needs no reset,
        // because a layer pass starts its list afresh.
        write_u16(draw_table_count, 0);
        write_u16(draw_record_count, 0);
        const std::uint32_t r = drawn_node(0, c.node_kind);
        write_u32(r + dr::kind, 1);
        write_f32(r + dr::view_centroid, c.x);
        write_f32(r + dr::view_centroid + 4, c.y);
        write_f32(r + dr::view_centroid + 8, c.z);
        // Matrix slot 1 begins 64 bytes after slot 0. The marker shows that a rejected record does
        // not get its matrix converted.
        write_u32(r + dr::fixed_matrix + 64, 0xDEADBEEFu);
        call(func_80002A00, {1});
        EXPECT_EQ(order().size(), c.visible ? 1u : 0u) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(read_u32(r + dr::fixed_matrix + 64), c.visible ? 0x00010000u : 0xDEADBEEFu);
    }
}

TEST_F(Scene, NeverDrawnNodesGetTheirMatrixConvertedButNoOrderEntry) {
    const std::uint32_t r = drawn_node(0, 0x80);
    write_u32(r + dr::fixed_matrix + 64, 0xDEADBEEFu);
    call(func_80002A00, {1});
    EXPECT_TRUE(order().empty());
    EXPECT_EQ(read_u32(r + dr::fixed_matrix + 64), 0x00010000u);
    // The layer byte for table entry 0 becomes 0xFF, a value outside the eight layers, so no pass
    // picks the record up.
    EXPECT_EQ(read_u8(draw_layer_bytes), 0xFFu);
}

TEST_F(Scene, RunsEndWhereTheRecordKindChanges) {
    std::vector<std::uint32_t> r;
    for (int i = 0; i < 4; ++i) {
        r.push_back(pool + dr::size * static_cast<std::uint32_t>(i));
        write_u32(r.back() + dr::kind, i == 2 ? 1u : 0u);
        write_u32(r.back() + dr::owner, node(i));
    }
    set_order(r);
    // The kinds are 0, 0, 1, 0. The returned index is the first entry not in the run, and the
    // caller passes it back as the next start, so the runs are 0 to 1, then 2, then 3.
    EXPECT_EQ(emit(0).first, 2u);
    EXPECT_EQ(emit(2).first, 3u);
    EXPECT_EQ(emit(3).first, 4u);
}

TEST_F(Scene, ATwoRecordChainEmitsMatricesAndVerticesFirstThenColoursAndLists) {
    const std::uint32_t r1 = drawn_node(0, 0);
    const std::uint32_t r2 = static_cast<std::uint32_t>(call(func_80001934, {node(0)}).v0);
    // The low bits of 0x82 name tint slot 2, which in half 1 lies at offset 16 + 8, where the two
    // colours are written below.
    write_u8(node(0) + sn::light_tint, 0x82);
    write_u16(current_dl_buffer_index, 1);
    write_u32(tint_prim_colours + 16 + 8, 0x11223344u);
    write_u32(tint_env_colours + 16 + 8, 0xFF00FF00u);
    write_u32(r1 + dr::vertices, 0x80260000u);
    write_u16(r1 + dr::vertex_count, 4);
    write_u16(r1 + dr::vertex_slot, 0);
    write_u32(r1 + dr::display_list, 0x80100000u);
    write_u32(r2 + dr::vertices, 0x80260100u);
    write_u16(r2 + dr::vertex_count, 3);
    write_u16(r2 + dr::vertex_slot, 4);
    write_u32(r2 + dr::display_list, 0x80100100u);
    set_order({r1});
    // The emit helper always writes at dl_buffer, so half 1 is pointed there to make the cursor
    // and the current buffer agree.
    write_u32(display_list_buffers + 4, dl_buffer); // the buffer of half 1
    const auto [next, words] = emit(0, 1);
    EXPECT_EQ(next, 1u);
    // The chain is walked twice: first each record's matrix and vertices, then each record's
    // colours and list call. A vertex word packs the count and twice the end slot: 4 vertices from
    // slot 0 end at 4, giving 0x4008; 3 from slot 4 end at 7, giving 0x300E. Later lists can thus
    // use vertices of both records. Addresses are physical, with the RDRAM base subtracted.
    const std::vector<std::uint32_t> expected{
        0xDC38000Eu, r1 + 0x78 - guestos::rdram_base_vram,
        0xDB0C0000u, 0x00010000u,
        0x01004008u, 0x00260000u,
        0xDC38000Eu, r2 + 0x78 - guestos::rdram_base_vram,
        0xDB0C0000u, 0x00010000u,
        0x0100300Eu, 0x00260100u,
        0xFA000000u, 0x11223344u,
        0xFB000000u, 0xFF00FF00u,
        0xDE000000u, 0x00100000u,
        0xFA000000u, 0x11223344u,
        0xFB000000u, 0xFF00FF00u,
        0xDE000000u, 0x00100100u,
    };
    EXPECT_EQ(words, expected);
}

TEST_F(Scene, FlatNodesAreEmittedWithoutColourCommands) {
    const std::uint32_t r = drawn_node(0, 0);
    write_u8(node(0) + sn::flat, 1);
    write_u32(r + dr::display_list, 0x80100000u);
    set_order({r});
    // Matrix slot 0 is at 0x38 in the record, against 0x78 for slot 1 above. The matrix, its force
    // command and the list call are all that remain without vertices and colours.
    const std::vector<std::uint32_t> expected{
        0xDC38000Eu, r + 0x38 - guestos::rdram_base_vram, 0xDB0C0000u, 0x00010000u, 0xDE000000u, 0x00100000u};
    EXPECT_EQ(emit(0).second, expected);
}

TEST_F(Scene, ARunThatOverflowsTheBufferIsCutAndTheListStillCloses) {
    const std::uint32_t r = drawn_node(0, 0);
    write_u32(r + dr::vertices, vertices);
    write_u16(r + dr::vertex_count, 1);
    write_u32(r + dr::display_list, 0x80100000u); // 6 commands a record
    set_order(std::vector<std::uint32_t>(300, r));
    const std::uint32_t end = dl_buffer + dl_buffer::list_bytes;
    // The pattern starts at the last 16 bytes of the list area, which are reserved for the two
    // closing commands, and runs to the end of the buffer. Emission must touch none of it.
    for (std::uint32_t a = end - 16; a < dl_buffer + display_list_buffer_size; a += 4) {
        write_u32(a, 0xA5A5A5A5u);
    }
    const auto [next, words] = emit(0);
    // The index still reaches the end of the run though records were dropped, so a caller looping
    // over runs makes progress. At 6 commands of 8 bytes, 233 records fill 11184 bytes, and a
    // record is written whole or not at all.
    EXPECT_EQ(next, 300u);
    EXPECT_EQ(words.size(), 2u * 6 * 233); // 233 whole records fit before the closing
    for (std::uint32_t a = end - 16; a < dl_buffer + display_list_buffer_size; a += 4) {
        ASSERT_EQ(read_u32(a), 0xA5A5A5A5u) << std::hex << a;
    }

    // The submission closes it inside the buffer, even from a cursor past the end.
    create_gfx_queue();
    // The cursor passed in is 64 bytes past the end, yet the full sync and end-of-list commands
    // must land in the reserved 16 bytes. The OSTask data size at 0x34 then equals the whole list
    // area.
    call(func_80003120, {0x802C0100u, end + 64, 1, 0});
    EXPECT_EQ(read_u32(end - 16), 0xE9000000u);
    EXPECT_EQ(read_u32(end - 8), 0xDF000000u);
    EXPECT_EQ(read_u32(dl_buffer + dl_buffer::os_task + 0x34), dl_buffer::list_bytes);
}

} // namespace
