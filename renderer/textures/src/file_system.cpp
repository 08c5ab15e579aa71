// Folder and zip implementations of a pack's file system.
#include "prism/textures/file_system.h"

#include "archive/zip_reader.h"

#include "platform/mapped_file.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace fs = std::filesystem;

namespace Prism {

using platform::MappedFile;

namespace {

// Serves a pack's files from either a folder or a zip archive behind the same operations: iterate,
// load, size, existence and canonical name. The folder side sends each named request through
// resolve, which rejects unusable paths and links leading out of the root before the disk is read.
// The zip side maps the archive, builds a name table once in create, and answers lookups from that
// table. Only loading goes back to the shared archive reader, under a mutex. Names use forward
// slashes, so both sides list files in the same form.
std::string withForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Going through u8string makes the path read the bytes as UTF-8, whatever the platform's narrow
// encoding is.
fs::path fromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Whether `path`, its links followed, lies inside the folder `root` (also followed).
bool leadsInside(const fs::path& path, const fs::path& root) {
    // weakly_canonical accepts a path whose last parts do not exist, so a missing file can still
    // be judged here and reported as missing later.
    std::error_code error;
    const fs::path target = fs::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    const fs::path base = fs::weakly_canonical(root, error);
    if (error) {
        return false;
    }
    // Comparing whole components avoids a prefix mistake: for base /packs/a and target /packs/ab/x
    // the result is ../ab/x, which is refused although the text starts alike. An empty result
    // means no relative path exists.
    const fs::path relative = target.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

// Walks the tree and stops only on files. A default-constructed instance holds the end position,
// and the relative name is built on demand and cached until the next increment.
class DirectoryIterator final : public FileSystemIteratorImplementation {
public:
    DirectoryIterator() = default;
    explicit DirectoryIterator(const fs::path& root) : root(root), walk(root) { skipToFile(); }

    // The reference points at the cached string, which the first call after an increment
    // overwrites. fs::relative resolves links, so a link a.dds to b.dds in the same folder is
    // listed as b.dds.
    const std::string& value() override {
        if (!currentPathValid) {
            currentPath = toUtf8(fs::relative(walk->path(), root));
            currentPathValid = true;
        }
        return currentPath;
    }

    void increment() override {
        currentPathValid = false;
        ++walk;
        skipToFile();
    }

    // The cast is unchecked: both iterators must come from a folder file system.
    bool equals(const FileSystemIteratorImplementation& other) const override {
        const auto& that = static_cast<const DirectoryIterator&>(other);
        return walk == that.walk;
    }

private:
    // Keeps the invariant that walk is either at an acceptable file or at the end, which is why
    // the constructor and increment both finish here.
    void skipToFile() {
        while (walk != fs::recursive_directory_iterator()) {
            std::error_code error;
            const fs::file_status status = walk->status(error);
            // status follows links, so a link whose target is gone reports a missing file. That
            // entry is skipped, while other errors end the walk with an exception.
            if (error && error != std::errc::no_such_file_or_directory) {
                throw fs::filesystem_error("directory_entry::status", walk->path(), error);
            }
            // The walk does not descend into linked folders by default, so only an entry that is
            // itself a link can lead outside root and needs the costlier check.
            if (fs::is_regular_file(status) && (!walk->is_symlink(error) || leadsInside(walk->path(), root))) {
                return;
            }
            ++walk;
        }
    }

    fs::path root;
    fs::recursive_directory_iterator walk;
    std::string currentPath;
    bool currentPathValid = false;
};

struct ZipEntry {
    size_t index = 0; // in the zip reader
    // The default lies beyond any archive, so an entry whose offset is unknown fails the first
    // bounds check in load.
    uint64_t localHeaderOffset = UINT64_MAX;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t crc32 = 0;
    uint16_t method = 0;
};

using ZipEntryMap = std::unordered_map<std::string, ZipEntry>;

// Assembles n bytes, at most 4, lowest first and without alignment needs: 0x34 0x12 with n = 2
// gives 0x1234. The caller checks the bounds.
uint32_t readLE(const uint8_t* p, int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; i++) {
        value |= uint32_t(p[i]) << (8 * i);
    }
    return value;
}

// The local header offsets of the central directory's records, in archive order (the order the
// zip reader lists them). Empty when the directory cannot be walked; zip64 offsets read as the
// 32-bit marker, which the bounds check of a load then refuses.
std::vector<uint64_t> localHeaderOffsets(const uint8_t* data, size_t size) {
    std::vector<uint64_t> offsets;
    if (size < 22) {
        return offsets;
    }
    // The end record takes 22 bytes plus a comment of at most 65535, so nothing before this point
    // can be its start.
    const size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
    // Searches backwards from the last possible start, including lowest itself. With size 22 the
    // counter starts at 1 and the body runs once, for offset 0.
    for (size_t eocd = size - 22 + 1; eocd-- > lowest;) {
        if (readLE(data + eocd, 4) != 0x06054B50) {
            continue;
        }
        const uint32_t count = readLE(data + eocd + 10, 2);
        uint64_t position = readLE(data + eocd + 16, 4);
        for (uint32_t i = 0; i < count; i++) {
            if (position + 46 > size || readLE(data + position, 4) != 0x02014B50) {
                return {};
            }
            offsets.push_back(readLE(data + position + 42, 4));
            // A record is 46 fixed bytes followed by name, extra field and comment. With a 9-byte
            // name and nothing else, the next record starts 55 bytes on.
            position += 46 + uint64_t(readLE(data + position + 28, 2)) + readLE(data + position + 30, 2) +
                        readLE(data + position + 32, 2);
        }
        return offsets;
    }
    return offsets;
}

class ZipIterator final : public FileSystemIteratorImplementation {
public:
    explicit ZipIterator(ZipEntryMap::const_iterator position) : position(position) {}
    const std::string& value() override { return position->first; }
    void increment() override { ++position; }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        return position == static_cast<const ZipIterator&>(other).position;
    }

private:
    ZipEntryMap::const_iterator position;
};

} // namespace

// A purely textual test that never touches the disk. Normalising comes first, so "a/../b" passes
// as "b" while "a/../../b" becomes "../b" and is refused. Backslashes are converted before that,
// so "..\b" is caught on platforms where a backslash is an ordinary character.
bool isSafePackPath(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    const fs::path normal = fromUtf8(withForwardSlashes(path)).lexically_normal();
    if (normal.empty() || normal.is_absolute() || normal.has_root_name() || normal.has_root_directory()) {
        return false;
    }
    const auto first = normal.begin();
    return first != normal.end() && *first != "..";
}

// Folder.

FileSystemDirectory::FileSystemDirectory(fs::path root)
    : root(std::move(root)), endIterator(std::make_shared<DirectoryIterator>()) {}

FileSystemIterator FileSystemDirectory::begin() const {
    return FileSystemIterator(std::make_shared<DirectoryIterator>(root));
}

FileSystemIterator FileSystemDirectory::end() const {
    return FileSystemIterator(endIterator);
}

// Turns a pack path into a disk path, with an empty result meaning refusal. Callers must test for
// it before using the path. The result keeps its links unresolved and need not exist.
fs::path FileSystemDirectory::resolve(const std::string& path) const {
    if (!isSafePackPath(path)) {
        return {};
    }
    const fs::path full = root / fromUtf8(withForwardSlashes(path)).lexically_normal();
    // Symbolic links are followed to where they lead: one that leaves the pack folder is refused.
    return leadsInside(full, root) ? full : fs::path();
}

// Succeeds only when exactly size bytes were read. A size below the file's length gives its first
// bytes.
bool FileSystemDirectory::load(const std::string& path, uint8_t* buffer, size_t size) const {
    const fs::path full = resolve(path);
    if (full.empty()) {
        return false;
    }
    std::ifstream stream(full, std::ios::binary);
    if (!stream.is_open()) {
        return false;
    }
    stream.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
    // A file shorter than asked (or changed since its size was read) is a failed read.
    return !stream.bad() && static_cast<size_t>(stream.gcount()) == size;
}

// Zero stands for a refused, missing, non-regular, oversized or unreadable file as well as an
// empty one, so only exists can tell some of these apart.
size_t FileSystemDirectory::getSize(const std::string& path) const {
    const fs::path full = resolve(path);
    if (full.empty()) {
        return 0;
    }
    std::error_code error;
    if (!fs::is_regular_file(full, error)) {
        return 0;
    }
    const uintmax_t size = fs::file_size(full, error);
    if (error || size > MaxPackFileSize) {
        return 0;
    }
    return static_cast<size_t>(size);
}

bool FileSystemDirectory::exists(const std::string& path) const {
    const fs::path full = resolve(path);
    if (full.empty()) {
        return false;
    }
    std::error_code error;
    const bool found = fs::exists(full, error);
    // A missing file, or a parent that is not a folder, is an ordinary "no". Other errors reported
    // by the call are thrown instead of passing for absence.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        throw fs::filesystem_error("exists", full, error);
    }
    return found;
}

std::string FileSystemDirectory::makeCanonical(const std::string& path) const {
    const fs::path full = resolve(path);
    if (full.empty()) {
        return {};
    }
    std::error_code error;
    // canonical needs an existing file, so a missing one gives an empty name. A link is replaced
    // by the path it leads to.
    const fs::path canonical = fs::canonical(full, error);
    if (error) {
        return {};
    }
    const fs::path relative = fs::relative(canonical, root, error);
    if (error || relative.empty()) {
        return {};
    }
    std::string text = toUtf8(relative);
    // A link inside the pack that points out of it does not resolve.
    return isSafePackPath(text) ? text : std::string();
}

// Zip.

struct FileSystemZip::State {
    // The reader is opened over these mapped bytes. Members are destroyed in reverse order, so
    // declaring the mapping first keeps it alive longer than the reader.
    MappedFile mappedFile;
    archive::ZipReader reader; // one thread at a time: guarded by readerMutex
    std::mutex readerMutex;
    // Filled in create and only read afterwards, which is why lookups take no lock.
    ZipEntryMap entries;
    std::shared_ptr<FileSystemIteratorImplementation> endIterator;
    fs::path zipPath;
    std::string basePath;
};

FileSystemZip::FileSystemZip() : state(std::make_unique<State>()) {}
// Defined here because destroying the unique_ptr needs the complete State type.
FileSystemZip::~FileSystemZip() = default;

std::unique_ptr<FileSystemZip> FileSystemZip::create(const fs::path& path, const std::string& basePath) {
    std::unique_ptr<FileSystemZip> fileSystem(new FileSystemZip());
    State& s = *fileSystem->state;
    if (!s.mappedFile.open(path) || s.mappedFile.size() == 0) {
        return nullptr;
    }
    const std::span<const uint8_t> bytes(s.mappedFile.data(), static_cast<size_t>(s.mappedFile.size()));
    if (archive::ZipReader::open_memory(bytes, s.reader) != archive::ZipOpenStatus::Ok) {
        return nullptr;
    }
    // The added slash limits the match to whole folder names: base "pack" becomes "pack/", which
    // does not take in "pack2/a.png".
    s.basePath = basePath.empty() ? std::string() : withForwardSlashes(basePath) + "/";
    s.zipPath = path;
    const std::vector<uint64_t> offsets = localHeaderOffsets(bytes.data(), bytes.size());
    for (size_t i = 0; i < s.reader.entry_count(); i++) {
        const archive::ZipEntryInfo& info = s.reader.entry(i);
        std::string name = withForwardSlashes(info.name);
        // A trailing slash marks a folder entry, which has no content to load.
        if (name.empty() || name.back() == '/') {
            continue;
        }
        if (!s.basePath.empty()) {
            if (name.compare(0, s.basePath.size(), s.basePath) != 0) {
                continue;
            }
            name.erase(0, s.basePath.size());
        }
        if (info.method != archive::kZipMethodStore && info.method != archive::kZipMethodDeflate &&
            info.method != archive::kZipMethodZstd) {
            continue;
        }
        if (name.empty() || info.size > MaxPackFileSize || info.compressed_size > MaxPackFileSize) {
            continue;
        }
        // Both lists follow the central directory, so the same i names the same record. Skipped
        // entries must still advance i, or the pairing would slip.
        const uint64_t offset = i < offsets.size() ? offsets[i] : UINT64_MAX;
        // When a name occurs twice, the later entry replaces the earlier one.
        s.entries[name] = ZipEntry{i, offset, info.compressed_size, info.size, info.crc, info.method};
    }
    // Taken after the map is complete, since inserting can rehash it and invalidate iterators.
    s.endIterator = std::make_shared<ZipIterator>(s.entries.cend());
    return fileSystem;
}

FileSystemIterator FileSystemZip::begin() const {
    return FileSystemIterator(std::make_shared<ZipIterator>(state->entries.cbegin()));
}

FileSystemIterator FileSystemZip::end() const {
    return FileSystemIterator(state->endIterator);
}

// The buffer may be larger than the entry; bytes past its uncompressed size are left alone.
bool FileSystemZip::load(const std::string& path, uint8_t* buffer, size_t size) const {
    const auto found = state->entries.find(withForwardSlashes(path));
    if (found == state->entries.end()) {
        return false;
    }
    const ZipEntry& entry = found->second;
    if (size < entry.uncompressedSize) {
        return false;
    }
    // The local header, its name and extra field and the data must lie inside the mapping.
    const uint64_t archiveSize = static_cast<uint64_t>(state->mappedFile.size());
    const uint8_t* archive = state->mappedFile.data();
    const uint64_t h = entry.localHeaderOffset;
    // Subtracting after the first comparison avoids the wrap-around that h + 30 could have for
    // UINT64_MAX. The fixed part of a local header is 30 bytes.
    if (h > archiveSize || archiveSize - h < 30 || readLE(archive + h, 4) != 0x04034B50) {
        return false;
    }
    // With h = 100, a 9-byte name and no extra field, data starts at 139. The value serves only
    // the bounds check; the reader is addressed by index.
    const uint64_t dataStart = h + 30 + readLE(archive + h + 26, 2) + readLE(archive + h + 28, 2);
    if (dataStart > archiveSize || archiveSize - dataStart < entry.compressedSize) {
        return false;
    }
    if (entry.method == archive::kZipMethodZstd) {
        std::vector<uint8_t> compressed;
        {
            // The lock covers only the read of the compressed bytes, so several threads can
            // decompress at once.
            std::lock_guard lock(state->readerMutex);
            if (state->reader.read_compressed(entry.index, compressed, entry.compressedSize) !=
                archive::ZipReadStatus::Ok) {
                return false;
            }
        }
        const size_t produced = ZSTD_decompress(buffer, entry.uncompressedSize, compressed.data(), compressed.size());
        if (ZSTD_isError(produced) || produced != entry.uncompressedSize) {
            return false;
        }
        // This branch bypasses the reader's own decoding, so it compares the CRC itself.
        const uLong crc = crc32_z(crc32_z(0, Z_NULL, 0), buffer, produced);
        return static_cast<uint32_t>(crc) == entry.crc32;
    }
    // Stored and deflated entries: the reader checks the produced size and the CRC.
    size_t written = 0;
    const auto sink = [&](std::span<const uint8_t> chunk) {
        // written never exceeds the entry's size, so the subtraction cannot wrap and no chunk can
        // run past the space checked above.
        if (chunk.size() > entry.uncompressedSize - written) {
            return false;
        }
        std::memcpy(buffer + written, chunk.data(), chunk.size());
        written += chunk.size();
        return true;
    };
    std::lock_guard lock(state->readerMutex);
    const auto status = state->reader.extract_streamed(entry.index, sink, entry.uncompressedSize);
    return status == archive::ZipReadStatus::Ok && written == entry.uncompressedSize;
}

size_t FileSystemZip::getSize(const std::string& path) const {
    const auto found = state->entries.find(withForwardSlashes(path));
    return found == state->entries.end() ? 0 : static_cast<size_t>(found->second.uncompressedSize);
}

bool FileSystemZip::exists(const std::string& path) const {
    return state->entries.contains(withForwardSlashes(path));
}

// Returns the name as given, even one the archive does not hold, so callers must still ask exists.
std::string FileSystemZip::makeCanonical(const std::string& path) const {
    return path;
}

} // namespace Prism
