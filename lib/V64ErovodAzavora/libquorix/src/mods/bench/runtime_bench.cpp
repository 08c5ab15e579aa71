// Benchmark of the mod runtime services: run_hook with one empty callback beside a direct call
// of that callback, and "quorix_alloc"/"quorix_free" beside malloc/free of the same sizes.
// Prints both ratios, the hook's with its target. Run by hand: bin/quorix_mods_bench.
#include "quorix/mods/heap.h"
#include "quorix/mods/mod_hooks.h"

#include "quorix_testing/guest_memory_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void empty_callback(std::uint8_t*, GuestContext* ctx) {
    asm volatile("" : : "r"(ctx) : "memory");
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    std::uint8_t* rdram = quorix_testing::test_rdram();
    GuestContext ctx;
    init_guest_context(&ctx);

    // Alternating batches of each, so that a change of the machine's load touches both alike;
    // the medians of the batches are compared.
    constexpr int batches = 51;
    constexpr int calls = 100'000; // per batch
    quorix::mods::resize_hook_slots(1);
    quorix::mods::add_hook_callback(0, 0, &empty_callback);
    NativeFunction volatile direct_target = &empty_callback;
    std::vector<double> direct_batches, hooked_batches;
    for (int b = 0; b < batches; ++b) {
        auto start = Clock::now();
        for (int i = 0; i < calls; ++i) {
            direct_target(rdram, &ctx);
        }
        direct_batches.push_back(seconds_since(start));
        start = Clock::now();
        for (int i = 0; i < calls; ++i) {
            run_hook(rdram, &ctx, 0);
        }
        hooked_batches.push_back(seconds_since(start));
    }
    const double direct = median(direct_batches);
    const double hooked = median(hooked_batches);
    const double hook_ratio = hooked / direct;
    std::printf("run_hook: %.1f ns per call, direct call %.1f ns: ratio %.1f (target at most 10): %s\n",
                hooked / calls * 1e9, direct / calls * 1e9, hook_ratio, hook_ratio <= 10.0 ? "met" : "missed");

    // The same sequence of sizes and frees for both allocators, with up to 512 live blocks.
    quorix::init_mod_heap(rdram, 0x81000000u);
    std::mt19937 random(99);
    constexpr int rounds = 2'000'000;
    std::vector<std::uint32_t> sizes(rounds);
    std::vector<std::uint32_t> victims(rounds);
    for (int i = 0; i < rounds; ++i) {
        sizes[i] = 8 + random() % 1024;
        victims[i] = random() % 512;
    }
    std::vector<std::uint32_t> guest_blocks(512, 0);
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::uint32_t& slot = guest_blocks[victims[i]];
        if (slot != 0) {
            ctx.r4 = static_cast<std::int32_t>(slot);
            quorix_free(rdram, &ctx);
        }
        ctx.r4 = sizes[i];
        quorix_alloc(rdram, &ctx);
        slot = static_cast<std::uint32_t>(ctx.r2);
    }
    const double heap = seconds_since(start);
    std::vector<void*> host_blocks(512, nullptr);
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        void*& slot = host_blocks[victims[i]];
        std::free(slot);
        slot = std::malloc(sizes[i]);
        asm volatile("" : : "r"(slot) : "memory");
    }
    const double host = seconds_since(start);
    for (void* p : host_blocks) {
        std::free(p);
    }
    std::printf("quorix_alloc/quorix_free: %.1f ns per pair, malloc/free %.1f ns: ratio %.2f\n", heap / rounds * 1e9,
                host / rounds * 1e9, heap / host);
    return 0;
}
