// The run over controls files of many profiles (large-controls): 2,000 rewritten alike across a
// restart, and 100,000 that the launcher, the Controls tab and Exit answer before the hang guard of
// 10 s. The tab's cost itself is measured by bin/quorixui_controls_tab_bench, which prints the first
// open and close with 100,000 profiles as a multiple of that with 10.
#include "fault_steps.h"

#include <fstream>

#include <X11/keysym.h>

namespace whole_program::fault {
namespace {

namespace fs = std::filesystem;

// What the program reads back of a controls file.
constexpr std::size_t read_back_limit = std::size_t{8} << 20;

// A controls file of `count` keyboard profiles with no mappings of their own (each takes the
// defaults), written compactly as a player's tool might.
std::string many_profiles(std::size_t count) {
    std::string text = R"({"version":3,"controllers":[],"profiles":[)";
    for (std::size_t i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ",") + std::string(R"({"key":"pad_)") + std::to_string(i) + R"(","name":"Pad )" +
                std::to_string(i) + R"(","device":"Keyboard","custom":true})";
    }
    return text + "]}";
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

// The profiles of `many_profiles` in a controls file, as written or as the program rewrites it.
std::size_t profiles_in(const std::string& controls) {
    return count_of(controls, R"("key":"pad_)") + count_of(controls, R"("key": "pad_)");
}

// 2,000 profiles, which written with every mapping would pass the readers' limit indented: Controls
// opened and closed rewrites them, then again after a restart, the same bytes both times.
void rewritten_alike(Session& session, const fs::path& controls, Problems& problems) {
    const std::string written = many_profiles(2000);
    std::ofstream(controls) << written;
    std::string rewritten;
    for (int start = 0; start < 2; ++start) {
        if (!session.start_launcher() || !session.open_and_close_controls()) {
            break;
        }
        std::this_thread::sleep_for(1s);
        const std::string now = read_file(controls);
        std::printf("[fault] start %d: Controls closed; controls.json is %zu bytes\n", start + 1, now.size());
        if (profiles_in(now) != 2000) {
            problems.add("start " + std::to_string(start + 1) +
                         ": the rewritten controls.json does not hold the "
                         "2,000 profiles");
        }
        if (now.size() > read_back_limit) {
            problems.add("the rewritten controls.json is larger than the 8 MiB the program reads back");
        }
        // The program lays the file out its own way: bytes left as written mean it read another file.
        if (start == 0 && now == written) {
            problems.add("start 1: Controls closed left controls.json as written: the program did not read it");
        }
        if (start == 1 && now != rewritten) {
            problems.add("after the restart, Controls closed without a change did not write the same bytes");
        }
        rewritten = now;
        session.end_by_destroying_window();
        const std::string text = session.text();
        session.expect_end(0, text);
        if (text.find("Could not read the") != std::string::npos) {
            problems.add("start " + std::to_string(start + 1) +
                         ": a file was refused: " + text.substr(text.find("Could not read the"), 200));
        }
    }
    if (fs::exists(controls.string() + ".bad")) {
        problems.add("controls.json was kept aside as damaged");
    }
}

// 100,000 profiles (some 7.6 MB): the launcher comes up, and the start rewrites nothing. The
// Controls tab opens and closes with them as with a few, Exit ends the program at once, and the
// profiles are kept (with the per-player ones the page made), within what is read back.
void answered_in_time(Session& session, Display* display, const fs::path& controls, Problems& problems) {
    const std::string large = many_profiles(100000);
    std::ofstream(controls, std::ios::trunc) << large;
    const auto begun = Clock::now();
    session.start(false);
    if (!session.wait_window()) {
        return;
    }
    std::printf("[fault] 100,000 profiles (%zu bytes): the launcher shows after %.1f s\n", large.size(),
                std::chrono::duration<double>(Clock::now() - begun).count());
    if (read_file(controls) != large) {
        problems.add("the start changed the 100,000-profile controls.json");
    }
    session.wake();
    // Each key is timed to the window settled after it (some two seconds of that are the
    // watching and the settling). Ten seconds are a guard against a hang, not a measure: a
    // slow machine must not fail the run, and the benchmark's ratio shows a slowdown.
    constexpr auto answer_guard = 10s;
    const auto timed = [&](const char* what, std::initializer_list<KeySym> keys) {
        const auto from = Clock::now();
        const bool answered = session.press_all(keys, what);
        const double took = std::chrono::duration<double>(Clock::now() - from).count();
        std::printf("[fault] 100,000 profiles: %s, settled after %.1f s\n", what, took);
        if (answered && Clock::now() - from > answer_guard) {
            problems.add(std::string("100,000 profiles: ") + what + " took longer than 10 s (a hang)");
        }
        return answered;
    };
    if (session.press(XK_Down, "down to Controls") && timed("Controls opened", {XK_Return}) &&
        timed("Controls closed", {XK_Escape}) && session.press_all({XK_Down, XK_Down, XK_Down}, "down to Exit")) {
        const auto from = Clock::now();
        press_key(display, XK_Return, session.window());
        session.wait_end(exit_guard, "after Exit was chosen");
        const double took = std::chrono::duration<double>(Clock::now() - from).count();
        std::printf("[fault] 100,000 profiles: Exit ended the program after %.1f s\n", took);
        if (Clock::now() - from > answer_guard) {
            problems.add("100,000 profiles: Exit took longer than 10 s to end the program (a hang)");
        }
    } else {
        session.end_by_destroying_window();
    }
    session.expect_end(0, session.text());
    const std::string kept = read_file(controls);
    std::printf("[fault] 100,000 profiles: controls.json is %zu bytes after Controls\n", kept.size());
    if (kept == large) {
        problems.add("100,000 profiles: Controls closed left controls.json as written: the program did not read it");
    }
    if (profiles_in(kept) != 100000) {
        problems.add("the controls.json written after Controls does not hold the 100,000 profiles");
    }
    if (kept.size() > read_back_limit) {
        problems.add("the controls.json written after Controls is larger than the 8 MiB the program reads "
                     "back");
    }
    if (session.text().find("cannot be saved") != std::string::npos) {
        problems.add("100,000 profiles: the controls could not be saved");
    }
}

} // namespace

int large_controls(const FaultRunOptions& options) {
    return run_on_display("large-controls", Server::run, [&](RunDisplay& screen, Problems& problems) {
        Session session(options, screen.display(), screen.name(), problems);
        const fs::path controls = session.data() / "controls.json";
        rewritten_alike(session, controls, problems);
        answered_in_time(session, screen.display(), controls, problems);
        std::printf("[fault] output in %s\n", session.output().c_str());
    });
}

} // namespace whole_program::fault
