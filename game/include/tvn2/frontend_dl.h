// The display-list cursor of the front-end drawers (sections 2, 3 and 4): a routine gets in a0 the
// guest address of a word that holds where the next command goes, appends 8-byte commands there
// and stores the advanced address back. A routine that gives up before appending stores nothing.
#pragma once

#include "tvn2/guest_abi.h"

#include <cstdint>

namespace tvn2::frontend {

class DlCursor {
public:
    // Reads the cursor word once.
    DlCursor(std::uint8_t* rdram, std::uint32_t cursor_word)
        : rdram_(rdram), word_(cursor_word), at_(lw(rdram, cursor_word)) {}

    // Appends one command (word 0 holds the opcode in its top byte).
    void append(std::uint32_t w0, std::uint32_t w1) {
        sw(rdram_, at_, w0);
        sw(rdram_, at_ + 4u, w1);
        at_ += 8u;
    }
    // G_DL with push: a call of the list at `address`, which returns.
    void call_list(std::uint32_t address) { append(0xDE000000u, address); }
    void pipe_sync() { append(0xE7000000u, 0); }
    void tile_sync() { append(0xE8000000u, 0); }
    void load_sync() { append(0xE6000000u, 0); }

    // Stores the copy back through the cursor word.
    void store() const { sw(rdram_, word_, at_); }

    // Runs a routine that takes the same cursor word: the copy is stored before and read again
    // after, so the routine's commands follow ours.
    template <typename Fn> void nested(Fn&& fn) {
        store();
        fn(word_);
        at_ = lw(rdram_, word_);
    }

    std::uint32_t word() const { return word_; }
    std::uint32_t at() const { return at_; }

private:
    std::uint8_t* rdram_;
    std::uint32_t word_;
    std::uint32_t at_;
};

// Physical form of a KSEG0 texture or palette address.
inline constexpr std::uint32_t physical(std::uint32_t address) {
    return address - 0x80000000u;
}

} // namespace tvn2::frontend
