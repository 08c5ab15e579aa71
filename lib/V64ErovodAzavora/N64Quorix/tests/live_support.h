// Shared set-up of the live-generator tests: runtime entry points that record what generated
// code asked for, and translation of a whole context.
#pragma once

#include "mips_asm.h"
#include "n64quorix/live_generator.h"

#include "quorix_testing/guest_memory_fixture.h"

#include <sstream>

namespace live_test {

struct Recorder {
    static inline std::vector<std::uint32_t> events;
    static inline std::vector<std::uint64_t> hooks;
    static inline std::vector<std::uint32_t> lookups;
    static inline NativeFunction lookup_result = nullptr;
    static void reset() {
        events.clear();
        hooks.clear();
        lookups.clear();
        lookup_result = nullptr;
    }
};

inline void trigger_event(std::uint8_t*, GuestContext* ctx, std::uint32_t index) {
    Recorder::events.push_back(index);
    ctx->r2 = 1000 + index;
}
inline void run_hook(std::uint8_t*, GuestContext*, std::uint64_t slot) {
    Recorder::hooks.push_back(slot);
}
inline NativeFunction get_function(std::uint32_t vram) {
    Recorder::lookups.push_back(vram);
    return Recorder::lookup_result;
}

inline N64Quorix::LiveGeneratorInputs default_inputs() {
    static std::int32_t local_addresses[4] = {static_cast<std::int32_t>(0x80400000u), 0, 0, 0};
    static std::int32_t reference_addresses[8] = {};
    N64Quorix::LiveGeneratorInputs in;
    in.trigger_event = &trigger_event;
    in.run_hook = &run_hook;
    in.get_function = &get_function;
    in.idle_routine = [](std::uint8_t*) {};
    in.local_section_addresses = local_addresses;
    in.reference_section_addresses = reference_addresses;
    return in;
}

struct Translated {
    bool all_translated = true;
    N64Quorix::LiveGeneratorOutput output;
};

inline Translated translate(const N64Quorix::CodeContext& ctx, const N64Quorix::LiveGeneratorInputs& inputs) {
    Translated t;
    N64Quorix::LiveGenerator gen(ctx.functions.size(), inputs);
    for (std::size_t k = 0; k < ctx.functions.size(); ++k) {
        std::ostringstream text;
        if (!N64Quorix::translate_function_live(gen, ctx, k, text, N64Quorix::StaticFunctionLists(ctx.sections.size()),
                                                true)) {
            t.all_translated = false;
            break;
        }
    }
    t.output = gen.finish();
    return t;
}

} // namespace live_test
