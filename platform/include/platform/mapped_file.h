// Read-only mappings of whole files into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace platform {

// A read-only view of one whole regular file. Move-only: a move leaves the source closed, and the
// mapping lives until close() or the destructor. The bytes may change if another program writes
// the file meanwhile; readers treat them as untrusted. Any thread; one object is not shared.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file at `path`, closing any earlier mapping first. An empty file opens with no
    // bytes (data() null, size() 0). Returns false, mapping nothing, when the file cannot be
    // opened, is not a regular file or cannot be mapped; the failing call is printed on
    // standard error.
    bool open(const std::filesystem::path& path);
    void close();

    // The file's bytes; null when nothing is mapped.
    const std::uint8_t* data() const { return view_; }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* view_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace platform
