// Fuzz target: the reader of "mods.json" over arbitrary bytes, with a backup of its own.
#include "fuzz_target.h"

#include "quorix/mods/mod_context.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path fuzz_folder() {
    static const ScratchFolder scratch{[] {
        std::string pattern = (scratch_root() / "quorix_fuzz_list_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(pattern);
    }()};
    return scratch.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each input starts from an empty folder: the reader keeps every damaged list as a numbered
    // copy beside it, and copies left by earlier inputs would pile up and slow each next one.
    std::error_code ignored;
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_folder(), ignored)) {
        left.push_back(entry.path());
    }
    for (const auto& file : left) {
        std::filesystem::remove_all(file, ignored);
    }
    const std::filesystem::path path = fuzz_folder() / "mods.json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size / 2));
        std::ofstream backup(path.string() + ".bak", std::ios::binary | std::ios::trunc);
        backup.write(reinterpret_cast<const char*>(data + size / 2), static_cast<std::streamsize>(size - size / 2));
    }
    std::string latest = "keep";
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    quorix::mods::read_mod_list(path, latest, enabled, order);
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    const std::string good = R"({"enabled_mods":["a","b"],"latest_game_mode":"m","mod_order":["b","a"]})";
    const std::string doubled = good + good;
    const std::string odd = R"([1,2]{"mod_order":["x",5],"latest_game_mode":5,"enabled_mods":"a"})";
    return {std::vector<std::uint8_t>(doubled.begin(), doubled.end()),
            std::vector<std::uint8_t>(odd.begin(), odd.end())};
}
