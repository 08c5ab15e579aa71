// The computer-match soak: headless matches of four computer participants (the shared
// ComputerMatch set-up: the real match flow from its reset, the computer's slot step with every
// bound command handler, the real action handlers), each set-up drawn from its seed and played for
// a number of frames, with the section-5 code compiled with AddressSanitizer and UBSan. After every
// frame the flow state, both meters, the related slot words, every position and every command
// (on the handler its id names) must stay in range; every match that reaches its result display
// must have been ended by an end-of-match rule and recorded; and the play code must write no
// report of guest data it could not follow (an endless pick list, a step that kept asking to run
// again, ...): the synthetic image gives every routine data it can follow.
//
//   tvn2_ai_match_soak [set-ups [first seed [frames [seed step]]]] [--coverage]
//                      [--actions ID=RUNS[:STEPS],...]      (defaults 2, 1, 10000, 1)
//
// The set-ups are seeds first seed, first seed + step, ..., each a 32-bit seed: a sweep whose last
// seed would pass 4294967295 is refused. At the end it prints the endings by result kind, how
// often each command handler ran, for each action id with a bound handler how often its handler
// was called for it, how many runs it ended and how many steps those runs took together (each id
// its own, where ids share a routine), the actions whose handler ends no run of its own by design,
// the actions that ran the stand-in, and the walks of out participants to the nearest side
// (started, arrived, left otherwise), their risings and the zone returns started. With --coverage
// it also requires every command handler of the table run, the five result kinds other than the
// decision on time that the matches reach, a walk to the nearest side that arrived, an out
// participant that rose and a zone return; --actions requires at least RUNS runs of action ID
// ended by its handler (which left the participant in another action, or set this one anew), and
// with STEPS that those runs took at least STEPS steps each on average: a handler that never
// finishes is called every frame but ends no run, and one that ends its run at once (where a run
// walks or glides over many frames) ends runs of one step.
// A frame that has not ended within `stuck_seconds` (a handler that never returns) ends the soak
// with a line naming the seed, the frame and the action whose handler is running.
// Exits 1 at the first breach, report or stuck frame (naming the seed and the frame) or when a
// requirement is not met, 2 with the usage for arguments it does not take (an --actions entry that
// is not ID=RUNS or ID=RUNS:STEPS, names an id without a bound handler or names one twice, named
// before any frame is played); a sanitizer fault ends it at once.
#include "tvn2_cartridge_data/ai_command_handlers.h"
#include "tvn2_testing/computer_match.h"

#include "tvn2/play/reports.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A points ending records 0x8000 beside 0x800000, so 0x800000 is looked for first.
constexpr std::uint32_t kinds[] = {0x800000u, 0x400u, 0x1000u, 0x2000u, 0x8000u, 0x10000u};
constexpr std::uint32_t time_decision = 0x4000u;
// The result kinds besides the decision on time that the matches reach: every one of `kinds` but
// 0x400, which none of the set-ups records.
constexpr std::size_t required_kinds = 5;
// An out participant standing in the ring walks to the nearest side (152), which hands it to the
// zone change (119) when it arrives; one that is out and gets up in the ring rises in 155.
constexpr std::int16_t walk_to_side = 152, zone_change = 119, rising_out = 155;
// A participant on the ring side or outside climbs back into the ring in the zone return.
constexpr std::int16_t zone_return = 120;
// The actions whose handler is called but ends no run of its own: the positioning pair's leader
// (69) waits in its last phase until a routine other than its handler ends its run. Printed with
// the summary, so that a sweep that wants every bound handler called to end a run knows them.
constexpr std::int16_t ended_by_others[] = {69};

// What out participants did, seen from one frame to the next: walks to the nearest side started,
// arrived (152 handed over to 119) and left otherwise (another action took the walker, or the
// match started again), and risings; and the zone returns any participant started.
struct OutParticipants {
    std::uint64_t started = 0, arrived = 0, left = 0, risings = 0, returns = 0;
    void step(std::int16_t before, std::int16_t after) {
        started += before != walk_to_side && after == walk_to_side ? 1 : 0;
        if (before == walk_to_side && after != walk_to_side) {
            ++(after == zone_change ? arrived : left);
        }
        risings += before != rising_out && after == rising_out ? 1 : 0;
        returns += before != zone_return && after == zone_return ? 1 : 0;
    }
};

// The kind an ending was recorded by: one of the end checks' kinds, else the decision on time,
// else 0 (no rule: a fault of the run).
std::uint32_t kind_of(std::uint32_t flags) {
    for (const std::uint32_t k : kinds) {
        if ((flags & k) != 0) {
            return k;
        }
    }
    return (flags & time_decision) != 0 ? time_decision : 0u;
}

constexpr const char* usage =
    "usage: tvn2_ai_match_soak [set-ups [first seed [frames [seed step]]]] [--coverage]\n"
    "                          [--actions ID=RUNS[:STEPS],...]\n"
    "  set-ups, frames and seed step are numbers from 1, the first seed a number from 0, and the last seed\n"
    "  (first seed + (set-ups - 1) x seed step) at most 4294967295; --actions names action ids with a\n"
    "  bound handler, each once, with the least runs of each that its handler must end and, after a colon,\n"
    "  the least steps those runs must take on average\n";

// A frame of the soak takes well under a millisecond, even sanitized on a slow machine; one that
// has not ended in this time is a handler (or a routine) that does not return.
constexpr int stuck_seconds = 30;

// Watches the soak's frames from a thread of its own: when the frame it was last told of has not
// ended within stuck_seconds, it names the seed, the frame and the action whose handler is running
// and ends the program with status 1, which would otherwise hang silently until CTest's time-out.
class Watchdog {
public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Frame `frame` of seed `seed` begins (frame 0: the seed's set-up).
    void begin(unsigned long seed, unsigned long frame) {
        seed_.store(seed, std::memory_order_relaxed);
        frame_.store(frame, std::memory_order_relaxed);
        ticks_.fetch_add(1, std::memory_order_release);
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        std::uint64_t seen = ticks_.load(std::memory_order_acquire);
        auto since = std::chrono::steady_clock::now();
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
            const std::uint64_t now_ticks = ticks_.load(std::memory_order_acquire);
            const auto now = std::chrono::steady_clock::now();
            if (now_ticks != seen) {
                seen = now_ticks;
                since = now;
            } else if (now - since >= std::chrono::seconds(stuck_seconds)) {
                report();
            }
        }
    }
    [[noreturn]] void report() const {
        const unsigned long seed = seed_.load(std::memory_order_relaxed);
        const unsigned long frame = frame_.load(std::memory_order_relaxed);
        if (const std::optional<tvn2_testing::RunningAction> r = tvn2_testing::running_action()) {
            std::fprintf(stderr,
                         "seed %lu, frame %lu: the handler of action %d (slot %d) has not returned within %d s\n", seed,
                         frame, r->action, r->slot, stuck_seconds);
        } else {
            std::fprintf(stderr, "seed %lu, frame %lu: the frame has not ended within %d s, in no action handler\n",
                         seed, frame, stuck_seconds);
        }
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::atomic<unsigned long> seed_{0}, frame_{0};
    std::atomic<std::uint64_t> ticks_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_; // last: it starts watching once the rest is made
};

// A decimal number of digits only, at least `least`; false for anything else.
bool read_number(const char* text, unsigned long least, unsigned long& value) {
    if (*text < '0' || *text > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && *end == '\0' && value >= least && value <= 0xFFFFFFFFul;
}

// The action ids with a handler of the match's table (each id its own, where ids share one).
std::set<std::int16_t> bound_action_ids() {
    std::set<std::int16_t> ids{tvn2_testing::entrance_wait.id};
    for (const tvn2_testing::HandlerAt& h : tvn2_testing::computer_match_action_handlers()) {
        ids.insert(static_cast<std::int16_t>(h.id));
    }
    return ids;
}

// The least an action's handler must do: runs ended, and the steps those runs take on average (0:
// no floor on the steps).
struct Floor {
    std::uint64_t runs = 0, steps = 0;
};

// "ID=RUNS,ID=RUNS:STEPS,...": each ID an action id with a handler of the match's table, named
// once, RUNS and STEPS numbers from 1. Returns "" when the list is read, else the reason naming
// the entry.
std::string read_floors(const std::string& list, const std::set<std::int16_t>& bound,
                        std::map<std::int16_t, Floor>& floors) {
    for (std::size_t at = 0, entry = 1; at <= list.size(); ++entry) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, comma - at);
        const std::string named = "--actions entry " + std::to_string(entry) + ", '" + item + "'";
        const std::size_t equals = item.find('=');
        const std::size_t colon = equals == std::string::npos ? equals : item.find(':', equals);
        unsigned long id = 0, runs = 0, steps = 0;
        if (equals == std::string::npos || !read_number(item.substr(0, equals).c_str(), 0, id) || id > 0x7FFF ||
            !read_number(item.substr(equals + 1, colon - std::min(colon, equals + 1)).c_str(), 1, runs) ||
            (colon != std::string::npos && !read_number(item.substr(colon + 1).c_str(), 1, steps))) {
            return named + ", is not ID=RUNS or ID=RUNS:STEPS (an action id 0-32767, runs and steps numbers from 1)";
        }
        const auto action = static_cast<std::int16_t>(id);
        if (bound.count(action) == 0) {
            return named + ": no action handler is bound at " + std::to_string(id);
        }
        if (!floors.emplace(action, Floor{runs, steps}).second) {
            return named + ": action " + std::to_string(id) + " is named twice";
        }
        at = comma + 1;
    }
    return "";
}

} // namespace

int main(int argc, char** argv) {
    bool coverage = false;
    const std::set<std::int16_t> bound = bound_action_ids();
    std::map<std::int16_t, Floor> floors; // action id -> least runs ended and steps a run wanted
    std::vector<unsigned long> numbers;
    for (int i = 1; i < argc; ++i) {
        unsigned long n = 0;
        if (std::strcmp(argv[i], "--coverage") == 0) {
            coverage = true;
        } else if (std::strcmp(argv[i], "--actions") == 0) {
            const std::string refused = i + 1 < argc ? read_floors(argv[i + 1], bound, floors)
                                                     : std::string("--actions wants a list ID=RUNS,...");
            if (!refused.empty()) {
                std::fprintf(stderr, "tvn2_ai_match_soak: %s\n%s", refused.c_str(), usage);
                return 2;
            }
            ++i;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        } else if (numbers.size() < 4 && read_number(argv[i], numbers.size() == 1 ? 0 : 1, n)) {
            numbers.push_back(n);
        } else {
            std::fprintf(stderr, "tvn2_ai_match_soak: unexpected argument '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    const auto arg = [&](std::size_t i, unsigned long fallback) { return i < numbers.size() ? numbers[i] : fallback; };
    const unsigned long setups = arg(0, 2), first_seed = arg(1, 1), frames = arg(2, 10000), seed_step = arg(3, 1);
    // Each seed is played as the 32-bit number it is; one past that would be played as another.
    if ((0xFFFFFFFFul - first_seed) / seed_step < setups - 1) {
        std::fprintf(stderr, "tvn2_ai_match_soak: the last seed, %lu + %lu x %lu, is past 4294967295\n%s", first_seed,
                     setups - 1, seed_step, usage);
        return 2;
    }

    std::map<std::uint32_t, int> endings;                   // kind -> matches
    std::map<std::uint32_t, std::uint64_t> runs;            // command handler vram -> runs
    std::map<std::int32_t, std::uint64_t> set;              // command id -> frames it was the slot's command
    std::map<std::int16_t, tvn2_testing::ActionRuns> acted; // bound action id -> its handler's runs
    std::set<std::int16_t> stand_ins;
    OutParticipants out;
    Watchdog watchdog;
    for (unsigned long i = 0; i < setups; ++i) {
        const unsigned long seed = first_seed + i * seed_step;
        watchdog.begin(seed, 0);
        tvn2_testing::ComputerMatch match;
        match.start(static_cast<std::uint32_t>(seed));
        for (unsigned long f = 1; f <= frames; ++f) {
            watchdog.begin(seed, f);
            std::int16_t before[4];
            for (std::uint32_t k = 0; k < 4; ++k) {
                before[k] = match.action_of(k);
            }
            match.frame();
            for (std::uint32_t k = 0; k < 4; ++k) {
                ++set[match.command_of(k)];
                out.step(before[k], match.action_of(k));
            }
            if (const std::string b = match.breach(); !b.empty()) {
                std::fflush(stdout); // the seeds' lines before the breach that ends them
                std::fprintf(stderr, "seed %lu, frame %lu: %s\n", seed, f, b.c_str());
                return 1;
            }
            if (tvn2::play::reports_written() != 0) {
                std::fprintf(stderr, "seed %lu, frame %lu: the play code reported guest data it could not follow\n",
                             seed, f);
                return 1;
            }
        }
        for (const tvn2_testing::MatchEnding& e : match.endings()) {
            const std::uint32_t kind = kind_of(e.result_flags);
            if (kind == 0 || e.entries == 0) {
                std::fprintf(stderr, "seed %lu: a match ended with result flags 0x%X and %u entries\n", seed,
                             e.result_flags, e.entries);
                return 1;
            }
            ++endings[kind];
        }
        for (const tvn2_testing::CommandHandlerAt& h : tvn2_testing::ai_command_handler_table()) {
            runs[h.vram] += 0; // listed even when it never ran
        }
        runs[tvn2_testing::idle_command_handler] += 0;
        for (auto& [vram, n] : runs) {
            n += tvn2_testing::command_handler_runs(vram);
        }
        for (const std::int16_t id : bound) {
            const tvn2_testing::ActionRuns r = match.action_runs(id);
            acted[id].calls += r.calls;
            acted[id].ended += r.ended;
            acted[id].steps += r.steps;
        }
        stand_ins.insert(tvn2_testing::stand_in_ids().begin(), tvn2_testing::stand_in_ids().end());
        std::printf("seed %lu: %lu frames, %zu matches ended\n", seed, frames, match.endings().size());
        match.finish();
    }

    std::printf("endings:");
    std::size_t other_kinds = 0;
    for (const auto& [kind, n] : endings) {
        std::printf(" 0x%X=%d", kind, n);
        other_kinds += kind != time_decision ? 1 : 0;
    }
    std::printf("\ncommands set (id=frames):");
    for (const auto& [id, n] : set) {
        std::printf(" %d=%llu", id, static_cast<unsigned long long>(n));
    }
    std::size_t ran = 0;
    std::printf("\ncommand handlers (vram=runs):");
    for (const auto& [vram, n] : runs) {
        std::printf(" %08X=%llu", vram, static_cast<unsigned long long>(n));
        ran += n != 0 ? 1 : 0;
    }
    std::printf("\n%zu of %zu command handlers ran\naction handler calls (id=calls):", ran, runs.size());
    for (const auto& [id, r] : acted) {
        std::printf(" %d=%llu", id, static_cast<unsigned long long>(r.calls));
    }
    std::printf("\naction runs ended (id=runs):");
    for (const auto& [id, r] : acted) {
        std::printf(" %d=%llu", id, static_cast<unsigned long long>(r.ended));
    }
    std::printf("\nsteps of the action runs ended (id=steps):");
    for (const auto& [id, r] : acted) {
        std::printf(" %d=%llu", id, static_cast<unsigned long long>(r.steps));
    }
    std::printf("\naction handlers whose runs other routines end:");
    for (const std::int16_t id : ended_by_others) {
        std::printf(" %d", id);
    }
    std::printf("\nactions on the stand-in:");
    for (const std::int16_t a : stand_ins) {
        std::printf(" %d", a);
    }
    std::printf("\nwalks to the nearest side (%d): %llu started, %llu arrived (%d), %llu left otherwise; "
                "out participants rising (%d): %llu; zone returns (%d): %llu\n",
                walk_to_side, static_cast<unsigned long long>(out.started),
                static_cast<unsigned long long>(out.arrived), zone_change, static_cast<unsigned long long>(out.left),
                rising_out, static_cast<unsigned long long>(out.risings), zone_return,
                static_cast<unsigned long long>(out.returns));
    std::fflush(stdout); // the summary, then the requirements it misses
    if (coverage && (ran < runs.size() || other_kinds < required_kinds)) {
        std::fprintf(
            stderr,
            "coverage: %zu of %zu command handlers ran (all wanted), %zu result kinds besides time (%zu wanted)\n", ran,
            runs.size(), other_kinds, required_kinds);
        return 1;
    }
    bool short_of_floor = false;
    for (const auto& [id, least] : floors) {
        const tvn2_testing::ActionRuns& r = acted[id];
        if (r.ended < least.runs) {
            std::fprintf(stderr, "actions: %llu runs of action %d ended (at least %llu wanted), of %llu calls\n",
                         static_cast<unsigned long long>(r.ended), id, static_cast<unsigned long long>(least.runs),
                         static_cast<unsigned long long>(r.calls));
            short_of_floor = true;
        } else if (r.steps < least.steps * r.ended) {
            std::fprintf(stderr,
                         "actions: the %llu runs of action %d ended took %.1f steps on average (at least %llu "
                         "wanted)\n",
                         static_cast<unsigned long long>(r.ended), id,
                         static_cast<double>(r.steps) / static_cast<double>(r.ended),
                         static_cast<unsigned long long>(least.steps));
            short_of_floor = true;
        }
    }
    if (short_of_floor) {
        return 1;
    }
    if (coverage && (out.arrived == 0 || out.risings == 0 || out.returns == 0)) {
        std::fprintf(stderr,
                     "coverage: %llu walks to the nearest side arrived, %llu out participants rose, %llu zone "
                     "returns started (some of each wanted)\n",
                     static_cast<unsigned long long>(out.arrived), static_cast<unsigned long long>(out.risings),
                     static_cast<unsigned long long>(out.returns));
        return 1;
    }
    return 0;
}
