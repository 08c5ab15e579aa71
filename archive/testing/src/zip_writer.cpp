// The test zip writer: local headers, data, central directory and end record.
#include "archive_testing/zip_writer.h"

#include <zlib.h>
#include <zstd.h>

#include <fstream>
#include <stdexcept>

namespace archive_testing {

namespace {

// Builds a zip archive in memory from a list of entries, for use as test input. add() only
// collects entries; bytes() does the packing and writes each local header and its data, while
// gathering the central directory in a second buffer that is appended at the end, followed by the
// end record. Numbers go out low byte first, whatever the host's byte order. bytes() changes no
// state, so it can be called again or after further entries are added.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first: 0x04034b50 comes out as 50 4b 03 04.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::vector<std::uint8_t> raw_deflate(const std::vector<std::uint8_t>& data) {
    z_stream s{};
    // Negative window bits select raw deflate without the zlib header and trailer, the form zip
    // entries hold.
    if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::vector<std::uint8_t> out(deflateBound(&s, data.size()) + 16);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // A single call has to finish the stream, which is why the output buffer is sized from
    // deflateBound() beforehand.
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::vector<std::uint8_t> zstd_pack(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
    const std::size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
    if (ZSTD_isError(n)) {
        throw std::runtime_error("ZSTD_compress");
    }
    out.resize(n);
    return out;
}

} // namespace

std::vector<std::uint8_t> to_bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

ZipWriter& ZipWriter::add(std::string name, const std::string& text, std::uint16_t method) {
    // The flags keep their default of 0, and neither CRC nor size is overridden.
    return add(ZipWriterEntry{std::move(name), to_bytes(text), method, std::nullopt, std::nullopt});
}

ZipWriter& ZipWriter::add(ZipWriterEntry entry) {
    entries_.push_back(std::move(entry));
    return *this;
}

std::vector<std::uint8_t> ZipWriter::bytes() const {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> central;
    for (const ZipWriterEntry& e : entries_) {
        std::vector<std::uint8_t> stored = e.data;
        // Data of any other method is written as given, so a test can label plain bytes with a
        // method of its choice.
        if (e.method == 8) {
            stored = raw_deflate(e.data);
        } else if (e.method == 93) {
            stored = zstd_pack(e.data);
        }
        // Zip records the CRC of the unpacked data, not of the stored bytes. An override changes
        // only the recorded value.
        const std::uint32_t crc = e.crc_override.value_or(
            static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), e.data.data(), static_cast<uInt>(e.data.size()))));
        const std::uint32_t size = e.size_override.value_or(static_cast<std::uint32_t>(e.data.size()));
        // Taken before the local header is written, as the central directory must point at the
        // header's first byte.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        // The zip version needed to extract, times ten: 20 is 2.0, 63 is 6.3.
        const std::uint16_t version = e.method == 93 ? 63 : 20;

        put32(out, 0x04034b50);
        put16(out, version);
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);    // time
        // Month 1 and day 1 in the packed date; 0 would name no valid day. The fixed value keeps
        // the output the same between runs.
        put16(out, 0x21); // date
        put32(out, crc);
        // The compressed size is the true one even when the unpacked size is overridden, so the
        // next header is still found.
        put32(out, static_cast<std::uint32_t>(stored.size()));
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), stored.begin(), stored.end());

        // The central record repeats the local header's values, overrides included, so both tell
        // the same story.
        put32(central, 0x02014b50);
        put16(central, version);
        put16(central, version);
        put16(central, e.flags);
        put16(central, e.method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, static_cast<std::uint32_t>(stored.size()));
        put32(central, size);
        put16(central, static_cast<std::uint32_t>(e.name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    // Must be read before the directory is appended, while the end of `out` is still where the
    // directory starts.
    const std::uint32_t central_offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries_.size()));
    put16(out, static_cast<std::uint32_t>(entries_.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, central_offset);
    // No archive comment, so the end record is 22 bytes long and closes the file.
    put16(out, 0);
    return out;
}

void ZipWriter::write_to(const std::filesystem::path& path) const {
    const std::vector<std::uint8_t> data = bytes();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

} // namespace archive_testing
