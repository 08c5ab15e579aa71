// POSIX thread naming and identity.
#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

std::string truncate_thread_name(std::string_view name) {
    if (name.size() <= max_thread_name_bytes) {
        return std::string(name);
    }
    std::size_t cut = max_thread_name_bytes;
    // Step back over UTF-8 continuation bytes so the cut falls between characters.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(name.substr(0, cut));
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

} // namespace platform
