// Fuzz target: a mod's "mod_syms.bin" and "mod_binary.bin" through the loading of its symbols
// into guest memory. The first two bytes give the symbol file's length, it follows, and the rest
// is the binary. Fails when the load writes anywhere outside the room it reports (all of guest
// memory below the mod code's start, and the first MiB of the mod area past its end, are
// guarded), writes at all when it fails, or claims room past the 512 MiB mark.
#include "fuzz_target.h"

#include "quorix/mods/mod_context.h"
#include "symbol_file.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include <sys/mman.h>

namespace {

constexpr std::uint32_t code_start = 0x81000000u;
constexpr std::size_t below_bytes = code_start - 0x80000000u; // the game's memory and the runtime's records
constexpr std::size_t above_bytes = 0x100000;                 // the mod area's first MiB
constexpr std::uint8_t guard_byte = 0xA5;                     // the same in every byte, so the swizzle is moot

// True when every byte of [from, from + size) is the guard.
bool guarded(const std::uint8_t* from, std::size_t size) {
    std::uint64_t pattern;
    std::memset(&pattern, guard_byte, sizeof(pattern));
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + i, sizeof(word));
        if (word != pattern) {
            return false;
        }
    }
    for (; i < size; ++i) {
        if (from[i] != guard_byte) {
            return false;
        }
    }
    return true;
}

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
    // Below the mod area the guard is laid once and the pages are then made read-only: a write
    // there faults at the writing instruction and ends the run at once. (Checking the 16 MiB of
    // guard bytes after every input took nearly all of the run's time.)
    static const bool laid = [memory] {
        std::memset(memory, guard_byte, below_bytes);
        if (mprotect(memory, below_bytes, PROT_READ) != 0) {
            std::abort();
        }
        return true;
    }();
    (void)laid;
    std::uint8_t* const area = memory + below_bytes;
    std::memset(area, guard_byte, above_bytes);
    const std::unordered_map<std::uint32_t, std::uint16_t> vrom_to_section{{0x1000, 0}};
    std::int32_t used = 0;
    std::string reason;
    const auto result = context.load_mod_symbols(memory, vrom_to_section, mod, static_cast<std::int32_t>(code_start),
                                                 true, used, reason);
    const bool good = result == quorix::mods::CodeModLoadError::Good;
    if (good && (used < 0 || std::uint64_t{code_start} + static_cast<std::uint32_t>(used) > 0xA0000000ull)) {
        std::abort(); // claims room past the end of guest memory
    }
    // A failed load writes nothing; a good one nothing past the room it reports.
    const std::size_t owned = good ? std::min<std::size_t>(static_cast<std::uint32_t>(used), above_bytes) : 0;
    if (!guarded(area + owned, above_bytes - owned)) {
        std::abort(); // written outside the mod's room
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
