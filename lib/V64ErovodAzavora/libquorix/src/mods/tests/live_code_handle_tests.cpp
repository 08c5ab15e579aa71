// The live-translated code handle over the real translator: contexts of tiny MIPS functions
// built here, their hook calls and their event triggers.
#include "quorix/mods/live_code_handle.h"
#include "quorix/mods/mod_hooks.h"

#include "n64quorix/code_context.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorix::mods {
namespace {

constexpr std::uint32_t kNop = 0x00000000u;
constexpr std::uint32_t kReturn = 0x03E00008u;         // jr ra
constexpr std::uint32_t kSetV0To7 = 0x24020007u;       // addiu v0, zero, 7
constexpr std::uint32_t kJal = 0x0C000000u;            // jal, target from its relocation
constexpr std::uint32_t kUntranslatable = 0x7C000000u; // no MIPS III instruction

// Adds a function of `words` (as the code image holds them: big-endian) at the end of section 0.
void add_function(N64Quorix::CodeContext& c, std::vector<std::uint32_t> words) {
    if (c.sections.empty()) {
        c.sections.resize(1);
        c.sections[0].vram = 0x80400000u;
    }
    N64Quorix::CodeFunction f;
    f.vram = 0x80400000u + 0x100 * static_cast<std::uint32_t>(c.functions.size());
    f.file_offset = f.vram - 0x80400000u;
    for (std::uint32_t w : words) {
        f.words.push_back(__builtin_bswap32(w));
    }
    c.sections[0].function_indices.push_back(c.functions.size());
    c.sections[0].size = f.file_offset + 0x100;
    c.functions_by_vram[f.vram].push_back(c.functions.size());
    c.functions.push_back(std::move(f));
}

std::vector<std::uint32_t> g_live_triggered;
void record_trigger(std::uint8_t*, GuestContext*, std::uint32_t event_index) {
    g_live_triggered.push_back(event_index);
}
std::vector<std::int64_t> g_hooked;
void record_hook(std::uint8_t*, GuestContext* ctx) {
    g_hooked.push_back(ctx->r2);
}

class LiveHandleTest : public quorix_testing::GuestMemoryTest {
protected:
    static void SetUpTestSuite() { N64Quorix::init_live_generator(); }
    void SetUp() override {
        GuestMemoryTest::SetUp();
        g_live_triggered.clear();
        g_hooked.clear();
        inputs_ = runtime_code_handle_inputs(10);
        inputs_.quorix_trigger_event = &record_trigger;
    }
    void TearDown() override {
        reset_hook_slots();
        GuestMemoryTest::TearDown();
    }
    std::unique_ptr<LiveQuorixilerCodeHandle> build(const N64Quorix::CodeContext& c, const HookSlotMap& entry = {},
                                                    const HookSlotMap& ret = {}) {
        return std::make_unique<LiveQuorixilerCodeHandle>(c, inputs_, entry, ret, std::vector<std::uint64_t>{}, false);
    }
    std::int64_t run(ModCodeHandle& handle, std::size_t function) {
        quorix_testing::GuestCall call(rdram);
        return call.call(native_function(handle.get_function_handle(function))).v0;
    }
    ModCodeHandleInputs inputs_;
};

TEST_F(LiveHandleTest, TinyFunctionsTranslateAndRun) {
    N64Quorix::CodeContext c;
    add_function(c, {kSetV0To7, kReturn, kNop});
    add_function(c, {kReturn, kSetV0To7}); // the delay slot runs too
    auto handle = build(c);
    ASSERT_TRUE(handle->good());
    EXPECT_EQ(handle->get_api_version(), 1);
    EXPECT_EQ(run(*handle, 0), 7);
    EXPECT_EQ(run(*handle, 1), 7);
    std::string param;
    EXPECT_EQ(handle->resolve_reference_symbols(c, param), CodeModLoadError::Good);

    EXPECT_TRUE(build(N64Quorix::CodeContext())->good()); // no functions at all
}

TEST_F(LiveHandleTest, AFunctionThatFailsMakesTheHandleNotGood) {
    N64Quorix::CodeContext c;
    add_function(c, {kSetV0To7, kReturn, kNop});
    add_function(c, {kSetV0To7, kReturn, kNop});
    add_function(c, {kUntranslatable, kReturn, kNop});
    EXPECT_FALSE(build(c)->good());
}

TEST_F(LiveHandleTest, HookedFunctionsCallRunHookWithTheirSlot) {
    resize_hook_slots(7);
    add_hook_callback(5, 0, &record_hook);
    add_hook_callback(6, 0, &record_hook);
    N64Quorix::CodeContext c;
    add_function(c, {kSetV0To7, kReturn, kNop});
    auto handle = build(c, {{0, 5}}, {{0, 6}});
    ASSERT_TRUE(handle->good());
    EXPECT_EQ(run(*handle, 0), 7);
    // At entry v0 is what the caller left (0); before the return it is the result.
    EXPECT_EQ(g_hooked, (std::vector<std::int64_t>{0, 7}));
}

TEST_F(LiveHandleTest, EventsAreRaisedAtTheBaseEventIndexPlusTheLocalOne) {
    N64Quorix::CodeContext c;
    for (const char* name : {"e0", "e1", "e2"}) {
        c.add_event(name);
    }
    add_function(c, {kJal, kNop, kReturn, kNop});
    N64Quorix::CodeReloc event;
    event.address = c.functions[0].vram;
    event.type = 4;
    event.target_section = N64Quorix::EVENT_SECTION;
    event.symbol_index = 2;
    event.reference = true;
    c.sections[0].relocs.push_back(event);
    auto handle = build(c);
    ASSERT_TRUE(handle->good());
    EXPECT_EQ(handle->get_base_event_index(), 10u);
    run(*handle, 0);
    EXPECT_EQ(g_live_triggered, std::vector<std::uint32_t>{12});
}

} // namespace
} // namespace quorix::mods
