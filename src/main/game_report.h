// The game report (JTN_GAME_REPORT=<file>), written for runs of the whole program by a test: once
// per 60 VI ticks (a second of game time, not of the wall clock) a "second" line with the VI and
// graphics-frame counts, the audio batches with sound in them and the game's own words, and for
// every graphics task a "frame" line with an XXH3-64 digest of the display lists it submits. Off
// unless the variable is set; then the renderer context is wrapped and the VI callback chained.
//
//   second <n> vi=<ticks> frames=<tasks> audio=<non-silent batches this second> <name>=0x<hex> ...
//   frame <n> vi=<ticks> digest=<16 hex digits> commands=<count>[ truncated]
#pragma once

#include "guestos/os_task.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <span>
#include <vector>

namespace quorix {
struct StartCallbacks;
}

// A guest word the report shows: its name in the line, address and width (1, 2 or 4 bytes). A word
// read `every_tick` shows the distinct values it held at the VI ticks of the second, in the order
// first seen and joined by '/' ("0x0001/0x001B"; at most `max_tick_values`, then "/+"; "-" when it
// could not be read at any tick), so that a value held for a few frames is seen too. A word with
// `low_bytes` is joined of two read at the same moment: the value at `vram` in the high bits and
// the `low_bytes` bytes at `low_vram` in the low ones (bytes + low_bytes at most 4), so that the
// order in which two values changed shows in the order its values were first seen. A word
// `through_pointer` lies `offset` bytes past the guest address the word at `vram` holds (a field of
// a record the game allocates), and reads as "-" while that address is not in guest memory (of a
// joined word, its high part is read so).
struct GameReportWord {
    const char* name;
    std::uint32_t vram;
    std::uint8_t bytes;
    bool every_tick = false;
    std::uint32_t low_vram = 0;
    std::uint8_t low_bytes = 0;
    bool through_pointer = false;
    std::uint32_t offset = 0;
};
inline constexpr std::size_t max_tick_values = 16;

// The digest of a task's display lists: the words of every command in the order the renderer
// meets them, following calls, branches and ends of F3DEX2 lists with segment bases from 0xDB06
// move-words, at most `max_commands` commands and 18 nested calls, and the guest bytes the
// commands read through the segment table: vertices (G_VTX), matrices (G_MTX), G_MOVEMEM blocks,
// and the texels and palettes of the RDP's block, tile and palette loads from the image G_SETTIMG
// names. A command outside guest memory or misaligned ends the walk (truncated).
struct DisplayListDigest {
    std::uint64_t digest = 0;
    std::uint32_t commands = 0;
    bool truncated = false;
};
DisplayListDigest digest_display_lists(const std::uint8_t* rdram, std::uint32_t start,
                                       std::uint32_t max_commands = 1u << 16);

class GameReport {
public:
    using AudioCount = std::uint64_t (*)(); // non-silent audio batches so far

    GameReport(std::FILE* out, std::span<const GameReportWord> words, AudioCount audio);

    // Guest memory, once the runtime has it; words read as "-" before. Any thread.
    void set_rdram(const std::uint8_t* rdram);
    // One VI tick; every 60th writes a second line. VI thread.
    void vi_tick();
    // A graphics task before the renderer takes it. Gfx thread.
    void graphics_task(const OSTask& task);

private:
    void write_words(const std::uint8_t* rdram);
    void collect_tick_values(const std::uint8_t* rdram);

    // The values of one every-tick word this second.
    struct TickValues {
        std::vector<std::uint32_t> values;
        bool more = false; // a value past max_tick_values was left out
    };

    std::FILE* out_;
    std::span<const GameReportWord> words_;
    AudioCount audio_;
    std::mutex mutex_;
    const std::uint8_t* rdram_ = nullptr;
    std::uint64_t vi_ = 0;
    std::uint64_t seconds_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t audio_at_last_second_ = 0;
    std::vector<TickValues> tick_values_; // by word index
};

// When JTN_GAME_REPORT names a file that can be opened: wraps the renderer callback, chains the
// VI callback and reports `words`. Without the variable nothing changes. Main thread, before the
// runtime starts; `words` must outlive the program's run.
void install_game_report(quorix::StartCallbacks& tables, std::span<const GameReportWord> words);
