// Fuzz target: a mod's "mod_syms.bin" and "mod_binary.bin" through the loading of its symbols
// into guest memory. The first two bytes give the symbol file's length, it follows, and the rest
// is the binary. Fails when the load writes below the mod code's start or claims room past the
// 512 MiB mark.
#include "fuzz_target.h"

#include "quorix/mods/mod_context.h"
#include "symbol_file.h"

#include "guestos/guest_memory.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr std::uint32_t code_start = 0x81000000u;
constexpr std::uint32_t guard_vram = code_start - 16;
constexpr std::uint32_t guard_word = 0x5AFE5AFEu;

// The package: two files from memory.
class MemoryFiles final : public quorix::mods::ModFileHandle {
public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    bool file_exists(const std::string& name) override { return files.contains(name); }
    quorix::mods::ModFileReadStatus read(const std::string& name, std::size_t max_size,
                                         std::vector<std::uint8_t>& out) override {
        const auto it = files.find(name);
        if (it == files.end()) {
            return quorix::mods::ModFileReadStatus::NotFound;
        }
        if (it->second.size() > max_size) {
            return quorix::mods::ModFileReadStatus::TooLarge;
        }
        out = it->second;
        return quorix::mods::ModFileReadStatus::Ok;
    }
};

std::uint8_t* rdram() {
    static guestos::RdramRegion region = guestos::RdramRegion::reserve();
    if (!region.valid()) {
        std::abort();
    }
    return region.base();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t syms_size = std::min<std::size_t>(data[0] | (std::size_t{data[1]} << 8), size - 2);
    static quorix::mods::ModContext context([] {
        quorix::mods::ModContextOptions options;
        options.start_save_thread = false;
        return options;
    }());
    quorix::mods::ModManifest manifest;
    manifest.id = "fuzz";
    auto files = std::make_unique<MemoryFiles>();
    files->files["mod_syms.bin"].assign(data + 2, data + 2 + syms_size);
    files->files["mod_binary.bin"].assign(data + 2 + syms_size, data + size);
    manifest.file_handle = std::move(files);
    quorix::mods::ModHandle mod(context, std::move(manifest), quorix::config::Config(), {}, {}, {});

    std::uint8_t* memory = rdram();
    for (std::uint32_t at = guard_vram; at < code_start; at += 4) {
        guestos::store_u32(memory, static_cast<std::int32_t>(at), guard_word);
    }
    const std::unordered_map<std::uint32_t, std::uint16_t> vrom_to_section{{0x1000, 0}};
    std::int32_t used = 0;
    const auto result = context.load_mod_symbols(memory, vrom_to_section, mod, static_cast<std::int32_t>(code_start),
                                                 true, used);
    for (std::uint32_t at = guard_vram; at < code_start; at += 4) {
        if (guestos::load_u32(memory, static_cast<std::int32_t>(at)) != guard_word) {
            std::abort(); // written below the mod region
        }
    }
    if (result == quorix::mods::CodeModLoadError::Good &&
        (used < 0 || std::uint64_t{code_start} + static_cast<std::uint32_t>(used) > 0xA0000000ull)) {
        std::abort(); // claims room past the end of guest memory
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using namespace quorix::mods::testing;
    SymbolFile syms;
    SymSection s;
    s.size = 0x20;
    s.bss = 0x10;
    s.funcs = {{0, 12}, {12, 8}};
    s.relocs = {{0x10, 2, 0, reloc_local(0)}, {0x14, 4, 0x20, 0x1000}};
    syms.sections = {s};
    syms.dependencies = {"*", "."};
    syms.imports = {{"quorix_alloc", 0}};
    syms.events = {"e"};
    syms.exports = {{0, "f"}};
    syms.hooks = {{1, 0x1000, 0x80000400u, 1}};
    const std::vector<std::uint8_t> symbol_bytes = syms.bytes();
    std::vector<std::uint32_t> words = mips::returns_seven();
    words.resize(8, 0x80400008u);
    const std::vector<std::uint8_t> binary = be_words(words);
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(symbol_bytes.size()),
                                   static_cast<std::uint8_t>(symbol_bytes.size() >> 8)};
    seed.insert(seed.end(), symbol_bytes.begin(), symbol_bytes.end());
    seed.insert(seed.end(), binary.begin(), binary.end());
    return {seed};
}
