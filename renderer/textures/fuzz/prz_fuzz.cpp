// Fuzz target: ".prz" archive bytes through the zip pack file system: listing and loading every
// entry.
#include "fuzz_target.h"

#include "archive_testing/zip_writer.h"
#include "prism/textures/file_system.h"

#include <unistd.h>

#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("prism_prz_fuzz_" + std::to_string(getpid()) + ".prz");
    {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* base : {"", "pack"}) {
        auto pack = Prism::FileSystemZip::create(path, base);
        if (pack == nullptr) {
            continue;
        }
        std::vector<std::uint8_t> buffer;
        for (auto it = pack->begin(); it != pack->end(); ++it) {
            const std::string name = *it;
            buffer.resize(pack->getSize(name));
            pack->load(name, buffer.data(), buffer.size());
            if (!buffer.empty()) {
                pack->load(name, buffer.data(), buffer.size() - 1);
            }
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using archive_testing::ZipWriter;
    return {
        ZipWriter().add("pack/prism.json", "{}", 0).add("pack/a.dds", std::string(300, 'a'), 8).bytes(),
        ZipWriter().add("b.png", std::string(200, 'b'), 93).add("tex\\c.dds", "c", 0).bytes(),
    };
}
