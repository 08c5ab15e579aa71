// The interpreter end to end: microcode identification with an injected database row, display
// lists of the F3DEX2 family, raw RDP lists with their carry, the extended command set, the
// guards against run-away lists and the microcode database's choices.
#include "prism/hle/gbi_families.h"
#include "prism/hle/interpreter.h"
#include "prism/hle/state.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace Prism;

namespace {

constexpr uint32_t rdramSize = 8u << 20;
constexpr uint32_t textAddress = 0x100000;
constexpr uint32_t dataAddress = 0x102000;
constexpr uint32_t listAddress = 0x200000;

class InterpreterTest : public ::testing::Test {
protected:
    std::vector<uint8_t> rdram = std::vector<uint8_t>(rdramSize, 0);
    std::unique_ptr<State> state;
    std::unique_ptr<Interpreter> interpreter;
    std::vector<uint32_t> list; // the display list being written, as words

    // Fills a synthetic microcode and builds an interpreter whose database knows it as `name`.
    void makeInterpreter(const char* name, uint32_t textLength, uint32_t dataLength, uint8_t seed = 1) {
        for (uint32_t i = 0; i < textLength; i++) {
            rdram[textAddress + i] = static_cast<uint8_t>(i * 7 + seed);
        }
        for (uint32_t i = 0; i < dataLength; i++) {
            rdram[dataAddress + i] = static_cast<uint8_t>(i * 13 + seed);
        }
        GBIDatabase db = GBIDatabase::builtIn();
        ASSERT_TRUE(
            db.addRow(GBIDatabase::Table::Text, textLength, XXH3_64bits(&rdram[textAddress], textLength), {name}));
        ASSERT_TRUE(
            db.addRow(GBIDatabase::Table::Data, dataLength, XXH3_64bits(&rdram[dataAddress], dataLength), {name}));
        build(std::move(db));
    }

    void build(GBIDatabase db) {
        state = std::make_unique<State>(rdram.data(), rdramSize, nullptr, nullptr);
        interpreter = std::make_unique<Interpreter>(std::move(db));
        interpreter->setup(state.get());
    }

    void writeU32(uint32_t a, uint32_t v) { std::memcpy(&rdram[a], &v, 4); }
    void writeU16(uint32_t a, uint16_t v) { std::memcpy(&rdram[a ^ 2], &v, 2); }
    void writeFixedMatrix(uint32_t a, const float (&m)[4][4]) {
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) {
                const auto fixed = static_cast<uint32_t>(static_cast<int32_t>(std::lround(m[r][c] * 65536.0)));
                writeU16(a + 2 * (4 * r + c), static_cast<uint16_t>(fixed >> 16));
                writeU16(a + 32 + 2 * (4 * r + c), static_cast<uint16_t>(fixed));
            }
        }
    }
    void command(uint32_t w0, uint32_t w1) {
        list.push_back(w0);
        list.push_back(w1);
    }
    double run(uint32_t address = listAddress) {
        std::memcpy(&rdram[address], list.data(), list.size() * 4);
        return interpreter->processDisplayLists(address, reinterpret_cast<DisplayList*>(&rdram[address]));
    }
    Workload& workload() { return state->currentWorkload(); }
    // A rectangle after a combiner change: a draw call of its own.
    void rectangle(uint32_t combiner) {
        command(0xFC000000u, combiner);
        command(0xF6000000u | (40u << 14) | (40u << 2), (8u << 14) | (8u << 2));
    }
    // Ends the list with a command past a budget and runs it: the frame is closed once, with
    // `message` on stderr, and the command is never reached.
    void expectTheBudgetClosesTheFrame(const char* message) {
        command(0xF5000000u, 0x03000000u | 0x10u); // tile 3: never reached
        command(0xDF000000, 0);
        const uint64_t syncs = state->workloadIdCounter;
        testing::internal::CaptureStderr();
        run();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(message), std::string::npos) << err;
        EXPECT_EQ(state->workloadIdCounter, syncs + 1); // the frame was closed
        EXPECT_EQ(state->rdp->tiles[3].masks, 0);
    }
};

} // namespace

TEST_F(InterpreterTest, F3DEX2ListEndToEnd) {
    makeInterpreter("F3DEX2.fifo 2.07", 0x1390, 0x420);
    const float perspective[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -1}, {0, 0, -2, 0}};
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    writeFixedMatrix(0x300000, perspective);
    writeFixedMatrix(0x300040, identity);
    const int16_t positions[3][3] = {{-10, 20, -5}, {30, 40, -6}, {50, -60, -7}};
    for (uint32_t v = 0; v < 3; v++) {
        const uint32_t a = 0x300100 + 16 * v;
        writeU16(a + 0, static_cast<uint16_t>(positions[v][0]));
        writeU16(a + 2, static_cast<uint16_t>(positions[v][1]));
        writeU16(a + 4, static_cast<uint16_t>(positions[v][2]));
        writeU32(a + 12, 0xFFFFFFFF);
    }
    command(0xFF100000 | 319, 0x400000);                      // colour image, 16-bit, 320 wide
    command(0xFE000000, 0x500000);                            // depth image
    command(0xDA380007, 0x300000);                            // projection, load
    command(0xDA380003, 0x300040);                            // model view, load
    command(0x01000000 | (3 << 12) | (3 << 1), 0x300100);     // 3 vertices into slots 0..2
    command(0x05000000 | (0 << 17) | (1 << 9) | (2 << 1), 0); // triangle 0, 1, 2
    command(0xDF000000, 0);                                   // end

    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    ASSERT_NE(interpreter->currentGBI, nullptr);
    EXPECT_EQ(interpreter->currentGBI->ucode, static_cast<uint32_t>(UCodeFamily::F3DEX2));
    run();
    state->flush();

    Workload& w = workload();
    ASSERT_EQ(w.fbPairCount, 1u);
    const FramebufferPair& pair = w.fbPairs[0];
    EXPECT_EQ(pair.colorImage.address, 0x400000u);
    EXPECT_EQ(pair.colorImage.width, 320);
    EXPECT_EQ(pair.depthAddress, 0x500000u);
    ASSERT_EQ(pair.projectionCount, 1u);
    EXPECT_EQ(pair.projections[0].type, Projection::Perspective);
    ASSERT_EQ(pair.projections[0].drawCalls.size(), 1u);
    EXPECT_EQ(pair.projections[0].drawCalls[0].triangleCount, 1u);
    const DrawData& dd = w.drawData;
    ASSERT_EQ(dd.posFloats.size(), 9u);
    for (uint32_t v = 0; v < 3; v++) {
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(dd.posFloats[3 * v + k], positions[v][k]);
        }
    }
    EXPECT_EQ(dd.faceIndices, (std::vector<uint32_t>{0, 1, 2}));

    // The same microcode for the next task: no lookup, only the task-start callback.
    const uint64_t lookups = interpreter->gbiManager.lookupCount();
    state->rsp->setClipRatios(1);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    EXPECT_EQ(interpreter->gbiManager.lookupCount(), lookups);
    EXPECT_EQ(state->rsp->clipRatios[0], 2);
}

TEST_F(InterpreterTest, UnknownMicrocodeIsReportedOnceAndDrawsNothing) {
    build(GBIDatabase::builtIn());
    // A second copy of the same unknown microcode elsewhere, and a different one.
    constexpr uint32_t copy = 0x10000;
    constexpr uint32_t other = 0x20000;
    for (uint32_t i = 0; i < 0x1000; i++) {
        rdram[textAddress + i] = rdram[textAddress + copy + i] = static_cast<uint8_t>(i * 5 + 1);
        rdram[textAddress + other + i] = static_cast<uint8_t>(i * 3 + 2);
    }
    const auto reportsOf = [](const std::string& err) {
        size_t reports = 0;
        for (size_t p = err.find("Unable to find a matching GBI"); p != std::string::npos;
             p = err.find("Unable to find a matching GBI", p + 1)) {
            reports++;
        }
        return reports;
    };
    testing::internal::CaptureStderr();
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    // A game switching between microcodes looks the copy and the first one up again.
    interpreter->loadUCodeGBI(textAddress + copy, dataAddress + copy, true);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(interpreter->currentGBI, nullptr);
    EXPECT_EQ(reportsOf(err), 1u);
    char hash[64];
    std::snprintf(hash, sizeof(hash), "texthash(len=0x1000)=0x%016llXULL",
                  static_cast<unsigned long long>(XXH3_64bits(&rdram[textAddress], 0x1000)));
    EXPECT_NE(err.find(hash), std::string::npos) << err;
    testing::internal::CaptureStderr();
    interpreter->loadUCodeGBI(textAddress + other, dataAddress + other, true);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reportsOf(err), 1u);
    command(0x05000000, 0);
    command(0xDF000000, 0);
    run();
    EXPECT_EQ(workload().drawCallCount, 0u);
}

TEST_F(InterpreterTest, RunAwayListsEnd) {
    makeInterpreter("F3DEX2.fifo 2.07", 0x1390, 0x420);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    interpreter->commandLimit = 10000;
    command(0xDE010000, listAddress); // branch to itself
    testing::internal::CaptureStderr();
    run();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Display list stopped after 10000 commands"),
              std::string::npos);
    list.clear();
    command(0xDE000000, listAddress); // calls itself
    command(0xDF000000, 0);
    run();
    EXPECT_LE(state->displayListStack.size(), State::maxDisplayListDepth);
    // A list that runs into the end of RDRAM stops there.
    list.clear();
    command(0xE7000000, 0);
    run(rdramSize - 8);
    // A call to an address beyond RDRAM ends the list.
    list.clear();
    command(0xDE000000, 0x00FFFFF8);
    run();
    SUCCEED();
}

// Loads that each make the replay write half a MiB of TMEM: past the frame's budget the frame is
// closed, with one line, and the rest of the list is skipped; the next task runs as usual.
TEST_F(InterpreterTest, TextureLoadsPastTheFrameBudgetCloseTheFrame) {
    makeInterpreter("F3DEX2.fifo 2.07", 0x1390, 0x420);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    // A 1024-texel 16-bit image; tile 7 with a row stride of one word, so its 1024 rows overlap.
    command(0xFD000000u | (2u << 19) | 1023u, 0x100000);
    command(0xF5000000u | (2u << 19) | (1u << 9), 0x07000000u);
    const uint64_t perLoad = (4096 - 2048) / 8 * 2048 + 2048; // the rows the replay keeps
    const uint32_t loads = uint32_t(Workload::maxLoadBytes / perLoad) + 10;
    for (uint32_t i = 0; i < loads; i++) {
        command(0xF4000000u, 0x07FFCFFCu);
    }
    expectTheBudgetClosesTheFrame("Display list stopped: the texture loads of one frame passed 16 MiB");
    EXPECT_TRUE(workload().drawData.loadOperations.empty());

    // The next task's loads are recorded again.
    list.clear();
    command(0xF4000000u, 0x07FFCFFCu);
    command(0xDF000000, 0);
    run();
    EXPECT_EQ(workload().drawData.loadOperations.size(), 1u);
}

// Loads of one texel each stay far below the byte budget; past the frame's count of loads the
// frame is closed with one line and the rest of the list is skipped.
TEST_F(InterpreterTest, TextureLoadsPastTheFrameCountCloseTheFrame) {
    makeInterpreter("F3DEX2.fifo 2.07", 0x1390, 0x420);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    command(0xFD000000u | (2u << 19) | 15u, 0x100000);
    command(0xF5000000u | (2u << 19) | (1u << 9), 0x07000000u);
    for (uint32_t i = 0; i <= Workload::maxRecords; i++) {
        command(0xF4000000u, 0x07000000u);
    }
    expectTheBudgetClosesTheFrame("Display list stopped: one frame passed 16384 texture loads");
}

// Rectangles between combiner changes, each its own draw call: past the frame's budget the frame
// is closed with one line and the rest of the list is skipped.
TEST_F(InterpreterTest, DrawCallsPastTheFrameBudgetCloseTheFrame) {
    makeInterpreter("F3DEX2.fifo 2.07", 0x1390, 0x420);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    command(0xFF100000u | 319u, 0x100000); // a colour image
    for (uint32_t i = 0; i <= Workload::maxRecords; i++) {
        rectangle(i & 1u);
    }
    expectTheBudgetClosesTheFrame("Display list stopped: one frame passed 16384 draw calls");

    // The next task draws again, and the line is not repeated.
    list.clear();
    for (uint32_t i = 2; i < 4; i++) {
        rectangle(i);
    }
    command(0xDF000000, 0);
    testing::internal::CaptureStderr();
    run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(workload().drawCallCount, 1u);
}

// A texture load and a rectangle after every combiner change: loads and draw calls count
// together, so the frame closes at half of the budget's count of each.
TEST_F(InterpreterTest, LoadsAndDrawCallsShareTheFrameBudget) {
    makeInterpreter("F3DEX2.fifo 2.07", 0x1390, 0x420);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    command(0xFF100000u | 319u, 0x100000); // a colour image
    command(0xFD000000u | (2u << 19) | 15u, 0x100000);
    command(0xF5000000u | (2u << 19) | (1u << 9), 0x07000000u);
    for (uint32_t i = 0; i < Workload::maxRecords / 2 + 1; i++) {
        command(0xF4000000u, 0x07000000u);
        rectangle(i & 1u);
    }
    expectTheBudgetClosesTheFrame("together");
}

TEST_F(InterpreterTest, UnimplementedMoveMemIsRateLimited) {
    makeInterpreter("F3DEX2.fifo 2.07", 0x1390, 0x420);
    DisplayList cmd{0xDC000002, 0x1234};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 300; i++) {
        DisplayList* cursor = &cmd;
        F3DEX2::moveMem(state.get(), &cursor);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<int> seen;
    for (size_t p = err.find("n="); p != std::string::npos; p = err.find("n=", p + 1)) {
        seen.push_back(std::atoi(err.c_str() + p + 2));
    }
    std::vector<int> expected;
    for (int i = 1; i <= 16; i++)
        expected.push_back(i);
    expected.push_back(256);
    EXPECT_EQ(seen, expected);
    EXPECT_NE(err.find("[jtn2k][movemem] UNIMPLEMENTED index=0x02 ofs=0x00 w1=0x00001234 n=1\n"), std::string::npos);
}

TEST_F(InterpreterTest, ExtendedCommandsRideOnTheNoOp) {
    makeInterpreter("F3DEX2.fifo 2.07", 0x1390, 0x420);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    command(0xE0525464, 0x00000010 | (0u << 28)); // control 0: mark the word at 0x10
    command(0xE0525464, (1u << 28) | 0x64);       // control 1: opcode 0x64
    command(0x64000015, 0);                       // push viewport
    command(0x6400003C, 0);                       // number 60: nothing
    command(0xDF000000, 0);
    run();
    EXPECT_EQ(interpreter->extendedOpcode, 0x64);
    EXPECT_EQ(state->rsp->viewportStackDepth, 2);
    uint32_t marker;
    std::memcpy(&marker, &rdram[0x10], 4);
    EXPECT_EQ(marker, 1u);
}

TEST_F(InterpreterTest, RawTriangleSplitAcrossTwoLists) {
    build(GBIDatabase::builtIn());
    state->rdp->setColorImage(0, 2, 320, 0x400000);
    std::vector<uint32_t> raw(2 * 24, 0);
    raw[0] = 0x0F000000 | 48; // shaded, textured, z-buffered triangle; yl = 12
    raw[1] = 10;              // yh = 2.5
    raw[4] = 5u << 16;        // XH = 5.0
    raw[5] = 1u << 16;        // DxHDy = 1.0
    raw[2 * 22] = 0x37000000; // set fill colour after it
    raw[2 * 22 + 1] = 0xABCD;
    std::memcpy(&rdram[0x600000], raw.data(), raw.size() * 4);
    auto* first = reinterpret_cast<DisplayList*>(&rdram[0x600000]);
    interpreter->processRDPLists(0x600000, first, first + 10);
    EXPECT_TRUE(workload().drawData.triPosFloats.empty());
    EXPECT_EQ(state->rdp->carryHeld, 80u);
    interpreter->processRDPLists(0x600050, first + 10, first + 23);
    ASSERT_EQ(workload().drawData.triPosFloats.size(), 12u);
    EXPECT_EQ(state->rdp->currentFillColor(), 0xABCDu);
    const std::vector<float>& p = workload().drawData.triPosFloats;
    EXPECT_FLOAT_EQ(p[0], 5.5f); // A at the top of the major edge
    EXPECT_FLOAT_EQ(p[1], 2.5f);
    EXPECT_FLOAT_EQ(p[4], 15.0f); // B at its bottom
    EXPECT_FLOAT_EQ(p[5], 12.0f);
}

TEST_F(InterpreterTest, RawTriangleVectors) {
    build(GBIDatabase::builtIn());
    RDP& rdp = *state->rdp;
    EXPECT_EQ(rdp.commandWordCounts[0x08], 4);
    EXPECT_EQ(rdp.commandWordCounts[0x0D], 14); // edges, shade and depth
    EXPECT_EQ(rdp.commandWordCounts[0x0E], 20); // edges, shade and texture
    EXPECT_EQ(rdp.commandWordCounts[0x0F], 22);
    EXPECT_EQ(rdp.commandWordCounts[0x24], 2);
    EXPECT_EQ(rdp.commandWordCounts[0x25], 2);
    EXPECT_EQ(rdp.commandWordCounts[0x29], 1);
    EXPECT_EQ(rdp.commandWordCounts[0xE4], 2);

    uint32_t plain[8] = {0x08000000 | 48, 10, 0, 0, 7u << 16, 1u << 16, 0, 0};
    const auto* cmd = reinterpret_cast<const DisplayList*>(plain);
    EXPECT_EQ(rdp.drawRawTriangle(cmd, 4), cmd + 4);
    const std::vector<float>& p = workload().drawData.triPosFloats;
    const std::vector<float>& c = workload().drawData.triColFloats;
    ASSERT_EQ(p.size(), 12u);
    EXPECT_FLOAT_EQ(p[0], 7.5f);
    EXPECT_FLOAT_EQ(p[4], 17.0f);
    for (int v = 0; v < 3; v++) {
        EXPECT_FLOAT_EQ(p[4 * v + 2], 0.0f);
        EXPECT_FLOAT_EQ(p[4 * v + 3], 1.0f);
        for (int k = 0; k < 4; k++)
            EXPECT_FLOAT_EQ(c[4 * v + k], 0.0f);
    }
    EXPECT_EQ(rdp.drawRawTriangle(cmd, 3), cmd); // not complete: nothing drawn

    // Textured, perspective off: S = 32.0 everywhere gives s = 2.
    uint32_t textured[24] = {0x0A000000 | 48, 10, 0, 0, 0, 0, 0, 0};
    textured[8] = 32u << 16; // S integer part in the high half of the first word
    rdp.drawRawTriangle(reinterpret_cast<const DisplayList*>(textured), 12);
    const std::vector<float>& tc = workload().drawData.triTcFloats;
    ASSERT_EQ(tc.size(), 12u);
    for (int v = 0; v < 3; v++) {
        EXPECT_FLOAT_EQ(tc[6 + 2 * v], 2.0f);
    }
}

TEST_F(InterpreterTest, DatabaseChoosesTheSharedDescription) {
    build(GBIDatabase::builtIn());
    for (uint32_t i = 0; i < 0x1400; i++)
        rdram[textAddress + i] = static_cast<uint8_t>(i);
    for (uint32_t i = 0; i < 0x800; i++)
        rdram[dataAddress + i] = static_cast<uint8_t>(3 * i);
    const uint64_t text = XXH3_64bits(&rdram[textAddress], 0x1400);
    const uint64_t data = XXH3_64bits(&rdram[dataAddress], 0x800);
    GBIDatabase db = GBIDatabase::builtIn();
    db.addRow(GBIDatabase::Table::Text, 0x1400, text,
              {"2.0D, 04-01-96 (F3D.NoN SDK 2.0E)", "F3DEX 1.23", "2.0D, 04-01-96 (F3D SDK 2.0E)"});
    db.addRow(GBIDatabase::Table::Data, 0x800, data, {"F3DEX 1.23"});
    interpreter->gbiManager.setDatabase(db);
    GBI* gbi = interpreter->gbiManager.getGBIForUCode(rdram.data(), rdramSize, textAddress, dataAddress);
    ASSERT_NE(gbi, nullptr);
    EXPECT_EQ(gbi->ucode, static_cast<uint32_t>(UCodeFamily::F3DEX));

    // Both segments match, but no description is shared.
    GBIDatabase other = GBIDatabase::builtIn();
    other.addRow(GBIDatabase::Table::Text, 0x1400, text, {"F3DEX 1.21"});
    other.addRow(GBIDatabase::Table::Data, 0x800, data, {"F3DEX 1.23"});
    interpreter->gbiManager.setDatabase(other);
    testing::internal::CaptureStderr();
    EXPECT_EQ(interpreter->gbiManager.getGBIForUCode(rdram.data(), rdramSize, textAddress, dataAddress), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("shared between the text and data segment"),
              std::string::npos);
}

TEST_F(InterpreterTest, DetectedNameOfAnUnknownMicrocode) {
    build(GBIDatabase::builtIn());
    const char name[] = "RSP Gfx ucode F3DEX2.fifo 2.08 Yoshitaka\n";
    for (uint32_t i = 0; i < sizeof(name) - 1; i++) {
        rdram[(dataAddress + 0x100 + i) ^ 3] = static_cast<uint8_t>(name[i]);
    }
    testing::internal::CaptureStderr();
    interpreter->gbiManager.printDetectedUCode(rdram.data(), rdramSize, dataAddress);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Detected name in data: RSP Gfx ucode F3DEX2.fifo 2.08 Yoshitaka\n"), std::string::npos);
    EXPECT_NE(err.find("Detected text size is 0x1\n"), std::string::npos);
    EXPECT_NE(err.find("Estimated data size is 0x0\n"), std::string::npos);
}

TEST_F(InterpreterTest, ObjectTextureStatusIsBounded) {
    makeInterpreter("S2DEX2.fifo 2.07", 0x18C0, 0x390);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    ASSERT_EQ(interpreter->currentGBI->ucode, static_cast<uint32_t>(UCodeFamily::S2DEX2));
    // Object texture record: block type, sid 64 (index 16), flag 1, mask 1.
    writeU32(0x310000, 0x00000033);
    writeU16(0x31000E, 64);
    writeU32(0x310010, 1);
    writeU32(0x310014, 1);
    command(0x05000017, 0x310000);
    writeU16(0x31000E, 4); // sid 4: status word 1
    command(0x05000017, 0x310000);
    command(0x05FFFFFF, 0x310000); // no bytes copied: the same record, already loaded
    command(0xDF000000, 0);
    run();
    EXPECT_EQ(state->rsp->objTextureStatus[1], 1u);
    EXPECT_EQ(workload().drawData.loadOperations.size(), 1u);
}

TEST_F(InterpreterTest, DegenerateBackgroundsAreSkipped) {
    makeInterpreter("S2DEX2.fifo 2.07", 0x18C0, 0x390);
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    // A copy background with no strip height and a scaled one with no image width.
    writeU16(0x320002, 64 << 2); // imageW
    writeU16(0x320006, 64 << 2); // frameW
    writeU16(0x32000A, 32 << 2); // imageH
    writeU16(0x32000E, 32 << 2); // frameH
    writeU16(0x340006, 64 << 2);
    writeU16(0x34000A, 32 << 2);
    writeU16(0x34000E, 32 << 2);
    EnhancementConfiguration enhancement;
    enhancement.framebufferFastPath = false;
    State::External ext = state->ext;
    ext.enhancementConfig = &enhancement;
    state->setup(ext);
    command(0x0A000000, 0x320000);
    command(0x09000000, 0x340000);
    command(0xDF000000, 0);
    run();
    state->flush();
    EXPECT_EQ(workload().drawCallCount, 0u);
}

namespace {

// Answers every hash as replaced, and notes what it was asked.
class ReplacingCache final : public TextureCacheInterface {
public:
    bool hasReplacement(uint64_t hash) override {
        asked.push_back(hash);
        return true;
    }
    bool evictUnusedTextures(uint64_t, std::vector<uint64_t>&) override { return false; }
    void noteTextureUse(uint64_t, uint64_t) override {}
    void waitForUploads() override {}
    void incrementLock() override {}
    void decrementLock() override {}
    std::vector<uint64_t> asked;
};

} // namespace

// Each background an S2D list draws becomes one S2D command naming its draw calls and the whole
// image's hash, on the whole-image route and the strip route alike.
TEST_F(InterpreterTest, BackgroundsRecordTheirCallsAndTheImageHash) {
    constexpr uint32_t record = 0x320000;
    constexpr uint32_t image = 0x400000;
    constexpr uint16_t imageLoad = 0x0033;
    constexpr uint16_t imagePal = 0x0002;
    for (uint32_t i = 0; i < 4096; i++) {
        rdram[image + i] = static_cast<uint8_t>(i * 31 + 7);
    }
    // A 64 x 32 RGBA16 image drawn at (8, 4) in strips of 16 rows.
    writeU16(record + 2, 64 << 2);  // imageW
    writeU16(record + 4, 8 << 2);   // frameX
    writeU16(record + 6, 64 << 2);  // frameW
    writeU16(record + 10, 32 << 2); // imageH
    writeU16(record + 12, 4 << 2);  // frameY
    writeU16(record + 14, 32 << 2); // frameH
    writeU32(record + 16, image);
    writeU16(record + 20, imageLoad);
    rdram[record + (22 ^ 3)] = 0; // RGBA
    rdram[record + (23 ^ 3)] = 2; // 16-bit
    writeU16(record + 24, imagePal);
    writeU16(record + 28, 1 << 10); // the scaled form's 1.0; the copy form ignores it
    // The hash of the image's 32 rows of 128 bytes, then its size, format, load and palette words.
    XXH3_state_t* xs = XXH3_createState();
    XXH3_64bits_reset(xs);
    XXH3_64bits_update(xs, &rdram[image], 4096);
    const uint8_t sizFmt[2] = {2, 0};
    XXH3_64bits_update(xs, sizFmt, 2);
    XXH3_64bits_update(xs, &imageLoad, 2);
    XXH3_64bits_update(xs, &imagePal, 2);
    const uint64_t copyHash = XXH3_64bits_digest(xs);
    XXH3_freeState(xs);

    struct Case {
        const char* name;
        uint32_t opcode; // S2DEX2: 0x0A copy, 0x09 scaled
        bool fastPath;
        bool replaced;
        uint32_t calls; // the background's draw calls
    } cases[] = {
        {"copy in strips", 0x0A, false, false, 2},
        {"copy, whole image tried first", 0x0A, true, false, 2},
        {"copy, whole image replaced", 0x0A, true, true, 1},
        {"scaled in strips", 0x09, false, false, 0},
        {"scaled, whole image tried first", 0x09, true, false, 0},
        {"scaled, whole image replaced", 0x09, true, true, 1},
    };
    uint64_t scaledHash = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeInterpreter("S2DEX2.fifo 2.07", 0x18C0, 0x390);
        interpreter->loadUCodeGBI(textAddress, dataAddress, true);
        EnhancementConfiguration enhancement;
        enhancement.framebufferFastPath = c.fastPath;
        // The copy form's strips are 16 rows; the scaled form's vertical scale is 1.0.
        writeU16(record + 30, c.opcode == 0x0A ? 16 << 2 : 1 << 10);
        ReplacingCache cache;
        State::External ext = state->ext;
        ext.enhancementConfig = &enhancement;
        ext.textureCache = c.replaced ? &cache : nullptr;
        state->setup(ext);
        list.clear();
        command(0xFF10013F, 0x500000);                          // a 320-wide RGBA16 colour image
        command(0xED000000, ((320u << 2) << 12) | (240u << 2)); // scissor 320 x 240
        command(0xF6000000 | ((8u << 2) << 12) | (8u << 2), 0); // a fill rectangle before it
        command(c.opcode << 24, record);
        command(0xDF000000, 0);
        run();
        state->flush();

        const Workload& w = workload();
        ASSERT_EQ(w.s2dCommands.size(), 1u) << w.drawCallCount;
        const S2DCommand& s2d = w.s2dCommands[0];
        ASSERT_LT(s2d.pairIndex, w.fbPairCount);
        const FramebufferPair& pair = w.fbPairs[s2d.pairIndex];
        ASSERT_LT(s2d.projectionIndex, pair.projectionCount);
        const Projection& projection = pair.projections[s2d.projectionIndex];
        EXPECT_EQ(uint64_t{s2d.callIndex} + s2d.callCount, projection.drawCallCount)
            << "the background's calls are the projection's last";
        EXPECT_EQ(s2d.callCount + 1, w.drawCallCount) << "every call but the fill rectangle's";
        if (c.calls != 0) {
            EXPECT_EQ(s2d.callCount, c.calls);
        }
        if (c.opcode == 0x0A) {
            EXPECT_EQ(s2d.textureHash, copyHash);
        } else if (scaledHash == 0) {
            scaledHash = s2d.textureHash;
            EXPECT_NE(scaledHash, 0u);
        } else {
            EXPECT_EQ(s2d.textureHash, scaledHash) << "both routes name the hash the whole image is replaced by";
        }
        if (c.replaced) {
            EXPECT_EQ(cache.asked, std::vector<uint64_t>{s2d.textureHash});
        }
    }
}
