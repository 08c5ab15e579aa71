// The live-translated code handle.
#include "quorix/mods/live_code_handle.h"

#include "guestos/os_thread_routines.h"
#include "quorix/mods/mod_hooks.h"
#include "quorix/sections.h"

#include "n64quorix/code_context.h"

#include <sstream>

namespace quorix::mods {
namespace {

// A jump or branch to itself in translated code parks the calling game thread for good.
[[noreturn]] void idle_forever(std::uint8_t* rdram) {
    // The routine receives only the memory pointer, while the idle loop also wants a guest
    // context, so a fresh one is set up on this stack. It stays valid because the loop never
    // returns.
    GuestContext ctx;
    init_guest_context(&ctx);
    idle_loop_shim(rdram, &ctx);
}

} // namespace

// Translates every function of the context right here. Failure is not thrown but recorded in
// is_good_, so callers must check that before using the handle.
LiveQuorixilerCodeHandle::LiveQuorixilerCodeHandle(const N64Quorix::CodeContext& context,
                                                   const ModCodeHandleInputs& inputs, const HookSlotMap& entry_hooks,
                                                   const HookSlotMap& return_hooks,
                                                   std::vector<std::uint64_t> section_address_indices,
                                                   bool use_runtime_section_addresses)
    : base_event_index_(inputs.base_event_index) {
    // The handle owns a section address table only in this case. Otherwise the pointer stays null,
    // which set_local_section_address takes as the sign to do nothing.
    if (!use_runtime_section_addresses) {
        num_local_sections_ = context.sections.size();
        // At least one element is allocated, even for a context without sections. The array starts
        // zeroed, so a section reads as address 0 until set_local_section_address fills it in.
        local_section_addresses_ = std::make_unique<std::int32_t[]>(num_local_sections_ == 0 ? 1 : num_local_sections_);
    }
    N64Quorix::LiveGeneratorInputs in;
    in.base_event_index = inputs.base_event_index;
    in.cop0_status_write = inputs.cop0_status_write;
    in.cop0_status_read = inputs.cop0_status_read;
    in.switch_error = inputs.switch_error;
    in.do_break = inputs.do_break;
    in.get_function = inputs.get_function;
    in.syscall_handler = nullptr; // a system call in mod code reports itself and ends the program
    in.idle_routine = &idle_forever;
    in.trigger_event = inputs.quorix_trigger_event;
    in.reference_section_addresses = inputs.section_addresses;
    // Addresses set later are written into this same array, so it must not be reallocated once the
    // generator has been given the pointer.
    in.local_section_addresses =
        use_runtime_section_addresses ? inputs.section_addresses : local_section_addresses_.get();
    in.run_hook = &::run_hook;
    in.entry_func_hooks = entry_hooks;
    in.return_func_hooks = return_hooks;
    in.original_section_indices = std::move(section_address_indices);

    N64Quorix::LiveGenerator generator(context.functions.size(), in);
    bool all_translated = true;
    for (std::size_t i = 0; i < context.functions.size(); ++i) {
        std::ostringstream discarded;
        // Static functions found inside a section go to lists that are then dropped: calls to
        // them go through the run-time lookup like any other unknown target.
        if (!N64Quorix::translate_function_live(generator, context, i, discarded,
                                                N64Quorix::StaticFunctionLists(context.sections.size()), true)) {
            // One failed function spoils the whole handle, so the rest are not attempted. finish()
            // is still called, and is_good_ stays false whatever it returns.
            all_translated = false;
            break;
        }
    }
    output_ = generator.finish();
    is_good_ = all_translated && output_.good;
}

// Handles given out by get_function_handle come from output_, so they must no longer be in use at
// this point.
LiveQuorixilerCodeHandle::~LiveQuorixilerCodeHandle() {
    local_section_addresses_.reset();
    output_ = N64Quorix::LiveGeneratorOutput();
}

// The target is not needed during translation: the jumps for this import are filled in afterwards,
// in the finished output.
void LiveQuorixilerCodeHandle::set_imported_function(std::size_t import_index, FunctionRef function) {
    output_.populate_import_symbol_jumps(import_index, reinterpret_cast<const void*>(native_function(function)));
}

// Works from the references recorded in output_, so the context is not needed. It stops at the
// first one without a native function. Jumps before it are already set, so after an error the
// handle is only partly linked.
CodeModLoadError LiveQuorixilerCodeHandle::resolve_reference_symbols(const N64Quorix::CodeContext&,
                                                                     std::string& error_param) {
    for (std::size_t i = 0; i < output_.num_reference_symbol_jumps(); ++i) {
        const N64Quorix::ReferenceSymbol reference = output_.get_reference_symbol(i);
        const NativeFunction target =
            quorix::get_function_by_section_offset(reference.section_index, reference.section_offset);
        if (target == nullptr) {
            error_param = reference_symbol_error(reference.section_index, reference.section_offset);
            return CodeModLoadError::ReferenceSymbolNotFound;
        }
        output_.set_reference_symbol_jump(i, reinterpret_cast<const void*>(target));
    }
    return CodeModLoadError::Good;
}

void LiveQuorixilerCodeHandle::set_local_section_address(std::size_t section_index, std::int32_t address) {
    // Ignored when the run-time section addresses are in use, since there is no local table then,
    // and for an index past its end.
    if (local_section_addresses_ && section_index < num_local_sections_) {
        local_section_addresses_[section_index] = address;
    }
}

// An index past the end gives a null handle, which callers must check for.
FunctionRef LiveQuorixilerCodeHandle::get_function_handle(std::size_t function_index) {
    return function_index < output_.functions.size() ? output_.functions[function_index] : nullptr;
}

} // namespace quorix::mods
