// The BPS patch applier: header, the four actions, and the footer's checksums.
#include "quorix/mods/bps.h"

#include <zlib.h>

#include <cstring>

namespace quorix::mods {

namespace {

// Rebuilds a patched ROM in memory from a source ROM and a BPS patch. The patch is read front to
// back through one cursor: header numbers, metadata to skip, actions, then a 12-byte footer of
// checksums. Each action appends to a private output buffer, taking bytes from the source, from
// the patch or from the output made so far, and its range is tested before the copy. The caller's
// vector is replaced as the last step, after the three checksums match, so a failed call leaves it
// as it was.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;

    // The format's variable-length number; false when its bytes run past the end.
    bool number(std::uint64_t& out) {
        // Each byte gives seven bits, lowest group first, and a set top bit ends the number.
        // Adding the new shift after a continued byte removes double spellings: 0x80 is 0, 0xFF is
        // 127, and 0x00 0x80 is 0 + 128 = 128.
        std::uint64_t value = 0;
        std::uint64_t shift = 1;
        while (pos < size) {
            const std::uint8_t b = data[pos++];
            value += (b & 0x7F) * shift;
            if (b & 0x80) {
                out = value;
                return true;
            }
            shift <<= 7;
            value += shift;
        }
        return false;
    }

    bool signed_number(std::int64_t& out) {
        std::uint64_t d = 0;
        if (!number(d)) {
            return false;
        }
        // The lowest bit is the sign and the rest the magnitude, so 4 gives 2 and 5 gives -2.
        const std::int64_t magnitude = static_cast<std::int64_t>(d >> 1);
        out = (d & 1) ? -magnitude : magnitude;
        return true;
    }
};

// zlib takes a 32-bit length, so a larger buffer is fed in pieces of at most 1 GiB, each
// continuing the running value. An empty buffer gives 0.
std::uint32_t crc_of(const std::uint8_t* data, std::size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt piece = static_cast<uInt>(size > (1u << 30) ? (1u << 30) : size);
        crc = crc32(crc, data, piece);
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t read_le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::size_t kFooterSize = 12;

} // namespace

const char* bps_result_text(BpsResult result) {
    switch (result) {
    case BpsResult::Success: return "Success";
    case BpsResult::InvalidPatch: return "Invalid ROM patch: the patch is malformed";
    case BpsResult::SourceSizeMismatch: return "Invalid ROM patch: the patch is for a ROM of another size";
    case BpsResult::ChecksumMismatch: return "Invalid ROM patch: a checksum does not match";
    case BpsResult::OutputTooLarge: return "Invalid ROM patch: the patched ROM would be too large";
    }
    // Reached for a value outside the enumeration; the switch has no default case.
    return "Invalid ROM patch";
}

BpsResult apply_bps_patch(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* patch,
                          std::size_t patch_size, std::vector<std::uint8_t>& output, std::size_t max_output) {
    if (patch == nullptr || patch_size < 4 || std::memcmp(patch, "BPS1", 4) != 0) {
        return BpsResult::InvalidPatch;
    }
    Reader in{patch, patch_size, 4};
    std::uint64_t declared_source = 0;
    std::uint64_t declared_target = 0;
    std::uint64_t metadata = 0;
    if (!in.number(declared_source) || !in.number(declared_target) || !in.number(metadata)) {
        return BpsResult::InvalidPatch;
    }
    // The cursor is never past the end here, so the subtraction cannot wrap. The metadata is
    // skipped without being looked at.
    if (metadata >= patch_size - in.pos) {
        return BpsResult::InvalidPatch;
    }
    in.pos += static_cast<std::size_t>(metadata);
    if (declared_source != source_size) {
        return BpsResult::SourceSizeMismatch;
    }
    // The size is compared first because a patch shorter than the footer would wrap the
    // subtraction.
    if (patch_size < kFooterSize || in.pos > patch_size - kFooterSize) {
        return BpsResult::InvalidPatch;
    }
    if (declared_target > max_output) {
        return BpsResult::OutputTooLarge;
    }
    const std::size_t actions_end = patch_size - kFooterSize;

    std::vector<std::uint8_t> out;
    // Reserved after the limit test, so the declared size cannot ask for more than max_output
    // bytes.
    out.reserve(static_cast<std::size_t>(declared_target));
    std::uint64_t source_offset = 0; // kept unsigned; a move below 0 wraps and fails the range test
    std::uint64_t target_offset = 0;
    while (in.pos < actions_end) {
        std::uint64_t action = 0;
        if (!in.number(action)) {
            return BpsResult::InvalidPatch;
        }
        // The low two bits choose the action and the rest is the length less one: 5 is kind 1 with
        // (5 >> 2) + 1 = 2 bytes.
        const std::uint64_t kind = action & 3;
        const std::uint64_t length = (action >> 2) + 1;
        if (length > max_output || out.size() + length > max_output) {
            return BpsResult::OutputTooLarge;
        }
        const std::size_t n = static_cast<std::size_t>(length);
        switch (kind) {
        case 0: // SourceRead: source bytes at the current output length
            if (out.size() + length > source_size) {
                return BpsResult::InvalidPatch;
            }
            out.insert(out.end(), source + out.size(), source + out.size() + n);
            break;
        case 1: // TargetRead: bytes that follow in the patch
            if (length > patch_size - in.pos) {
                return BpsResult::InvalidPatch;
            }
            out.insert(out.end(), patch + in.pos, patch + in.pos + n);
            in.pos += n;
            break;
        case 2: { // SourceCopy
            std::int64_t delta = 0;
            if (!in.signed_number(delta)) {
                return BpsResult::InvalidPatch;
            }
            source_offset += static_cast<std::uint64_t>(delta);
            if (source_offset > source_size || length > source_size - source_offset) {
                return BpsResult::InvalidPatch;
            }
            out.insert(out.end(), source + source_offset, source + source_offset + n);
            // The offset stays just past the copied bytes, so the next SourceCopy's delta counts
            // from there. A delta of 0 continues the same run.
            source_offset += length;
            break;
        }
        default: { // TargetCopy: from the output itself, byte by byte so overlaps repeat a pattern
            std::int64_t delta = 0;
            if (!in.signed_number(delta)) {
                return BpsResult::InvalidPatch;
            }
            target_offset += static_cast<std::uint64_t>(delta);
            if (target_offset >= out.size()) {
                return BpsResult::InvalidPatch;
            }
            // Testing the start alone is enough: from is below the old length, so out[from + k] is
            // already written when step k reads it. With "ab" in the output, offset 0 and length 4
            // give "ababab". Indices are used because resize may move the buffer.
            const std::size_t from = static_cast<std::size_t>(target_offset);
            const std::size_t start = out.size();
            out.resize(start + n);
            for (std::size_t k = 0; k < n; ++k) {
                out[start + k] = out[from + k];
            }
            target_offset += length;
            break;
        }
        }
    }
    // Numbers and TargetRead are bounded by the end of the patch, not by the end of the actions,
    // so the last action may have run into the footer. That case is refused here.
    if (in.pos != actions_end) {
        return BpsResult::InvalidPatch;
    }
    const std::uint8_t* footer = patch + actions_end;
    // The third checksum covers the whole patch except its own four bytes, so the first two
    // checksums are included in it.
    if (read_le32(footer) != crc_of(source, source_size) || read_le32(footer + 4) != crc_of(out.data(), out.size()) ||
        read_le32(footer + 8) != crc_of(patch, patch_size - 4)) {
        return BpsResult::ChecksumMismatch;
    }
    output = std::move(out);
    return BpsResult::Success;
}

} // namespace quorix::mods
