// Specialisation of SPIR-V ubershader modules compiled ahead of time. A module is parsed once
// into an instruction graph with a fixed processing order; each `run` then writes a key's values
// into the module's specialisation constants, folds integer and boolean constants through the
// code, turns constant branches and switches into jumps, removes the blocks and values that no
// longer matter, repairs OpPhi instructions and packs the result.
//
// The supported subset is what the shader compiler produces for these shaders: one inlined
// function, structured selections and switches, OpPhi, no loops. Input words are outside data:
// every malformed module fails `parse` (or `run`) with one line on stderr, never faults.
//
// Threads: `parse` on one thread before any `run`; `run` only reads the object, keeps its working
// state per calling thread, so any number of threads may specialise one module at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Prism {

class SpirvOptimizer {
public:
    struct SpecConstant {
        uint32_t constantId = 0;
        std::vector<uint32_t> values;
    };

    // Where an opcode's id operands lie (word offsets within the instruction).
    struct OperandLayout {
        static constexpr uint32_t all = 0xFFFFFFFF;
        static constexpr uint32_t noLiteral = 0xFFFFFFFF;
        uint32_t firstWord = 0;
        uint32_t count = 0; // ids at most, or `all` up to the end
        uint32_t step = 1;
        uint32_t literalOperand = noLiteral; // operand position holding one literal
        bool literalIsString = false;
    };

    static constexpr uint32_t none = 0xFFFFFFFF;
    static constexpr uint32_t maxConstantId = 255;   // larger SpecIds are refused
    static constexpr uint32_t maxIdBound = 1u << 22; // larger id bounds are refused

    SpirvOptimizer() = default;

    // Indexes a module. `words` must outlive the object (it is not copied). False, with a line
    // on stderr, for any module outside the supported subset; the object then refuses `run`.
    bool parse(const uint32_t* words, size_t byteSize);
    bool parsed() const { return parsed_; }

    // Specialises the parsed module into `output` (bytes of SPIR-V words). False, with a line
    // on stderr, on any failure; `output` is then unspecified. Never changes this object.
    bool run(const SpecConstant* constants, size_t count, std::vector<uint8_t>& output, bool optimize) const;

    // The opcode's name in the installed grammar headers, or "Unknown".
    static const char* opcodeName(uint32_t opcode);
    static void hasResultAndType(uint32_t opcode, bool& hasResult, bool& hasType);
    // False when the opcode has no id operands for the graph.
    static bool operandLayout(uint32_t opcode, OperandLayout& layout);
    static bool isSupported(uint32_t opcode);

    // Read access for tests and tools.
    size_t instructionCount() const { return instructions_.size(); }
    const std::vector<uint32_t>& order() const { return order_; }
    uint32_t instructionWord(uint32_t instruction) const { return instructions_[instruction].wordIndex; }
    uint32_t switchReplacementConstant() const { return static_cast<uint32_t>(switchConstant_); }

    bool parseWords(const uint32_t* words, size_t byteSize);
    bool process();
    bool sort();

private:
    struct Instruction {
        uint32_t wordIndex = 0;
        uint32_t firstNode = none;
    };
    struct Specialization {
        uint32_t constantInstruction = none;
        uint32_t decorationInstruction = none;
    };
    struct ListNode {
        uint32_t instruction = 0;
        uint32_t next = none;
    };
    struct Work;

    void addEdge(uint32_t from, uint32_t to);
    bool edgeFromId(uint32_t id, uint32_t to, const char* invalidText);

    // Steps of `run` on the calling thread's working state.
    void pruneBlock(Work& w, uint32_t label) const;
    void releaseUses(Work& w, std::vector<uint32_t>& ids) const;
    bool updatePhi(Work& w, uint32_t instruction) const;
    bool foldBranch(Work& w, uint32_t instruction) const;
    void evaluate(Work& w, uint32_t instruction, uint32_t result) const;

    const uint32_t* words_ = nullptr;
    size_t wordCount_ = 0;
    std::vector<Instruction> instructions_;
    std::vector<uint32_t> inDegrees_;
    std::vector<uint32_t> outDegrees_;
    std::vector<uint32_t> order_;
    std::vector<uint32_t> results_;
    std::vector<Specialization> specializations_;
    std::vector<uint32_t> decorations_;
    std::vector<uint32_t> phis_;
    std::vector<ListNode> listNodes_;
    int32_t switchConstant_ = -1;
    bool parsed_ = false;
};

} // namespace Prism
