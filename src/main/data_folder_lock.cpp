// The data folder at the start: made, or the player told why it cannot be; its lock, and the box a
// second copy of the program shows.
#include "data_folder_lock.h"

#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "quorixui/program_config.h"

#include <cstdio>
#include <string>
#include <system_error>

bool make_data_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The folder test also covers a path that exists but is something else. It reuses ec, so on
    // failure ec holds either an error or nothing, and the message below then says "not a folder".
    if (!ec && std::filesystem::is_directory(folder, ec)) {
        return true;
    }
    // The platform's own explanation wins; only when it is empty does the text fall back to the
    // error, as in "cannot be made (Permission denied)".
    const std::string problem = platform::folder_problem(folder);
    const std::string text =
        "The program cannot start: its data folder \"" + platform::path_text(folder) + "\" " +
        (problem.empty() ? "cannot be made (" + (ec ? ec.message() : std::string("not a folder")) + ")" : problem) +
        "; make it a folder you may write to, or set XDG_DATA_HOME to one, and start the program again.";
    std::fprintf(stderr, "%s\n", text.c_str());
    quorixui::message_box(text.c_str());
    return false;
}

bool claim_data_folder(const std::filesystem::path& folder) {
    // The lock's name comes from the program id, so programs with different ids do not shut each
    // other out of one folder.
    const platform::FolderLock lock =
        platform::lock_data_folder(folder, quorixui::programconfig::get_program_id() + ".lock");
    switch (lock.state) {
    case platform::FolderLockState::held: return true;
    // Failing to lock does not stop the start: it is reported on stderr without a box, and the
    // caller goes on as if the lock were held.
    case platform::FolderLockState::unavailable:
        std::fprintf(stderr,
                     "[jtn] the data folder \"%s\" cannot be locked (%s); a second copy of the program on it "
                     "would not be stopped\n",
                     platform::path_text(folder).c_str(), lock.problem.c_str());
        return true;
    // Only this state leaves the switch, so everything below is the refusal.
    case platform::FolderLockState::in_use: break;
    }
    // An owner of 0 or less is left out of the message; 4211 would add " (process 4211)".
    const std::string owner = lock.owner > 0 ? " (process " + std::to_string(lock.owner) + ")" : std::string();
    const std::string text = quorixui::programconfig::get_program_name() +
                             " is already running with the data folder \"" + platform::path_text(folder) + "\"" +
                             owner +
                             ". Only one copy can use it at a time, or each would write its settings over the "
                             "other's: close the other copy, then start this one again.";
    std::fprintf(stderr, "[jtn] %s\n", text.c_str());
    quorixui::message_box(text.c_str());
    return false;
}
