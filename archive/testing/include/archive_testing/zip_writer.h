// A small zip writer for tests: arbitrary raw entry names, stored, deflated (raw deflate) and
// zstd entries, and entries whose recorded CRC or size lie, to make damaged archives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace archive_testing {

struct ZipWriterEntry {
    std::string name; // raw bytes, written unchanged
    std::vector<std::uint8_t> data;
    std::uint16_t method = 0; // 0 stored, 8 deflate, 93 zstd; any other is written as given
    std::optional<std::uint32_t> crc_override;
    std::optional<std::uint32_t> size_override; // uncompressed size recorded in both headers
    std::uint16_t flags = 0;                    // general purpose flags (bit 0: encrypted)
};

class ZipWriter {
public:
    ZipWriter& add(std::string name, const std::string& text, std::uint16_t method = 0);
    ZipWriter& add(ZipWriterEntry entry);
    std::vector<std::uint8_t> bytes() const;
    void write_to(const std::filesystem::path& path) const;

private:
    std::vector<ZipWriterEntry> entries_;
};

std::vector<std::uint8_t> to_bytes(const std::string& text);

} // namespace archive_testing
