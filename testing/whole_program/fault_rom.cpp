// The runs in which the program refuses to go on and says why in a message box: rom-refused (a
// cut-short and a changed image) and two-instances (a second copy on a data folder in use, then a
// start after the first copy's crash).
#include "fault_steps.h"

#include <algorithm>
#include <csignal>
#include <fstream>

namespace whole_program::fault {
namespace {

namespace fs = std::filesystem;

// A copy of the image made from its first `keep` bytes, or whole with one byte changed at `flip`.
bool write_altered_image(const fs::path& from, const fs::path& to, std::size_t keep, std::size_t flip) {
    std::string bytes = read_file(from);
    if (bytes.size() <= keep || bytes.size() <= flip) {
        return false;
    }
    if (keep != 0) {
        bytes.resize(keep);
    } else {
        bytes[flip] = static_cast<char>(bytes[flip] ^ 0x5A);
    }
    std::ofstream(to, std::ios::binary) << bytes;
    return true;
}

// The sentences the player reads for an image cut short and for one with its contents changed.
constexpr const char* cut_short_text = "This ROM file is too short: it is the start of the game's image, but the rest "
                                       "is missing";
constexpr const char* damaged_text = "This ROM file is damaged: it is the game's image at its full size, but some of "
                                     "its contents differ from the supported image.";

// Every regular file of the data folder with its bytes, to see that a run wrote nothing there.
std::vector<std::pair<fs::path, std::string>> folder_files(const fs::path& folder) {
    std::vector<std::pair<fs::path, std::string>> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec)) {
            files.emplace_back(entry.path(), read_file(entry.path()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The message box of a copy of the program that must refuse to go on (a window other than `except`),
// answered once it shows; false, and the problem `no_box`, when none showed while the copy ran.
bool refused_with_a_box(Display* display, Child& copy, Window except, const fs::path& picture, const std::string& what,
                        const std::string& no_box, Problems& problems) {
    const Window box = wait_box(display, window_guard, except, [&] { return copy.running(); });
    if (box == 0) {
        problems.add(no_box);
        return false;
    }
    answer_box(display, box, picture, what);
    return true;
}

// The end of a copy whose box was answered: with status 1, else a problem (`not_ended`, or
// `other_status`), a copy that does not end being killed.
void expect_refused_end(Child& copy, const std::string& not_ended, const std::string& other_status,
                        Problems& problems) {
    const std::optional<int> status = copy.wait_end(exit_guard);
    if (!status) {
        problems.add(not_ended);
        copy.stop();
    } else if (!exited_with(*status, 1)) {
        problems.add(other_status);
    }
}

} // namespace

int rom_refused(const FaultRunOptions& options) {
    return run_on_display("rom-refused", Server::run, [&](RunDisplay& screen, Problems& problems) {
        Display* display = screen.display();
        Session session(options, display, screen.name(), problems);
        const fs::path cut = options.work / "cut_short.z64";
        const fs::path changed = options.work / "changed.z64";
        const std::size_t size = file_size_or_zero(options.image);
        if (!write_altered_image(options.image, cut, size / 2, 0) ||
            !write_altered_image(options.image, changed, 0, size / 2 + 1)) {
            problems.add("the altered images could not be written");
        }
        // Started on each by JTN_AUTOBOOT: a box says what is wrong, and the program ends with status 1
        // once it is answered.
        for (const auto& [image, text] : {std::pair{cut, cut_short_text}, std::pair{changed, damaged_text}}) {
            const std::string what = "autoboot on " + image.filename().string();
            const fs::path output = options.work / (image.stem().string() + ".txt");
            Child copy(session.program_start(true, std::nullopt, image, output));
            if (!refused_with_a_box(display, copy, 0, options.work / (image.stem().string() + "_box.ppm"), what,
                                    what + ": no message box appeared", problems)) {
                continue;
            }
            expect_refused_end(copy, what + ": the program did not end after its box was answered",
                               what + ": the program did not end with status 1", problems);
            const std::string out = read_file(output);
            if (out.find(text) == std::string::npos) {
                problems.add(what + ": the output does not hold \"" + text + "\"");
            }
        }
        // The launcher's Load ROM on the cut-short image: the same sentence in a box, and the
        // launcher goes on without a stored copy.
        if (session.start_launcher()) {
            const Window chooser = session.open_dialog();
            if (chooser != 0) {
                session.give_path(chooser, cut);
                const Window box = session.wait_box(window_guard);
                if (box == 0) {
                    problems.add("Load ROM on the cut-short image: no message box appeared");
                } else {
                    answer_box(display, box, options.work / "launcher_box.ppm", "Load ROM on the cut-short image");
                }
                std::this_thread::sleep_for(1s);
                if (!session.running()) {
                    problems.add("the launcher ended after the box");
                }
                if (fs::exists(session.stored_rom())) {
                    problems.add("the cut-short image was stored");
                }
            }
            session.end_by_destroying_window();
        }
        const std::string text = session.text();
        session.expect_end(0, text);
        session.expect_line(text, std::string("[ERROR] ") + cut_short_text);
        std::printf("[fault] output in %s\n", options.work.c_str());
    });
}

int two_instances(const FaultRunOptions& options) {
    return run_on_display("two-instances", Server::run, [&](RunDisplay& screen, Problems& problems) {
        Display* display = screen.display();
        Session first(options, display, screen.name(), problems);
        first.start(false);
        if (first.wait_window()) {
            const auto before = folder_files(first.data());
            // A second copy on the same data folder: told in a box, it ends and writes nothing there.
            const fs::path output = options.work / "second.txt";
            Child second(first.program_start(false, std::nullopt, {}, output));
            refused_with_a_box(display, second, first.window(), options.work / "second_box.ppm", "the second copy",
                               "the second copy showed no message box", problems);
            expect_refused_end(second, "the second copy did not end", "the second copy did not end with status 1",
                               problems);
            const std::string said = read_file(output);
            const std::string sentence = "Torvane 2: Quorixiled is already running with the data folder \"" +
                                         first.data().string() + "\" (process " + std::to_string(first.pid()) + ")";
            if (said.find(sentence) == std::string::npos) {
                problems.add("the second copy does not say \"" + sentence + "\"");
            }
            if (folder_files(first.data()) != before) {
                problems.add("the second copy changed a file in the data folder");
            }
            if (find_window(display, second.pid(), window_title) != 0) {
                problems.add("the second copy opened a window");
            }
            if (!first.running()) {
                problems.add("the first copy ended");
            }
            // A crash of the first copy leaves its lock file; the next start is not blocked by it.
            std::printf("[fault] the first copy is killed, as a crash ends it\n");
            kill(-first.pid(), SIGKILL);
            first.wait_end(exit_guard, "after SIGKILL");
            first.start(false);
            if (first.wait_window()) {
                if (find_unowned_window(display, window_title, first.window()) != 0) {
                    problems.add("a box was shown at the start after the crash");
                }
                std::printf("[fault] the start after the crash shows its launcher; its window is destroyed\n");
                first.end_by_destroying_window();
                const std::string text = first.text();
                first.expect_end(0, text);
                if (text.find("already running") != std::string::npos) {
                    problems.add("the start after the crash was told the folder is in use");
                }
            }
        }
        std::printf("[fault] output in %s\n", options.work.c_str());
    });
}

} // namespace whole_program::fault
