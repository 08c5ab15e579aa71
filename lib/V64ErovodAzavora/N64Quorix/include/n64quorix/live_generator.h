// The live generator: turns the functions of one mod code binary into native x86-64
// functions in memory, with the NativeFunction calling contract; its generated output; the
// live translation entry; and native trampolines with a fixed third argument.
//
// Sections: inputs and output, the generator, translation entry, trampolines.
#pragma once

#include "n64quorix/code_context.h"
#include "n64quorix/executable_code.h"
#include "n64quorix/generator.h"
#include "n64quorix/translator.h"

#include "guestos/guest_context.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace N64Quorix {

// --- Inputs and output ---------------------------------------------------------------------

struct LiveGeneratorInputs {
    std::uint32_t base_event_index = 0; // added to every event index
    void (*cop0_status_write)(GuestContext* ctx, std::uint32_t value) = nullptr;
    std::uint32_t (*cop0_status_read)(GuestContext* ctx) = nullptr;
    void (*switch_error)(const char* func, std::uint32_t vram, std::uint32_t jtbl) = nullptr;
    void (*do_break)(std::uint32_t vram) = nullptr;
    NativeFunction (*get_function)(std::uint32_t vram) = nullptr;
    // Null: a syscall in mod code reports itself and ends the program.
    void (*syscall_handler)(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t instruction_vram) = nullptr;
    void (*idle_routine)(std::uint8_t* rdram) = nullptr; // does not return
    void (*trigger_event)(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t event_index) = nullptr;
    std::int32_t* reference_section_addresses = nullptr; // one per base-game section
    std::int32_t* local_section_addresses = nullptr;     // one per slot; must outlive the code
    void (*run_hook)(std::uint8_t* rdram, GuestContext* ctx, std::uint64_t hook_slot) = nullptr;
    std::unordered_map<std::size_t, std::size_t> entry_func_hooks;  // function index → hook slot
    std::unordered_map<std::size_t, std::size_t> return_func_hooks; // function index → hook slot
    std::vector<std::uint64_t> original_section_indices;            // section → slot (low 16 bits); empty: identity
};

struct ReferenceSymbol {
    std::uint16_t section_index = 0;
    std::uint32_t section_offset = 0;
};

struct ReferenceSymbolJump {
    ReferenceSymbol reference;
    std::uint64_t* jump_slot = nullptr; // the call site's target, rewritten by the mod system
};

// The result of live translation: owns the code and everything it points into. Movable.
class LiveGeneratorOutput {
public:
    LiveGeneratorOutput();
    ~LiveGeneratorOutput();
    LiveGeneratorOutput(LiveGeneratorOutput&&) noexcept;
    LiveGeneratorOutput& operator=(LiveGeneratorOutput&&) noexcept;
    LiveGeneratorOutput(const LiveGeneratorOutput&) = delete;
    LiveGeneratorOutput& operator=(const LiveGeneratorOutput&) = delete;

    bool good = false;
    std::vector<std::unique_ptr<char[]>> strings;              // names the code passes to error paths
    std::vector<std::unique_ptr<std::uint64_t[]>> jump_tables; // native case addresses
    ExecutableCode code;
    std::size_t code_size = 0;
    std::vector<NativeFunction> functions; // by function index; null when never begun
    std::vector<ReferenceSymbolJump> reference_symbol_jumps;
    std::unordered_multimap<std::size_t, std::uint64_t*> import_symbol_jumps;
    std::unique_ptr<std::deque<std::uint64_t>> call_slots; // rewritable call targets (stable addresses)

    std::size_t num_reference_symbol_jumps() const { return reference_symbol_jumps.size(); }
    // The target of reference jump `i` (i below num_reference_symbol_jumps()).
    ReferenceSymbol get_reference_symbol(std::size_t i) const { return reference_symbol_jumps.at(i).reference; }
    // Points reference call site `i` at `target`. Ignores an index out of range.
    void set_reference_symbol_jump(std::size_t i, const void* target);
    // Points every call site of import `import_index` at `target`.
    void populate_import_symbol_jumps(std::size_t import_index, const void* target);
};

// --- The generator -------------------------------------------------------------------------

struct LiveGeneratorContext;
namespace jit {
class Emitter;
}

class LiveGenerator final : public Generator {
public:
    // One generator per code binary of `num_funcs` functions. Thread: the loading thread only.
    LiveGenerator(std::size_t num_funcs, const LiveGeneratorInputs& inputs);
    ~LiveGenerator() override;
    LiveGenerator(const LiveGenerator&) = delete;
    LiveGenerator& operator=(const LiveGenerator&) = delete;

    // Generates the code of everything translated so far. An output with good = false when
    // any operation failed, a called function was never begun, or no executable memory could
    // be had. Call once.
    LiveGeneratorOutput finish();

    // True once an operation could not be expressed (sticky until a good finish).
    bool failed() const { return failed_; }

    void gen_binary_op(const BinaryOpRow& row, const InstructionFields& fields) override;
    void gen_unary_op(const UnaryOpRow& row, const InstructionFields& fields) override;
    void gen_store_op(const StoreOpRow& row, const InstructionFields& fields) override;
    void gen_function_begin(const std::string& name, std::size_t index) override;
    void gen_function_end() override;
    void gen_call_by_vram(std::uint32_t vram) override;
    void gen_call_by_register(int reg) override;
    void gen_call_reference(const CodeContext& context, std::uint16_t section_index, std::size_t symbol_index,
                            std::uint32_t target_offset) override;
    void gen_call_local(const CodeContext& context, std::size_t function_index) override;
    void gen_call_by_name(const std::string& name) override;
    void gen_goto(const std::string& label) override;
    void gen_label(const std::string& label) override;
    void gen_table_addend(const JumpTable&, int) override {}
    void gen_branch_open(const BranchOpRow& row, const InstructionFields& fields) override;
    void gen_branch_close() override;
    void gen_switch(const CodeContext& context, const JumpTable& table, int reg) override;
    void gen_switch_case(std::uint32_t, const std::string&) override {}
    void gen_switch_bounds_error(std::uint32_t, std::uint32_t) override {}
    void gen_switch_close() override {}
    void gen_return(const CodeContext& context, std::size_t function_index) override;
    void gen_fr_check(int) override {}
    void gen_nan_check(int, bool) override {}
    void gen_status_read(int gpr) override;
    void gen_status_write(int gpr) override;
    void gen_fcsr_read(int gpr) override;
    void gen_fcsr_write(int gpr) override;
    void gen_mul_div(InstrId instruction, int rs, int rt) override;
    void gen_syscall(std::uint32_t vram) override;
    void gen_break(std::uint32_t vram) override;
    void gen_idle() override;
    void gen_trigger_event(std::uint32_t event_index) override;
    void gen_comment(const std::string&) override {}

private:
    struct MappedOperand;
    void fail() { failed_ = true; }
    void call_out(const void* fn);
    void load_section_address(bool reference, std::uint32_t section_index, std::uint32_t offset);
    void load_relocated_lo16(const InstructionFields& f);
    void emit_unaligned_load(BinaryOpRow const& row, const InstructionFields& f, bool left, bool dword);
    void emit_unaligned_store(const StoreOpRow& row, const InstructionFields& f, bool left, bool dword);
    void emit_float_routine_conversion(const UnaryOpRow& row, const InstructionFields& f);
    std::size_t section_slot(std::uint32_t section_index) const;
    const char* own_string(const std::string& text);

    LiveGeneratorInputs inputs_;
    std::unique_ptr<jit::Emitter> emitter_;
    std::unique_ptr<LiveGeneratorContext> context_;
    bool failed_ = false;
    bool finished_ = false;
};

// --- Translation entry ---------------------------------------------------------------------

// Resets the decoder's options before any live translation; once, at start-up.
void init_live_generator();

// Translates one function into `generator`; true when it was translated.
bool translate_function_live(LiveGenerator& generator, const CodeContext& context, std::size_t function_index,
                             std::ostream& output_file, StaticFunctionLists static_funcs_out,
                             bool tag_reference_relocs);

// --- Trampolines ---------------------------------------------------------------------------

using TrampolineTarget = void (*)(std::uint8_t* rdram, GuestContext* ctx, std::uint64_t value);

struct NativeTrampoline {
    ExecutableCode code;
    NativeFunction func = nullptr;
};

// A NativeFunction that calls `target` with `value` as its third argument. The record holds
// no code (func null) when executable memory could not be had.
NativeTrampoline build_trampoline(TrampolineTarget target, std::uint64_t value);
// Releases the trampoline's code and clears it.
void free_trampoline(NativeTrampoline& trampoline);

// --- Routines that generated code calls ----------------------------------------------------

// The MIPS rounding-mode code of the calling thread (0 nearest, 1 zero, 2 up, 3 down).
std::uint32_t mips_rounding_mode();
// Sets the calling thread's rounding mode from the code's low two bits.
void set_mips_rounding_mode(std::uint32_t code);

} // namespace N64Quorix
