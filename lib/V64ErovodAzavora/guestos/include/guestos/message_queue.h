// Guest message queues: fixed rings of 32-bit messages in guest memory with lists of the
// threads waiting to receive or to send, and the routines the game calls on them.
//
// All but the host-thread path of send_message and jam_message run on the running game thread.
// Queue records are guest memory: a record or ring that is not usable guest memory, or a ring
// of capacity 0 or less, is refused (as full for a send, empty for a receive), never touched.
#pragma once

#include <cstdint>

namespace guestos {

// Field offsets of a guest message-queue record.
inline constexpr std::uint32_t mq_recv_wait_offset = 0x00; // u32 head of threads blocked receiving
inline constexpr std::uint32_t mq_send_wait_offset = 0x04; // u32 head of threads blocked sending
inline constexpr std::uint32_t mq_valid_offset = 0x08;     // s32 messages held
inline constexpr std::uint32_t mq_first_offset = 0x0C;     // s32 ring index of the oldest
inline constexpr std::uint32_t mq_count_offset = 0x10;     // s32 ring capacity
inline constexpr std::uint32_t mq_buffer_offset = 0x14;    // u32 guest address of the ring
inline constexpr std::uint32_t mq_record_size = 0x18;

// Only this flag value blocks.
inline constexpr std::uint32_t mesg_block = 1;

// Initialises the record at `mq` with a ring of `count` words at `buffer`.
void create_message_queue(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t buffer, std::int32_t count);

// Appends a message: 0 sent, -1 full and not blocking. From a host thread that is not
// game-side the message goes through the external queue: 0 when queued there, -1 when it
// could not be queued; the ring is filled (or the message refused) at delivery.
std::int32_t send_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t message, std::uint32_t flag);

// As send_message, to the front of the ring.
std::int32_t jam_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t message, std::uint32_t flag);

// Takes the oldest message into the guest word at `address` (0: discards it): 0 received,
// -1 empty and not blocking.
std::int32_t recv_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t address, std::uint32_t flag);

// The send core: true when the message went into the ring. With `block` the caller waits in
// the send-wait list while the ring is full (a caller without a guest thread cannot wait and
// is refused). Wakes the first waiting receiver.
bool do_send(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t message, bool jam, bool block);

// The receive core: true when a message was taken. Wakes the first waiting sender.
bool do_recv(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t address, bool block);

} // namespace guestos
