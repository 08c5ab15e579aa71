// Fuzz target of the Controller Pak file system: an arbitrary 32 KiB pak image (shorter inputs are
// padded with zeros, longer ones cut) becomes the runtime's pak file, and the game's SDK code
// mounts it, runs the consistency check again, then find, file state, read and delete over what
// the directory holds. Whatever the image, nothing may crash, hang or trip a sanitizer.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/game_functions.h"
#include "tvn2/sdk.h"

#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/message_queue.h"
#include "guestos/si.h"
#include "guestos/threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tvn2;

constexpr std::uint32_t queue = 0x80300000u;
constexpr std::uint32_t ring = 0x80300040u;
constexpr std::uint32_t rec = port_accessory_records;
constexpr std::uint32_t entry_copy = 0x80310000u; // a directory entry's codes, name, extension
constexpr std::uint32_t out = 0x80310040u;
constexpr std::uint32_t state = 0x80310080u;
constexpr std::uint32_t data = 0x80311000u;

ScratchFolder& scratch() {
    static ScratchFolder folder{scratch_root() / ("tvn2_pak_fuzz_" + std::to_string(::getpid()))};
    return folder;
}
std::filesystem::path save_path() {
    return scratch().path / "tvn.tvn2.jp.bin";
}

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("pak fuzz");
        guestos::mark_game_side_thread();
        std::filesystem::create_directories(scratch().path);
        guestos::set_save_path_source(&save_path);
        return made;
    }();
    return r;
}

using tvn2_fuzz::call;

guestos::PakImage fresh() {
    guestos::PakImage image{};
    guestos::format_empty_pak(image);
    return image;
}

} // namespace

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    const guestos::PakImage empty = fresh();
    seeds.emplace_back(empty.begin(), empty.end());
    // One two-page file at page 5 and an entry whose chain joins it.
    guestos::PakImage files = empty;
    for (std::uint32_t base : {0x100u, 0x200u}) {
        files[base + 11] = 6;
        files[base + 13] = 1;
        files[base + 15] = 6;
        std::uint32_t sum = 0;
        for (std::uint32_t i = 10; i < 256; ++i) {
            sum += files[base + i];
        }
        files[base + 1] = static_cast<std::uint8_t>(sum);
    }
    const std::uint8_t entry[8] = {'N', 'T', 'J', 'E', 0x30, 0x31, 0x00, 0x05};
    std::copy_n(entry, 8, &files[0x300]);
    files[0x308] = 0x02;
    std::copy_n(entry, 8, &files[0x320]);
    files[0x327] = 0x07;
    seeds.emplace_back(files.begin(), files.end());
    // Every identity copy damaged.
    guestos::PakImage broken = empty;
    for (std::uint32_t b : {1u, 3u, 4u, 6u}) {
        broken[32 * b] ^= 0x01;
    }
    seeds.emplace_back(broken.begin(), broken.end());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    guestos::RdramRegion& memory = region();
    std::uint8_t* rdram = memory.base();
    guestos::PakImage image{};
    std::copy_n(input, std::min(size, image.size()), image.begin());

    guestos::reset_si_state();
    guestos::set_pak_in_own_image(true);
    {
        std::ofstream file(guestos::pak_path_for_save(save_path()), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    memory.clear();
    guestos::reset_external_messages();
    guestos::create_message_queue(rdram, queue, ring, 16);
    guestos::set_os_event_message(guestos::event_si, queue, 1);

    call(rdram, func_80035D00, {queue, rec, 0});
    call(rdram, func_80038920, {rec});
    const std::uint32_t dir_start = guestos::load_u32(rdram, guestos::sign_extend_addr(rec + accessory::dir_start));
    for (std::uint32_t j = 0; j < pak_directory_entries; ++j) {
        // The codes, name and extension the pak's own entry j holds, through the block layer.
        if (call(rdram, func_80036D40, {queue, 0, dir_start + j, entry_copy}) != PakOk) {
            continue;
        }
        const std::uint32_t game = guestos::load_u32(rdram, guestos::sign_extend_addr(entry_copy));
        const std::uint32_t company = guestos::load_u16(rdram, guestos::sign_extend_addr(entry_copy + 4));
        call(rdram, func_80035650, {rec, company, game, entry_copy + 16, entry_copy + 12, out});
        call(rdram, func_800354B0, {rec, j, state});
        call(rdram, func_80035070, {rec, j, 0, 0, 512, data});
        call(rdram, func_80035070, {rec, j, 0, 256 * (j % 4), 256, data});
        if ((j & 1) != 0) {
            call(rdram, func_80034E50, {rec, company, game, entry_copy + 16, 0});
        }
    }
    call(rdram, func_80035AF0, {rec, out});
    guestos::deliver_external_messages(rdram);
    return 0;
}
