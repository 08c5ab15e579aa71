#include "guestos/errors.h"

#include "guestos/callbacks.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/fake_callbacks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class BackupFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quorix-backup-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "x.bin";
    }
    void TearDown() override { fs::remove_all(dir); }

    void write_new(const std::string& text) {
        std::ofstream out = guestos::open_output_file_with_backup(target, std::ios::binary);
        ASSERT_TRUE(out.good());
        out << text;
    }

    fs::path dir;
    fs::path target;
};

TEST_F(BackupFiles, NamesAppendToTheWholeFileName) {
    EXPECT_EQ(guestos::temp_file_path(target).filename(), "x.bin.temp");
    EXPECT_EQ(guestos::backup_file_path(target).filename(), "x.bin.bak");
}

TEST_F(BackupFiles, AFirstWriteCreatesTheTargetWithoutABackup) {
    write_new("first");
    EXPECT_FALSE(fs::exists(target)); // only the temporary file is written
    EXPECT_TRUE(guestos::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), "first");
    EXPECT_FALSE(fs::exists(guestos::backup_file_path(target)));
    EXPECT_FALSE(fs::exists(guestos::temp_file_path(target)));
}

TEST_F(BackupFiles, ALaterWriteKeepsThePreviousContentsAsBackup) {
    write_all(target, "old");
    write_new("new");
    EXPECT_TRUE(guestos::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(read_all(guestos::backup_file_path(target)), "old");
    EXPECT_FALSE(fs::exists(guestos::temp_file_path(target)));
}

TEST_F(BackupFiles, AMissingTemporaryFileFailsAfterRefreshingTheBackup) {
    write_all(target, "current");
    write_all(guestos::backup_file_path(target), "stale");
    EXPECT_FALSE(guestos::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), "current");
    EXPECT_EQ(read_all(guestos::backup_file_path(target)), "current");
}

TEST_F(BackupFiles, AnUnwritableBackupFailsAndChangesNothing) {
    write_all(target, "current");
    fs::create_directories(guestos::backup_file_path(target)); // a folder where the backup goes
    write_new("new");
    EXPECT_FALSE(guestos::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), "current");
    EXPECT_EQ(read_all(guestos::temp_file_path(target)), "new");
}

TEST_F(BackupFiles, ReadingFallsBackToTheBackup) {
    write_all(guestos::backup_file_path(target), "saved");
    {
        std::ifstream in = guestos::open_input_file_with_backup(target, std::ios::binary);
        ASSERT_TRUE(in.good());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved");
    }
    fs::remove(guestos::backup_file_path(target));
    EXPECT_FALSE(guestos::open_input_file_with_backup(target, std::ios::binary).good());
    write_all(target, "main");
    std::ifstream in = guestos::open_input_file_with_backup(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "main");
}

TEST_F(BackupFiles, TheTargetIsAlwaysAWholeFileWhileAWriterDies) {
    // A writer killed at any point leaves either the old or the new whole target: the old
    // one before the rename, the new one after; never a part of either.
    write_all(target, std::string(4096, 'o'));
    auto r = quorix_testing::run_in_child([&] {
        std::ofstream out = guestos::open_output_file_with_backup(target, std::ios::binary);
        out << std::string(4096, 'n');
        out.close();
        std::_Exit(9); // dies before finalising
    });
    EXPECT_EQ(r.exit_status, 9);
    EXPECT_EQ(read_all(target), std::string(4096, 'o'));
    EXPECT_TRUE(guestos::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), std::string(4096, 'n'));
}

TEST(ErrorMessages, TheBoxPrintsAndCallsTheRegisteredCallback) {
    quorix_testing::reset_callback_log();
    const ErrorCallbackTable table = quorix_testing::fake_error_callbacks();
    guestos::set_error_callbacks(&table);
    ::testing::internal::CaptureStderr();
    guestos::error_message_box("Something broke");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Something broke\n");
    ASSERT_EQ(quorix_testing::callback_log().error_texts.size(), 1u);
    EXPECT_EQ(quorix_testing::callback_log().error_texts[0], "Something broke");
    guestos::set_error_callbacks(nullptr);
    ::testing::internal::CaptureStderr();
    guestos::error_message_box("Only stderr");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Only stderr\n");
    EXPECT_EQ(quorix_testing::callback_log().error_texts.size(), 1u);
}

TEST(FatalPaths, EachPrintsItsTextAndExitsWithItsStatus) {
    struct Case {
        std::function<void()> body;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {[] { guestos::fatal_exit("src/pi.cpp", 349, "do_dma", 3); }, 3, "",
         "Exiting with exit status '3'. Function do_dma, at file src/pi.cpp:349\n"},
        {[] { switch_error("func_80001234", 0x80001250u, 0x8004A000u); }, 1,
         "Switch-case out of bounds in func_80001234 at 0x80001250 for jump table at 0x8004A000\n", ""},
        {[] { do_break(0x800ABCDEu); }, 1, "Encountered break at original vram 0x800ABCDE\n", ""},
    };
    for (const Case& c : cases) {
        auto r = quorix_testing::run_in_child(c.body);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(FatalPaths, FatalExitSkipsStaticDestructors) {
    auto r = quorix_testing::run_in_child([] {
        struct Loud {
            ~Loud() { std::fputs("destructor ran\n", stderr); }
        };
        static Loud loud;
        GUESTOS_FATAL_EXIT(2);
    });
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err.find("destructor ran"), std::string::npos);
    EXPECT_NE(r.err.find("Exiting with exit status '2'. Function operator()"), std::string::npos);
}

} // namespace
