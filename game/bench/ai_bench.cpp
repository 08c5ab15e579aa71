// The computer's decision for four computer slots over 10,000 frames of the real slot step:
// every command runs the idle handler, so each step perceives, reacts and decides. Slots 0 and 2
// are held in a long chain (partner rules engaged, close range, the mode-4 bit 0x1000 against an
// opponent in situation 15); slots 1 and 3, that opponent, stand in action 108. Prints the mean
// and worst time of a frame (the four slot steps) as a share of the 16.7 ms frame (the goal is
// below 1 %) after a second of warm-up, and the cold first frame apart.
//
// `tvn2_ai_bench match [set-ups]` times whole match frames instead: the computer-match soak's
// set-ups (seeds 1 .. set-ups, 4 when omitted) of four computer participants, 10,000 frames each,
// every frame of play the match flow with its four computer slot steps, their command handlers and
// the four action steps (the goal is below 2 % of the frame); the frames of the other flow states
// are printed apart.
#include "tvn2/game_functions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2_testing/computer_match.h"
#include "tvn2_testing/play_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;
using Clock = std::chrono::steady_clock;

constexpr int frames = 10000;
constexpr int warm_up_frames = 60;
constexpr double frame_ms = 1000.0 / 60.0;

class AiBench : public tvn2_testing::PlayFixture {
public:
    void TestBody() override {}

    void prepare() {
        SetUp();
        write_u8(ai::arena_byte, 4);
        const float xs[4] = {0.0f, 50.0f, 0.0f, 50.0f}, zs[4] = {0.0f, 0.0f, 100.0f, 100.0f};
        for (std::uint32_t k = 0; k < 4; ++k) {
            const bool deciding = (k & 1u) == 0;
            write_u8(slot(k) + sf::control, 0x05);
            write_u16(slot(k) + sf::action, deciding ? 1 : 108);
            write_u16(slot(k) + sf::state_flags, deciding ? 0x40 : 0x48);
            put_reference_point(k, xs[k], zs[k]);
            write_u32(ai::record(k) + af::skill, 500);
            write_u8(ai::record(k) + af::command_flags, 0x0C); // partner rules engaged
        }
    }

    void measure() {
        // The first frames touch the records' memory and the code for the first time (a page fault
        // costs tens of microseconds on a virtual machine): a second of play runs before the
        // measure, and the cold first frame is reported apart.
        const auto c0 = Clock::now();
        for (std::uint32_t k = 0; k < 4; ++k) {
            run(func_800FC1D4, {k});
        }
        const double cold = std::chrono::duration<double, std::milli>(Clock::now() - c0).count();
        for (int f = 1; f < warm_up_frames; ++f) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                run(func_800FC1D4, {k});
            }
        }
        fakes().clear_calls();
        std::printf("first (cold) frame %.4f ms (%.3f %% of a frame), then %d frames before the measure\n", cold,
                    100.0 * cold / frame_ms, warm_up_frames - 1);
        double total = 0.0, worst = 0.0;
        int worst_frame = 0;
        std::vector<double> times;
        times.reserve(frames);
        for (int f = 0; f < frames; ++f) {
            const auto t0 = Clock::now();
            for (std::uint32_t k = 0; k < 4; ++k) {
                run(func_800FC1D4, {k});
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            fakes().clear_calls(); // the test fakes' call log, outside the measure
            total += ms;
            if (ms > worst) {
                worst = ms;
                worst_frame = f;
            }
            times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        const double mean = total / frames;
        std::printf("ai decision, 4 computer slots, %d frames: mean %.4f ms (%.3f %% of a frame), worst %.4f ms "
                    "(%.3f %%, frame %d)\n",
                    frames, mean, 100.0 * mean / frame_ms, worst, 100.0 * worst / frame_ms, worst_frame);
        // On a shared machine the worst frame is mostly the scheduler's: the 99.9th percentile too.
        const double p999 = times[static_cast<std::size_t>(frames * 0.999)];
        std::printf("99.9th percentile %.4f ms (%.3f %%)\n", p999, 100.0 * p999 / frame_ms);
        std::printf("slot 0: situation bits 0x%04X, opponent code %d, command %d\n",
                    read_u16(ai::record(0) + af::reaction_flags),
                    static_cast<int>(read_u32(ai::record(0) + af::opponent_situation)),
                    static_cast<int>(read_u32(ai::record(0) + af::command)));
    }
};

// Whole match frames over the soak's set-ups: each set-up's first second is warm-up, then every
// frame is timed and counted under the flow state it began in. A frame of play (state 2) is the
// measured match frame; the states around it (the reset and placement, the opening, the decision,
// the result display) are printed apart. Prints the mean, the worst and the 99.9th percentile as
// shares of a frame.
// The calling thread's processor time in milliseconds: on a shared machine the wall-clock worst
// frame is mostly other processes' time slices, which this leaves out.
double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

void measure_matches(unsigned long setups) {
    std::vector<double> by_state[11];
    std::vector<double> play_cpu;
    double worst_cpu = 0.0;
    unsigned long worst_cpu_seed = 0;
    int worst_cpu_frame = 0;
    int decided = 0;
    double worst_play = 0.0;
    unsigned long worst_seed = 0;
    int worst_frame = 0;
    for (unsigned long seed = 1; seed <= setups; ++seed) {
        tvn2_testing::ComputerMatch match;
        match.start(static_cast<std::uint32_t>(seed));
        for (int f = 0; f < warm_up_frames; ++f) {
            match.frame();
        }
        for (int f = 0; f < frames; ++f) {
            const std::int32_t state = match.flow_state();
            const double c0 = thread_ms();
            const auto t0 = Clock::now();
            match.frame();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            const double cpu = thread_ms() - c0;
            tvn2_testing::TableFakes::instance().clear_calls(); // the fakes' call log, outside the measure
            if (state == 2) {
                play_cpu.push_back(cpu);
                if (cpu > worst_cpu) {
                    worst_cpu = cpu;
                    worst_cpu_seed = seed;
                    worst_cpu_frame = f;
                }
            }
            if (state >= 0 && state <= 10) {
                by_state[state].push_back(ms);
            }
            if (state == 2 && ms > worst_play) {
                worst_play = ms;
                worst_seed = seed;
                worst_frame = f;
            }
        }
        decided += match.matches_decided();
        match.finish();
    }
    const auto report = [](const char* what, std::vector<double>& times) {
        if (times.empty()) {
            return;
        }
        std::sort(times.begin(), times.end());
        double total = 0.0;
        for (const double t : times) {
            total += t;
        }
        const double mean = total / static_cast<double>(times.size());
        const double p999 = times[static_cast<std::size_t>(static_cast<double>(times.size() - 1) * 0.999)];
        std::printf("%s, %zu frames: mean %.4f ms (%.3f %% of a frame), 99.9th percentile %.4f ms (%.3f %%), worst "
                    "%.4f ms (%.3f %%)\n",
                    what, times.size(), mean, 100.0 * mean / frame_ms, p999, 100.0 * p999 / frame_ms, times.back(),
                    100.0 * times.back() / frame_ms);
    };
    std::printf("%lu set-ups x %d frames, %d matches to their result\n", setups, frames, decided);
    report("match frame of play (flow, 4 computer slot steps and command handlers, 4 action steps)", by_state[2]);
    report("  the same frames in the thread's processor time", play_cpu);
    std::printf("  worst play frame: set-up %lu, frame %d; in processor time: set-up %lu, frame %d\n", worst_seed,
                worst_frame, worst_cpu_seed, worst_cpu_frame);
    static const char* const names[11] = {"reset and placement", "opening",          nullptr,      "decision",
                                          "result display",      "fade out",         "new period", "fade in",
                                          "period caption",      "simulated result", "over"};
    for (int state = 0; state <= 10; ++state) {
        if (state != 2) {
            report((std::string("  state ") + std::to_string(state) + " (" + names[state] + ")").c_str(),
                   by_state[state]);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "match") == 0) {
        measure_matches(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4);
        return 0;
    }
    AiBench bench;
    bench.prepare();
    bench.measure();
    return 0;
}
