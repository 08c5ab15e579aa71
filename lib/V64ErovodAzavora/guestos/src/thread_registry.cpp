// The thread registry: the authoritative host copy of each guest thread's context, priority
// and id, the repair of records the game overwrote, and the set of live host records.
#include "thread_internal.h"

#include "guestos/runtime_exit.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace guestos {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, ThreadRegistryEntry> entries;
    std::unordered_set<UltraThreadContext*> live;
};

// Moves on with every change of the registry's entries, under its mutex. A host thread keeps
// the entries it looked up with the generation they were read at, and uses them again while the
// generation stands: a guest thread switch then looks up both threads without taking the mutex,
// whose cache line would otherwise pass between the two cores on every switch. Outside the
// registry (constant-initialised) so that the check needs no initialisation guard.
std::atomic<std::uint64_t> generation{1};

// The entries this host thread looked up last, each with the generation it was read at.
struct CachedEntry {
    std::uint32_t t = 0;
    std::uint64_t generation = 0; // 0: empty
    bool found = false;
    ThreadRegistryEntry entry;
};
constexpr std::size_t cached_entries = 4;
thread_local std::array<CachedEntry, cached_entries> lookup_cache;
thread_local std::size_t next_cache_slot = 0;

// Called with the mutex held, after a change of `entries`.
void entries_changed(Registry&) {
    generation.fetch_add(1, std::memory_order_release);
}

void wake_live_threads();

// Never destroyed: host threads may still look themselves up while the process ends.
Registry& registry() {
    static Registry* r = [] {
        add_exit_waker(&wake_live_threads);
        return new Registry();
    }();
    return *r;
}

// Every live game host thread is resumed once so that it sees the exit and ends.
void wake_live_threads() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (UltraThreadContext* context : r.live) {
        context->resume.signal();
    }
}

std::uint64_t context_bits(UltraThreadContext* context) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(context));
}

} // namespace

void registry_set(std::uint32_t t, const ThreadRegistryEntry& entry) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries[t] = entry;
    entries_changed(r);
}

std::optional<ThreadRegistryEntry> registry_find(std::uint32_t t) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(t);
    if (it == r.entries.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool registry_remove_if(std::uint32_t t, UltraThreadContext* context) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(t);
    if (it == r.entries.end() || it->second.context != context) {
        return false;
    }
    r.entries.erase(it);
    entries_changed(r);
    return true;
}

void registry_set_priority(std::uint32_t t, std::int32_t priority) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(t);
    if (it != r.entries.end()) {
        it->second.priority = priority;
        entries_changed(r);
    }
}

namespace {

// A look-up this host thread has not cached at the current generation: reads the registry under
// its mutex and keeps the result in the next slot. Out of line, like the repair below, so that
// the cached path needs no saved registers.
[[gnu::noinline]] const CachedEntry& fetch_entry(std::uint32_t t) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    CachedEntry& c = lookup_cache[next_cache_slot];
    next_cache_slot = (next_cache_slot + 1) % cached_entries;
    auto it = r.entries.find(t);
    c.t = t;
    c.generation = generation.load(std::memory_order_relaxed);
    c.found = it != r.entries.end();
    c.entry = c.found ? it->second : ThreadRegistryEntry{};
    return c;
}

// Writes the registry's copy of the three fields back into a record the game overwrote.
[[gnu::noinline]] void repair_record(std::uint8_t* rdram, std::uint32_t t, const ThreadRegistryEntry& entry) {
    const std::uint64_t record_context = thread_context_field(rdram, t);
    std::fprintf(stderr,
                 "[jtn2k][thread] repaired clobbered TCB for struct 0x%08X (read id=%d pri=%d ctx=%p; "
                 "restoring id=%d pri=%d)\n",
                 t, thread_id(rdram, t), thread_priority(rdram, t),
                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(record_context)), entry.id, entry.priority);
    set_thread_context_field(rdram, t, context_bits(entry.context));
    set_thread_priority_word(rdram, t, entry.priority);
    set_thread_id(rdram, t, entry.id);
}

} // namespace

UltraThreadContext* lookup_thread_context(std::uint8_t* rdram, std::uint32_t t) {
    if (!thread_record_valid(t)) {
        return nullptr;
    }
    const CachedEntry* cached = nullptr;
    const std::uint64_t now = generation.load(std::memory_order_acquire);
    for (const CachedEntry& c : lookup_cache) {
        if (c.t == t && c.generation == now) {
            cached = &c;
            break;
        }
    }
    if (cached == nullptr) {
        cached = &fetch_entry(t);
    }
    if (!cached->found) {
        return nullptr;
    }
    const ThreadRegistryEntry& entry = cached->entry;
    if (thread_context_field(rdram, t) != context_bits(entry.context) || thread_priority(rdram, t) != entry.priority ||
        thread_id(rdram, t) != entry.id) {
        repair_record(rdram, t, entry);
    }
    return entry.context;
}

UltraThreadContext* check_thread_record(std::uint8_t* rdram, std::uint32_t t) {
    detail::memory_watch_check(rdram, "sched");
    return lookup_thread_context(rdram, t);
}

namespace detail {

void track_live_context(UltraThreadContext* context) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.live.insert(context);
}

void untrack_live_context(UltraThreadContext* context) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.live.erase(context);
}

} // namespace detail

void detail::reset_registry() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.clear();
    entries_changed(r);
}

} // namespace guestos
