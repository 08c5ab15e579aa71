// The computer-match soak: headless matches of four computer participants (the shared
// ComputerMatch set-up: the real match flow, the computer's slot step with every bound command
// handler, the real action handlers), each set-up drawn from its seed and played for a number of
// frames, with the section-5 code compiled with AddressSanitizer and UBSan. After every frame the
// flow state, both meters, the related slot words and every command must stay in range.
//
//   tvn2_ai_match_soak [set-ups [first seed [frames]]]     (defaults 2, 1, 10000)
//
// Exits 1 at the first breach, naming the seed and the frame; a sanitizer fault ends it at once.
#include "tvn2_testing/computer_match.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

int main(int argc, char** argv) {
    const auto arg = [&](int i, unsigned long fallback) {
        return argc > i ? std::strtoul(argv[i], nullptr, 10) : fallback;
    };
    const unsigned long setups = arg(1, 2), first_seed = arg(2, 1), frames = arg(3, 10000);
    for (unsigned long seed = first_seed; seed < first_seed + setups; ++seed) {
        tvn2_testing::ComputerMatch match;
        match.start(static_cast<std::uint32_t>(seed));
        std::set<std::int32_t> commands;
        std::set<int> actions;
        for (unsigned long f = 1; f <= frames; ++f) {
            match.frame();
            for (std::uint32_t k = 0; k < 4; ++k) {
                commands.insert(match.command_of(k));
                actions.insert(match.action_of(k));
            }
            if (const std::string b = match.breach(); !b.empty()) {
                std::fprintf(stderr, "seed %lu, frame %lu: %s\n", seed, f, b.c_str());
                return 1;
            }
        }
        std::printf("seed %lu: %lu frames, %d matches shown to their result; %zu commands, actions", seed, frames,
                    match.matches_decided(), commands.size());
        for (const int a : actions) {
            std::printf(" %d", a);
        }
        std::printf("; on the stand-in:");
        for (const int a : tvn2_testing::stand_in_ids()) {
            std::printf(" %d", a);
        }
        std::printf("\n");
        match.finish();
    }
    return 0;
}
