// Small writers of test inputs: DDS headers byte by byte, low-mip cache records, and a
// temporary folder that removes itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace prism_textures_testing {

// Writes the value with its lowest byte first, whatever the host's byte order. Bytes inside the
// vector are overwritten; a write past the end grows it, with zeros in any gap.
inline void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    if (bytes.size() < offset + 4) {
        bytes.resize(offset + 4);
    }
    for (int i = 0; i < 4; i++) {
        bytes[offset + i] = uint8_t(value >> (8 * i));
    }
}

inline void appendU32(std::vector<uint8_t>& bytes, uint32_t value) {
    putU32(bytes, bytes.size(), value);
}

// The array reference accepts only four characters plus the terminator. The first character lands
// in the lowest byte: "DXT1" gives 0x31545844.
constexpr uint32_t fourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | (uint32_t(uint8_t(code[1])) << 8) | (uint32_t(uint8_t(code[2])) << 16) |
           (uint32_t(uint8_t(code[3])) << 24);
}

// Tests fill this with designated initializers, which must follow the declaration order, so moving
// a field breaks them.
struct DDSHeader {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t mipCount = 1;
    uint32_t pixelFlags = 0x4; // FourCC
    uint32_t fourCC = 0;
    uint32_t bits = 0;
    // Red, green, blue, alpha.
    uint32_t masks[4] = {};
    uint32_t caps2 = 0;
    // Adds the 20-byte extension and makes `makeDDS` ignore `fourCC`.
    bool dx10 = false;
    uint32_t dxgiFormat = 0;
    uint32_t dimension = 3;
    uint32_t miscFlags = 0;
    size_t dataBytes = 0; // zero bytes appended after the header
};

// Fields not written here stay zero. The base header is 128 bytes: 4 of magic and the 124 stated
// at offset 4. Height comes before width.
inline std::vector<uint8_t> makeDDS(const DDSHeader& h) {
    std::vector<uint8_t> bytes(128, 0);
    putU32(bytes, 0, 0x20534444);
    putU32(bytes, 4, 124);
    putU32(bytes, 12, h.height);
    putU32(bytes, 16, h.width);
    putU32(bytes, 28, h.mipCount);
    putU32(bytes, 76, 32);
    putU32(bytes, 80, h.pixelFlags);
    putU32(bytes, 84, h.dx10 ? fourCC("DX10") : h.fourCC);
    putU32(bytes, 88, h.bits);
    for (int i = 0; i < 4; i++) {
        putU32(bytes, 92 + 4 * i, h.masks[i]);
    }
    putU32(bytes, 112, h.caps2);
    if (h.dx10) {
        // These writes grow the vector from 128 to 148 bytes, so the level data appended below
        // start after the extension.
        putU32(bytes, 128, h.dxgiFormat);
        putU32(bytes, 132, h.dimension);
        putU32(bytes, 136, h.miscFlags);
        putU32(bytes, 140, 1);
        putU32(bytes, 144, 0);
    }
    bytes.resize(bytes.size() + h.dataBytes, 0);
    return bytes;
}

// Both values are written as given and never checked against the dimensions, which lets a test
// describe a level that is too small.
struct LowMipLevel {
    uint32_t size;
    uint32_t rowPitch;
};

// Appends one record; level data are filled with `fill`, each level padded to a file offset that
// is a multiple of 512.
inline void appendLowMipRecord(std::vector<uint8_t>& file, const std::string& path, uint32_t width, uint32_t height,
                               uint32_t dxgiFormat, const std::vector<LowMipLevel>& levels, uint32_t version = 0,
                               uint32_t magic = 0x434D4F4C, uint8_t fill = 0x5A) {
    appendU32(file, magic);
    appendU32(file, version);
    appendU32(file, width);
    appendU32(file, height);
    appendU32(file, dxgiFormat);
    appendU32(file, static_cast<uint32_t>(levels.size()));
    appendU32(file, static_cast<uint32_t>(path.size()));
    // All sizes come first, then all pitches, not pairs.
    for (const auto& level : levels) {
        appendU32(file, level.size);
    }
    for (const auto& level : levels) {
        appendU32(file, level.rowPitch);
    }
    // The path has no terminator; its length is the last of the seven header words.
    file.insert(file.end(), path.begin(), path.end());
    for (const auto& level : levels) {
        // The padding counts from the start of the file, not of the record: a header ending at
        // byte 53 puts the first level at 512.
        file.resize((file.size() + 511) / 512 * 512, 0);
        file.insert(file.end(), level.size, fill);
    }
}

// Owns the folder on disk. Copying is deleted because the first copy destroyed would remove the
// folder under the other.
class TempFolder {
public:
    TempFolder() {
        std::random_device device;
        path_ = std::filesystem::temp_directory_path() / ("prism_textures_" + std::to_string(device()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        const auto full = path_ / relative;
        std::filesystem::create_directories(full.parent_path());
        // The temporary stream closes at the end of this statement, so the file can be read once
        // `write` returns. Binary mode keeps line ends as they are.
        std::ofstream(full, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write(const std::string& relative, const std::string& text) const {
        write(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }

private:
    std::filesystem::path path_;
};

} // namespace prism_textures_testing
