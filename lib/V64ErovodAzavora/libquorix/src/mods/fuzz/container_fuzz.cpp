// Fuzz target: the installer's container step over arbitrary zip images. Whatever the entries
// are named, nothing may appear outside the temporary mods folder.
#include "fuzz_target.h"

#include "archive_testing/zip_writer.h"
#include "quorix/mods/installer.h"
#include "quorix/paths.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes each input to a zip file in a scratch folder, prepares an installation from it, cancels
// that and then looks for strays, aborting when it finds one. The scratch folder is made on the
// first call and shared by all later inputs, so each run ends by clearing the mods folder.
fs::path fuzz_root() {
    static const ScratchFolder scratch{[] {
        std::string pattern = (scratch_root() / "quorix_fuzz_install_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name from
        // here on.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        fs::create_directories(fs::path(pattern) / "data" / "mods" / "sub");
        quorix::set_config_path(fs::path(pattern) / "data");
        return fs::path(pattern);
    }()};
    return scratch.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path root = fuzz_root();
    const fs::path container = root / "drop.zip";
    {
        // The inner scope closes the stream, so the whole input is written out before the
        // installer opens the file. Truncation drops the rest of a longer earlier input.
        std::ofstream out(container, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    quorixui::ModInstallation installation;
    quorixui::prepare_mod_installation({container}, installation);
    std::vector<std::string> lines;
    installation.cancel(lines);
    // Only the drop, the data folder and its mods folder may exist under the root.
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        if (entry.path() != container && entry.path() != root / "data") {
            std::abort();
        }
    }
    // An entry named "../x.nqm", joined unchecked to the mods folder, would land directly in the
    // data folder and be caught here.
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "data")) {
        if (entry.path() != root / "data" / "mods") {
            std::abort();
        }
    }
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "data" / "mods", ec)) {
        // The "sub" folder is made only once, with the scratch folder, so the clearing has to
        // spare it for later inputs.
        if (entry.path() != root / "data" / "mods" / "sub") {
            fs::remove(entry.path(), ec);
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using archive_testing::ZipWriter;
    const std::string manifest = R"({"game_id":"tvn2","id":"m","display_name":"M","version":"1.0.0",
      "authors":["a"],"minimum_quorix_version":"0.1.0"})";
    const std::vector<std::uint8_t> mod = ZipWriter().add("mod.json", manifest).bytes();
    const std::string mod_text(mod.begin(), mod.end());
    // The first seed is an ordinary drop. The second has names that climb out of the folder or are
    // absolute, and the third has a nested archive that is no zip, a drive prefix and a climb with
    // a backslash.
    return {
        ZipWriter().add("m.nqm", mod_text).add("m.dll", "lib").add("sub/n.nqm", mod_text).bytes(),
        ZipWriter().add("../x.nqm", mod_text).add("/tmp/x.nqm", mod_text).add("sub/../../y.nqm", mod_text).bytes(),
        ZipWriter().add("a.prz", "notzip").add("C:x.nqm", mod_text).add("..\\x.dll", "d").bytes(),
    };
}
