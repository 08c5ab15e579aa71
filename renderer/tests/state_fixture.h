// A State over a small host-form RDRAM with an F3D-style microcode selected, plus helpers that
// write guest data the way RDRAM holds it (32-bit words in host order).
#pragma once

#include "prism/hle/state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace prism_testing {

// The matrix, culling and shading masks of the F3D family.
Prism::GBI f3dStyleGBI();

// A framebuffer manager that creates framebuffers on demand and records its calls.
class FakeFramebufferManager : public Prism::FramebufferManagerInterface {
public:
    std::unordered_map<uint32_t, std::unique_ptr<Prism::Framebuffer>> framebuffers;
    uint64_t stamp = 0;
    int overlapCalls = 0;
    int storeCalls = 0;
    int uploadCalls = 0;
    std::vector<Prism::Framebuffer*> modified; // reported by findModifiedRAM

    Prism::Framebuffer* find(uint32_t address) override;
    Prism::Framebuffer& get(uint32_t address, uint8_t siz, uint16_t width, uint32_t height) override;
    void markOverlapping(const Prism::Framebuffer&, uint32_t, uint32_t) override { overlapCalls++; }
    uint64_t nextModificationStamp() override { return ++stamp; }
    uint64_t getGeneration() override { return 1; }
    void storeRAM(Prism::Workload&, const uint8_t*, uint32_t) override { storeCalls++; }
    void findModifiedRAM(const uint8_t*, std::vector<Prism::Framebuffer*>& out, bool) override { out = modified; }
    void uploadRAM(Prism::Workload&, const std::vector<Prism::Framebuffer*>& fbs, const uint8_t*, bool discard,
                   std::vector<Prism::FramebufferOperation>& ops, std::vector<uint32_t>& discards) override;
    void discardByAddress(const std::vector<uint32_t>&) override {}
    // What every look-up of a tile copy in TMEM answers.
    Prism::TileCopyLookup tileCopy;
    Prism::TileCopyLookup findTileCopiesInTMEM(uint32_t, uint32_t, uint8_t, uint8_t, uint16_t) override {
        return tileCopy;
    }
};

class StateTest : public ::testing::Test {
protected:
    static constexpr uint32_t rdramSize = 0x100000; // 1 MiB is enough for every fixture

    StateTest();

    std::vector<uint8_t> rdram;
    uint32_t miIntr = 0;
    std::unique_ptr<Prism::State> state;
    Prism::GBI gbi;
    FakeFramebufferManager* fbm = nullptr;

    Prism::RSP& rsp() { return *state->rsp; }
    Prism::RDP& rdp() { return *state->rdp; }
    Prism::Workload& workload() { return state->currentWorkload(); }
    Prism::DrawData& drawData() { return workload().drawData; }

    // Guest-order stores into the host-form RDRAM.
    void writeU32(uint32_t address, uint32_t value) { std::memcpy(&rdram[address], &value, 4); }
    void writeU16(uint32_t address, uint16_t value) { std::memcpy(&rdram[address ^ 2], &value, 2); }
    void writeU8(uint32_t address, uint8_t value) { rdram[address ^ 3] = value; }
    void writeF32(uint32_t address, float value) { std::memcpy(&rdram[address], &value, 4); }
    // A 16.16 guest matrix at `address` from row-major values.
    void writeFixedMatrix(uint32_t address, const float (&m)[4][4]);
    void writeIdentityMatrix(uint32_t address);
    // A 16-byte guest vertex.
    void writeVertex(uint32_t address, int16_t x, int16_t y, int16_t z, int16_t s, int16_t t, uint32_t rgba);
    // A 16-byte viewport record (10.2 scale and translate).
    void writeViewport(uint32_t address, int16_t sx, int16_t sy, int16_t sz, int16_t tx, int16_t ty, int16_t tz);

    // A perspective-free set-up that draws: identity model view and an orthographic projection,
    // a 320x240 viewport, and a colour image.
    void setUpSimpleScene();
};

} // namespace prism_testing
