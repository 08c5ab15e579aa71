// Runs the real program on a cartridge image as a player would start it (JTN_AUTOBOOT, a fresh data
// folder, no launcher, no input) with the game report on and the runtime in lock-step
// (JTN_LOCKSTEP: the guest's time counts VI ticks, and each tick waits for the guest to settle, so
// that a run depends on the image alone, whatever the host's speed), and follows the stages of the
// run (stages.h) from the report. Then it closes the window as a player does (the window's close button,
// then "Quit" in the prompt, answered by keys through the X server) and checks the end: the program
// ends by itself with exit status 0, no crash or sanitizer report, every thread joined, the save
// image valid. A second run of the same image must submit the same display lists (and the bytes
// they read) for every frame through the end of the first demo match. The long first run draws at
// the game's own resolution (its data folder holds only that graphics setting); the second starts
// from an empty data folder, with the default settings, and has the Vulkan validation layer on
// when the Vulkan loader finds it (it slows the software driver several times over), and no
// validation error may appear. Once the program's window is up, the driver makes it smaller, as a
// player may resize it: the software driver draws every frame's picture at the window's size. A
// run at the game's own resolution gets a window of the picture's own size (320 x 240, the
// picture shown texel for texel); the run with the default settings gets 640 x 480, which it
// renders at twice the game's resolution; a player's run with --default-size keeps the program's
// own size and settings.
//
// Its options are described at the head of options.h. This file holds the driver's entry: the
// display opened, the run the options ask for made (the attract runs, the player's, the
// present-frames runs or a run under a fault), and the driver's verdict printed.
#include "attract_runs.h"
#include "fault_runs.h"
#include "image_text.h"
#include "options.h"
#include "player_runs.h"
#include "present_frames_runs.h"
#include "program_run.h"
#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

using namespace whole_program::driver;
using whole_program::ignore_x_errors;

int main(int argc, char** argv) {
    const Options o = parse_options(argc, argv);
    if (!o.fault.empty()) {
        for (const fs::path& file : {o.program, o.image}) {
            if (!fs::is_regular_file(file)) {
                usage("no file " + file.string());
            }
        }
        return whole_program::run_fault(o.fault, {o.program, o.image, o.work});
    }
    const char* display_name = std::getenv("DISPLAY");
    if (display_name == nullptr || *display_name == '\0') {
        std::puts("whole_program_driver: no display; skipped");
        return 77;
    }
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) {
        std::puts("whole_program_driver: the display cannot be opened; skipped");
        return 77;
    }
    XSetErrorHandler(&ignore_x_errors);
    for (const fs::path& file : {o.program, o.image}) {
        if (!fs::is_regular_file(file)) {
            usage("no file " + file.string());
        }
    }
    Outcome outcome;
    auto make_run = [&](const std::string& name) {
        Run run;
        run.name = name;
        run.folder = fs::absolute(o.work) / name;
        run.report = run.folder / "report.txt";
        run.output = run.folder / "output.txt";
        return run;
    };

    // The cartridge's font, by which the player's runs read the screen's texts.
    std::optional<whole_program::ImageFont> font;
    if (o.present_frames || o.player != PlayerDevice::none) {
        std::string why;
        font = whole_program::ImageFont::read(o.image, &why);
        if (!font) {
            std::printf("[font] the image's font is not read (%s): the checks that read texts do not pass\n",
                        why.c_str());
        }
    }
    const whole_program::ImageFont* image_font = font ? &*font : nullptr;
    if (o.present_frames) {
        follow_present_frames(o, display, image_font, make_run("frames"), outcome);
    } else if (o.player != PlayerDevice::none) {
        follow_player(o, display, image_font, make_run("player"), make_run("restart"), outcome);
    } else if (!o.expect_stop.empty()) {
        follow_stop(o, display, make_run("stop"), outcome);
    } else if (!follow_attract(o, display, make_run("first"), make_run("second"), outcome)) {
        XCloseDisplay(display);
        return 1;
    }
    XCloseDisplay(display);
    for (const std::string& problem : outcome.problems) {
        std::printf("FAILED: %s\n", problem.c_str());
    }
    std::puts(outcome.ok ? "whole_program_driver: passed" : "whole_program_driver: failed");
    return outcome.ok ? 0 : 1;
}
