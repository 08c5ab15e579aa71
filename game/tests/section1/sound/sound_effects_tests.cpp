// The game's sound glue on the real driver: remapped sound effects, event sounds and the ring
// sound, positional volumes, the music state machine, the loadable bank sets with their request
// words and deferred frees, and the rumble pulse requests.
#include "support/sound_test_support.h"

#include "tvn2/camera.h"
#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/participants.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_glue.h"
#include "tvn2_cartridge_data/asset_rom.h"

#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/rom_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace sound_testing;
using namespace tvn2_testing;
namespace ch = tvn2::sound::ch;
using tvn2::controllers::rumble_request;

Sound held(std::uint8_t note = 0x3C) {
    Bytes s = full_envelope();
    // The note lasts 127 units, about 79 updates at 60 a second, so a sound started by a test ends
    // early only if something stops it.
    s.insert(s.end(), {note, 0x7F, cmd::end});
    return {s, 0};
}

class SoundEffects : public SoundDriverTest {
protected:
    void SetUp() override {
        SoundDriverTest::SetUp();
        // 230 sounds make ids up to 229 valid for the driver. A refusal of 227 therefore comes
        // from the game's own limit of 226 and not from the end of the table.
        load_sounds(std::vector<Sound>(230, held()));
        // -1 in the two hold counters means that no hold is running. A 0 would still be a pending
        // count and would delay the first ring sound or music start.
        write_u32(sfx::ring_hold, 0xFFFFFFFFu);
        write_u16(sfx::music_hold, 0xFFFF);
    }
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    // Sound ids of the running channels, in channel order.
    std::vector<std::uint32_t> playing_ids() {
        std::vector<std::uint32_t> out;
        // The search starts at 4 to leave out the conductor channels, which run a sequence and
        // have no sound id to report.
        for (std::uint32_t i = 4; i < 28; ++i) {
            if (field32(i, ch::position) != 0) {
                out.push_back(field16(i, ch::sound_id));
            }
        }
        return out;
    }
    std::uint32_t channel_of(std::uint32_t h) {
        for (std::uint32_t i = 0; i < 28; ++i) {
            // Idle channels have handle 0, so looking for 0 would match the first of them. It is
            // refused and reported as not found. Unlike the driver tests' lookup this one ignores
            // the stream position.
            if (h != 0 && field32(i, ch::handle) == h) {
                return i;
            }
        }
        return 0xFFFFFFFFu;
    }
};

TEST_F(SoundEffects, SoundEffectsAreRemappedAndIdsAbove226PlayNothing) {
    // The remap table begins at request 1025, so entry 27 serves request 1025 + 27 = 1052. A
    // remapped value of -1 plays nothing.
    write_u16(sfx::remap_table, 7);               // request 1025
    write_u16(sfx::remap_table + 2 * 27, 0xFFFF); // request 1052: -1
    const std::uint32_t h = run(func_80015DC0, {1025});
    EXPECT_NE(h, 0u);
    EXPECT_EQ(playing_ids(), std::vector<std::uint32_t>{7});
    EXPECT_EQ(field8(channel_of(h), ch::sound_send), 0u);
    // Only the low 16 bits count: 0xFFFFFFFF is -1 and 0x10000 + 300 is 300, over the limit. The
    // same high bits with 226 below them do play.
    for (std::uint32_t request : {227u, 0xFFFFFFFFu, 1052u, 0x10000u + 300u}) {
        EXPECT_EQ(run(func_80015DC0, {request}), 0u) << request;
    }
    EXPECT_EQ(playing_ids(), std::vector<std::uint32_t>{7});
    EXPECT_NE(run(func_80015DC0, {0x10000u + 226u}), 0u); // the low 16 bits count
}

TEST_F(SoundEffects, EventSoundsAreNotStackedAndTheRingSoundIsHeld) {
    write_u16(sfx::event_sounds + 2 * 5, 3);
    write_u16(sfx::event_sounds + 2 * 6, 45);
    write_u16(sfx::event_sounds + 2 * 7, 0xFFFF);
    // Event 5 is sent twice while its sound still runs and gives one instance only. Event 7 maps
    // to -1 and starts nothing.
    run(func_80015EAC, {5});
    run(func_80015EAC, {5});
    run(func_80015EAC, {7});
    EXPECT_EQ(playing_ids(), std::vector<std::uint32_t>{3});

    // The music routine counts the ring hold down: one instance per 21 calls, in three slots.
    write_u16(sfx::music_tracks, 0xFFFF);
    write_u16(sfx::music_request, 0);
    std::vector<int> started_at;
    std::vector<std::uint32_t> handles;
    for (int frame = 0; frame < 64; ++frame) {
        // The next handle read before the call is the one a new sound will get. A change
        // afterwards therefore shows that a sound started and also which handle it has.
        const std::uint32_t before = read_u32(snd::next_handle);
        run(func_80015EAC, {6});
        if (read_u32(snd::next_handle) != before) {
            started_at.push_back(frame);
            handles.push_back(before);
        }
        run(func_800164FC, {0, 0, 1});
    }
    EXPECT_EQ(started_at, (std::vector<int>{0, 21, 42, 63}));
    // The fourth start comes back to the first of the three slots and replaces handles[0], while
    // the other two slots keep the second and third.
    EXPECT_EQ(read_u32(sfx::ring_handles + 0), handles[3]);
    EXPECT_EQ(read_u32(sfx::ring_handles + 4), handles[1]);
    EXPECT_EQ(read_u32(sfx::ring_handles + 8), handles[2]);

    // A reset starts the looped sound once and forgets the per-id handles.
    run(func_80015EAC, {0});
    const std::uint32_t looped = read_u32(sfx::looped_handle);
    EXPECT_EQ(field16(channel_of(looped), ch::sound_id), 51u);
    EXPECT_EQ(read_u32(sfx::id_handles + 4 * 3), 0u);
    // The looped sound already runs, so a further reset must leave its handle alone instead of
    // starting a second loop.
    run(func_80015EAC, {0xFFFF});
    EXPECT_EQ(read_u32(sfx::looped_handle), looped);
}

// The volume is held to 128 from above only: a distant participant's goes negative.
TEST_F(SoundEffects, PositionalVolumesFallWithDistance) {
    // Volume = trunc(1 x (0 - 1 x (d - 0))) + 48 + ...: the curve gives 128 - d.
    write_f64(sfx::d_curve_50, 0.0);
    write_f64(sfx::d_curve_58, 1.0);
    write_f64(sfx::d_curve_60, 80.0);
    write_f64(sfx::d_curve_68, 1.0);
    struct Case {
        float x, z;
        std::uint32_t volume;
    } cases[] = {{0, 0, 128}, {30, 0, 98}, {0, -40, 88}, {300, 0, 0xFF54}, {0, 5000, 0xECF8}};
    for (const Case& c : cases) {
        write_f32(camera_eye, 0);
        write_f32(camera_eye + 8, 0);
        // The x difference is taken as X - x but the z difference as Z + z, so the two coordinates
        // need different signs to give the wanted offset. With the eye at 0 the distance is simply
        // the length of (x, z).
        write_f32(sfx::model_x + 2 * sfx::model_stride, -c.x); // dx = X - x
        write_f32(sfx::model_z + 2 * sfx::model_stride, c.z);  // dz = Z + z
        run(func_8001606C, {2, 9});
        const std::uint32_t h = read_u32(sfx::id_handles + 4 * 9);
        ASSERT_NE(channel_of(h), 0xFFFFFFFFu) << c.x;
        EXPECT_EQ(field16(channel_of(h), ch::volume), c.volume) << c.x << " " << c.z;
    }
}

TEST_F(SoundEffects, PositionalEventsRequestRumbleOnlyForEnabledParticipantsWithAPort) {
    write_u8(sfx::rumble_patterns + 44, 2);
    write_u8(sfx::pattern_pulses + 2, 3);
    write_u8(sfx::pattern_on + 2, 4);
    write_u8(sfx::pattern_off + 2, 5);
    // The event has no sound of its own, so only the rumble part of the routine is tested. The
    // request value 300 below is 256 + 44 and uses entry 44 of both tables.
    write_u16(sfx::event_sounds + 2 * 44, 0xFFFF);
    write_f64(sfx::d_half_width, 1000.0);
    // The controller word is the port plus one: 3 is port 2, and 0 means no controller. Each port
    // has four request bytes, so port 2's begin at +8.
    write_u32(tvn2::play::slot_controllers + 4 * 1, 3); // port 2
    run(func_8001606C, {1, 300});
    EXPECT_EQ(read_u32(sfx::rumble_requests + 8), 0u); // rumble not enabled
    write_u8(tvn2::play::match::pad_controlled + 1, 1);
    run(func_8001606C, {1, 300});
    EXPECT_EQ(read_u8(sfx::rumble_requests + 8), 3u);
    EXPECT_EQ(read_u8(sfx::rumble_requests + 9), 4u);
    EXPECT_EQ(read_u8(sfx::rumble_requests + 10), 5u);
    // Without a controller the port is -1: nothing is written anywhere.
    write_u32(tvn2::play::slot_controllers + 4 * 0, 0);
    write_u8(tvn2::play::match::pad_controlled + 0, 1);
    // Port -1 would be the four bytes just before the table. The compared range starts eight bytes
    // early to catch a write there as well as one to a valid port.
    const Bytes before = read_bytes(sfx::rumble_requests - 8, 32);
    run(func_8001606C, {0, 300});
    EXPECT_EQ(read_bytes(sfx::rumble_requests - 8, 32), before);
}

TEST_F(SoundEffects, TheMusicStateMachineFadesHoldsAndStartsASequenceFile) {
    AssetTableBuilder assets;
    // Asset numbers start at 1, so 899 small fillers give the sequence the number 900, which the
    // music track table names.
    for (int i = 1; i < 900; ++i) {
        assets.add_stored({0, 0, 0, 0});
    }
    Sequence s;
    s.conductor = Bytes{0x60, 0x40, 0x7F, cmd::end};
    s.tracks = {{Bytes{0x60, 0x40, 0x7F, cmd::end}}};
    s.wave_map = {0};
    ASSERT_EQ(assets.add_stored(build_sequence(s)), 900u);
    quorix_testing::RomBuilder rom(AssetTableBuilder::rom_size());
    assets.write(rom);
    quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
    write_u32(cart_handle_pointer, run(cart_rom_init_shim));
    run(func_80003CB0);

    write_u16(sfx::music_tracks + 2 * 5, 900);
    // A volume entry of -1 falls back to the default volume chosen by the index byte, here entry 1
    // with 100. The check of the volume word at the end depends on this.
    write_u16(sfx::music_volumes + 2 * 5, 0xFFFF);
    write_u16(sfx::default_volumes + 2 * 1, 100);
    write_u8(sfx::default_volume_index, 1);
    // An ordinary effect stands in for the old music: the state machine only needs a live handle
    // that it can fade and wait for.
    const std::uint32_t old = start(0);
    write_u32(music_handle_word, old);
    write_u16(sfx::music_request, 3);

    run(func_800164FC, {5, 0, 1});
    // The current request becomes -1 while the old music fades, so the new one is not yet recorded
    // as playing. It becomes 5 only when the file has started.
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(sfx::music_request)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(sfx::music_hold)), 15);
    EXPECT_EQ(field32(channel_of(old), ch::fade), 2u); // a fade of 0 asked: 2 frames
    // The hold is armed again on every call that still finds the old music playing; the file
    // starts on the 16th call after the last of those.
    int last_playing = 0, started = -1;
    for (int call_no = 1; call_no < 40 && started < 0; ++call_no) {
        update();
        // This has to be asked before the music routine runs, because that is the state the
        // routine sees when it decides whether to arm the hold again. The hold goes from 15 down
        // to -1, which takes 16 calls.
        const bool was_playing = call(func_80023F5C, {old}) != 0;
        run(func_800164FC, {5, 0, 1});
        if (was_playing) {
            last_playing = call_no;
        }
        if (read_u32(music_handle_word) != 0 && read_u32(music_handle_word) != old) {
            started = call_no;
        }
    }
    EXPECT_EQ(started - last_playing, 16);
    EXPECT_EQ(read_u32(sfx::sequence_buffer_word), sfx::sequence_buffer);
    EXPECT_EQ(field32(0, ch::sequence), sfx::sequence_buffer);
    EXPECT_EQ(read_u32(music_volume_word), 100u);
    EXPECT_EQ(read_u16(sfx::music_request), 5u);

    // An enable byte of 0 is request 0, whose track is none.
    write_u16(sfx::music_tracks, 0xFFFF);
    // The music just started has to end first, because a change of request waits for as long as
    // the old handle still plays.
    call(func_80023EA8, {read_u32(music_handle_word), 0});
    update(2);
    run(func_800164FC, {5, 0, 0});
    EXPECT_EQ(read_u16(sfx::music_request), 0u);
    EXPECT_EQ(run(func_800164FC, {0x20, 0, 1}), 1u << 24);
}

// --- Bank sets ----------------------------------------------------------------------------------

class SoundBankSets : public SoundEffects {
protected:
    void SetUp() override {
        SoundEffects::SetUp();
        quorix_testing::RomBuilder rom(0x1F00000);
        // Every part gets 120 sounds, more than the id ranges of the sets use. A refused id
        // therefore shows the game's own limit and not a short table.
        for (const sfx::BankPart* p : {&sfx::set_a1, &sfx::set_a2, &sfx::set_b, &sfx::set_c1, &sfx::set_c2}) {
            const Bytes table = build_table(std::vector<Sound>(120, held()), {0});
            const Bytes bank = build_bank({unity_wave()});
            rom.put_bytes(p->table_rom, table);
            rom.put_bytes(p->bank_rom, bank);
        }
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        write_u32(cart_handle_pointer, run(cart_rom_init_shim));
        // -1 in these words means that the set has no sound playing.
        write_u16(sfx::set_a_current, 0xFFFF);
        write_u16(sfx::set_b_current, 0xFFFF);
        write_u16(sfx::set_c_current, 0xFFFF);
    }
    std::uint32_t table_of_current(std::uint32_t handle_word) {
        return field32(channel_of(read_u32(handle_word)), ch::table);
    }
    bool allocated(std::uint32_t block) {
        // The heap keeps a 16-byte header in front of each block, and its magic word tells whether
        // the block is still allocated. Reading it does not change the heap.
        return read_u32(block - 16 + heap_block::magic) == heap_block::magic_allocated;
    }
};

TEST_F(SoundBankSets, SetAPlaysOnlyFromItsLoadedParts) {
    // The argument selects the parts to load as bits: 2 loads the second part only. The first
    // part's table word stays 0, and ids that belong to it play nothing.
    EXPECT_EQ(run(func_800166CC, {2}), 2u);
    EXPECT_EQ(read_u32(sfx::set_a1.table_word), 0u);
    const std::uint32_t t2 = read_u32(sfx::set_a2.table_word);
    EXPECT_EQ(read_u32(t2 + 0x10), read_u32(sfx::set_a2.bank_word)); // registered and bound
    EXPECT_EQ(static_cast<std::int16_t>(run(func_800169C8, {10})), -1);
    EXPECT_EQ(run(func_800169C8, {93}), 93u);
    EXPECT_EQ(table_of_current(sfx::set_a_handle), t2);
    // The second part starts at id 92, so 93 is sound 1 of its table.
    EXPECT_EQ(field16(channel_of(read_u32(sfx::set_a_handle)), ch::sound_id), 1u);
    EXPECT_EQ(field16(channel_of(read_u32(sfx::set_a_handle)), ch::volume), 255u);
    EXPECT_EQ(run(func_800169C8, {94}), 93u);          // another id waits while one plays
    EXPECT_EQ(run(func_800169C8, {0x2000 | 93}), 93u); // the same id with replace keeps playing
    const std::uint32_t h = read_u32(sfx::set_a_handle);
    // The replace bit 0x2000 stops the running sound before the new id is looked up. As that id
    // belongs to the part that is not loaded, the set ends up silent and returns -1.
    EXPECT_EQ(static_cast<std::int16_t>(run(func_800169C8, {0x2000 | 10})), -1); // part 1 not loaded: stops
    EXPECT_EQ(field32(channel_of(h), ch::fade), 0u);
}

TEST_F(SoundBankSets, SetCCountsIdsFromOne) {
    EXPECT_EQ(run(func_80016DC4), 1u);
    EXPECT_EQ(static_cast<std::int16_t>(run(func_8001707C, {0})), -1);
    // The return value counts from 0, so id 1 gives 0. The first part covers ids 1 to 63, and id
    // 64 is therefore sound 0 of the second part.
    EXPECT_EQ(run(func_8001707C, {1}), 0u);
    EXPECT_EQ(table_of_current(sfx::set_c_handle), read_u32(sfx::set_c1.table_word));
    EXPECT_EQ(static_cast<std::int16_t>(run(func_8001707C, {0xC000})), -1); // stop
    EXPECT_EQ(run(func_8001707C, {64}), 63u);
    EXPECT_EQ(table_of_current(sfx::set_c_handle), read_u32(sfx::set_c2.table_word));
    EXPECT_EQ(field16(channel_of(read_u32(sfx::set_c_handle)), ch::sound_id), 0u);
    EXPECT_EQ(field16(channel_of(read_u32(sfx::set_c_handle)), ch::volume), 128u);
}

TEST_F(SoundBankSets, SetBPassesTheFifthArgumentAndAFailedAllocationLoadsNothing) {
    run(func_80016B54);
    // The last id of the set is 35. 36 is refused although the table has 120 sounds. The argument
    // after the id is passed on as the sound's priority.
    EXPECT_EQ(static_cast<std::int16_t>(run(func_80016C88, {36, 77})), -1);
    EXPECT_EQ(run(func_80016C88, {35, 77}), 35u);
    EXPECT_EQ(field32(channel_of(read_u32(sfx::set_b_handle)), ch::priority), 77u);
    run(func_80016C2C);
    update(2);
    run(func_80016B54); // loaded again; frees what waited

    // Exhaust the game heap but for a block smaller than the set's bank.
    run(func_80016C2C);
    update(2);
    // A play request for -1 starts nothing but frees the blocks that waited. It has to come before
    // the heap is filled, or the load below could free them itself and find room.
    run(func_80016C88, {0xFFFF, 0});
    // Falling sizes fill the large gaps first and then the small ones, until no free block of
    // 0x100 bytes is left.
    for (std::uint32_t size : {0x10000u, 0x1000u, 0x100u}) {
        while (run(func_80000898, {size}) != 0) {
        }
    }
    const std::uint32_t live = read_u32(heap_live_count);
    const std::uint32_t table = read_u32(snd::default_table);
    run(func_80016B54);
    EXPECT_EQ(read_u16(sfx::set_b_state), 0u);
    EXPECT_EQ(read_u32(sfx::set_b.bank_word), 0u);
    EXPECT_EQ(read_u32(sfx::set_b.table_word), 0u);
    // The failed load must leave the number of live blocks as it was, so nothing it took stays
    // behind, and must not make a table of its own the default.
    EXPECT_EQ(read_u32(heap_live_count), live);
    EXPECT_EQ(read_u32(snd::default_table), table);
}

TEST_F(SoundBankSets, UnloadingStopsTheSetsSoundsAndFreesItsBlocksAfterTheDriverEndedThem) {
    run(func_80016DC4);
    const std::uint32_t b1 = read_u32(sfx::set_c1.bank_word), t2 = read_u32(sfx::set_c2.table_word);
    run(func_8001707C, {64});
    // A sound of the set that its request word does not know of.
    call(func_80024468, {read_u32(sfx::set_c1.table_word)});
    const std::uint32_t other = start(5);
    update();
    run(func_80016FCC);
    EXPECT_EQ(read_u16(sfx::set_c_state), 0u);
    EXPECT_EQ(read_u32(sfx::set_c1.bank_word), 0u);
    EXPECT_EQ(field32(channel_of(other), ch::fade), 0u);
    EXPECT_TRUE(allocated(b1)); // the audio thread may still read them
    EXPECT_TRUE(allocated(t2));
    // The blocks are freed by the set's play routine and only once two updates have passed. After
    // one update the sounds may just have ended, so the first collection has to leave the blocks
    // alone.
    update();
    run(func_8001707C, {1}); // not loaded: plays nothing, but collects
    EXPECT_TRUE(allocated(b1));
    update();
    run(func_8001707C, {1});
    EXPECT_FALSE(allocated(b1));
    EXPECT_FALSE(allocated(t2));
}

// The request comes from attribute C of the participant's code, read here from the active
// character slot that holds the code (no profile block is loaded).
TEST_F(SoundBankSets, ParticipantRequestsComeFromTheCodeRecord) {
    // The participant index, 1, and the active slot, 2, differ on purpose. The record can be found
    // only by matching the code 0x177, not by using the participant index as the slot.
    write_u16(slot_character_ids + 2 * 1, 0x177);
    write_u16(active_ids + 2 * 2, 0x177);
    const std::uint32_t record = active_slots + active_slot_bytes * 2;
    struct Case {
        std::uint32_t w, selector, request;
    } cases[] = {{0x0105, 1, 64}, {0x3E05, 1, 125}, {0x3F05, 1, 0}, {0x0005, 1, 0},
                 {0x0105, 0, 5},  {0x013E, 0, 62},  {0x013F, 0, 0}};
    for (const Case& c : cases) {
        write_u8(record + active_slot::attribute_c_high, static_cast<std::uint8_t>(c.w >> 8));
        write_u8(record + active_slot::attribute_c_low, static_cast<std::uint8_t>(c.w));
        EXPECT_EQ(run(func_80016478, {1, c.selector}), c.request) << std::hex << c.w << " " << c.selector;
    }
}

// --- Rumble -------------------------------------------------------------------------------------

TEST_F(SoundEffects, RumblePulsesRunOnAndOffForTheirFramesPlusOne) {
    run(func_800171DC);
    write_u32(sfx::looped_handle, 1); // keeps the looped sound out of this test
    // Two pulses of 3 frames on and 1 off on port 1 run as 4 on and 2 off, 12 frames in all. The
    // loop takes two more frames to show that the motor stays off afterwards.
    run(func_8001743C, {1, 2, 3, 1});
    std::vector<int> motor;
    for (int frame = 0; frame < 14; ++frame) {
        run(func_800172BC, {0});
        motor.push_back(read_u8(rumble_request + 1));
    }
    EXPECT_EQ(motor, (std::vector<int>{1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(read_u8(sfx::rumble_requests + 4), 0u); // used up

    struct Case {
        std::uint32_t pulses, on, off;
        // With the variant on, counts 0 and 1 gain two pulses and keep their frames, while 4 gains
        // one pulse and one frame both on and off. 0x85 is treated as 5, without its top bit, and
        // gives 6 pulses.
        std::uint8_t pattern, stored_on, stored_off;
    } variant[] = {{1, 3, 2, 3, 3, 2}, {4, 3, 2, 5, 4, 3}, {0, 3, 2, 2, 3, 2}, {0x85, 1, 1, 6, 2, 2}};
    write_u8(sfx::rumble_variant + 2, 1);
    for (const Case& c : variant) {
        run(func_8001743C, {2, c.pulses, c.on, c.off});
        EXPECT_EQ(read_u8(sfx::rumble_requests + 8), c.pattern) << c.pulses;
        EXPECT_EQ(read_u8(sfx::rumble_requests + 9), c.stored_on) << c.pulses;
        EXPECT_EQ(read_u8(sfx::rumble_requests + 10), c.stored_off) << c.pulses;
    }
    // The entries of ports 0 and 3 have to stay empty, which shows that the writes for port 2 kept
    // to their own four bytes.
    EXPECT_EQ(read_u32(sfx::rumble_requests + 0), 0u);
    EXPECT_EQ(read_u32(sfx::rumble_requests + 12), 0u);
    run(func_8001743C, {0xFF, 2, 3, 1}); // port -1: nothing
    // Port 4 is one past the last of the four controllers. Its entry would be at +16, so that word
    // is checked as well as port 3's.
    run(func_8001743C, {4, 2, 3, 1});
    EXPECT_EQ(read_u32(sfx::rumble_requests + 12), 0u);
    EXPECT_EQ(read_u32(sfx::rumble_requests + 16), 0u);
}

TEST_F(SoundEffects, TheRumbleStepHoldsWhileSuspendedAndReArmsTheLoopedSound) {
    run(func_800171DC);
    // With 5 frames on, the motor would run for six steps. When it goes off at the second step,
    // that is due to the suspension and not to the end of the pulse.
    run(func_8001743C, {0, 1, 5, 5});
    run(func_800172BC, {0});
    EXPECT_EQ(read_u8(rumble_request + 0), 1u);
    const std::uint32_t looped = read_u32(sfx::looped_handle);
    EXPECT_EQ(field16(channel_of(looped), ch::sound_id), 51u);
    run(func_800172BC, {1});
    EXPECT_EQ(read_u8(rumble_request + 0), 0u); // reset once when the suspension begins
    // The motor byte is set again by hand so that a second reset would be visible. While the
    // suspension lasts, the step must leave it alone.
    write_u8(rumble_request + 0, 1);
    run(func_800172BC, {1});
    EXPECT_EQ(read_u8(rumble_request + 0), 1u); // not again
    run(func_80017244);
    EXPECT_EQ(read_u8(rumble_request + 0), 0u);
    EXPECT_EQ(read_u32(sfx::rumble_requests), 0u);
}

} // namespace
