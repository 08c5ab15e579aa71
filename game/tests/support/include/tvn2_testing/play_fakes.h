// Table-driven fakes of the routines the 3D play overlay reaches through the function lookup
// before their own work lands: the match flow's and the computer opponents' routines, the
// engine's animation services and the actor translation. One table lists every fake with its
// name and its contract: what the routine does to guest memory and what it answers, as far as
// its callers rely on it. A test may script the answers of a fake (a queue of v0 or f0 values
// that replaces the contract's answer, call by call) and reads the call log. Test sources only;
// one game thread at a time. Later work replaces the fakes one by one with the real routines by
// dropping their rows.
#pragma once

#include "tvn2_testing/fake_routines.h"

#include "guestos/guest_context.h"

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <vector>

namespace tvn2_testing {

// A fake's contract: applies the routine's effects and sets its results (v0 through the return
// value; f0 or other registers in `ctx`).
using PlayContract = std::uint32_t (*)(std::uint8_t* rdram, GuestContext* ctx);

struct PlayFake {
    std::uint32_t vram;
    const char* name;
    NativeFunction entry;  // what the function map holds
    PlayContract contract; // null: no effect, answer 0 unless scripted
};

// Every fake, in ascending vram.
std::span<const PlayFake> play_fake_table();

class PlayFakes {
public:
    static PlayFakes& instance();

    // Puts every fake of the table into the function map (after the sections are mapped) and
    // forgets calls and scripts.
    void install_all();
    void reset();

    // The next calls of `vram` answer these v0 values (then the contract's answer again).
    void script(std::uint32_t vram, std::initializer_list<std::uint32_t> v0s);
    // The next calls of `vram` answer these f0 values.
    void script_f0(std::uint32_t vram, std::initializer_list<float> f0s);

    const std::vector<RecordedCall>& calls() const { return calls_; }
    std::vector<RecordedCall> calls_to(std::uint32_t vram) const;
    void clear_calls() { calls_.clear(); }

    void handle(std::uint32_t vram, std::uint8_t* rdram, GuestContext* ctx);

private:
    std::vector<RecordedCall> calls_;
    std::map<std::uint32_t, std::deque<std::uint32_t>> v0_scripts_;
    std::map<std::uint32_t, std::deque<float>> f0_scripts_;
};

} // namespace tvn2_testing
