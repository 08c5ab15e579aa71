// The Controller Pak image: data CRC, the empty file system, the pak file beside the save file
// and its writes by the pak save thread, the rumble probe and motor.
#include "event_test_support.h"

#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "guestos/os_device_routines.h"
#include "guestos/si.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/fake_clock.h"
#include "quorix_testing/guest_call.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace event_tests;
using quorix_testing::callback_log;
namespace fs = std::filesystem;

constexpr std::uint32_t block_vram = 0x8009B080u;
using Block = std::vector<std::uint8_t>;

fs::path save_path;
fs::path current_save() {
    return save_path;
}

Block read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Block(std::istreambuf_iterator<char>(in), {});
}

class PakTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        const InputCallbackTable input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
        dir = fs::temp_directory_path() / ("guestos_pak_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        save_path = dir / "tvn.tvn2.jp.bin";
        guestos::set_save_path_source(&current_save);
        guestos::set_pak_in_own_image(true);
    }
    void TearDown() override {
        guestos::reset_si_state(); // the pak save thread ends before its folder goes
        guestos::set_save_path_source(nullptr);
        fs::remove_all(dir);
        EventTest::TearDown();
    }
    // Runs one pak read at `address`; returns the 32 data bytes and the CRC.
    Block pak_read(std::uint16_t address) {
        Block b = {0x03, 0x21, 0x02, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
        b.resize(5 + 33, 0);
        b.push_back(0xFE);
        b.resize(64, 0);
        transfer(b);
        return Block(b.begin() + 5, b.begin() + 38);
    }
    // Runs one pak write of 32 bytes of `value` at `address`; returns the CRC answer.
    std::uint8_t pak_write(std::uint16_t address, std::uint8_t value) {
        Block b = {0x23, 0x01, 0x03, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
        b.resize(5 + 32, value);
        b.push_back(0);
        b.push_back(0xFE);
        b.resize(64, 0);
        transfer(b);
        return b[37];
    }
    void transfer(Block& b) {
        write_bytes(block_vram, b);
        call.call(pif_ram_dma, {1, block_vram});
        call.call(pif_ram_dma, {0, block_vram});
        b = read_bytes(block_vram, 64);
    }
    fs::path pak_file() const { return guestos::pak_path_for_save(save_path); }

    fs::path dir;
    quorix_testing::GuestCall call{quorix_testing::test_rdram()};
    quorix_testing::FakeClock clock; // the pak save thread's interval follows it
    quorix_testing::ScopedClock scope{clock};
};

TEST(PakCrc, KnownBlocks) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x00, 0x00}, {0x80, 0xB8}, {0xFF, 0x0A}, {0x01, 0xEB}};
    for (const auto& [fill, crc] : cases) {
        const Block block(32, fill);
        EXPECT_EQ(guestos::pak_data_crc(block.data()), crc) << int(fill);
    }
}

TEST(PakFormat, TheEmptyFileSystem) {
    guestos::PakImage image{};
    image.fill(0x5A);
    guestos::format_empty_pak(image);
    EXPECT_EQ(Block(image.begin() + 0x20, image.begin() + 0x30), Block("JTNQUORIXILEDPAK", "JTNQUORIXILEDPAK" + 16));
    EXPECT_EQ((image[0x3C] << 8) | image[0x3D], 0x7777);
    EXPECT_EQ((image[0x3E] << 8) | image[0x3F], 0x887B);
    for (std::size_t copy : {0x60, 0x80, 0xC0}) {
        EXPECT_TRUE(std::equal(image.begin() + 0x20, image.begin() + 0x40, image.begin() + copy)) << copy;
    }
    EXPECT_EQ(image[0x101], 0x71);
    EXPECT_EQ(image[0x10A], 0x00);
    EXPECT_EQ(image[0x10B], 0x03);
    EXPECT_TRUE(std::equal(image.begin() + 0x100, image.begin() + 0x200, image.begin() + 0x200));
    EXPECT_EQ(image[0x40], 0);
    EXPECT_EQ(image[0x300], 0x5A); // beyond the file system nothing is touched
    EXPECT_EQ(guestos::pak_path_for_save("/x/saves/tvn.tvn2.jp.bin"), fs::path("/x/saves/tvn.tvn2.jp.pak.bin"));
}

TEST_F(PakTest, ABlankPakIsFormattedAndWrittenByThePakSaveThread) {
    testing::internal::CaptureStderr();
    const Block id = pak_read(0x0020);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[jtn2k][pak] no pak image yet - starting blank\n"), std::string::npos) << err;
    EXPECT_NE(err.find("formatted empty Controller Pak filesystem"), std::string::npos) << err;
    EXPECT_EQ(Block(id.begin(), id.begin() + 16), Block("JTNQUORIXILEDPAK", "JTNQUORIXILEDPAK" + 16));
    EXPECT_EQ(id[32], guestos::pak_data_crc(id.data()));
    EXPECT_TRUE(guestos::finish_pak_writes());
    const Block file = read_file(pak_file());
    ASSERT_EQ(file.size(), guestos::pak_size);
    EXPECT_EQ(file[0x101], 0x71);
}

TEST_F(PakTest, WritesReachTheFileAndAStoredPakIsLoaded) {
    EXPECT_EQ(pak_write(0x0400 | 0x15, 0x01), 0xEB); // address check bits are ignored
    EXPECT_TRUE(guestos::finish_pak_writes());
    ASSERT_EQ(read_file(pak_file()).size(), guestos::pak_size);
    EXPECT_EQ(read_file(pak_file())[0x400], 0x01);
    guestos::reset_si_state();
    guestos::set_pak_in_own_image(true);
    const Block data = pak_read(0x0400);
    EXPECT_EQ(data, [] {
        Block b(32, 0x01);
        b.push_back(0xEB);
        return b;
    }());
}

TEST_F(PakTest, FiveHundredBlockWritesAreBatchedIntoFewImageWrites) {
    const std::uint64_t before = guestos::pak_image_writes();
    for (int i = 0; i < 500; ++i) {
        pak_write(static_cast<std::uint16_t>(0x0400 + 0x20 * (i % 64)), static_cast<std::uint8_t>(i));
        clock.advance(1'000'000); // 500 ms of pak writes in all
    }
    EXPECT_TRUE(guestos::finish_pak_writes());
    const std::uint64_t writes = guestos::pak_image_writes() - before;
    EXPECT_GE(writes, 1u);
    EXPECT_LE(writes, 10u);
    const Block file = read_file(pak_file());
    ASSERT_EQ(file.size(), guestos::pak_size);
    for (int i = 436; i < 500; ++i) { // the last write of each block is on disk
        EXPECT_EQ(file[0x400 + 0x20 * (i % 64) + 31], static_cast<std::uint8_t>(i)) << i;
    }
}

TEST_F(PakTest, AFailedWriteStaysPendingUntilItSucceeds) {
    save_path = dir / "missing" / "tvn.tvn2.jp.bin";
    testing::internal::CaptureStderr();
    pak_write(0x0200, 0x42);
    EXPECT_FALSE(guestos::finish_pak_writes());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[jtn2k][pak] FAILED to write pak image"), std::string::npos) << err;
    fs::create_directories(dir / "missing");
    EXPECT_TRUE(guestos::finish_pak_writes());
    ASSERT_EQ(read_file(pak_file()).size(), guestos::pak_size);
    EXPECT_EQ(read_file(pak_file())[0x200], 0x42);
}

TEST_F(PakTest, AWriteThatKeepsFailingIsLoggedOnceUntilAWriteSucceeds) {
    const auto failure_lines = [](const std::string& err) {
        int n = 0;
        for (std::size_t at = err.find("FAILED to write pak image"); at != std::string::npos;
             at = err.find("FAILED to write pak image", at + 1)) {
            ++n;
        }
        return n;
    };
    save_path = dir / "missing" / "tvn.tvn2.jp.bin";
    testing::internal::CaptureStderr();
    pak_write(0x0200, 0x42);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(guestos::finish_pak_writes());
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failure_lines(err), 1) << err;
    EXPECT_NE(err.find("the temporary file could not be created"), std::string::npos) << err;

    fs::create_directories(dir / "missing");
    EXPECT_TRUE(guestos::finish_pak_writes());
    // After a good write a new failure is told again.
    fs::remove_all(dir / "missing");
    testing::internal::CaptureStderr();
    pak_write(0x0200, 0x43);
    EXPECT_FALSE(guestos::finish_pak_writes());
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failure_lines(err), 1) << err;
}

// The waits follow the injected clock, which stands still here: each failed attempt doubles the wait
// before the next one, up to 10 s, and a good write starts again from the shortest.
TEST_F(PakTest, TheWaitBetweenFailingAttemptsGrowsToTenSecondsAndAGoodWriteEndsIt) {
    constexpr std::int64_t ms = 1'000'000;
    const auto wait = [&] { return guestos::pak_next_write_attempt_ns() - clock.now_ns(); };
    save_path = dir / "missing" / "tvn.tvn2.jp.bin";
    testing::internal::CaptureStderr();
    pak_write(0x0200, 0x42);
    // The save thread, woken by the pak's formatting and by the write, may have tried before this
    // call, more than once on a loaded machine: the wait is the interval doubled once for each
    // failed attempt so far, one of them this call's.
    EXPECT_FALSE(guestos::finish_pak_writes());
    std::int64_t previous = wait();
    bool doubled = false;
    for (std::int64_t w = 2 * guestos::pak_write_interval_ms * ms; w < 10'000 * ms; w *= 2) {
        doubled = doubled || previous == w;
    }
    EXPECT_TRUE(doubled || previous == 10'000 * ms) << previous;
    for (int attempt = 0; attempt < 8; ++attempt) {
        EXPECT_FALSE(guestos::finish_pak_writes());
        EXPECT_EQ(wait(), std::min<std::int64_t>(2 * previous, 10'000 * ms)) << "attempt " << attempt;
        previous = wait();
    }
    EXPECT_EQ(previous, 10'000 * ms);
    fs::create_directories(dir / "missing");
    EXPECT_TRUE(guestos::finish_pak_writes());
    EXPECT_EQ(wait(), guestos::pak_write_interval_ms * ms);
    testing::internal::GetCapturedStderr();
}

// The copy kept before the game repairs the pak holds the player's file byte for byte (here a short
// one, which the image in memory pads with zeros), not the image with the game's changes.
TEST_F(PakTest, AKeptCopyHoldsThePakFilesOwnBytesAndLaterWritesLeaveIt) {
    std::ofstream(pak_file(), std::ios::binary) << std::string(100, '\x5A');
    pak_write(0x0200, 0x42); // not written to the file yet
    const fs::path first = guestos::keep_pak_image_copy();
    EXPECT_EQ(first, pak_file().string() + ".kept1");
    EXPECT_EQ(read_file(first), std::vector<std::uint8_t>(100, 0x5A));
    EXPECT_TRUE(guestos::finish_pak_writes());
    EXPECT_EQ(guestos::keep_pak_image_copy(), pak_file().string() + ".kept2");
    pak_write(0x0200, 0x44);
    EXPECT_TRUE(guestos::finish_pak_writes());
    EXPECT_EQ(read_file(first), std::vector<std::uint8_t>(100, 0x5A));
    EXPECT_EQ(read_file(pak_file().string() + ".kept2")[0x200], 0x42);
    EXPECT_EQ(read_file(pak_file())[0x200], 0x44);

    guestos::set_save_path_source(nullptr); // a pak in memory only has no file to keep beside
    EXPECT_TRUE(guestos::keep_pak_image_copy().empty());
    guestos::set_save_path_source(&current_save);
    guestos::set_pak_in_own_image(false); // nor a pak inside the save image
    EXPECT_TRUE(guestos::keep_pak_image_copy().empty());
}

#ifdef __linux__
// A named pipe or a folder in the place of the pak file, its backup or its temporary file is never
// opened (a pipe would block the game thread for good): it is renamed aside untouched with a
// message naming which file it took, the pak starts blank, and its file is written.
TEST_F(PakTest, APipeOrAFolderInThePaksPlaceIsRenamedAsideAndANewPakWritten) {
    const struct {
        const char* suffix;
        const char* what;
    } places[] = {{"", "The Controller Pak file"},
                  {".bak", "The backup of the Controller Pak file"},
                  {".temp", "The temporary file of the Controller Pak file"}};
    int run = 0;
    for (const auto& place : places) {
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(std::string(place.what) + (pipe ? ", pipe" : ", folder"));
            save_path = dir / ((pipe ? "pipe" : "folder") + std::to_string(run++) + ".bin");
            const fs::path taken = pak_file().string() + place.suffix;
            if (pipe) {
                ASSERT_EQ(::mkfifo(taken.c_str(), 0600), 0);
            } else {
                fs::create_directories(taken / "inside");
            }
            testing::internal::CaptureStderr();
            EXPECT_EQ(pak_read(0x0020)[0], 'J'); // a blank, formatted pak: its label
            EXPECT_TRUE(guestos::finish_pak_writes());
            const std::string err = testing::internal::GetCapturedStderr();
            const fs::path aside = taken.string() + ".old";
            EXPECT_EQ(fs::status(aside).type(), pipe ? fs::file_type::fifo : fs::file_type::directory) << err;
            EXPECT_NE(err.find(std::string(place.what) + " \"" + taken.string() + "\" is not a file (" +
                               (pipe ? "a named pipe" : "a folder") + " is in its place)"),
                      std::string::npos)
                << err;
            EXPECT_EQ(read_file(pak_file()).size(), guestos::pak_size) << err;
            EXPECT_FALSE(fs::exists(pak_file().string() + ".temp"));
        }
    }
}
#endif

TEST_F(PakTest, ANewSaveFileLoadsItsOwnPak) {
    pak_write(0x0200, 0x42);
    const fs::path first = pak_file();
    save_path = dir / "mod" / "other.bin";
    fs::create_directories(dir / "mod");
    const Block other = pak_read(0x0200);
    EXPECT_EQ(other[0], 0x00); // a fresh pak, not the first one's data
    EXPECT_TRUE(guestos::finish_pak_writes());
    EXPECT_EQ(read_file(first)[0x200], 0x42);
    EXPECT_EQ(read_file(pak_file())[0x200], 0x00);
}

TEST_F(PakTest, APakThatCannotBeWrittenAtASwitchIsKeptForARetry) {
    save_path = dir / "gone" / "tvn.tvn2.jp.bin";
    const fs::path old_pak = pak_file();
    testing::internal::CaptureStderr();
    pak_write(0x0200, 0x42);
    save_path = dir / "other.bin";
    EXPECT_EQ(pak_read(0x0200)[0], 0x00); // the switch: a fresh pak for the new save file
    EXPECT_FALSE(guestos::finish_pak_writes());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FAILED to write pak image " + old_pak.string()),
              std::string::npos);

    // Back on the old save file before its pak is on disk: its changes are still there.
    save_path = dir / "gone" / "tvn.tvn2.jp.bin";
    EXPECT_EQ(pak_read(0x0200)[0], 0x42);
    save_path = dir / "other.bin";
    pak_read(0x0200);
    fs::create_directories(dir / "gone");
    EXPECT_TRUE(guestos::finish_pak_writes());
    ASSERT_EQ(read_file(old_pak).size(), guestos::pak_size);
    EXPECT_EQ(read_file(old_pak)[0x200], 0x42);
    EXPECT_EQ(read_file(pak_file())[0x200], 0x00);
}

TEST_F(PakTest, TheProbeAddressSwitchesBetweenRumbleAndControllerPak) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(pak_write(0x8000, 0x80), 0xB8);
    EXPECT_EQ(pak_read(0x8000), [] {
        Block b(32, 0x80);
        b.push_back(0xB8);
        return b;
    }());
    EXPECT_EQ(pak_read(0x9000)[0], 0x00);
    pak_write(0xC000, 0x01);
    pak_write(0xC000, 0x00);
    pak_write(0x8000, 0xFE);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[jtn][pak] identity -> RUMBLE PAK (bank write addr=0x8000 data=0x80)\n"), std::string::npos);
    EXPECT_NE(err.find("[jtn][pak] identity -> CONTROLLER PAK (bank write addr=0x8000 data=0xFE)\n"),
              std::string::npos);
    EXPECT_EQ(pak_read(0x8000)[0], 0x00);
    EXPECT_EQ(callback_log().rumble_calls, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}, {0, false}}));
    EXPECT_FALSE(fs::exists(pak_file())); // no memory access: the pak file is not made
}

std::vector<std::uint8_t> save_image(0x8000, 0);

TEST_F(PakTest, WithThePakSwitchOffBlocksLiveInTheSaveImage) {
    guestos::set_pak_in_own_image(false);
    guestos::SaveImageAccess access;
    access.fetch = [](void* dst, std::uint32_t offset, std::size_t len) {
        std::memcpy(dst, &save_image[offset], len);
        return true;
    };
    access.store = [](const void* src, std::uint32_t offset, std::size_t len) {
        std::memcpy(&save_image[offset], src, len);
        return true;
    };
    guestos::set_save_image_access(access);
    pak_write(0x0100, 0x33);
    EXPECT_EQ(save_image[0x100], 0x33);
    EXPECT_EQ(pak_read(0x0100)[0], 0x33);
    EXPECT_FALSE(fs::exists(pak_file()));
}

} // namespace
