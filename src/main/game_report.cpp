#include "game_report.h"

#include "audio_output.h"
#include "switches.h"

#include "guestos/guest_memory.h"
#include "guestos/renderer_context.h"
#include "platform/files.h"
#include "platform/switches.h"
#include "quorix/start.h"

#include <xxhash.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t vi_per_second = 60;
constexpr std::size_t max_call_depth = 18;
// The renderer takes a task's list address as a physical one.
constexpr std::uint32_t physical_mask = 0x03FFFFFFu;

std::uint32_t segmented_address(const std::uint32_t (&segments)[16], std::uint32_t address) {
    return segments[(address >> 24) & 0xFu] + (address & 0x00FFFFFFu) + 0x80000000u;
}

// --- The report's hooks ---------------------------------------------------------------------------

GameReport* active_report = nullptr;
void (*chained_vi_callback)() = nullptr;
std::unique_ptr<guestos::renderer::RendererContext> (*wrapped_create)(std::uint8_t*, WindowHandle, bool) = nullptr;

// Forwards every operation to the program's renderer context; graphics tasks are reported first.
class ReportingContext final : public guestos::renderer::RendererContext {
public:
    ReportingContext(std::unique_ptr<guestos::renderer::RendererContext> inner, GameReport& report)
        : inner_(std::move(inner)), report_(report) {}

    bool is_ready() override { return inner_->is_ready(); }
    std::uint32_t setup_error() override { return inner_->setup_error(); }
    std::uint32_t active_graphics_api() override { return inner_->active_graphics_api(); }
    bool apply_config(const guestos::renderer::GraphicsConfig& old_config,
                      const guestos::renderer::GraphicsConfig& new_config) override {
        return inner_->apply_config(old_config, new_config);
    }
    void use_immediate_present() override { inner_->use_immediate_present(); }
    void run_graphics_task(const OSTask& task) override {
        report_.graphics_task(task);
        inner_->run_graphics_task(task);
    }
    void run_placeholder_workload(std::uint32_t framebuffer_address) override {
        inner_->run_placeholder_workload(framebuffer_address);
    }
    void present_screen() override { inner_->present_screen(); }
    void stop() override { inner_->stop(); }
    std::uint32_t output_refresh_rate() override { return inner_->output_refresh_rate(); }
    float render_scale() override { return inner_->render_scale(); }

private:
    std::unique_ptr<guestos::renderer::RendererContext> inner_;
    GameReport& report_;
};

std::unique_ptr<guestos::renderer::RendererContext> create_reporting_context(std::uint8_t* rdram, WindowHandle window,
                                                                             bool developer_mode) {
    active_report->set_rdram(rdram);
    std::unique_ptr<guestos::renderer::RendererContext> inner = wrapped_create(rdram, window, developer_mode);
    if (inner == nullptr) {
        return inner;
    }
    return std::make_unique<ReportingContext>(std::move(inner), *active_report);
}

void report_vi_tick() {
    active_report->vi_tick();
    if (chained_vi_callback != nullptr) {
        chained_vi_callback();
    }
}

std::uint64_t output_sound_batches() {
    return audio_output().sound_batches();
}

} // namespace

namespace {

// The bytes a command of a display list reads from guest memory, besides its own words: the
// vertices of G_VTX, the matrix of G_MTX, the block of G_MOVEMEM, and the texels and palettes that
// the RDP's load commands take from the image G_SETTIMG named. Each is hashed as guest memory holds
// it; a range outside guest memory is hashed as its address alone, and none is longer than the
// texture memory's 4 KiB (a load cannot take more).
class ReadBytes {
public:
    explicit ReadBytes(const std::uint8_t* rdram, XXH3_state_t* state) : rdram_(rdram), state_(state) {}

    void command(const std::uint32_t (&segments)[16], std::uint32_t w0, std::uint32_t w1) {
        switch (w0 >> 24) {
        case 0x01: // G_VTX: n vertices of 16 bytes
            hash(segmented_address(segments, w1), ((w0 >> 12) & 0xFFu) * 16u);
            break;
        case 0xDA: // G_MTX and G_MOVEMEM: a length in 8-byte units less one
        case 0xDC: hash(segmented_address(segments, w1), (((w0 >> 19) & 0x1Fu) + 1u) * 8u); break;
        case 0xFD: // G_SETTIMG
            image_ = segmented_address(segments, w1);
            image_bits_ = 4u << ((w0 >> 19) & 3u);
            image_width_ = (w0 & 0xFFFu) + 1u;
            break;
        case 0xF3: // G_LOADBLOCK: lrs + 1 texels from the image's start
            hash(image_, (((w1 >> 12) & 0xFFFu) + 1u) * image_bits_ / 8u);
            break;
        case 0xF0: // G_LOADTLUT: count + 1 colours of 16 bits
            hash(image_, (((w1 >> 14) & 0x3FFu) + 1u) * 2u);
            break;
        case 0xF4: { // G_LOADTILE: the rows ult..lrt, texels uls..lrs of each (10.2 fixed point)
            const std::uint32_t uls = ((w0 >> 12) & 0xFFFu) >> 2, ult = (w0 & 0xFFFu) >> 2;
            const std::uint32_t lrs = ((w1 >> 12) & 0xFFFu) >> 2, lrt = (w1 & 0xFFFu) >> 2;
            const std::uint32_t row = image_width_ * image_bits_ / 8u;
            const std::uint32_t texels = lrs >= uls ? lrs - uls + 1u : 0u;
            for (std::uint32_t t = ult; t <= lrt && t - ult < 1024u; ++t) {
                hash(image_ + t * row + uls * image_bits_ / 8u, texels * image_bits_ / 8u);
            }
            break;
        }
        default: break;
        }
    }

private:
    static constexpr std::uint32_t max_bytes = 4096;

    void hash(std::uint32_t address, std::uint32_t bytes) {
        bytes = std::min(bytes, max_bytes);
        if (bytes == 0) {
            return;
        }
        // Whole words from the one that holds the first byte: memory holds host-order words.
        const std::uint32_t first = address & ~3u;
        const std::uint32_t length = ((address + bytes + 3u) & ~3u) - first;
        const std::int64_t guest = guestos::sign_extend_addr(first);
        if (!guestos::guest_range_ok(guest, length)) {
            XXH3_64bits_update(state_, &address, sizeof(address));
            return;
        }
        XXH3_64bits_update(state_, rdram_ + guestos::host_offset(guest), length);
    }

    const std::uint8_t* rdram_;
    XXH3_state_t* state_;
    std::uint32_t image_ = 0, image_bits_ = 16, image_width_ = 1;
};

} // namespace

DisplayListDigest digest_display_lists(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t max_commands) {
    DisplayListDigest out;
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    std::uint32_t segments[16] = {};
    std::vector<std::uint32_t> stack;
    ReadBytes read(rdram, state);
    std::uint32_t pc = start;
    out.truncated = true;
    while (out.commands < max_commands) {
        const std::int64_t address = guestos::sign_extend_addr(pc);
        if ((pc & 7u) != 0 || !guestos::guest_range_ok(address, 8)) {
            break;
        }
        const std::uint32_t words[2] = {guestos::load_u32(rdram, address), guestos::load_u32(rdram, address + 4)};
        XXH3_64bits_update(state, words, sizeof(words));
        read.command(segments, words[0], words[1]);
        ++out.commands;
        pc += 8;
        const std::uint32_t op = words[0] >> 24;
        if (op == 0xDE) {
            if (((words[0] >> 16) & 0xFFu) == 0) { // a call; 1 branches without return
                if (stack.size() >= max_call_depth) {
                    break;
                }
                stack.push_back(pc);
            }
            pc = segmented_address(segments, words[1]);
        } else if (op == 0xDF) {
            if (stack.empty()) {
                out.truncated = false;
                break;
            }
            pc = stack.back();
            stack.pop_back();
        } else if (op == 0xDB && ((words[0] >> 16) & 0xFFu) == 0x06) {
            segments[((words[0] & 0xFFFFu) >> 2) & 0xFu] = words[1] & 0x00FFFFFFu;
        }
    }
    out.digest = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return out;
}

GameReport::GameReport(std::FILE* out, std::span<const GameReportWord> words, AudioCount audio)
    : out_(out), words_(words), audio_(audio), tick_values_(words.size()) {}

void GameReport::set_rdram(const std::uint8_t* rdram) {
    std::lock_guard lock(mutex_);
    rdram_ = rdram;
}

namespace {

// The value of `bytes` bytes at `vram`, when guest memory holds them at an address aligned for
// their width.
std::optional<std::uint32_t> read_value(const std::uint8_t* rdram, std::uint32_t vram, std::uint8_t bytes) {
    const std::int64_t address = guestos::sign_extend_addr(vram);
    const bool aligned = bytes == 1 || (bytes == 2 && (vram & 1u) == 0) || (bytes == 4 && (vram & 3u) == 0);
    if (rdram == nullptr || !aligned || !guestos::guest_range_ok(address, bytes)) {
        return std::nullopt;
    }
    return bytes == 1   ? guestos::load_u8(rdram, address)
           : bytes == 2 ? guestos::load_u16(rdram, address)
                        : guestos::load_u32(rdram, address);
}

// The value at the word's address, or for a word read through a pointer at `offset` past the
// address the word at `vram` holds.
std::optional<std::uint32_t> read_high(const std::uint8_t* rdram, const GameReportWord& word) {
    if (!word.through_pointer) {
        return read_value(rdram, word.vram, word.bytes);
    }
    const std::optional<std::uint32_t> pointer = read_value(rdram, word.vram, 4);
    // Only a KSEG0 address names guest memory; the sum may wrap past the top, which the range check meets.
    if (!pointer || (*pointer & 0x80000000u) == 0) {
        return std::nullopt;
    }
    return read_value(rdram, *pointer + word.offset, word.bytes);
}

// The word's value: a joined word's two parts, high and low, when both can be read.
std::optional<std::uint32_t> read_word(const std::uint8_t* rdram, const GameReportWord& word) {
    const std::optional<std::uint32_t> high = read_high(rdram, word);
    if (!high || word.low_bytes == 0) {
        return high;
    }
    if (word.bytes + word.low_bytes > 4) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> low = read_value(rdram, word.low_vram, word.low_bytes);
    if (!low) {
        return std::nullopt;
    }
    return *high << (8u * word.low_bytes) | *low;
}

// Hex digits of the word's value.
int digits(const GameReportWord& word) {
    return 2 * (word.bytes + word.low_bytes);
}

} // namespace

void GameReport::collect_tick_values(const std::uint8_t* rdram) {
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if (!words_[i].every_tick) {
            continue;
        }
        TickValues& seen = tick_values_[i];
        const std::optional<std::uint32_t> value = read_word(rdram, words_[i]);
        if (value && std::find(seen.values.begin(), seen.values.end(), *value) == seen.values.end()) {
            if (seen.values.size() < max_tick_values) {
                seen.values.push_back(*value);
            } else {
                seen.more = true;
            }
        }
    }
}

void GameReport::write_words(const std::uint8_t* rdram) {
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const GameReportWord& word = words_[i];
        if (word.every_tick) {
            TickValues& seen = tick_values_[i];
            if (seen.values.empty()) {
                std::fprintf(out_, " %s=-", word.name);
            } else {
                std::fprintf(out_, " %s=", word.name);
                for (std::size_t k = 0; k < seen.values.size(); ++k) {
                    std::fprintf(out_, "%s0x%0*" PRIX32, k == 0 ? "" : "/", digits(word), seen.values[k]);
                }
                std::fputs(seen.more ? "/+" : "", out_);
            }
            seen = TickValues{};
            continue;
        }
        const std::optional<std::uint32_t> value = read_word(rdram, word);
        if (!value) {
            std::fprintf(out_, " %s=-", word.name);
            continue;
        }
        std::fprintf(out_, " %s=0x%0*" PRIX32, word.name, digits(word), *value);
    }
}

void GameReport::vi_tick() {
    std::lock_guard lock(mutex_);
    collect_tick_values(rdram_);
    if (++vi_ % vi_per_second != 0) {
        return;
    }
    const std::uint64_t audio = audio_ != nullptr ? audio_() : 0;
    std::fprintf(out_, "second %" PRIu64 " vi=%" PRIu64 " frames=%" PRIu64 " audio=%" PRIu64, ++seconds_, vi_, frames_,
                 audio - audio_at_last_second_);
    audio_at_last_second_ = audio;
    write_words(rdram_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void GameReport::graphics_task(const OSTask& task) {
    std::lock_guard lock(mutex_);
    if (rdram_ == nullptr) {
        return;
    }
    const DisplayListDigest d = digest_display_lists(rdram_, 0x80000000u | (task.data_ptr & physical_mask));
    std::fprintf(out_, "frame %" PRIu64 " vi=%" PRIu64 " digest=%016" PRIX64 " commands=%" PRIu32 "%s\n", ++frames_,
                 vi_, d.digest, d.commands, d.truncated ? " truncated" : "");
    std::fflush(out_);
}

void install_game_report(quorix::StartCallbacks& tables, std::span<const GameReportWord> words) {
    const char* path = platform::switch_value(entry_switches::game_report);
    if (path == nullptr || *path == '\0' || active_report != nullptr) {
        return;
    }
    // A named pipe at the path would hold the start until a reader came: only a file is written.
    std::string problem;
    std::FILE* out = platform::open_diagnostic_file(path, platform::FileMode::text, &problem);
    if (out == nullptr) {
        std::fprintf(stderr, "[jtn] the game report cannot be written to %s (%s)\n", path, problem.c_str());
        return;
    }
    // Lives as long as the process: the VI and gfx threads may report until the very end.
    active_report = new GameReport(out, words, &output_sound_batches);
    chained_vi_callback = tables.events.vi_callback;
    tables.events.vi_callback = &report_vi_tick;
    if (tables.renderer.create_render_context != nullptr) {
        wrapped_create = tables.renderer.create_render_context;
        tables.renderer.create_render_context = &create_reporting_context;
    }
    std::fprintf(stderr, "[jtn] game report: %s\n", path);
}
