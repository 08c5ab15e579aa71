// 3D play overlay: how a computer participant's command is set and read. Two getters of an
// actor's action parameter, the five command setters on the current AiRecord (plain, marked,
// plain with a same-frame re-run, change-only, with an argument) and the weighted picks, which
// choose a command (or a value) from a list of cumulative per-mille thresholds in section-5 data
// with one draw. The lists are game data and may come from a mod patch: a walk reads at most 64
// entries and then takes the last one read, so a list without its end entry cannot run on.
#include "ai_internal.h"

#include "tvn2/play/reports.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::uint32_t command_entry_size = 6;
constexpr std::uint32_t value_entry_size = 8;

void report_endless(std::uint32_t list, const char* kind) {
    static std::uint64_t reported_in = 0;
    if (first_report_in_match(reported_in)) {
        std::fprintf(stderr, "[play] the %s list at 0x%08X has no end within %u entries; its last one read is taken\n",
                     kind, list, pick_limit);
    }
}

// The entry of the command list `list` that the draw d takes: the first whose threshold is at
// least d, else the end entry (threshold -1), else the 64th entry.
std::uint32_t command_entry(const std::uint8_t* rdram, std::uint32_t list, std::int32_t d) {
    std::uint32_t e = list;
    for (std::uint32_t n = 1;; ++n, e += command_entry_size) {
        const std::int16_t t = lh(rdram, e);
        if (t == -1 || d <= t) {
            return e;
        }
        if (n == pick_limit) {
            report_endless(list, "command");
            return e;
        }
    }
}

void pick(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t list) {
    const std::uint32_t e = command_entry(rdram, list, draw(rdram, ctx));
    set_command(rdram, lh(rdram, e + 2), set_by::plain);
    const std::uint32_t r = current(rdram);
    const auto flags = static_cast<std::uint8_t>(lbu(rdram, r + field::command_flags) & ~set_by::mask);
    sb(rdram, r + field::command_flags, static_cast<std::uint8_t>(flags | lbu(rdram, e + 5)));
}

SlotView slot_of(std::uint32_t a0) {
    return slot_or_scratch(a0);
}

} // namespace

// v0 = the s16 +0x88 of slot a0's actor while it is in action 90, else -1.
void func_8010CF88(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s = slot_of(reg32(ctx->r4));
    set_result32(ctx, lhu(rdram, s + sf::action) == 90 ? sext(lh(rdram, s + sf::glide_counter)) : 0xFFFFFFFFu);
}

// v0 = the s16 +0x8A of slot a0's actor while it is in action 91 or 97, else 0.
void func_8010CFD0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s = slot_of(reg32(ctx->r4));
    const std::uint16_t a = lhu(rdram, s + sf::action);
    set_result32(ctx, a == 91 || a == 97 ? sext(lh(rdram, s + sf::turn_frames)) : 0u);
}

// Plain setter: command a0, marked as set normally.
void func_8010D374(std::uint8_t* rdram, GuestContext* ctx) {
    set_command(rdram, static_cast<std::int32_t>(reg32(ctx->r4)), set_by::plain);
}

// Marked setter: command a0, marked as a reaction.
void func_8010D3BC(std::uint8_t* rdram, GuestContext* ctx) {
    set_command(rdram, static_cast<std::int32_t>(reg32(ctx->r4)), set_by::marked);
}

// As the plain setter, and asks for another slot step in the same frame (+0x5E bit 0 of the
// self), whose handler is then the new command's.
void func_8010D404(std::uint8_t* rdram, GuestContext* ctx) {
    set_command(rdram, static_cast<std::int32_t>(reg32(ctx->r4)), set_by::plain);
    const SlotView s = self(rdram);
    sh(rdram, s + sf::update_flags, static_cast<std::uint16_t>(lhu(rdram, s + sf::update_flags) | 1u));
}

// Change setter: as the plain setter, but a command equal to the current one is left running.
void func_8010D460(std::uint8_t* rdram, GuestContext* ctx) {
    const auto c = static_cast<std::int32_t>(reg32(ctx->r4));
    if (c != static_cast<std::int32_t>(lw(rdram, current(rdram) + field::command))) {
        set_command(rdram, c, set_by::plain);
    }
}

// Weighted pick from the command list a0: one draw; the chosen entry's command is set as the
// plain setter does, then bits 0-1 of commandFlags are cleared and the entry's flag byte ORed in.
void func_8010D4B8(std::uint8_t* rdram, GuestContext* ctx) {
    pick(rdram, ctx, reg32(ctx->r4));
}

// The weighted pick of a0 while the current command is 0; with any other it draws nothing.
void func_8010D590(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, current(rdram) + field::command) == 0) {
        pick(rdram, ctx, reg32(ctx->r4));
    }
}

// Argument setter: command a0 with commandArgument a1 (s16), bits 0-1 of commandFlags clear.
void func_8010D67C(std::uint8_t* rdram, GuestContext* ctx) {
    set_command(rdram, static_cast<std::int32_t>(reg32(ctx->r4)), set_by::argument);
    sh(rdram, current(rdram) + field::command_argument, static_cast<std::uint16_t>(reg32(ctx->r5)));
}

// v0 = the value (u16 at +4) of the entry of the value list a0 that one draw takes: the first
// whose s32 threshold is at least the draw; 0 when the list ends (-1) first. After 64 entries
// without either, the 64th entry's value.
void func_8010DD50(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r4);
    const std::int32_t d = draw(rdram, ctx);
    std::uint32_t e = list;
    for (std::uint32_t n = 1;; ++n, e += value_entry_size) {
        const auto t = static_cast<std::int32_t>(lw(rdram, e));
        if (t == -1) {
            set_result32(ctx, 0);
            return;
        }
        if (d <= t) {
            break;
        }
        if (n == pick_limit) {
            report_endless(list, "value");
            break;
        }
    }
    set_result32(ctx, lhu(rdram, e + 4));
}
