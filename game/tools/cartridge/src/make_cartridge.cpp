// tvn2_make_cartridge --seed N --out FILE [--identity HEADER] [--mutate FAULT]: writes the
// synthetic cartridge for seed N (decimal or 0x hexadecimal) to FILE, and prints its header name
// and the XXH3-64 digest the program's ROM check takes. With --identity it also writes a C++
// header naming both and the places the mutations below change with the image's words there,
// which the program's test build registers (and so takes every mutated image of the seed too);
// the header is left untouched when it already says the same, so an unchanged image rebuilds
// nothing. With --mutate the image gets one fault written in
// ("zeroed-asset=N": asset file N's table word zeroed; "broken-jump-table" and
// "broken-play-jump-table": an entry of a jump table of the main segment or of the 3D play overlay
// leading past its routine; "broken-screen-nodes=S": menu screen S's node descriptors aimed past
// the menus' data, S a screen with nodes), and the message the program stops with is printed too.
// A mutation that names nothing to break (a screen outside 0-33 or without nodes) is refused with
// the reason.
#include "tvn2_cartridge/cartridge.h"
#include "tvn2_cartridge/mutations.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: tvn2_make_cartridge --seed N --out FILE [--identity HEADER] [--mutate "
                         "zeroed-asset=N|broken-jump-table|broken-play-jump-table|broken-screen-nodes=S]\n");
    return 2;
}

std::optional<std::uint64_t> parse_seed(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || text[0] == '-') {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(v);
}

bool write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool write_if_changed(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text) {
            return true;
        }
    }
    return write_file(path, text);
}

} // namespace

int main(int argc, char** argv) {
    std::optional<std::uint64_t> seed;
    std::string out_path;
    std::string identity_path;
    std::optional<tvn2_cartridge::Mutation> mutation;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        if (arg == "--seed") {
            seed = parse_seed(argv[++i]);
            if (!seed) {
                return usage();
            }
        } else if (arg == "--out") {
            out_path = argv[++i];
        } else if (arg == "--identity") {
            identity_path = argv[++i];
        } else if (arg == "--mutate") {
            mutation = tvn2_cartridge::parse_mutation(argv[++i]);
            if (!mutation) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (!seed || out_path.empty() || (mutation && !identity_path.empty())) {
        return usage();
    }

    tvn2_cartridge::Cartridge cartridge;
    try {
        cartridge = tvn2_cartridge::make_cartridge(*seed);
        if (mutation) {
            tvn2_cartridge::apply_mutation(cartridge, *mutation);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tvn2_make_cartridge: %s\n", e.what());
        return 1;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(cartridge.image.data()), cartridge.image.size());
    if (!write_file(out_path, bytes)) {
        std::fprintf(stderr, "tvn2_make_cartridge: cannot write %s\n", out_path.c_str());
        return 1;
    }
    if (!identity_path.empty() && !write_if_changed(identity_path, tvn2_cartridge::identity_header(cartridge))) {
        std::fprintf(stderr, "tvn2_make_cartridge: cannot write %s\n", identity_path.c_str());
        return 1;
    }
    std::printf("header name: %s\n", tvn2_cartridge::image_header_name(cartridge.image).c_str());
    std::printf("digest: 0x%016" PRIX64 "\n", cartridge.digest);
    if (mutation) {
        std::printf("mutation: %s\n", tvn2_cartridge::mutation_name(*mutation).c_str());
        std::printf("stop message: %s\n", tvn2_cartridge::expected_stop_message(*mutation).c_str());
    }
    return 0;
}
