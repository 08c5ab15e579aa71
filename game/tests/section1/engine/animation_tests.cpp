// Animation table, AnimationInfo accessors, the double-buffered animation streams on the
// runtime's PI path with a synthetic ROM, and the bone-entry decoder.
#include "tvn2/arena.h"
#include "tvn2/assets.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/sdk.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "tvn2_cartridge_data/animation_files.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_testing/fake_routines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using tvn2_testing::AnimationInfoRecord;
using tvn2_testing::BoneEntry;
using Bytes = std::vector<std::uint8_t>;
namespace as = tvn2::anim_stream;

// Passes a DMA reply on to the queue it was meant for and ignores the memory pointer. A sender
// that replaces the default has to do this, or a read that did start would get no reply.
void recording_sender(std::uint8_t*, std::uint32_t queue, std::uint32_t message) {
    guestos::enqueue_external_message(queue, message, false, true);
}

tvn2_testing::FakeRoutines& fakes() {
    return tvn2_testing::FakeRoutines::instance();
}

// A record whose bytes are all `seed` + index, so every record of a file is told apart.
Bytes marked_record(std::uint8_t seed) {
    // The length matches what ready_record reads back, so a whole record is compared. Index 0 of
    // seed 0x10 is 0x10 and of seed 0x20 is 0x20, and the two differ at every later index too.
    Bytes r(98);
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i] = static_cast<std::uint8_t>(seed + i);
    }
    return r;
}

constexpr std::uint32_t out = 0x80600000u;

// Serves the stream code from a synthetic ROM that holds four AnimationInfo records, a one-record
// animation (6800) and a three-record one (6801). Tests start the loader themselves with
// func_800118F4, so state planted before that call shows what the start resets.
class AnimationStreams : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        fakes().reset();
        tvn2_testing::AssetTableBuilder assets;
        // An asset's number comes from the order of the add calls. The empty entries push the info
        // block to animation_info_asset and the two animations to 6800 and 6801, so an extra add
        // here would shift everything after it.
        for (std::uint32_t n = 1; n < animation_info_asset; ++n) {
            assets.add_stored({});
        }
        Bytes info;
        for (int i = 0; i < 4; ++i) {
            AnimationInfoRecord r;
            for (std::size_t b = 0; b < r.bytes.size(); ++b) {
                // The high digit tells the record and the rest the byte: byte 2 of record 1 is
                // 0x12.
                r.bytes[b] = static_cast<std::uint8_t>(0x10 * i + b);
            }
            const auto e = r.encode();
            info.insert(info.end(), e.begin(), e.end());
        }
        infos = info;
        assets.add_stored(info);
        for (std::uint32_t n = animation_info_asset + 1; n < 6800; ++n) {
            assets.add_stored({});
        }
        // The header halfword packs two values. 0x0C05 has 3 in its top six bits and 5 below them;
        // 0x1003 in the next file has 4 and 3. The accessor test relies on these numbers.
        assets.add_stored(tvn2_testing::animation_file(0x0C05, 2, {marked_record(0x40)})); // 6800
        assets.add_stored(tvn2_testing::animation_file(
            0x1003, -7, {marked_record(0x10), marked_record(0x20), marked_record(0x30)})); // 6801
        quorix_testing::RomBuilder rom(tvn2_testing::AssetTableBuilder::rom_size());
        assets.write(rom);
        // The ROM has to be in place before the cartridge handle is made and func_80003CB0 runs.
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        quorix_testing::GuestCall c(rdram);
        write_u32(cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
        c.call(func_80003CB0);
        // Taken after the setup calls, so later differences count only what the loader itself
        // holds.
        baseline = read_u32(heap_live_count);
    }
    void TearDown() override {
        // The sender outlives a test, and one test installs a sender that writes through a pointer
        // to its own local vector. It has to be gone before the next test reads from the ROM.
        quorix::set_dma_reply_sender(nullptr);
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // Returns the integer result only. Routines that answer in a float register are called through
    // their own GuestCall, where f0 can be read.
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    std::uint32_t stream(std::uint32_t slot = 1) const { return animation_stream(slot); }
    // Follows the slot's ready index into its table of buffer pointers, so the result is the
    // buffer the stream currently offers, not the one a pending read is filling.
    Bytes ready_record(std::uint32_t slot = 1) const {
        const std::uint32_t r = stream(slot);
        return read_bytes(read_u32(r + as::buffers + 4 * read_u8(r + as::ready)), 98);
    }
    // Read as signed because a seek past the end leaves the count below zero.
    std::int32_t remaining(std::uint32_t slot = 1) const {
        return static_cast<std::int32_t>(read_u32(stream(slot) + as::remaining));
    }
    Bytes infos;
    std::uint32_t baseline = 0;
};

TEST_F(AnimationStreams, LoaderStartResetsEverySlotAndStopFreesWhatItTook) {
    // Leftovers in slot 2 and shape 3, so that the checks below see a real reset and not memory
    // that was zero anyway.
    write_u8(effect_levels + 8 * 2 + 3, 4);
    write_u8(body_shapes + 3, 7);
    run(func_800118F4);
    EXPECT_EQ(read_bytes(read_u32(animation_info_pointer), infos.size()), infos);
    for (std::uint32_t s = 0; s < slot_count; ++s) {
        EXPECT_EQ(read_u8(stream(s) + as::fresh), 1);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(stream(s) + as::id)), -1);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(stream(s) + as::frame)), -1);
        EXPECT_NE(read_u32(stream(s) + as::buffers), 0u);
        EXPECT_EQ(read_u8(effect_levels + 8 * s + 0), 0); // byte 0 of each group is left alone
        for (std::uint32_t e = 1; e < 8; ++e) {
            EXPECT_EQ(read_u8(effect_levels + 8 * s + e), 0xFF);
        }
        EXPECT_EQ(read_u8(body_shapes + s), 0);
    }
    EXPECT_EQ(read_u16(event_sound_switch), 1);
    // The start raises the live count by nine, and the stop below has to bring it back to the
    // baseline even with a read pending.
    EXPECT_EQ(read_u32(heap_live_count), baseline + 9);
    run(func_800124F4, {1, 6801}); // leaves a request in flight
    // An assertion, because without a pending read the stop would only be tested in its easy case.
    ASSERT_EQ(read_u8(stream() + as::in_flight), 1);
    run(func_80011AA8);
    EXPECT_EQ(read_u32(heap_live_count), baseline);
    EXPECT_EQ(read_u32(animation_info_pointer), 0u);
    EXPECT_EQ(read_u32(stream(1) + as::buffers + 4), 0u);
}

// With a single record there is nothing to read ahead: it is ready at once, the remaining count is
// 0 and no second request goes out.
TEST_F(AnimationStreams, OneRecordIsReadyAfterOpeningWithNothingInFlight) {
    run(func_800118F4);
    run(func_800124F4, {1, 6800});
    EXPECT_EQ(ready_record(), marked_record(0x40));
    EXPECT_EQ(read_u8(stream() + as::in_flight), 0);
    EXPECT_EQ(remaining(), 0);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(stream() + as::id)), 6800);
}

// Opening makes record 1 ready and already requests record 2. Each step then waits for the pending
// record, makes it ready and requests the one after it, as long as there is one.
TEST_F(AnimationStreams, RecordsArriveInOrderWhileTheNextIsInFlight) {
    run(func_800118F4);
    run(func_800124F4, {1, 6801});
    EXPECT_EQ(ready_record(), marked_record(0x10));
    EXPECT_EQ(read_u8(stream() + as::in_flight), 1);
    run(func_8001258C, {1});
    EXPECT_EQ(ready_record(), marked_record(0x20));
    // The count covers records not yet requested: it is 0 here although the third is still in
    // flight and becomes ready on the next step.
    EXPECT_EQ(remaining(), 0);
    run(func_8001258C, {1});
    EXPECT_EQ(ready_record(), marked_record(0x30));
    EXPECT_EQ(read_u8(stream() + as::in_flight), 0);
    run(func_8001258C, {1}); // drained: nothing to wait for, nothing changes
    EXPECT_EQ(ready_record(), marked_record(0x30));
}

// The rope contacts written since `mark_contacts`, as (side, strand, slot, flags).
using Contact = std::array<std::int32_t, 4>;
// Both halves are 0x77, which is neither a slot nor an effect flag used here, so a changed word
// means the contact was written.
constexpr std::uint32_t contact_mark = 0x00770077u;
void mark_contacts(std::uint8_t* rdram) {
    for (std::uint32_t c = 0; c < 12; ++c) {
        sw(rdram, rope_contacts + 4 * c, contact_mark);
    }
}
// Contacts lie side by side with three strands each, so index 7 is side 2, strand 1. The order of
// the result follows the table, not the order of the writes.
std::vector<Contact> written_contacts(const std::uint8_t* rdram) {
    std::vector<Contact> out;
    for (std::uint32_t c = 0; c < 12; ++c) {
        const std::uint32_t a = rope_contacts + 4 * c;
        if (lw(rdram, a) != contact_mark) {
            out.push_back(
                {static_cast<std::int32_t>(c / 3), static_cast<std::int32_t>(c % 3), lh(rdram, a), lh(rdram, a + 2)});
        }
    }
    return out;
}

TEST_F(AnimationStreams, SeekingToAnOddFrameOpensItsRecordAndANewIdRemovesEffects) {
    run(func_800118F4);
    run(func_800124F4, {1, 6800});
    // Marked only now, so contacts touched while 6800 was opened do not count.
    mark_contacts(rdram);
    // A frame other than -1, to show that the seek resets it.
    write_u16(stream() + as::frame, 9);
    // A record covers two frames: frame 3 falls in record index 1 (0x20) and frame 4, further
    // down, in index 2 (0x30).
    run(func_800123FC, {1, 6801, 3});
    EXPECT_EQ(ready_record(), marked_record(0x20));
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(stream() + as::frame)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(stream() + as::id)), 6801);
    // Effect 0's level byte was never set (0): it is the only one placed, and it is emptied.
    EXPECT_EQ(written_contacts(rdram), (std::vector<Contact>{{0, 0, 1, 0}}));
    mark_contacts(rdram);
    run(func_800123FC, {1, 6801, 4}); // same id: the effects stay
    EXPECT_EQ(ready_record(), marked_record(0x30));
    EXPECT_TRUE(written_contacts(rdram).empty());
}

TEST_F(AnimationStreams, SeekingPastTheEndRequestsNothing) {
    std::vector<std::uint32_t> lengths;
    // The sender is a plain function pointer, so its lambda can't capture; it reaches the local
    // list through this static pointer.
    static std::vector<std::uint32_t>* seen;
    seen = &lengths;
    // Runs before the sender is swapped, so the loader's own reads stay out of the list.
    run(func_800118F4);
    quorix::set_dma_reply_sender([](std::uint8_t* rdram, std::uint32_t queue, std::uint32_t message) {
        seen->push_back(queue);
        recording_sender(rdram, queue, message);
    });
    // Frame 7 would need record index 3, but 6800 has only index 0.
    run(func_800123FC, {2, 6800, 7});
    EXPECT_LT(remaining(2), 0);
    EXPECT_EQ(read_u8(stream(2) + as::in_flight), 0);
    // Neither stepping the stream nor func_80010F80 may treat the negative count as records still
    // to fetch.
    run(func_8001258C, {2});
    run(func_80010F80, {2, 0});
    EXPECT_TRUE(lengths.empty());
    EXPECT_EQ(read_u32(stream(2) + as::io_blocks + io_message::length), 0u);
}

TEST_F(AnimationStreams, TableAndAttributeAccessors) {
    // The table is built only while this word is set, and the build clears it.
    write_u32(animation_table_pending, 1);
    write_f64(animation_length_factor, 0.25);
    run(func_800115E0);
    EXPECT_EQ(read_u32(animation_table_pending), 0u);
    const std::uint32_t table = read_u32(animation_table_pointer);
    // Entries are four bytes, starting with id 6800: the header halfword, then a signed halfword.
    // Id 6801 is therefore at offset 4, and its -7 comes back sign-extended.
    EXPECT_EQ(read_u16(table + 4), 0x1003u);
    EXPECT_EQ(run(func_80011690, {6801}), static_cast<std::uint32_t>(-7));
    EXPECT_EQ(run(func_80011690, {6800}), 2u);
    EXPECT_EQ(run(func_800116EC, {6801}), 4u);
    {
        quorix_testing::GuestCall c(rdram);
        EXPECT_EQ(c.call(func_800116AC, {6800}).f0, 5 * 0.25f);
    }
    // 13090 - 6800 = 6290. With all bits set, the top six give 63.
    write_u16(table + 4 * 6290, 0xFFFF); // the last id is addressed too
    EXPECT_EQ(run(func_800116EC, {13090}), 63u);
    write_u32(table + 4 * 6290, 0);
    run(func_800115E0); // built once: a second call changes nothing
    EXPECT_EQ(read_u16(table + 4 * 6290), 0u);

    // The attribute accessors below also need the info block, which this call loads.
    run(func_800118F4);
    // A filler that shows whether the call wrote anything; a refused id returns 1 and leaves all
    // 27 bytes alone.
    write_bytes(out, Bytes(27, 0xEE));
    EXPECT_EQ(run(func_8001178C, {out, 6799}), 1u);
    EXPECT_EQ(read_bytes(out, 27), Bytes(27, 0xEE));
    run(func_8001178C, {out, 6801});
    // An info record takes 36 bytes, so id 6801 is bytes 36 to 71. The output reorders them: r[18]
    // and r[19] come before r[5], and 0xF9 is -7 as a byte.
    const Bytes r(infos.begin() + 36, infos.begin() + 72); // bytes 0x10 + i
    const Bytes want{0,    0,    0,    12,    0xF9,  0,     0,     4,     r[3], r[4], r[18], r[19], r[5], r[6],
                     r[7], r[8], r[9], r[10], r[11], r[12], r[17], r[16], r[2], 1,    r[13], r[14], r[15]};
    EXPECT_EQ(read_bytes(out, 27), want);
    EXPECT_EQ(run(func_800118C0, {6802}), read_u32(animation_info_pointer) + 72 + 20);
}

TEST_F(AnimationStreams, IdsOutsideTheTableReadAsNoAnimation) {
    write_u32(animation_table_pending, 1);
    run(func_800115E0);
    run(func_800118F4);
    const std::uint32_t table = read_u32(animation_table_pointer);
    // Words planted just past the table and before it: neither may be read.
    write_u32(table + animation_table_bytes, 0x7FFF7FFFu);
    // If read as entries, these words would give 32767 and 31 instead of 0.
    write_u32(table - 4, 0x7FFF7FFFu);
    // One past the last id, the largest positive halfword, -1 as a halfword, one before the first
    // id, and the most negative halfword.
    for (const std::uint32_t id : {13091u, 0x7FFFu, 0xFFFFu, 6799u, 0x8000u}) {
        EXPECT_EQ(run(func_80011690, {id}), 0u) << id;
        EXPECT_EQ(run(func_800116EC, {id}), 0u) << id;
        quorix_testing::GuestCall c(rdram);
        EXPECT_EQ(c.call(func_800116AC, {id}).f0, 0.0f) << id;
        write_bytes(out, Bytes(27, 0xEE));
        EXPECT_EQ(run(func_8001178C, {out, id}), 1u) << id;
        EXPECT_EQ(read_bytes(out, 27), Bytes(27, 0xEE)) << id;
        write_u16(stream(1) + as::id, static_cast<std::uint16_t>(id));
        EXPECT_EQ(run(func_8001170C, {1}), 0u) << id;
    }
    // Before the table is built (pointer 0) every id reads the same way.
    write_u32(animation_table_pointer, 0);
    write_u32(animation_info_pointer, 0);
    EXPECT_EQ(run(func_80011690, {6800}), 0u);
    EXPECT_EQ(run(func_800116EC, {6800}), 0u);
    EXPECT_EQ(run(func_8001178C, {out, 6800}), 1u);
    // The id is valid here, so the 0 comes from the null pointers alone.
    write_u16(stream(1) + as::id, 6800);
    EXPECT_EQ(run(func_8001170C, {1}), 0u);
}

TEST_F(AnimationStreams, PhaseValueUsesTheThresholdFrame) {
    run(func_800118F4);
    const std::uint32_t info = read_u32(animation_info_pointer);
    write_u16(stream(0) + as::id, 6800);
    // Below the threshold the result is the high digit of byte 0, so 0x70 gives 7. From the frame
    // in byte 13 onward it is byte 14, here 9.
    write_u8(info + 0, 0x70);
    write_u8(info + 13, 0);
    write_u8(info + 14, 9);
    // A plain frame >= threshold test would already give 9 at frames 0, 5 and 200, so a threshold
    // of 0 needs its own case.
    for (std::int16_t f : {-1, 0, 5, 200}) {
        write_u16(stream(0) + as::frame, static_cast<std::uint16_t>(f));
        EXPECT_EQ(run(func_8001170C, {0}), 7u) << f; // threshold 0: none
    }
    write_u8(info + 13, 5);
    write_u16(stream(0) + as::frame, 4);
    EXPECT_EQ(run(func_8001170C, {0}), 7u);
    // The threshold frame itself already counts: 4 gives 7 and 5 gives 9.
    write_u16(stream(0) + as::frame, 5);
    EXPECT_EQ(run(func_8001170C, {0}), 9u);
}

class BoneDecoder : public quorix_testing::GuestMemoryTest {
protected:
    static constexpr std::uint32_t src = 0x80600001u; // entries sit at any byte
    static constexpr std::uint32_t rot = 0x80600100u;
    static constexpr std::uint32_t tr = 0x80600110u;
    void SetUp() override {
        GuestMemoryTest::SetUp();
        // Both units are exact in binary, so the results can be compared for equality.
        write_f64(rotation_unit, 0.5);
        write_f64(relative_translation_unit, 0.25);
    }
    // Returns how many bytes the decoder consumed, from the advanced pointer it gives back. An
    // entry takes 4 bytes without a translation, 7 with a relative one and 8 with an absolute one.
    std::uint32_t decode(const BoneEntry& e) {
        write_bytes(src, tvn2_testing::encode_bone(e));
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(func_8001366C, {src, rot, tr}).v0) - src;
    }
    std::array<float, 3> at(std::uint32_t a) const { return {read_f32(a), read_f32(a + 4), read_f32(a + 8)}; }
};

TEST_F(BoneDecoder, RotationsAndTheThreeTranslationForms) {
    write_f32(tr, 9.0f);
    write_f32(tr + 4, 9.0f);
    write_f32(tr + 8, 9.0f);
    BoneEntry e;
    // Angles are unsigned: 1023 * 0.5 is 511.5, not a small negative turn.
    e.rx = 1023;
    e.ry = 2;
    e.rz = 513;
    EXPECT_EQ(decode(e), 4u);
    EXPECT_EQ(at(rot), (std::array<float, 3>{511.5f, 1.0f, 256.5f}));
    EXPECT_EQ(at(tr), (std::array<float, 3>{9.0f, 9.0f, 9.0f})); // T clear: untouched

    // Relative before any absolute: from whatever TranslationBase holds.
    write_f32(translation_base, 1.0f);
    write_f32(translation_base + 4, 2.0f);
    write_f32(translation_base + 8, 3.0f);
    e.move = BoneEntry::Move::relative;
    // Relative steps are signed and scaled, then added to the base: 1 + -127 * 0.25 = -30.75.
    e.tx = -127;
    e.ty = 4;
    e.tz = 0;
    EXPECT_EQ(decode(e), 7u);
    EXPECT_EQ(at(tr), (std::array<float, 3>{1.0f - 31.75f, 3.0f, 3.0f}));

    // Absolute values are stored unscaled, and they also become the base for later relative
    // entries.
    e.move = BoneEntry::Move::absolute;
    e.tx = -1023;
    e.ty = 1023;
    e.tz = -511;
    EXPECT_EQ(decode(e), 8u);
    EXPECT_EQ(at(tr), (std::array<float, 3>{-1023.0f, 1023.0f, -511.0f}));
    EXPECT_EQ(at(translation_base), at(tr));

    // Counted from the new base: -1023 + 8 * 0.25 = -1021. The base itself does not move, so
    // successive relative entries do not add up.
    e.move = BoneEntry::Move::relative;
    e.tx = 8;
    e.ty = -8;
    e.tz = 1;
    EXPECT_EQ(decode(e), 7u);
    EXPECT_EQ(at(tr), (std::array<float, 3>{-1021.0f, 1021.0f, -510.75f}));
    EXPECT_EQ(at(translation_base), (std::array<float, 3>{-1023.0f, 1023.0f, -511.0f})); // kept
}

} // namespace
