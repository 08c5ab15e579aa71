// Sub-overlay B: the unlock condition scripts. Each of the 63 unlock flags has a byte script in
// the UnlockScriptTable that tests the mode, the progression's stage and results, the opponent
// slots, the participants against lists of characters, pairs and groups, and the saved counters.
// The interpreter holds the participant words W0-W4 and the chosen stage value S of one
// evaluation (both 0 until set) and writes guest memory only inside its own stack frame.
//
// Scripts are game data a patch can change: a byte that lies outside readable guest memory reads
// as 0 (the end of the script or list), and the character property walk over the set-up entries
// stops at the table's 50 entries and does not walk the table again from inside itself.
#include "../menu_internal.h"
#include "menu_progression_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_results.h"
#include "tvn2/play/match_words.h"

#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint8_t escape = 0xFFu;
constexpr std::uint32_t property_field = 2u;
constexpr std::uint32_t counted_indexes = 98u;

enum class Item { pair, single, group, skipped };

// The item kind that a list's kind byte names (opcodes 9-12 and 22-25 are their own kind bytes).
Item item_of(std::uint8_t kind) {
    switch (static_cast<std::int32_t>(kind) - 9) {
    case 0:
    case 2:
    case 14:
    case 16: return Item::pair;
    case 1:
    case 13: return Item::single;
    case 3:
    case 15: return Item::group;
    default: return Item::skipped;
    }
}

// The entries the property walk covers: the member count, doubled for pairs, at most the 50.
std::int32_t property_entries(const std::uint8_t* rdram) {
    std::int32_t n = lh(rdram, tvn2::frontend::shell::member_count);
    if ((lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) != 0) {
        n *= 2;
    }
    return n < s32(setup_entry_count) ? n : s32(setup_entry_count);
}

// The property walk: 0 at the first entry whose character has the property, else -1.
std::uint32_t entries_without_property(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = property_entries(rdram);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t code = lh(rdram, setup_entry(i) + entry::id);
        if (code >= 0 && call(rdram, ctx, func_8000A014, u32(code), property_field) != 0) {
            return 0;
        }
    }
    return 0xFFFFFFFFu;
}

class Script {
public:
    Script(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t occasion, std::uint32_t scratch)
        : rdram_(rdram), ctx_(ctx), occasion_(occasion), scratch_(scratch) {}

    // Runs the script at p: -1 when it ran to its end, 1 when a terminating operation succeeded,
    // 0 when a test failed or an opcode is not one of 1-26.
    std::uint32_t run(std::uint32_t p) {
        fill_participants();
        for (std::uint8_t op = byte(p); op != 0; op = byte(p)) {
            std::uint32_t result = 0;
            switch (step(op, p, result)) {
            case Flow::next: break;
            case Flow::fail: return 0;
            case Flow::done: return result;
            }
        }
        return 0xFFFFFFFFu;
    }

private:
    enum class Flow { next, fail, done };

    std::uint8_t byte(std::uint32_t a) const { return readable(a, 1) ? lbu(rdram_, a) : std::uint8_t{0}; }
    std::uint32_t index_of(std::uint32_t code) { return index_of_code(rdram_, ctx_, code); }

    void fill_participants() {
        const bool four = (lhu(rdram_, tvn2::frontend::shell::mode_half) & pair_mode) != 0;
        w_[0] = s32(index_of(lw(rdram_, play::slot_codes)));
        w_[1] = s32(index_of(lw(rdram_, play::slot_codes + 4u)));
        w_[2] = four ? s32(index_of(lw(rdram_, play::slot_codes + 8u))) : 0;
        w_[3] = four ? s32(index_of(lw(rdram_, play::slot_codes + 12u))) : 0;
        w_[4] = 0;
    }

    // One walk of the list from `list` against slot k (and k + 1 for pairs): 1 at the first
    // matching item, 0 at the list's end.
    std::uint32_t walk(std::uint32_t list, std::uint32_t k, std::uint8_t kind) {
        std::uint32_t p = list;
        if (byte(p) == 0) {
            return 0;
        }
        for (;;) {
            if (byte(p) == escape) {
                kind = byte(p + 1u);
                p += 2u;
                if (byte(p) == 0) { // a list may not end on an escape pair: it ends there
                    return 0;
                }
            }
            const std::int32_t x = byte(p);
            bool match = false;
            switch (item_of(kind)) {
            case Item::pair: {
                const std::int32_t y = byte(p + 1u);
                match = (x == w_[k] && y == w_[k + 1u]) || (x == w_[k + 1u] && y == w_[k]);
                p += 2u;
                break;
            }
            case Item::single:
                match = x == w_[k];
                p += 1u;
                break;
            case Item::group: {
                const std::int32_t g = s32(call(rdram_, ctx_, func_80009A04, u32(w_[k])));
                match = w_[k] == 0 || g == x - 1;
                p += 1u;
                break;
            }
            case Item::skipped: p += 1u; break;
            }
            if (match) {
                return 1;
            }
            if (byte(p) == 0) {
                return 0;
            }
        }
    }

    // Walks from the slots in turn until one matches.
    template <std::size_t N>
    std::uint32_t walk_any(std::uint32_t list, std::uint8_t kind, const std::array<std::uint32_t, N>& slots) {
        for (const std::uint32_t k : slots) {
            if (walk(list, k, kind) != 0) {
                return 1;
            }
        }
        return 0;
    }

    Flow step(std::uint8_t op, std::uint32_t& p, std::uint32_t& result) {
        const std::uint8_t a = byte(p + 1u);
        const auto test = [&p](bool ok, std::uint32_t length) {
            p += length;
            return ok ? Flow::next : Flow::fail;
        };
        const auto done = [&result](std::uint32_t r) {
            result = r;
            return Flow::done;
        };
        switch (op) {
        case 1: {
            const std::uint32_t kind = call(rdram_, ctx_, func_8011BB50_s4);
            if (kind != a) {
                return Flow::fail;
            }
            if (kind == 1) {
                w_[0] = s32(index_of(lhu(rdram_, pg::character)));
                w_[1] = s32(index_of(lhu(rdram_, pg::partner)));
            }
            return test(true, 2);
        }
        case 2: return test((a & lhu(rdram_, tvn2::frontend::shell::mode_half)) != 0, 2);
        case 3: {
            if (occasion_ != a && !(occasion_ == 2 && a == 1)) {
                return Flow::fail;
            }
            stage_ = lbu(rdram_, occasion_ == 2 && a == 2 ? pg::previous_stage : pg::stage);
            return test(true, 2);
        }
        case 4: return test(stage_ == a, 2);
        case 5: return test(lbu(rdram_, pg::results + a) == pg::result_met, 2);
        case 6: {
            const auto c = static_cast<std::int8_t>(lbu(rdram_, pg::slot_row_index));
            const std::uint32_t row_flags = lbu(rdram_, tvn2::fesave::entry_records + pg::row::flags +
                                                            pg::row_bytes * static_cast<std::uint32_t>(c));
            return test((row_flags & 0x78u) == (a + 1u) * 16u && lbu(rdram_, pg::opponents + a) == w_[0], 2);
        }
        case 7:
            return test(lbu(rdram_, pg::opponents) == w_[0] && lbu(rdram_, pg::opponents + 1u) == w_[0] &&
                            lbu(rdram_, pg::opponents + 2u) == w_[0],
                        1);
        case 8: return test(s32(lw(rdram_, frontend::shell::user_record_index)) >= 0, 1);
        case 9: return done(walk_any(p + 1u, op, std::array<std::uint32_t, 2>{0, 2}));
        case 10: return done(walk_any(p + 1u, op, std::array<std::uint32_t, 2>{0, 1}));
        case 11:
        case 22:
        case 23:
        case 24:
        case 25: return done(walk(p + 1u, 0, op));
        case 12: {
            const std::uint32_t slots = (lhu(rdram_, tvn2::frontend::shell::mode_half) & pair_mode) != 0 ? 4u : 2u;
            std::uint32_t r = 0;
            for (std::uint32_t k = 0; k < slots; ++k) {
                r = walk(p + 1u, k, op);
                if (r == 0) {
                    return done(0);
                }
            }
            return done(r);
        }
        case 13: {
            const auto c = static_cast<std::int8_t>(lbu(rdram_, tvn2::fesave::selected_slot));
            return test(lbu(rdram_, tvn2::menu::commands::slot_summaries + pg::summary_class +
                                        pg::slot_summary_bytes * static_cast<std::uint32_t>(c)) == a,
                        2);
        }
        case 14: {
            if (lw(rdram_, tvn2::menu::last_outcome_code) != a) {
                return Flow::fail;
            }
            if (lw(rdram_, tvn2::menu::music_slot_selector) == 1u) {
                if (lw(rdram_, play::slot_controllers + 4u) == 0) {
                    return Flow::fail;
                }
                w_[0] = w_[1];
            } else if (lw(rdram_, play::slot_controllers) == 0) {
                return Flow::fail;
            }
            return done(walk(p + 3u, 0, byte(p + 2u)));
        }
        case 15: {
            const std::uint8_t kind = byte(p + 2u);
            const std::uint32_t list = p + 3u;
            const std::uint32_t singles = lhu(rdram_, pg::singles_matches), pairs = lhu(rdram_, pg::pair_matches);
            if (kind == 0) {
                return done(singles + pairs >= a ? 1u : 0u);
            }
            const bool empty = byte(list) == 0;
            if (lw(rdram_, play::slot_controllers) != 0 && singles >= a && !empty && walk(list, 0, kind) != 0) {
                return done(1);
            }
            if (lw(rdram_, play::slot_controllers + 4u) == 0 || pairs < a || empty) {
                return done(0);
            }
            return done(walk(list, 1, kind));
        }
        case 16: {
            std::int32_t sum = 0;
            call(rdram_, ctx_, func_80032540, scratch_, outcomes::counter_bytes);
            for (std::uint32_t q = p + 2u; byte(q) != 0; ++q) {
                call(rdram_, ctx_, func_800FB074, byte(q), scratch_);
                sum += lh(rdram_, scratch_ + outcomes::counter::sum);
            }
            return done(sum >= a ? 1u : 0u);
        }
        case 17: return test(every_entry_lacks_property(), 1);
        case 18: return test(true, 2);
        case 19: {
            std::uint32_t count = 0;
            for (std::uint32_t i = 1; i <= counted_indexes; ++i) {
                const std::uint32_t u = call(rdram_, ctx_, func_8000A3AC, code_of_index(rdram_, ctx_, i));
                if (u != 0 && call(rdram_, ctx_, func_800F4668, u - 1u) != 0) {
                    ++count;
                }
            }
            return test(count >= a, 2);
        }
        case 20: return test((lw(rdram_, tvn2::play::match::result_flags) & pg::finish_bits) != 0, 1);
        case 21: return test(lw(rdram_, play::slot_controllers) != 0, 1);
        case 26: {
            const std::int32_t code = s32(code_of_index(rdram_, ctx_, u32(w_[0])));
            if (code >= 0) {
                return test(call(rdram_, ctx_, func_8000A014, u32(code), property_field) == 0, 1);
            }
            return test(every_entry_lacks_property(), 1);
        }
        default: return Flow::fail;
        }
    }

    // Operation 17: every set-up entry's character lacks the property (no entries: true).
    bool every_entry_lacks_property() {
        const std::int32_t n = property_entries(rdram_);
        for (std::int32_t i = 0; i < n; ++i) {
            if (call(rdram_, ctx_, func_80156404, u32(s32(lh(rdram_, setup_entry(i) + entry::id)))) == 0) {
                return false;
            }
        }
        return true;
    }

    std::uint8_t* rdram_;
    GuestContext* ctx_;
    std::uint32_t occasion_;
    std::uint32_t scratch_;
    std::array<std::int32_t, 5> w_{};
    std::int32_t stage_ = 0;
};

} // namespace

// Character code a0 lacks the property (field 2 of its character record): v0 = -1, else 0. A
// negative a0 asks it of every set-up entry in use: 0 at the first entry with the property, -1
// when none has it (at once for none in use).
void func_80156404(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t code = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x28);
    if (code >= 0) {
        set_result32(ctx, call(rdram, ctx, func_8000A014, u32(code), property_field) != 0 ? 0u : 0xFFFFFFFFu);
        return;
    }
    set_result32(ctx, entries_without_property(rdram, ctx));
}

// Evaluates the unlock script of flag a0 for occasion a1: v0 = -1 when it ran to its end with every
// test passed, 1 when a terminating operation succeeded, 0 when a test failed or an opcode is 0 or
// above 26.
void func_801564A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t occasion = reg32(ctx->r5);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t table_entry = pg::unlock_scripts + 4u * n;
    const std::uint32_t script = word_ok(table_entry) ? lw(rdram, table_entry) : 0u;
    Script s(rdram, ctx, occasion, frame.at(0x30));
    set_result32(ctx, s.run(script));
}
