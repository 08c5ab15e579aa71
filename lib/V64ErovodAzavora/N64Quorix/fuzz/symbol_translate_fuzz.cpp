// Bounded fuzz run: mutated symbol files and binaries go through the reader and, when they
// parse, through the translator and the live generator (the code is generated, not run).
// Deterministic: a fixed seed, so a failure reproduces. Usage: n64quorix_fuzz [iterations]
#include "n64quorix/code_context.h"
#include "n64quorix/live_generator.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace N64Quorix;

namespace {

void put(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A valid seed: one section with two functions, a local call, an import and an event.
std::vector<std::uint8_t> seed_symbols() {
    std::vector<std::uint8_t> b = {'N', '6', '4', 'Q', 'S', 'Y', 'M', 'S'};
    for (std::uint32_t v : {1u, 1u, 1u, 1u, 0u, 0u, 1u, 0u, 1u, 0u, 8u})
        put(b, v);
    for (char c : std::string("depevnt0"))
        b.push_back(static_cast<std::uint8_t>(c));
    for (std::uint32_t v : {0u, 0u, 0x80400000u, 64u, 0u, 2u, 3u})
        put(b, v);
    for (std::uint32_t v : {0u, 32u, 32u, 32u})
        put(b, v);
    for (std::uint32_t v : {8u, 4u, 32u, 0x80000000u, 16u, 4u, 0u, 0xFFFFFFFEu, 24u, 4u, 0u, 0xFFFFFFFDu})
        put(b, v);
    for (std::uint32_t v : {0u, 0u, 3u})
        put(b, v); // dependency "dep"
    for (std::uint32_t v : {3u, 2u, 0u})
        put(b, v); // import "ev"
    for (std::uint32_t v : {0u, 3u, 4u})
        put(b, v); // export "depe" of function 0
    for (std::uint32_t v : {4u, 4u})
        put(b, v); // event "vnt0"
    return b;
}

std::vector<std::uint8_t> seed_binary() {
    const std::uint32_t words[16] = {0x27BDFFE8, 0xAFBF0014, 0x0C100008, 0x24050005, 0x0C000000, 0x00000000,
                                     0x0C000000, 0x00000000, 0x00851021, 0x8FBF0014, 0x03E00008, 0x27BD0018,
                                     0x10800002, 0x00000000, 0x03E00008, 0x00000000};
    std::vector<std::uint8_t> b;
    for (std::uint32_t w : words) {
        for (int k = 3; k >= 0; --k)
            b.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    }
    return b;
}

void mutate(std::vector<std::uint8_t>& b, std::mt19937& rng) {
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        switch (rng() % 6) {
        case 0:
            if (!b.empty())
                b[rng() % b.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
        case 1:
            if (!b.empty())
                b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
            break;
        case 2:
            if (b.size() >= 4) { // an interesting word
                static const std::uint32_t words[] = {0,           1,           0xFFFFFFFFu, 0x80000000u,
                                                      0x7FFFFFFFu, 4,           16,          0xFFFFFFFDu,
                                                      0xFFFFFFFEu, 0x0C100000u, 0x03E00008u, 0x10000000u};
                const std::size_t at = rng() % (b.size() - 3);
                const std::uint32_t w = words[rng() % (sizeof(words) / sizeof(words[0]))];
                for (int k = 0; k < 4; ++k)
                    b[at + k] = static_cast<std::uint8_t>(w >> (8 * k));
            }
            break;
        case 3: b.resize(rng() % (b.size() + 1)); break;
        case 4: b.push_back(static_cast<std::uint8_t>(rng())); break;
        default:
            if (b.size() >= 4) { // a random MIPS word
                const std::size_t at = (rng() % (b.size() / 4)) * 4;
                const std::uint32_t w = static_cast<std::uint32_t>(rng());
                for (int k = 0; k < 4; ++k)
                    b[at + k] = static_cast<std::uint8_t>(w >> (8 * k));
            }
            break;
        }
    }
}

void ignore_hook(std::uint8_t*, GuestContext*, std::uint64_t) {}
void ignore_event(std::uint8_t*, GuestContext*, std::uint32_t) {}
NativeFunction no_function(std::uint32_t) {
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    const std::unordered_map<std::uint32_t, std::uint16_t> vrom = {{0x1000u, 0}, {0x2000u, 1}};
    std::int32_t sections[64] = {};
    LiveGeneratorInputs inputs;
    inputs.trigger_event = &ignore_event;
    inputs.run_hook = &ignore_hook;
    inputs.get_function = &no_function;
    inputs.idle_routine = [](std::uint8_t*) {};
    inputs.local_section_addresses = sections;
    inputs.reference_section_addresses = sections;

    std::mt19937 rng(12345);
    const std::vector<std::uint8_t> syms0 = seed_symbols();
    const std::vector<std::uint8_t> bin0 = seed_binary();
    // The reader and translator explain every refusal; keep the run's output to its summary.
    std::fflush(nullptr);
    const int saved_stderr = dup(2);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    long parsed = 0;
    long generated = 0;
    for (long it = 0; it < iterations; ++it) {
        std::vector<std::uint8_t> syms = syms0;
        std::vector<std::uint8_t> bin = bin0;
        if (rng() % 2 == 0)
            mutate(syms, rng);
        if (rng() % 2 == 0 || it % 7 == 0)
            mutate(bin, rng);
        CodeContext ctx;
        if (parse_mod_symbols(syms, bin, vrom, ctx) != 0) {
            continue;
        }
        ++parsed;
        if (ctx.sections.size() > 64) {
            continue;
        }
        ctx.code_bytes = bin;
        LiveGenerator gen(ctx.functions.size(), inputs);
        for (std::size_t f = 0; f < ctx.functions.size(); ++f) {
            std::ostringstream text;
            if (!translate_function_live(gen, ctx, f, text, StaticFunctionLists(ctx.sections.size()), true)) {
                break;
            }
        }
        if (gen.finish().good) {
            ++generated;
        }
    }
    std::fflush(nullptr);
    dup2(saved_stderr, 2);
    std::fprintf(stderr, "n64quorix_fuzz: %ld runs, %ld parsed, %ld generated\n", iterations, parsed, generated);
    return parsed > 0 ? 0 : 1;
}
