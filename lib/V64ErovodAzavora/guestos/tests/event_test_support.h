// Shared fixture of the events-layer tests: guest memory, a clean events layer, VI state,
// external queue and callbacks, and guest queues whose delivered messages a test reads back.
#pragma once

#include "events_internal.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <cstdint>
#include <vector>

namespace event_tests {

inline constexpr std::uint32_t queue_base = 0x80200000u; // queue record i at queue_base + 0x20 * i
inline constexpr std::uint32_t ring_base = 0x80210000u;  // its ring of 16 at ring_base + 0x100 * i

inline std::uint32_t queue_addr(int i) {
    return queue_base + 0x20u * static_cast<std::uint32_t>(i);
}

class EventTest : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes guest queue i (ring of 16) and returns its address.
    std::uint32_t make_queue(int i);
    // Delivers the waiting external messages and takes every message queue i holds.
    std::vector<std::uint32_t> take_messages(int i);
    // Every waiting action, in order.
    static std::vector<guestos::Action> take_actions();
};

} // namespace event_tests
