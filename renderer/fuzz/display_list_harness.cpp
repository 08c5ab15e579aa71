// The fuzz harness: a small RDRAM holding synthetic microcodes of every family the database
// knows through injected rows, filled with the input, then run as display lists and raw lists.
#include "display_list_harness.h"

#include "prism/hle/interpreter.h"
#include "prism/hle/state.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace prism_fuzz {

namespace {

constexpr uint32_t rdramSize = 1u << 20;
constexpr uint32_t microcodeBase = 0xF0000; // one 0x800-byte slot per family: text, then data
constexpr uint32_t segmentLength = 0x400;

const char* const families[] = {
    "2.0D, 04-01-96 (F3D SDK 2.0E)",
    "SW Version: 2.0G, 09-30-96 (GE007)",
    "SW Version: Unknown (PD)",
    "SW Version: 2.0D, 04-01-96 (Wave Race)",
    "F3DEX 1.23",
    "F3DEX2.fifo 2.04H",
    "F3DZEX2.NoN.fifo 2.08J",
    "S2DEX 1.07",
    "S2DEX2.fifo 2.07",
    "L3DEX2.fifo 2.08",
    "ZSortp 0.33",
};
constexpr uint32_t familyCount = sizeof(families) / sizeof(families[0]);

void writeMicrocode(uint8_t* rdram, uint32_t slot) {
    uint8_t* base = rdram + microcodeBase + slot * 2 * segmentLength;
    for (uint32_t i = 0; i < 2 * segmentLength; i++) {
        base[i] = static_cast<uint8_t>(i * 31 + slot * 17 + 5);
    }
}

const Prism::GBIDatabase& database() {
    static const Prism::GBIDatabase db = [] {
        std::vector<uint8_t> scratch(rdramSize);
        Prism::GBIDatabase d = Prism::GBIDatabase::builtIn();
        for (uint32_t slot = 0; slot < familyCount; slot++) {
            writeMicrocode(scratch.data(), slot);
            const uint8_t* text = scratch.data() + microcodeBase + slot * 2 * segmentLength;
            d.addRow(Prism::GBIDatabase::Table::Text, segmentLength, XXH3_64bits(text, segmentLength),
                     {families[slot]});
            d.addRow(Prism::GBIDatabase::Table::Data, segmentLength, XXH3_64bits(text + segmentLength, segmentLength),
                     {families[slot]});
        }
        return d;
    }();
    return db;
}

} // namespace

void runDisplayListInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return;
    }
    static std::vector<uint8_t> rdram(rdramSize);
    std::fill(rdram.begin(), rdram.end(), 0);
    const uint32_t slot = data[0] % familyCount;
    const uint8_t flags = data[1];
    data += 2;
    size -= 2;
    // The input is the display list at 0 and, repeated, the data it points at.
    // The copies double, so a short input takes a few copies, not one per repetition.
    const size_t body = std::min<size_t>(size, microcodeBase);
    if (body > 0) {
        std::memcpy(rdram.data(), data, body);
        for (size_t filled = body; filled < microcodeBase; filled *= 2) {
            std::memcpy(rdram.data() + filled, rdram.data(), std::min(filled, microcodeBase - filled));
        }
    }
    for (uint32_t s = 0; s < familyCount; s++) {
        writeMicrocode(rdram.data(), s);
    }

    Prism::State state(rdram.data(), rdramSize, nullptr, nullptr);
    Prism::EmulatorConfiguration emulator;
    Prism::EnhancementConfiguration enhancement;
    Prism::UserConfiguration user;
    user.developerMode = (flags & 1) != 0;
    enhancement.framebufferFastPath = (flags & 2) != 0;
    Prism::Interpreter interpreter(database());
    Prism::State::External ext;
    ext.emulatorConfig = &emulator;
    ext.enhancementConfig = &enhancement;
    ext.userConfig = &user;
    state.setup(ext);
    interpreter.setup(&state);
    interpreter.commandLimit = 256;

    const uint32_t text = microcodeBase + slot * 2 * segmentLength;
    interpreter.loadUCodeGBI(text, text + segmentLength, true);
    auto* list = reinterpret_cast<Prism::DisplayList*>(rdram.data());
    interpreter.processDisplayLists(0, list);
    if (flags & 4) {
        // The same bytes as a raw RDP list, split in two so the carry is exercised.
        const uint32_t words = static_cast<uint32_t>(std::min<size_t>(body / 8, 4096));
        const uint32_t half = words / 2 + (flags >> 4);
        interpreter.processRDPLists(0, list, list + std::min(half, words));
        interpreter.processRDPLists(0, list + std::min(half, words), list + words);
    }
    state.fullSync();
}

} // namespace prism_fuzz
