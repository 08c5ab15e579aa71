// The scheduler's client list (adding at the head, removing from anywhere, the pre-reset
// message for a late client) and its small accessors.
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"

#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "guestos/threads.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;

// Runs the guest's scheduler functions on emulated memory and checks what they leave there. The
// fixture sets up four small message queues, then add and remove call the guest code while list
// and messages read the results back from guest memory. Every test starts from that setup and
// shares one scheduler record, whose client list head the add and remove calls change. Clients are
// two words: the link to the next client, then the address of the client's queue.
constexpr std::uint32_t clients = 0x80300000u; // client i at clients + 8 * i
constexpr std::uint32_t queues = 0x80310000u;  // queue i at queues + 0x40 * i, ring behind it

class SchedulerClients : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        for (int i = 0; i < 4; ++i) {
            guestos::create_message_queue(rdram, queue(i), queue(i) + 0x18, 4);
        }
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        GuestMemoryTest::TearDown();
    }
    static std::uint32_t client(int i) { return clients + 8u * static_cast<std::uint32_t>(i); }
    static std::uint32_t queue(int i) { return queues + 0x40u * static_cast<std::uint32_t>(i); }

    void add(int i) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_800005C4, {client(i), queue(i)});
    }
    void remove(std::uint32_t c_addr) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_800005F0, {c_addr});
    }
    std::vector<std::uint32_t> list() const {
        std::vector<std::uint32_t> out;
        // The link is a client's first word, so the address of a client is also where its
        // successor is read. The cap of 16 ends the walk if the links form a loop.
        for (std::uint32_t c = read_u32(scheduler_record + sched::client_list); c != 0 && out.size() < 16;
             c = read_u32(c)) {
            out.push_back(c);
        }
        return out;
    }
    std::vector<std::uint32_t> messages(int i) {
        std::vector<std::uint32_t> out;
        // Flag 0 makes the receive return at once on an empty queue, which ends the loop. Reading
        // consumes the messages, so a second call gives only what arrived since.
        while (guestos::recv_message(rdram, queue(i), 0x80320000u, 0) == 0) {
            out.push_back(read_u32(0x80320000u));
        }
        return out;
    }
};

TEST_F(SchedulerClients, ClientsGoAtTheHeadAndLeaveFromAnywhere) {
    add(0);
    add(1);
    add(2);
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{client(2), client(1), client(0)}));
    EXPECT_EQ(read_u32(client(1) + 4), queue(1));
    remove(client(1)); // inner
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{client(2), client(0)}));
    remove(client(3)); // not in the list
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{client(2), client(0)}));
    remove(client(2)); // head
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{client(0)}));
    remove(client(0));
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(messages(0).empty()); // no pre-reset: nothing sent
}

TEST_F(SchedulerClients, AClientAddedDuringAPreResetGetsTheMessageAtOnce) {
    // The flag has to be set before the add, which is when the message is sent. The message is the
    // address of a field in the scheduler record, not the field's contents.
    write_u16(prenmi_flag, 1);
    add(0);
    EXPECT_EQ(messages(0), (std::vector<std::uint32_t>{scheduler_record + sched::prenmi_message}));
}

TEST_F(SchedulerClients, ACircularListDoesNotHangTheRemoval) {
    // Clients 0 and 1 link to each other and client 3 is in neither link, so a walk that stopped
    // only at a match or a null link would never return.
    write_u32(client(0), client(1));
    write_u32(client(1), client(0));
    write_u32(scheduler_record + sched::client_list, client(0));
    remove(client(3));
    EXPECT_EQ(read_u32(scheduler_record + sched::client_list), client(0));
}

TEST_F(SchedulerClients, AccessorsReturnTheFixedRecords) {
    quorix_testing::GuestCall c(rdram);
    write_u32(scheduler_record + sched::frame_counter, 1234);
    EXPECT_EQ(c.call(func_80000648).v0, 1234);
    // Guest addresses from 0x80000000 up come back sign-extended in v0, so the cast keeps the low
    // 32 bits for the comparison.
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80000654).v0), scheduler_record);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80000F90).v0), audio_task_queue);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_800010D8).v0), gfx_task_queue);
}

TEST_F(SchedulerClients, AGraphicsTaskIsQueuedForTheGraphicsTaskThread) {
    guestos::create_message_queue(rdram, gfx_task_queue, gfx_task_queue + queue_buffer_offset, 8);
    quorix_testing::GuestCall c(rdram);
    c.call(func_80000614, {0x80330000u});
    // An assertion, because after a failed receive the scratch word would not hold the task's
    // address.
    ASSERT_EQ(guestos::recv_message(rdram, gfx_task_queue, 0x80320000u, 0), 0);
    EXPECT_EQ(read_u32(0x80320000u), 0x80330000u);
}

TEST_F(SchedulerClients, ZeroRetracesPerEventIsABreak) {
    // The break ends the process with status 1, so the call runs in a child and the test itself
    // survives to check the output.
    const auto result = quorix_testing::run_in_child([this] {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80000BF0, {scheduler_record, retrace_stack_top, 120, 2, 0});
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.out.find("Encountered break at original vram 0x80000BF0"), std::string::npos) << result.out;
}

} // namespace
