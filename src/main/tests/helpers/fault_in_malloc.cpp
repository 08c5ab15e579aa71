// Preloaded into the program by its tests (LD_PRELOAD): once a handler for SIGSEGV is installed,
// the first allocation on the thread named by QUORIX_FAULT_IN_MALLOC_THREAD faults while it holds
// the allocator's lock, as a fault inside the allocator does. Every allocator entry takes that
// lock, so a crash reporter that allocates, frees or grows a buffer then waits on it for ever.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/prctl.h>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void __libc_free(void* p);

namespace {

pthread_mutex_t allocator_lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> fired{false};

bool should_fault() {
    if (fired.load(std::memory_order_relaxed)) {
        return false;
    }
    const char* wanted = std::getenv("QUORIX_FAULT_IN_MALLOC_THREAD");
    if (wanted == nullptr) {
        return false;
    }
    struct sigaction current {};
    if (sigaction(SIGSEGV, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) == 0) {
        return false;
    }
    char name[17] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    return std::strncmp(name, wanted, 15) == 0;
}

} // namespace

extern "C" void* malloc(std::size_t size) {
    pthread_mutex_lock(&allocator_lock);
    if (should_fault()) {
        fired.store(true);
        volatile int* volatile target = nullptr; // a volatile store the compiler must make
        *target = 1;
    }
    void* p = __libc_malloc(size);
    pthread_mutex_unlock(&allocator_lock);
    return p;
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    pthread_mutex_lock(&allocator_lock);
    void* p = __libc_calloc(count, size);
    pthread_mutex_unlock(&allocator_lock);
    return p;
}

extern "C" void* realloc(void* old, std::size_t size) {
    pthread_mutex_lock(&allocator_lock);
    void* p = __libc_realloc(old, size);
    pthread_mutex_unlock(&allocator_lock);
    return p;
}

extern "C" void free(void* p) {
    pthread_mutex_lock(&allocator_lock);
    __libc_free(p);
    pthread_mutex_unlock(&allocator_lock);
}
