// Fuzz target: opening a mod from a zip image in memory, with and without a manifest required,
// in a context whose settings folder is a temporary one.
#include "fuzz_target.h"

#include "archive_testing/zip_writer.h"
#include "quorix/mods/mod_context.h"

#include <cstdlib>
#include <string>

namespace {

// Feeds each input as a zip image to one long-lived mod context, first with a manifest required
// and then without, and gathers the mod details after an open that succeeds. The context is built
// on the first call and reused by later ones, so the mods are closed at the end of every input.
quorix::mods::ModContext& fuzz_context() {
    static ScratchFolder scratch;
    static quorix::mods::ModContext* context = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorix_fuzz_open_XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so from here on the string names the
        // folder it created.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        quorix::mods::ModContextOptions options;
        options.start_save_thread = false;
        auto* c = new quorix::mods::ModContext(std::move(options));
        c->register_game("tvn2");
        c->set_mod_config_folder(pattern);
        scratch.path = pattern;
        return c;
    }();
    return *context;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorix::mods::ModContext& context = fuzz_context();
    const std::span<const std::uint8_t> image(data, size);
    for (bool requires_manifest : {true, false}) {
        std::string param;
        // No close comes between the two passes, so the second meets whatever the first left open.
        if (context.open_mod_from_memory(image, param, {}, requires_manifest) == quorix::mods::ModOpenError::Good) {
            (void)context.get_all_mod_details("");
        }
    }
    context.close_mods();
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using archive_testing::ZipWriter;
    const std::string manifest = R"({"game_id":"tvn2","id":"m","display_name":"M","version":"1.0.0",
      "authors":["a"],"minimum_quorix_version":"0.1.0","dependencies":["d:1.0.0"]})";
    // The second archive has no mod.json, the case that requires_manifest decides.
    return {
        ZipWriter().add("mod.json", manifest).add("thumb.dds", "DDS").add("mod_syms.bin", "S").bytes(),
        ZipWriter().add("thumb.png", "PNG", 8).bytes(),
    };
}
