// Mod file access over zip archives and folders.
#include "quorix/mods/mod_file_handle.h"

#include <fstream>
#include <system_error>

namespace quorix::mods {

namespace fs = std::filesystem;

// Reads the files of a mod by name, from a zip archive or from a folder, and reports each outcome
// as a status. The constructors report through their error argument whether the archive or folder
// could be opened, so callers look at it before reading. The zip variant finds an entry and has
// the reader extract it, while the folder variant first turns the name into a path that stays
// inside the root. read_file reduces the status to a found flag.
const char* mod_file_read_status_text(ModFileReadStatus status) {
    switch (status) {
    case ModFileReadStatus::Ok: return "ok";
    case ModFileReadStatus::NotFound: return "file not found";
    case ModFileReadStatus::TooLarge: return "file too large";
    case ModFileReadStatus::UnsupportedMethod: return "compressed with a method this program cannot unpack";
    case ModFileReadStatus::Encrypted: return "encrypted";
    case ModFileReadStatus::ReadFailed: return "damaged data or a CRC mismatch";
    }
    return "unknown file read status";
}

// Judges the text of the name alone and touches no file. Both slash kinds split it on every host:
// "a/b.txt" passes, "a/../b" fails at its second part, and "C:x" fails through the colon in its
// first part. Empty parts, as in "a//b", are accepted.
bool is_contained_relative_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') {
        return false;
    }
    std::size_t start = 0;
    bool first = true;
    // The bound includes size() so that the part after a final slash is looked at too: for "a/"
    // the last round starts at 2 and sees an empty part.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view part = name.substr(start, end - start);
        if (part == "." || part == ".." || part.find('\0') != std::string_view::npos) {
            return false;
        }
        if (first && part.find(':') != std::string_view::npos) {
            return false; // a drive or stream name on hosts that have them
        }
        first = false;
        start = end + 1;
    }
    return true;
}

std::vector<std::uint8_t> ModFileHandle::read_file(const std::string& name, bool& exists, std::size_t max_size) {
    std::vector<std::uint8_t> bytes;
    // Every status but Ok counts as not existing here, so a file that is too large or damaged
    // looks the same as a missing one. Callers that need the reason use read.
    exists = read(name, max_size, bytes) == ModFileReadStatus::Ok;
    if (!exists) {
        bytes.clear();
    }
    return bytes;
}

namespace {

ModOpenError from_zip_status(archive::ZipOpenStatus status) {
    switch (status) {
    case archive::ZipOpenStatus::Ok: return ModOpenError::Good;
    case archive::ZipOpenStatus::FileReadError: return ModOpenError::FileReadError;
    case archive::ZipOpenStatus::InvalidZip: break;
    }
    // InvalidZip ends up here, and so would a status the switch does not list.
    return ModOpenError::InvalidZipFile;
}

} // namespace

ZipModFileHandle::ZipModFileHandle(const fs::path& path, ModOpenError& error) {
    error = from_zip_status(archive::ZipReader::open_file(path, reader_));
}

ZipModFileHandle::ZipModFileHandle(std::span<const std::uint8_t> bytes, ModOpenError& error) {
    error = archive::ZipReader::open_memory(bytes, reader_) == archive::ZipOpenStatus::Ok
                ? ModOpenError::Good
                : ModOpenError::InvalidZipFile;
}

bool ZipModFileHandle::file_exists(const std::string& name) {
    return reader_.find(name).has_value();
}

ModFileReadStatus ZipModFileHandle::read(const std::string& name, std::size_t max_size,
                                         std::vector<std::uint8_t>& out) {
    const auto index = reader_.find(name);
    if (!index) {
        return ModFileReadStatus::NotFound;
    }
    switch (reader_.extract(*index, out, max_size)) {
    case archive::ZipReadStatus::Ok: return ModFileReadStatus::Ok;
    case archive::ZipReadStatus::NotFound: return ModFileReadStatus::NotFound;
    case archive::ZipReadStatus::TooLarge: return ModFileReadStatus::TooLarge;
    case archive::ZipReadStatus::UnsupportedMethod: return ModFileReadStatus::UnsupportedMethod;
    case archive::ZipReadStatus::Encrypted: return ModFileReadStatus::Encrypted;
    default: return ModFileReadStatus::ReadFailed;
    }
}

LooseModFileHandle::LooseModFileHandle(const fs::path& root, ModOpenError& error) : root_(root) {
    std::error_code ec;
    const fs::file_status status = fs::status(root_, ec);
    if (ec) {
        error = ModOpenError::FileReadError;
    } else if (!fs::is_directory(status)) {
        error = ModOpenError::NotAFileOrFolder;
    } else {
        error = ModOpenError::Good;
    }
}

// An empty path stands for every refusal: a bad name, something other than a regular file, or a
// target outside the root. Callers only test for empty.
fs::path LooseModFileHandle::resolve(const std::string& name) const {
    if (!is_contained_relative_name(name)) {
        return {};
    }
    const fs::path path = root_ / fs::path(name);
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(path, ec)) || ec) {
        return {};
    }
    // A link inside the folder must not lead out of it.
    const fs::path real_root = fs::canonical(root_, ec);
    if (ec) {
        return {};
    }
    const fs::path real = fs::canonical(path, ec);
    if (ec) {
        return {};
    }
    // Both sides are canonical, so links are already followed. With the root /mods/a, a link to
    // /mods/b/x gives "../b/x", whose first part ".." refuses it.
    const fs::path relative = real.lexically_relative(real_root);
    if (relative.empty() || *relative.begin() == "..") {
        return {};
    }
    return path;
}

bool LooseModFileHandle::file_exists(const std::string& name) {
    return !resolve(name).empty();
}

ModFileReadStatus LooseModFileHandle::read(const std::string& name, std::size_t max_size,
                                           std::vector<std::uint8_t>& out) {
    const fs::path path = resolve(name);
    if (path.empty()) {
        return ModFileReadStatus::NotFound;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.good()) {
        return ModFileReadStatus::NotFound;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, which must be caught before the cast to an unsigned type below.
    if (size < 0 || !in.good()) {
        return ModFileReadStatus::ReadFailed;
    }
    // Checked before the buffer is allocated, so max_size also bounds the memory used.
    if (static_cast<std::uint64_t>(size) > max_size) {
        return ModFileReadStatus::TooLarge;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(data.data()), size);
    if (in.gcount() != size) {
        return ModFileReadStatus::ReadFailed; // a short read is no success
    }
    // The caller's buffer is replaced only after a complete read; on each failure above it keeps
    // its old content.
    out = std::move(data);
    return ModFileReadStatus::Ok;
}

} // namespace quorix::mods
