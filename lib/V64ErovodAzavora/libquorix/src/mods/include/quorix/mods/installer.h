// The installer of files dropped on the window: preparation stages every accepted archive beside
// its final place in the mods folder as "<name>.new"; commit moves the staged files into place
// (keeping a replaced file as "<name>.old" until its move succeeded); cancel deletes them.
// Nothing is ever written outside the mods folder. Runs on the caller's thread, takes no lock of
// its own; the blocked-mod queries take the mod-context mutex.
#pragma once

#include "archive/zip_reader.h"
#include "quorix/version.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quorixui {

// The suffix of native mod libraries inside a package, the same on every platform so that one
// package serves all; the loader does not rely on it.
inline constexpr const char* kNativeLibrarySuffix = ".dll";

// Entry names longer than this (bytes) are refused, not cut.
inline constexpr std::size_t kMaxEntryNameBytes = 1023;

// The file operations of the installer, replaceable so that tests can make one fail.
class InstallFileOps {
public:
    virtual ~InstallFileOps() = default;
    // Renames, replacing an existing target file.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);
    // Copies a file; an existing target makes it fail (and is left as it is). A copy that fails
    // part-way removes what it wrote.
    virtual void copy(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);
    // Removes a file or an empty folder, never a folder's contents.
    virtual void remove(const std::filesystem::path& path, std::error_code& ec);
    // Removes a folder with its contents (links inside are removed, never followed).
    virtual void remove_folder(const std::filesystem::path& path, std::error_code& ec);
    // True when anything (a file, a folder, a link) is at the path.
    virtual bool exists(const std::filesystem::path& path);
};

// The standard file operations.
InstallFileOps& default_install_file_ops();

struct PendingModInstall {
    std::string mod_id;
    std::string display_name;
    quorix::Version version = quorix::Version::unset();  // until identified
    std::filesystem::path mod_path;                      // the final path
    std::vector<std::filesystem::path> additional_files; // native libraries
    bool needs_overwrite_confirmation = false;
};

class ModInstallation {
public:
    std::vector<std::string> errors; // one line per problem, in the order met
    std::vector<PendingModInstall> pending_installs;

    // Moves every staged file into place; one line in `errors` per failed move.
    void commit(std::vector<std::string>& errors_out, InstallFileOps& ops = default_install_file_ops()) const;
    // Deletes every staged file; `errors_out` ends empty.
    void cancel(std::vector<std::string>& errors_out, InstallFileOps& ops = default_install_file_ops()) const;
};

// Fills `installation` (emptied first) from the dropped paths, in drop order. Never throws for
// bad input; every problem is a line in `errors`.
void prepare_mod_installation(const std::vector<std::filesystem::path>& dropped, ModInstallation& installation,
                              InstallFileOps& ops = default_install_file_ops());

// One archive dropped directly, already open as `archive`.
void stage_single_mod_file(const std::filesystem::path& source, archive::ZipReader& archive,
                           ModInstallation& installation, InstallFileOps& ops = default_install_file_ops());

// One container: its ".nqm" and ".prz" entries, and its native libraries with its first mod.
void stage_mods_from_zip(const std::filesystem::path& container, archive::ZipReader& archive,
                         ModInstallation& installation, InstallFileOps& ops = default_install_file_ops());

// Moves P.new to P, keeping the old P as P.old until then; an old folder (an unpacked copy of
// the same mod) is removed with its contents once P is in place. Appends a line on failure.
void replace_with_staged_file(const std::filesystem::path& final_path, std::vector<std::string>& errors,
                              InstallFileOps& ops = default_install_file_ops());

} // namespace quorixui
