// Fuzz target: the zip reader over an archive image in memory: both lookups of every entry's
// name, whole extraction and the stored bytes of the first entries.
#include "fuzz_target.h"

#include "archive/zip_reader.h"
#include "archive_testing/zip_writer.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace archive;
    const std::span<const std::uint8_t> image(data, size);
    ZipReader zip;
    if (ZipReader::open_memory(image, zip) == ZipOpenStatus::Ok) {
        const std::size_t count = std::min<std::size_t>(zip.entry_count(), 16);
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < count; ++i) {
            (void)zip.find(zip.entry(i).name);
            (void)zip.find_ascii_nocase(zip.entry(i).name);
            zip.extract(i, out, 1u << 20);
            zip.read_compressed(i, out, 1u << 20);
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using archive_testing::ZipWriter;
    const std::string manifest = R"({"game_id":"tvn2","id":"m","display_name":"M","version":"1.0.0",
      "authors":["a"],"minimum_quorix_version":"0.1.0"})";
    return {
        ZipWriter().add("mod.json", manifest).add("thumb.png", "PNG").bytes(),
        ZipWriter().add("mod.json", manifest, 8).add("patch.bps", std::string(200, 'p'), 8).bytes(),
        ZipWriter().add("data.bin", std::string(500, 'z'), 93).add("", "").bytes(),
    };
}
