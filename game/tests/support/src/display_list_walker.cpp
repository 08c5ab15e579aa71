/*
 * Follows a display list in guest memory the way the graphics processor would and records each
 * command with its address and call depth. The walk keeps its own segment table and return stack,
 * both empty at the start, and updates them from the commands it passes. It finishes as ended when
 * a G_ENDDL meets an empty stack, and as truncated on a bad address, too deep a call or the
 * command limit, which also stops a list that loops.
 */
#include "tvn2_testing/display_list_walker.h"

#include "guestos/guest_memory.h"

namespace tvn2_testing {

// With segments[6] at 0x00200000, address 0x06001234 gives 0x00201234 plus the RDRAM base. Only
// the low four bits of the top byte choose the segment, so 0x80001000 goes through segment 0.
std::uint32_t guest_address_of(const std::uint32_t (&segments)[16], std::uint32_t address) {
    const std::uint32_t segment = (address >> 24) & 0xFu;
    return segments[segment] + (address & 0x00FFFFFFu) + guestos::rdram_base_vram;
}

WalkResult walk_display_list(const std::uint8_t* rdram, std::uint32_t start, std::size_t max_commands) {
    WalkResult out;
    std::uint32_t segments[16] = {};
    std::vector<std::uint32_t> stack;
    std::uint32_t pc = start;
    while (out.commands.size() < max_commands) {
        if ((pc & 7u) != 0 || !guestos::guest_range_ok(guestos::sign_extend_addr(pc), 8)) {
            out.truncated = true;
            return out;
        }
        WalkedCommand c;
        c.address = pc;
        c.w0 = guestos::load_u32(rdram, guestos::sign_extend_addr(pc));
        c.w1 = guestos::load_u32(rdram, guestos::sign_extend_addr(pc + 4));
        c.depth = static_cast<int>(stack.size());
        out.commands.push_back(c);
        pc += 8;
        switch (c.op()) {
        case 0xDE:
            // Zero in this byte is a call, which saves the already advanced pc; anything else is a
            // branch, which saves nothing, so the target's G_ENDDL returns to the earlier caller.
            if (((c.w0 >> 16) & 0xFFu) == 0) {
                if (stack.size() >= 18) {
                    out.truncated = true;
                    return out;
                }
                stack.push_back(pc);
            }
            pc = guest_address_of(segments, c.w1);
            break;
        case 0xDF:
            if (stack.empty()) {
                out.ended = true;
                return out;
            }
            pc = stack.back();
            stack.pop_back();
            break;
        case 0xDB:
            if (((c.w0 >> 16) & 0xFFu) == 0x06) {
                // The low half of w0 is a byte offset into a table of words: 0x18 selects segment
                // 6.
                segments[((c.w0 & 0xFFFFu) >> 2) & 0xFu] = c.w1 & 0x00FFFFFFu;
            }
            break;
        default: break;
        }
    }
    out.truncated = true;
    return out;
}

} // namespace tvn2_testing
