// Diagnostics of the thread layer: the memory watch over two blocks of the game's memory and
// the dump of a thread record.
#include "thread_internal.h"

#include "guestos/guest_memory.h"
#include "platform/switches.h"
#include "switches.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace guestos::detail {
namespace {

// Compares guest memory with copies taken at an earlier call and prints words that differ, with
// the calling guest thread and a tag. The first call only fills the copies. The thread printed is
// the one that noticed a change and need not be the one that wrote it. One mutex covers the copies
// and their flags.
constexpr std::uint32_t block_a = 0x800807C0u;
constexpr std::uint32_t block_b = 0x80083900u;
constexpr int block_words = 40;
// This address lies inside block_a, at 0x800807F0 - 0x800807C0 = 0x30, which is word 12. When this
// thread calls, block a is copied afresh without a print.
constexpr std::uint32_t quiet_record = 0x800807F0u;

struct Watch {
    std::mutex mutex;
    bool have_a = false;
    bool have_b = false;
    std::array<std::uint32_t, block_words> a{};
    std::array<std::uint32_t, block_words> b{};
};

// Never freed, so a thread still calling during process exit finds a live mutex.
Watch& watch() {
    static Watch* w = new Watch();
    return *w;
}

void snapshot(const std::uint8_t* rdram, std::uint32_t base, std::array<std::uint32_t, block_words>& out) {
    for (int i = 0; i < block_words; ++i) {
        out[i] = load_u32(rdram, sign_extend_addr(base + 4u * i));
    }
}

} // namespace

std::int32_t id_for_message(const std::uint8_t* rdram, std::uint32_t t) {
    return thread_record_valid(t) ? thread_id(rdram, t) : -1;
}

const bool memory_watch_enabled = platform::switch_set(switches::memory_watch);

void memory_watch_compare(const std::uint8_t* rdram, const char* tag) {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    const std::uint32_t self = this_thread();
    const std::int32_t self_id = thread_record_valid(self) ? thread_id(rdram, self) : -1;
    if (!w.have_a) {
        snapshot(rdram, block_a, w.a);
        w.have_a = true;
    } else if (self == quiet_record) {
        snapshot(rdram, block_a, w.a);
    } else {
        // At most 8 changed words are printed per call, yet the copy is then refreshed whole: with
        // 10 changes, the last two go unreported.
        int printed = 0;
        for (int i = 0; i < block_words && printed < 8; ++i) {
            const std::uint32_t addr = block_a + 4u * i;
            const std::uint32_t now = load_u32(rdram, sign_extend_addr(addr));
            if (now != w.a[i]) {
                std::fprintf(stderr, "[jtn2k][spray] 0x%08X: %08X -> %08X (by struct=0x%08X id=%d at %s)\n", addr,
                             w.a[i], now, self, self_id, tag);
                ++printed;
            }
        }
        if (printed > 0) {
            snapshot(rdram, block_a, w.a);
        }
    }
    if (!w.have_b) {
        snapshot(rdram, block_b, w.b);
        w.have_b = true;
        return;
    }
    for (int i = 0; i < block_words; ++i) {
        const std::uint32_t addr = block_b + 4u * i;
        const std::uint32_t now = load_u32(rdram, sign_extend_addr(addr));
        // Only a change to or from 1 is printed: 0 to 1 is, 2 to 3 is not, though the copy below
        // still takes it up.
        if (now != w.b[i] && (now == 1 || w.b[i] == 1)) {
            std::fprintf(stderr, "[jtn2k][frame] 0x%08X: %08X -> %08X (by struct=0x%08X id=%d at %s)\n", addr, w.b[i],
                         now, self, self_id, tag);
        }
    }
    snapshot(rdram, block_b, w.b);
}

void dump_thread_record(const std::uint8_t* rdram, std::uint32_t t) {
    std::fprintf(stderr, "[jtn2k][thread] struct @0x%08X:", t);
    // A record that fails the check gets its address and a line end, but none of its 16 words are
    // read.
    if (thread_record_valid(t) && guest_range_ok(sign_extend_addr(t), 64)) {
        for (int i = 0; i < 16; ++i) {
            std::fprintf(stderr, " %08X", load_u32(rdram, sign_extend_addr(t + 4u * i)));
        }
    }
    std::fprintf(stderr, "\n");
}

} // namespace guestos::detail
