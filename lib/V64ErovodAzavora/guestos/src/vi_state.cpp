// The VI state pair, the game-side VI setters and the register words of a state.
#include "vi_internal.h"

#include "events_internal.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"

#include <cstdio>

namespace guestos {
namespace {

// 320-pixel NTSC, 525 lines; the second field block repeats the first.
constexpr std::uint32_t default_mode_words[20] = {
    0x02000000, 0x0000311E, 0x00000140, 0x03E52239, 0x0000020D, 0x00000C15, 0x0C150C15,
    0x006C02EC, 0x00000200, 0x00000000, 0x00000280, 0x00000400, 0x002501FF, 0x000E0204,
    0x00000002, 0x00000280, 0x00000400, 0x002501FF, 0x000E0204, 0x00000002,
};

// The entry at current_index is the one on display and the other collects the setters' changes.
// The VI tick flips the index and then copies the new current state over the other, so settings
// that were not changed carry on. Used under the events mutex.
ViState states[2];
int current_index = 0;
ViRegisters registers{};
int swap_calls = 0;
const std::uint8_t* vi_rdram = nullptr;

ViState& next_locked() {
    return states[current_index ^ 1];
}

// The offset is in bytes: 0x28 reads word 10. The state's mode must not be null.
std::uint32_t mode_word(const ViState& s, std::uint32_t offset) {
    return s.mode[offset / 4];
}

detail::CsvLog& swap_log() {
    static detail::CsvLog* log = new detail::CsvLog("jtn_swap_log.csv");
    return *log;
}

} // namespace

const std::uint32_t* default_vi_mode() {
    return default_mode_words;
}

void set_vi_event(std::uint32_t queue, std::uint32_t message, std::int32_t retrace_count) {
    {
        std::lock_guard lock(events_mutex());
        // Both states get the binding, so it holds at once and survives the next flip.
        for (ViState& s : states) {
            s.queue = queue;
            s.message = message;
            s.retrace_count = retrace_count;
        }
    }
    std::fprintf(stderr, "[jtn][osViSetEvent] mq=0x%X msg=0x%X retrace_count=%u\n", queue, message,
                 static_cast<std::uint32_t>(retrace_count));
}

void set_vi_mode(std::uint8_t* rdram, std::uint32_t mode_vram) {
    const std::int64_t addr = sign_extend_addr(mode_vram);
    if ((mode_vram & 3) != 0 || !guest_range_ok(addr, vi_mode_record_size)) {
        std::fprintf(stderr, "[jtn][vi] ignoring VI mode record outside guest memory at 0x%08X\n", mode_vram);
        return;
    }
    std::lock_guard lock(events_mutex());
    ViState& next = next_locked();
    // The mode is a pointer into guest memory, so later guest writes to the record are still seen,
    // while the control word is copied now. Setting a mode thus drops special features chosen
    // earlier for this state.
    next.mode = reinterpret_cast<const std::uint32_t*>(rdram + host_offset(addr));
    next.control = mode_word(next, 0x04);
}

// The bits come in set and clear pairs, tested in order, so the clearing bit wins when both are
// given: 0x03 leaves 0x08 cleared. Other bits of the control word stay as they are.
void set_vi_special_features(std::uint32_t bits) {
    std::lock_guard lock(events_mutex());
    std::uint32_t& c = next_locked().control;
    if (bits & 0x01)
        c |= 0x08;
    if (bits & 0x02)
        c &= ~0x08u;
    if (bits & 0x04)
        c |= 0x04;
    if (bits & 0x08)
        c &= ~0x04u;
    if (bits & 0x10)
        c |= 0x10;
    if (bits & 0x20)
        c &= ~0x10u;
    // With control 0x311E, 0x40 clears 0x300 and sets 0x10000, giving 0x1301E. A later 0x80 takes
    // the 0x300 bits back from the mode record and gives 0x311E again; without a mode they stay as
    // they were.
    if (bits & 0x40) {
        c = (c & ~0x10300u) | 0x10000u;
    }
    if (bits & 0x80) {
        c &= ~0x10000u;
        if (next_locked().mode != nullptr) {
            c = (c & ~0x300u) | (mode_word(next_locked(), 0x04) & 0x300u);
        }
    }
}

void set_vi_black(std::uint8_t black) {
    std::lock_guard lock(events_mutex());
    std::uint32_t& f = next_locked().flags;
    f = black != 0 ? (f | vi_flag_black) : (f & ~vi_flag_black);
}

void set_next_framebuffer(std::uint32_t framebuffer) {
    std::lock_guard lock(events_mutex());
    note_buffer_swap();
    if (++swap_calls <= 30) {
        std::fprintf(stderr, "[jtn][viswap#%d] fb=0x%08X\n", swap_calls, framebuffer);
    }
    if (detail::present_lum_enabled()) {
        swap_log().line("%.1f,0x%X\n", detail::now_ms(), framebuffer);
    }
    // Takes effect at the next VI tick that latches the state. Two swaps before that tick leave
    // only the second.
    next_locked().framebuffer = framebuffer;
}

std::uint32_t get_current_framebuffer() {
    std::lock_guard lock(events_mutex()); // the VI tick swaps the states under this lock
    return states[current_index].framebuffer;
}

std::uint32_t get_next_framebuffer() {
    std::lock_guard lock(events_mutex());
    return states[current_index ^ 1].framebuffer;
}

// The state is copied under the lock, but the copy's mode still points at the shared record.
ViState current_vi_state() {
    std::lock_guard lock(events_mutex());
    return states[current_index];
}

ViState next_vi_state() {
    std::lock_guard lock(events_mutex());
    return next_locked();
}

ViRegisters current_vi_registers() {
    std::lock_guard lock(events_mutex());
    return registers;
}

void reset_vi_state() {
    std::lock_guard lock(events_mutex());
    // Both modes become null, so ticks skip the state update until a mode is set again.
    states[0] = states[1] = ViState{};
    current_index = 0;
    registers = {};
    swap_calls = 0;
    detail::reset_vi_trace_flags();
}

void set_vi_rdram(std::uint8_t* rdram) {
    vi_rdram = rdram;
}

// Needs a state with a mode; the VI tick checks this first. From word 10 on, only the first field
// block is used. With the default mode, framebuffer 0x80200000 gives an origin of 0x200000 + 0x280
// = 0x200280.
ViRegisters compute_vi_registers(const ViState& s) {
    ViRegisters r{};
    r[0] = s.control;
    r[1] = to_physical_address(s.framebuffer) + mode_word(s, 0x28);
    r[2] = mode_word(s, 0x08);
    r[3] = mode_word(s, 0x38);
    r[4] = 0;
    r[5] = mode_word(s, 0x0C);
    r[6] = mode_word(s, 0x10);
    r[7] = mode_word(s, 0x14);
    r[8] = mode_word(s, 0x18);
    // Black zeroes this word alone; the origin still follows the framebuffer, and scan_statistics
    // counts the tick as blank.
    r[9] = (s.flags & vi_flag_black) != 0 ? 0 : mode_word(s, 0x1C);
    r[10] = mode_word(s, 0x30);
    r[11] = mode_word(s, 0x34);
    r[12] = mode_word(s, 0x20);
    r[13] = mode_word(s, 0x2C);
    return r;
}

namespace detail {

ViState& vi_state_slot(int index) {
    return states[index];
}
int& vi_current_index() {
    return current_index;
}
ViRegisters& vi_registers() {
    return registers;
}
const std::uint8_t* vi_trace_rdram() {
    return vi_rdram;
}

} // namespace detail
} // namespace guestos
