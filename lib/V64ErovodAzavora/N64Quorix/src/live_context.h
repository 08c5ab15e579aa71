// The live generator's working state and the runtime routines its code calls.
#pragma once

#include "emitter.h"
#include "n64quorix/live_generator.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace N64Quorix {

struct LiveGeneratorContext {
    struct ResolvedTable {
        std::vector<jit::Label> labels;
        std::unique_ptr<std::uint64_t[]> table;
    };
    struct PendingTable {
        std::vector<std::string> names;
        std::unique_ptr<std::uint64_t[]> table;
    };
    struct SwitchErrorStub {
        std::uint32_t jr_vram;
        std::uint32_t table_vram;
        jit::Label label;
        const char* function_name;
    };
    struct ReferenceCall {
        ReferenceSymbol reference;
        std::uint64_t* slot;
    };

    std::string function_name;
    const char* function_name_copy = nullptr;
    bool in_function = false;
    std::unordered_map<std::string, jit::Label> labels;
    std::unordered_map<std::string, jit::Label> pending_gotos;
    std::vector<jit::Label> function_labels;
    std::vector<bool> function_begun;
    std::vector<std::size_t> local_calls;
    std::vector<PendingTable> pending_jump_tables;
    std::vector<ResolvedTable> resolved_tables;
    std::vector<ReferenceCall> reference_calls;
    std::unordered_multimap<std::size_t, std::uint64_t*> import_calls;
    std::vector<SwitchErrorStub> switch_error_stubs;
    bool branch_open = false;
    jit::Label open_branch;
    std::vector<std::unique_ptr<char[]>> strings;
    std::unique_ptr<std::deque<std::uint64_t>> call_slots = std::make_unique<std::deque<std::uint64_t>>();
};

namespace runtime {

// Targets of call sites the mod system has not patched: report and end the program.
void unpatched_call(std::uint8_t* rdram, GuestContext* ctx);
// The syscall handler used when none is supplied: reports and ends the program.
void unhandled_syscall(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t vram);
// Reached when control runs past the last instruction of a mod function.
void function_end_reached(const char* function_name);
// The status read through guestos, as a 32-bit word.
std::uint32_t status_read(GuestContext* ctx);

// Float-to-integer conversions called from generated code.
std::int32_t cvt_w_s(float v);
std::int32_t cvt_w_d(double v);
std::int64_t cvt_l_s(float v);
std::int64_t cvt_l_d(double v);
std::int32_t round_w_s(float v);
std::int32_t round_w_d(double v);
std::int32_t ceil_w_s(float v);
std::int32_t ceil_w_d(double v);
std::int32_t floor_w_s(float v);
std::int32_t floor_w_d(double v);

} // namespace runtime
} // namespace N64Quorix
