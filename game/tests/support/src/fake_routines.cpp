/*
 * Records calls that guest code makes to replaced routines and answers them as the test asked. A
 * call reaching handle is logged with its register and stack arguments, then v0 comes from an
 * effect, a fixed answer or zero. The log, answers and effects live in one shared instance, so a
 * test must reset it to be free of what earlier ones left; functions already registered stay
 * registered.
 */
#include "tvn2_testing/fake_routines.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <cstdio>

namespace tvn2_testing {

FakeRoutines& FakeRoutines::instance() {
    static FakeRoutines routines;
    return routines;
}

void FakeRoutines::reset() {
    calls_.clear();
    answers_.clear();
    effects_.clear();
}

void FakeRoutines::install_at(std::uint32_t vram, NativeFunction fn) {
    quorix::add_loaded_function(vram, fn);
}

std::vector<RecordedCall> FakeRoutines::calls_to(std::uint32_t vram) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls_) {
        if (c.vram == vram) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::uint32_t> FakeRoutines::order() const {
    std::vector<std::uint32_t> out;
    for (const RecordedCall& c : calls_) {
        out.push_back(c.vram);
    }
    return out;
}

void FakeRoutines::handle(std::uint32_t vram, std::uint8_t* rdram, GuestContext* ctx) {
    RecordedCall c;
    c.vram = vram;
    for (int i = 0; i < 4; ++i) {
        c.args[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(ctx->r[4 + i]);
    }
    const std::uint32_t sp = static_cast<std::uint32_t>(ctx->r29);
    // Under the MIPS o32 convention the fifth and sixth arguments lie at sp + 16 and sp + 20,
    // above the home space of a0 to a3. An unreadable stack address records zero instead of
    // failing.
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::int64_t at = guestos::sign_extend_addr(sp + 16 + 4 * i);
        c.stack[i] = guestos::guest_range_ok(at, 4) ? guestos::load_u32(rdram, at) : 0;
    }
    // The call is logged before its effect runs, so calls made from inside the effect come later
    // in the order.
    calls_.push_back(c);
    std::uint32_t v0 = 0;
    // An effect takes precedence over an answer for the same address; with neither, v0 is 0.
    if (const auto e = effects_.find(vram); e != effects_.end()) {
        v0 = e->second(rdram, ctx);
    } else if (const auto a = answers_.find(vram); a != answers_.end()) {
        v0 = a->second;
    }
    set_result32(ctx, v0);
}

RecordedCall recorded(std::uint32_t vram, tvn2::ArgWord a0, tvn2::ArgWord a1, tvn2::ArgWord a2, tvn2::ArgWord a3) {
    return {vram, {a0.value, a1.value, a2.value, a3.value}, {}};
}

void PrintTo(const RecordedCall& c, std::ostream* os) {
    char text[96];
    std::snprintf(text, sizeof text, "0x%08X(0x%X, 0x%X, 0x%X, 0x%X)", c.vram, c.args[0], c.args[1], c.args[2],
                  c.args[3]);
    *os << text;
}

} // namespace tvn2_testing
