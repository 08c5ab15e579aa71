// Guest thread creation, start, destruction and priority, the body of every game host thread,
// and host thread names.
#include "thread_internal.h"

#include "guestos/callbacks.h"
#include "guestos/runtime_exit.h"
#include "platform/thread.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace guestos {

// Runs each created guest thread on a host thread of its own. Creation fills the guest record,
// attaches a new context and starts the host thread, which reports that it is up and then blocks
// until it is resumed. When the guest code returns or is unwound by thread_terminated, the body
// detaches its context, lets another thread run if it still owned the record, and queues the
// context for cleanup. The context word in the guest record tells a host thread whether the record
// is still its own.
constinit thread_local std::uint32_t detail::current_guest_thread = 0;
constinit thread_local bool detail::game_side = false;

namespace {

using detail::current_guest_thread;
using detail::game_side;

std::atomic<ThreadEntryRunner> entry_runner{nullptr};

std::uint64_t context_bits(UltraThreadContext* context) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(context));
}

// Address 0 stands for the calling thread. A host thread without a guest thread can still get 0
// back, so callers validate the result after this step.
std::uint32_t resolve(std::uint32_t t) {
    return t == 0 ? this_thread() : t;
}

void refuse_bad_record(const char* what, std::uint32_t t) {
    std::fprintf(stderr, "[jtn2k][thread] %s: 0x%08X is not a usable thread record — ignored\n", what, t);
}

// Body of every game host thread.
void thread_entry(std::uint8_t* rdram, std::uint32_t t, std::uint32_t entry, std::uint32_t argument,
                  UltraThreadContext* context) {
    std::fprintf(stderr, "[jtn][thread] id=%d entry=0x%08X pri=%d struct=0x%08X sp=0x%08X\n", thread_id(rdram, t),
                 entry, thread_priority(rdram, t), t, thread_sp(rdram, t));
    current_guest_thread = t;
    game_side = true;

    const ThreadCallbackTable& callbacks = thread_callbacks();
    const std::string name = callbacks.get_game_thread_name != nullptr
                                 ? callbacks.get_game_thread_name(t)
                                 : "Game Thread " + std::to_string(thread_id(rdram, t));
    set_native_thread_name(name.c_str());
    context->started.signal();

    // Termination can arrive before the first start. It is caught here because an exception
    // leaving a host thread's body ends the process, and because the cleanup below must still run.
    try {
        wait_for_resumed(rdram, context);
    } catch (const thread_terminated&) {
    }
    // A thread destroyed before it ever ran wakes here with the context word already 0, and a
    // reused record holds another context. In both cases the guest entry is skipped.
    if (!exit_requested() && thread_context_field(rdram, t) == context_bits(context)) {
        try {
            if (ThreadEntryRunner runner = entry_runner.load()) {
                runner(rdram, entry, thread_sp(rdram, t), argument);
            } else {
                std::fprintf(stderr, "[jtn2k][thread] no thread entry runner installed; id=%d ends\n",
                             thread_id(rdram, t));
            }
        } catch (const thread_terminated&) {
        }
    }

    // The lookup comes before the registry entry is removed, and its result decides who owns the
    // record. If another thread destroyed this one, the context no longer matches: the record is
    // left alone and no next thread is started, since this thread does not hold the turn.
    UltraThreadContext* looked_up = lookup_thread_context(rdram, t);
    registry_remove_if(t, context);
    if (looked_up == context) {
        set_thread_context_field(rdram, t, 0);
        // Exactly one thread runs again, unless the runtime is going down.
        if (!exit_requested()) {
            run_next_thread(rdram);
        }
    }
    detail::untrack_live_context(context);
    // Last use of the context here. It holds this thread's own std::thread handle, which a thread
    // cannot join itself.
    detail::queue_for_cleanup(context);
}

} // namespace

void bind_host_thread(std::uint32_t t) {
    current_guest_thread = t;
}

void mark_game_side_thread() {
    game_side = true;
}

// Undoes both mark_game_side_thread and bind_host_thread.
void unmark_game_side_thread() {
    game_side = false;
    current_guest_thread = 0;
}

void set_thread_entry_runner(ThreadEntryRunner runner) {
    entry_runner.store(runner);
}

void create_thread(std::uint8_t* rdram, std::uint32_t t, std::int32_t id, std::uint32_t entry, std::uint32_t argument,
                   std::uint32_t stack_top, std::int32_t priority) {
    if (!thread_record_valid(t)) {
        refuse_bad_record("osCreateThread", t);
        return;
    }
    // Reuse is reported but goes ahead. The new context replaces the old one in the record, so the
    // old host thread's comparison in thread_entry fails.
    if (thread_context_field(rdram, t) != 0) {
        std::fprintf(stderr,
                     "[jtn2k][thread] osCreateThread REUSING struct 0x%08X (old id=%d, ctx alive) for new id=%d "
                     "entry=0x%08X\n",
                     t, thread_id(rdram, t), id, entry);
    }
    // The record is filled before the host thread exists, because thread_entry reads the id,
    // priority and stack pointer from it.
    set_thread_next(rdram, t, 0);
    set_thread_queue_word(rdram, t, 0);
    set_thread_priority_word(rdram, t, priority);
    set_thread_id(rdram, t, id);
    set_thread_state(rdram, t, 0);
    set_thread_sp(rdram, t, stack_top - 16);

    auto* context = new UltraThreadContext();
    detail::note_context_allocated();
    set_thread_context_field(rdram, t, context_bits(context));
    registry_set(t, ThreadRegistryEntry{context, priority, id});
    detail::track_live_context(context);
    {
        // The new thread may already be running before the assignment to host completes, so the
        // handle is written under its mutex.
        std::lock_guard lock(context->host_mutex);
        context->host = std::thread(thread_entry, rdram, t, entry, argument, context);
    }
    // Returns only once the new thread has bound its guest record and set its name; the guest
    // entry itself waits for a resume.
    context->started.wait();
}

void start_thread(std::uint8_t* rdram, std::uint32_t t) {
    if (!thread_record_valid(t)) {
        refuse_bad_record("osStartThread", t);
        return;
    }
    // A guest caller queues the thread and gives way only to a higher priority. A host caller has
    // no turn to give up, so it resumes the context directly.
    if (this_thread() != 0) {
        enqueue_runnable_thread(rdram, t);
        yield_to_higher_priority(rdram);
        return;
    }
    if (UltraThreadContext* context = lookup_thread_context(rdram, t)) {
        set_thread_state(rdram, t, 1);
        context->resume.signal();
    } else {
        std::fprintf(stderr, "[jtn2k][thread] resume of destroyed thread id=%d — skipped\n", thread_id(rdram, t));
    }
}

void destroy_thread(std::uint8_t* rdram, std::uint32_t t) {
    const std::uint32_t self = this_thread();
    t = resolve(t);
    if (!thread_record_valid(t)) {
        refuse_bad_record("osDestroyThread", t);
        return;
    }
    std::fprintf(stderr, "[jtn2k][thread] osDestroyThread target=0x%08X id=%d state=%d ctx=%s (self=0x%08X)\n", t,
                 thread_id(rdram, t), thread_state(rdram, t), thread_context_field(rdram, t) != 0 ? "live" : "null",
                 self);
    // Destroying oneself unwinds the guest code up to thread_entry, which does the detaching;
    // nothing below runs in that case.
    if (t == self) {
        throw thread_terminated();
    }
    if (thread_state(rdram, t) != 0) {
        thread_queue_remove(rdram, thread_queue_word(rdram, t), t);
    }
    UltraThreadContext* context = lookup_thread_context(rdram, t);
    registry_remove_if(t, context);
    if (context != nullptr) {
        // The word is cleared before the signal, so that the woken thread finds the mismatch and
        // does not enter guest code. Its own host thread then queues the context for cleanup.
        set_thread_context_field(rdram, t, 0);
        context->resume.signal();
    }
}

void set_thread_priority(std::uint8_t* rdram, std::uint32_t t, std::int32_t priority) {
    const std::uint32_t self = this_thread();
    t = resolve(t);
    if (!thread_record_valid(t)) {
        refuse_bad_record("osSetThreadPri", t);
        return;
    }
    if (thread_priority(rdram, t) == priority) {
        return;
    }
    set_thread_priority_word(rdram, t, priority);
    registry_set_priority(t, priority);
    // A queued thread is taken out and inserted again so that its place follows the new priority,
    // which is already written. It goes back only if the removal found it, so a thread that was
    // not in the queue is not added.
    if (t != self && thread_state(rdram, t) != 0) {
        const std::uint32_t q = thread_queue_word(rdram, t);
        if (q != 0 && thread_queue_remove(rdram, q, t)) {
            thread_queue_insert(rdram, q, t);
        }
    }
    // Lowering the caller or raising another thread can leave the caller outranked, so it yields
    // here. An unchanged priority returned earlier without yielding.
    yield_to_higher_priority(rdram);
}

std::int32_t get_thread_priority(std::uint8_t* rdram, std::uint32_t t) {
    t = resolve(t);
    return thread_record_valid(t) ? thread_priority(rdram, t) : 0;
}

void set_native_thread_name(const char* name) {
    platform::set_current_thread_name(name != nullptr ? name : "");
}

void set_native_thread_priority(unsigned level) {
    if (level >= 5) {
        throw std::runtime_error("Invalid thread priority!");
    }
}

} // namespace guestos
