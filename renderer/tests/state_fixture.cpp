// The State fixture and its fake framebuffer manager.
#include "state_fixture.h"

#include <cmath>
#include <cstdlib>

namespace prism_testing {

namespace {

// The trace switches are read once per process, so they are set before any test runs.
const bool tracesOn = [] {
    // This initialiser runs before main, and the bool only gives the lambda something to
    // initialise. The last argument, 1, replaces a value already in the environment, so the outer
    // shell cannot turn the traces off.
    setenv("JTN_TRACE", "1", 1);
    setenv("JTN2K_MTXLOG", "1", 1);
    setenv("JTN2K_VTXLOG", "1", 1);
    return true;
}();

} // namespace

Prism::GBI f3dStyleGBI() {
    using Prism::GBIConstant;
    Prism::GBI g;
    g.ucode = 2;
    // Constants are stored by enum value. The zero ones stand for an absent bit: matrix flags of
    // 0x2 alone mean model view, load and no push.
    const auto set = [&](GBIConstant k, uint32_t v) { g.constants[static_cast<uint32_t>(k)] = v; };
    set(GBIConstant::MtxModelView, 0x0);
    set(GBIConstant::MtxProjection, 0x1);
    set(GBIConstant::MtxMul, 0x0);
    set(GBIConstant::MtxLoad, 0x2);
    set(GBIConstant::MtxNoPush, 0x0);
    set(GBIConstant::MtxPush, 0x4);
    set(GBIConstant::TextureEnable, 0x2);
    set(GBIConstant::ShadingSmooth, 0x200);
    set(GBIConstant::CullFront, 0x1000);
    set(GBIConstant::CullBack, 0x2000);
    set(GBIConstant::CullBoth, 0x3000);
    return g;
}

// Looking up never creates an entry, so a test can use null to tell that the State did not ask for
// a framebuffer at that address.
Prism::Framebuffer* FakeFramebufferManager::find(uint32_t address) {
    const auto it = framebuffers.find(address);
    return it == framebuffers.end() ? nullptr : it->second.get();
}

// Size and width follow the latest call, while height only grows: 240 followed by 1 stays 240.
// Framebuffers are held by pointer, so references stay valid as others are added, until the map is
// cleared.
Prism::Framebuffer& FakeFramebufferManager::get(uint32_t address, uint8_t siz, uint16_t width, uint32_t height) {
    auto& slot = framebuffers[address];
    if (!slot) {
        slot = std::make_unique<Prism::Framebuffer>();
        slot->addressStart = address;
    }
    slot->siz = siz;
    slot->width = width;
    slot->height = std::max(slot->height, height);
    return *slot;
}

// Emits one WriteRAM operation for each framebuffer passed in, and its start address as a discard
// if asked. Both lists are appended to, so what the caller already holds is kept.
void FakeFramebufferManager::uploadRAM(Prism::Workload&, const std::vector<Prism::Framebuffer*>& fbs, const uint8_t*,
                                       bool discard, std::vector<Prism::FramebufferOperation>& ops,
                                       std::vector<uint32_t>& discards) {
    uploadCalls++;
    for (Prism::Framebuffer* fb : fbs) {
        Prism::FramebufferOperation op;
        op.type = Prism::FramebufferOperation::WriteRAM;
        op.writeRAM.address = fb->addressStart;
        ops.push_back(op);
        if (discard) {
            discards.push_back(fb->addressStart);
        }
    }
}

// The State works on the fixture's RDRAM buffer through a raw pointer, so the vector must not be
// resized. The manager's pointer is taken before ownership moves to the State; fbm is borrowed and
// valid only while the State keeps that manager.
StateTest::StateTest() : rdram(rdramSize, 0), gbi(f3dStyleGBI()) {
    state = std::make_unique<Prism::State>(rdram.data(), rdramSize, &miIntr, nullptr);
    auto manager = std::make_unique<FakeFramebufferManager>();
    fbm = manager.get();
    state->setFramebufferManager(std::move(manager));
    state->rsp->setGBI(gbi);
}

void StateTest::writeFixedMatrix(uint32_t address, const float (&m)[4][4]) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            const auto fixed = static_cast<int32_t>(std::lround(m[r][c] * 65536.0));
            const uint32_t k = 4 * r + c;
            writeU16(address + 2 * k, static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
            writeU16(address + 32 + 2 * k, static_cast<uint16_t>(fixed & 0xFFFF));
        }
    }
}

void StateTest::writeIdentityMatrix(uint32_t address) {
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    writeFixedMatrix(address, id);
}

// Addresses should be multiples of 4, since the halfword and byte helpers swap places within a
// word. The colour is stored as one word, which makes its top byte the first guest byte.
void StateTest::writeVertex(uint32_t address, int16_t x, int16_t y, int16_t z, int16_t s, int16_t t, uint32_t rgba) {
    writeU16(address + 0, static_cast<uint16_t>(x));
    writeU16(address + 2, static_cast<uint16_t>(y));
    writeU16(address + 4, static_cast<uint16_t>(z));
    writeU16(address + 6, 0);
    writeU16(address + 8, static_cast<uint16_t>(s));
    writeU16(address + 10, static_cast<uint16_t>(t));
    writeU32(address + 12, rgba);
}

void StateTest::writeViewport(uint32_t address, int16_t sx, int16_t sy, int16_t sz, int16_t tx, int16_t ty,
                              int16_t tz) {
    writeU16(address + 0, static_cast<uint16_t>(sx));
    writeU16(address + 2, static_cast<uint16_t>(sy));
    writeU16(address + 4, static_cast<uint16_t>(sz));
    writeU16(address + 6, 0);
    writeU16(address + 8, static_cast<uint16_t>(tx));
    writeU16(address + 10, static_cast<uint16_t>(ty));
    writeU16(address + 12, static_cast<uint16_t>(tz));
    writeU16(address + 14, 0);
}

void StateTest::setUpSimpleScene() {
    // An orthographic projection scaling x and y by 1/128 (exact in 16.16).
    const float ortho[4][4] = {{1.0f / 128, 0, 0, 0}, {0, 1.0f / 128, 0, 0}, {0, 0, -0.5f, 0}, {0, 0, 0, 1}};
    writeFixedMatrix(0x1000, ortho);
    writeIdentityMatrix(0x1040);
    // In quarter pixels 640 and 480 are 160 and 120: half the screen as scale and its centre as
    // translation, which makes 320x240.
    writeViewport(0x1080, 640, 480, 511, 640, 480, 511);
    // The RSP commands come after the writes because they take their data from these addresses.
    rsp().matrix(0x1000, 0x1 | 0x2); // projection, load
    rsp().matrix(0x1040, 0x2);       // model view, load
    rsp().setViewport(0x1080);
    // The image takes 153600 bytes and ends exactly at the end of the 1 MiB RDRAM, well above the
    // matrices and vertices the tests write.
    rsp().setColorImage(0, 2, 320, 0x100000 - 320 * 240 * 2);
}

} // namespace prism_testing
