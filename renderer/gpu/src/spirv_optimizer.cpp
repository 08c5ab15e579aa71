// SPIR-V module graph: opcode tables, parsing, the instruction graph and its processing order.
#include "prism/gpu/spirv_optimizer.h"

#define SPV_ENABLE_UTILITY_CODE
#include <spirv/unified1/spirv.hpp>

#include "spirv_opcode_names.h"

#include <algorithm>
#include <cstdio>

namespace Prism {

namespace {

// First header word a module must carry. A byte-swapped module fails this comparison, because
// parsing reads the words in host order and does no swapping.
constexpr uint32_t spirvMagic = 0x07230203;
constexpr uint32_t maxVersion = 0x10600;

// Both ends are inclusive. The callers rely on related opcodes having consecutive numbers, so a
// range takes in every opcode numbered between its ends, including ones with a different operand
// shape.
bool inRange(uint32_t op, spv::Op first, spv::Op last) {
    return op >= static_cast<uint32_t>(first) && op <= static_cast<uint32_t>(last);
}

} // namespace

// The binary search needs spirvOpcodeNames sorted by ascending opcode. lower_bound returns the
// first entry not below the opcode, so the equality test is what tells a real match from the next
// higher entry.
const char* SpirvOptimizer::opcodeName(uint32_t opcode) {
    const auto* begin = std::begin(spirvOpcodeNames);
    const auto* end = std::end(spirvOpcodeNames);
    const auto* it =
        std::lower_bound(begin, end, opcode, [](const SpirvOpcodeName& n, uint32_t op) { return n.opcode < op; });
    return (it != end && it->opcode == opcode) ? it->name : "Unknown";
}

void SpirvOptimizer::hasResultAndType(uint32_t opcode, bool& hasResult, bool& hasType) {
    hasResult = false;
    hasType = false;
    // Opcodes occupy the low 16 bits of an instruction's first word, so a larger value cannot be
    // one. Both outputs are already false at this point.
    if (opcode > 0xFFFF) {
        return;
    }
    spv::HasResultAndType(static_cast<spv::Op>(opcode), &hasResult, &hasType);
}

// This is the gate process() applies to each instruction, and one unlisted opcode rejects the
// whole module. An opcode added here that takes id operands also needs an entry in
// operandLayout(), otherwise those operands get no graph edges and are missing from the use
// counts.
bool SpirvOptimizer::isSupported(uint32_t op) {
    using namespace spv;
    switch (op) {
    case OpUndef:
    case OpSource:
    case OpName:
    case OpMemberName:
    case OpExtension:
    case OpExtInstImport:
    case OpExtInst:
    case OpMemoryModel:
    case OpEntryPoint:
    case OpExecutionMode:
    case OpCapability:
    case OpTypeVoid:
    case OpTypeBool:
    case OpTypeInt:
    case OpTypeFloat:
    case OpTypeVector:
    case OpTypeMatrix:
    case OpTypeImage:
    case OpTypeSampler:
    case OpTypeSampledImage:
    case OpTypeArray:
    case OpTypeRuntimeArray:
    case OpTypeStruct:
    case OpTypePointer:
    case OpTypeFunction:
    case OpConstantTrue:
    case OpConstantFalse:
    case OpConstant:
    case OpConstantComposite:
    case OpConstantNull:
    case OpSpecConstant:
    case OpFunction:
    case OpFunctionParameter:
    case OpFunctionEnd:
    case OpFunctionCall:
    case OpVariable:
    case OpLoad:
    case OpStore:
    case OpAccessChain:
    case OpDecorate:
    case OpMemberDecorate:
    case OpVectorShuffle:
    case OpCompositeConstruct:
    case OpCompositeExtract:
    case OpCompositeInsert:
    case OpCopyObject:
    case OpTranspose:
    case OpSampledImage:
    case OpImageQuerySizeLod:
    case OpImageQueryLevels:
    case OpConvertFToU:
    case OpConvertFToS:
    case OpConvertSToF:
    case OpConvertUToF:
    case OpBitcast:
    case OpAny:
    case OpAll:
    case OpDPdx:
    case OpDPdy:
    case OpFwidth:
    case OpCopyLogical: return true;
    default:
        // These spans are accepted whole. The last one covers OpPhi, the merge instructions,
        // OpLabel and the block terminators.
        return inRange(op, OpImageSampleImplicitLod, OpImage) || inRange(op, OpSNegate, OpSMulExtended) ||
               inRange(op, OpLogicalEqual, OpFUnordGreaterThanEqual) || inRange(op, OpShiftRightLogical, OpBitCount) ||
               inRange(op, OpPhi, OpUnreachable);
    }
}

// Describes which words of an instruction are ids of values it reads: the first such word, how
// many, the distance between them, and which operand is a literal to step over. The result type
// and branch target labels are left out, since process() handles those itself. Returns false and
// leaves l untouched when there is nothing to list. process() and forEachOperand() must walk a
// layout the same way, or the counts built by one will not match the releases made by the other.
bool SpirvOptimizer::operandLayout(uint32_t op, OperandLayout& l) {
    using namespace spv;
    constexpr uint32_t all = OperandLayout::all;
    auto set = [&](uint32_t first, uint32_t count, uint32_t step = 1, uint32_t literal = OperandLayout::noLiteral,
                   bool string = false) {
        l = OperandLayout{first, count, step, literal, string};
        return true;
    };
    switch (op) {
    // Word 3 is the instruction set id (operand 0), word 4 the literal instruction number (operand
    // 1), and the ids continue from word 5.
    case OpExtInst: return set(3, all, 1, 1);
    // Word 2 is the function id, the name string starts at word 3, and the interface ids follow
    // wherever the string ends.
    case OpEntryPoint: return set(2, all, 1, 1, true);
    case OpExecutionMode:
    case OpDecorate:
    case OpMemberDecorate:
    case OpBranchConditional:
    case OpSwitch:
    // Only word 1 counts as a value here. The labels of OpBranchConditional and OpSwitch are wired
    // up separately in process(), with edges running the other way.
    case OpReturnValue: return set(1, 1);
    case OpTypeVector:
    case OpTypeImage:
    case OpTypeSampledImage:
    case OpTypeRuntimeArray: return set(2, 1);
    case OpTypeArray: return set(2, 2);
    case OpTypeStruct:
    case OpTypeFunction: return set(2, all);
    case OpTypePointer:
    case OpLoad:
    case OpCompositeExtract:
    case OpCopyObject:
    case OpTranspose:
    case OpImage:
    case OpImageQueryLevels:
    case OpConvertFToU:
    case OpConvertFToS:
    case OpConvertSToF:
    case OpConvertUToF:
    case OpBitcast:
    case OpSNegate:
    case OpFNegate:
    case OpAny:
    case OpAll:
    case OpLogicalNot:
    case OpNot:
    case OpBitReverse:
    case OpBitCount:
    case OpDPdx:
    case OpDPdy:
    case OpFwidth:
    case OpCopyLogical: return set(3, 1);
    case OpConstantComposite:
    case OpFunctionCall:
    case OpAccessChain:
    case OpCompositeConstruct: return set(3, all);
    case OpFunction:
    case OpVariable: return set(4, 1);
    case OpStore: return set(1, 2);
    case OpVectorShuffle:
    case OpCompositeInsert:
    case OpSampledImage:
    case OpImageQuerySizeLod: return set(3, 2);
    case OpImageSampleImplicitLod:
    case OpImageSampleExplicitLod:
    case OpImageSampleProjImplicitLod:
    case OpImageSampleProjExplicitLod:
    case OpImageFetch:
    // Image and coordinate are operands 0 and 1, and the optional image operands mask is literal
    // operand 2, at word 5. A five-word instruction has no mask and the walk ends before reaching
    // it.
    case OpImageRead: return set(3, all, 1, 2);
    case OpImageSampleDrefImplicitLod:
    case OpImageSampleDrefExplicitLod:
    case OpImageSampleProjDrefImplicitLod:
    case OpImageSampleProjDrefExplicitLod:
    case OpImageGather:
    case OpImageDrefGather: return set(3, all, 1, 3);
    case OpImageWrite: return set(1, all, 1, 3);
    case OpSelect:
    case OpBitFieldSExtract:
    case OpBitFieldUExtract: return set(3, 3);
    case OpBitFieldInsert: return set(3, 4);
    // A step of 2 visits the values at words 3, 5, 7 and passes over the parent labels at 4, 6, 8.
    case OpPhi: return set(3, all, 2);
    default:
        // Two-operand instructions of the form type, result, a, b. The ranges stop short of
        // opcodes with other shapes: OpLogicalNot and OpSelect lie between OpLogicalAnd and
        // OpIEqual, and have their own cases above.
        if (inRange(op, OpIAdd, OpSMulExtended) || inRange(op, OpLogicalEqual, OpLogicalAnd) ||
            inRange(op, OpIEqual, OpFUnordGreaterThanEqual) || inRange(op, OpShiftRightLogical, OpBitwiseAnd)) {
            return set(3, 2);
        }
        return false;
    }
}

// Clears all state from an earlier module, then runs three stages that depend on each other:
// parseWords() finds the instructions and fills results_, process() turns ids into edges, and
// sort() derives degrees and order_. The first failure stops the chain and leaves parsed_ false,
// which makes run() refuse to work. The words are not copied: words_ keeps the caller's pointer
// and run() reads through it, so the buffer must stay alive and unchanged as long as run() is
// used.
bool SpirvOptimizer::parse(const uint32_t* words, size_t byteSize) {
    parsed_ = false;
    words_ = nullptr;
    wordCount_ = 0;
    instructions_.clear();
    inDegrees_.clear();
    outDegrees_.clear();
    order_.clear();
    results_.clear();
    specializations_.clear();
    decorations_.clear();
    phis_.clear();
    listNodes_.clear();
    // A negative value means no replacement selector has been found yet.
    switchConstant_ = -1;
    parsed_ = parseWords(words, byteSize) && process() && sort();
    return parsed_;
}

// Checks the header and splits the stream into instructions, recording where each starts and which
// one defines each id. Operands are not looked at yet, because they may name ids defined further
// on and results_ must be complete before they can be resolved.
bool SpirvOptimizer::parseWords(const uint32_t* words, size_t byteSize) {
    words_ = words;
    wordCount_ = byteSize / 4;
    // 20 bytes is the five-word header, so the reads of words[1] and words[3] below stay inside
    // the buffer.
    if (words == nullptr || byteSize < 20) {
        std::fprintf(stderr, "Not enough words in SPIR-V.\n");
        return false;
    }
    if (words[0] != spirvMagic) {
        std::fprintf(stderr, "Invalid SPIR-V Magic Number on header.\n");
        return false;
    }
    if (words[1] > maxVersion) {
        std::fprintf(stderr, "SPIR-V Version is too new for the library. Max version for the library is 0x%X.\n",
                     maxVersion);
        return false;
    }
    const uint32_t bound = words[3];
    // results_ gets one slot per possible id, so this limit caps the allocation that a header
    // value can ask for.
    if (bound > maxIdBound) {
        std::fprintf(stderr, "SPIR-V Parsing error. Id bound %u is too large.\n", bound);
        return false;
    }
    // An instruction takes at least one word, so the word count bounds the reservation when the
    // header announces far more ids than the module could hold.
    const size_t reserve = std::min<size_t>(bound, wordCount_);
    instructions_.reserve(reserve);
    listNodes_.reserve(reserve);
    results_.assign(bound, none);
    // Gives back storage left over from an earlier module with a larger id bound.
    results_.shrink_to_fit();

    size_t j = 5;
    while (j < wordCount_) {
        const uint32_t wc = words[j] >> 16;
        const uint32_t op = words[j] & 0xFFFF;
        // A zero word count would leave j where it is and loop forever, and one larger than the
        // remaining words would read past the end. Later stages index freely within an
        // instruction's word count because of this check.
        if (wc == 0 || wc > wordCount_ - j) {
            std::fprintf(stderr, "SPIR-V Parsing error. Invalid word count %u at word %zu.\n", wc, j);
            return false;
        }
        bool hasResult, hasType;
        hasResultAndType(op, hasResult, hasType);
        if (hasResult) {
            // The result id follows the result type when there is one: word 2 with a type, word 1
            // without.
            const uint32_t at = hasType ? 2 : 1;
            if (at >= wc) {
                std::fprintf(stderr, "SPIR-V Parsing error. %s at word %zu is too short.\n", opcodeName(op), j);
                return false;
            }
            const uint32_t id = words[j + at];
            if (id >= bound) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Result ID: %u.\n", id);
                return false;
            }
            // Stores the index into instructions_, not the word offset. The instruction itself is
            // appended further down, so the current size is already its index.
            results_[id] = static_cast<uint32_t>(instructions_.size());
        }
        if (op == spv::OpDecorate || op == spv::OpMemberDecorate) {
            decorations_.push_back(static_cast<uint32_t>(instructions_.size()));
        } else if (op == spv::OpPhi) {
            phis_.push_back(static_cast<uint32_t>(instructions_.size()));
        }
        instructions_.push_back({static_cast<uint32_t>(j), none});
        j += wc;
    }
    return true;
}

// Edges of one instruction form a linked list inside the shared listNodes_ vector. Links are
// indices because the vector may reallocate as it grows. New nodes go to the front, so a walk sees
// the edges in reverse order of insertion. The same pair may be added twice, and both edges count.
void SpirvOptimizer::addEdge(uint32_t from, uint32_t to) {
    listNodes_.push_back({to, instructions_[from].firstNode});
    instructions_[from].firstNode = static_cast<uint32_t>(listNodes_.size() - 1);
}

// Adds an edge from the instruction that defines id to its user. An id outside the bound and an id
// that nothing defines are reported separately; invalidText must contain one %u for the id.
bool SpirvOptimizer::edgeFromId(uint32_t id, uint32_t to, const char* invalidText) {
    if (id >= results_.size()) {
        std::fprintf(stderr, invalidText, id);
        return false;
    }
    if (results_[id] == none) {
        std::fprintf(stderr, "SPIR-V Parsing error. Result %u is not valid.\n", id);
        return false;
    }
    addEdge(results_[id], to);
    return true;
}

// Builds the dependency graph. Types and operands point from definition to user, so out-degrees
// serve as use counts. Branches and merges point from themselves to the labels they name, so a
// label's in-degree is the number of references that keep its block alive. It also fills
// specializations_ and picks the selector that folded switches will use.
bool SpirvOptimizer::process() {
    bool hasSwitch = false;
    auto defined = [&](uint32_t id) { return id < results_.size() && results_[id] != none; };
    auto isLabel = [&](uint32_t id) {
        return defined(id) && (words_[instructions_[results_[id]].wordIndex] & 0xFFFF) == spv::OpLabel;
    };
    for (uint32_t i = 0; i < instructions_.size(); i++) {
        const uint32_t j = instructions_[i].wordIndex;
        const uint32_t* in = words_ + j;
        const uint32_t wc = in[0] >> 16;
        const uint32_t op = in[0] & 0xFFFF;
        // Returns true when the instruction is too short, so callers can chain it with || ahead of
        // any word access.
        auto tooShort = [&](uint32_t need) {
            if (wc >= need) {
                return false;
            }
            std::fprintf(stderr, "SPIR-V Parsing error. %s at word %u is too short.\n", opcodeName(op), j);
            return true;
        };
        if (!isSupported(op)) {
            std::fprintf(stderr, "%s is not supported yet.\n", opcodeName(op));
            return false;
        }

        bool hasResult, hasType;
        hasResultAndType(op, hasResult, hasType);
        if (hasType) {
            // Word 1 is present because parseWords() already made sure that the result id at word
            // 2 fits.
            const uint32_t typeId = in[1];
            if (!edgeFromId(typeId, i, "SPIR-V Parsing error. Invalid Type ID: %u.\n")) {
                return false;
            }
            // Remembers the result id of the first integer OpConstant in the module. foldBranch()
            // puts this id in place of the selector of a folded OpSwitch.
            if (op == spv::OpConstant && switchConstant_ < 0 &&
                (words_[instructions_[results_[typeId]].wordIndex] & 0xFFFF) == spv::OpTypeInt && wc >= 4) {
                switchConstant_ = static_cast<int32_t>(in[2]);
            }
        }

        OperandLayout layout;
        if (operandLayout(op, layout)) {
            uint32_t pos = layout.firstWord;
            uint32_t operand = 0;
            uint32_t taken = 0;
            // operand counts literals as well and is compared with literalOperand, while taken
            // counts ids alone and is compared with count.
            while (pos < wc && (layout.count == OperandLayout::all || taken < layout.count)) {
                if (operand == layout.literalOperand) {
                    if (layout.literalIsString) {
                        while (pos < wc) {
                            const uint32_t word = in[pos++];
                            // A literal string ends in the word that holds a zero byte. "abc" fits
                            // in one word with its terminator, while "main" fills one word and
                            // needs a second one for the zero.
                            if ((word & 0xFF) == 0 || (word & 0xFF00) == 0 || (word & 0xFF0000) == 0 ||
                                (word & 0xFF000000) == 0) {
                                break;
                            }
                        }
                    } else {
                        pos++;
                    }
                } else {
                    if (!edgeFromId(in[pos], i, "SPIR-V Parsing error. Invalid Operand ID: %u.\n")) {
                        return false;
                    }
                    pos += layout.step;
                    taken++;
                }
                operand++;
            }
        }

        if (op == spv::OpPhi) {
            // Three fixed words plus at least one pair of value and parent, so valid counts are 5,
            // 7, 9 and so on.
            if (tooShort(5) || (wc - 3) % 2 != 0) {
                if (wc >= 5) {
                    std::fprintf(stderr, "SPIR-V Parsing error. OpPhi at word %u has an unpaired value.\n", j);
                }
                return false;
            }
            for (uint32_t k = 4; k < wc; k += 2) {
                if (!isLabel(in[k])) {
                    std::fprintf(stderr, "SPIR-V Parsing error. Invalid Parent ID: %u.\n", in[k]);
                    return false;
                }
                // The layout walk above added the value edges. This one makes the OpPhi wait for
                // its parent label, and so also for the branches that lead to that parent.
                addEdge(results_[in[k]], i);
            }
        }

        auto target = [&](uint32_t k) {
            if (!isLabel(in[k])) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", in[k]);
                return false;
            }
            // A branch with both targets on the same label adds two edges, so dropping one of them
            // still leaves the block alive.
            addEdge(i, results_[in[k]]);
            return true;
        };
        switch (op) {
        case spv::OpLoopMerge:
            if (tooShort(3) || !target(1) || !target(2)) {
                return false;
            }
            break;
        case spv::OpSelectionMerge:
        case spv::OpBranch:
            if (tooShort(op == spv::OpBranch ? 2 : 3) || !target(1)) {
                return false;
            }
            break;
        case spv::OpBranchConditional:
            if (tooShort(4) || !target(2) || !target(3)) {
                return false;
            }
            break;
        case spv::OpSwitch:
            if (tooShort(3) || (wc - 3) % 2 != 0) {
                if (wc >= 3) {
                    std::fprintf(stderr, "SPIR-V Parsing error. OpSwitch at word %u has an unpaired literal.\n", j);
                }
                return false;
            }
            // Word 2 is the default label, and literal and label pairs follow. With seven words
            // the labels are at 2, 4 and 6.
            for (uint32_t k = 2; k < wc; k += 2) {
                if (!target(k)) {
                    return false;
                }
            }
            hasSwitch = true;
            break;
        case spv::OpDecorate:
            if (tooShort(3)) {
                return false;
            }
            if (in[2] == spv::DecorationSpecId) {
                if (tooShort(4)) {
                    return false;
                }
                if (!defined(in[1])) {
                    std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", in[1]);
                    return false;
                }
                const uint32_t constantId = in[3];
                // specializations_ is indexed directly by SpecId, so the limit keeps one large id
                // from growing the table without bound. Ids skipped over get default entries,
                // which run() recognises and ignores.
                if (constantId > maxConstantId) {
                    std::fprintf(stderr, "SPIR-V Parsing error. SpecId %u is above the limit of %u.\n", constantId,
                                 maxConstantId);
                    return false;
                }
                if (specializations_.size() <= constantId) {
                    specializations_.resize(constantId + 1);
                }
                specializations_[constantId] = {results_[in[1]], i};
            }
            break;
        case spv::OpMemberDecorate:
            if (tooShort(4)) {
                return false;
            }
            break;
        default: break;
        }
    }
    // Checked after the loop, since the constant and the switch are found independently of each
    // other.
    if (hasSwitch && switchConstant_ < 0) {
        std::fprintf(stderr, "Unable to find an OpConstantInt to use as replacement for switches. Adding this "
                             "instruction automatically is not supported yet.\n");
        return false;
    }
    return true;
}

// Computes the degrees and a processing order in which each instruction comes after everything
// with an edge to it. run() relies on this to know the operand values before it evaluates a user.
bool SpirvOptimizer::sort() {
    const uint32_t count = static_cast<uint32_t>(instructions_.size());
    inDegrees_.assign(count, 0);
    outDegrees_.assign(count, 0);
    for (uint32_t i = 0; i < count; i++) {
        for (uint32_t n = instructions_[i].firstNode; n != none; n = listNodes_[n].next) {
            inDegrees_[listNodes_[n].instruction]++;
            outDegrees_[i]++;
        }
    }

    // The countdown works on a copy because inDegrees_ itself is the starting state for each
    // run().
    std::vector<uint32_t> remaining = inDegrees_;
    std::vector<uint32_t> stack;
    std::vector<uint32_t> topological;
    topological.reserve(count);
    for (uint32_t i = count; i-- > 0;) {
        // Pushed so that the lowest index sits on top.
        if (remaining[i] == 0) {
            stack.push_back(i);
        }
    }
    while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        topological.push_back(i);
        for (uint32_t n = instructions_[i].firstNode; n != none; n = listNodes_[n].next) {
            // An instruction becomes ready when its last incoming edge is used up; duplicate edges
            // were counted twice and are also subtracted twice.
            if (--remaining[listNodes_[n].instruction] == 0) {
                stack.push_back(listNodes_[n].instruction);
            }
        }
    }
    // Instructions on a cycle, and those behind it, never reach zero and are missing from the
    // list.
    if (topological.size() < count) {
        std::fprintf(stderr, "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph "
                             "(possibly from loop operations).\n");
        return false;
    }

    std::vector<uint32_t> levels(count, 0);
    for (uint32_t i : topological) {
        for (uint32_t n = instructions_[i].firstNode; n != none; n = listNodes_[n].next) {
            uint32_t& level = levels[listNodes_[n].instruction];
            // A level is the longest path from a root. With edges a to b, b to c and a to c, the
            // levels are 0, 1 and 2, since c takes the longer way.
            level = std::max(level, levels[i] + 1);
        }
    }
    order_.resize(count);
    for (uint32_t i = 0; i < count; i++) {
        order_[i] = i;
    }
    // An edge always leads to a higher level, so sorting by level keeps the dependencies. The
    // index breaks ties, which makes the order the same each time.
    std::sort(order_.begin(), order_.end(),
              [&](uint32_t a, uint32_t b) { return levels[a] != levels[b] ? levels[a] < levels[b] : a < b; });
    return true;
}

} // namespace Prism
