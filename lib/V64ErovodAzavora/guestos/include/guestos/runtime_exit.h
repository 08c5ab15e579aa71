// The runtime's exit request as the guest-OS layer sees it: once set, every wait of this layer
// (game threads parked on their semaphores, the idle loop, the timer and cleanup threads) ends.
// The runtime's quit sets it; waits that block without a time limit register a waker here.
#pragma once

namespace guestos {

// Sets the exit request (bit 0 of the runtime's exit flag) and runs every registered waker
// once. Any thread; later calls do nothing.
void request_exit();

// True once request_exit has been called. Lock-free; any thread.
bool exit_requested();

// Blocks the calling thread until request_exit is called.
void wait_for_exit();

// Registers `waker`, run by request_exit to end one kind of blocking wait. Called once per
// kind, at static initialisation or first use; wakers are never removed.
void add_exit_waker(void (*waker)());

// Clears the request again, for tests and a second start of the runtime in one process.
void clear_exit_request();

} // namespace guestos
