// SPIR-V specialisation: constant patching, folding, block pruning, OpPhi repair and packing.
#include "prism/gpu/spirv_optimizer.h"

#define SPV_ENABLE_UTILITY_CODE
#include <spirv/unified1/spirv.hpp>

#include <cstdio>
#include <cstring>

namespace Prism {

namespace {

// Written over each word of a removed instruction. As a first word it would mean opcode 0xFFFF,
// which isSupported() rejects, so a live instruction cannot be mistaken for a deleted one.
constexpr uint32_t deletedWord = 0xFFFFFFFF;

// Unresolved means run() has not assigned a state to the id yet. NotConstant is a final answer and
// spreads to the results computed from it.
enum ResultState : uint32_t { Unresolved = 0, Constant = 1, NotConstant = 2 };

struct ResultValue {
    uint32_t state = Unresolved;
    // Meaningful only in the Constant state. Holds the raw 32 bits of an integer, or 0 and 1 for a
    // boolean.
    uint32_t value = 0;
};

// These opcodes end a block. Scans that start at a label stop here, otherwise they would run on
// into the next block.
bool isTerminator(uint32_t op) {
    switch (op) {
    case spv::OpBranch:
    case spv::OpBranchConditional:
    case spv::OpSwitch:
    case spv::OpKill:
    case spv::OpReturn:
    case spv::OpReturnValue:
    case spv::OpUnreachable: return true;
    default: return false;
    }
}

} // namespace

// The working state of one call, kept per thread so its storage is reused between calls.
struct SpirvOptimizer::Work {
    // A copy of the module that is edited in place. Nothing moves before the final packing, so
    // each wordIndex from parsing stays valid here.
    std::vector<uint32_t> words;
    // Indexed by instruction. For a label this is the number of live branches and merges that
    // still name it.
    std::vector<uint32_t> inDegrees;
    // Indexed by instruction and started from outDegrees_. releaseUses() counts it down and
    // deletes the instruction at zero.
    std::vector<uint32_t> useCounts;
    // Indexed by result id, unlike the two counters above.
    std::vector<ResultValue> results;
    // The four lists below are scratch storage for worklists. They are separate because
    // foldBranch() and pruneBlock() hand their own list to releaseUses(), which empties it.
    std::vector<uint32_t> releaseList;
    std::vector<uint32_t> blockList;
    std::vector<uint32_t> droppedOperands;
    std::vector<uint32_t> droppedPhiValues;

    // Opcode and word count as the working words hold them now (rewrites only shorten).
    uint32_t opcode(uint32_t wordIndex) const { return words[wordIndex] & 0xFFFF; }
    uint32_t wordCount(uint32_t wordIndex) const { return words[wordIndex] >> 16; }
    bool deleted(uint32_t wordIndex) const { return words[wordIndex] == deletedWord; }
};

namespace {

// Calls f(id) for each id operand of the instruction at `at` (current words, within `wc`).
template <typename F> void forEachOperand(const uint32_t* in, uint32_t wc, F&& f) {
    SpirvOptimizer::OperandLayout layout;
    // Reads the opcode from the words as they are now, so a shortened instruction is walked by its
    // new length. The result type is not reported, so its use stays counted and a type does not
    // disappear along with the values of that type.
    if (!SpirvOptimizer::operandLayout(in[0] & 0xFFFF, layout)) {
        return;
    }
    uint32_t pos = layout.firstWord;
    uint32_t operand = 0;
    uint32_t taken = 0;
    while (pos < wc && (layout.count == SpirvOptimizer::OperandLayout::all || taken < layout.count)) {
        if (operand == layout.literalOperand) {
            if (layout.literalIsString) {
                while (pos < wc) {
                    const uint32_t word = in[pos++];
                    if ((word & 0xFF) == 0 || (word & 0xFF00) == 0 || (word & 0xFF0000) == 0 ||
                        (word & 0xFF000000) == 0) {
                        break;
                    }
                }
            } else {
                pos++;
            }
        } else {
            // The callback returns false to end the walk early.
            if (!f(in[pos])) {
                return;
            }
            pos += layout.step;
            taken++;
        }
        operand++;
    }
}

} // namespace

// Takes one use away per entry in ids and deletes definitions that have none left. A deleted
// instruction adds its own operands to the list, so a whole chain of dead computations goes
// without recursion. Repeated ids matter: a multiplication of x by itself releases x twice,
// matching its two edges. The list is empty on return.
void SpirvOptimizer::releaseUses(Work& w, std::vector<uint32_t>& ids) const {
    while (!ids.empty()) {
        const uint32_t id = ids.back();
        ids.pop_back();
        if (id >= results_.size() || results_[id] == none) {
            continue;
        }
        const uint32_t i = results_[id];
        const uint32_t at = instructions_[i].wordIndex;
        // An instruction may have been wiped with its block before its uses are released. Checking
        // for that first also keeps wordCount() from reading a deleted word.
        if (w.deleted(at) || w.useCounts[i] == 0) {
            continue;
        }
        if (--w.useCounts[i] == 0) {
            const uint32_t wc = w.wordCount(at);
            // The operands must be collected before the fill, which overwrites them and the word
            // count.
            forEachOperand(&w.words[at], wc, [&](uint32_t operand) {
                ids.push_back(operand);
                return true;
            });
            std::fill_n(&w.words[at], wc, deletedWord);
        }
    }
}

// Takes one reference away from a label and erases its block once none remain. The erased block's
// own branches and merges then lose their references too, which may erase further blocks. If the
// label has three references, one call leaves it with two and the block untouched.
void SpirvOptimizer::pruneBlock(Work& w, uint32_t label) const {
    w.blockList.clear();
    w.droppedOperands.clear();
    w.blockList.push_back(label);
    while (!w.blockList.empty()) {
        const uint32_t id = w.blockList.back();
        w.blockList.pop_back();
        if (id >= results_.size() || results_[id] == none) {
            continue;
        }
        const uint32_t labelInstruction = results_[id];
        // A count of zero belongs to a block nobody branches to, such as a function's entry block,
        // or to one already erased. Testing it first prevents the unsigned counter from wrapping.
        if (w.inDegrees[labelInstruction] == 0 || --w.inDegrees[labelInstruction] != 0) {
            continue;
        }
        // Runs from the label through the terminator, relying on a block's instructions being
        // stored consecutively.
        for (uint32_t i = labelInstruction; i < instructions_.size(); i++) {
            const uint32_t at = instructions_[i].wordIndex;
            if (w.deleted(at)) {
                continue;
            }
            const uint32_t* in = &w.words[at];
            const uint32_t wc = w.wordCount(at);
            const uint32_t op = w.opcode(at);
            switch (op) {
            // Merge instructions hold references to labels just as branches do, so these have to
            // be given back as well.
            case spv::OpLoopMerge:
                w.blockList.push_back(in[1]);
                w.blockList.push_back(in[2]);
                break;
            case spv::OpSelectionMerge:
            case spv::OpBranch: w.blockList.push_back(in[1]); break;
            case spv::OpBranchConditional:
                w.blockList.push_back(in[2]);
                w.blockList.push_back(in[3]);
                break;
            case spv::OpSwitch:
                for (uint32_t k = 2; k < wc; k += 2) {
                    w.blockList.push_back(in[k]);
                }
                break;
            default: break;
            }
            forEachOperand(in, wc, [&](uint32_t operand) {
                w.droppedOperands.push_back(operand);
                return true;
            });
            std::fill_n(&w.words[at], wc, deletedWord);
            // op was read before the fill, because the word in the buffer no longer holds it.
            if (isTerminator(op)) {
                break;
            }
        }
    }
    // Released after the erasing is finished. Operands defined inside the erased blocks are then
    // found deleted and skipped, leaving only values from outside to be counted down.
    releaseUses(w, w.droppedOperands);
}

// Keeps only the value and parent pairs whose parent block is alive and still branches to this
// block. Running it again without further changes does nothing, since dropped pairs are gone and
// their uses are not released twice.
bool SpirvOptimizer::updatePhi(Work& w, uint32_t instruction) const {
    const uint32_t at = instructions_[instruction].wordIndex;
    uint32_t phiLabel = none;
    // The nearest live label before the OpPhi is the block it belongs to.
    for (uint32_t i = instruction; i-- > 0;) {
        const uint32_t labelAt = instructions_[i].wordIndex;
        if (!w.deleted(labelAt) && w.opcode(labelAt) == spv::OpLabel) {
            phiLabel = w.words[labelAt + 1];
            break;
        }
    }
    if (phiLabel == none) {
        std::fprintf(stderr, "Unable to find a label before OpPhi.\n");
        return false;
    }

    // Walks from the parent's label to its terminator as it stands now, so branches already folded
    // are judged by their remaining target. Deleted instructions are stepped over, including the
    // gap left by a folded branch.
    auto parentBranchesHere = [&](uint32_t parent) {
        if (parent >= results_.size() || results_[parent] == none) {
            return false;
        }
        const uint32_t first = results_[parent];
        if (w.deleted(instructions_[first].wordIndex)) {
            return false;
        }
        for (uint32_t i = first; i < instructions_.size(); i++) {
            const uint32_t t = instructions_[i].wordIndex;
            if (w.deleted(t)) {
                continue;
            }
            const uint32_t op = w.opcode(t);
            const uint32_t wc = w.wordCount(t);
            const uint32_t* in = &w.words[t];
            if (op == spv::OpBranch) {
                return in[1] == phiLabel;
            }
            if (op == spv::OpBranchConditional) {
                return in[2] == phiLabel || in[3] == phiLabel;
            }
            if (op == spv::OpSwitch) {
                for (uint32_t k = 2; k < wc; k += 2) {
                    if (in[k] == phiLabel) {
                        return true;
                    }
                }
                return false;
            }
            if (isTerminator(op)) {
                return false;
            }
        }
        return false;
    };

    uint32_t* in = &w.words[at];
    const uint32_t wc = w.wordCount(at);
    uint32_t kept = 3;
    w.droppedPhiValues.clear();
    // Compacts in place. kept never passes k and both words are read first, so no pair is
    // overwritten unread. With seven words and the first pair dropped, the second moves to words 3
    // and 4, words 5 and 6 are marked deleted, and the new word count is 5.
    for (uint32_t k = 3; k + 1 < wc; k += 2) {
        const uint32_t value = in[k];
        const uint32_t parent = in[k + 1];
        if (parentBranchesHere(parent)) {
            in[kept++] = value;
            in[kept++] = parent;
        } else {
            w.droppedPhiValues.push_back(value);
        }
    }
    if (kept != wc) {
        std::fill(in + kept, in + wc, deletedWord);
        in[0] = (kept << 16) | spv::OpPhi;
        // Comes after the rewrite, so the OpPhi no longer names the dropped values when their
        // definitions may be deleted.
        releaseUses(w, w.droppedPhiValues);
    }
    return true;
}

// Computes the value of one result from operands that run() has already resolved. The result
// starts out as NotConstant, so each path that returns without a value, including any opcode not
// handled here, leaves it that way and later folding simply stops there.
void SpirvOptimizer::evaluate(Work& w, uint32_t instruction, uint32_t result) const {
    const uint32_t at = instructions_[instruction].wordIndex;
    const uint32_t* in = &w.words[at];
    const uint32_t wc = w.wordCount(at);
    const uint32_t op = w.opcode(at);
    ResultValue& out = w.results[result];
    out = {NotConstant, 0};
    auto operand = [&](uint32_t k, uint32_t& value) {
        if (k >= wc || in[k] >= w.results.size() || w.results[in[k]].state != Constant) {
            return false;
        }
        value = w.results[in[k]].value;
        return true;
    };
    auto constant = [&](uint32_t value) { out = {Constant, value}; };
    uint32_t a = 0, b = 0;
    // For an OpConstant, word 3 is a literal and not an id, so a and b mean nothing there. The
    // first switch returns for that opcode before they are used.
    const bool unary = operand(3, a);
    const bool binary = unary && operand(4, b);
    const int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);

    switch (op) {
    case spv::OpConstantTrue: constant(1); return;
    case spv::OpConstantFalse: constant(0); return;
    case spv::OpConstant: {
        const uint32_t type = in[1];
        if (wc < 4 || type >= results_.size() || results_[type] == none) {
            return;
        }
        const uint32_t typeAt = instructions_[results_[type]].wordIndex;
        // Only 32-bit integers are taken, because the arithmetic below works on single 32-bit
        // words. Floats and other widths remain NotConstant.
        if (w.opcode(typeAt) == spv::OpTypeInt && w.wordCount(typeAt) >= 3 && w.words[typeAt + 2] == 32) {
            constant(in[3]);
        }
        return;
    }
    case spv::OpSelect: {
        uint32_t c;
        if (operand(3, c) && wc >= 6) {
            // Copies the state together with the value of the chosen side.
            const uint32_t chosen = in[c != 0 ? 4 : 5];
            if (chosen < w.results.size()) {
                out = w.results[chosen];
            }
        }
        return;
    }
    case spv::OpPhi:
        // Five words is exactly one remaining pair, so the result equals that value. With several
        // parents left the result stays NotConstant, even if the values happen to agree.
        if (wc == 5 && in[3] < w.results.size()) {
            out = w.results[in[3]];
        }
        return;
    default: break;
    }
    if (unary) {
        switch (op) {
        case spv::OpBitcast: constant(a); return;
        case spv::OpLogicalNot: constant(a == 0); return;
        case spv::OpNot: constant(~a); return;
        default: break;
        }
    }
    if (!binary) {
        return;
    }
    switch (op) {
    // Addition, subtraction and multiplication use unsigned operands, so they wrap modulo 2^32:
    // 0xFFFFFFFF plus 1 gives 0.
    case spv::OpIAdd: constant(a + b); return;
    case spv::OpISub: constant(a - b); return;
    case spv::OpIMul: constant(a * b); return;
    case spv::OpUDiv:
        // With a zero divisor the result stays NotConstant and the division remains in the module.
        if (b != 0) {
            constant(a / b);
        }
        return;
    case spv::OpSDiv:
        // Division by zero and the one overflowing quotient stay unknown.
        if (b != 0 && !(sa == INT32_MIN && sb == -1)) {
            constant(static_cast<uint32_t>(sa / sb));
        }
        return;
    case spv::OpLogicalEqual: constant((a != 0) == (b != 0)); return;
    case spv::OpLogicalNotEqual: constant((a != 0) != (b != 0)); return;
    case spv::OpLogicalOr: constant(a != 0 || b != 0); return;
    case spv::OpLogicalAnd: constant(a != 0 && b != 0); return;
    case spv::OpIEqual: constant(a == b); return;
    case spv::OpINotEqual: constant(a != b); return;
    case spv::OpUGreaterThan: constant(a > b); return;
    case spv::OpUGreaterThanEqual: constant(a >= b); return;
    case spv::OpULessThan: constant(a < b); return;
    case spv::OpULessThanEqual: constant(a <= b); return;
    case spv::OpSGreaterThan: constant(sa > sb); return;
    case spv::OpSGreaterThanEqual: constant(sa >= sb); return;
    case spv::OpSLessThan: constant(sa < sb); return;
    case spv::OpSLessThanEqual: constant(sa <= sb); return;
    // Masking keeps the count below 32, as C++ leaves larger shifts of a 32-bit value undefined. A
    // count of 33 shifts by 1.
    case spv::OpShiftRightLogical: constant(a >> (b & 31)); return;
    case spv::OpShiftRightArithmetic: constant(static_cast<uint32_t>(sa >> (b & 31))); return;
    case spv::OpShiftLeftLogical: constant(a << (b & 31)); return;
    case spv::OpBitwiseOr: constant(a | b); return;
    case spv::OpBitwiseXor: constant(a ^ b); return;
    case spv::OpBitwiseAnd: constant(a & b); return;
    default: return;
    }
}

// Rewrites a branch or switch whose condition is known so that it leads to one target, and prunes
// the references it gives up. The caller must have checked that the condition is in the Constant
// state.
bool SpirvOptimizer::foldBranch(Work& w, uint32_t instruction) const {
    const uint32_t at = instructions_[instruction].wordIndex;
    uint32_t* in = &w.words[at];
    const uint32_t wc = w.wordCount(at);
    const uint32_t op = w.opcode(at);
    const uint32_t condition = in[1];
    const uint32_t value = w.results[condition].value;

    if (op == spv::OpBranchConditional) {
        const uint32_t taken = value != 0 ? in[2] : in[3];
        const uint32_t other = value != 0 ? in[3] : in[2];
        // For an if/else, the merge label starts with three references: the merge instruction and
        // the end of each side. Pruning the untaken side leaves two, dropping the merge
        // instruction below leaves one, and so the code after the if survives.
        pruneBlock(w, other);
        uint32_t writeAt = at;
        if (instruction > 0) {
            const uint32_t mergeAt = instructions_[instruction - 1].wordIndex;
            // An OpSelectionMerge directly in front has to go as well, since it may not precede a
            // plain branch. Its label is read and released before the new branch overwrites it.
            if (mergeAt + 3 == at && !w.deleted(mergeAt) && w.opcode(mergeAt) == spv::OpSelectionMerge) {
                pruneBlock(w, w.words[mergeAt + 1]);
                writeAt = mergeAt;
            }
        }
        w.words[writeAt] = (2u << 16) | spv::OpBranch;
        w.words[writeAt + 1] = taken;
        // With a merge at word 100 and a four-word branch at 103, the new branch fills 100 and
        // 101, and 102 to 106 are marked deleted. Word 103 is among them, so the old branch counts
        // as deleted and the merge's entry now holds the new one.
        std::fill(w.words.begin() + writeAt + 2, w.words.begin() + at + wc, deletedWord);
    } else {
        uint32_t target = in[2];
        bool matched = false;
        for (uint32_t k = 3; k + 1 < wc; k += 2) {
            if (in[k] != value) {
                // With value 2, cases 1 and 2 and a default, case 1 is pruned here, case 2 becomes
                // the target, and the default is pruned after the loop. Without a match, the
                // default stays the target and keeps its reference.
                pruneBlock(w, in[k + 1]);
            } else {
                target = in[k + 1];
                matched = true;
            }
        }
        if (matched) {
            pruneBlock(w, in[2]);
        }
        const uint32_t replacement = static_cast<uint32_t>(switchConstant_);
        // Stays an OpSwitch with only a default, so the OpSelectionMerge in front of it remains
        // valid and the merge label keeps that reference.
        in[0] = (3u << 16) | spv::OpSwitch;
        in[1] = replacement;
        in[2] = target;
        std::fill(in + 3, in + wc, deletedWord);
        // Counted before the old condition is released. If both are the same id with a single use,
        // the count goes from 1 to 2 and back to 1, and the constant is kept.
        w.useCounts[results_[replacement]]++;
    }
    w.releaseList.clear();
    w.releaseList.push_back(condition);
    releaseUses(w, w.releaseList);
    return true;
}

// Produces one specialised module from the parsed one. It patches the constants, then, if optimize
// is set, visits the instructions in order_ to fold values and branches and erase what becomes
// unreachable or unused, then repairs the OpPhi instructions and packs the rest. The parsed data
// is only read, so the same module can be run repeatedly with different constants. On failure
// output is left as it was.
bool SpirvOptimizer::run(const SpecConstant* constants, size_t count, std::vector<uint8_t>& output,
                         bool optimize) const {
    if (!parsed_) {
        std::fprintf(stderr, "Optimization error. The module was not parsed.\n");
        return false;
    }
    thread_local Work w;
    w.words.assign(words_, words_ + wordCount_);
    w.inDegrees = inDegrees_;
    w.useCounts = outDegrees_;
    w.results.assign(results_.size(), ResultValue{});
    w.releaseList.clear();
    w.blockList.clear();
    w.droppedOperands.clear();
    w.droppedPhiValues.clear();

    // Patch the specialisation constants into ordinary constants.
    for (size_t c = 0; c < count; c++) {
        const SpecConstant& constant = constants[c];
        if (constant.constantId >= specializations_.size() ||
            specializations_[constant.constantId].constantInstruction == none) {
            // Constants the module does not declare are skipped without an error.
            continue;
        }
        const Specialization& s = specializations_[constant.constantId];
        const uint32_t at = instructions_[s.constantInstruction].wordIndex;
        // Type and size come from the parsed words and not the working copy, so giving the same
        // constant twice is accepted and the last value stands.
        const uint32_t op = words_[at] & 0xFFFF;
        const uint32_t wc = words_[at] >> 16;
        if (op != spv::OpSpecConstant) {
            std::fprintf(stderr, "Optimization error. Can't patch opCode %u.\n", op);
            return false;
        }
        if (wc < 4) {
            std::fprintf(stderr, "Optimization error. Specialization constant has less words than expected.\n");
            return false;
        }
        // The first three words are opcode, type and result id, and the rest is the value: a
        // four-word instruction takes one value, a five-word one takes two.
        if (constant.values.size() != wc - 3) {
            std::fprintf(stderr,
                         "Optimization error. Value count for specialization constant %u differs from the expected "
                         "size.\n",
                         constant.constantId);
            return false;
        }
        w.words[at] = (wc << 16) | spv::OpConstant;
        std::copy(constant.values.begin(), constant.values.end(), w.words.begin() + at + 3);
        const uint32_t decorationAt = instructions_[s.decorationInstruction].wordIndex;
        // SpecId applies to specialisation constants only, so the decoration goes once the
        // constant is an ordinary one. Constants that are not patched keep both, and evaluate()
        // leaves them NotConstant, so branches that depend on them are not folded.
        std::fill_n(w.words.begin() + decorationAt, words_[decorationAt] >> 16, deletedWord);
    }

    if (optimize) {
        for (uint32_t i : order_) {
            const uint32_t at = instructions_[i].wordIndex;
            if (w.deleted(at)) {
                continue;
            }
            const uint32_t op = w.opcode(at);
            const uint32_t wc = w.wordCount(at);
            bool hasResult, hasType;
            hasResultAndType(op, hasResult, hasType);
            if (hasResult) {
                const uint32_t result = w.words[at + (hasType ? 2 : 1)];
                if (op == spv::OpPhi) {
                    if (!updatePhi(w, i)) {
                        return false;
                    }
                    // Read again because updatePhi() may have shortened the instruction. Only the
                    // values at every second word are examined, not the parent labels.
                    const uint32_t phiCount = w.wordCount(at);
                    bool notConstant = false;
                    for (uint32_t k = 3; k < phiCount; k += 2) {
                        notConstant = notConstant || w.results[w.words[at + k]].state == NotConstant;
                    }
                    if (notConstant) {
                        w.results[result] = {NotConstant, 0};
                    } else {
                        evaluate(w, i, result);
                    }
                    continue;
                }
                bool unresolved = false;
                bool notConstant = false;
                uint32_t unresolvedId = 0;
                forEachOperand(&w.words[at], wc, [&](uint32_t id) {
                    const uint32_t state = w.results[id].state;
                    // Definitions come before their users in order_, so a state still missing at
                    // this point is an error and not something to wait for.
                    if (state == Unresolved) {
                        unresolved = true;
                        unresolvedId = id;
                        return false;
                    }
                    if (state == NotConstant) {
                        notConstant = true;
                        return false;
                    }
                    return true;
                });
                if (unresolved) {
                    std::fprintf(stderr, "Error in resolution of the operations. Operand %u was not solved.\n",
                                 unresolvedId);
                    return false;
                }
                if (notConstant) {
                    w.results[result] = {NotConstant, 0};
                } else {
                    evaluate(w, i, result);
                }
            } else if ((op == spv::OpBranchConditional || op == spv::OpSwitch) &&
                       w.results[w.words[at + 1]].state == Constant) {
                if (!foldBranch(w, i)) {
                    return false;
                }
            }
        }

        // Decorations of removed results go with them.
        for (uint32_t i : decorations_) {
            const uint32_t at = instructions_[i].wordIndex;
            if (w.deleted(at)) {
                continue;
            }
            const uint32_t target = w.words[at + 1];
            // A decoration counts as a use, so releasing the other uses does not delete a
            // decorated result. It can still be erased along with its block, and this removes the
            // decoration that would then name a missing id.
            if (results_[target] != none && w.deleted(instructions_[results_[target]].wordIndex)) {
                std::fill_n(w.words.begin() + at, w.wordCount(at), deletedWord);
            }
        }
    }

    // Needed even after the loop above: an OpPhi waits for its parents' labels but not for the
    // branches that end those blocks, so a parent may have been folded after the OpPhi was
    // visited.
    for (uint32_t i : phis_) {
        if (!w.deleted(instructions_[i].wordIndex) && !updatePhi(w, i)) {
            return false;
        }
    }

    // Pack the surviving instructions behind the unchanged header.
    output.resize(wordCount_ * 4);
    size_t kept = 5;
    // Ids are not renumbered, so the id bound in the header still holds.
    std::memcpy(output.data(), words_, 5 * 4);
    for (uint32_t i = 0; i < instructions_.size(); i++) {
        const uint32_t at = instructions_[i].wordIndex;
        if (w.deleted(at)) {
            continue;
        }
        const uint32_t op = w.opcode(at);
        // Debug text has no effect on execution, and names of erased results would refer to ids
        // that no longer exist.
        if (optimize && (op == spv::OpSource || op == spv::OpName || op == spv::OpMemberName)) {
            continue;
        }
        const uint32_t wc = w.wordCount(at);
        std::memcpy(output.data() + kept * 4, &w.words[at], wc * 4);
        kept += wc;
    }
    output.resize(kept * 4);
    return true;
}

} // namespace Prism
