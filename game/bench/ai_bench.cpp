// The computer's decision for four computer slots over 10,000 frames of the real slot step: every
// command runs the idle handler, so each step perceives, reacts and decides. Slots 0 and 2 are held
// in a long chain of the decision: the partner rules engaged, close range, the mode-4 bit 0x8000
// (self in stance 0x40, the opponent in no listed stance) against an opponent in situation 15, so
// the partner and third-participant deciders, the sector decider and, on about half the decisions
// (the sector decider's first chance fails), the close-range decider run. Slots 1 and 3, that
// opponent, stand in action 108. The per-mille pool is seeded: a pool of zeros would pass every
// chance and end each chain early. The section's tables are not loaded (their chances are 0, and
// the sector decider's pick list has no end, which the run reports once). Prints the mean and worst
// time of a frame (the four slot steps) as a share of the 16.7 ms frame (the goal is below 1 %)
// after a second of warm-up, and the cold first frame apart.
//
// `tvn2_ai_bench match [set-ups]` times whole match frames instead: the computer-match soak's
// set-ups (seeds 1 .. set-ups, 4 when omitted) of four computer participants, each played three
// times for 10,000 frames, every frame of play the match flow with its four computer slot steps,
// their command handlers and the four action steps (the goal is below 2 % of the frame). It prints
// the frame and its parts (command handlers with the decision, action handlers, the rest), the
// true worst frame, and each frame's least over the three plays: a frame heavy in its own work is
// heavy in every play, while a frame slowed by another process or a page fault of the fresh guest
// memory is not (the frames with page faults are counted apart). The frames of the other flow
// states and the cold first frame of each play are printed apart.
#include "tvn2/game_functions.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2_testing/computer_match.h"
#include "tvn2_testing/play_fixture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <sys/resource.h>
#include <utility>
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
        write_u8(match_type_byte, 4);
        const float xs[4] = {0.0f, 50.0f, 0.0f, 50.0f}, zs[4] = {0.0f, 0.0f, 100.0f, 100.0f};
        for (std::uint32_t k = 0; k < 4; ++k) {
            const bool deciding = (k & 1u) == 0;
            write_u8(slot(k) + sf::control, 0x05);
            write_u16(slot(k) + sf::action, deciding ? 1 : 108);
            write_u16(slot(k) + sf::state_flags, 0x40);
            put_reference_point(k, xs[k], zs[k]);
            write_u32(ai::record(k) + af::skill, 500);
            write_u8(ai::record(k) + af::command_flags, 0x0C); // partner rules engaged
        }
        run(func_80140808, {7}); // seeds the per-mille pool: a pool of zeros passes every chance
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

// The calling thread's processor time in milliseconds: on a shared machine the wall-clock worst
// frame is mostly other processes' time slices, which this leaves out.
double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
}

// The calling thread's minor page faults so far.
long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

// The parts of a match frame that the function lookup lets the bench time: every routine the
// computer's command table names (the command handlers, and the idle command's decision) and every
// routine the action handler table names (the action handlers). Each is wrapped by a timing
// trampoline, one per vram, that times the outermost call of its kind in wall time (the steady
// clock is read without a system call; a handler's call is too short to be cut by another process
// but rarely).
enum Part { command_part, action_part, part_count };
constexpr std::size_t timer_count = 512;
NativeFunction timed_targets[timer_count];
Part timed_parts[timer_count];
int timed_depth[part_count];
double part_ms[part_count];

template <std::size_t N> void timed(std::uint8_t* rdram, GuestContext* ctx) {
    const Part part = timed_parts[N];
    if (timed_depth[part]++ != 0) {
        timed_targets[N](rdram, ctx);
    } else {
        const auto t0 = Clock::now();
        timed_targets[N](rdram, ctx);
        part_ms[part] += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    --timed_depth[part];
}
template <std::size_t... N> constexpr std::array<NativeFunction, sizeof...(N)> make_timers(std::index_sequence<N...>) {
    return {&timed<N>...};
}
const std::array<NativeFunction, timer_count> timers = make_timers(std::make_index_sequence<timer_count>{});

class TimedMatch : public tvn2_testing::ComputerMatch {
public:
    // Puts a timing trampoline in front of every routine of the two tables.
    void time_tables() {
        std::map<std::uint32_t, std::size_t> wrapped;
        const auto wrap = [&](std::uint32_t vram, Part part) {
            if (wrapped.contains(vram) || wrapped.size() == timer_count) {
                return;
            }
            const std::size_t n = wrapped.size();
            wrapped[vram] = n;
            timed_targets[n] = quorix::lookup_loaded_function(vram);
            timed_parts[n] = part;
            quorix::add_loaded_function(vram, timers[n]);
        };
        for (std::int32_t c = 0; c < ai::command_count; ++c) {
            wrap(read_u32(ai::command_table + 4u * static_cast<std::uint32_t>(c)), command_part);
        }
        for (std::uint32_t id = 0; id < tvn2_testing::action_table_ids; ++id) {
            wrap(read_u32(action_handler_table + 4u * id), action_part);
        }
    }
    // What a frame left: the flow state, each slot's action and command, for the repeated runs' check
    // and the report of the heaviest frame.
    std::uint64_t signature() const {
        std::uint64_t h = static_cast<std::uint64_t>(flow_state());
        for (std::uint32_t k = 0; k < 4; ++k) {
            h = h * 1000003u + static_cast<std::uint16_t>(action_of(k));
            h = h * 1000003u + static_cast<std::uint32_t>(command_of(k));
        }
        return h;
    }
    std::string describe() const {
        std::string d;
        for (std::uint32_t k = 0; k < 4; ++k) {
            d += " slot " + std::to_string(k) + " action " + std::to_string(action_of(k)) + " command " +
                 std::to_string(command_of(k)) + ";";
        }
        return d;
    }
};

struct FrameTimes {
    std::int32_t state = 0;
    double wall = 0.0, cpu = 0.0, command = 0.0, action = 0.0;
    long faults = 0; // the thread's minor page faults in the frame (first touches of memory)
    std::uint64_t signature = 0;
};

// One set-up played from its start: every frame timed (wall and processor time) with its parts.
std::vector<FrameTimes> play_setup(std::uint32_t seed, std::string* heaviest_after, int heaviest) {
    TimedMatch match;
    match.start(seed);
    match.time_tables();
    std::vector<FrameTimes> out;
    out.reserve(warm_up_frames + frames);
    for (int f = 0; f < warm_up_frames + frames; ++f) {
        FrameTimes t;
        t.state = match.flow_state();
        part_ms[command_part] = part_ms[action_part] = 0.0;
        const long f0 = minor_faults();
        const double c0 = thread_ms();
        const auto t0 = Clock::now();
        match.frame();
        t.wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        t.cpu = thread_ms() - c0;
        t.faults = minor_faults() - f0;
        t.command = part_ms[command_part];
        t.action = part_ms[action_part];
        t.signature = match.signature();
        tvn2_testing::TableFakes::instance().clear_calls(); // the fakes' call log, outside the measure
        if (heaviest_after != nullptr && f == heaviest) {
            *heaviest_after = match.describe();
        }
        out.push_back(t);
    }
    match.finish();
    return out;
}

// A 99.9th percentile takes at least a thousand samples: with fewer, the sample it would name is
// only the second highest (of the three first frames of a set-up's plays, their median), so such a
// set is summarised by its count, mean and worst.
constexpr std::size_t percentile_samples = 1000;

struct Summary {
    std::size_t count = 0;
    double mean = 0.0, p999 = 0.0, worst = 0.0;
};
Summary summarise(std::vector<double> v) {
    Summary s;
    s.count = v.size();
    if (v.empty()) {
        return s;
    }
    std::sort(v.begin(), v.end());
    double total = 0.0;
    for (const double t : v) {
        total += t;
    }
    s.mean = total / static_cast<double>(v.size());
    s.p999 = v[static_cast<std::size_t>(static_cast<double>(v.size() - 1) * 0.999)];
    s.worst = v.back();
    return s;
}
void print_summary(const char* what, const Summary& s) {
    if (s.count >= percentile_samples) {
        std::printf("  %-44s mean %.4f ms (%.3f %%), 99.9th percentile %.4f ms (%.3f %%), worst %.4f ms (%.3f %%)\n",
                    what, s.mean, 100.0 * s.mean / frame_ms, s.p999, 100.0 * s.p999 / frame_ms, s.worst,
                    100.0 * s.worst / frame_ms);
    } else {
        std::printf("  %-44s %zu samples: mean %.4f ms (%.3f %%), worst %.4f ms (%.3f %%)\n", what, s.count, s.mean,
                    100.0 * s.mean / frame_ms, s.worst, 100.0 * s.worst / frame_ms);
    }
}

// Whole match frames over the soak's set-ups. Each set-up is played three times from its start (the
// match is the same each time: the bench checks what every frame leaves); the first second of each
// play is warm-up, then every frame is counted under the flow state it began in. For the frames of
// play (state 2) the parts are printed: the command handlers with the decision, the action
// handlers, and the rest (the match flow, the slot updates, the computer's perception and
// reactions, the action step around its handler), each in the thread's processor time; the true
// worst frame in wall and processor time; and the heaviest reproducible frame, the worst of each
// frame's least processor time over the three plays (a frame that is heavy in its code is heavy in
// every play; another process's time or the machine's is not).
void measure_matches(unsigned long setups) {
    constexpr int plays = 3;
    std::vector<double> wall, cpu, command, action, rest, least, least_unfaulted;
    std::vector<double> least_command, least_action, least_rest; // each part's least over the plays
    long faulted_frames = 0;
    double heaviest_unfaulted = 0.0;
    unsigned long heaviest_unfaulted_seed = 0;
    int heaviest_unfaulted_frame = -1;
    std::vector<double> by_state[11];
    std::vector<double> first_frames; // the first measured frame of each play (its first second is warm-up)
    std::vector<double> cold_frames;  // the first frame of each play, before the warm-up
    double literal_worst = 0.0;       // the heaviest frame of any play, whatever slowed it
    unsigned long literal_worst_seed = 0;
    int literal_worst_frame = -1, literal_worst_play = -1;
    double heaviest = 0.0;
    unsigned long heaviest_seed = 0;
    int heaviest_frame = -1, mismatches = 0;
    FrameTimes heaviest_times;
    for (unsigned long seed = 1; seed <= setups; ++seed) {
        std::vector<std::vector<FrameTimes>> runs;
        for (int p = 0; p < plays; ++p) {
            runs.push_back(play_setup(static_cast<std::uint32_t>(seed), nullptr, -1));
            cold_frames.push_back(runs.back()[0].cpu);
        }
        for (int f = warm_up_frames; f < warm_up_frames + frames; ++f) {
            double low = runs[0][f].cpu;
            double low_command = runs[0][f].command, low_action = runs[0][f].action;
            double low_rest = runs[0][f].cpu - runs[0][f].command - runs[0][f].action;
            bool faulted = false;
            for (int p = 0; p < plays; ++p) {
                faulted = faulted || runs[p][f].faults != 0;
                const FrameTimes& t = runs[p][f];
                if (t.signature != runs[0][f].signature) {
                    ++mismatches;
                }
                if (t.state >= 0 && t.state <= 10) {
                    by_state[t.state].push_back(t.cpu);
                }
                if (t.state != 2) {
                    continue;
                }
                wall.push_back(t.wall);
                cpu.push_back(t.cpu);
                if (t.cpu > literal_worst) {
                    literal_worst = t.cpu;
                    literal_worst_seed = seed;
                    literal_worst_frame = f;
                    literal_worst_play = p;
                }
                command.push_back(t.command);
                action.push_back(t.action);
                rest.push_back(t.cpu - t.command - t.action);
                low = std::min(low, t.cpu);
                low_command = std::min(low_command, t.command);
                low_action = std::min(low_action, t.action);
                low_rest = std::min(low_rest, t.cpu - t.command - t.action);
            }
            if (runs[0][f].state == 2) {
                faulted_frames += faulted ? 1 : 0;
                if (!faulted) {
                    least_unfaulted.push_back(low);
                    if (low > heaviest_unfaulted) {
                        heaviest_unfaulted = low;
                        heaviest_unfaulted_seed = seed;
                        heaviest_unfaulted_frame = f;
                    }
                }
                least.push_back(low);
                least_command.push_back(low_command);
                least_action.push_back(low_action);
                least_rest.push_back(low_rest);
                if (low > heaviest) {
                    heaviest = low;
                    heaviest_seed = seed;
                    heaviest_frame = f;
                    heaviest_times = runs[0][f];
                    for (int p = 1; p < plays; ++p) {
                        heaviest_times.faults = std::min(heaviest_times.faults, runs[p][f].faults);
                    }
                }
            }
        }
        for (int p = 0; p < plays; ++p) {
            first_frames.push_back(runs[p][warm_up_frames].cpu);
        }
    }
    std::printf("%lu set-ups x %d plays x %d frames (after %d warm-up frames each)%s\n", setups, plays, frames,
                warm_up_frames, mismatches != 0 ? "; THE PLAYS DIFFER" : "");
    std::printf("match frames of play (state 2), %zu: shares of the 16.7 ms frame\n", cpu.size());
    print_summary("whole frame, wall time", summarise(wall));
    print_summary("whole frame, processor time", summarise(cpu));
    print_summary("command handlers and decision (wall)", summarise(command));
    print_summary("action handlers (wall)", summarise(action));
    print_summary("flow, slot updates, perception, action step", summarise(rest));
    std::printf("  worst frame of any play: set-up %lu, play %d, frame %d, %.4f ms (%.3f %%) processor time\n",
                literal_worst_seed, literal_worst_play + 1, literal_worst_frame - warm_up_frames, literal_worst,
                100.0 * literal_worst / frame_ms);
    std::printf(" each frame's least of its %d plays (what the frame's own work costs):\n", plays);
    print_summary("whole frame, processor time", summarise(least));
    print_summary("command handlers and decision", summarise(least_command));
    print_summary("action handlers", summarise(least_action));
    print_summary("flow, slot updates, perception, action step", summarise(least_rest));
    std::printf("  heaviest reproducible frame: set-up %lu, frame %d, %.4f ms (%.3f %%): command %.4f, action %.4f, "
                "rest %.4f ms in its first play; at least %ld page faults in each play\n",
                heaviest_seed, heaviest_frame - warm_up_frames, heaviest, 100.0 * heaviest / frame_ms,
                heaviest_times.command, heaviest_times.action,
                heaviest_times.cpu - heaviest_times.command - heaviest_times.action, heaviest_times.faults);
    if (heaviest_frame >= 0) {
        std::string after;
        play_setup(static_cast<std::uint32_t>(heaviest_seed), &after, heaviest_frame);
        std::printf("   after it:%s\n", after.c_str());
    }
    std::printf("  %ld frames of play took a page fault in some play (a first touch of the fresh guest memory)\n",
                faulted_frames);
    print_summary("the same, frames without a page fault", summarise(least_unfaulted));
    std::printf("  heaviest of those: set-up %lu, frame %d, %.4f ms (%.3f %%)\n", heaviest_unfaulted_seed,
                heaviest_unfaulted_frame - warm_up_frames, heaviest_unfaulted, 100.0 * heaviest_unfaulted / frame_ms);
    print_summary("first frame of each play (cold)", summarise(cold_frames));
    print_summary("first measured frame of each play", summarise(first_frames));
    static const char* const names[11] = {"reset and placement", "opening",          nullptr,      "decision",
                                          "result display",      "fade out",         "new period", "fade in",
                                          "period caption",      "simulated result", "over"};
    for (int state = 0; state <= 10; ++state) {
        if (state != 2 && !by_state[state].empty()) {
            print_summary(
                (std::string("state ") + std::to_string(state) + " (" + names[state] + "), processor").c_str(),
                summarise(by_state[state]));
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
