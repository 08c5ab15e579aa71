// Hook slots, run_hook and the return getters; the event table and its trigger. Callbacks are
// plain native functions that record what they saw; mod order positions come from a context.
#include "quorix/mods/mod_events.h"
#include "quorix/mods/mod_hooks.h"

#include "context_fixture.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace quorix::mods::testing {
namespace {

// One callback run: the number of the callback and the value of r2 when it was entered.
struct Seen {
    int callback;
    std::int64_t v0;
};
// A global, because callbacks are plain function pointers and cannot carry a test object with
// them.
std::vector<Seen> g_seen;

// Records its number and the v0 it was entered with, then changes v0 and a guest word.
template <int N> void record(std::uint8_t* rdram, GuestContext* ctx) {
    // The value is noted before it is overwritten, so a change that leaks from one callback into
    // the next shows up in the next entry.
    g_seen.push_back({N, ctx->r2});
    ctx->r2 = 100 + N;
    // Each N has a word of its own: record<1> stores 0xC0DE0001 at 0x80200004.
    guestos::store_u32(rdram, 0x80200000 + 4 * N, 0xC0DE0000u + N);
}

class CallbackTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        rdram_ = quorix_testing::test_rdram();
        // The list outlives a single test, so it is emptied here.
        g_seen.clear();
        // Mods a, b, c at mod indices 0, 1, 2, ordered c, a, b: positions 1, 2, 0.
        for (const char* id : {"a", "b", "c"}) {
            add_package(std::string(id) + ".nqm", id);
            ASSERT_EQ(open(std::string(id) + ".nqm"), ModOpenError::Good);
        }
        // Moving c to the front shifts the other two back, which makes the order differ from the
        // mod indices. Sorting by index instead of by position would therefore fail the tests.
        context_->set_mod_index("", "c", 0);
        ASSERT_EQ(context_->get_mod_order_position(2), 0u);
        ASSERT_EQ(context_->get_mod_order_position(0), 1u);
        init_guest_context(&ctx_);
    }
    // Hook slots, event lists and guest memory are shared by the whole process, so they are reset
    // here to keep one test's callbacks out of the next.
    void TearDown() override {
        reset_hook_slots();
        reset_event_callbacks();
        quorix_testing::clear_test_rdram();
        ContextTest::TearDown();
    }
    // Hides the order() of ContextTest, which lists mod ids; this one lists callback numbers in
    // the order they ran.
    std::vector<int> order() const {
        std::vector<int> ids;
        for (const Seen& s : g_seen) {
            ids.push_back(s.callback);
        }
        return ids;
    }

    std::uint8_t* rdram_ = nullptr;
    GuestContext ctx_{};
};

// --- Hooks -----------------------------------------------------------------------------------

TEST_F(CallbackTest, EntryHooksRunInModOrderAndReturnHooksInReverse) {
    resize_hook_slots(2);
    set_hook_slot_runs_at_return(1, true);
    // Both slots get the same callbacks, so the different results below come from the return
    // setting of slot 1 alone.
    for (std::size_t slot : {0u, 1u}) {
        add_hook_callback(slot, 0, &record<0>); // position 1
        add_hook_callback(slot, 1, &record<1>); // position 2
        add_hook_callback(slot, 2, &record<2>); // position 0
    }
    // Callbacks are added in index order 0, 1, 2. Sorting by the positions 1, 2, 0 gives 2, 0, 1,
    // which slot 1 runs backwards as 1, 0, 2.
    sort_hook_callbacks(*context_);
    run_hook(rdram_, &ctx_, 0);
    EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));
    g_seen.clear();
    run_hook(rdram_, &ctx_, 1);
    EXPECT_EQ(order(), (std::vector<int>{1, 0, 2}));
}

TEST_F(CallbackTest, HooksStartFromTheHookedContextAndLeaveItUnchanged) {
    resize_hook_slots(1);
    add_hook_callback(0, 0, &record<0>);
    add_hook_callback(0, 1, &record<1>);
    ctx_.r2 = 42;
    ctx_.r4 = 9;
    GuestContext before;
    // A context holds a pointer into itself, f_odd, so it is copied with its own function and not
    // by plain assignment.
    copy_guest_context(&before, &ctx_);
    run_hook(rdram_, &ctx_, 0);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].v0, 42);                                              // not the 100 the first one left
    // The comparison stops before f_odd, because that pointer differs between two contexts that
    // are otherwise equal.
    EXPECT_EQ(std::memcmp(&ctx_, &before, offsetof(GuestContext, f_odd)), 0); // registers
    // The pointer must still lead into ctx_ itself and not into a copy that was made for the
    // callbacks.
    EXPECT_EQ(ctx_.f_odd, reinterpret_cast<std::uint8_t*>(&ctx_) + 260);
    EXPECT_EQ(guestos::load_u32(rdram_, 0x80200004), 0xC0DE0001u); // stores to RDRAM stay
}

// A return hook that reads the hooked function's result through every integer getter.
std::vector<std::pair<std::int64_t, std::int64_t>> g_results;
void read_integer_results(std::uint8_t* rdram, GuestContext* ctx) {
    for (NativeFunction getter : {&quorixhook_get_return_s32, &quorixhook_get_return_u32, &quorixhook_get_return_ptr,
                                  &quorixhook_get_return_s16, &quorixhook_get_return_u16, &quorixhook_get_return_s8,
                                  &quorixhook_get_return_u8, &quorixhook_get_return_s64, &quorixhook_get_return_u64}) {
        // Both registers are refilled before each getter, so a register that still holds 0x5555
        // afterwards was not written by it.
        ctx->r2 = ctx->r3 = 0x5555;
        getter(rdram, ctx);
        g_results.emplace_back(ctx->r2, ctx->r3);
    }
}

TEST_F(CallbackTest, ReturnGettersNarrowAndExtendTheSavedResult) {
    resize_hook_slots(1);
    set_hook_slot_runs_at_return(0, true);
    add_hook_callback(0, 0, &read_integer_results);
    g_results.clear();
    // The low bits of -2 tell the widths apart: the unsigned 16-bit getter gives 0xFFFE and the
    // unsigned 8-bit one 0xFE, while the unsigned 32-bit one still gives a sign-extended -2.
    ctx_.r2 = -2;
    ctx_.r3 = 0x0000000180000000ll; // only the low 32 bits count
    run_hook(rdram_, &ctx_, 0);
    // The low half of r3 is 0x80000000, which sign-extends to -2147483648. Only the two 64-bit
    // getters write r3, so it appears in the last two pairs.
    const std::int64_t v1 = static_cast<std::int32_t>(0x80000000u);
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{-2, 0x5555},   {-2, 0x5555},     {-2, 0x5555},
                                                                         {-2, 0x5555},   {0xFFFE, 0x5555}, {-2, 0x5555},
                                                                         {0xFE, 0x5555}, {-2, v1},         {-2, v1}};
    EXPECT_EQ(g_results, expected);
}

double g_double = 0.0;
std::uint32_t g_float_bits = 0;
void read_float_results(std::uint8_t* rdram, GuestContext* ctx) {
    // f0 is cleared before each getter, so the value read afterwards must come from the saved
    // context and not from what the hook was entered with.
    ctx->f0.u64 = 0;
    quorixhook_get_return_double(rdram, ctx);
    g_double = fpr_f64(ctx, 0);
    ctx->f0.u64 = 0;
    quorixhook_get_return_float(rdram, ctx);
    g_float_bits = fpr_u32(ctx, 0);
}

TEST_F(CallbackTest, FloatGettersGiveTheResultExactlyInEitherFrMode) {
    resize_hook_slots(1);
    add_hook_callback(0, 0, &read_float_results);
    for (bool fr : {false, true}) {
        SCOPED_TRACE(fr);
        // A fresh context for each pass keeps the mode and registers of the previous pass out of
        // this one.
        init_guest_context(&ctx_);
        if (fr) {
            cop0_status_write(&ctx_, status_fr_bit);
        }
        // With FR clear the double's second half is f1; with FR set f1 is a register of its own.
        set_fpr_f64(&ctx_, 0, -1234.5678901234567);
        if (fr) {
            // The filler would spoil the double if the getter took its second half from f1 in this
            // mode.
            set_fpr_u64(&ctx_, 1, 0x7777777777777777ull);
        }
        run_hook(rdram_, &ctx_, 0);
        EXPECT_EQ(g_double, -1234.5678901234567);
        // The float getter passes on the low 32 bits of f0 as they are, without converting the
        // double.
        EXPECT_EQ(g_float_bits, static_cast<std::uint32_t>(ctx_.f0.u64));
    }
}

// The outer hook calls a hooked function whose return hook runs inside it.
std::vector<std::int64_t> g_nested;
void inner_hook(std::uint8_t* rdram, GuestContext* ctx) {
    quorixhook_get_return_s32(rdram, ctx);
    g_nested.push_back(ctx->r2);
}
void outer_hook(std::uint8_t* rdram, GuestContext* ctx) {
    // The 5 plays the result of the inner function and must reach inner_hook only.
    ctx->r2 = 5;
    run_hook(rdram, ctx, 1);
    // After the inner run has ended, the getter has to find the 9 of the outer call again, and not
    // the 5.
    quorixhook_get_return_s32(rdram, ctx);
    g_nested.push_back(ctx->r2);
}

TEST_F(CallbackTest, ANestedHookRestoresTheOuterSavedContext) {
    resize_hook_slots(2);
    add_hook_callback(0, 0, &outer_hook);
    add_hook_callback(1, 0, &inner_hook);
    g_nested.clear();
    ctx_.r2 = 9;
    run_hook(rdram_, &ctx_, 0);
    // The inner hook records first, as it runs in the middle of the outer one.
    EXPECT_EQ(g_nested, (std::vector<std::int64_t>{5, 9}));
    // Outside any hook the getters read the all-zero bottom context.
    ctx_.r2 = 77;
    quorixhook_get_return_s64(rdram_, &ctx_);
    EXPECT_EQ(ctx_.r2, 0);
}

TEST_F(CallbackTest, ASlotAtTheCountIsFatal) {
    resize_hook_slots(2);
    // The failing call ends its process with status 1, so it runs in a child and the test lives on
    // to read the output. With two slots, 0 and 1 are valid and 2 is the first that is not.
    const quorix_testing::ChildResult result = quorix_testing::run_in_child([&] { run_hook(rdram_, &ctx_, 2); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("Hook slot 2 triggered, but only 2 hook slots have been registered!\n"),
              std::string::npos);
    EXPECT_NE(result.err.find("Encountered an error with loaded mods: hook slot out of bounds"), std::string::npos);
}

// --- Events ----------------------------------------------------------------------------------

TEST_F(CallbackTest, EventCallbacksRunInModOrderFromTheTriggeringContext) {
    resize_event_callbacks(2);
    add_event_callback(1, 1, &record<1>); // position 2
    add_event_callback(1, 2, &record<2>); // position 0
    add_event_callback(1, 0, &record<0>); // position 1
    // The callbacks were added for b, c and a; sorted by position they run as c, a, b, which gives
    // 2, 0, 1.
    sort_event_callbacks(*context_);
    ctx_.r2 = 31;
    quorix_trigger_event(rdram_, &ctx_, 1);
    EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));
    for (const Seen& s : g_seen) {
        // Each callback sets r2 to 100 + N, yet the next one still starts with 31.
        EXPECT_EQ(s.v0, 31);
    }
    EXPECT_EQ(ctx_.r2, 31);
    // Register changes are undone, but stores to guest memory stay.
    EXPECT_EQ(guestos::load_u32(rdram_, 0x80200000), 0xC0DE0000u);
    EXPECT_EQ(guestos::load_u32(rdram_, 0x80200008), 0xC0DE0002u);
    g_seen.clear();
    quorix_trigger_event(rdram_, &ctx_, 0); // count - 2, no callbacks
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(CallbackTest, ResizingKeepsLowerListsAndEmptiesNewOnes) {
    resize_event_callbacks(5);
    for (std::size_t e = 0; e < 5; ++e) {
        add_event_callback(e, 0, &record<0>);
    }
    // Shrinking to 3 drops lists 3 and 4 for good, so growing again brings them back empty, while
    // list 2 keeps its callback.
    resize_event_callbacks(3);
    resize_event_callbacks(5);
    EXPECT_EQ(event_callbacks(2).size(), 1u);
    EXPECT_TRUE(event_callbacks(3).empty());
    EXPECT_TRUE(event_callbacks(4).empty());
}

TEST_F(CallbackTest, TriggersAtOrPastTheCountAreFatal) {
    // Each case uses the first index that is out of range, including 0 when no events are
    // registered at all.
    struct Case {
        std::size_t count;
        std::uint32_t index;
        const char* text;
    } cases[] = {
        {0, 0, "Event 0 triggered, but only 0 events have been registered!\n"},
        {3, 3, "Event 3 triggered, but only 3 events have been registered!\n"},
    };
    for (const Case& c : cases) {
        resize_event_callbacks(c.count);
        const quorix_testing::ChildResult result =
            quorix_testing::run_in_child([&] { quorix_trigger_event(rdram_, &ctx_, c.index); });
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.out.find(c.text), std::string::npos) << result.out;
        EXPECT_NE(result.err.find("Encountered an error with loaded mods: event index out of bounds"),
                  std::string::npos);
    }
}

} // namespace
} // namespace quorix::mods::testing
