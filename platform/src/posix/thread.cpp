// POSIX thread naming, identity and per-thread signal stacks. The process's threads are listed
// from /proc.
#include "platform/thread.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// Room for the crash reporter: formatting, the stack walk and symbol lookup.
constexpr std::size_t signal_stack_bytes = 64 * 1024;

// The calling thread's own signal stack, with a no-access page below it so that a reporter that
// overran it faults instead of writing over other memory.
struct ThreadSignalStack {
    void* mapping = nullptr;
    std::size_t mapping_bytes = 0;

    ThreadSignalStack() = default;
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;
    ~ThreadSignalStack() {
        if (mapping == nullptr) {
            return;
        }
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(mapping, mapping_bytes);
    }
};

thread_local ThreadSignalStack thread_signal_stack;

} // namespace

bool install_thread_signal_stack() {
    if (thread_signal_stack.mapping != nullptr) {
        return true;
    }
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
        return true; // set up by the thread's owner already
    }
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = signal_stack_bytes + page;
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
        return false;
    }
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = signal_stack_bytes;
    if (mprotect(mapping, page, PROT_NONE) != 0 || sigaltstack(&stack, nullptr) != 0) {
        munmap(mapping, bytes);
        return false;
    }
    thread_signal_stack.mapping = mapping;
    thread_signal_stack.mapping_bytes = bytes;
    return true;
}

bool set_current_thread_name(std::string_view name) {
    const std::string cut = truncate_thread_name(name);
    return pthread_setname_np(pthread_self(), cut.c_str()) == 0;
}

std::string current_thread_name() {
    char buffer[64] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) != 0) {
        return {};
    }
    return buffer;
}

bool set_current_thread_priority(int level) {
    // The level becomes the thread's nice value; lower nice values run first.
    static constexpr int nice_for_level[] = {19, 10, 5, 0, -5, -10, -15};
    const int clamped = level < -3 ? -3 : (level > 3 ? 3 : level);
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, tid, nice_for_level[clamped + 3]) == 0;
}

std::uint32_t current_thread_id() {
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

std::vector<std::uint32_t> process_thread_ids() {
    std::vector<std::uint32_t> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                ids.push_back(static_cast<std::uint32_t>(std::strtoul(entry->d_name, nullptr, 10)));
            }
        }
        closedir(dir);
    }
    return ids;
}

} // namespace platform
