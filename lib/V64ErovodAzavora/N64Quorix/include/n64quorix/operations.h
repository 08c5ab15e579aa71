// The operation vocabulary of the mod code translator and its four instruction tables:
// what each table-driven MIPS instruction computes, where its result goes and where its
// inputs come from. Filled once at start-up, read-only afterwards.
#pragma once

#include "n64quorix/mips_decoder.h"

#include <cstddef>
#include <cstdint>

namespace N64Quorix {

enum class OperandKind : std::uint32_t {
    RD,
    RS,
    RT,
    FD_S,
    FS_S,
    FT_S,
    FD_D,
    FS_D,
    FT_D,
    FD_W,
    FS_W,
    FT_W,
    FD_RAW,
    FS_RAW,
    FT_RAW,
    IMM_U16,
    IMM_S16,
    SA,
    SA_PLUS_32,
    FP_COND,
    HI,
    LO,
    ZERO,
};

enum class OperandConversion : std::uint32_t {
    AS_IS,
    LOW_WORD_UNSIGNED,
    SIGNED_64,
    UNSIGNED_64,
    LOW_5_BITS,
    LOW_6_BITS,
};

enum class BinaryOpKind : std::uint32_t {
    ADD32,
    SUB32,
    ADD64,
    SUB64,
    ADD_S,
    SUB_S,
    MUL_S,
    DIV_S,
    ADD_D,
    SUB_D,
    MUL_D,
    DIV_D,
    AND,
    OR,
    NOR,
    XOR,
    SLL32,
    SRL32,
    SRA32,
    SLL64,
    SRL64,
    SRA64,
    CMP_EQ,
    CMP_NE,
    CMP_LT,
    CMP_LE,
    CMP_GT,
    CMP_GE,
    CMP_EQ_S,
    CMP_LT_S,
    CMP_LE_S,
    CMP_EQ_D,
    CMP_LT_D,
    CMP_LE_D,
    CMP_FALSE,
    LOAD_D,
    LOAD_W,
    LOAD_WU,
    LOAD_H,
    LOAD_HU,
    LOAD_B,
    LOAD_BU,
    LOAD_DL,
    LOAD_DR,
    LOAD_WL,
    LOAD_WR,
};

enum class UnaryOpKind : std::uint32_t {
    MOVE,
    LUI,
    SEXT_WORD,
    NEG_S,
    NEG_D,
    ABS_S,
    ABS_D,
    SQRT_S,
    SQRT_D,
    CVT_S_W,
    CVT_D_W,
    CVT_S_L,
    CVT_D_L,
    CVT_D_S,
    CVT_S_D,
    CVT_W_S,
    CVT_W_D,
    CVT_L_S,
    CVT_L_D,
    TRUNC_W_S,
    TRUNC_W_D,
    ROUND_W_S,
    ROUND_W_D,
    CEIL_W_S,
    CEIL_W_D,
    FLOOR_W_S,
    FLOOR_W_D,
};

enum class StoreKind : std::uint32_t {
    STORE_D,
    STORE_DL,
    STORE_DR,
    STORE_W,
    STORE_WL,
    STORE_WR,
    STORE_H,
    STORE_B,
    STORE_DC1,
    STORE_WC1,
};

struct BinaryOpRow {
    BinaryOpKind kind;
    OperandKind output;
    OperandConversion conv1;
    OperandConversion conv2;
    OperandKind input1;
    OperandKind input2;
    bool check_fr;
    bool check_nan;
};

struct UnaryOpRow {
    UnaryOpKind kind;
    OperandKind output;
    OperandKind input;
    bool check_fr;
    bool check_nan;
};

struct BranchOpRow {
    BinaryOpKind comparison; // CMP_EQ .. CMP_GE
    OperandConversion conv1;
    OperandConversion conv2;
    OperandKind input1;
    OperandKind input2;
    bool link;   // also writes the return address (a call)
    bool likely; // the delay slot runs only when taken
};

struct StoreOpRow {
    StoreKind kind;
    OperandKind value;
};

// MIPS ELF relocation types the translator acts on.
inline constexpr std::uint8_t R_MIPS_32 = 2;
inline constexpr std::uint8_t R_MIPS_26 = 4;
inline constexpr std::uint8_t R_MIPS_HI16 = 5;
inline constexpr std::uint8_t R_MIPS_LO16 = 6;

struct InstructionFields {
    int rd = 0, rs = 0, rt = 0, sa = 0, fd = 0, fs = 0, ft = 0;
    std::uint16_t imm16 = 0;
    struct {
        bool reference = false; // the target is a section of the base game
        std::uint8_t type = 0;  // 0 none, R_MIPS_HI16, R_MIPS_LO16, ...
        std::uint32_t section_index = 0;
        std::uint32_t target_offset = 0;
    } reloc;
};

// Fills the four tables; idempotent and thread-safe (runs during static initialisation too).
void init_instruction_tables();

// Row lookups; null when the table does not hold the instruction.
const BinaryOpRow* find_binary_op(InstrId id);
const UnaryOpRow* find_unary_op(InstrId id);
const BranchOpRow* find_branch_op(InstrId id);
const StoreOpRow* find_store_op(InstrId id);

// Number of rows of each table.
std::size_t binary_op_table_size();
std::size_t unary_op_table_size();
std::size_t branch_op_table_size();
std::size_t store_op_table_size();

// Operand-kind predicates shared by the translator and the generator.
bool is_gpr_kind(OperandKind k);       // RD, RS, RT
bool is_fpr_kind(OperandKind k);       // any FD_/FS_/FT_ form
bool is_word_view(OperandKind k);      // FD_W, FS_W, FT_W
bool is_immediate_kind(OperandKind k); // IMM_U16, IMM_S16, SA, SA_PLUS_32, ZERO
// The register number an operand kind names in `f` (fd/fs/ft/rd/rs/rt), or -1.
int operand_register(OperandKind k, const InstructionFields& f);
// Whether an FPR operand kind is the double view.
bool is_double_kind(OperandKind k);

} // namespace N64Quorix
