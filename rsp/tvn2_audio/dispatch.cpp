// The audio microcode's main loop: fetches the command list in blocks of up to 40 commands,
// dispatches each command through the table at the start of the microcode data, and ends the
// task at the end of the list or at a table entry that names no command.
#include "rsp/tvn2_audio.h"

#include "audio_commands.h"
#include "audio_trace.h"

#include <cstdio>
#include <cstring>

namespace tvn2_audio {

namespace {

// The source path and jump site reported for a dispatch entry that names no command.
constexpr const char* source_path = "rsp/tvn2_audio";
constexpr int dispatch_jump_site = 85;

// What the native loop keeps in the places of the microcode's scalar registers; only shown in
// the dump of an unhandled jump.
struct ScalarRegisters {
    std::uint32_t r[32] = {};
    static constexpr int entry = 1;
    static constexpr int w0 = 24;
    static constexpr int w1 = 25;
    static constexpr int data_ptr = 26;
    static constexpr int data_size = 27;
    static constexpr int block_left = 28;
    static constexpr int command_addr = 29;
};

enum class Dispatch { Ran, Unhandled };

// Runs the command whose entry's low 12 bits are `target` (the instruction-memory address
// minus 0x1000).
Dispatch run_command(std::uint8_t* rdram, std::uint32_t target, std::uint32_t w0, std::uint32_t w1) {
    switch (target) {
    case 0x0EC:
    case 0x1F4:
    case 0x234: return Dispatch::Ran; // no operation
    case 0x39C: decode_adpcm(rdram, w0, w1); return Dispatch::Ran;
    case 0x19C: clear_buffer(w0, w1); return Dispatch::Ran;
    case 0xA64: mix_envelope(rdram, w0, w1); return Dispatch::Ran;
    case 0x1C8: load_buffer(rdram, w0, w1); return Dispatch::Ran;
    case 0x7EC: resample(rdram, w0, w1); return Dispatch::Ran;
    case 0x208: save_buffer(rdram, w0, w1); return Dispatch::Ran;
    case 0x27C: set_volume(w0, w1); return Dispatch::Ran;
    case 0x348: move_buffer(w0, w1); return Dispatch::Ran;
    case 0x248: load_codebook(rdram, w0, w1); return Dispatch::Ran;
    case 0xC84: mix_gain(w0, w1); return Dispatch::Ran;
    case 0x2D4: interleave(w0, w1); return Dispatch::Ran;
    case 0x2B0: set_right_rate_low(w0, w1); return Dispatch::Ran;
    case 0x384: set_loop(w0, w1); return Dispatch::Ran;
    default:
        // Everything else, the loop's own resumption points included (two of them would fetch
        // the same command again without end), is no command.
        return Dispatch::Unhandled;
    }
}

void report_unhandled(std::uint16_t entry, const ScalarRegisters& regs) {
    std::printf("Unhandled jump target 0x%04X in microcode tvn2_audio_ucode, coming from [%s:%d]\n",
                static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(entry))), source_path,
                dispatch_jump_site);
    const std::uint32_t* r = regs.r;
    std::printf(
        "Register dump: r0  = %08X r1  = %08X r2  = %08X r3  = %08X r4  = %08X r5  = %08X r6  = %08X r7  = %08X\n"
        "               r8  = %08X r9  = %08X r10 = %08X r11 = %08X r12 = %08X r13 = %08X r14 = %08X r15 = %08X\n"
        "               r16 = %08X r17 = %08X r18 = %08X r19 = %08X r20 = %08X r21 = %08X r22 = %08X r23 = %08X\n"
        "               r24 = %08X r25 = %08X r26 = %08X r27 = %08X r28 = %08X r29 = %08X r30 = %08X r31 = %08X\n",
        0u, r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15], r[16],
        r[17], r[18], r[19], r[20], r[21], r[22], r[23], r[24], r[25], r[26], r[27], r[28], r[29], r[30], r[31]);
    std::fflush(stdout);
}

} // namespace

} // namespace tvn2_audio

RspExitReason tvn2_audio_ucode(std::uint8_t* rdram, std::uint32_t) {
    using namespace tvn2_audio;
    ScalarRegisters regs;
    std::uint32_t data_ptr = rsp::dmem_load_u32(task_data_ptr_addr);
    auto data_size = static_cast<std::int32_t>(rsp::dmem_load_u32(task_data_size_addr));
    // A longer list would only wrap round the 24-bit address space and run the same commands.
    data_size = std::min<std::int32_t>(data_size, static_cast<std::int32_t>(rsp::max_command_list_bytes));

    // Only whole commands run: a trailing fragment of fewer than 8 bytes ends the list rather
    // than running a command made half of stale bytes.
    while (data_size >= 8) {
        std::int32_t block = data_size - static_cast<std::int32_t>(command_block_bytes) <= 0
                                 ? data_size
                                 : static_cast<std::int32_t>(command_block_bytes);
        rsp::dmem_load_from_rdram(rdram, data_ptr, command_block_addr, static_cast<std::uint32_t>(block));
        // The command words are aligned words of the block, each held in host order.
        static_assert(command_block_addr % 8 == 0 && command_block_addr + command_block_bytes <= dmem_size);
        for (std::uint32_t addr = command_block_addr; block >= 8; addr += 8) {
            std::uint32_t w0;
            std::uint32_t w1;
            std::memcpy(&w0, &dmem[addr], 4);
            std::memcpy(&w1, &dmem[addr + 4], 4);
            const std::uint16_t entry = rsp::dmem_load_u16((w0 >> 23) & 0xFE);
            if (run_command(rdram, entry & 0xFFFu, w0, w1) == Dispatch::Unhandled) {
                regs.r[ScalarRegisters::entry] = entry;
                regs.r[ScalarRegisters::w0] = w0;
                regs.r[ScalarRegisters::w1] = w1;
                regs.r[ScalarRegisters::data_ptr] = data_ptr;
                regs.r[ScalarRegisters::data_size] = static_cast<std::uint32_t>(data_size);
                regs.r[ScalarRegisters::block_left] = static_cast<std::uint32_t>(block);
                regs.r[ScalarRegisters::command_addr] = addr;
                report_unhandled(entry, regs);
                return RspExitReason::UnhandledJumpTarget;
            }
            data_ptr += 8;
            block -= 8;
            data_size -= 8;
        }
    }
    return RspExitReason::Finished;
}
