// Fuzz target: the zip mod file handle over an archive image in memory, reading and parsing the
// manifest it holds.
#include "fuzz_target.h"

#include "archive_testing/zip_writer.h"
#include "quorix/config/config.h"
#include "quorix/mods/manifest.h"
#include "quorix/mods/mod_file_handle.h"

// Opens the input as a zip archive, reads mod.json from it and parses that into a fresh manifest
// and option store. Each step runs only if the one before it succeeded, and the handle, manifest
// and store are local, so they are rebuilt for every input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorix::mods;
    const std::span<const std::uint8_t> image(data, size);
    ModOpenError error = ModOpenError::Good;
    ZipModFileHandle handle(image, error);
    if (error == ModOpenError::Good) {
        bool exists = false;
        // A few compressed bytes can unpack to a huge entry, so the read is given a limit.
        const std::vector<std::uint8_t> bytes = handle.read_file("mod.json", exists, kMaxManifestBytes);
        if (exists) {
            ModManifest manifest;
            quorix::config::Config store;
            std::string param;
            parse_manifest(manifest, bytes, param, &store);
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using archive_testing::ZipWriter;
    const std::string manifest = R"({"game_id":"tvn2","id":"m","display_name":"M","version":"1.0.0",
      "authors":["a"],"minimum_quorix_version":"0.1.0"})";
    // The third archive holds no mod.json, so it ends before parse_manifest.
    return {
        ZipWriter().add("mod.json", manifest).add("thumb.png", "PNG").bytes(),
        ZipWriter().add("mod.json", manifest, 8).add("patch.bps", std::string(200, 'p'), 8).bytes(),
        ZipWriter().add("data.bin", std::string(500, 'z'), 93).add("", "").bytes(),
    };
}
