// The ROM check: byte order, digest and header name; the stored big-endian copy of the
// accepted image in the data folder.
#include "quorix/game_registry.h"
#include "quorix/paths.h"
#include "quorix/rom_store.h"

#include "guestos/errors.h"
#include "platform/files.h"

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace quorix {
namespace {

// Larger files are no cartridge image (the biggest are 64 MiB); refusing them early keeps a
// stray multi-gigabyte file from being read into memory.
constexpr std::uint64_t max_rom_file_size = 256ull << 20;

constexpr std::size_t header_name_offset = 0x20;

enum class ReadStatus { Ok, CannotOpen, Folder, NotAFile, TooLarge };

// Only a plain file is read: opening a named pipe, a device or a socket could block the caller
// or never end.
ReadStatus read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
    out.clear();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        return ReadStatus::CannotOpen;
    }
    if (std::filesystem::is_directory(status)) {
        return ReadStatus::Folder;
    }
    if (!std::filesystem::is_regular_file(status)) {
        return ReadStatus::NotAFile;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return ReadStatus::CannotOpen;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        return ReadStatus::CannotOpen;
    }
    if (static_cast<std::uint64_t>(size) > max_rom_file_size) {
        return ReadStatus::TooLarge;
    }
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        out.clear();
        return ReadStatus::CannotOpen;
    }
    return ReadStatus::Ok;
}

// Brings a padded image into big-endian order by its first word; false for an unknown order.
bool to_big_endian(std::vector<std::uint8_t>& rom) {
    const std::uint8_t* m = rom.data();
    if (m[0] == 0x80 && m[1] == 0x37 && m[2] == 0x12 && m[3] == 0x40) {
        return true;
    }
    if (m[0] == 0x37 && m[1] == 0x80 && m[2] == 0x40 && m[3] == 0x12) {
        for (std::size_t i = 0; i < rom.size(); i += 2) {
            std::swap(rom[i], rom[i + 1]);
        }
        return true;
    }
    if (m[0] == 0x40 && m[1] == 0x12 && m[2] == 0x37 && m[3] == 0x80) {
        for (std::size_t i = 0; i < rom.size(); i += 4) {
            std::swap(rom[i], rom[i + 3]);
            std::swap(rom[i + 1], rom[i + 2]);
        }
        return true;
    }
    return false;
}

// A stored-ROM path taken by a folder, a pipe or a device fails every check and every store. It
// is renamed aside (whatever it holds is kept) with a message, so a fresh copy can be stored.
// True when the path is now free or a plain file.
bool clear_stored_path(const std::filesystem::path& path) {
    return guestos::move_aside_if_not_a_file(path, "stored ROM", "a fresh copy of the ROM can be stored",
                                             "choose the ROM again");
}

std::uint64_t digest(const std::vector<std::uint8_t>& bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

// Why the last store of a copy on this thread failed, for the player's message.
thread_local std::string store_failure;

// Writes the image beside its final name and moves it into place in one step, so a failed
// write leaves neither a partial copy nor a damaged old one. A folder or a pipe at the temporary
// name is renamed aside like one at the stored path: opening a pipe for writing would wait for a
// reader for good, and the writer's own check refuses both.

bool write_stored_copy(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
    store_failure =
        "Something that is not a file stands at \"" + platform::path_text(target) + "\" and could not be moved aside";
    const std::filesystem::path temp = platform::temp_file_path(target);
    if (!clear_stored_path(target) ||
        !guestos::move_aside_if_not_a_file(temp, "temporary file of the stored ROM",
                                           "a fresh copy of the ROM can be stored", "choose the ROM again")) {
        return false;
    }
    bool ok = false;
    errno = 0;
    int error = 0;
    {
        platform::OutputFile out = platform::open_output_file_with_backup(target, std::ios::binary);
        if (out) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            ok = static_cast<bool>(out);
            if (ok) {
                out.close(); // a full disk may refuse the last of it only here
                ok = !out.fail();
            }
        }
        error = errno;
    }
    if (ok) {
        errno = 0;
        // A link at the stored path stays a link: the file it names is replaced.
        ok = platform::sync_file(temp) && platform::replace_file_atomically(temp, platform::followed_link(target));
        error = errno;
    }
    if (!ok) {
        // The player is told why, with the file.
        error = error != 0 ? error : EIO;
        store_failure = "\"" + platform::path_text(target) + "\" could not be written (" +
                        std::generic_category().message(error) + ")";
        std::fprintf(stderr, "The copy of the ROM could not be stored at \"%s\" (%s).\n",
                     platform::path_text(target).c_str(), std::generic_category().message(error).c_str());
        platform::discard_output_file(target);
    }
    return ok;
}

// The stored copy's bytes (empty when missing) and whether they match the digest; an
// invalid copy is deleted. One that cannot be deleted (a read-only folder) is said on stderr and
// counts as no copy.
bool check_stored_file(const GameEntry& entry, std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = stored_rom_path(entry.game_id);
    if (!clear_stored_path(path)) {
        bytes.clear();
        return false;
    }
    if (read_whole_file(path, bytes) != ReadStatus::Ok) {
        bytes.clear();
    }
    if (digest(bytes) == entry.rom_hash) {
        return true;
    }
    bytes.clear();
    std::error_code ec;
    // Where no copy is stored there is nothing to remove, and nothing to say: a data folder that is
    // read-only or not a folder refuses the removal of a file that is not there.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        return false;
    }
    std::filesystem::remove(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        std::fprintf(stderr,
                     "The stored copy of the ROM \"%s\" does not match the game and could not be removed (%s).\n",
                     platform::path_text(path).c_str(), ec.message().c_str());
    }
    return false;
}

} // namespace

RomCheckResult select_rom(const std::filesystem::path& path, std::string_view game_id) {
    const GameEntry* entry = find_game(game_id);
    if (entry == nullptr) {
        return RomCheckResult::OtherError;
    }
    std::vector<std::uint8_t> rom;
    const ReadStatus status = read_whole_file(path, rom);
    if (status == ReadStatus::TooLarge || status == ReadStatus::NotAFile) {
        return RomCheckResult::NotARom;
    }
    if (status != ReadStatus::Ok || rom.empty()) {
        return RomCheckResult::FailedToOpen;
    }
    const std::size_t file_size = rom.size();
    rom.resize((rom.size() + 3) & ~std::size_t(3), 0);
    if (!to_big_endian(rom)) {
        return RomCheckResult::NotARom;
    }
    if (digest(rom) != entry->rom_hash) {
        const std::string& name = entry->internal_name;
        if (name.empty()) {
            return RomCheckResult::IncorrectVersion;
        }
        if (rom.size() < header_name_offset + name.size()) {
            return RomCheckResult::NotARom;
        }
        const bool same_name = std::memcmp(rom.data() + header_name_offset, name.data(), name.size()) == 0;
        if (!same_name) {
            return RomCheckResult::IncorrectRom;
        }
        // With the supported image's size known, a copy of it that was cut short or changed is told
        // apart from another version.
        if (entry->rom_size != 0 && file_size < entry->rom_size) {
            return RomCheckResult::CutShort;
        }
        return file_size == entry->rom_size ? RomCheckResult::Damaged : RomCheckResult::IncorrectVersion;
    }
    if (!write_stored_copy(stored_rom_path(entry->game_id), rom)) {
        return RomCheckResult::NotStored;
    }
    return RomCheckResult::Good;
}

std::string rom_check_message(RomCheckResult result) {
    std::string text = rom_check_result_text(result);
    if (result == RomCheckResult::NotStored) {
        text += " " + store_failure + ".";
    }
    return text;
}

bool check_stored_rom(const GameEntry& entry) {
    std::vector<std::uint8_t> bytes;
    return check_stored_file(entry, bytes);
}

bool load_stored_rom(std::string_view game_id) {
    const GameEntry* entry = find_game(game_id);
    if (entry == nullptr) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!check_stored_file(*entry, bytes)) {
        return false;
    }
    set_rom_contents(std::move(bytes));
    return true;
}

} // namespace quorix
