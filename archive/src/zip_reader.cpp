// The zip reader over libzip. Entry names are read raw; stored and deflated data is unpacked by
// libzip, zstd data (which this libzip cannot unpack) by libzstd from the compressed bytes.
#include "archive/zip_reader.h"

#include <zip.h>
#include <zlib.h>
#include <zstd.h>

#include <array>
#include <cstdio>

namespace archive {

namespace {

// Opens a zip archive from a file or from bytes in memory, records its entries once at open time,
// and then reads their data on request. Both open functions end in adopt(), which fills the entry
// table and the two name maps; a lookup returns an index that the read methods take. Entry data
// comes through read_raw_streamed() and pump(), which map libzip's errors to a status.
// extract_streamed() adds zstd unpacking and the final size and CRC check, and extract() gathers
// its pieces. One libzip handle backs all reads, so it must stay open while they run.
std::string fold_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Also the largest piece a sink receives from pump(); the buffer lives on the stack.
constexpr std::size_t kChunkSize = 64 * 1024;

// Reads a libzip file handle to its end, passing the data on; stops past `max_size`.
ZipReadStatus pump(zip_file_t* file, const ZipChunkSink& sink, std::size_t max_size) {
    std::array<std::uint8_t, kChunkSize> buffer;
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            return ZipReadStatus::ReadFailed;
        }
        if (got == 0) {
            return ZipReadStatus::Ok;
        }
        total += static_cast<std::uint64_t>(got);
        // Checked before the sink is called, so no data past the limit is handed on. Exactly
        // max_size bytes pass: with 1000 bytes and a limit of 1000 the next read returns 0 and
        // gives Ok, with a limit of 999 the sink is not called at all.
        if (total > max_size) {
            return ZipReadStatus::TooLarge;
        }
        if (!sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)))) {
            return ZipReadStatus::ReadFailed;
        }
    }
}

} // namespace

ZipReader::~ZipReader() {
    close();
}

ZipReader::ZipReader(ZipReader&& other) noexcept
    : archive_(other.archive_), entries_(std::move(other.entries_)), by_name_(std::move(other.by_name_)),
      by_folded_name_(std::move(other.by_folded_name_)) {
    // Ownership has moved; without this both destructors would discard the same archive.
    other.archive_ = nullptr;
}

ZipReader& ZipReader::operator=(ZipReader&& other) noexcept {
    // On self-assignment close() would discard the very archive that is to be kept.
    if (this != &other) {
        close();
        archive_ = other.archive_;
        entries_ = std::move(other.entries_);
        by_name_ = std::move(other.by_name_);
        by_folded_name_ = std::move(other.by_folded_name_);
        other.archive_ = nullptr;
    }
    return *this;
}

// Returns the reader to its empty state and may be called repeatedly. The archive is discarded
// rather than closed, as there are no changes to write back.
void ZipReader::close() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
    entries_.clear();
    by_name_.clear();
    by_folded_name_.clear();
}

// Takes ownership of the open archive, replacing whatever the reader held. If an entry cannot be
// listed the whole archive is refused and the reader ends up empty, so a partial entry table is
// not left behind.
ZipOpenStatus ZipReader::adopt(zip* archive) {
    close();
    archive_ = archive;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) {
        close();
        return ZipOpenStatus::InvalidZip;
    }
    entries_.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) {
            close();
            return ZipOpenStatus::InvalidZip;
        }
        ZipEntryInfo info;
        info.name = st.name;
        // libzip marks in st.valid which fields it filled in; one that is not marked is recorded
        // as 0, which for the method means stored.
        info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        info.compressed_size = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        info.method = (st.valid & ZIP_STAT_COMP_METHOD) ? static_cast<std::uint16_t>(st.comp_method) : 0;
        info.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
        // Equals the libzip index i, because each pass either adds one entry or leaves the
        // function. The read methods rely on this when they pass the index to libzip.
        const std::size_t index = entries_.size();
        // emplace() keeps an existing key, so the first of several equal names wins. With "A.png"
        // at 0 and "a.png" at 1, the exact map holds both and the folded map holds "a.png" as 0.
        // The name must be used before info is moved away below.
        by_name_.emplace(info.name, index);
        by_folded_name_.emplace(fold_ascii(info.name), index);
        entries_.push_back(std::move(info));
    }
    return ZipOpenStatus::Ok;
}

// Only adopt() touches `out`, so a failure before it leaves an archive that `out` already held in
// place.
ZipOpenStatus ZipReader::open_file(const std::filesystem::path& path, ZipReader& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return ZipOpenStatus::FileReadError;
    }
    // A zero-byte file would open as an empty new archive; it is no zip archive.
    if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return ZipOpenStatus::InvalidZip;
    }
    zip_error_t error;
    zip_error_init(&error);
    // Start 0 and length -1 cover the whole file. Until this succeeds the FILE is still ours to
    // close.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error); // takes the FILE on success
    if (source == nullptr) {
        std::fclose(file);
        zip_error_fini(&error);
        return ZipOpenStatus::FileReadError;
    }
    // On success the archive owns the source and frees it when discarded; on failure the source
    // stays with the caller.
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source); // closes the FILE
        return ZipOpenStatus::InvalidZip;
    }
    return out.adopt(archive);
}

ZipOpenStatus ZipReader::open_memory(std::span<const std::uint8_t> bytes, ZipReader& out) {
    if (bytes.empty()) {
        return ZipOpenStatus::InvalidZip;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which remains the caller's.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return ZipOpenStatus::InvalidZip;
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return ZipOpenStatus::InvalidZip;
    }
    return out.adopt(archive);
}

std::optional<std::size_t> ZipReader::find(std::string_view name) const {
    const auto it = by_name_.find(std::string(name));
    if (it == by_name_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The query is folded by the same function as the stored keys; bytes outside A to Z must match
// exactly.
std::optional<std::size_t> ZipReader::find_ascii_nocase(std::string_view name) const {
    const auto it = by_folded_name_.find(fold_ascii(name));
    if (it == by_folded_name_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Streams an entry either unpacked by libzip or, with `compressed`, as stored. max_size limits the
// bytes delivered, so in the second case it limits the compressed size.
ZipReadStatus ZipReader::read_raw_streamed(std::size_t index, bool compressed, const ZipChunkSink& sink,
                                           std::size_t max_size) {
    if (archive_ == nullptr || index >= entries_.size()) {
        return ZipReadStatus::NotFound;
    }
    zip_file_t* file = zip_fopen_index(archive_, index, compressed ? ZIP_FL_COMPRESSED : 0);
    if (file == nullptr) {
        // The code is read before the error is cleared; clearing it keeps this failure from
        // lingering on the shared archive handle.
        const int code = zip_error_code_zip(zip_get_error(archive_));
        zip_error_clear(archive_);
        if (code == ZIP_ER_COMPNOTSUPP) {
            return ZipReadStatus::UnsupportedMethod;
        }
        if (code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD) {
            return ZipReadStatus::Encrypted;
        }
        return ZipReadStatus::ReadFailed;
    }
    const ZipReadStatus status = pump(file, sink, max_size);
    zip_fclose(file);
    return status;
}

// The size and CRC can only be compared once all data has gone by, so the sink may have received
// the whole entry before ReadFailed is returned. A caller must not rely on the pieces until the
// result is Ok.
ZipReadStatus ZipReader::extract_streamed(std::size_t index, const ZipChunkSink& sink, std::size_t max_size) {
    if (archive_ == nullptr || index >= entries_.size()) {
        return ZipReadStatus::NotFound;
    }
    const ZipEntryInfo& info = entries_[index];
    std::uint64_t total = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    auto counting = [&](std::span<const std::uint8_t> piece) {
        total += piece.size();
        crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
        return sink(piece);
    };
    ZipReadStatus status;
    if (info.method == kZipMethodZstd) {
        ZSTD_DStream* stream = ZSTD_createDStream();
        if (stream == nullptr) {
            return ZipReadStatus::ReadFailed;
        }
        std::vector<std::uint8_t> out_buffer(ZSTD_DStreamOutSize());
        bool failed = false;
        // Starts true so that an entry without compressed bytes, for which unpack is not called,
        // is left to the size and CRC check.
        bool frame_done = true;
        auto unpack = [&](std::span<const std::uint8_t> piece) {
            ZSTD_inBuffer in{piece.data(), piece.size(), 0};
            // One compressed piece can expand to many output buffers, so the decoder is called
            // until the piece is used up.
            while (in.pos < in.size) {
                ZSTD_outBuffer out{out_buffer.data(), out_buffer.size(), 0};
                const std::size_t r = ZSTD_decompressStream(stream, &out, &in);
                if (ZSTD_isError(r)) {
                    failed = true;
                    return false;
                }
                // Zero means a frame was fully decoded and flushed. Data cut off in mid-frame
                // leaves this false and ends in ReadFailed.
                frame_done = (r == 0);
                if (out.pos > 0) {
                    if (total + out.pos > max_size) {
                        failed = true;
                        // Pushes the total past the limit so that the check after the loop reports
                        // TooLarge. With a limit of 100, 60 bytes delivered and 50 more unpacked,
                        // it becomes 110 and those 50 do not reach the sink.
                        total += out.pos;
                        return false;
                    }
                    if (!counting(std::span<const std::uint8_t>(out_buffer.data(), out.pos))) {
                        failed = true;
                        return false;
                    }
                }
            }
            return true;
        };
        // No limit here: max_size applies to the unpacked data, which unpack checks itself.
        status = read_raw_streamed(index, true, unpack, SIZE_MAX);
        ZSTD_freeDStream(stream);
        // Must come before the test of `failed`, which is set for an exceeded limit too. If the
        // entry could not be opened, neither test applies and the status is returned further down.
        if (total > max_size) {
            return ZipReadStatus::TooLarge;
        }
        if (failed || !frame_done) {
            return ZipReadStatus::ReadFailed;
        }
    } else {
        status = read_raw_streamed(index, false, counting, max_size);
    }
    if (status != ZipReadStatus::Ok) {
        return status;
    }
    if (total != info.size || static_cast<std::uint32_t>(crc) != info.crc) {
        return ZipReadStatus::ReadFailed;
    }
    return ZipReadStatus::Ok;
}

ZipReadStatus ZipReader::extract(std::size_t index, std::vector<std::uint8_t>& out, std::size_t max_size) {
    std::vector<std::uint8_t> data;
    if (index < entries_.size()) {
        // The declared size is only a hint: it never sizes the buffer past the caller's limit.
        data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries_[index].size, max_size)));
    }
    const ZipReadStatus status = extract_streamed(
        index,
        [&](std::span<const std::uint8_t> piece) {
            data.insert(data.end(), piece.begin(), piece.end());
            return true;
        },
        max_size);
    // The data is gathered in a local vector and moved out only now, which keeps `out` unchanged
    // on failure.
    if (status == ZipReadStatus::Ok) {
        out = std::move(data);
    }
    return status;
}

// Works for any method, since nothing is unpacked; for the same reason the recorded size and CRC,
// which describe the unpacked data, are not compared.
ZipReadStatus ZipReader::read_compressed(std::size_t index, std::vector<std::uint8_t>& out, std::size_t max_size) {
    std::vector<std::uint8_t> data;
    const ZipReadStatus status = read_raw_streamed(
        index, true,
        [&](std::span<const std::uint8_t> piece) {
            data.insert(data.end(), piece.begin(), piece.end());
            return true;
        },
        max_size);
    if (status == ZipReadStatus::Ok) {
        out = std::move(data);
    }
    return status;
}

} // namespace archive
