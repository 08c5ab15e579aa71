// Executable memory holding generated code: written once, then read and execute only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace N64Quorix {

// Owner of one block of generated code; releases it when destroyed. Move-only.
class ExecutableCode {
public:
    ExecutableCode() = default;
    ExecutableCode(std::uint8_t* base, std::size_t size, std::size_t mapped)
        : base_(base), size_(size), mapped_(mapped) {}
    ~ExecutableCode();
    ExecutableCode(const ExecutableCode&) = delete;
    ExecutableCode& operator=(const ExecutableCode&) = delete;
    ExecutableCode(ExecutableCode&& other) noexcept;
    ExecutableCode& operator=(ExecutableCode&& other) noexcept;

    std::uint8_t* base() const { return base_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return base_ != nullptr; }
    // Releases the code now; no function in it may run afterwards.
    void reset();

private:
    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0; // bytes mapped (whole pages)
};

} // namespace N64Quorix
