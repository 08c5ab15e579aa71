// SPIR-V optimizer: header and graph checks of parse, the processing order, and specialisation
// results, every optimised output checked by the SPIR-V validator.
#include "prism/gpu/spirv_optimizer.h"

#include "constant_true_op.h"
#include "division.h"
#include "in_bounds_access_chain.h"
#include "independent.h"
#include "late_switch_constant.h"
#include "loop.h"
#include "specialise.h"
#include "switch_without_constant.h"

#define SPV_ENABLE_UTILITY_CODE
#include <spirv-tools/libspirv.hpp>
#include <spirv/unified1/spirv.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Prism::SpirvOptimizer;

namespace {

// Taking the array by reference lets N be deduced from the fixture's own type, so the copy covers
// exactly its words; a pointer parameter would lose the length. Tests edit the copy and leave the
// fixture alone.
template <size_t N> std::vector<uint32_t> wordsOf(const uint32_t (&w)[N]) {
    return {w, w + N};
}

// Parses and returns stderr.
std::string parseText(SpirvOptimizer& opt, const std::vector<uint32_t>& words, size_t byteSize, bool& ok) {
    // GoogleTest allows one stderr capture at a time, so a test must not call this while its own
    // capture is still open.
    testing::internal::CaptureStderr();
    // The size comes from the caller and not from the vector, so that a test can claim fewer bytes
    // than it holds, as the 16-byte header case does.
    ok = opt.parse(words.data(), byteSize);
    return testing::internal::GetCapturedStderr();
}

// The offset is the index of the instruction's first word in the module, so operand word k is at
// offset + k, counting from 1.
struct Op {
    uint32_t opcode, wordCount, offset;
};

std::vector<Op> instructions(const std::vector<uint32_t>& w) {
    std::vector<Op> ops;
    // The header takes five words. After it, each instruction starts with its word count in the
    // high half and its opcode in the low half: 0x00050080 is an OpIAdd of five words, so the next
    // one starts five words on. A count of 0 ends the walk, since j would never advance. An
    // instruction whose count runs past the end is still listed, so reading its operands is only
    // valid for a well-formed module.
    for (uint32_t j = 5; j < w.size() && (w[j] >> 16) != 0; j += w[j] >> 16) {
        ops.push_back({w[j] & 0xFFFF, w[j] >> 16, j});
    }
    return ops;
}

size_t countOf(const std::vector<Op>& ops, spv::Op op) {
    size_t n = 0;
    for (const Op& o : ops) {
        n += o.opcode == op;
    }
    return n;
}

std::vector<uint32_t> toWords(const std::vector<uint8_t>& bytes) {
    // The division drops a tail shorter than four bytes. The copy goes through memcpy because
    // reading a byte buffer through a uint32_t pointer would break the aliasing rules.
    std::vector<uint32_t> w(bytes.size() / 4);
    std::memcpy(w.data(), bytes.data(), w.size() * 4);
    return w;
}

// Messages are appended, so the caller passes in an empty string. The Vulkan 1.0 environment
// checks Vulkan's rules on top of core SPIR-V, and also refuses a header version above 1.0.
bool validate(const std::vector<uint32_t>& w, std::string& message) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_0);
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* m) {
        message += m;
        message += "\n";
    });
    return tools.Validate(w.data(), w.size());
}

// The optimised specialisation of the fixture for the two constants, validated.
std::vector<uint32_t> specialise(uint32_t otherModeL, uint32_t otherModeH) {
    static const std::vector<uint32_t> module = wordsOf(specialise_words);
    SpirvOptimizer opt;
    // The ASSERT macros return without a value, which a function returning a vector cannot do, so
    // failures here are recorded with EXPECT and the function carries on.
    EXPECT_TRUE(opt.parse(module.data(), module.size() * 4));
    // The fixture's two constants have ids 0 and 1. Id 9 matches neither, so each call also checks
    // that a value nobody uses is accepted.
    std::vector<SpirvOptimizer::SpecConstant> constants = {{0, {otherModeL}}, {1, {otherModeH}}, {9, {7}}};
    std::vector<uint8_t> out;
    EXPECT_TRUE(opt.run(constants.data(), constants.size(), out, true));
    std::vector<uint32_t> words = toWords(out);
    std::string message;
    EXPECT_TRUE(validate(words, message)) << message;
    EXPECT_EQ(words[3], module[3]); // the id bound is kept
    const auto ops = instructions(words);
    EXPECT_EQ(countOf(ops, spv::OpName) + countOf(ops, spv::OpMemberName) + countOf(ops, spv::OpSource), 0u);
    return words;
}

} // namespace

TEST(SpirvOptimizerParse, HeaderChecks) {
    const std::vector<uint32_t> module = wordsOf(independent_words);
    // Each case overwrites one header word and leaves the rest valid: word 0 is the magic number,
    // 1 the version, 3 the id bound. A byteSize of 0 stands for the whole module. The 16-byte case
    // writes the correct magic number, so only the size can fail it, and the bad magic is the
    // right one with its bytes reversed. Ids must lie below the bound, so with a bound of 3 the
    // first id refused is 3 itself.
    struct Case {
        const char* what;
        uint32_t word, value;
        size_t byteSize;
        bool ok;
        const char* message;
    } cases[] = {
        {"16 bytes", 0, 0x07230203, 16, false, "Not enough words in SPIR-V.\n"},
        {"magic", 0, 0x03022307, 0, false, "Invalid SPIR-V Magic Number on header.\n"},
        {"1.6", 1, 0x10600, 0, true, ""},
        {"above 1.6", 1, 0x10601, 0, false,
         "SPIR-V Version is too new for the library. Max version for the library is 0x10600.\n"},
        {"huge bound", 3, 0xFFFFFFFF, 0, false, "SPIR-V Parsing error. Id bound 4294967295 is too large.\n"},
        {"result beyond bound", 3, 3, 0, false, "SPIR-V Parsing error. Invalid Result ID: 3.\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> w = module;
        w[c.word] = c.value;
        SpirvOptimizer opt;
        bool ok = false;
        // The whole text is compared, so an accepted module must also print nothing.
        EXPECT_EQ(parseText(opt, w, c.byteSize ? c.byteSize : w.size() * 4, ok), c.message) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(opt.parsed(), c.ok) << c.what;
    }
}

TEST(SpirvOptimizerParse, RejectsBrokenInstructionStreams) {
    const std::vector<uint32_t> module = wordsOf(independent_words);
    const auto ops = instructions(module);
    // A zero word count, and an instruction whose count runs past the end.
    for (uint32_t count : {0u, 0xFFFFu}) {
        std::vector<uint32_t> w = module;
        // Only the high half is replaced. The opcode stays, so the length is the one thing wrong
        // with the instruction.
        w[ops.back().offset] = (count << 16) | (w[ops.back().offset] & 0xFFFF);
        SpirvOptimizer opt;
        bool ok = true;
        EXPECT_NE(parseText(opt, w, w.size() * 4, ok).find("Invalid word count"), std::string::npos);
        EXPECT_FALSE(ok);
    }
    // An operand id that no instruction defines.
    std::vector<uint32_t> w = module;
    for (const Op& o : ops) {
        // OpIAdd holds its result type, result id and two operands in words 1 to 4, so offset + 3
        // is the first operand. One undefined operand is enough to fail the parse.
        if (o.opcode == spv::OpIAdd) {
            w[o.offset + 3] = 0; // id 0 is never defined
            break;
        }
    }
    SpirvOptimizer opt;
    bool ok = true;
    EXPECT_NE(parseText(opt, w, w.size() * 4, ok).find("is not valid"), std::string::npos);
    EXPECT_FALSE(ok);
}

TEST(SpirvOptimizerParse, RejectsSpecIdBeyondLimit) {
    std::vector<uint32_t> w = wordsOf(late_switch_constant_words);
    for (const Op& o : instructions(w)) {
        // OpDecorate holds the target in word 1, the decoration in word 2 and, for SpecId, the
        // literal id in word 3. Changing the literal leaves the word counts alone, so the offsets
        // gathered before the loop stay right.
        if (o.opcode == spv::OpDecorate && w[o.offset + 2] == spv::DecorationSpecId) {
            w[o.offset + 3] = 0x7FFFFFFF;
        }
    }
    SpirvOptimizer opt;
    bool ok = true;
    EXPECT_EQ(parseText(opt, w, w.size() * 4, ok),
              "SPIR-V Parsing error. SpecId 2147483647 is above the limit of 255.\n");
    EXPECT_FALSE(ok);
}

TEST(SpirvOptimizerParse, ModuleShapes) {
    // These modules are judged by parse alone, before any constant has a value. A switch needs an
    // integer constant somewhere in the module, and the first case shows that it may be declared
    // late.
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        bool ok;
        const char* message;
    } cases[] = {
        {"switch constant declared late", wordsOf(late_switch_constant_words), true, ""},
        {"switch without an integer constant", wordsOf(switch_without_constant_words), false,
         "Unable to find an OpConstantInt to use as replacement for switches. Adding this instruction "
         "automatically is not supported yet.\n"},
        {"OpSpecConstantTrue", wordsOf(constant_true_op_words), false, "OpSpecConstantTrue is not supported yet.\n"},
        {"in-bounds access chain", wordsOf(in_bounds_access_chain_words), false,
         "OpInBoundsAccessChain is not supported yet.\n"},
        {"loop", wordsOf(loop_words), false,
         "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph (possibly from loop "
         "operations).\n"},
    };
    for (const Case& c : cases) {
        SpirvOptimizer opt;
        bool ok = !c.ok;
        EXPECT_EQ(parseText(opt, c.words, c.words.size() * 4, ok), c.message) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
    }
}

TEST(SpirvOptimizerParse, EqualDepthKeepsModuleOrder) {
    const std::vector<uint32_t> w = wordsOf(independent_words);
    SpirvOptimizer opt;
    ASSERT_TRUE(opt.parse(w.data(), w.size() * 4));
    // These are instruction indices, not word offsets, because order() is searched for them below;
    // instructionWord() turns an index into an offset.
    std::vector<uint32_t> adds; // instruction indices of the two additions, in module order
    for (uint32_t i = 0; i < opt.instructionCount(); i++) {
        if ((w[opt.instructionWord(i)] & 0xFFFF) == spv::OpIAdd) {
            adds.push_back(i);
        }
    }
    ASSERT_EQ(adds.size(), 2u);
    // Depth alone does not separate the two additions, so the tie must fall back to module order.
    // A sort that did not keep ties in place could swap them.
    const auto& order = opt.order();
    const auto first = std::find(order.begin(), order.end(), adds[0]);
    const auto second = std::find(order.begin(), order.end(), adds[1]);
    EXPECT_LT(first, second);
    EXPECT_EQ(second - first, 1); // same depth, nothing between them
}

TEST(SpirvOptimizerParse, OpcodeTables) {
    EXPECT_STREQ(SpirvOptimizer::opcodeName(0), "OpNop");
    EXPECT_STREQ(SpirvOptimizer::opcodeName(spv::OpPhi), "OpPhi");
    EXPECT_STREQ(SpirvOptimizer::opcodeName(0xFFFF), "Unknown");
    bool result, type;
    SpirvOptimizer::hasResultAndType(spv::OpIAdd, result, type);
    EXPECT_TRUE(result && type);
    // The two flags tell where an instruction keeps its result id: in word 2 behind a type, as in
    // OpIAdd, or in word 1 when there is no type, as in OpLabel.
    SpirvOptimizer::hasResultAndType(spv::OpLabel, result, type);
    EXPECT_TRUE(result && !type);
}

TEST(SpirvOptimizerRun, RefusesUnparsedModules) {
    SpirvOptimizer opt;
    std::vector<uint8_t> out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(opt.run(nullptr, 0, out, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Optimization error. The module was not parsed.\n");
    const std::vector<uint32_t> loop = wordsOf(loop_words);
    // A failed parse must leave the optimizer as unusable as one that never parsed. The text is
    // dropped here, as ModuleShapes already checks the loop error.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(opt.parse(loop.data(), loop.size() * 4));
    EXPECT_FALSE(opt.run(nullptr, 0, out, true));
    testing::internal::GetCapturedStderr();
}

TEST(SpirvOptimizerRun, TrueIfLosesElseAndFoldsThroughPhi) {
    // The first 1 takes the true side of the if, so the else block goes; the second selects case 1
    // of the switch.
    const auto ops = instructions(specialise(1, 1));
    EXPECT_EQ(countOf(ops, spv::OpIAdd), 0u); // only the else block used it
    EXPECT_EQ(countOf(ops, spv::OpConvertUToF), 0u);
    EXPECT_EQ(countOf(ops, spv::OpBranchConditional), 0u); // the phi's branch folded too
    EXPECT_EQ(countOf(ops, spv::OpSelectionMerge), 1u);    // only the switch's
    EXPECT_EQ(countOf(ops, spv::OpLabel), 7u);
    EXPECT_EQ(countOf(ops, spv::OpSpecConstant), 0u);
    // RelaxedPrecision of the removed addition went with it; the two locations stay.
    EXPECT_EQ(countOf(ops, spv::OpDecorate), 2u);
    ASSERT_EQ(countOf(ops, spv::OpPhi), 1u);
    for (const Op& o : ops) {
        if (o.opcode == spv::OpPhi) {
            // Opcode, type and result take three words and each value and parent pair two more, so
            // 5 means that one incoming edge is left; two would make 7.
            EXPECT_EQ(o.wordCount, 5u);
        }
        if (o.opcode == spv::OpSwitch) {
            // Opcode word, selector and default label: no case pair remains, and the only target
            // left is in the default's place.
            EXPECT_EQ(o.wordCount, 3u);
        }
    }
}

TEST(SpirvOptimizerRun, SwitchKeepsMatchOrDefault) {
    // Case 1 matches: the default and case 0 go. No case matches 7: only the default stays.
    for (uint32_t selector : {1u, 7u}) {
        // A first constant of 0 takes the else side this time, so the addition that the previous
        // test lost has to be there.
        const std::vector<uint32_t> w = specialise(0, selector);
        const auto ops = instructions(w);
        EXPECT_EQ(countOf(ops, spv::OpIAdd), 1u) << selector; // the else block survives
        size_t stores = 0;
        for (const Op& o : ops) {
            stores += o.opcode == spv::OpStore;
            if (o.opcode == spv::OpSwitch) {
                EXPECT_EQ(o.wordCount, 3u);
            }
        }
        // else, flag, dark, then one store for case 1 or none for the default.
        EXPECT_EQ(stores, selector == 1 ? 4u : 3u) << selector;
    }
}

TEST(SpirvOptimizerRun, ValueCountMustMatch) {
    const std::vector<uint32_t> module = wordsOf(specialise_words);
    SpirvOptimizer opt;
    ASSERT_TRUE(opt.parse(module.data(), module.size() * 4));
    // specialise() sets this same constant with one value, so two is one more than it holds. The
    // module parses, so the error can only come from run.
    SpirvOptimizer::SpecConstant constant{1, {1, 2}};
    std::vector<uint8_t> out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(opt.run(&constant, 1, out, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Optimization error. Value count for specialization constant 1 differs from the expected size.\n");
}

TEST(SpirvOptimizerRun, WithoutOptimizeOnlyConstantsChange) {
    const std::vector<uint32_t> module = wordsOf(specialise_words);
    SpirvOptimizer opt;
    ASSERT_TRUE(opt.parse(module.data(), module.size() * 4));
    std::vector<SpirvOptimizer::SpecConstant> constants = {{0, {1}}, {1, {7}}};
    std::vector<uint8_t> out;
    ASSERT_TRUE(opt.run(constants.data(), constants.size(), out, false));
    const std::vector<uint32_t> w = toWords(out);
    std::string message;
    EXPECT_TRUE(validate(w, message)) << message;

    // The input without its two SpecId decorations, the constants patched in module order
    // (rpOtherModeL = 1, then rpOtherModeH = 7), is exactly the output.
    std::vector<uint32_t> expected(module.begin(), module.begin() + 5);
    // There must be one entry for each OpSpecConstant of the fixture, in module order, since
    // patched steps through this array.
    uint32_t values[] = {1, 7};
    size_t patched = 0;
    for (const Op& o : instructions(module)) {
        // SpecId may only decorate a specialisation constant, so the decoration has to go once its
        // target becomes a plain OpConstant.
        if (o.opcode == spv::OpDecorate && module[o.offset + 2] == spv::DecorationSpecId) {
            continue;
        }
        // Taken before the insert, this is the instruction's place in the expected output. It
        // falls behind o.offset by the words of the decorations skipped so far.
        const size_t at = expected.size();
        expected.insert(expected.end(), module.begin() + o.offset, module.begin() + o.offset + o.wordCount);
        if (o.opcode == spv::OpSpecConstant) {
            // Both opcodes share one layout, so the word count, type and result id stay as they
            // are and the value sits in word 3.
            expected[at] = (o.wordCount << 16) | spv::OpConstant;
            expected[at + 3] = values[patched++];
        }
    }
    EXPECT_EQ(patched, 2u);
    EXPECT_EQ(w, expected);
}

TEST(SpirvOptimizerRun, UnsafeDivisionsStayUnknown) {
    const std::vector<uint32_t> module = wordsOf(division_words);
    SpirvOptimizer opt;
    ASSERT_TRUE(opt.parse(module.data(), module.size() * 4));
    // INT_MIN / -1 is 2^31, one more than a signed 32-bit integer can hold, so folding it on the
    // host would be undefined, as would a division by zero. In the second case 8 / 4 is known, yet
    // the branch stays because the signed quotient is not. The third gives -1073741824 and 2, and
    // the branch folds.
    struct Case {
        uint32_t divisor, udivisor;
        size_t conditionalBranches;
    } cases[] = {
        {0xFFFFFFFF, 0, 1}, // INT_MIN / -1 and 8 / 0: nothing folds
        {0, 4, 1},          // signed division by zero
        {2, 4, 0},          // both known: the branch folds
    };
    for (const Case& c : cases) {
        std::vector<SpirvOptimizer::SpecConstant> constants = {{0, {c.divisor}}, {1, {c.udivisor}}};
        std::vector<uint8_t> out;
        // One parsed optimizer serves all three runs, so a run must not leave its constants or
        // removals behind for the next.
        ASSERT_TRUE(opt.run(constants.data(), constants.size(), out, true));
        const std::vector<uint32_t> w = toWords(out);
        std::string message;
        EXPECT_TRUE(validate(w, message)) << message;
        EXPECT_EQ(countOf(instructions(w), spv::OpBranchConditional), c.conditionalBranches) << c.divisor;
    }
}
