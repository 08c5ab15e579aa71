// For libFuzzer runs: writes the target's built-in seeds into the folder named by the
// environment variable QUORIX_FUZZ_SEED_DIR before the corpus is read, so a run starts from
// well-formed inputs.
#include "fuzz_target.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("QUORIX_FUZZ_SEED_DIR");
    if (dir == nullptr || *dir == '\0') {
        return 0;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int n = 0;
    for (const auto& seed : quorix_fuzz_seeds()) {
        std::ofstream out(std::filesystem::path(dir) / ("seed" + std::to_string(n++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    return 0;
}
