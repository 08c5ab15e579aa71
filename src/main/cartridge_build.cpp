// The test build's side of program_build.h: the synthetic cartridge that tvn2_make_cartridge
// writes (its identity header, generated beside the image), the check that takes its mutated
// images as the same game, the test pad and virtual pads before the frame loop's update, and the
// pause of the display-loss shutdown.
#include "program_build.h"

#include "entry_options.h"
#include "shutdown_signals.h"
#include "switches.h"
#include "test_pad.h"
#include "window_callbacks.h"

#include "guestos/runtime_exit.h"
#include "platform/switches.h"
#include "quorixui/prism_context.h"
#include "tvn2/registration.h"

#include "tvn2_cartridge_identity.h"
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The test build runs on the synthetic cartridge: it registers that image in place of the
// supported ROM, under a program id of its own, so that its data folder (the stored ROM, saves and
// settings) is never the shipped program's, whose stored ROM it would otherwise delete as invalid.
// The cartridge's mutated images are the same game: when JTN_AUTOBOOT names one of them (as the
// generator writes it, big-endian), its digest is the one registered.
constexpr const char* cartridge_program_id = "Tvn2QuorixiledCartridge";

std::uint32_t image_word(const std::vector<char>& bytes, std::uint32_t rom) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        v = v << 8 | static_cast<std::uint8_t>(bytes[rom + i]);
    }
    return v;
}

void put_image_word(std::vector<char>& bytes, std::uint32_t rom, std::uint32_t v) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        bytes[rom + i] = static_cast<char>(v >> (24 - 8 * i));
    }
}

// True when `bytes` are the registered image with exactly one fault that the generator's
// mutations write: a broken jump table entry or screen descriptor word, or one asset table word
// zeroed.
bool is_mutated_cartridge(std::vector<char> bytes) {
    namespace sites = tvn2_cartridge_identity::mutation_sites;
    const std::size_t table_end = sites::asset_table_rom + 4u * std::size_t{sites::asset_table_words};
    int faults = 0;
    for (const sites::Word& entry : sites::words) {
        if (entry.rom + 4u > bytes.size()) {
            return false;
        }
        if (image_word(bytes, entry.rom) != entry.value) {
            put_image_word(bytes, entry.rom, entry.value);
            ++faults;
        }
    }
    if (table_end > bytes.size()) {
        return false;
    }
    for (std::size_t r = 0; r < sites::asset_table_runs.size(); ++r) {
        const sites::Run& run = sites::asset_table_runs[r];
        const std::uint32_t end =
            r + 1 < sites::asset_table_runs.size() ? sites::asset_table_runs[r + 1].first : sites::asset_table_words;
        for (std::uint32_t k = run.first; k < end; ++k) {
            const std::uint32_t at = sites::asset_table_rom + 4u * k;
            const std::uint32_t word = image_word(bytes, at);
            if (word != run.value) {
                if (word != 0) {
                    return false;
                }
                put_image_word(bytes, at, run.value);
                ++faults;
            }
        }
    }
    return faults == 1 && XXH3_64bits(bytes.data(), bytes.size()) == tvn2_cartridge_identity::rom_hash;
}

// The digest of the image JTN_AUTOBOOT names when it is a mutated cartridge; 0 otherwise.
std::uint64_t mutated_autoboot_digest() {
    const char* path = platform::switch_value(entry_switches::autoboot);
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
    const std::uint64_t digest = XXH3_64bits(bytes.data(), bytes.size());
    if (digest == tvn2_cartridge_identity::rom_hash || !is_mutated_cartridge(std::move(bytes))) {
        return 0;
    }
    return digest;
}

// The pause of the display-loss shutdown (JTN_DISPLAY_LOSS_PAUSE), which makes its race with main's
// return play out every time. The main thread's event pump would meet the lost display, and be
// held in Xlib's handler for good, when the X server goes while it reads the connection: with the
// pause the main loop's update runs once every 250 ms only (a person's keys still arrive, a little
// later), and not at all once the quit is requested. The loss is then met by the window's watches
// on their own threads, and the main thread runs the runtime's shutdown on the quit request and
// comes to main's return, as it does when the loss comes just after its pump; the display-loss
// shutdown waits for that return, and a second more, before its saves: main's return, were it let
// through, would have ended the process by then.
std::chrono::milliseconds display_loss_pause{0};

void pause_display_loss_shutdown(bool (*main_settled)()) {
    const auto deadline = std::chrono::steady_clock::now() + display_loss_pause;
    while (!main_settled() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(1), left));
}

// Whether the main loop's update is left out now, under the display-loss pause.
bool update_held_for_display_loss_pause() {
    if (display_loss_pause.count() == 0) {
        return false;
    }
    static std::chrono::steady_clock::time_point last_update;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_update < std::chrono::milliseconds(250) || guestos::exit_requested()) {
        return true;
    }
    last_update = now;
    return false;
}

// The test build's pad (JTN_TEST_PAD): attached at the first frame-loop update, once SDL's
// joystick subsystems run, then moved before the update (the virtual pads, then the event pump).
std::optional<std::filesystem::path> test_pad_commands;

void update_gfx_with_test_aids(void* context) {
    if (update_held_for_display_loss_pause()) {
        return;
    }
    if (test_pad_commands) {
        attach_test_pad(*test_pad_commands); // only the first call attaches
        step_test_pad();
    }
    update_gfx(context);
}

} // namespace

const char* program_id() {
    return cartridge_program_id;
}

quorix::GameEntry registered_game() {
    quorix::GameEntry entry = tvn2::game_entry();
    entry.rom_hash = tvn2_cartridge_identity::rom_hash;
    entry.internal_name = tvn2_cartridge_identity::header_name;
    entry.rom_size = static_cast<std::size_t>(tvn2_cartridge_identity::rom_size);
    if (const std::uint64_t mutated = mutated_autoboot_digest(); mutated != 0) {
        entry.rom_hash = mutated;
    }
    return entry;
}

// The image's graphics microcode is synthetic: the renderer knows it only by the rows of its
// segments' hashes.
void register_build_microcode() {
    std::vector<quorixui::renderer::MicrocodeRow> rows;
    for (const auto& segment : tvn2_cartridge_identity::graphics_microcode) {
        rows.push_back({segment.text, segment.length, segment.hash, tvn2_cartridge_identity::graphics_microcode_name});
    }
    quorixui::renderer::set_extra_microcode_rows(std::move(rows));
}

void install_build_shutdown_pause() {
    const std::optional<long> seconds = decimal_option(platform::switch_value(entry_switches::display_loss_pause));
    if (seconds && *seconds >= 1 && *seconds <= 9) {
        display_loss_pause = std::chrono::seconds(*seconds);
        set_display_loss_pause(&pause_display_loss_shutdown);
    }
}

void install_build_input(GraphicsCallbackTable& graphics) {
    test_pad_commands = test_pad_command_file(platform::switch_value(entry_switches::test_pad));
    graphics.update_gfx = &update_gfx_with_test_aids;
}
