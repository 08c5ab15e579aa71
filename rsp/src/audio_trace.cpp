// Command-list tracing around the audio microcode, switched on by JTN_AUDIO_LOG: a dump of
// the first two lists, an opcode histogram over the whole run and, every 256 lists, a line of
// the game's sound-driver state. Every guest read is checked against the readable region.
#include "audio_trace.h"

#include "guestos/guest_memory.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"

#include <algorithm>
#include <cstdio>

namespace {

// SP task thread only.
std::uint32_t traced_data_ptr = 0;
// Zero until the first traced audio task arrives, then holds that task's size until the next one
// replaces it. The pointer starts at zero as well, which fails is_kseg0, so nothing is walked
// before a list has been remembered.
std::uint32_t traced_data_size = 0;
// Counts every traced run, including those whose list pointer is rejected.
std::uint32_t trace_calls = 0;
// Slot 15 also collects every opcode byte above 15. The counts are never reset, so each printed
// line covers the whole run so far.
std::uint32_t opcode_histogram[16] = {};

constexpr std::uint32_t max_dumped_commands = 40;
// Stride in bytes between voice records in guest memory: voice 2 starts 688 bytes after the
// array's address.
constexpr std::uint32_t voice_record_size = 344;

// Tests bit 31 alone, so 0xA0000000 passes as well as 0x80000000. It filters out null and small
// values; whether the address is readable is a separate check at the read.
bool is_kseg0(std::uint32_t addr) {
    return (addr & 0x80000000u) != 0;
}

// A guest word; 0 when the address is unaligned or outside the readable region.
std::uint32_t checked_word(const std::uint8_t* rdram, std::uint32_t addr) {
    const std::int64_t a = guestos::sign_extend_addr(addr);
    if ((addr & 3u) != 0 || !guestos::guest_range_ok(a, 4)) {
        return 0;
    }
    return guestos::load_u32(rdram, a);
}

// The two big-endian words of the command at guest `addr`; false outside the readable region.
bool read_command(const std::uint8_t* rdram, std::uint32_t addr, std::uint32_t& w0, std::uint32_t& w1) {
    std::uint8_t bytes[8];
    if (!guestos::copy_from_guest(rdram, guestos::sign_extend_addr(addr), bytes, sizeof bytes)) {
        return false;
    }
    w0 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
    w1 = (std::uint32_t{bytes[4]} << 24) | (std::uint32_t{bytes[5]} << 16) | (std::uint32_t{bytes[6]} << 8) | bytes[7];
    return true;
}

// The heading prints the size the task gave, while `size` is the bounded one that limits the loop.
// A trailing partial command is shown as a whole one: size 12 prints the commands at offsets 0 and
// 8.
void dump_list(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t size) {
    std::fprintf(stderr, "[rsp][acmd] list @0x%08X size=0x%X:\n", traced_data_ptr, traced_data_size);
    for (std::uint32_t n = 0; n < max_dumped_commands && 8 * n < size; ++n) {
        std::uint32_t w0 = 0;
        std::uint32_t w1 = 0;
        if (!read_command(rdram, list + 8 * n, w0, w1)) {
            break;
        }
        std::fprintf(stderr, "  %02X %06X %08X\n", w0 >> 24, w0 & 0xFFFFFFu, w1);
    }
}

void count_opcodes(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t size) {
    // Rounds up to whole commands: size 12 gives 11 / 8 + 1 = 2. With size 0 the subtraction would
    // wrap and give 0x20000000 commands, hence the caller's test.
    const std::uint32_t commands = (size - 1) / 8 + 1; // size is not 0
    for (std::uint32_t n = 0; n < commands; ++n) {
        const std::int64_t a = guestos::sign_extend_addr(list + 8 * n);
        if (!guestos::guest_range_ok(a, 1)) {
            break;
        }
        // Commands are big-endian, so the byte at the lowest address is the opcode. The clamp
        // keeps the index inside the array for bytes such as 0x80.
        ++opcode_histogram[std::min<std::uint32_t>(guestos::load_u8(rdram, a), 15)];
    }
}

// Combines 64 bytes into one value that shows whether the block holds anything. Zero means that
// each word was zero or could not be read.
std::uint32_t or_of_words(const std::uint8_t* rdram, std::uint32_t addr) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        v |= checked_word(rdram, addr + 4 * i);
    }
    return v;
}

void print_histogram_and_voices(const std::uint8_t* rdram) {
    std::fputs("[rsp][acmd-histo] ", stderr);
    for (std::uint32_t b = 0; b < 16; ++b) {
        if (opcode_histogram[b] != 0) {
            std::fprintf(stderr, "%02X:%u ", b, opcode_histogram[b]);
        }
    }
    std::fprintf(stderr, "| in104DB0=%08X in105850=%08X in106610=%08X\n", or_of_words(rdram, 0x80104DB0u),
                 or_of_words(rdram, 0x80105850u), or_of_words(rdram, 0x80106610u));

    const std::uint32_t voices = checked_word(rdram, 0x800604C8u);
    const std::uint32_t voice_array = checked_word(rdram, 0x800604D0u);
    std::uint32_t active = 0;
    std::uint32_t flagged = 0;
    // The count comes from guest memory, so the limit of 64 keeps a garbage value from driving a
    // long loop. Outside these limits both tallies stay 0, but the count is still printed as read.
    if (voices >= 1 && voices <= 64 && is_kseg0(voice_array)) {
        for (std::uint32_t v = 0; v < voices; ++v) {
            const std::uint32_t record = voice_array + v * voice_record_size;
            if (checked_word(rdram, record + 4) != 0) {
                ++active;
            }
            // Adds bit 0 of the record's first word, so this is a tally of records with that bit
            // set, independent of `active`.
            flagged += checked_word(rdram, record) & 1u;
        }
    }
    const std::uint32_t head_word = checked_word(rdram, 0x80036F54u);
    // A head word without bit 31 is printed as 0, and that 0 in turn fails the next test, so no
    // read is made through it.
    const std::uint32_t alhead = is_kseg0(head_word) ? head_word : 0;
    const std::uint32_t handler = is_kseg0(alhead) ? checked_word(rdram, alhead + 8) : 0;
    const std::int64_t track_addr = guestos::sign_extend_addr(0x80036748u);
    std::fprintf(stderr,
                 "[voice] qw=%u qr=%u handles=%u track=%u hmus=%08X voices=%u act=%u flag=%u alhead=%08X "
                 "handler=%08X\n",
                 checked_word(rdram, 0x80060508u), checked_word(rdram, 0x80060504u), checked_word(rdram, 0x800604E8u),
                 static_cast<unsigned>(guestos::load_u16(rdram, track_addr)), checked_word(rdram, 0x8002EED0u), voices,
                 active, flagged, alhead, handler);
}

} // namespace

namespace rsp {

// Has to run before audio_ucode_with_trace, whose parameters carry no task. choose_rsp_ucode calls
// it just before handing that function out.
void remember_traced_audio_list(std::uint32_t data_ptr, std::uint32_t data_size) {
    traced_data_ptr = data_ptr;
    traced_data_size = data_size;
}

} // namespace rsp

RspExitReason audio_ucode_with_trace(std::uint8_t* rdram, std::uint32_t ucode_addr) {
    // `n` is the count before this run, so values 0 and 1 select the first two lists. The periodic
    // test below uses the raised count and first fires on run 256, not on run 0.
    const std::uint32_t n = trace_calls++;
    if (is_kseg0(traced_data_ptr)) {
        // The same bound as the microcode's own walk keeps a bogus size from reading for ever.
        const std::uint32_t size = std::min(traced_data_size, rsp::max_command_list_bytes);
        if (n < 2) {
            dump_list(rdram, traced_data_ptr, size);
        }
        // An empty list is skipped because count_opcodes subtracts 1 from the size.
        if (size != 0) {
            count_opcodes(rdram, traced_data_ptr, size);
        }
    }
    if (trace_calls % 256 == 0) {
        print_histogram_and_voices(rdram);
    }
    // Reached whether or not anything was traced, so tracing does not change the result. It comes
    // last so that the list is read before the microcode runs.
    return tvn2_audio_ucode(rdram, ucode_addr);
}
