// Replays every kept display-list fuzz unit through the fuzz program, each as a run of its own,
// and prints the slowest units' cost over the replay of a one-byte input (which runs nothing):
// what a short hostile list costs beyond the program's start. Target: at most +0.1 s for any
// unit under 256 bytes. Each unit is timed five times, each time right after a replay of the
// one-byte input, and the fastest of each side is kept, so that a loaded machine moves both alike.
//
//   prism_display_list_replay_bench [fuzz program] [corpus folder]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr double targetSeconds = 0.1;
constexpr std::uintmax_t shortListBytes = 256;
constexpr int repeats = 5;

// Seconds one run of the program on `input` takes, or a negative value when it did not exit 0.
double replay(const std::string& program, const std::string& input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string arg0 = program;
    std::string arg1 = input;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1.0;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

// The fastest of `repeats` replays of `input` and of the baseline input, in alternation; negative
// when the program failed on either.
std::pair<double, double> fastest(const std::string& program, const std::string& input, const std::string& baseline) {
    double best[2] = {-1.0, -1.0};
    for (int i = 0; i < repeats; i++) {
        const double b = replay(program, baseline);
        const double s = replay(program, input);
        if (s < 0 || b < 0) {
            return {s, b};
        }
        best[0] = best[0] < 0 ? s : std::min(best[0], s);
        best[1] = best[1] < 0 ? b : std::min(best[1], b);
    }
    return {best[0], best[1]};
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : PRISM_FUZZ_PROGRAM;
    const std::filesystem::path corpus = argc > 2 ? argv[2] : PRISM_FUZZ_CORPUS;
    std::error_code error;
    if (!std::filesystem::is_directory(corpus, error) || access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "usage: %s [fuzz program] [corpus folder]: %s or %s is missing\n", argv[0],
                     program.c_str(), corpus.c_str());
        return 2;
    }
    const std::filesystem::path baselineInput =
        std::filesystem::temp_directory_path() / ("prism_replay_one_byte_" + std::to_string(getpid()));
    std::ofstream(baselineInput) << 'x';

    struct Unit {
        std::string name;
        std::uintmax_t bytes;
        double cost;
    };
    std::vector<Unit> units;
    bool failed = false;
    double baseline = 1e300;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const auto [s, b] = fastest(program, entry.path().string(), baselineInput.string());
        if (s < 0 || b < 0) {
            std::printf("%s: the program failed on it or on the one-byte input\n", entry.path().filename().c_str());
            failed = true;
            continue;
        }
        baseline = std::min(baseline, b);
        units.push_back({entry.path().filename().string(), entry.file_size(), s - b});
    }
    std::filesystem::remove(baselineInput, error);
    std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.cost > b.cost; });
    std::printf("one-byte replay: %.3f s at its fastest (%d beside each unit)\n", baseline, repeats);
    for (size_t i = 0; i < units.size() && i < 8; i++) {
        std::printf("  %-40s %5ju bytes  %+.3f s\n", units[i].name.c_str(), units[i].bytes, units[i].cost);
    }
    double worst = 0.0;
    for (const Unit& u : units) {
        if (u.bytes < shortListBytes) {
            worst = std::max(worst, u.cost);
        }
    }
    const bool met = !failed && worst <= targetSeconds;
    std::printf("%zu units; worst unit under %ju bytes: %+.3f s over the one-byte replay (at most +%.1f s): %s\n",
                units.size(), shortListBytes, worst, targetSeconds, met ? "target met" : "missed");
    return 0;
}
