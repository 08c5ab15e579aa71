// Write watches in the x86-64 debug registers of each armed thread: the thread is suspended while
// a free register of its four is set (a helper thread does it when the caller arms itself), and a
// vectored exception handler reports the single-step exception that follows a watched write.
#include "platform/write_watch.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// The armed watches, read by the exception handler without locks: a slot is taken by setting
// its key to `taking`, filled, then published with its key (thread id x 4 + register + 1).
constexpr int max_watches = 256;
constexpr std::uint64_t free_slot = 0;
constexpr std::uint64_t taking = ~0ull;
struct Slot {
    std::atomic<std::uint64_t> key{free_slot};
    std::atomic<const volatile void*> word{nullptr};
};
Slot slots[max_watches];

std::atomic<WriteWatchHandler> hit_handler{nullptr};
std::once_flag handler_added;

std::uint64_t key_of(DWORD thread_id, int slot) {
    return static_cast<std::uint64_t>(thread_id) * 4 + static_cast<std::uint64_t>(slot) + 1;
}

const volatile void* watched_word(DWORD thread_id, int reg) {
    const std::uint64_t key = key_of(thread_id, reg);
    for (const Slot& slot : slots) {
        if (slot.key.load() == key) {
            return slot.word.load();
        }
    }
    return nullptr;
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_SINGLE_STEP) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    CONTEXT* context = exception->ContextRecord;
    const DWORD thread = GetCurrentThreadId();
    bool ours = false;
    for (int reg = 0; reg < 4; ++reg) {
        if ((context->Dr6 & (1ull << reg)) == 0) {
            continue;
        }
        if (const volatile void* word = watched_word(thread, reg)) {
            ours = true;
            if (const WriteWatchHandler handler = hit_handler.load()) {
                handler(WriteWatchHit{word, static_cast<std::uintptr_t>(context->Rip)});
            }
        }
    }
    if (!ours) {
        return EXCEPTION_CONTINUE_SEARCH; // a debugger's step or breakpoint
    }
    context->Dr6 = 0;
    return EXCEPTION_CONTINUE_EXECUTION;
}

void add_exception_handler() {
    std::call_once(handler_added, [] { AddVectoredExceptionHandler(1, on_exception); });
}

std::string error_text(const char* call, DWORD error) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed with error %lu", call, error);
    return text;
}

// Runs `edit` on the debug registers of thread `thread_id` while it is suspended, and stores the
// result. `edit` returns false to leave them as they were. The caller's own thread is edited from
// a helper thread, as a thread cannot set its own registers. Returns the failing call's error
// (ERROR_SUCCESS when none) and its name in `call`.
template <typename Edit> DWORD edit_debug_registers(DWORD thread_id, Edit edit, const char*& call) {
    auto work = [&]() -> DWORD {
        HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_SUSPEND_RESUME, FALSE, thread_id);
        if (thread == nullptr) {
            call = "OpenThread";
            return GetLastError();
        }
        DWORD result = ERROR_SUCCESS;
        if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
            call = "SuspendThread";
            result = GetLastError();
            CloseHandle(thread);
            return result;
        }
        CONTEXT context{};
        context.ContextFlags = CONTEXT_DEBUG_REGISTERS;
        if (GetThreadContext(thread, &context) == 0) {
            call = "GetThreadContext";
            result = GetLastError();
        } else if (edit(context)) {
            context.ContextFlags = CONTEXT_DEBUG_REGISTERS;
            if (SetThreadContext(thread, &context) == 0) {
                call = "SetThreadContext";
                result = GetLastError();
            }
        }
        ResumeThread(thread);
        CloseHandle(thread);
        return result;
    };
    if (thread_id != GetCurrentThreadId()) {
        return work();
    }
    DWORD result = ERROR_SUCCESS;
    std::thread helper([&] { result = work(); });
    helper.join();
    return result;
}

DWORD64& address_register(CONTEXT& context, int reg) {
    switch (reg) {
    case 0: return context.Dr0;
    case 1: return context.Dr1;
    case 2: return context.Dr2;
    default: return context.Dr3;
    }
}

} // namespace

void set_write_watch_handler(WriteWatchHandler handler) {
    add_exception_handler();
    hit_handler.store(handler);
}

WriteWatchStatus WriteWatch::arm(const volatile void* word, std::uint32_t thread_id, std::string& reason) {
    close();
    add_exception_handler();
    Slot* slot = nullptr;
    for (Slot& candidate : slots) {
        std::uint64_t expected = free_slot;
        if (candidate.key.compare_exchange_strong(expected, taking)) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) {
        reason = "too many write watches";
        return WriteWatchStatus::TryLater;
    }
    slot->word.store(word);
    int chosen = -1;
    const char* call = "";
    const DWORD error = edit_debug_registers(
        thread_id,
        [&](CONTEXT& context) {
            for (int reg = 0; reg < 4; ++reg) {
                if ((context.Dr7 & (3ull << (2 * reg))) == 0) {
                    chosen = reg;
                    break;
                }
            }
            if (chosen < 0) {
                return false;
            }
            // Published before the register is set, so that the first hit finds its watch.
            slot->key.store(key_of(thread_id, chosen));
            address_register(context, chosen) = reinterpret_cast<DWORD64>(word);
            // Locally enabled; condition 01 (data writes), length 11 (four bytes).
            const int field = 16 + 4 * chosen;
            context.Dr7 &= ~(0xFull << field);
            context.Dr7 |= (0xDull << field) | (1ull << (2 * chosen));
            return true;
        },
        call);
    if (error != ERROR_SUCCESS || chosen < 0) {
        slot->word.store(nullptr);
        slot->key.store(free_slot);
        if (error == ERROR_SUCCESS) {
            reason = "all four debug registers of the thread are in use";
            return WriteWatchStatus::TryLater;
        }
        reason = error_text(call, error);
        if (error == ERROR_INVALID_PARAMETER && std::string(call) == "OpenThread") {
            return WriteWatchStatus::TryLater; // no such thread any more
        }
        return WriteWatchStatus::Refused;
    }
    handle_ = chosen;
    thread_id_ = thread_id;
    return WriteWatchStatus::Armed;
}

void WriteWatch::close() {
    if (handle_ < 0) {
        return;
    }
    const int reg = static_cast<int>(handle_);
    const char* call = "";
    // A thread that ended has no registers left to clear.
    edit_debug_registers(
        thread_id_,
        [&](CONTEXT& context) {
            context.Dr7 &= ~((3ull << (2 * reg)) | (0xFull << (16 + 4 * reg)));
            address_register(context, reg) = 0;
            return true;
        },
        call);
    const std::uint64_t key = key_of(thread_id_, reg);
    for (Slot& slot : slots) {
        if (slot.key.load() == key) {
            slot.word.store(nullptr);
            slot.key.store(free_slot);
            break;
        }
    }
    handle_ = -1;
    thread_id_ = 0;
}

} // namespace platform
