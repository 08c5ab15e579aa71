// The program under faults on the player's own path, each a short run of the test build driven as a
// player drives it (the launcher, the file dialog, the settings, by keys through the X server):
//
//   window-closed     Load ROM opens the file dialog (cancelled, then a file chosen), the settings
//                     are closed twice over a newer controls file and a general settings file with
//                     a key and a value this version does not know, Start Game by Return held as a
//                     person holds it: the game counts its power-on (Return is also Start, which
//                     held at power-on opens its Controller Pak manager); then the window is
//                     destroyed from outside. The program ends with status 0, the save written and
//                     no crash report; both settings files keep what they held.
//   held-close        A named pipe at ~/.icons/default/index.theme (the cursor theme, read in the main
//                     thread's first event pump) holds the main thread while the launcher shows: the
//                     window manager's close request ends the program within 25 s with status 0, no
//                     process left and the player's settings as they were. A second start on the same
//                     data folder is not refused; the game runs and saves while the main thread is
//                     held, and the window destroyed from outside ends it alike, its save whole.
//   box-at-interrupt  A named pipe at the stored ROM's temporary name (autoboot): the start goes on,
//                     the pipe renamed aside. A folder at the save file's path is renamed aside at the
//                     game's start with a message box; Ctrl+C to the program's process group while the
//                     box is open leaves no process behind within 5 s.
//   display-lost      On an X server of the run's own, the settings folder made read-only and a
//                     setting changed and closed by keys: the "Settings cannot be saved" prompt is
//                     shown in the window, once; then the file dialog is opened and cancelled and the
//                     X server killed: the program runs its display-loss shutdown, which the test
//                     build holds before its saves until main is about to return (JTN_DISPLAY_LOSS_PAUSE),
//                     and ends with status 1 after the saves all the same. The run is made as an
//                     unprivileged user when the driver is root, for whom mode 500 refuses writes.
//   launcher-box      The launcher's box over an image of another game chosen in the file dialog
//                     costs no more CPU time than the launcher at rest; the window destroyed, and in
//                     a second run SIGINT to the program's process alone, leave no process within 5 s.
//   dialog-fifo       A named pipe at the file dialog's recently-used list: Load ROM says in a box that
//                     the dialog cannot open; the box's process ended from outside is logged as a box
//                     closed without an answer; the close button ends the program. In a second run
//                     the pipe appears while the dialog is open: a box that names it when the toolkit
//                     is held up reading it, and the close button ends the program within 5 s. In a
//                     third, a pipe at fontconfig's settings, which no check lists: Load ROM names it
//                     in a box within 8 s and the launcher goes on.
//   odd-folders       On an X server of the run's own: the game from a data folder whose path is not
//                     UTF-8, its stored ROM and first save written there; the launcher from a working
//                     folder that was removed; a working folder that cannot be searched, which a box
//                     and the output name as why it cannot start. HOME a file (no XDG_DATA_HOME): a
//                     box says in one sentence that HOME is not a folder, status 1, the file kept. The
//                     game from a data folder whose path is 4,070 bytes: the box names the save's
//                     temporary file, whose path passes the limit, not the saves folder; status 1.
//   rom-refused       A cut-short and a changed copy of the image by JTN_AUTOBOOT, then the cut-short
//                     one through the launcher's Load ROM: each is told in a box with a sentence
//                     saying what is wrong; the automatic starts end with status 1 once it is
//                     answered, the launcher goes on and stores nothing.
//   two-instances     A second copy on a data folder the first runs on is told so in a box, ends
//                     with status 1 and changes no file there; after the first is killed (as a crash
//                     ends it), its lock file does not stop the next start.
//   large-controls    A controls file of 2,000 profiles rewritten by closing Controls, then again
//                     after a restart: read back whole, the same bytes both times. One of 100,000
//                     profiles: the launcher shows, and the start rewrites nothing; Controls opens
//                     and closes by keys, and Exit ends the program, each within 10 s; the file
//                     then holds the 100,000 profiles within the 8 MiB read back.
//   linked-files      general.json and the save file are links into another folder: a setting
//                     changed by keys and the game's first save go to the files they name, with the
//                     backups beside those, and both stay links.
//   edited-settings   general.json edited by another program while the launcher runs, then a setting
//                     changed by keys: the edited file is kept whole as general.json.kept1, the
//                     save writes the program's settings, and the "Settings changed by another
//                     program" prompt naming the copy is shown in the window, once.
//   start-held        A named pipe at ~/.drirc (read by the Vulkan driver as the renderer starts), at
//                     ~/.Xdefaults (read by Xlib as the window is made), at ~/.asoundrc (read by
//                     the sound library before the runtime starts), at a driver file VK_DRIVER_FILES
//                     names (read by the Vulkan loader as the window is made), then at the cursor
//                     theme's ~/.icons/default/index.theme (read on the main thread once the
//                     launcher is drawn): a box names the file that holds the program (and the
//                     variable that names it); the termination signal or the interrupt ends it
//                     within 25 s with its status (143, 130), the pipe and every file the player
//                     had left as they were.
//   start-refused     VK_ICD_FILENAMES naming a garbage file, SDL_VIDEODRIVER naming a driver SDL
//                     lacks, a limit of 8 open files and one of 2 GiB of address space (the limits
//                     not in the address sanitizer's build: its undefined-behaviour checks need a
//                     descriptor to spare, and it reserves more address space at its start): a box
//                     says in one sentence what failed and the variable or limit behind it;
//                     answered, the program ends with status 1 and every file the player had left
//                     as it was.
//   no-display        DISPLAY unset (also with SDL's X11 driver asked for by name, in either case),
//                     an X display no server answers, a garbage WAYLAND_DISPLAY: the program ends
//                     with status 1 in one sentence saying that no display could be opened, naming
//                     what it tried, and no word of Vulkan.
#pragma once

#include <filesystem>
#include <string>

namespace whole_program {

struct FaultRunOptions {
    std::filesystem::path program; // the test build
    std::filesystem::path image;   // the cartridge it takes
    std::filesystem::path work;    // the run's folder (made afresh)
};

bool is_fault_run(const std::string& name);

// Runs the named run; 0 when it passed, 1 when it failed, 77 when it cannot run here (no display,
// no Xvfb, no way to refuse writes). Prints what it saw and every problem.
int run_fault(const std::string& name, const FaultRunOptions& options);

} // namespace whole_program
