// The boot on the runtime with a synthetic ROM: mapped and copied like the game start does it,
// entered at entrypoint_vram, it reaches a stand-in game thread. The idle thread and the scheduler's
// three threads exist with their priorities, the events are bound, and an audio task sent
// through AudioTaskQueue runs on the SP task thread and gets its reply.
#include "support/runtime_boot_fixture.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/mode_loop.h"
#include "tvn2/registration.h"
#include "tvn2/section_table.h"

#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/os_task.h"
#include "guestos/os_thread_routines.h"
#include "guestos/renderer_context.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "guestos/vi.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

namespace {

using namespace tvn2;

constexpr std::uint32_t task_record = 0x80300000u; // the stand-in's audio SchedulerTask
constexpr std::uint32_t reply_queue = 0x80300100u; // and its reply queue (ring of 1 behind it)
constexpr std::uint32_t reply_message = 0x00001234u;

std::mutex audio_mutex;
std::vector<std::uint32_t> audio_tasks_run; // OSTask vrams the RSP layer was handed

bool fake_run_task(std::uint8_t* rdram, const OSTask* task) {
    std::lock_guard lock(audio_mutex);
    audio_tasks_run.push_back(static_cast<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(task) - rdram) -
                              guestos::rdram_base_vram);
    return true;
}

struct StandInResult {
    std::uint32_t argument = 0;
    std::uint32_t reply = 0;
    std::int32_t own_priority = 0;
};
std::promise<StandInResult>* stand_in_result = nullptr;

// Stands in for the game thread's entry: sends one audio task to the scheduler and waits for
// its reply, then parks until the runtime exits.
void stand_in_game_thread(std::uint8_t* rdram, GuestContext* ctx) {
    StandInResult result;
    result.argument = static_cast<std::uint32_t>(ctx->r4);
    auto w = [rdram](std::uint32_t a, std::uint32_t v) { guestos::store_u32(rdram, guestos::sign_extend_addr(a), v); };
    ctx->r4 = sign_extend32(reply_queue);
    ctx->r5 = sign_extend32(reply_queue + 0x18);
    ctx->r6 = 1;
    osCreateMesgQueue(rdram, ctx);
    w(task_record + task::os_task, os_task_type_audio);
    w(task_record + task::reply_queue, reply_queue);
    w(task_record + task::reply_message, reply_message);

    func_80000F90(rdram, ctx);
    ctx->r4 = ctx->r2;
    ctx->r5 = sign_extend32(task_record);
    ctx->r6 = 1;
    send_message_shim(rdram, ctx);

    const std::uint32_t slot = reply_queue + 0x40;
    ctx->r4 = sign_extend32(reply_queue);
    ctx->r5 = sign_extend32(slot);
    ctx->r6 = 1;
    receive_message_shim(rdram, ctx);
    result.reply = guestos::load_u32(rdram, guestos::sign_extend_addr(slot));
    result.own_priority = guestos::get_thread_priority(rdram, 0);
    stand_in_result->set_value(result);

    ctx->r4 = sign_extend32(reply_queue);
    ctx->r5 = 0;
    ctx->r6 = 1;
    receive_message_shim(rdram, ctx); // nothing more comes: ends when the runtime exits
}

class Boot : public tvn2_test::RuntimeBootTest {
protected:
    void SetUp() override {
        RuntimeBootTest::SetUp();
        audio_tasks_run.clear();
        static RspRuntimeCallbacks rsp;
        rsp.run_task = fake_run_task;
        set_rsp_runtime_callbacks(&rsp);

        // A synthetic ROM whose main segment carries a recognisable word in the scheduler's
        // uninitialised data (the boot clears it) and in its initialised data (kept).
        quorix_testing::RomBuilder rom(boot_rom + boot_size);
        rom.put_u32(rom_offset(tvn2::mode_overlay_table + 0x10), 0xC0DEC0DEu);
        rom.put_u32(rom_offset(bss_start + 0x100), 0xFFFFFFFFu);
        use_rom(rom);
    }

    // Boots with `tv_type` and waits until the stand-in game thread has its audio reply.
    bool boot(std::uint32_t tv_type, StandInResult& result) {
        std::promise<StandInResult> promise;
        stand_in_result = &promise;
        auto done = promise.get_future();
        start_runtime(tv_type);
        EXPECT_EQ(read_u32(tvn2::mode_overlay_table + 0x10), 0xC0DEC0DEu);
        quorix::add_loaded_function(game_thread_entry, stand_in_game_thread);

        // The game start calls the entry itself, with its own context.
        GuestContext ctx;
        init_guest_context(&ctx);
        ctx.r4 = 0x55;
        get_function(entrypoint_vram)(rdram, &ctx);
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            return false;
        }
        result = done.get();
        return true;
    }
};

TEST_F(Boot, TheBootReachesTheGameThreadWithTheSchedulerRunning) {
    StandInResult result;
    ASSERT_TRUE(boot(1, result)) << "the boot did not reach the game thread";
    EXPECT_EQ(result.reply, reply_message);
    EXPECT_EQ(result.own_priority, 8);
    EXPECT_EQ(result.argument, 0x55u);
    EXPECT_EQ(read_u32(bss_start + 0x100), 0u); // cleared by the boot entry
    {
        std::lock_guard lock(audio_mutex);
        EXPECT_EQ(audio_tasks_run, (std::vector<std::uint32_t>{task_record + task::os_task}));
    }

    struct Thread {
        std::uint32_t record;
        std::int32_t id, priority;
    } threads[] = {
        {idle_thread_record, 1, 0},     {scheduler_record + sched::retrace_thread, 4, 120},
        {audio_thread_record, 18, 110}, {gfx_thread_record, 17, 100},
        {game_thread_record, 6, 8},
    };
    for (const Thread& t : threads) {
        const auto entry = guestos::registry_find(t.record);
        ASSERT_TRUE(entry.has_value()) << std::hex << t.record;
        EXPECT_EQ(entry->id, t.id) << std::hex << t.record;
        EXPECT_EQ(entry->priority, t.priority) << std::hex << t.record;
    }

    EXPECT_EQ(guestos::os_event_binding(guestos::event_sp).queue, sp_done_queue);
    EXPECT_EQ(guestos::os_event_binding(guestos::event_sp).message, sp_done_message);
    EXPECT_EQ(guestos::os_event_binding(guestos::event_dp).queue, dp_done_queue);
    EXPECT_EQ(guestos::os_event_binding(guestos::event_dp).message, dp_done_message);
    const guestos::ViState vi = guestos::next_vi_state();
    EXPECT_EQ(vi.queue, scheduler_record + sched::interrupt_queue);
    EXPECT_EQ(vi.message, retrace_event_message);
    EXPECT_EQ(vi.retrace_count, 1);

    EXPECT_EQ(read_u32(cart_handle_pointer), quorix::cart_handle_vram);
    EXPECT_EQ(read_u32(scheduler_record_word), scheduler_record);
    EXPECT_EQ(read_u16(prenmi_countdown), 25u);
    EXPECT_EQ(read_u32(scheduler_record + sched::client_list),
              gfx_stack_top - 16 - 48 + 0x20); // the gfx thread's client
}

struct TvCase {
    std::uint32_t tv_type;
    std::uint16_t countdown;
    std::uint32_t vi_mode_record;
};

class BootByTvType : public Boot, public ::testing::WithParamInterface<TvCase> {};

TEST_P(BootByTvType, PicksTheViModeAndThePreResetCountdown) {
    StandInResult result;
    ASSERT_TRUE(boot(GetParam().tv_type, result));
    EXPECT_EQ(read_u16(prenmi_countdown), GetParam().countdown);
    const auto* expected_mode = reinterpret_cast<const std::uint32_t*>(
        rdram + guestos::host_offset(guestos::sign_extend_addr(GetParam().vi_mode_record)));
    EXPECT_EQ(guestos::next_vi_state().mode, expected_mode);
}

INSTANTIATE_TEST_SUITE_P(NtscMpalPal, BootByTvType,
                         ::testing::Values(TvCase{1, 25, tvn2::vi_mode_table + tvn2::vi_mode_record_size * 2},
                                           TvCase{2, 25, tvn2::vi_mode_table + tvn2::vi_mode_record_size * 30},
                                           TvCase{0, 20, tvn2::vi_mode_table + tvn2::vi_mode_record_size * 44}));

} // namespace
