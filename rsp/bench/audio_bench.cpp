// Synthesises one second of 32 kHz stereo through the audio microcode: 174 tasks of 184
// samples, each decoding, resampling and envelope-mixing eight ADPCM voices into the dry and
// wet buses, then interleaving and saving the output. Reports how many times faster than real
// time that runs (the counter x_realtime, and a timed run of its own against the target), and
// a checksum of the first second's output and voice states, which a change of the commands'
// code must leave as it is.
#include "rsp_testing/audio_ucode_image.h"

#include "guestos/guest_memory.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace rsp_testing;

namespace {

// Builds a fixed set of audio command lists in reserved guest memory, then runs them over and over
// through the audio microcode. One shared Synth holds the memory and the task list, and main, the
// benchmark and the target report all call its second method. The lists are written once on
// construction, so the timed runs cover task execution alone. The checksum has to be taken after
// exactly one second, because later runs write to the same output and state records.
constexpr std::uint32_t image_addr = 0x80200000;
constexpr std::uint32_t list_base = 0x80300000;
// The longest list, that of task 0, has 4 + 8 * 8 + 2 = 70 commands of 8 bytes, or 560 bytes, well
// within the stride. All 174 lists end at 0x803AE000, below the voice data.
constexpr std::uint32_t list_stride = 0x1000;
constexpr std::uint32_t voice_data_base = 0x80400000;
constexpr std::uint32_t voice_data_bytes = 0x10000;
constexpr std::uint32_t state_base = 0x80600000;
constexpr std::uint32_t book_addr = 0x80610000;
constexpr std::uint32_t output_base = 0x80700000;
constexpr int voices = 8;
// Rounds up: 32000 / 184 is 173.9, so 174 tasks produce 32016 samples, slightly more than a
// second.
constexpr int tasks_per_second = (32000 + 183) / 184;

// Pitch counts 1/32768 of a source sample per output sample, so 0x8000 is 1.0. The fraction is in
// 1/65536 of a sample and carries the position from one task to the next.
struct Voice {
    std::uint32_t pitch;
    std::uint32_t fraction = 0;
    std::uint32_t frame = 0; // next frame of the voice's data
};

class Synth {
public:
    Synth() : region_(guestos::RdramRegion::reserve()) {
        if (!region_.valid()) {
            std::fprintf(stderr, "cannot reserve RDRAM\n");
            std::exit(1);
        }
        rdram_ = region_.base();
        write_image(rdram_, image_addr, UcodeDataImage{});
        write_voice_data();
        build_lists();
        const RspCallbackTable table{[](const OSTask*) -> RspUcodeFunc { return tvn2_audio_ucode; }};
        set_rsp_ucode_lookup(&table);
    }

    // Runs one second of audio; false if a task failed.
    // FNV-1a over the output of the second and the voices' state records.
    std::uint64_t checksum() const {
        std::uint64_t h = 0xCBF29CE484222325ull;
        // Each byte is XORed in before the multiplication, so the result depends on the order of
        // the bytes as well as their values.
        const auto add = [&](std::uint32_t addr, std::uint32_t len) {
            for (std::uint32_t i = 0; i < len; ++i) {
                h = (h ^ guestos::load_u8(rdram_, guestos::sign_extend_addr(addr + i))) * 0x100000001B3ull;
            }
        };
        // Covers 174 * 736 = 128064 bytes of output, then 8 * 256 = 2048 bytes of voice state.
        // Leaving out the states would hide a change that had not yet reached the samples.
        add(output_base, static_cast<std::uint32_t>(tasks_.size()) * 736);
        add(state_base, voices * 0x100);
        return h;
    }

    // Runs the tasks in list order and stops at the first failure. The order matters, because each
    // task continues from the voice states the previous one saved; task 0 carries the flags that
    // start them afresh.
    bool second() {
        for (const OSTask& t : tasks_) {
            if (!run_rsp_ucode_task(rdram_, &t)) {
                return false;
            }
        }
        return true;
    }

private:
    void put_u32(std::uint32_t addr, std::uint32_t v) {
        guestos::store_u32(rdram_, guestos::sign_extend_addr(addr), v);
    }
    void put_u8(std::uint32_t addr, std::uint8_t v) { guestos::store_u8(rdram_, guestos::sign_extend_addr(addr), v); }
    // The cast keeps the two's complement bits, so -1000 is stored as 0xFC18.
    void put_s16(std::uint32_t addr, std::int16_t v) {
        guestos::store_u16(rdram_, guestos::sign_extend_addr(addr), static_cast<std::uint16_t>(v));
    }

    void write_voice_data() {
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 23, because the lowest bits of a generator that wraps at a power of
            // two repeat after very few steps.
            return static_cast<std::uint8_t>(seed >> 16);
        };
        for (int v = 0; v < voices; ++v) {
            const std::uint32_t base = voice_data_base + v * voice_data_bytes;
            // 65536 / 9 gives 7281 whole frames; the 7 bytes left over are not written.
            for (std::uint32_t f = 0; f < voice_data_bytes / 9; ++f) {
                // The header byte holds a scale of 0 to 9 in its high half and predictor 0 or 1 in
                // its low half, matching the two predictors in the book. A scale of 7 with
                // predictor 1 gives 0x71.
                put_u8(base + 9 * f, static_cast<std::uint8_t>((next() % 10) << 4 | (next() & 1)));
                for (std::uint32_t i = 1; i < 9; ++i) {
                    put_u8(base + 9 * f + i, next());
                }
            }
        }
        // Predictor 0 flat, predictor 1 a gentle second-order filter (in 1/2048).
        const std::int16_t c1[8] = {-1000, -1500, -1700, -1650, -1450, -1200, -900, -650};
        const std::int16_t c2[8] = {1500, 1700, 1650, 1450, 1200, 900, 650, 400};
        // Each predictor takes two rows of eight 16-bit values, 32 bytes in all, so the book is
        // the 64 bytes that OpLoadCodebook asks for.
        for (std::uint32_t i = 0; i < 8; ++i) {
            put_s16(book_addr + 2 * i, 0);
            put_s16(book_addr + 16 + 2 * i, 0);
            put_s16(book_addr + 32 + 2 * i, c1[i]);
            put_s16(book_addr + 48 + 2 * i, c2[i]);
        }
    }

    void build_lists() {
        std::vector<Voice> vs;
        for (int v = 0; v < voices; ++v) {
            vs.push_back(Voice{static_cast<std::uint32_t>(0x6000 + v * 0x1000)}); // 0.75x .. 1.625x
        }
        for (int t = 0; t < tasks_per_second; ++t) {
            std::vector<std::uint32_t> list;
            auto cmd = [&list](std::uint32_t w0, std::uint32_t w1) {
                list.push_back(w0);
                list.push_back(w1);
            };
            const bool first = t == 0;
            // The four buses lie back to back, 0x170 = 368 bytes apart, which is 184 samples of 2
            // bytes. They are cleared in every task because the voices are mixed into them.
            for (const std::uint32_t bus : {0x4E0u, 0x650u, 0x7C0u, 0x930u}) {
                cmd(OpClearBuffer << 24 | bus, 368);
            }
            for (int v = 0; v < voices; ++v) {
                Voice& voice = vs[v];
                // Doubling the pitch turns it into 1/65536 units. Voice 0 moves 184 * 2 * 0x6000 /
                // 65536 = 138 samples per task, so frames is (138 + 15) / 16 + 1 = 10: nine to
                // cover the samples and one to spare.
                const std::uint32_t end = voice.fraction + 184 * 2 * voice.pitch;
                const std::uint32_t frames = ((end >> 16) + 15) / 16 + 1;
                voice.fraction = end & 0xFFFF;
                // Starts the voice again before a load could run past its own data. The fastest
                // voice takes 20 frames a task, 3480 of 7281 in one second, so the present
                // settings do not reach this.
                if (voice.frame + frames > voice_data_bytes / 9) {
                    voice.frame = 0;
                }
                const std::uint32_t data = voice_data_base + v * voice_data_bytes + 9 * voice.frame;
                voice.frame += frames;
                // Each voice has a 0x100-byte record: decoder state at its start, resampler state
                // at 0x20 and envelope state at 0x40. The commands keep the low 24 bits of an
                // address, as the top 8 hold the opcode.
                const std::uint32_t state = state_base + v * 0x100;

                cmd(OpLoadCodebook << 24 | 64, book_addr & 0xFFFFFF);
                cmd(OpLoadBuffer << 24 | (9 * frames) << 12 | 0x000, data & 0x00FFFFF8);
                cmd(OpDecodeAdpcm << 24 | (state & 0xFFFFFF), (first ? 1u : 0u) << 28 | (32 * frames) << 16 | 0x150);
                // Reading starts at 0x170, 32 bytes or one 16-sample frame after the decoder's
                // output address of 0x150.
                cmd(OpResample << 24 | ((state + 0x20) & 0xFFFFFF),
                    (first ? 1u : 0u) << 30 | voice.pitch << 14 | 0x170 << 2);
                // Only task 0 sets the volumes. Later tasks send the mix command without them and
                // rely on the envelope state saved in the voice's record.
                if (first) {
                    cmd(OpSetVolume << 24 | 0x7000, 0x00400000);
                    cmd(OpSetVolume << 24 | 0x06u << 16 | 0x1000, 0x6000u << 16 | 0x2000);
                    cmd(OpSetVolume << 24 | 0x04u << 16 | 0x6000, 0x00300000);
                    cmd(OpMixEnvelope << 24 | 0x10000 | 0x0800, (state + 0x40) & 0xFFFFFF);
                } else {
                    cmd(OpMixEnvelope << 24, (state + 0x40) & 0xFFFFFF);
                }
            }
            cmd(OpInterleave << 24, 0);
            // 184 samples * 2 channels * 2 bytes = 736, so the outputs of successive tasks join
            // without gaps.
            const std::uint32_t out = output_base + static_cast<std::uint32_t>(t) * 736;
            cmd(OpSaveBuffer << 24 | 736u << 12 | 0x000, out & 0xFFFFFF);

            const std::uint32_t addr = list_base + static_cast<std::uint32_t>(t) * list_stride;
            for (std::size_t i = 0; i < list.size(); ++i) {
                put_u32(addr + 4 * static_cast<std::uint32_t>(i), list[i]);
            }
            OSTask task{};
            task.type = os_task_type_audio;
            task.ucode_data = image_addr;
            task.ucode_data_size = ucode_data_len;
            task.data_ptr = addr;
            task.data_size = static_cast<std::uint32_t>(4 * list.size());
            tasks_.push_back(task);
        }
    }

    guestos::RdramRegion region_;
    std::uint8_t* rdram_ = nullptr;
    std::vector<OSTask> tasks_;
};

// Built on the first call, which main makes before the benchmarks start, so the setup stays out of
// the measured time.
Synth& synth() {
    static Synth s;
    return s;
}

void BM_OneSecondOfEightVoices(benchmark::State& state) {
    for (auto _ : state) {
        if (!synth().second()) {
            // SkipWithError does not leave the loop by itself, so the break is needed.
            state.SkipWithError("an audio task failed");
            break;
        }
    }
    // An iteration is one second of audio, so iterations per second of run time is the real-time
    // factor: 500 iterations in 0.4 s give 1250.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OneSecondOfEightVoices)->Unit(benchmark::kMillisecond);

// The calling thread's processor time: on a shared machine the wall clock also counts the
// time other programs held the core.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The median of batches of seconds, against the target of 1,000 seconds per second.
int report_target() {
    constexpr int batches = 15;
    constexpr int seconds_per_batch = 20;
    std::vector<double> per_second;
    for (int b = 0; b < batches; ++b) {
        const double start = thread_seconds();
        for (int i = 0; i < seconds_per_batch; ++i) {
            if (!synth().second()) {
                std::fprintf(stderr, "an audio task failed\n");
                return 2;
            }
        }
        per_second.push_back((thread_seconds() - start) / seconds_per_batch);
    }
    // With 15 batches, index 7 is the true middle value, so a few disturbed batches do not move
    // the result. A median of 0.0008 s prints as 0.800 ms and 1250x.
    std::sort(per_second.begin(), per_second.end());
    const double x = 1.0 / per_second[per_second.size() / 2];
    std::printf("one second of eight voices: %.3f ms of processor time, %.0fx real time (target at least 1000x): %s\n",
                1e3 / x, x, x >= 1000.0 ? "met" : "missed");
    // A missed target is only printed; the exit code is 2 just when a task fails.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The first second after start, before any other has run: the same input every time.
    if (!synth().second()) {
        std::fprintf(stderr, "an audio task failed\n");
        return 2;
    }
    std::printf("checksum of the first second's output and voice states: %016llx\n",
                static_cast<unsigned long long>(synth().checksum()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return report_target();
}
