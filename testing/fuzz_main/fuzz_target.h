// The two entry points every fuzz target defines: the libFuzzer input function and the seed
// inputs the replay driver starts from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds();

// Targets that write files put them under this folder: memory-backed when the host has one, as
// every input writes files.
inline std::filesystem::path scratch_root() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
}

// Removes a target's scratch folder when the fuzz run ends.
struct ScratchFolder {
    std::filesystem::path path;
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
