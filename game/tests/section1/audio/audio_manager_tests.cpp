// The audio manager: frame sizing and the correction window, the audio thread's passes with
// stubbed frame callbacks (nothing queued before the first submission, nothing built while the
// audio interface is full, three output buffers in turn), and the scheduler client routines.
#include "support/audio_test_support.h"
#include "tvn2_testing/parked_thread.h"

#include "guestos/audio_interface.h"
#include "guestos/callbacks.h"
#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/fake_callbacks.h"
#include "tvn2/frame_system.h"
#include "tvn2/main_segment.h"

#include <cstdio>

namespace {

using namespace audio_testing;

TEST(AudioRate, The28800HzRequestedAre28805AtTheDac) {
    guestos::reset_audio_state();
    guestos::set_dac_rounding(true);
    GuestContext ctx{};
    ctx.r4 = 28800;
    osAiSetFrequency(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 28805);
    guestos::reset_audio_state();
}

class AudioManager : public AudioTest {
protected:
    std::array<std::uint32_t, 5> sizes() const {
        return {read_u32(frame_nominal), read_u32(frame_short), read_u32(frame_long), read_u32(frame_threshold), 0};
    }
    std::uint32_t choose(std::uint32_t q) { return call(func_80028054, {q}); }
};

TEST_F(AudioManager, FrameSizesFollowFieldsPerSecond) {
    const struct {
        std::uint32_t fps, samples, nominal, shorter, longer, threshold, capacity;
    } cases[] = {{60, 481, 552, 368, 736, 110, 846}, {50, 577, 736, 552, 920, 147, 1067}};
    for (const auto& c : cases) {
        EXPECT_EQ(call(func_80027FB0, {1, 28805, c.fps, 20}), c.capacity) << c.fps;
        EXPECT_EQ(sizes(), (std::array<std::uint32_t, 5>{c.nominal, c.shorter, c.longer, c.threshold, 0})) << c.fps;
    }
    // An exact multiple of 184 still gains a step.
    call(func_80027FB0, {1, 184 * 60, 60, 20});
    EXPECT_EQ(read_u32(frame_nominal), 368u);
}

TEST_F(AudioManager, ZeroFieldsPerSecondEndsInTheBreakTrap) {
    const auto result = quorix_testing::run_in_child([this] { call(func_80027FB0, {1, 28805, 0, 20}); });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("Encountered break at original vram 0x80027FB0"), std::string::npos) << result.out;
}

TEST_F(AudioManager, OneCorrectionPerExcursionOutOfTheWindow) {
    call(func_80027FB0, {1, 28805, 60, 20}); // t = 110, window [110, 294]
    write_u32(correction_flag, 0);
    EXPECT_EQ(choose(400), 552u); // outside, not armed
    EXPECT_EQ(choose(10), 552u);
    EXPECT_EQ(choose(110), 552u); // q = t arms
    EXPECT_EQ(read_u32(correction_flag), 1u);
    EXPECT_EQ(choose(294), 552u); // q = t + 184 keeps it armed
    EXPECT_EQ(choose(295), 368u); // one short frame
    EXPECT_EQ(read_u32(correction_flag), 0u);
    EXPECT_EQ(choose(295), 552u); // then nominal until the window is entered again
    EXPECT_EQ(choose(2000), 552u);
    EXPECT_EQ(choose(200), 552u);
    EXPECT_EQ(choose(109), 736u); // below the window after arming: one long frame
    EXPECT_EQ(choose(109), 552u);
}

TEST_F(AudioManager, TheStartInstallsTheSynthesizerTakesItsBuffersAndCreatesTheThread) {
    const std::uint32_t cfg = 0x80660000u;
    write_words(cfg,
                {0, 24, tvn2::scheduler_record, 80, heap_block, heap_bytes, 0, 0, 0, 0, 256, 28800, 2048, 1, 256, 384});
    write_preset(2000, {});
    // The thread itself is not run here: the child reports what the start left behind.
    const auto result = quorix_testing::run_in_child([&] {
        guestos::set_thread_entry_runner(tvn2_testing::parked_entry_runner);
        guestos::set_dac_rounding(true);
        call(func_80027BB0, {cfg, 60, 2});
        std::printf("list=%08X slots=%08X s0=%08X s1=%08X s2=%08X stack=%08X used=%u\n", read_u32(command_list_word),
                    read_u32(output_slots_word), read_u32(read_u32(output_slots_word)),
                    read_u32(read_u32(output_slots_word) + 8), read_u32(read_u32(output_slots_word) + 16),
                    read_u32(thread_stack_word), call(func_80027EEC, {}));
        std::printf("rate=%u voices=%u output=%08X nominal=%u capacity=%u priority=%d\n",
                    read_u32(read_u32(synth_driver_word) + driver::rate),
                    read_u32(read_u32(synth_driver_word) + driver::voice_count),
                    read_u32(read_u32(read_u32(synth_driver_word) + driver::output) + output_routine),
                    read_u32(frame_nominal), command_capacity(), guestos::get_thread_priority(rdram, audio_thread));
        std::fflush(stdout);
    });
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    // In order from the heap after the cache and the synthesizer: 2048 commands, the three
    // slots, three buffers of 846 samples, the 8192-byte stack.
    std::uint32_t list = 0, slots = 0, s0 = 0, s1 = 0, s2 = 0, stack = 0, used = 0;
    ASSERT_EQ(std::sscanf(result.out.c_str(), "list=%X slots=%X s0=%X s1=%X s2=%X stack=%X used=%u", &list, &slots, &s0,
                          &s1, &s2, &stack, &used),
              7)
        << result.out;
    EXPECT_EQ(slots, list + 2048 * 8);
    EXPECT_EQ(s0, slots + 32);
    EXPECT_EQ(s1, s0 + 3392);
    EXPECT_EQ(s2, s1 + 3392);
    EXPECT_EQ(stack, s2 + 3392);
    EXPECT_EQ(used, stack + 8192 - heap_block);
    EXPECT_NE(result.out.find("rate=28805 voices=24 output=80029970 nominal=552 capacity=2048 priority=80"),
              std::string::npos)
        << result.out;
}

struct StopLoop {};

struct Recorder {
    std::uint32_t init_arg = 0;
    int passes = 0;
    int stop_after = 0;
    std::vector<std::uint32_t> full_passes;               // passes on which the interface reports full
    std::vector<std::pair<int, std::uint32_t>> submitted; // pass, list length in bytes
    std::vector<std::uint32_t> saved_to;                  // output address of each submitted list's last save
};
Recorder recorder;
std::uint8_t* recorder_rdram = nullptr;

constexpr std::uint32_t fake_init = 0x80700100u;
constexpr std::uint32_t fake_wait = 0x80700104u;
constexpr std::uint32_t fake_submit = 0x80700108u;

void init_stand_in(std::uint8_t*, GuestContext* ctx) {
    recorder.init_arg = static_cast<std::uint32_t>(ctx->r4);
}
void wait_stand_in(std::uint8_t*, GuestContext*) {
    if (++recorder.passes > recorder.stop_after) {
        throw StopLoop{};
    }
    const bool full = std::find(recorder.full_passes.begin(), recorder.full_passes.end(),
                                static_cast<std::uint32_t>(recorder.passes)) != recorder.full_passes.end();
    quorix_testing::callback_log().frames_remaining = full ? 100000 : 0;
}
void submit_stand_in(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t request = static_cast<std::uint32_t>(ctx->r4);
    const std::uint32_t list = guestos::load_u32(rdram, guestos::sign_extend_addr(request));
    const std::uint32_t bytes = guestos::load_u32(rdram, guestos::sign_extend_addr(request + 4));
    recorder.submitted.emplace_back(recorder.passes, bytes);
    recorder.saved_to.push_back(guestos::load_u32(rdram, guestos::sign_extend_addr(list + bytes - 4)));
    EXPECT_EQ(guestos::load_u32(rdram, guestos::sign_extend_addr(request + 8)), ucode_text);
    EXPECT_EQ(guestos::load_u32(rdram, guestos::sign_extend_addr(request + 12)), ucode_data);
}

class AudioThread : public AudioTest {
protected:
    static constexpr std::uint32_t slots = 0x80630000u;
    static constexpr std::uint32_t table = 0x80634000u;

    void SetUp() override {
        AudioTest::SetUp();
        quorix_testing::reset_callback_log();
        guestos::reset_audio_state();
        audio_table = quorix_testing::fake_audio_callbacks();
        guestos::install_audio_callbacks(&audio_table);
        recorder = Recorder{};
        recorder_rdram = rdram;
        quorix::add_loaded_function(fake_init, init_stand_in);
        quorix::add_loaded_function(fake_wait, wait_stand_in);
        quorix::add_loaded_function(fake_submit, submit_stand_in);
        write_words(table, {fake_init, fake_wait, fake_submit});
        write_u32(frame_callbacks_word, table);
        write_u32(last_slot_word, 0);
        write_u32(correction_flag, 0);
        write_preset(2000, {});
        build_synth();
        add_client();
        call(func_80027FB0, {1, 28805, 60, 20});
        write_u32(command_list_word, list_addr);
        write_u32(output_slots_word, slots);
        for (std::uint32_t i = 0; i < 3; ++i) {
            write_u32(slots + 8 * i, 0x80631000u + 0x1000 * i);
        }
    }
    void TearDown() override {
        guestos::install_audio_callbacks(nullptr);
        guestos::reset_audio_state();
        AudioTest::TearDown();
    }
    void run_passes(int passes) {
        recorder.stop_after = passes;
        quorix_testing::GuestCall c(rdram);
        EXPECT_THROW(c.call(func_80027CE8, {0}), StopLoop);
    }
    std::size_t queued() const { return quorix_testing::callback_log().queued_buffers.size(); }

    AudioCallbackTable audio_table{};
};

TEST_F(AudioThread, BuffersReachTheInterfaceOnePassAfterTheirTaskAndRotate) {
    recorder.full_passes = {2};
    run_passes(6);
    EXPECT_EQ(recorder.init_arg, table);
    // Pass 1 builds slot 0 and queues nothing; pass 2 finds the interface full and builds
    // nothing; passes 3 to 5 queue the previous buffer and build slots 1, 2 and 0.
    std::vector<int> passes;
    for (const auto& [pass, bytes] : recorder.submitted) {
        passes.push_back(pass);
        EXPECT_GE(bytes, 33u * 8u) << pass; // three steps of eleven commands, or more when a save splits
        EXPECT_EQ(bytes % 8, 0u);
    }
    EXPECT_EQ(passes, (std::vector<int>{1, 3, 4, 5, 6}));
    const std::uint32_t last_save = 2 * 736; // third step of a 552-sample frame
    EXPECT_EQ(recorder.saved_to,
              (std::vector<std::uint32_t>{0x00631000u + last_save, 0x00632000u + last_save, 0x00633000u + last_save,
                                          0x00631000u + last_save, 0x00632000u + last_save}));
    const auto& log = quorix_testing::callback_log();
    ASSERT_EQ(log.queued_buffers.size(), 4u); // passes 3, 4, 5 and 6
    for (const auto& b : log.queued_buffers) {
        EXPECT_EQ(b.size(), 2u * 552u);
    }
    EXPECT_EQ(read_u32(slots + 4), 552u);
    EXPECT_EQ(read_u32(last_slot_word), slots + 8);
}

TEST_F(AudioThread, AFullInterfaceBuildsNothingAndWaitsAgain) {
    recorder.full_passes = {1, 2, 3};
    const std::uint32_t time = read_u32(driver() + driver::current_time);
    run_passes(3);
    EXPECT_TRUE(recorder.submitted.empty());
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(read_u32(driver() + driver::current_time), time);
    EXPECT_EQ(read_u32(last_slot_word), 0u);
}

TEST_F(AudioThread, WithoutTheRomTableTheSegmentsOwnCallbacksRegisterTheClient) {
    write_u32(frame_callbacks_word, 0);
    write_u32(scheduler_word, tvn2::scheduler_record);
    const std::uint32_t c = call(func_80027EBC, {0}); // where the client will go
    call(func_80027A0C, {});
    EXPECT_EQ(read_u32(audio_client_word), c);
    EXPECT_EQ(read_u32(tvn2::scheduler_record + tvn2::sched::client_list), c);
    EXPECT_EQ(read_u32(c + 4), c + audio_client::frame_queue);
    EXPECT_EQ(read_u32(c + audio_client::done_queue + 0x10), 4u);

    // Waiting takes the retrace message and drops one more pending message with each one taken.
    const std::uint32_t retrace = 0x80635000u, other = 0x80635020u;
    write_u16(retrace, 1);
    write_u16(other, 2);
    const std::uint32_t q = c + audio_client::frame_queue;
    for (const std::uint32_t m : {other, other, retrace, other}) {
        call(send_message_shim, {q, m, 0});
    }
    call(func_80027A70, {});
    EXPECT_EQ(read_u32(q + 0x08), 0u); // all four taken

    // Submitting sends a scheduler task record to the RSP task thread's queue and waits for the
    // done queue.
    call(osCreateMesgQueue, {tvn2::audio_task_queue, tvn2::audio_task_queue + 0x18, 8});
    call(send_message_shim, {c + audio_client::done_queue, 0, 0});
    const std::uint32_t request = 0x80636000u;
    write_words(request, {list_addr, 0x120, ucode_text, ucode_data});
    call(func_80027AD0, {request});
    const std::uint32_t slot = 0x80636100u;
    ASSERT_EQ(call(receive_message_shim, {tvn2::audio_task_queue, slot, 0}), 0u);
    const std::uint32_t t = read_u32(slot);
    EXPECT_EQ(read_u32(t + 0x08), 2u);
    const std::uint32_t os_task[16] = {2, 0, tvn2::boot_ucode, 0xD0,  ucode_text, 0x1000, ucode_data, 0x800, 0, 0,
                                       0, 0, list_addr,        0x120, 0,          0};
    for (std::uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(read_u32(t + 0x10 + 4 * i), os_task[i]) << i;
    }
    EXPECT_EQ(read_u32(t + 0x50), c + audio_client::done_queue);
    EXPECT_EQ(read_u32(c + audio_client::done_queue + 0x08), 0u); // the completion was taken
}

} // namespace
