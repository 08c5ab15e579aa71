/*
 * Brings the runtime's process-wide state back to a known start around each test and gives tests
 * direct access to what the events layer produced. The thread that runs the test is marked as game
 * side for as long as the test lasts. The helpers create guest queues and drain the message and
 * action queues without blocking, so a second call returns only what came in since.
 */
#include "event_test_support.h"

#include "guestos/audio_interface.h"
#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "guestos/renderer_context.h"
#include "guestos/si.h"
#include "guestos/threads.h"
#include "guestos/vi.h"
#include "quorix_testing/fake_callbacks.h"

namespace event_tests {

void EventTest::SetUp() {
    GuestMemoryTest::SetUp();
    guestos::reset_events();
    guestos::reset_vi_state();
    guestos::reset_external_messages();
    guestos::reset_audio_state();
    guestos::reset_si_state();
    guestos::clear_callbacks();
    guestos::set_error_callbacks(nullptr);
    guestos::set_game_started_query(nullptr);
    quorix_testing::reset_callback_log();
    guestos::mark_game_side_thread();
}

void EventTest::TearDown() {
    guestos::reset_si_state(); // the pak save thread ends before the test's clock goes
    guestos::unmark_game_side_thread();
    guestos::clear_callbacks();
    guestos::set_error_callbacks(nullptr);
    guestos::set_game_started_query(nullptr);
    guestos::renderer::set_renderer_callbacks(nullptr);
    GuestMemoryTest::TearDown();
}

std::uint32_t EventTest::make_queue(int i) {
    // Queue 2, for example, has its record at 0x80200040 and its ring at 0x80210200; 16 messages
    // of 4 bytes fill 0x40 of the 0x100 bytes between rings.
    guestos::create_message_queue(rdram, queue_addr(i), ring_base + 0x100u * static_cast<std::uint32_t>(i), 16);
    return queue_addr(i);
}

std::vector<std::uint32_t> EventTest::take_messages(int i) {
    guestos::deliver_external_messages(rdram);
    std::vector<std::uint32_t> out;
    const std::uint32_t slot = 0x807F0000u;
    // Each receive overwrites the same slot, so it is read before the next one.
    while (guestos::do_recv(rdram, queue_addr(i), slot, false)) {
        out.push_back(read_u32(slot));
    }
    return out;
}

std::vector<guestos::Action> EventTest::take_actions() {
    std::vector<guestos::Action> out;
    guestos::Action a;
    while (guestos::detail::try_take_action(a)) {
        out.push_back(a);
    }
    return out;
}

} // namespace event_tests
