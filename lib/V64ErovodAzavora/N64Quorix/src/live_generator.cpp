// The live generator: construction, functions and their frame, labels and gotos, calls,
// finishing into a LiveGeneratorOutput, and the live translation entry.
#include "live_context.h"

#include "guestos/errors.h"
#include "n64quorix/operations.h"

#include <cstring>

namespace N64Quorix {

using jit::Opnd;
using jit::Reg;

namespace {

const Opnd R0 = Opnd::r(Reg::R0);
const Opnd R1 = Opnd::r(Reg::R1);
const Opnd R2 = Opnd::r(Reg::R2);
const Opnd R3 = Opnd::r(Reg::R3);
const Opnd S0 = Opnd::r(Reg::S0);
const Opnd S1 = Opnd::r(Reg::S1);

} // namespace

// --- Output ------------------------------------------------------------------------------------

LiveGeneratorOutput::LiveGeneratorOutput() = default;
LiveGeneratorOutput::~LiveGeneratorOutput() = default;
LiveGeneratorOutput::LiveGeneratorOutput(LiveGeneratorOutput&&) noexcept = default;
LiveGeneratorOutput& LiveGeneratorOutput::operator=(LiveGeneratorOutput&&) noexcept = default;

void LiveGeneratorOutput::set_reference_symbol_jump(std::size_t i, const void* target) {
    if (i < reference_symbol_jumps.size()) {
        *reference_symbol_jumps[i].jump_slot = reinterpret_cast<std::uint64_t>(target);
    }
}

void LiveGeneratorOutput::populate_import_symbol_jumps(std::size_t import_index, const void* target) {
    const auto [begin, end] = import_symbol_jumps.equal_range(import_index);
    for (auto it = begin; it != end; ++it) {
        *it->second = reinterpret_cast<std::uint64_t>(target);
    }
}

// --- Construction ------------------------------------------------------------------------------

LiveGenerator::LiveGenerator(std::size_t num_funcs, const LiveGeneratorInputs& inputs)
    : inputs_(inputs), emitter_(std::make_unique<jit::Emitter>()), context_(std::make_unique<LiveGeneratorContext>()) {
    context_->function_labels.reserve(num_funcs);
    for (std::size_t i = 0; i < num_funcs; ++i) {
        context_->function_labels.push_back(emitter_->new_label());
    }
    context_->function_begun.assign(num_funcs, false);
}

LiveGenerator::~LiveGenerator() = default;

const char* LiveGenerator::own_string(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    const char* p = copy.get();
    context_->strings.push_back(std::move(copy));
    return p;
}

void LiveGenerator::call_out(const void* fn) {
    emitter_->mov(R0, S0);
    emitter_->mov(R1, S1);
    emitter_->icall(fn);
}

// --- Functions -----------------------------------------------------------------------------------

void LiveGenerator::gen_function_begin(const std::string& name, std::size_t index) {
    LiveGeneratorContext& c = *context_;
    if (index >= c.function_labels.size() || c.function_begun[index] || finished_) {
        fail();
        return;
    }
    c.function_name = name;
    c.function_name_copy = own_string(name);
    c.in_function = true;
    emitter_->bind(c.function_labels[index]);
    c.function_begun[index] = true;
    emitter_->enter();
    // S0 keeps the RDRAM base and S1 the context for the whole function.
    emitter_->mov(S0, R0);
    emitter_->mov(S1, R1);
    const auto hook = inputs_.entry_func_hooks.find(index);
    if (hook != inputs_.entry_func_hooks.end()) {
        if (inputs_.run_hook == nullptr) {
            fail();
            return;
        }
        emitter_->mov(R2, Opnd::i(static_cast<std::int64_t>(hook->second)));
        call_out(reinterpret_cast<const void*>(inputs_.run_hook));
    }
}

void LiveGenerator::gen_return(const CodeContext&, std::size_t function_index) {
    const auto hook = inputs_.return_func_hooks.find(function_index);
    if (hook != inputs_.return_func_hooks.end()) {
        if (inputs_.run_hook == nullptr) {
            fail();
            return;
        }
        emitter_->mov(R2, Opnd::i(static_cast<std::int64_t>(hook->second)));
        call_out(reinterpret_cast<const void*>(inputs_.run_hook));
    }
    emitter_->return_void();
}

void LiveGenerator::gen_function_end() {
    LiveGeneratorContext& c = *context_;
    if (!c.pending_gotos.empty() || c.branch_open) {
        fail();
    }
    for (LiveGeneratorContext::PendingTable& pending : c.pending_jump_tables) {
        LiveGeneratorContext::ResolvedTable resolved;
        for (const std::string& name : pending.names) {
            const auto it = c.labels.find(name);
            if (it == c.labels.end()) {
                fail();
                break;
            }
            resolved.labels.push_back(it->second);
        }
        resolved.table = std::move(pending.table);
        c.resolved_tables.push_back(std::move(resolved));
    }
    // Control that runs past the last instruction reports it instead of running into
    // whatever code follows.
    if (c.in_function) {
        emitter_->mov(R0, Opnd::i(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(c.function_name_copy))));
        emitter_->icall(reinterpret_cast<const void*>(&runtime::function_end_reached));
        emitter_->return_void();
    }
    c.pending_jump_tables.clear();
    c.pending_gotos.clear();
    c.labels.clear();
    c.branch_open = false;
    c.in_function = false;
}

// --- Labels ------------------------------------------------------------------------------------

void LiveGenerator::gen_goto(const std::string& name) {
    LiveGeneratorContext& c = *context_;
    const auto placed = c.labels.find(name);
    if (placed != c.labels.end()) {
        emitter_->jump(placed->second);
        return;
    }
    auto pending = c.pending_gotos.find(name);
    if (pending == c.pending_gotos.end()) {
        pending = c.pending_gotos.emplace(name, emitter_->new_label()).first;
    }
    emitter_->jump(pending->second);
}

void LiveGenerator::gen_label(const std::string& name) {
    LiveGeneratorContext& c = *context_;
    if (c.labels.count(name) != 0) {
        return; // the first label of that name stays the target
    }
    const auto pending = c.pending_gotos.find(name);
    jit::Label label;
    if (pending != c.pending_gotos.end()) {
        label = pending->second;
        c.pending_gotos.erase(pending);
    } else {
        label = emitter_->new_label();
    }
    emitter_->bind(label);
    c.labels.emplace(name, label);
}

// --- Calls -------------------------------------------------------------------------------------

void LiveGenerator::gen_call_by_vram(std::uint32_t vram) {
    if (inputs_.get_function == nullptr) {
        fail();
        return;
    }
    emitter_->mov32(R0, Opnd::i(vram));
    emitter_->icall(reinterpret_cast<const void*>(inputs_.get_function));
    emitter_->mov(R3, R0);
    emitter_->mov(R0, S0);
    emitter_->mov(R1, S1);
    emitter_->icall_reg(Reg::R3);
}

void LiveGenerator::gen_call_by_register(int reg) {
    if (inputs_.get_function == nullptr || reg < 0 || reg > 31) {
        fail();
        return;
    }
    emitter_->mov32(R0, reg == 0 ? Opnd::i(0) : Opnd::mem(Reg::S1, 8 * reg));
    emitter_->icall(reinterpret_cast<const void*>(inputs_.get_function));
    emitter_->mov(R3, R0);
    emitter_->mov(R0, S0);
    emitter_->mov(R1, S1);
    emitter_->icall_reg(Reg::R3);
}

void LiveGenerator::gen_call_local(const CodeContext&, std::size_t function_index) {
    LiveGeneratorContext& c = *context_;
    if (function_index >= c.function_labels.size()) {
        fail();
        return;
    }
    emitter_->mov(R0, S0);
    emitter_->mov(R1, S1);
    emitter_->call_label(c.function_labels[function_index]);
    c.local_calls.push_back(function_index);
}

void LiveGenerator::gen_call_reference(const CodeContext&, std::uint16_t section_index, std::size_t symbol_index,
                                       std::uint32_t target_offset) {
    LiveGeneratorContext& c = *context_;
    // Each call site calls through its own slot, so patching never writes code.
    c.call_slots->push_back(reinterpret_cast<std::uint64_t>(&runtime::unpatched_call));
    std::uint64_t* slot = &c.call_slots->back();
    emitter_->mov(R0, S0);
    emitter_->mov(R1, S1);
    emitter_->call_slot(slot);
    if (section_index == IMPORT_SECTION) {
        c.import_calls.emplace(symbol_index, slot);
    } else {
        c.reference_calls.push_back({ReferenceSymbol{section_index, target_offset}, slot});
    }
}

void LiveGenerator::gen_call_by_name(const std::string&) {
    fail(); // functions known only by name cannot be bound here
}

// --- Finishing -----------------------------------------------------------------------------------

LiveGeneratorOutput LiveGenerator::finish() {
    LiveGeneratorOutput out;
    if (finished_ || failed_) {
        return out;
    }
    finished_ = true;
    LiveGeneratorContext& c = *context_;
    if (c.in_function) {
        // A function whose translation stopped part-way has unbound labels and no end.
        failed_ = true;
        return out;
    }
    for (std::size_t index : c.local_calls) {
        if (!c.function_begun[index]) {
            failed_ = true;
            return out;
        }
    }

    if (!c.switch_error_stubs.empty()) {
        const void* switch_error_fn = inputs_.switch_error != nullptr
                                          ? reinterpret_cast<const void*>(inputs_.switch_error)
                                          : reinterpret_cast<const void*>(&::switch_error);
        const jit::Label stub_return = emitter_->new_label();
        for (const LiveGeneratorContext::SwitchErrorStub& stub : c.switch_error_stubs) {
            emitter_->bind(stub.label);
            emitter_->mov(R0, Opnd::i(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(stub.function_name))));
            emitter_->mov32(R1, Opnd::i(stub.jr_vram));
            emitter_->mov32(R2, Opnd::i(stub.table_vram));
            emitter_->icall(switch_error_fn);
            emitter_->jump(stub_return);
        }
        emitter_->bind(stub_return);
        emitter_->return_void();
    }

    ExecutableCode code = emitter_->generate();
    if (!code) {
        // Covers an emission error as well as executable memory that could not be had.
        failed_ = true;
        return out;
    }
    std::uint8_t* base = code.base();
    out.functions.assign(c.function_labels.size(), nullptr);
    for (std::size_t i = 0; i < c.function_labels.size(); ++i) {
        if (c.function_begun[i]) {
            out.functions[i] = reinterpret_cast<NativeFunction>(base + emitter_->label_offset(c.function_labels[i]));
        }
    }
    for (const LiveGeneratorContext::ReferenceCall& call : c.reference_calls) {
        out.reference_symbol_jumps.push_back(ReferenceSymbolJump{call.reference, call.slot});
    }
    out.import_symbol_jumps = std::move(c.import_calls);
    for (LiveGeneratorContext::ResolvedTable& table : c.resolved_tables) {
        for (std::size_t k = 0; k < table.labels.size(); ++k) {
            table.table[k] = reinterpret_cast<std::uint64_t>(base + emitter_->label_offset(table.labels[k]));
        }
        out.jump_tables.push_back(std::move(table.table));
    }
    out.code_size = code.size();
    out.code = std::move(code);
    out.strings = std::move(c.strings);
    out.call_slots = std::move(c.call_slots);
    failed_ = false;
    out.good = true;
    return out;
}

// --- Translation entry -----------------------------------------------------------------------

void init_live_generator() {
    reset_decoder_options();
    init_instruction_tables();
}

bool translate_function_live(LiveGenerator& generator, const CodeContext& context, std::size_t function_index,
                             std::ostream& output_file, StaticFunctionLists static_funcs_out,
                             bool tag_reference_relocs) {
    if (function_index >= context.functions.size()) {
        return false;
    }
    static_funcs_out.resize(context.sections.size());
    return translate_function(generator, context, function_index, output_file, static_funcs_out, tag_reference_relocs);
}

} // namespace N64Quorix
