// Table-driven fakes for guest routines that translated code reaches through the function
// lookup before their own translation lands. A table lists each fake once: its vram, a name,
// the entry put into the function map, and its contract (what the routine does to guest memory
// and what it answers, as far as its callers rely on it). Tests script answers (a queue of v0 or
// f0 values that replace the contract's answer call by call) and read one call log. Each
// subject keeps its table in a file of its own (play_fakes.h for the 3D play overlay); a row
// goes when the real routine lands. Test sources only; one game thread at a time.
#pragma once

#include "tvn2_testing/fake_routines.h"

#include "guestos/guest_context.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace tvn2_testing {

// A fake's contract: applies the routine's effects and sets its results (v0 through the return
// value; f0 or other registers in `ctx`).
using FakeContract = std::uint32_t (*)(std::uint8_t* rdram, GuestContext* ctx);

struct FakeRow {
    std::uint32_t vram;
    const char* name;
    NativeFunction entry;  // what the function map holds (table_fake_entry<vram>)
    FakeContract contract; // null: no effect, v0 = 0 unless scripted
};

class TableFakes {
public:
    static TableFakes& instance();

    // Puts every row's entry into the function map (after the sections are mapped) and keeps
    // its contract; calls and scripts are forgotten.
    void install(std::span<const FakeRow> rows);
    // Forgets calls and scripts; installed fakes stay.
    void reset();

    // The next calls of `vram` answer these v0 values, then the contract's answer again.
    void script(std::uint32_t vram, std::initializer_list<std::uint32_t> v0s);
    // The next calls of `vram` answer these f0 values.
    void script_f0(std::uint32_t vram, std::initializer_list<float> f0s);

    // Inside a contract: the scripted v0 of the call being handled, if any (it is the call's v0).
    std::optional<std::uint32_t> pending_v0() const { return pending_v0_; }

    const std::vector<RecordedCall>& calls() const { return calls_; }
    std::vector<RecordedCall> calls_to(std::uint32_t vram) const;
    void clear_calls() { calls_.clear(); }

    void handle(std::uint32_t vram, std::uint8_t* rdram, GuestContext* ctx);

private:
    std::map<std::uint32_t, FakeContract> contracts_;
    std::vector<RecordedCall> calls_;
    std::map<std::uint32_t, std::deque<std::uint32_t>> v0_scripts_;
    std::map<std::uint32_t, std::deque<float>> f0_scripts_;
    std::optional<std::uint32_t> pending_v0_;
};

template <std::uint32_t Vram> void table_fake_entry(std::uint8_t* rdram, GuestContext* ctx) {
    TableFakes::instance().handle(Vram, rdram, ctx);
}

} // namespace tvn2_testing

// One row of a fake table.
#define TVN2_FAKE_ROW(vram, name, contract)                                                                            \
    ::tvn2_testing::FakeRow {                                                                                          \
        vram, name, &::tvn2_testing::table_fake_entry<vram>, contract                                                  \
    }
