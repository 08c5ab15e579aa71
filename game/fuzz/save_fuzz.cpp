// Fuzz target of the front end's save image: an arbitrary 32 KiB save RAM image (shorter inputs
// are padded with zeros, longer ones cut; a set top bit of the first byte puts the right header
// in front, so most inputs reach the validation) becomes the runtime's save RAM, and the save
// start-up runs over it (header check, load, validation and repair or the format), then every
// load of the character, settings, set-up and entry areas. Whatever the image, nothing may
// crash, hang or trip a sanitizer.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2_cartridge_data/save_tables.h"

#include "tvn2/assets.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"

#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/message_queue.h"
#include "guestos/threads.h"
#include "quorix/game_state.h"
#include "quorix/paths.h"
#include "quorix/saves.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tvn2;
namespace fs = tvn2::fesave;

constexpr std::uint32_t lock_ring = 0x80600000u;
constexpr std::uint32_t buffer = 0x80500000u;
constexpr std::uint32_t empty_asset_table = 0x80700000u; // zero words: every file empty

ScratchFolder& scratch() {
    static ScratchFolder folder{scratch_root() / ("tvn2_save_fuzz_" + std::to_string(::getpid()))};
    return folder;
}

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("save fuzz");
        guestos::mark_game_side_thread();
        std::filesystem::create_directories(scratch().path);
        quorix::set_config_path(scratch().path);
        quorix::set_current_game("tvn.tvn2.jp");
        quorix::set_save_type(3);
        quorix::start_saving(made.base());
        std::atexit([] { quorix::finish_save_thread(); }); // the save thread ends before the statics
        return made;
    }();
    return r;
}

std::uint32_t call(std::uint8_t* rdram, NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(0x807FFF00u);
    int i = 0;
    for (const std::uint32_t a : args) {
        ctx.r[4 + i++] = sign_extend32(a);
    }
    fn(rdram, &ctx);
    return static_cast<std::uint32_t>(ctx.r2);
}

// The copies of the save that a format keeps would pile up over a run.
void remove_kept_copies() {
    std::error_code ec;
    const std::filesystem::path folder = quorix::get_save_file_path().parent_path();
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (e.path().filename().string().find(".kept") != std::string::npos) {
            std::filesystem::remove(e.path(), ec);
        }
    }
}

std::vector<std::uint8_t> header_image() {
    std::vector<std::uint8_t> image(0x8000, 0);
    for (std::uint32_t i = 0; i < 32; ++i) {
        image[i] = fs::header_pattern[i & 3u];
    }
    return image;
}

} // namespace

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    seeds.emplace_back(0x8000, 0);   // blank: a format
    seeds.push_back(header_image()); // every block bad
    std::vector<std::uint8_t> ones = header_image();
    std::fill(ones.begin() + 32, ones.end(), 0xFF);
    seeds.push_back(ones);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    guestos::RdramRegion& memory = region();
    std::uint8_t* rdram = memory.base();
    std::vector<std::uint8_t> image(0x8000, 0);
    std::copy_n(input, std::min(size, image.size()), image.begin());
    if (size > 0 && (input[0] & 0x80) != 0) {
        std::copy_n(header_image().begin(), 32, image.begin());
    }
    memory.clear();
    guestos::reset_external_messages();
    // An empty asset table (every file empty) for the real asset routines.
    guestos::store_u32(rdram, guestos::sign_extend_addr(asset_file_table_word), empty_asset_table);
    guestos::store_u32(rdram, guestos::sign_extend_addr(asset_size_table_word), empty_asset_table);
    quorix::store_save_bytes(image.data(), 0, image.size());
    tvn2_test::install_save_tables(rdram);
    guestos::create_message_queue(rdram, controllers::si_access_lock, lock_ring, 1);
    guestos::send_message(rdram, controllers::si_access_lock, 0, 0);
    // The controller read that gives the lock back completes on the SI event.
    guestos::set_os_event_message(guestos::event_si, controllers::si_access_lock, 0);

    call(rdram, func_800FC1B0);
    call(rdram, func_800F7504);
    call(rdram, func_800F6970);
    call(rdram, func_800F6E54, {buffer});
    for (std::uint32_t n = 23; n < 27; ++n) {
        call(rdram, func_800F459C, {n});
    }
    call(rdram, func_800F826C);
    call(rdram, func_800F8428);
    call(rdram, func_800F887C);
    call(rdram, func_800F8A38);
    call(rdram, func_800F81BC);
    const std::uint32_t img = guestos::load_u32(rdram, guestos::sign_extend_addr(fs::image_pointer));
    if (img != 0) {
        for (std::uint32_t r = 0; r < 25; ++r) {
            call(rdram, func_800F8FC8, {img + 0x7390 + 9 * r, fs::entry_records + 58 * r});
        }
    }
    call(rdram, func_800F5088, {fs::extra_block_entry});
    call(rdram, func_800FC254);
    guestos::deliver_external_messages(rdram);
    remove_kept_copies();
    return 0;
}
