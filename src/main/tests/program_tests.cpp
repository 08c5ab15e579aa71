// The real program, started as a child process with SDL's dummy drivers and a data folder of
// its own: where its output goes, its start-up failures, the rejected autoboot ROM, hostile
// settings files and a fault inside an allocation.
#include <gtest/gtest.h>

#include "program_child.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string out;
};

// Runs the program in `folder` (also its data home) through the shell with `redirects`. No display
// for the box that tells why the start ends (the fault runs look at it): it cannot wait.
ProgramRun run_program(const fs::path& folder, const std::string& env, const std::string& redirects) {
    const std::string command = "cd '" + folder.string() + "' && env XDG_DATA_HOME='" + folder.string() +
                                "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= " + env +
                                " '" PROGRAM_PATH "' " + redirects;
    ProgramRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
            run.out.append(buffer, n);
        }
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

using program_child::fresh_folder;

const fs::path log_file = fs::path("Tvn2Quorixiled") / "Tvn2Quorixiled.log";

using program_child::read_file;

struct TimedRun {
    bool ended = false; // within the limit; otherwise it was killed
    int status = 0;     // as waitpid gives it
    std::string out;    // stdout and stderr
};

// Runs the program in `folder` (also its data home) with SDL's dummy drivers, no display for a box
// and `env` added, for at most `limit`.
TimedRun run_program_within(const fs::path& folder, program_child::Environment env, std::chrono::seconds limit) {
    const fs::path output = folder / "output.txt";
    env.insert(env.begin(),
               {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    TimedRun run;
    run.ended = program_child::wait_end(program_child::start(PROGRAM_PATH, folder, output, env), limit, run.status);
    run.out = read_file(output);
    return run;
}

TEST(Program, WithoutAVulkanCapableDisplayTheWindowFailsWithStatusOneAfterTheSettingsLoaded) {
    // SDL's dummy video driver cannot make the Vulkan window the renderer draws into.
    const fs::path folder = fresh_folder("quorix_program");
    const ProgramRun run = run_program(folder, "", "2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("[jtn] main start\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Failed to create window: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("terminate handler"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / log_file));
    // Start-up loaded (and so wrote) every settings file before the runtime started.
    for (const char* name : {"general.json", "graphics.json", "sound.json"}) {
        EXPECT_TRUE(fs::exists(folder / "Tvn2Quorixiled" / name)) << name;
    }
    fs::remove_all(folder);
}

TEST(Program, WithoutUsableStandardStreamsOutputGoesToTheLogFile) {
    const fs::path folder = fresh_folder("quorix_program_log");
    const ProgramRun run = run_program(folder, "", ">&- 2>&-");
    EXPECT_EQ(run.status, 1);
    std::ifstream log(folder / log_file);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("[jtn] main start\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Failed to create window: "), std::string::npos) << text.str();
    fs::remove_all(folder);
}

// Closed standard streams and no log to be had (a named pipe in its place): what would go there is
// lost, never written into a file the program opens later (its settings files stay JSON), and with
// one stream still open that one says why, once.
TEST(Program, ClosedStandardStreamsWithoutALogGoNowhereAndTheOpenOneSaysWhy) {
    const fs::path folder = fresh_folder("quorix_program_no_log");
    const fs::path data = folder / "Tvn2Quorixiled";
    fs::create_directories(data);
    ASSERT_EQ(mkfifo((folder / log_file).c_str(), 0600), 0);
    const ProgramRun closed = run_program(folder, "", ">&- 2>&-");
    EXPECT_EQ(closed.status, 1);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
        if (entry.is_regular_file()) {
            const std::string text = read_file(entry.path());
            EXPECT_EQ(text.find("[jtn]"), std::string::npos) << entry.path() << ":\n" << text.substr(0, 2000);
        }
    }
    const ProgramRun one = run_program(folder, "", "2>&-");
    EXPECT_EQ(one.status, 1);
    const std::string line =
        "[jtn] the log file " + (folder / log_file).string() +
        " cannot be written (a named pipe is in its place, not a file); standard error goes nowhere\n";
    EXPECT_NE(one.out.find(line), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find(line), one.out.rfind(line)) << "said once";
    EXPECT_EQ(fs::status(folder / log_file).type(), fs::file_type::fifo);
    fs::remove_all(folder);
}

TEST(Program, AnAutobootRomThatIsRejectedEndsWithStatusOne) {
    const fs::path folder = fresh_folder("quorix_program_autoboot");
    std::ofstream(folder / "tvn2.z64") << "not a rom";
    const ProgramRun run = run_program(folder, "JTN_AUTOBOOT=1", "2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("JTN_AUTOBOOT ROM validation failed (err=2) for tvn2.z64.\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[ERROR] This is not a valid ROM file."), std::string::npos) << run.out;
    fs::remove_all(folder);
}

// A HOME that is a file, or a file where the data folder goes: the start is refused in one sentence
// that names what is wrong, before anything is written, and the file is left as it was.
TEST(Program, AHomeOrADataFolderThatIsAFileIsRefusedInOneSentence) {
    const fs::path folder = fresh_folder("quorix_program_not_a_folder");
    const fs::path file = folder / "Tvn2Quorixiled";
    std::ofstream(file) << "the player's notes";
    const struct {
        const char* label;
        std::string env;
        std::string sentence;
    } cases[] = {
        {"HOME", "XDG_DATA_HOME= HOME='" + file.string() + "'",
         "The program cannot start: HOME is set to \"" + file.string() +
             "\", which is not a folder (a file is there); set HOME to your home folder (or XDG_DATA_HOME to a "
             "folder for the program's data) and start the program again.\n"},
        {"data folder", "",
         "The program cannot start: its data folder \"" + file.string() +
             "\" is not a folder (a file is there); make it a folder you may write to, or set XDG_DATA_HOME to "
             "one, and start the program again.\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = run_program(folder, c.env, "2>&1");
        EXPECT_EQ(run.status, 1) << c.label << "\n" << run.out;
        EXPECT_NE(run.out.find(c.sentence), std::string::npos) << c.label << "\n" << run.out;
        EXPECT_EQ(run.out.find("[jtn] main start"), std::string::npos) << c.label << "\n" << run.out;
        EXPECT_EQ(read_file(file), "the player's notes") << c.label;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.label;
    }
    fs::remove_all(folder);
}

// A fault inside the allocator, with its lock held (a preloaded allocator faults at the main
// thread's first allocation once the reporters are installed): the report must not allocate, or
// it waits on that lock for ever. It is written, and the fault ends the process, at once.
TEST(Program, AFaultInsideAnAllocationIsReportedAndEndsTheProcess) {
#ifndef FAULT_IN_MALLOC_PATH
    GTEST_SKIP() << "no faulting allocator in this build";
#else
    const fs::path folder = fresh_folder("quorix_program_fault");
    const TimedRun run = run_program_within(
        folder, {{"LD_PRELOAD", FAULT_IN_MALLOC_PATH}, {"QUORIX_FAULT_IN_MALLOC_THREAD", "Tvn2Quorixiled"}},
        std::chrono::seconds(30));
    ASSERT_TRUE(run.ended) << "the crash report hung\n" << run.out;
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV) << run.out;
    EXPECT_NE(run.out.find("==== [jtn] unhandled exception 0xC0000005 at 0x"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[jtn]   thread \"Tvn2Quorixiled\" (id "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[jtn]   access WRITE address 0x0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  # 0  "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("==== [jtn] end backtrace ====\n"), std::string::npos) << run.out;
    fs::remove_all(folder);
#endif
}

// Settings files nested a million levels deep (valid JSON, 2 to 6 MB) are refused at start-up like
// a file that does not parse: each is kept as ".bad" with a message, and the defaults are used.
TEST(Program, SettingsFilesNestedAMillionLevelsDeepAreKeptAsBadAndTheDefaultsUsed) {
    const fs::path folder = fresh_folder("quorix_program_deep");
    const fs::path data = folder / "Tvn2Quorixiled";
    fs::create_directories(data);
    constexpr std::size_t levels = 1'000'000;
    std::string arrays = std::string(levels, '[') + std::string(levels, ']');
    std::string objects;
    objects.reserve(levels * 6 + 1);
    for (std::size_t i = 0; i < levels; ++i) {
        objects += "{\"a\":";
    }
    objects += "1" + std::string(levels, '}');
    const std::pair<const char*, const std::string*> files[] = {
        {"general.json", &arrays}, {"sound.json", &objects}, {"controls.json", &objects}};
    for (const auto& [name, text] : files) {
        std::ofstream(data / name, std::ios::binary) << *text;
    }
    const TimedRun run = run_program_within(folder, {}, std::chrono::seconds(60));
    ASSERT_TRUE(run.ended) << run.out;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << "the window fails, as always here\n"
                                                                       << run.out;
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        const fs::path bad = data / (std::string(name) + ".bad");
        EXPECT_EQ(fs::file_size(bad), text->size()) << run.out;
        const std::string kind = std::string(name) == "controls.json" ? "controls file" : "settings file";
        EXPECT_NE(run.out.find("Could not read the " + kind + " " + (data / name).string() +
                               " (the file nests deeper than 64 levels). It was kept as " + bad.string()),
                  std::string::npos)
            << run.out.substr(0, 4000);
    }
    // The settings files were written again with the defaults.
    EXPECT_EQ(read_file(data / "general.json").find('['), std::string::npos);
    fs::remove_all(folder);
}

// A named pipe or a folder in place of a settings file: start-up never blocks on it, leaves it as it
// is (and no temporary file beside it), and says why the settings cannot be saved.
TEST(Program, SettingsFilesThatCannotBeSavedAreLeftAloneAndNamed) {
    const fs::path folder = fresh_folder("quorix_program_unsaveable");
    const fs::path data = folder / "Tvn2Quorixiled";
    fs::create_directories(data);
    ASSERT_EQ(mkfifo((data / "general.json").c_str(), 0600), 0);
    fs::create_directories(data / "sound.json" / "inside");
    const TimedRun run = run_program_within(folder, {}, std::chrono::seconds(60));
    ASSERT_TRUE(run.ended) << "start-up blocked\n" << run.out;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.out;
    EXPECT_EQ(fs::status(data / "general.json").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(data / "sound.json" / "inside"));
    for (const char* name : {"general.json", "sound.json"}) {
        EXPECT_FALSE(fs::exists(data / (std::string(name) + ".temp"))) << name;
    }
    EXPECT_NE(run.out.find("The settings file \"" + (data / "general.json").string() +
                           "\" cannot be saved: it is not a file (a named pipe is in its place)."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("The settings file \"" + (data / "sound.json").string() +
                           "\" cannot be saved: it is not a file (a folder is in its place)."),
              std::string::npos)
        << run.out;
    fs::remove_all(folder);
}

} // namespace
