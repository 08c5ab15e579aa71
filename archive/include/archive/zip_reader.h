// A thin reader of zip archives (mod packages, texture packs) over libzip: entries by raw byte
// name, exact or ASCII-case-insensitive lookup, whole or streamed extraction with a size cap,
// and the compressed bytes of an entry for methods the reader does not unpack itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;

namespace archive {

enum class ZipOpenStatus {
    Ok,
    FileReadError, // the file could not be opened for reading
    InvalidZip,    // not a zip archive, or one too damaged to read
};

enum class ZipReadStatus {
    Ok,
    NotFound,          // no entry with that index
    TooLarge,          // the entry's data exceeds the caller's limit
    UnsupportedMethod, // compressed with a method the reader cannot unpack
    Encrypted,         // encrypted: the reader has no password
    ReadFailed,        // damaged data, a checksum or size mismatch, or a stopped stream
};

// Compression methods as zip archives number them.
constexpr std::uint16_t kZipMethodStore = 0;
constexpr std::uint16_t kZipMethodDeflate = 8;
constexpr std::uint16_t kZipMethodZstd = 93;

struct ZipEntryInfo {
    std::string name;       // raw bytes as stored, no translation
    std::uint64_t size = 0; // uncompressed size as the archive declares it
    std::uint64_t compressed_size = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
};

// Receives one piece of an entry's data; returning false stops the extraction (ReadFailed).
using ZipChunkSink = std::function<bool(std::span<const std::uint8_t>)>;

// Owns one open archive. Move-only; one thread at a time.
class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(ZipReader&& other) noexcept;
    ZipReader& operator=(ZipReader&& other) noexcept;
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens an archive file; the file stays open until the reader is destroyed.
    static ZipOpenStatus open_file(const std::filesystem::path& path, ZipReader& out);
    // Opens an archive image in memory without copying it: the bytes must outlive the reader.
    static ZipOpenStatus open_memory(std::span<const std::uint8_t> bytes, ZipReader& out);

    bool is_open() const { return archive_ != nullptr; }
    std::size_t entry_count() const { return entries_.size(); }
    // Throws std::out_of_range for an index not below entry_count().
    const ZipEntryInfo& entry(std::size_t index) const { return entries_.at(index); }

    // The first entry whose stored name equals `name` byte for byte.
    std::optional<std::size_t> find(std::string_view name) const;
    // The first entry whose name equals `name` ignoring the case of ASCII letters only.
    std::optional<std::size_t> find_ascii_nocase(std::string_view name) const;

    // Unpacks a stored, deflated or zstd entry into `out` (replaced on success, untouched
    // otherwise), checking its size and CRC-32 against the archive.
    // Fails with TooLarge, without reading further, once the data passes `max_size`.
    ZipReadStatus extract(std::size_t index, std::vector<std::uint8_t>& out, std::size_t max_size);
    // The same, handing the data to `sink` piece by piece.
    ZipReadStatus extract_streamed(std::size_t index, const ZipChunkSink& sink, std::size_t max_size);
    // The entry's bytes as stored (still compressed), for callers that unpack them themselves.
    ZipReadStatus read_compressed(std::size_t index, std::vector<std::uint8_t>& out, std::size_t max_size);

private:
    ZipOpenStatus adopt(zip* archive);
    ZipReadStatus read_raw_streamed(std::size_t index, bool compressed, const ZipChunkSink& sink, std::size_t max_size);
    void close();

    zip* archive_ = nullptr;
    std::vector<ZipEntryInfo> entries_;
    std::unordered_map<std::string, std::size_t> by_name_;
    std::unordered_map<std::string, std::size_t> by_folded_name_;
};

} // namespace archive
