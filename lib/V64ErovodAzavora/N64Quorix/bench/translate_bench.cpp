// Benchmark: translation speed of a synthetic mod of 2,000 functions built from a mix of
// table instructions, and a translated arithmetic loop beside the same loop in C++.
#include "n64quorix/code_context.h"
#include "n64quorix/live_generator.h"

#include "quorix_testing/guest_memory_fixture.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>

using namespace N64Quorix;
using Clock = std::chrono::steady_clock;

namespace {

std::uint32_t rtype(std::uint32_t rs, std::uint32_t rt, std::uint32_t rd, std::uint32_t sa, std::uint32_t f) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | f;
}
std::uint32_t itype(std::uint32_t op, std::uint32_t rs, std::uint32_t rt, std::uint32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}

void add_function(CodeContext& ctx, std::uint32_t vram, const std::vector<std::uint32_t>& words) {
    CodeFunction fn;
    fn.vram = vram;
    fn.file_offset = vram - 0x80400000u;
    fn.name = "bench_" + std::to_string(ctx.functions.size());
    for (std::uint32_t w : words)
        fn.words.push_back(__builtin_bswap32(w));
    ctx.functions_by_vram[vram].push_back(ctx.functions.size());
    ctx.functions.push_back(std::move(fn));
}

NativeFunction no_function(std::uint32_t) {
    return nullptr;
}

std::int64_t native_loop(std::int64_t n) {
    std::int32_t acc = 0;
    for (std::int32_t i = static_cast<std::int32_t>(n); i != 0; --i) {
        acc = static_cast<std::int32_t>(static_cast<std::uint32_t>(acc) * 3u + static_cast<std::uint32_t>(i));
        acc ^= i << 2;
    }
    return acc;
}

} // namespace

int main() {
    CodeContext ctx;
    ctx.sections.emplace_back();
    ctx.sections[0].vram = 0x80400000u;
    ctx.sections[0].relocatable = true;
    std::mt19937 rng(7);
    const std::uint32_t mix[] = {
        rtype(4, 5, 2, 0, 33),   itype(9, 4, 2, 7),     rtype(0, 4, 2, 3, 0),
        rtype(4, 5, 2, 0, 42),   itype(35, 29, 8, 16),  itype(43, 29, 8, 20),
        rtype(4, 5, 0, 0, 24),   rtype(0, 0, 3, 0, 18), (17u << 26) | (16u << 21) | (4u << 16) | (2u << 11) | (6u << 6),
        itype(15, 0, 9, 0x8040), itype(13, 9, 9, 0x10), rtype(4, 5, 2, 0, 39)};
    std::uint32_t vram = 0x80400000u;
    std::size_t instructions = 0;
    for (int f = 0; f < 2000; ++f) {
        std::vector<std::uint32_t> words;
        const int n = 20 + static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k)
            words.push_back(mix[rng() % (sizeof(mix) / sizeof(mix[0]))]);
        words.push_back(itype(4, 2, 3, 1)); // beq v0, v1, +1
        words.push_back(0);
        words.push_back(0x03E00008);
        words.push_back(0);
        instructions += words.size();
        add_function(ctx, vram, words);
        vram += static_cast<std::uint32_t>(4 * words.size());
    }
    // The loop: a0 iterations of acc = acc * 3 + i; acc ^= i << 2.
    const std::uint32_t loop_vram = vram;
    add_function(ctx, loop_vram,
                 {rtype(0, 0, 2, 0, 33), rtype(2, 0, 0, 0, 0) /* nop */, rtype(0, 2, 8, 1, 0) /* sll t0, v0, 1 */,
                  rtype(8, 2, 8, 0, 33) /* t0 += v0 */, rtype(8, 4, 2, 0, 33) /* v0 = t0 + a0 */,
                  rtype(0, 4, 9, 2, 0) /* sll t1, a0, 2 */, rtype(2, 9, 2, 0, 38) /* v0 ^= t1 */,
                  itype(9, 4, 4, 0xFFFF) /* a0 -= 1 */, itype(5, 4, 0, 0xFFF9) /* bne a0, zero, loop */, 0, 0x03E00008,
                  0});
    ctx.sections[0].size = vram + 48 - 0x80400000u;

    std::int32_t sections[1] = {static_cast<std::int32_t>(0x80400000u)};
    LiveGeneratorInputs inputs;
    inputs.get_function = &no_function;
    inputs.local_section_addresses = sections;

    const auto t0 = Clock::now();
    LiveGenerator gen(ctx.functions.size(), inputs);
    StaticFunctionLists statics(1);
    for (std::size_t f = 0; f < ctx.functions.size(); ++f) {
        std::ostringstream text;
        if (!translate_function_live(gen, ctx, f, text, statics, true)) {
            std::fprintf(stderr, "translation of function %zu failed\n", f);
            return 1;
        }
    }
    LiveGeneratorOutput out = gen.finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!out.good) {
        std::fprintf(stderr, "finishing failed\n");
        return 1;
    }
    std::printf("translated %zu MIPS instructions in %.3f s: %.0f instructions/s (%zu bytes of code)\n", instructions,
                seconds, instructions / seconds, out.code_size);

    GuestContext guest{};
    init_guest_context(&guest);
    const std::int64_t n = 50'000'000;
    guest.r4 = n;
    const auto t1 = Clock::now();
    out.functions.back()(quorix_testing::test_rdram(), &guest);
    const double translated = std::chrono::duration<double>(Clock::now() - t1).count();
    const auto t2 = Clock::now();
    volatile std::int64_t native = native_loop(n);
    const double native_s = std::chrono::duration<double>(Clock::now() - t2).count();
    std::printf("loop of %lld iterations: translated %.3f s, native %.3f s (results %lld / %lld)\n",
                static_cast<long long>(n), translated, native_s, static_cast<long long>(guest.r2),
                static_cast<long long>(native));
    return 0;
}
