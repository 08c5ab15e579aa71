// The code-generator interface: the operations through which the translator describes each
// MIPS function. The live generator turns them into native code.
#pragma once

#include "n64quorix/code_context.h"
#include "n64quorix/mips_decoder.h"
#include "n64quorix/operations.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace N64Quorix {

// A jr through a table of code addresses, found by the function analysis.
struct JumpTable {
    std::uint32_t vram = 0;           // address of the table
    std::uint32_t index_register = 0; // register that held the scaled index
    std::uint32_t file_offset = 0;    // offset of the table in the code binary
    std::uint32_t lw_vram = 0;
    std::uint32_t addu_vram = 0;
    std::uint32_t jr_vram = 0;
    std::uint16_t section_index = 0;
    std::vector<std::uint32_t> entries; // case targets in table order
};

// Calling order: per function gen_function_begin, its instructions, gen_function_end; every
// label a goto names is placed in the same function; branch blocks do not nest; a switch is
// gen_switch, its cases, gen_switch_bounds_error, gen_switch_close.
class Generator {
public:
    virtual ~Generator() = default;

    virtual void gen_binary_op(const BinaryOpRow& row, const InstructionFields& fields) = 0;
    virtual void gen_unary_op(const UnaryOpRow& row, const InstructionFields& fields) = 0;
    virtual void gen_store_op(const StoreOpRow& row, const InstructionFields& fields) = 0;
    virtual void gen_function_begin(const std::string& name, std::size_t index) = 0;
    virtual void gen_function_end() = 0;
    virtual void gen_call_by_vram(std::uint32_t vram) = 0;
    virtual void gen_call_by_register(int reg) = 0;
    virtual void gen_call_reference(const CodeContext& context, std::uint16_t section_index, std::size_t symbol_index,
                                    std::uint32_t target_offset) = 0;
    virtual void gen_call_local(const CodeContext& context, std::size_t function_index) = 0;
    virtual void gen_call_by_name(const std::string& name) = 0;
    virtual void gen_goto(const std::string& label) = 0;
    virtual void gen_label(const std::string& label) = 0;
    virtual void gen_table_addend(const JumpTable& table, int reg) = 0;
    virtual void gen_branch_open(const BranchOpRow& row, const InstructionFields& fields) = 0;
    virtual void gen_branch_close() = 0;
    virtual void gen_switch(const CodeContext& context, const JumpTable& table, int reg) = 0;
    virtual void gen_switch_case(std::uint32_t case_index, const std::string& label) = 0;
    virtual void gen_switch_bounds_error(std::uint32_t jr_vram, std::uint32_t table_vram) = 0;
    virtual void gen_switch_close() = 0;
    virtual void gen_return(const CodeContext& context, std::size_t function_index) = 0;
    virtual void gen_fr_check(int fpr) = 0;
    virtual void gen_nan_check(int fpr, bool is_double) = 0;
    virtual void gen_status_read(int gpr) = 0;
    virtual void gen_status_write(int gpr) = 0;
    virtual void gen_fcsr_read(int gpr) = 0;
    virtual void gen_fcsr_write(int gpr) = 0;
    virtual void gen_mul_div(InstrId instruction, int rs, int rt) = 0;
    virtual void gen_syscall(std::uint32_t vram) = 0;
    virtual void gen_break(std::uint32_t vram) = 0;
    virtual void gen_idle() = 0;
    virtual void gen_trigger_event(std::uint32_t event_index) = 0;
    virtual void gen_comment(const std::string& text) = 0;
};

} // namespace N64Quorix
