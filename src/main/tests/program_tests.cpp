// The real program, started as a child process with SDL's dummy drivers and a data folder of
// its own: where its output goes, its start-up failures and the rejected autoboot ROM.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string out;
};

// Runs the program in `folder` (also its data home) through the shell with `redirects`.
ProgramRun run_program(const fs::path& folder, const std::string& env, const std::string& redirects) {
    const std::string command = "cd '" + folder.string() + "' && env XDG_DATA_HOME='" + folder.string() +
                                "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + env + " '" PROGRAM_PATH "' " +
                                redirects;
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

fs::path fresh_folder(const char* name) {
    const fs::path folder = fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

const fs::path log_file = fs::path("Tvn2Quorixiled") / "Tvn2Quorixiled.log";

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

TEST(Program, AnAutobootRomThatIsRejectedEndsWithStatusOne) {
    const fs::path folder = fresh_folder("quorix_program_autoboot");
    std::ofstream(folder / "tvn2.z64") << "not a rom";
    const ProgramRun run = run_program(folder, "JTN_AUTOBOOT=1", "2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("JTN_AUTOBOOT ROM validation failed (err=2) for tvn2.z64.\n"), std::string::npos)
        << run.out;
    fs::remove_all(folder);
}

} // namespace
