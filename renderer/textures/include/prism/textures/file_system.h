// The read-only file system of one texture pack: a folder on disk or a ".prz" zip archive mapped
// into memory. Paths are UTF-8, relative to the pack root, "/" separated; a backslash is read as
// "/". Paths that are absolute or whose normal form leaves the root are refused. Every byte of a
// pack is untrusted. load, getSize, exists and makeCanonical may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Prism {

// The largest entry a pack may hold; bigger entries are not listed (zip) or not read (folder).
constexpr uint64_t MaxPackFileSize = 256ull << 20;

// True for a relative path that stays inside its root after normalisation (backslashes count as
// separators); false for empty, absolute or escaping paths.
bool isSafePackPath(const std::string& path);

class FileSystemIteratorImplementation {
public:
    virtual ~FileSystemIteratorImplementation() = default;
    virtual const std::string& value() = 0;
    virtual void increment() = 0;
    virtual bool equals(const FileSystemIteratorImplementation& other) const = 0;
};

class FileSystemIterator {
public:
    explicit FileSystemIterator(std::shared_ptr<FileSystemIteratorImplementation> implementation)
        : implementation(std::move(implementation)) {}
    const std::string& operator*() const { return implementation->value(); }
    FileSystemIterator& operator++() {
        implementation->increment();
        return *this;
    }
    bool operator==(const FileSystemIterator& other) const { return implementation->equals(*other.implementation); }

private:
    std::shared_ptr<FileSystemIteratorImplementation> implementation;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Folder walk errors throw std::filesystem::filesystem_error.
    virtual FileSystemIterator begin() const = 0;
    virtual FileSystemIterator end() const = 0;
    // Reads the whole file into `buffer`; false when it is missing, larger than `size`, shorter
    // than it claims, or damaged.
    virtual bool load(const std::string& path, uint8_t* buffer, size_t size) const = 0;
    // Bytes of the file's content; 0 when it cannot be found.
    virtual size_t getSize(const std::string& path) const = 0;
    virtual bool exists(const std::string& path) const = 0;
    // The path as the pack names it, or empty when the file cannot be found.
    virtual std::string makeCanonical(const std::string& path) const = 0;
};

class FileSystemDirectory final : public FileSystem {
public:
    explicit FileSystemDirectory(std::filesystem::path root);
    FileSystemIterator begin() const override;
    FileSystemIterator end() const override;
    bool load(const std::string& path, uint8_t* buffer, size_t size) const override;
    size_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    std::string makeCanonical(const std::string& path) const override;

private:
    std::filesystem::path resolve(const std::string& path) const; // empty when refused

    std::filesystem::path root;
    std::shared_ptr<FileSystemIteratorImplementation> endIterator;
};

class FileSystemZip final : public FileSystem {
public:
    // Null when the archive cannot be mapped (an empty file included) or is not a zip archive.
    // Lists entries stored, deflated or compressed with Zstandard under `basePath` ("" = root).
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& path, const std::string& basePath);
    ~FileSystemZip() override;

    FileSystemIterator begin() const override;
    FileSystemIterator end() const override;
    bool load(const std::string& path, uint8_t* buffer, size_t size) const override;
    size_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    std::string makeCanonical(const std::string& path) const override;

    struct State;

private:
    FileSystemZip();
    std::unique_ptr<State> state;
};

} // namespace Prism
