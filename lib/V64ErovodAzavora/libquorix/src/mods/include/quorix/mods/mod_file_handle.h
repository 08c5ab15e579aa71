// Access to the files of one mod package, a zip archive or a folder, by names relative to the
// package root. Names never reach outside the package: a folder refuses absolute names, ".."
// parts and links that lead out of the folder.
#pragma once

#include "archive/zip_reader.h"
#include "quorix/mods/errors.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quorix::mods {

// Size limits of the files a mod package may hold.
constexpr std::size_t kMaxManifestBytes = 1u << 20;         // "mod.json"
constexpr std::size_t kMaxThumbnailBytes = 16u << 20;       // "thumb.dds" / "thumb.png"
constexpr std::size_t kMaxCodeFileBytes = 64u << 20;        // symbol file, binary
constexpr std::size_t kMaxRomPatchBytes = 256u << 20;       // "patch.bps"
constexpr std::size_t kMaxModFileBytes = kMaxRomPatchBytes; // any other file

enum class ModFileReadStatus {
    Ok,
    NotFound,          // no such file (or a folder, or a name that would leave the package)
    TooLarge,          // larger than the caller's limit
    UnsupportedMethod, // a zip entry compressed with a method the reader cannot unpack
    Encrypted,         // an encrypted zip entry
    ReadFailed,        // the file exists but its bytes could not all be read (damaged, a CRC mismatch)
};

// "file not found" and the like, for logs and error parameters.
const char* mod_file_read_status_text(ModFileReadStatus status);

// True when `name` is a relative name that stays inside its root: not empty, no root or drive,
// no "." or ".." part and no NUL byte; '/' and '\\' both count as separators.
bool is_contained_relative_name(std::string_view name);

class ModFileHandle {
public:
    virtual ~ModFileHandle() = default;

    // The file's bytes; `exists` tells whether it was found and read whole (empty bytes when not).
    std::vector<std::uint8_t> read_file(const std::string& name, bool& exists, std::size_t max_size = kMaxModFileBytes);
    virtual bool file_exists(const std::string& name) = 0;
    // Reads the whole file into `out` (replaced on success) when it is at most `max_size` bytes.
    virtual ModFileReadStatus read(const std::string& name, std::size_t max_size, std::vector<std::uint8_t>& out) = 0;
};

// A zip archive; names are matched against the stored entry names exactly, byte for byte.
class ZipModFileHandle final : public ModFileHandle {
public:
    // Opens an archive file: `error` becomes Good, FileReadError or InvalidZipFile.
    ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error);
    // Opens an archive image in memory (not copied; it must outlive the handle): Good or InvalidZipFile.
    ZipModFileHandle(std::span<const std::uint8_t> bytes, ModOpenError& error);

    bool file_exists(const std::string& name) override;
    ModFileReadStatus read(const std::string& name, std::size_t max_size, std::vector<std::uint8_t>& out) override;

    archive::ZipReader& reader() { return reader_; }

private:
    archive::ZipReader reader_;
};

// A folder; names are joined to the root and the host file system's rules apply.
class LooseModFileHandle final : public ModFileHandle {
public:
    // Binds a folder: `error` becomes Good, FileReadError (no status) or NotAFileOrFolder.
    LooseModFileHandle(const std::filesystem::path& root, ModOpenError& error);

    bool file_exists(const std::string& name) override;
    ModFileReadStatus read(const std::string& name, std::size_t max_size, std::vector<std::uint8_t>& out) override;

private:
    // root / name when that names a regular file inside the root, else an empty path.
    std::filesystem::path resolve(const std::string& name) const;

    std::filesystem::path root_;
};

} // namespace quorix::mods
