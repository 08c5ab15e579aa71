// The installer of dropped mod archives, texture packs and containers.
#include "quorix/mods/installer.h"

#include "quorix/mods/facades.h"
#include "quorix/mods/manifest.h"
#include "quorix/mods/mod_file_handle.h"
#include "quorix/paths.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace quorixui {

namespace fs = std::filesystem;
using archive::ZipEntryInfo;
using archive::ZipOpenStatus;
using archive::ZipReader;
using archive::ZipReadStatus;

namespace {

// What a container may hand to the mods folder, checked on the sizes its directory declares
// before anything is written; extraction then stops any entry that passes its declared size.
constexpr std::uint64_t kMaxInstalledEntryBytes = std::uint64_t{1} << 30;
// The limit is inclusive: two entries of exactly 1 GiB each still fit, and one more byte refuses
// the whole container.
constexpr std::uint64_t kMaxInstalledTotalBytes = std::uint64_t{2} << 30;
// Packages and libraries barely compress (a package is a zip archive itself): an entry of some
// size that claims to inflate past this ratio is a decompression bomb.
constexpr std::uint64_t kMaxInflationRatio = 200;
// Entries below 1 MiB skip the ratio test, so a small file that happens to compress very well is
// not refused.
constexpr std::uint64_t kRatioCheckedFromBytes = std::uint64_t{1} << 20;

// Appends to the whole name instead of replacing the extension: "a.nqm" with ".new" gives
// "a.nqm.new". Staging, commit and cancel each derive the staged path from the final path with
// this function, so PendingModInstall never stores it. Going through u8string keeps non-ASCII
// names intact.
fs::path with_suffix(const fs::path& path, const char* suffix) {
    std::u8string text = path.u8string();
    for (const char* c = suffix; *c != '\0'; ++c) {
        text.push_back(static_cast<char8_t>(*c));
    }
    return fs::path(text);
}

std::string file_name(const fs::path& path) {
    return path.filename().string();
}

// The result keeps its dot and its letter case, so the comparisons with ".prz" and ".nqm" are
// exact.
std::string extension_of(const fs::path& path) {
    return path.extension().string();
}

// What identify() recognised. At most one flag is set; both stay false when the archive is neither
// kind or its manifest could not be read.
struct Identity {
    bool is_mod = false;
    bool is_pack = false;
};

// Reads "mod.json" (a mod) or, for a ".prz", a top-level "prism.json" in any letter case (a
// texture pack) into `install`.
Identity identify(ZipReader& archive, const fs::path& final_path, bool direct, PendingModInstall& install) {
    Identity identity;
    // The presence of "mod.json" settles the matter. If it cannot be extracted or parsed, the
    // result is returned with both flags false and `install` untouched, and the archive is not
    // tried as a texture pack.
    const std::optional<std::size_t> manifest_entry = archive.find("mod.json");
    if (manifest_entry) {
        std::vector<std::uint8_t> bytes;
        if (archive.extract(*manifest_entry, bytes, quorix::mods::kMaxManifestBytes) == ZipReadStatus::Ok) {
            quorix::mods::ModManifest manifest;
            std::string param;
            // With a null config the option schema is still checked, but no option is registered
            // anywhere; only the manifest fields are wanted here.
            if (quorix::mods::parse_manifest(manifest, bytes, param, nullptr) == quorix::mods::ModOpenError::Good) {
                install.mod_id = manifest.id;
                install.display_name = manifest.display_name;
                install.version = manifest.version;
                install.mod_path = final_path;
                identity.is_mod = true;
            }
        }
        return identity;
    }
    if (extension_of(final_path) == ".prz" && archive.find_ascii_nocase("prism.json")) {
        // A pack carries no id of its own, so its file name without the extension serves as both
        // id and display name: "Forest.prz" becomes "Forest".
        install.mod_id = final_path.stem().string();
        install.display_name = install.mod_id;
        // Only a directly dropped pack gets an explicit default version. For a pack from a
        // container the field stays as PendingModInstall initialises it.
        if (direct) {
            install.version = quorix::Version{};
        }
        install.mod_path = final_path;
        identity.is_pack = true;
    }
    return identity;
}

// Both staging functions call this before any library is attached to the install, so
// stage_mods_from_zip repeats the test for the libraries once it has chosen their owner.
void check_overwrite(PendingModInstall& install, InstallFileOps& ops) {
    install.needs_overwrite_confirmation = ops.exists(install.mod_path);
    for (const fs::path& extra : install.additional_files) {
        install.needs_overwrite_confirmation = install.needs_overwrite_confirmation || ops.exists(extra);
    }
}

// The reason is looked up by id alone, although the decision to block also takes the version.
std::string block_line(const std::string& name, const std::string& mod_id) {
    return "Ignoring " + name + " for installation. " +
           quorix::mods::get_block_reason_text(quorix::mods::get_mod_block_reason(mod_id));
}

// True when another item of this drop already goes to `final_path`.
bool already_staged(const ModInstallation& installation, const std::vector<fs::path>& libraries,
                    const fs::path& final_path) {
    // Final paths are compared because the staged name follows from them: two items with one final
    // path would share one ".new" file. `libraries` holds those of the container being read, which
    // belong to no pending install yet.
    for (const PendingModInstall& install : installation.pending_installs) {
        if (install.mod_path == final_path) {
            return true;
        }
        for (const fs::path& extra : install.additional_files) {
            if (extra == final_path) {
                return true;
            }
        }
    }
    for (const fs::path& library : libraries) {
        if (library == final_path) {
            return true;
        }
    }
    return false;
}

std::string repeat_line(const fs::path& final_path) {
    return file_name(final_path) + " appears more than once in this installation.";
}

// A container entry name that stays inside the mods folder: relative, '/'-separated, with no
// empty, "." or ".." component and no '\\', ':' or NUL, and short enough to keep whole.
bool is_safe_entry_name(const std::string& name) {
    if (name.empty() || name.size() > kMaxEntryNameBytes || name.front() == '/') {
        return false;
    }
    // The explicit length of 3 is needed because the literal contains a NUL; without it the string
    // would end after the colon and NUL would go unchecked.
    if (name.find_first_of(std::string("\\:\0", 3)) != std::string::npos) {
        return false;
    }
    // Walks the name component by component. "sub/a.nqm" gives "sub" and "a.nqm" and passes;
    // "sub//a.nqm" gives an empty second part and "sub/" an empty last one, so both are refused.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

// Creates the staged file P.new for an entry named `name`, checking that every folder between
// the mods folder and it is a real folder (no link leading out). An existing staged file is
// replaced, but never through a link.
std::FILE* create_staged_file(const fs::path& mods_folder, const std::string& name, const fs::path& staged) {
    std::error_code ec;
    // The walk starts below the mods folder, which is itself taken as given. Folders are not
    // created here, so "sub/a.nqm" can be staged only when "sub" already exists.
    fs::path folder = mods_folder;
    const fs::path relative = fs::path(name).parent_path();
    for (const fs::path& part : relative) {
        folder /= part;
        // symlink_status does not follow links, so a link to a folder reports itself as a link and
        // fails the directory test.
        const fs::file_status status = fs::symlink_status(folder, ec);
        if (ec || status.type() != fs::file_type::directory) {
            return nullptr;
        }
    }
    // The type decides here, not the error code: nothing at that path is the normal case and
    // simply leads on to creation.
    const fs::file_status existing = fs::symlink_status(staged, ec);
    if (existing.type() == fs::file_type::symlink || fs::is_directory(existing)) {
        return nullptr;
    }
    // The old staged file has to go first, because the exclusive open below fails on a file that
    // exists.
    if (fs::exists(existing)) {
        fs::remove(staged, ec);
        if (ec) {
            return nullptr;
        }
    }
    // "x": created anew, never opened through a link planted meanwhile.
    return std::fopen(staged.c_str(), "wbx");
}

// Streams the entry into `file` and closes it; false when extraction or a write failed, or the
// data passed the entry's declared size.
bool extract_to(ZipReader& archive, std::size_t index, std::FILE* file) {
    // Kept apart from the extraction status, so that a short write counts as a failure whatever
    // the reader reports for it.
    bool good = true;
    const ZipReadStatus status = archive.extract_streamed(
        index,
        [&](std::span<const std::uint8_t> piece) {
            if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
                good = false;
            }
            return good;
        },
        static_cast<std::size_t>(std::min(archive.entry(index).size, kMaxInstalledEntryBytes)));
    // Closing flushes buffered data, so a full disk may show up only here. The file is closed on
    // success and failure alike; a partial file stays on disk for the caller to remove.
    const bool closed = std::fclose(file) == 0;
    return status == ZipReadStatus::Ok && good && closed;
}

// Must accept the same extensions as the loop in stage_mods_from_zip. An extension handled only
// there would be written without counting towards the limits.
bool is_installed_entry(const std::string& name) {
    const std::string extension = extension_of(fs::path(std::u8string(name.begin(), name.end())));
    return extension == ".prz" || extension == ".nqm" || extension == kNativeLibrarySuffix;
}

// True when the entries the container step would write stay within the limits, by the sizes the
// archive declares.
bool within_install_limits(const ZipReader& archive) {
    // Entries that would not be installed are skipped, so a large readme or image in the container
    // does not count.
    std::uint64_t total = 0;
    for (std::size_t index = 0; index < archive.entry_count(); ++index) {
        const ZipEntryInfo& entry = archive.entry(index);
        if (!is_installed_entry(entry.name)) {
            continue;
        }
        if (entry.size > kMaxInstalledEntryBytes) {
            return false;
        }
        // Dividing avoids the overflow that multiplying compressed_size could cause. An entry of
        // 300 MiB (314572800 bytes) divided by 200 gives 1572864, so it must take up at least 1.5
        // MiB compressed.
        if (entry.size >= kRatioCheckedFromBytes && entry.size / kMaxInflationRatio > entry.compressed_size) {
            return false;
        }
        // The sum cannot wrap: each entry is at most 1 GiB by now, and the total is tested after
        // every addition.
        total += entry.size;
        if (total > kMaxInstalledTotalBytes) {
            return false;
        }
    }
    return true;
}

// The mod id of the folder mod at `folder`, or nothing when it holds no readable manifest.
std::optional<std::string> folder_mod_id(const fs::path& folder) {
    quorix::mods::ModOpenError error = quorix::mods::ModOpenError::Good;
    // The handle reports through `error` whether the folder could be opened, so that is tested
    // before the first read.
    quorix::mods::LooseModFileHandle handle(folder, error);
    if (error != quorix::mods::ModOpenError::Good) {
        return std::nullopt;
    }
    bool found = false;
    const std::vector<std::uint8_t> bytes = handle.read_file("mod.json", found, quorix::mods::kMaxManifestBytes);
    quorix::mods::ModManifest manifest;
    std::string param;
    // `found` is tested first, so the bytes are parsed only when the file was there.
    if (!found || quorix::mods::parse_manifest(manifest, bytes, param, nullptr) != quorix::mods::ModOpenError::Good) {
        return std::nullopt;
    }
    return manifest.id;
}

// A folder at the final path may be replaced only when it is the same mod (an unpacked copy of
// it); any other folder stays, and the item is refused. Returns the line of the refusal.
std::optional<std::string> folder_in_the_way(const PendingModInstall& install) {
    std::error_code ec;
    // A plain file, a link or nothing at all at the final path is no obstacle; only a real folder
    // needs the check on its mod id.
    if (fs::symlink_status(install.mod_path, ec).type() != fs::file_type::directory) {
        return std::nullopt;
    }
    // An empty optional never equals a string, so a folder without a readable manifest is refused.
    // This comparison matters because commit later deletes the replaced folder with everything in
    // it.
    if (folder_mod_id(install.mod_path) == install.mod_id) {
        return std::nullopt;
    }
    return "Unable to install " + file_name(install.mod_path) + ": a folder of that name that is not the mod " +
           install.mod_id + " is in the mod directory.";
}

} // namespace

// --- File operations -----------------------------------------------------------------------

void InstallFileOps::rename(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::rename(from, to, ec);
}

void InstallFileOps::copy(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // Noted before copying, because copy_options::none reports an error when the target exists.
    // The clean-up below must then leave that file alone, since this call did not write it.
    const bool was_there = exists(to);
    fs::copy_file(from, to, fs::copy_options::none, ec);
    if (ec && !was_there) {
        // A copy cut short (a full disk) leaves what it wrote, which would refuse every later
        // install of the same file.
        std::error_code ignored;
        if (fs::is_regular_file(fs::symlink_status(to, ignored))) {
            fs::remove(to, ignored);
        }
    }
}

// Fails on a folder that is not empty. replace_with_staged_file relies on that when it clears an
// earlier ".old".
void InstallFileOps::remove(const fs::path& path, std::error_code& ec) {
    fs::remove(path, ec);
}

// Deletes the folder with all its contents, so call it only for a folder whose identity has been
// checked.
void InstallFileOps::remove_folder(const fs::path& path, std::error_code& ec) {
    fs::remove_all(path, ec);
}

// Links are not followed, so a dangling link counts as existing and asks for confirmation like a
// file. A path whose status cannot be read counts as absent.
bool InstallFileOps::exists(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// One shared instance, created on first use; callers hold a reference and do not own it.
InstallFileOps& default_install_file_ops() {
    static InstallFileOps ops;
    return ops;
}

// --- Preparation ---------------------------------------------------------------------------

void prepare_mod_installation(const std::vector<fs::path>& dropped, ModInstallation& installation,
                              InstallFileOps& ops) {
    // Only the record is reset. Files staged by an earlier preparation stay on disk unless commit
    // or cancel ran on it first.
    installation = ModInstallation{};
    // A bare library refuses the whole drop. This pass runs before anything is staged, so
    // returning here leaves nothing to clean up.
    for (const fs::path& path : dropped) {
        if (extension_of(path) == kNativeLibrarySuffix) {
            installation.errors.push_back("The provided mod(s) must be installed without extracting the ZIP file(s). "
                                          "Please install the mod ZIP file(s) directly.");
            return;
        }
    }
    for (const fs::path& path : dropped) {
        std::error_code ec;
        ZipReader archive;
        // A bad item is reported and skipped, and the rest of the drop is still prepared.
        if (!fs::is_regular_file(path, ec) || ZipReader::open_file(path, archive) != ZipOpenStatus::Ok) {
            installation.errors.push_back(file_name(path) + " is not a valid zip or mod.");
            continue;
        }
        const std::string extension = extension_of(path);
        // Any other extension is taken for a container, whatever the file is called, as long as it
        // opens as a zip archive.
        if (extension == ".prz" || extension == ".nqm") {
            stage_single_mod_file(path, archive, installation, ops);
        } else {
            stage_mods_from_zip(path, archive, installation, ops);
        }
    }
}

void stage_single_mod_file(const fs::path& source, ZipReader& archive, ModInstallation& installation,
                           InstallFileOps& ops) {
    // The item keeps its own file name, so "a/x.nqm" and "b/x.nqm" dropped together have the same
    // final path, and the second is reported as a repeat.
    const fs::path final_path = quorix::get_mods_folder_path() / source.filename();
    const fs::path staged = with_suffix(final_path, ".new");
    const std::string name = file_name(source);
    // Tested before anything touches the staged path, which in a repeat belongs to the item
    // accepted earlier.
    if (already_staged(installation, {}, final_path)) {
        installation.errors.push_back(repeat_line(final_path));
        return;
    }
    PendingModInstall install;
    const Identity identity = identify(archive, final_path, true, install);
    // Runs before the test for a recognised kind, so a blocked item gives the reason for the block
    // as its only message.
    if (quorix::mods::is_mod_blocked(install.mod_id, install.version)) {
        installation.errors.push_back(block_line(name, install.mod_id));
        return;
    }
    if (!identity.is_mod && !identity.is_pack) {
        installation.errors.push_back(name + " is not a mod.");
        // Nothing has been copied in this call yet, so this clears a staged file that was already
        // at that path. A failure to remove it is ignored.
        std::error_code ec;
        ops.remove(staged, ec);
        return;
    }
    // Checked before copying, so a refusal leaves no staged file behind.
    if (const std::optional<std::string> line = folder_in_the_way(install)) {
        installation.errors.push_back(*line);
        return;
    }
    std::error_code ec;
    // The dropped file is copied, not moved, and stays where the user has it. Staging beside the
    // final path leaves commit with nothing but a rename inside one folder.
    ops.copy(source, staged, ec);
    if (ec) {
        installation.errors.push_back("Unable to install " + name + " to mod directory.");
        return;
    }
    check_overwrite(install, ops);
    // Recorded last, after the copy succeeded, so a pending install stands for a ".new" file that
    // was really written.
    installation.pending_installs.push_back(std::move(install));
}

void stage_mods_from_zip(const fs::path& container, ZipReader& archive, ModInstallation& installation,
                         InstallFileOps& ops) {
    const fs::path mods_folder = quorix::get_mods_folder_path();
    const std::string container_name = file_name(container);
    // Final paths of the libraries extracted so far. They wait here because a library may come
    // before the mod that will own it.
    std::vector<fs::path> libraries;
    // An index and not a pointer, because pending_installs may reallocate as it grows.
    std::optional<std::size_t> first_mod;
    // Set for each package entry, even one that fails later, so "No mods found" is not added on
    // top of that entry's own error.
    bool saw_mod_entry = false;

    // Runs before the first write, so a refused container leaves nothing on disk.
    if (!within_install_limits(archive)) {
        installation.errors.push_back(container_name + " would unpack to more than the mod directory accepts.");
        return;
    }
    for (std::size_t index = 0; index < archive.entry_count(); ++index) {
        const std::string& entry_name = archive.entry(index).name;
        // The name's bytes are taken as UTF-8. The name is not checked yet, and an absolute one
        // would replace mods_folder in this join, so the path is only compared and formatted until
        // is_safe_entry_name has passed.
        const fs::path final_path = mods_folder / fs::path(std::u8string(entry_name.begin(), entry_name.end()));
        const std::string extension = extension_of(final_path);
        const bool is_package = extension == ".prz" || extension == ".nqm";
        const bool is_library = extension == kNativeLibrarySuffix;
        if (!is_package && !is_library) {
            continue;
        }
        if (is_package) {
            saw_mod_entry = true;
        }
        // Has to come before create_staged_file, which would delete the staged file of the entry
        // accepted earlier.
        if (already_staged(installation, libraries, final_path)) {
            installation.errors.push_back(repeat_line(final_path));
            continue;
        }
        const fs::path staged = with_suffix(final_path, ".new");
        // A refused name and a file that cannot be created both end as a null pointer and share
        // one message, which depends only on the kind of entry.
        std::FILE* file =
            is_safe_entry_name(entry_name) ? create_staged_file(mods_folder, entry_name, staged) : nullptr;
        if (file == nullptr) {
            installation.errors.push_back(is_package ? "Unable to write to mod directory."
                                                     : "Failed to install " + container_name + " to mod directory.");
            continue;
        }
        std::error_code ec;
        if (!extract_to(archive, index, file)) {
            // extract_to has already closed the file, so the partial data can be removed here.
            ops.remove(staged, ec);
            installation.errors.push_back("Failed to install " + container_name + " to mod directory.");
            continue;
        }
        // A library is not examined beyond its extraction; its owner is settled after the loop.
        if (is_library) {
            libraries.push_back(final_path);
            continue;
        }
        const std::string invalid_line = "Invalid mod (" + file_name(final_path) + ") in " + container_name + ".";
        ZipReader staged_archive;
        // A package is a zip archive itself, so it is opened and identified from its extracted
        // copy, not through the container.
        if (ZipReader::open_file(staged, staged_archive) != ZipOpenStatus::Ok) {
            installation.errors.push_back(invalid_line);
            ops.remove(staged, ec);
            continue;
        }
        PendingModInstall install;
        const Identity identity = identify(staged_archive, final_path, false, install);
        const bool recognised = identity.is_mod || identity.is_pack;
        if (quorix::mods::is_mod_blocked(install.mod_id, install.version)) {
            installation.errors.push_back(block_line(file_name(final_path), install.mod_id));
            // A blocked package that was not recognised either gets both messages.
            if (!recognised) {
                installation.errors.push_back(invalid_line);
            }
            // Replacing the reader drops whatever hold it has on the staged file. Windows refuses
            // to remove a file that is still open, so this comes before the removal.
            staged_archive = ZipReader();
            ops.remove(staged, ec);
            continue;
        }
        if (!recognised) {
            installation.errors.push_back(invalid_line);
            staged_archive = ZipReader();
            ops.remove(staged, ec);
            continue;
        }
        if (const std::optional<std::string> line = folder_in_the_way(install)) {
            installation.errors.push_back(*line);
            staged_archive = ZipReader();
            ops.remove(staged, ec);
            continue;
        }
        check_overwrite(install, ops);
        installation.pending_installs.push_back(std::move(install));
        // Decided by extension, so a texture pack never becomes the owner of the libraries. The
        // index is that of the install just added.
        if (!first_mod && extension == ".nqm") {
            first_mod = installation.pending_installs.size() - 1;
        }
    }

    // All libraries go to the first accepted ".nqm": with a.nqm, b.nqm and one library, the
    // library belongs to a.nqm. Without such a mod their staged files are deleted and no message
    // is added.
    if (!libraries.empty()) {
        if (!first_mod) {
            for (const fs::path& library : libraries) {
                std::error_code ec;
                ops.remove(with_suffix(library, ".new"), ec);
            }
        } else {
            PendingModInstall& mod = installation.pending_installs[*first_mod];
            mod.additional_files.insert(mod.additional_files.end(), libraries.begin(), libraries.end());
            // check_overwrite ran before these files were attached, so their final paths are
            // tested here. One existing library is enough to ask for confirmation.
            for (const fs::path& library : libraries) {
                mod.needs_overwrite_confirmation = mod.needs_overwrite_confirmation || ops.exists(library);
            }
        }
    }
    if (!saw_mod_entry) {
        installation.errors.push_back("No mods found in " + container_name + ".");
    }
}

// --- Commit and cancel ---------------------------------------------------------------------

void replace_with_staged_file(const fs::path& final_path, std::vector<std::string>& errors, InstallFileOps& ops) {
    const fs::path staged = with_suffix(final_path, ".new");
    const fs::path old = with_suffix(final_path, ".old");
    const std::string line = "Unable to rename " + file_name(final_path) + ".";
    std::error_code ec;
    // Remembered for the whole swap: it decides whether there is something to put back on failure
    // and something to delete on success.
    const bool had_old = ops.exists(final_path);
    if (had_old) {
        ops.remove(old, ec); // a file or an empty folder only, never a folder's contents
        // A failed removal is not an error in itself; if the leftover blocks the next rename, that
        // rename reports it.
        ec.clear();
        ops.rename(final_path, old, ec);
        if (ec) {
            // The installed file has not moved, so only the staged copy needs discarding.
            ops.remove(staged, ec);
            errors.push_back(line);
            return;
        }
    }
    ops.rename(staged, final_path, ec);
    if (ec) {
        ops.remove(staged, ec);
        // The previous file or folder goes back to its final path. Without an earlier one there is
        // nothing to restore.
        if (had_old) {
            ops.rename(old, final_path, ec);
        }
        errors.push_back(line);
        return;
    }
    if (had_old) {
        // A folder in the way was checked to be the same mod when it was staged. Left behind,
        // it would open beside the new mod and could shadow it, so it goes, or the user hears.
        const bool old_is_folder = fs::symlink_status(old, ec).type() == fs::file_type::directory;
        // The status query may have set the code, and what is reported below must concern the
        // removal alone.
        ec.clear();
        if (old_is_folder) {
            ops.remove_folder(old, ec);
            if (ec) {
                errors.push_back("Unable to remove the old folder " + file_name(old) + ".");
            }
        } else {
            // A file that cannot be deleted is not reported; the next replacement of the same path
            // tries again at its start.
            ops.remove(old, ec);
        }
    }
}

// Each file is swapped on its own: a failure adds a line and the others still go ahead, so there
// is no rollback across the installation. The record is const and keeps its entries, so call this
// once. A second call would find no staged files and report every item.
void ModInstallation::commit(std::vector<std::string>& errors_out, InstallFileOps& ops) const {
    errors_out.clear();
    for (const PendingModInstall& install : pending_installs) {
        replace_with_staged_file(install.mod_path, errors_out, ops);
        for (const fs::path& extra : install.additional_files) {
            replace_with_staged_file(extra, errors_out, ops);
        }
    }
}

// Deletes the staged files and leaves the installed ones alone. Removal errors are ignored, so
// errors_out always comes back empty.
void ModInstallation::cancel(std::vector<std::string>& errors_out, InstallFileOps& ops) const {
    errors_out.clear();
    for (const PendingModInstall& install : pending_installs) {
        std::error_code ec;
        ops.remove(with_suffix(install.mod_path, ".new"), ec);
        for (const fs::path& extra : install.additional_files) {
            ops.remove(with_suffix(extra, ".new"), ec);
        }
    }
}

} // namespace quorixui
