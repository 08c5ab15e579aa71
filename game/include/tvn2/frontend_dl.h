// The display-list cursor of the front-end drawers (sections 2, 3 and 4): a routine gets in a0 the
// guest address of a word that holds where the next command goes, appends 8-byte commands there
// and stores the advanced address back. A routine that gives up before appending stores nothing.
// A caller that owns a display-list area may set a DlLimit over it: cursors inside the area then
// append only commands that end by the limit's end, so a drawer can never write past it.
#pragma once

#include "tvn2/guest_abi.h"

#include <cstdint>

namespace tvn2::frontend {

// The bound of appends into [start, region_end]: a command that would end past `end` (at most
// region_end) is not written and sets `refused`; an end-of-list command may still use the room up
// to region_end, so a list cut short is still terminated. Cursors outside the region are not
// bounded.
struct DlLimit {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t region_end = 0;
    bool refused = false;
};

// The limit in force on this thread (game code runs on its game thread), or none.
inline thread_local DlLimit* active_dl_limit = nullptr;

// Sets a limit for the scope and restores the one before on exit.
class DlLimitScope {
public:
    DlLimitScope(std::uint32_t start, std::uint32_t end, std::uint32_t region_end)
        : limit_{start, end < region_end ? end : region_end, region_end, false}, previous_(active_dl_limit) {
        active_dl_limit = &limit_;
    }
    ~DlLimitScope() { active_dl_limit = previous_; }
    DlLimitScope(const DlLimitScope&) = delete;
    DlLimitScope& operator=(const DlLimitScope&) = delete;

    // True when an append was refused inside the scope.
    bool refused() const { return limit_.refused; }

private:
    DlLimit limit_;
    DlLimit* previous_;
};

// Bytes that may still be appended at `at` under the active limit (up to its region's end for an
// end-of-list command); 0xFFFFFFFF when none applies.
inline std::uint32_t dl_limit_room(std::uint32_t at, bool end_of_list = false) {
    const DlLimit* l = active_dl_limit;
    if (l == nullptr || at < l->start || at > l->region_end) {
        return 0xFFFFFFFFu;
    }
    const std::uint32_t end = end_of_list ? l->region_end : l->end;
    return at >= end ? 0u : end - at;
}

class DlCursor {
public:
    // Reads the cursor word once.
    DlCursor(std::uint8_t* rdram, std::uint32_t cursor_word)
        : rdram_(rdram), word_(cursor_word), at_(lw(rdram, cursor_word)) {}

    // Appends one command (word 0 holds the opcode in its top byte); a command that the active
    // limit does not leave room for is dropped.
    void append(std::uint32_t w0, std::uint32_t w1) {
        if (dl_limit_room(at_, (w0 >> 24) == 0xDFu) < 8u) {
            active_dl_limit->refused = true;
            return;
        }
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

    // Goes on from `at`, where commands appended through another cursor word end (the copy of a
    // part that is kept only when it was drawn whole).
    void resume_at(std::uint32_t at) { at_ = at; }

    std::uint32_t word() const { return word_; }
    std::uint32_t at() const { return at_; }

private:
    std::uint8_t* rdram_;
    std::uint32_t word_;
    std::uint32_t at_;
};

// The two triangles of the quad over vertices 0-3 (G_TRI2), as the drawers append them.
inline constexpr std::uint32_t quad_w0 = 0x07000206u, quad_w1 = 0x00000604u;

// Physical form of a KSEG0 texture or palette address.
inline constexpr std::uint32_t physical(std::uint32_t address) {
    return address - 0x80000000u;
}

} // namespace tvn2::frontend
