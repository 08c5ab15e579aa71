// The microcode record the display-list handlers dispatch through and the RSP takes its
// constants from, and the command word accessors of a display list.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Prism {

class State;

// One 64-bit display-list command in RDRAM's host form.
struct DisplayList {
    uint32_t w0 = 0;
    uint32_t w1 = 0;

    uint32_t word0Bits(uint32_t shift, uint32_t width) const { return bits(w0, shift, width); }
    uint32_t word1Bits(uint32_t shift, uint32_t width) const { return bits(w1, shift, width); }

private:
    static uint32_t bits(uint32_t w, uint32_t shift, uint32_t width) {
        const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
        return (w >> shift) & mask;
    }
};

static_assert(sizeof(DisplayList) == 8);

// A command handler: may leave the cursor, advance it, redirect it (target minus one command)
// or clear it to end the list.
using GBIFunction = void (*)(State* state, DisplayList** cursor);
using GBICallback = void (*)(State* state);

// Keys of a family's constants map.
enum class GBIConstant : uint32_t {
    MtxModelView = 0,
    MtxProjection = 1,
    MtxMul = 2,
    MtxLoad = 3,
    MtxNoPush = 4,
    MtxPush = 5,
    TextureEnable = 6,
    ShadingSmooth = 7,
    CullFront = 8,
    CullBack = 9,
    CullBoth = 10,
};

// Microcode families; each has one GBI record in the manager.
enum class UCodeFamily : uint32_t {
    None = 0,
    RDP = 1,
    F3D = 2,
    F3DGE007 = 3,
    F3DPD = 4,
    F3DWaveRace = 5,
    F3DEX = 6,
    F3DEX2 = 7,
    F3DZEX2 = 8,
    S2DEX = 9,
    S2DEX2 = 10,
    L3DEX2 = 11,
    Count = 12,
};

// One known microcode.
struct GBIDescription {
    std::string name;
    UCodeFamily family = UCodeFamily::None;
    uint8_t flagLX = 0;
    uint8_t flagNoN = 0;
    uint8_t flagRej = 0;
    uint8_t flagH = 0;
    uint32_t pointLighting = 0;
};

// A database row: the microcodes whose segment's first `length` bytes hash to `hash`.
struct GBIHashEntry {
    static constexpr uint64_t placeholderHash = 0xFFFFFFFFFFFFFFFFull;

    uint32_t length = 0;
    uint64_t hash = 0;
    std::vector<const GBIDescription*> descriptions;
};

struct GBI {
    uint32_t ucode = 0; // family number; 0 while not set up
    GBICallback taskStartFunction = nullptr;
    GBICallback ucodeChangeFunction = nullptr;
    GBIFunction map[256] = {};
    std::unordered_map<uint32_t, uint32_t> constants;
    uint8_t flagLX = 0;
    uint8_t flagNoN = 0;
    uint8_t flagRej = 0;
    uint8_t flagH = 0;
    uint32_t pointLighting = 0;

    // The family's value for `key`; 0 when the family does not define it.
    uint32_t constant(GBIConstant key) const {
        const auto it = constants.find(static_cast<uint32_t>(key));
        return it == constants.end() ? 0 : it->second;
    }
};

} // namespace Prism
