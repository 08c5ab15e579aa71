// The frames of a Windows x86-64 stack from a thread's context, through the unwind tables: the
// fault reporter walks from the faulting instruction, the stack sampler from a suspended thread.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::detail {

// Writes up to `max` code addresses into `frames`, from `context`'s instruction outward, and
// returns how many. A function without unwind data is taken for a leaf whose return address is
// at the top of the stack. Allocates nothing and takes no lock.
int unwind_stack(CONTEXT context, std::uintptr_t* frames, int max);

} // namespace platform::detail
