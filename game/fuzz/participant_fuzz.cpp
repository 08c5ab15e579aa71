// Fuzz target of the participant records and the animation frame records: arbitrary 21-byte packed
// records go through unpacking, and packing the result again must give the same 21 bytes back
// (every packed bit is carried by exactly one field); the unpacked record is expanded into a
// ParticipantSetup over arbitrary choice tables, twice, and both setups must be equal, with
// nothing written around the setup and the kept bytes 1 and 10 inside their counts; arbitrary
// frame records go through the bone-entry decoder, entry after entry, as the pose update reads
// them. Whatever the input, nothing may crash, hang or trip a sanitizer.
//
// Input: bytes 0-20 the packed record, then up to 98 bytes of a frame record (the rest of its
// 128-byte buffer stays zero), then up to 128 bytes of choice tables: the body part-slot list and
// the halfword lists that the body model, image and override tables of every choice point at.
#include "fuzz_rdram.h"
#include "fuzz_target.h"

#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/participants.h"

#include "guestos/guest_memory.h"
#include "guestos/threads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvn2;

constexpr std::uint32_t packed = 0x80600000u;
constexpr std::uint32_t record = 0x80600040u;
constexpr std::uint32_t repacked = 0x80600080u;
constexpr std::uint32_t frame = 0x80600100u; // a 128-byte buffer
constexpr std::uint32_t outputs = 0x80600200u;
constexpr std::uint32_t setup = 0x80600400u; // with 64 guard bytes on either side
constexpr std::uint32_t second = 0x80600800u;
constexpr std::uint32_t lists = 0x80610000u; // the fuzzed choice tables
constexpr std::uint32_t list_bytes = 128u;
constexpr std::uint8_t guard = 0xA5u;

guestos::RdramRegion& region() {
    return tvn2_fuzz::game_side_rdram("participant fuzz");
}

std::uint32_t call(std::uint8_t* rdram, NativeFunction fn, std::uint32_t a0, std::uint32_t a1, std::uint32_t a2 = 0) {
    return tvn2_fuzz::call(rdram, fn, {a0, a1, a2});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 21) {
        return 0;
    }
    std::uint8_t* rdram = region().base();
    guestos::fill_guest(rdram, guestos::sign_extend_addr(packed), 0, 0x300);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(packed), data, 21);
    call(rdram, func_8001C770, packed, record);
    call(rdram, func_8001C42C, record, repacked);
    for (std::uint32_t i = 0; i < 21; ++i) {
        if (guestos::load_u8(rdram, guestos::sign_extend_addr(packed + i)) !=
            guestos::load_u8(rdram, guestos::sign_extend_addr(repacked + i))) {
            std::fprintf(stderr, "participant fuzz: byte %u of the packed record changed on a round trip\n", i);
            std::abort();
        }
    }

    // The expansion over the fuzzed tables: every choice's body lists and override rows point into
    // them, and the body part-slot list is their first 17 bytes.
    const std::size_t table_at = 21 + 98;
    const std::size_t tables = size > table_at ? std::min<std::size_t>(size - table_at, list_bytes) : 0;
    guestos::fill_guest(rdram, guestos::sign_extend_addr(lists), 0, list_bytes);
    if (tables != 0) {
        guestos::copy_to_guest(rdram, guestos::sign_extend_addr(lists), data + table_at, tables);
    }
    guestos::fill_guest(rdram, guestos::sign_extend_addr(slot_list_body), 0, 18);
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(slot_list_body), guestos::sign_extend_addr(lists),
                                 17);
    for (std::uint32_t c = 0; c < 16; ++c) {
        const auto put = [&](std::uint32_t at, std::uint32_t v) {
            guestos::store_u32(rdram, guestos::sign_extend_addr(at), v);
        };
        put(body_models + 4 * c, lists + 2 * c);
        put(body_images + 4 * c, lists + 4 * c);
        put(body_models_alt + 4 * c, lists + 6 * c);
        put(choice3_sets + 4 * c, lists + 8 * c);
        put(choice54_sets + 4 * c, c % 3 == 0 ? special_part_sets[c % 3] : lists + 3 * c);
    }
    for (const std::uint32_t at : {setup, second}) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(at - 64), guard, participant_setup_size + 128);
    }
    call(rdram, func_8001A858, record, setup);
    call(rdram, func_8001A858, record, second);
    for (std::uint32_t i = 0; i < participant_setup_size + 128; ++i) {
        const auto at = [&](std::uint32_t base) {
            return guestos::load_u8(rdram, guestos::sign_extend_addr(base - 64 + i));
        };
        const bool inside = i >= 64 && i < 64 + participant_setup_size;
        if (at(setup) != at(second) || (!inside && at(setup) != guard)) {
            std::fprintf(stderr, "participant fuzz: setup byte %d differs or a guard byte changed\n",
                         static_cast<int>(i) - 64);
            std::abort();
        }
    }
    if (guestos::load_u8(rdram, guestos::sign_extend_addr(setup + setup_entry::byte1)) >= 4 ||
        guestos::load_u8(rdram, guestos::sign_extend_addr(setup + setup_entry::byte10)) >= 8) {
        std::fprintf(stderr, "participant fuzz: a kept byte outside its count\n");
        std::abort();
    }

    const std::size_t n = std::min<std::size_t>(size - 21, 98);
    guestos::copy_to_guest(rdram, guestos::sign_extend_addr(frame), data + 21, n);
    std::uint32_t src = frame;
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        const std::uint32_t next = call(rdram, func_8001366C, src, outputs + 24 * k, outputs + 24 * k + 12);
        const std::uint32_t step = next - src;
        if (step != 4 && step != 7 && step != 8) {
            std::fprintf(stderr, "participant fuzz: a bone entry of %u bytes\n", step);
            std::abort();
        }
        src = next;
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    std::vector<std::uint8_t> zeros(21 + 98, 0);
    std::vector<std::uint8_t> ones(21 + 98, 0xFF);
    std::vector<std::uint8_t> mixed(21 + 98);
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        mixed[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    std::vector<std::uint8_t> tables(21 + 98 + 128);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        tables[i] = static_cast<std::uint8_t>(i < 21 ? i * 13 : i * 7 % 26);
    }
    return {zeros, ones, mixed, std::vector<std::uint8_t>(21, 0x5A), tables};
}
