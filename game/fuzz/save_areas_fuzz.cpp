// Fuzz target of the front end's save areas and its Controller Pak file. The input's first
// 0x1D00 bytes become the game's file on the runtime's in-memory pak (a set top bit of the first
// byte puts every record and block checksum right, so most inputs reach the unpacks), and the
// participant and group reads run over it: the read with its check and repair, then both
// unpacks. The bytes after it become blocks 2-6 and 9 of the SaveImage, and every load of those
// areas runs over them, with the competition's set-up apply. Whatever the bytes, nothing may
// crash, hang or trip a sanitizer.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2_cartridge_data/save_tables.h"

#include "tvn2/assets.h"
#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/sdk.h"

#include "guestos/callbacks.h"
#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/message_queue.h"
#include "guestos/os_device_routines.h"
#include "guestos/si.h"
#include "guestos/threads.h"
#include "quorix/sections.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using namespace tvn2;
namespace fs = tvn2::fesave;

constexpr std::uint32_t lock_ring = 0x80600000u;
constexpr std::uint32_t image_at = 0x80400000u; // the SaveImage, 0x9D00 bytes
constexpr std::uint32_t header = 0x80500000u;   // an EntrySetHeader and scratch
constexpr std::uint32_t edited_cards = 0x80640000u;
constexpr std::uint32_t edited_profiles = 0x80650000u;
constexpr std::uint32_t outcome_table = 0x80660000u;
constexpr std::uint32_t outcome_order = 0x80661000u;
constexpr std::uint32_t empty_asset_table = 0x80700000u; // zero words: every file empty

// Blocks 2-6 and 9 in the order the input fills them.
struct Area {
    std::uint32_t offset, bytes;
};
constexpr Area areas[] = {{0x6ED0, 0x360}, {0x7240, 0x140}, {0x7390, 0x336},
                          {0x76D0, 0x157}, {0x7830, 0x167}, {0x7B70, 0x20F}};

// Section 4's set-up routines: the reader answers an entry's id, the others do nothing.
void setup_entry_id(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = static_cast<std::uint32_t>(ctx->r4);
    ctx->r2 =
        e < 50 ? guestos::load_u16(rdram, guestos::sign_extend_addr(frontend::shell::setup_entry_table + 12 * e)) : 0;
}
void does_nothing(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 0;
}

InputCallbackTable& input() {
    static InputCallbackTable table{};
    return table;
}

guestos::RdramRegion& region() {
    static guestos::RdramRegion r = [] {
        guestos::RdramRegion made = tvn2_fuzz::reserve_rdram("save areas fuzz");
        guestos::mark_game_side_thread();
        guestos::set_save_path_source(nullptr); // the pak lives in memory
        guestos::set_input_callbacks(&input());
        quorix::add_loaded_function(fs::setup_entry_id_vram, setup_entry_id);
        quorix::add_loaded_function(fs::setup_entry_set_vram, does_nothing);
        quorix::add_loaded_function(fs::recount_points_vram, does_nothing);
        // The front-end card and profile routines the default participants are built with.
        for (const std::uint32_t vram :
             {frontend_card_build, frontend_pack_fields172, frontend_unpack_fields172, frontend_read_field172,
              frontend_pack_fields50, frontend_read_field50, frontend_profile_build, frontend_slot_fields}) {
            quorix::add_loaded_function(vram, does_nothing);
        }
        return made;
    }();
    return r;
}

std::uint32_t call(std::uint8_t* rdram, NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
    GuestContext ctx;
    init_guest_context(&ctx);
    const std::uint32_t sp = 0x807FFF00u;
    ctx.r29 = sign_extend32(sp);
    int i = 0;
    for (const std::uint32_t a : args) {
        if (i < 4) {
            ctx.r[4 + i] = sign_extend32(a);
        } else {
            guestos::store_u32(rdram, guestos::sign_extend_addr(sp + 16 + 4 * static_cast<std::uint32_t>(i - 4)), a);
        }
        ++i;
    }
    fn(rdram, &ctx);
    return static_cast<std::uint32_t>(ctx.r2);
}

void put_be32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}
std::uint32_t save_checksum(const std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t n) {
    std::uint32_t g = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        g += i + (static_cast<std::uint32_t>(b[at + i]) << (i & 15u));
    }
    return g;
}

// Every record checksum, the two region checksums and the block's own made right.
void make_checksums_right(std::vector<std::uint8_t>& b) {
    for (std::size_t k = 0; k < 16; ++k) {
        put_be32(b, 215 * k + 211, save_checksum(b, 215 * k, 211));
        put_be32(b, 0xD70 + 184 * k + 180, save_checksum(b, 0xD70 + 184 * k, 180));
    }
    put_be32(b, 0x1920, save_checksum(b, 0, 0x1920));
    put_be32(b, 0x1C84, save_checksum(b, 0x1924, 0x360));
    put_be32(b, 0x1CFC, save_checksum(b, 0, 0x1CFC)); // the synthetic table's entry 14
}

void set_up(std::uint8_t* rdram) {
    tvn2_test::install_save_tables(rdram);
    guestos::create_message_queue(rdram, controllers::si_access_lock, lock_ring, 1);
    guestos::send_message(rdram, controllers::si_access_lock, 0, 0);
    guestos::set_os_event_message(guestos::event_si, controllers::si_access_lock, 0);
    guestos::store_u32(rdram, guestos::sign_extend_addr(fs::image_pointer), image_at);
    guestos::store_u32(rdram, guestos::sign_extend_addr(fs::extra_block_pointer), image_at + fs::cart_part_bytes);
    guestos::store_u32(rdram, guestos::sign_extend_addr(edited_card_block), edited_cards);
    guestos::store_u32(rdram, guestos::sign_extend_addr(edited_profile_block), edited_profiles);
    guestos::store_u32(rdram, guestos::sign_extend_addr(fs::outcome_table_word), outcome_table);
    guestos::store_u32(rdram, guestos::sign_extend_addr(fs::outcome_order_word), outcome_order);
    guestos::store_u8(rdram, guestos::sign_extend_addr(fs::pak_port_byte), 0xFF);
    const char name[] = "TORVANE 2 SAVE";
    for (std::uint32_t i = 0; i < sizeof name; ++i) {
        guestos::store_u8(rdram, guestos::sign_extend_addr(fs::pak_game_name + i), static_cast<std::uint8_t>(name[i]));
    }
    guestos::store_u8(rdram, guestos::sign_extend_addr(fs::pak_extension), 'B');
    call(rdram, controller_init_shim, {0, 0x80300200u, controller_status_records});
    call(rdram, func_800309C0, {4});
}

} // namespace

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    std::vector<std::uint8_t> zeros(0x1D00 + 0x1000, 0);
    seeds.push_back(zeros); // a bad file: the default comes back
    zeros[0] = 0x80;
    seeds.push_back(zeros); // every checksum right
    std::vector<std::uint8_t> ones(0x1D00 + 0x1000, 0xFF);
    seeds.push_back(ones);
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input_bytes, std::size_t size) {
    guestos::RdramRegion& memory = region();
    std::uint8_t* rdram = memory.base();
    std::vector<std::uint8_t> file(fs::pak_file_bytes, 0);
    std::copy_n(input_bytes, std::min(size, file.size()), file.begin());
    if ((file[0] & 0x80) != 0) {
        make_checksums_right(file);
    }
    memory.clear();
    guestos::reset_external_messages();
    // An empty asset table (every file empty) for the real asset routines.
    guestos::store_u32(rdram, guestos::sign_extend_addr(asset_file_table_word), empty_asset_table);
    guestos::store_u32(rdram, guestos::sign_extend_addr(asset_size_table_word), empty_asset_table);
    guestos::reset_si_state();
    guestos::set_pak_in_own_image(true);
    set_up(rdram);

    // The game's file on a fresh pak, holding the input.
    call(rdram, func_800F5808);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(image_at + fs::cart_part_bytes), file.data(), file.size());
    call(rdram, func_800F53D8, {0});
    guestos::store_u32(rdram, guestos::sign_extend_addr(fs::lock_word), call(rdram, func_800049F4));
    {
        GuestContext ctx;
        init_guest_context(&ctx);
        ctx.r29 = sign_extend32(0x807FFF00u);
        guestos::store_u32(rdram, guestos::sign_extend_addr(0x807FFF00u + 16), fs::pak_file_bytes);
        guestos::store_u32(rdram, guestos::sign_extend_addr(0x807FFF00u + 20), image_at + fs::cart_part_bytes);
        ctx.r4 = sign_extend32(fs::pak_record);
        ctx.r5 = sign_extend32(guestos::load_u32(rdram, guestos::sign_extend_addr(fs::pak_file_number)));
        ctx.r6 = 1;
        ctx.r7 = 0;
        func_80035070(rdram, &ctx);
    }
    call(rdram, func_80004A38);
    guestos::store_u32(rdram, guestos::sign_extend_addr(fs::lock_word), 0);
    call(rdram, func_800FB458, {0});
    call(rdram, func_800FBBE8, {0});

    // Blocks 2-6 and 9 from the rest of the input, through every load.
    std::size_t at = file.size();
    for (const Area& a : areas) {
        std::vector<std::uint8_t> bytes(a.bytes, 0);
        if (at < size) {
            std::copy_n(input_bytes + at, std::min<std::size_t>(size - at, a.bytes), bytes.begin());
        }
        at += a.bytes;
        guestos::copy_to_guest(rdram, guestos::sign_extend_addr(image_at + a.offset), bytes.data(), bytes.size());
    }
    call(rdram, func_800F8110);
    call(rdram, func_800F9CEC, {0});
    call(rdram, func_800F9CEC, {0xFFFFFFFFu});
    for (std::uint32_t s = 0; s < 3; ++s) {
        call(rdram, func_800F94F8, {s, header + 0x40});
        call(rdram, func_800F9564, {s, header});
        for (std::uint32_t g = 0; g < 8; ++g) {
            call(rdram, func_800F78F4, {g});
        }
    }
    for (std::uint32_t b = 0; b < 2; ++b) {
        call(rdram, func_800FAB28, {b});
        call(rdram, func_800FA540, {b});
    }
    call(rdram, func_800FB190, {outcome_table});
    call(rdram, func_800FB074, {114, header});
    guestos::deliver_external_messages(rdram);
    return 0;
}
