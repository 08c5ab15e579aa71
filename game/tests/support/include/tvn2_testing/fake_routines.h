// Recording fakes for guest routines that translated code calls through the function lookup
// (routines other work translates later). A fake records each call's a0-a3 and its first two
// stack words, runs the effect a test gave it, and answers v0. Test sources only, one game thread
// at a time.
#pragma once

#include "tvn2/guest_abi.h"

#include "guestos/guest_context.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

namespace tvn2_testing {

struct RecordedCall {
    std::uint32_t vram = 0;
    std::array<std::uint32_t, 4> args{};  // a0-a3
    std::array<std::uint32_t, 2> stack{}; // sp+16, sp+20 (whatever the caller left there)
    // Compares the vram and a0-a3 only.
    bool operator==(const RecordedCall& o) const { return vram == o.vram && args == o.args; }
};

class FakeRoutines {
public:
    // What a fake does besides recording; its result is the answer in v0.
    using Effect = std::function<std::uint32_t(std::uint8_t* rdram, GuestContext* ctx)>;

    static FakeRoutines& instance();

    // Forgets calls, answers and effects (installed fakes stay in the function map).
    void reset();

    // Puts the fake for `Vram` into the function map.
    template <std::uint32_t Vram> void install() { install_at(Vram, &fake<Vram>); }

    // v0 of every later call to `vram` (0 unless set); an effect takes precedence.
    void answer(std::uint32_t vram, std::uint32_t v0) { answers_[vram] = v0; }
    void on_call(std::uint32_t vram, Effect effect) { effects_[vram] = std::move(effect); }

    const std::vector<RecordedCall>& calls() const { return calls_; }
    // The calls to `vram` alone, in order.
    std::vector<RecordedCall> calls_to(std::uint32_t vram) const;
    // The vram of every call, in order.
    std::vector<std::uint32_t> order() const;
    void clear_calls() { calls_.clear(); }

    void handle(std::uint32_t vram, std::uint8_t* rdram, GuestContext* ctx);

private:
    template <std::uint32_t Vram> static void fake(std::uint8_t* rdram, GuestContext* ctx) {
        instance().handle(Vram, rdram, ctx);
    }
    static void install_at(std::uint32_t vram, NativeFunction fn);

    std::vector<RecordedCall> calls_;
    std::map<std::uint32_t, std::uint32_t> answers_;
    std::map<std::uint32_t, Effect> effects_;
};

// A call for comparisons: unnamed arguments are 0.
RecordedCall recorded(std::uint32_t vram, tvn2::ArgWord a0 = 0u, tvn2::ArgWord a1 = 0u, tvn2::ArgWord a2 = 0u,
                      tvn2::ArgWord a3 = 0u);

// Prints a call as "0x80023918(2, 0x7FFF, 0, 0)" in test failures.
void PrintTo(const RecordedCall& c, std::ostream* os);

} // namespace tvn2_testing
