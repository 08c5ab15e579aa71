// The Controller Pak manager end to end on the runtime's pak image, through the real save code's
// pak routines and the game's SDK code: a stand-in sub-overlay sets state 70 and hands each frame
// to the dispatcher, once frame by frame and once inside the shell's whole front-end pass;
// scripted pads select the second of two files, answer yes on the delete prompt and leave
// through state 75. The pak image then holds one file. Also the manager's rows and their number
// keys, its check on every frame against a pak whose identity breaks, B with Z held, and a pak
// without files.
#include "support/save_fixture.h"
#include "support/sdk_serial_fixture.h"
#include "tvn2_cartridge_data/arena_tables.h"

#include "tvn2/controllers.h"
#include "tvn2/frame_system.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/scene.h"
#include "tvn2/sdk.h"

#include "guestos/message_queue.h"
#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"
#include "guestos/si.h"
#include "quorix_testing/fake_callbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace tvn2_test;
namespace fs = tvn2::fesave;
namespace sh = tvn2::frontend::shell;
namespace pc = tvn2::controllers::pad;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t file_name = 0x80500400u;
constexpr std::uint32_t file_ext = 0x80500410u;
constexpr std::uint32_t file_out = 0x80500420u;
const Bytes game_name = {'T', 'O', 'R', 'V', 'A', 'N', 'E', ' ', '2', 0, 0, 0, 0, 0, 0, 0};
const Bytes game_ext = {'B', 0, 0, 0};

class PakManagerEndToEnd : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        guestos::reset_si_state();
        guestos::set_save_path_source(nullptr);
        guestos::set_pak_in_own_image(true);
        quorix_testing::reset_callback_log();
        input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
        serial_log() = SerialLog{};
        call(controller_init_shim, {0, 0x80300200u, tvn2::controller_status_records});
        call(func_800309C0, {4});
        write_bytes(fs::pak_game_name, game_name);
        write_bytes(fs::pak_extension, game_ext);
        for (std::uint32_t c = 0; c < 256; ++c) {
            write_bytes(fs::pak_charset + 2 * c, {0x82, static_cast<std::uint8_t>(c)});
        }
        write_bytes(fs::pak_separator, {0x81, 0x5B});
        call(func_800FC1B0);
        clear_log();
    }
    void TearDown() override {
        guestos::reset_si_state();
        guestos::clear_callbacks();
        SaveTest::TearDown();
    }
    // A second file beside the game's own, made with the SDK under the lock.
    void create_other_file() {
        write_u32(fs::lock_word, static_cast<std::uint32_t>(call(func_800049F4)));
        Bytes n = game_name;
        n[0] = 'P';
        write_bytes(file_name, n);
        write_bytes(file_ext, {0, 0, 0, 0});
        ASSERT_EQ(call(func_80034A20,
                       {fs::pak_record, fs::pak_company_code, fs::pak_game_code, file_name, file_ext, 256, file_out}),
                  0);
        call(func_80004A38);
        write_u32(fs::lock_word, 0);
    }
    std::int64_t files_on_pak() {
        EXPECT_EQ(call(func_800F5DDC, {0}), 0);
        const std::int64_t n = call(func_800F60E8);
        call(func_800F603C);
        return n;
    }
    // One frame of the stand-in sub-overlay: the pads, the frame count, the dispatcher.
    void frame(std::uint16_t pressed = 0, std::uint16_t fire = 0) {
        tvn2::sh(rdram, tvn2::frontend::pad_copy + pc::pressed, pressed);
        tvn2::sh(rdram, tvn2::frontend::pad_copy + pc::fire, fire);
        write_u32(sh::state_frames, read_u32(sh::state_frames) + 1);
        call(func_80102D14, {read_u32(sh::state_word)});
    }
    std::int32_t s32_at(std::uint32_t a) const { return static_cast<std::int32_t>(read_u32(a)); }
    // The keys of the images requested since the texture slots were last cleared, in slot order
    // (the table's stored-key bit removed); then cleared.
    std::vector<std::uint32_t> drawn_keys() {
        namespace ts = tvn2::frontend::texture_slot;
        std::vector<std::uint32_t> out;
        const std::uint32_t table = read_u32(tvn2::frontend::texture_slot_table_word);
        for (std::uint32_t k = 0; k < tvn2::frontend::texture_slots; ++k) {
            const std::uint32_t at = table + tvn2::frontend::texture_slot_bytes * k + ts::key;
            if (read_u32(at) != 0) {
                out.push_back(read_u32(at) & ~0x10000000u);
                write_u32(at, 0);
            }
        }
        return out;
    }
    // Flips a byte of every copy of the pak's identity under the lock: none is good any more.
    void break_pak_identity() {
        write_u32(fs::lock_word, static_cast<std::uint32_t>(call(func_800049F4)));
        for (const std::uint32_t b : {1u, 3u, 4u, 6u}) {
            ASSERT_EQ(call(func_80036D40, {tvn2::controllers::si_access_lock, 0, b, block_buffer}), 0);
            write_u8(block_buffer, static_cast<std::uint8_t>(read_u8(block_buffer) ^ 1));
            ASSERT_EQ(call(func_80036F30, {tvn2::controllers::si_access_lock, 0, b, block_buffer, 1}), 0); // forced
        }
        call(func_80004A38);
        write_u32(fs::lock_word, 0);
    }
    static constexpr std::uint32_t block_buffer = 0x80500500u;

    InputCallbackTable input{};
};

TEST_F(PakManagerEndToEnd, TheSecondFileIsDeletedAndTheManagerLeavesThroughState75) {
    ASSERT_EQ(call(func_800F5808), 0); // the game's own file
    create_other_file();
    ASSERT_EQ(files_on_pak(), 2);

    write_u32(sh::state_word, 70); // the stand-in sub-overlay opens the manager
    write_u32(sh::state_frames, 0);
    frame(); // 70: the check and the file table
    EXPECT_EQ(s32_at(sh::state_word), 71);
    EXPECT_EQ(s32_at(sh::argument_b), 0);
    EXPECT_EQ(s32_at(sh::fade_level), -256);
    frame(); // 71: the first drawing
    frame();
    EXPECT_EQ(s32_at(sh::state_word), 72);
    frame(0, sh::button::down);
    EXPECT_EQ(s32_at(sh::argument_b), 1);
    frame(sh::button::a);
    EXPECT_EQ(s32_at(sh::state_word), 73);
    EXPECT_EQ(s32_at(sh::message_cursor), 1); // the prompt opens on its second choice
    frame(sh::button::up);                    // the prompt's cursor to yes
    EXPECT_EQ(s32_at(sh::message_cursor), 0);
    frame(sh::button::a);
    EXPECT_EQ(s32_at(sh::state_word), 72);
    EXPECT_EQ(s32_at(sh::argument_b), 0);
    EXPECT_EQ(call(func_800F60E8), 1);

    frame(0, sh::button::up); // from the first file up to row -2, then -1
    frame(0, sh::button::up);
    EXPECT_EQ(s32_at(sh::argument_b), -1);
    frame(sh::button::a);
    EXPECT_EQ(s32_at(sh::state_word), 75);
    for (int i = 0; i < 30 && s32_at(sh::state_word) == 75; ++i) {
        frame();
    }
    EXPECT_EQ(s32_at(sh::state_word), 0);
    EXPECT_EQ(s32_at(sh::fade_level), 0);
    EXPECT_EQ(files_on_pak(), 1);
    ASSERT_TRUE(guestos::finish_pak_writes());
}

template <std::uint32_t... V> void install_all(tvn2_testing::FakeRoutines& f) {
    (f.install<V>(), ...);
}

constexpr std::uint32_t queue_buffers = 0x80690000u;
constexpr std::uint32_t arena_tables = 0x806E0000u;

// The same on the shell's pass: the pass runs the engine's and the front end's routines on a small
// scene, the frame thread's queues are pre-filled, and the stand-in sub-overlay's step scripts
// FrontEndPadCopy after the controller step and calls the dispatcher while a state runs.
TEST_F(PakManagerEndToEnd, OnTheShellPassTheSecondFileIsDeleted) {
    using namespace tvn2::frontend;
    ASSERT_EQ(call(func_800F5808), 0);
    create_other_file();
    ASSERT_EQ(files_on_pak(), 2);
    auto& f = fakes();
    // The sub-overlay and the menus' slot routine the display slots call: stand-ins of overlays.
    install_all<sub_overlay_init, sub_overlay_step, sub_overlay_exit, sh::menu::slot_update>(f);
    call(osCreateMesgQueue, {tvn2::frame_request_queue, queue_buffers, 64});
    call(osCreateMesgQueue, {tvn2::frame_answer_queue, queue_buffers + 0x100, 64});
    for (int i = 0; i < 64; ++i) {
        guestos::send_message(rdram, tvn2::frame_answer_queue, 0, 0);
    }
    write_u32(loop_sound_handle, 0xFFFFFFFFu);
    // The scene's files, read by the real asset routines (the text start's font files empty), its
    // tables and the props' part lists.
    tvn2_test::asset_files() = tvn2_test::scene_files();
    tvn2_test::serve_asset_files(rdram);
    tvn2_test::put_arena_tables(rdram, arena_tables);
    tvn2_test::put_prop_part_lists(rdram);
    // The draw-record pool that the frame system's one-time start leaves: the stage's nodes take
    // their records from it.
    write_u32(tvn2::draw_record_pool_word, call(func_80000898, {tvn2::draw_record_capacity * tvn2::draw_record::size}));

    // The pads of the frames after the manager opened: {pressed, pressed or repeated}.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> script = {{0, 0},
                                                                         {0, 0},
                                                                         {0, sh::button::down},
                                                                         {sh::button::a, 0},
                                                                         {sh::button::up, 0},
                                                                         {sh::button::a, 0},
                                                                         {0, sh::button::up},
                                                                         {0, sh::button::up},
                                                                         {sh::button::a, 0}};
    int step = 0;
    bool opened = false;
    std::vector<std::int32_t> states;
    f.on_call(sub_overlay_step, [&](std::uint8_t* rd, GuestContext* ctx) -> std::uint32_t {
        if (!opened) {
            opened = true;
            write_u32(sh::state_word, 70);
            write_u32(sh::state_frames, 0);
        }
        const std::int32_t state = s32_at(sh::state_word);
        if (state == 0) {
            return 1; // finished: the shell calls the exit and releases
        }
        const auto pads = step < static_cast<int>(script.size()) ? script[static_cast<std::size_t>(step)]
                                                                 : std::pair<std::uint16_t, std::uint16_t>{0, 0};
        ++step;
        tvn2::sh(rdram, pad_copy + pc::pressed, pads.first);
        tvn2::sh(rdram, pad_copy + pc::fire, pads.second);
        write_u32(sh::state_frames, read_u32(sh::state_frames) + 1);
        tvn2::call(rd, ctx, func_80102D14, static_cast<std::uint32_t>(state));
        states.push_back(s32_at(sh::state_word));
        write_u8(tvn2::controllers::si_lock_held, 1); // the next controller step leaves the pads alone
        return step > 200 ? 1u : 0u;
    });
    write_u8(tvn2::controllers::si_lock_held, 1); // the pads are the script's
    call(func_800E6AF0_s2);

    EXPECT_LT(step, 200);
    EXPECT_EQ(states.front(), 71);
    EXPECT_NE(std::find(states.begin(), states.end(), 73), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), 75), states.end());
    EXPECT_EQ(states.back(), 0);
    EXPECT_EQ(s32_at(sh::fade_level), 0);
    EXPECT_EQ(fakes().calls_to(sub_overlay_exit).size(), 1u);
    EXPECT_EQ(files_on_pak(), 1);
    ASSERT_TRUE(guestos::finish_pak_writes());
}

// The manager's rows on the real pak: per file its number and its size (a negative size in the
// file table counts 255 up), then the free space, each image key the value plus one in its low
// bits, and the number of files the pak still has room for; the names are the file table's
// display names.
TEST_F(PakManagerEndToEnd, TheManagerListsFilesWithNumberKeysReducedToTheirIds) {
    ASSERT_EQ(call(func_800F5808), 0);
    create_other_file();
    call(func_800E9878); // the texture-slot tables
    write_u32(sh::state_word, 70);
    frame(); // 70: the check and the file table
    const std::uint32_t list = read_u32(fs::pak_directory_list);
    ASSERT_NE(list, 0u);
    write_u32(list + fs::pak_list_entry_bytes + tvn2::pak_state::size, static_cast<std::uint32_t>(-250));
    const auto pages = [&](std::uint32_t f) { return static_cast<std::uint32_t>(call(func_800F60AC, {f})); };
    const std::uint32_t free_pages = static_cast<std::uint32_t>(call(func_800F6100));
    const std::uint32_t capacity = static_cast<std::uint32_t>(call(func_800F60F4));
    drawn_keys();
    frame(); // 71 draws the manager
    std::vector<std::uint32_t> numbers, names;
    for (const std::uint32_t key : drawn_keys()) {
        if ((key & 0xC0000000u) == 0xC0000000u) {
            numbers.push_back(key & 0x3FFFFFu);
        } else if (key >= list && key < list + 2 * fs::pak_list_entry_bytes) {
            names.push_back(key);
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, pages(0) + 1, 2, 5 + 1, free_pages + 1, capacity - 2}));
    EXPECT_EQ(names, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(call(func_800F606C, {0})),
                                                 static_cast<std::uint32_t>(call(func_800F606C, {1}))}));
}

// A pak whose identity can no longer be recovered, found by the check on a later frame, reopens
// the retry box of message 0x10A.
TEST_F(PakManagerEndToEnd, ACheckResultOf10OnALaterFrameReopensTheRetryBox) {
    ASSERT_EQ(call(func_800F5808), 0);
    write_u32(sh::state_word, 70);
    frame();
    frame();
    frame();
    EXPECT_EQ(s32_at(sh::state_word), 72);
    break_pak_identity();
    frame();
    EXPECT_EQ(read_u32(fs::result_word), tvn2::PakIdUnrecoverable);
    EXPECT_EQ(s32_at(sh::state_word), 61);
    EXPECT_EQ(read_u32(sh::argument_b), 0x10Au);
    EXPECT_EQ(s32_at(sh::sub_state), -2);
    EXPECT_EQ(s32_at(sh::argument_a), 14);
    EXPECT_EQ(s32_at(sh::state_frames), 0);
}

// B with Z held calls the save code's idle hook (which does nothing) and leaves the cursor on row
// -1, from where A leaves the manager through state 75.
TEST_F(PakManagerEndToEnd, BWithZHeldPutsTheCursorOnRowMinusOneAndALeaves) {
    ASSERT_EQ(call(func_800F5808), 0);
    write_u32(sh::state_word, 70);
    frame();
    frame();
    tvn2::sh(rdram, tvn2::frontend::pad_copy + pc::held, sh::button::z | sh::button::r);
    frame(sh::button::b);
    EXPECT_EQ(s32_at(sh::argument_b), -1);
    tvn2::sh(rdram, tvn2::frontend::pad_copy + pc::held, 0);
    frame(sh::button::a);
    EXPECT_EQ(s32_at(sh::state_word), 75);
    for (int i = 0; i < 24; ++i) {
        frame();
    }
    EXPECT_EQ(s32_at(sh::state_word), 0);
    EXPECT_EQ(s32_at(sh::fade_level), 0);
}

// On a pak without the game's file the check finds nothing to list: the cursor walks between the
// two rows below the list and the no-files notice is drawn.
TEST_F(PakManagerEndToEnd, WithNoFilesTheCursorWalksBetweenTheTwoRows) {
    call(func_800E9878); // the texture-slot tables
    write_u32(sh::state_word, 70);
    frame();
    EXPECT_EQ(s32_at(sh::argument_b), -1);
    frame(); // 71
    EXPECT_EQ(s32_at(sh::state_word), 72);
    std::vector<std::int32_t> cursors;
    for (int i = 0; i < 2; ++i) {
        frame(0, sh::button::down);
        cursors.push_back(s32_at(sh::argument_b));
    }
    EXPECT_EQ(cursors, (std::vector<std::int32_t>{-2, -1}));
    frame(0, sh::button::up);
    EXPECT_EQ(s32_at(sh::argument_b), -2);
    const std::vector<std::uint32_t> keys = drawn_keys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), 0xF5A6u), keys.end()); // the no-files notice
}

} // namespace
