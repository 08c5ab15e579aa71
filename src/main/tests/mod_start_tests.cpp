// Mod packages through the program's own game start: the program's mod loading hooks
// (mod_wiring.cpp), the "Game Start Thread"'s start of a game and the message it shows. A working
// code mod starts the game with its code in place; each broken copy of it stops the start with the
// message the user sees, and leaves no game function patched and no lookup entry taken over.
#include "fake_game.h"
#include "mod_wiring.h"
#include "symbol_file.h"

#include "archive_testing/zip_writer.h"
#include "guestos/errors.h"
#include "guestos/guest_memory.h"
#include "quorix/exports.h"
#include "quorix/game_registry.h"
#include "quorix/game_start.h"
#include "quorix/game_state.h"
#include "quorix/mod_loading.h"
#include "quorix/mods/facades.h"
#include "quorix/mods/mod_context.h"
#include "quorix/paths.h"
#include "quorix/saves.h"
#include "quorix/sections.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quorix::mods::testing;
using archive_testing::ZipWriter;

// Shared by the registry entry, the stored ROM's path and start_game, so all three name the same
// game. Mods refer to the game by another id, "tvn2".
constexpr const char* game_id = "test.modstart";
// Where section 0 of the first mod is expected to be placed. Its link-time address is 0x80400000,
// so a relocated pointer into it moves up by 0xC00000.
constexpr std::uint32_t code_vram = 0x81000000u;
constexpr std::uint32_t data_vram = code_vram + 0x430;             // after section 0's 0x30 bytes and the gap
// Only the cases with a fixed section use this address. The test compares what the lookup holds
// here before and after each failed start.
constexpr std::uint32_t fixed_vram = fake_game::main_vram + 0x800; // inside the game's main section

// Counts up over the whole process and is not reset between tests, so a test compares it with a
// value read just before its start.
std::atomic<int> entry_calls{0};
void record_entry(std::uint8_t*, GuestContext*) {
    ++entry_calls;
}

// The fake game's image, long enough for the 1 MiB boot copy.
std::vector<std::uint8_t> game_rom() {
    // The registered hash and the stored ROM file are both made from this function's result. A
    // change here reaches both, so they keep matching.
    std::vector<std::uint8_t> rom = fake_game::rom();
    rom.resize(0x120000, 0);
    return rom;
}

// SetUp calls this for every test, but the registry outlives a test. The static local runs the
// registration once per process and remembers its result, which each later call checks again.
void register_game_once() {
    static const bool registered = [] {
        const std::vector<std::uint8_t> rom = game_rom();
        quorix::GameEntry entry;
        entry.rom_hash = XXH3_64bits(rom.data(), rom.size());
        entry.internal_name = "MODSTART";
        entry.display_name = "Mod start";
        entry.game_id = game_id;
        // Must equal the manifest's "game_id" and the id SetUp gives to register_mod_game_id; it
        // is what ties a package to this game.
        entry.mod_game_id = "tvn2";
        entry.save_type = 3;
        // Guest addresses are passed as signed 32-bit values, so one with the top bit set, such as
        // 0x80000000, becomes negative here.
        entry.entrypoint_address = static_cast<std::int32_t>(fake_game::main_vram);
        entry.entrypoint = &record_entry;
        return quorix::register_game(entry);
    }();
    ASSERT_TRUE(registered);
}

// A code mod as a compiler would pack it: section 0 holds code (a function that returns 7 and
// one that calls the game's function at replaceable_vram), section 1 data with a pointer to
// section 0's second function, relocated when the mod is placed.
struct Package {
    std::string id = "good";
    std::string display_name = "Good Mod";
    std::string native_library; // a "native_libraries" key when not empty
    SymbolFile syms;
    std::vector<std::uint32_t> words;
    // The default is the largest size_t, so the std::min in write_to picks the real length and
    // nothing is cut.
    std::size_t syms_length = ~std::size_t{0}; // the symbol file cut to this many bytes

    // Builds the working package. The binary is 64 bytes: section 0 in bytes 0x00-0x2F, section 1
    // in 0x30-0x3F. The broken cases edit single fields of it, so sizes, offsets and words have to
    // stay in step.
    Package() {
        SymSection code;
        code.size = 0x30;
        // Offset and size in bytes: the first function is 3 words at 0, the second 7 words at
        // 0x10, ending at 0x2C. The rest up to 0x30 is padding.
        code.funcs = {{0, 12}, {0x10, 0x1C}};
        code.relocs = {{0x18, 4, 0x10, fake_game::main_rom}}; // the jal in the second function
        SymSection data;
        data.file_offset = 0x30;
        // A link-time address only: without the fixed flag the section is placed elsewhere, at
        // data_vram in the working case.
        data.vram = 0x80401000u;
        data.size = 0x10;
        // Relocates the section's first word against local section 0. The word already carries the
        // offset 0x10 within its link-time address, so the target offset here is 0.
        data.relocs = {{0, 2, 0, reloc_local(0)}};
        syms.sections = {code, data};
        syms.exports = {{0, "seven"}};
        words = mips::returns_seven();
        // Pads the three-word function to four words, so that the next one starts at 0x10 as its
        // entry in code.funcs says.
        words.push_back(mips::nop);
        const std::vector<std::uint32_t> caller = mips::calls_out(); // its jal, word 2, lands at 0x18
        words.insert(words.end(), caller.begin(), caller.end());
        // Fills section 0 up to exactly 12 words; the next word pushed then falls at file offset
        // 0x30, where section 1 begins.
        words.resize(0x30 / 4, mips::nop);
        words.push_back(0x80400010u); // data: the caller's link-time address
        words.resize(0x40 / 4, 0);
    }

    // Packs the three archive entries into one file. The strings go into the JSON as they are,
    // without escaping, so an id, display name or library name must not hold quotes or
    // backslashes.
    void write_to(const fs::path& file) const {
        std::string manifest = R"({"game_id":"tvn2","id":")" + id + R"(","display_name":")" + display_name +
                               R"(","version":"1.0.0","authors":["a"],"minimum_quorix_version":"0.0.0")";
        if (!native_library.empty()) {
            manifest += R"(,"native_libraries":{")" + native_library + R"(":[]})";
        }
        manifest += "}";
        std::vector<std::uint8_t> symbol_bytes = syms.bytes();
        // The minimum keeps resize from growing the file: a limit above the real length would
        // otherwise append zero bytes.
        symbol_bytes.resize(std::min(symbol_bytes.size(), syms_length));
        const std::vector<std::uint8_t> binary = be_words(words);
        ZipWriter()
            .add("mod.json", manifest)
            .add("mod_syms.bin", std::string(symbol_bytes.begin(), symbol_bytes.end()))
            .add("mod_binary.bin", std::string(binary.begin(), binary.end()))
            .write_to(file);
    }
};

// Copies the first 16 bytes of a host function's machine code. A patch written over the function's
// start shows as a difference from an earlier copy; a change further in does not.
std::array<std::uint8_t, 16> first_bytes(NativeFunction f) {
    std::array<std::uint8_t, 16> bytes;
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(f), bytes.size());
    return bytes;
}

// Gives each test a fresh folder with the stored ROM and an empty mods folder. start() does the
// scan and the game start on the test's own thread and leaves its results in the members below.
// The registered game stays for the whole process.
class ModStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps test processes running side by side apart, the counter the tests
        // within one process.
        folder = fs::temp_directory_path() /
                 ("quorix_mod_start_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        // A folder left by an earlier process that had the same id would bring its old mods into
        // the scan.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Comes before any path is asked for, so that the ROM and the mods go into this test's
        // folder.
        quorix::set_config_path(folder);
        fake_game::install();
        register_game_once();
        const std::vector<std::uint8_t> rom = game_rom();
        // The temporary stream closes at the end of the statement, so the whole ROM is on disk
        // before a start reads it.
        std::ofstream(quorix::stored_rom_path(game_id), std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        quorix::mods::register_mod_game_id("tvn2");
        quorix::mods::prepare_mod_folders();
        install_mod_loading_hooks();
        quorix::register_mod_exports();
        quorix_testing::reset_callback_log();
        // Kept in a member because its address is registered on the next line. TearDown registers
        // null again before the fixture is destroyed.
        errors_table = quorix_testing::fake_error_callbacks();
        guestos::set_error_callbacks(&errors_table);
        rdram = quorix_testing::test_rdram();
    }
    void TearDown() override {
        // Mods are unloaded while their context still exists; the context is shut down after that,
        // and the folder holding the packages goes last.
        quorix::mods::with_mod_context([](quorix::mods::ModContext& c) {
            c.unload_mods();
            return 0;
        });
        quorix::mods::shutdown_mod_context();
        quorix::finish_save_thread();
        quorix::reset_game_state();
        guestos::set_error_callbacks(nullptr);
        quorix_testing::clear_test_rdram();
        quorix::set_config_path({});
        fs::remove_all(folder);
    }

    // Scans the mods folder and starts the game as the launcher does; the messages it showed.
    std::vector<std::string> start() {
        ::testing::internal::CaptureStdout();
        // Scanned with stdout captured on its own, so that a reason for not opening a mod can be
        // told from the output of the start.
        quorix::mods::scan_mods();
        scan_output = ::testing::internal::GetCapturedStdout();
        // Cleared after the scan, so the returned messages come from the start alone. The game
        // state is reset too, as one test calls this function many times.
        quorix_testing::reset_callback_log();
        quorix::reset_game_state();
        quorix::start_game(game_id, "");
        GuestContext ctx{};
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Runs the start on this thread. The entry point is record_entry, which returns at once,
        // so a successful start comes back here instead of running a game.
        started = quorix::wait_and_start_game(rdram, &ctx);
        console = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        // The lock is held until the return value has been copied out of the log.
        std::lock_guard lock(quorix_testing::callback_log().mutex);
        return quorix_testing::callback_log().error_texts;
    }

    // Needs a scan that opened at least one mod, since it reads index 0; call it after start().
    std::string first_opened() {
        return quorix::mods::with_mod_context([](quorix::mods::ModContext& c) { return c.mod_at(0).manifest.id; });
    }

    std::int64_t call(NativeFunction f) {
        quorix_testing::GuestCall c(rdram);
        return c.call(f).v0;
    }

    fs::path folder;
    ErrorCallbackTable errors_table{};
    std::uint8_t* rdram = nullptr;
    std::string scan_output;
    std::string console;
    bool started = false;
};

TEST_F(ModStartTest, AWorkingCodeModStartsTheGameWithItsCodeLinkedAndRelocated) {
    Package().write_to(quorix::get_mods_folder_path() / "good.nqm");
    const int entries_before = entry_calls.load();
    const std::vector<std::string> shown = start();
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
    EXPECT_TRUE(started);
    EXPECT_EQ(entry_calls.load(), entries_before + 1);
    // Finding the function through the lookup at code_vram proves both the placement of section 0
    // and its entry in the table.
    EXPECT_EQ(call(::get_function(code_vram)), 7);
    // The data word now holds the caller's placed address; the caller reaches the game.
    const std::uint32_t caller = guestos::load_u32(rdram, static_cast<std::int32_t>(data_vram));
    // The packed word 0x80400010 plus the move of 0xC00000 gives 0x81000010, the second function's
    // placed address.
    EXPECT_EQ(caller, code_vram + 0x10);
    EXPECT_EQ(call(::get_function(caller)), 1);
}

// Each broken copy of the package, with the line the start shows for it. `message` gets the id
// of the mod opened first, for the pairs that conflict (the folder's order decides which).
struct BrokenCase {
    const char* name;
    // Gets a list with one working package, and may edit it or append more; each element becomes
    // one file in the mods folder.
    std::function<void(std::vector<Package>&)> spoil;
    // Returns the line for the mod alone; the loop adds the heading before it and the newline
    // after it.
    std::function<std::string(const std::string& first)> message;
};

TEST_F(ModStartTest, EachBrokenPackageStopsTheStartWithItsReasonAndLeavesNothingPatched) {
    // Turns section 1 from data into a fixed section with one function. The pointer word is
    // replaced by code, so its relocation has to go as well. Cutting to 12 words, adding 3 and
    // padding to 16 keeps the binary at 64 bytes, so the section's file offset and size still
    // hold.
    const auto fixed_section = [](Package& p) {
        p.syms.sections[1].flags = 3; // fixed address, globally loaded
        p.syms.sections[1].vram = fixed_vram;
        p.syms.sections[1].relocs.clear();
        p.syms.sections[1].funcs = {{0, 12}};
        p.words.resize(0x30 / 4);
        const std::vector<std::uint32_t> seven = mips::returns_seven();
        p.words.insert(p.words.end(), seven.begin(), seven.end());
        p.words.resize(0x40 / 4, 0);
    };
    const std::string line_start = "Error loading mods:\n\n";
    const std::vector<BrokenCase> cases = {
        {"binary shorter than its sections",
         [](std::vector<Package>& p) { p[0].syms.sections[1].file_offset = 0x1000; },
         [](const std::string&) {
             // 0x1000 + 0x10 lies far past the binary's 64 bytes (0x40).
             return "Good Mod: Failed to load mod code (Section mod_section_1 (file offset 0x1000, size 0x10) extends "
                    "beyond the code binary's 64 bytes)";
         }},
        {"code past the end of the mod area", [](std::vector<Package>& p) { p[0].syms.sections[1].bss = 0x20000000u; },
         [](const std::string&) {
             // Section 1 starts at 0x81000430 and needs 0x10 bytes of data plus 0x20000000 of bss,
             // so its last byte is 0xA100043F.
             return "Good Mod: Failed to load mod code (the code does not fit below 0xA0000000: section 1 needs "
                    "0x81000430-0xA100043F)";
         }},
        {"relocation off a word boundary", [](std::vector<Package>& p) { p[0].syms.sections[1].relocs[0].offset = 2; },
         [](const std::string&) {
             return "Good Mod: Failed to load mod code (relocation 0 of section 1 is not on a word boundary)";
         }},
        {"relocation into a section the mod does not have",
         [](std::vector<Package>& p) { p[0].syms.sections[1].relocs[0].code = reloc_local(5); },
         [](const std::string&) {
             return "Good Mod: Failed to load mod code (Reloc 0 in section 1 references local section 5, but only 2 "
                    "exist)";
         }},
        {"truncated symbol file", [](std::vector<Package>& p) { p[0].syms_length = 40; },
         [](const std::string&) { return "Good Mod: Failed to load mod code (Failed to parse mod symbol file)"; }},
        {"missing import",
         [](std::vector<Package>& p) {
             p[0].syms.dependencies = {"*"};
             // The 0 is the index into the dependencies, here "*"; the message joins that name and
             // the import's as "*:no_such_export".
             p[0].syms.imports = {{"no_such_export", 0}};
         },
         [](const std::string&) {
             return "Good Mod: Failed to load mod code (Imported function not found:*:no_such_export)";
         }},
        {"two replacements of one routine",
         [](std::vector<Package>& p) {
             p[0].syms.replacements = {{0, fake_game::main_rom, fake_game::replaceable_vram, 0}};
             // Copied after the replacement is set, so both packages claim the same routine.
             // Appending a vector's own element is well defined even when the vector has to grow.
             p.push_back(p[0]);
             // The id is also the file name, so without a new one the second package would
             // overwrite the first.
             p[1].id = "other";
             p[1].display_name = "Other Mod";
         },
         [](const std::string& first) {
             // The mod opened second is the one refused: with "good" first, the line reads "Other
             // Mod: ... (Conflicts with other mod:good)".
             return std::string(first == "good" ? "Other Mod" : "Good Mod") +
                    ": Failed to load mod code (Conflicts with other mod:" + first + ")";
         }},
        {"fixed section outside the game's memory",
         [](std::vector<Package>& p) {
             p[0].syms.sections[1].flags = 3;
             p[0].syms.sections[1].vram = 0x80400000u;
         },
         [](const std::string&) {
             return "Good Mod: Failed to load mod code (section 1 is fixed at 0x80400000-0x8040000F, which no "
                    "section of the game holds)";
         }},
        {"two mods with fixed sections on one vram",
         [&](std::vector<Package>& p) {
             fixed_section(p[0]);
             p.push_back(p[0]);
             p[1].id = "other";
             p[1].display_name = "Other Mod";
         },
         [](const std::string& first) {
             return std::string(first == "good" ? "Other Mod" : "Good Mod") +
                    ": Failed to load mod code (Conflicts with other mod:" + first + ")";
         }},
        {"a fixed section against another mod's replacement of that routine",
         [&](std::vector<Package>& p) {
             // Copied before fixed_section changes the first package, so "other" keeps the
             // ordinary layout and only replaces the routine.
             p.push_back(p[0]);
             p[1].id = "other";
             p[1].display_name = "Other Mod";
             fixed_section(p[0]);
             p[0].syms.sections[1].vram = fake_game::replaceable_vram;
             // The replacement's owner is the one refused whichever file is opened first, so this
             // case's message ignores the id it is given.
             p[1].syms.replacements = {{0, fake_game::main_rom, fake_game::replaceable_vram, 0}};
         },
         [](const std::string&) { return "Other Mod: Failed to load mod code (Conflicts with other mod:good)"; }},
    };
    // Taken once, before the first case, so a patch left by any case also fails the ones after it.
    const auto replaceable_before = first_bytes(&fake_game::game_replaceable);
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the packages of the previous case, which would otherwise be scanned again with
        // this one's.
        fs::remove_all(quorix::get_mods_folder_path());
        quorix::mods::prepare_mod_folders();
        const NativeFunction fixed_before = quorix::lookup_loaded_function(fixed_vram);
        std::vector<Package> packages(1);
        c.spoil(packages);
        for (const Package& p : packages) {
            p.write_to(quorix::get_mods_folder_path() / (p.id + ".nqm"));
        }
        const int entries_before = entry_calls.load();
        const std::vector<std::string> shown = start();
        // Has to follow start(), whose scan decides which mod is at index 0.
        const std::string expected = line_start + c.message(first_opened()) + "\n";
        // Compares the whole list: one message for the start, even when two mods are in the
        // folder.
        EXPECT_EQ(shown, std::vector<std::string>{expected});
        EXPECT_NE(console.find(expected), std::string::npos) << "the console has the same text:\n" << console;
        EXPECT_FALSE(started);
        EXPECT_EQ(quorix::game_status(), quorix::GameStatus::None) << "the launcher may start again";
        EXPECT_EQ(entry_calls.load(), entries_before);
        // Nothing stays patched or taken over.
        EXPECT_EQ(first_bytes(&fake_game::game_replaceable), replaceable_before);
        EXPECT_EQ(quorix::lookup_loaded_function(fixed_vram), fixed_before);
        // The start mapped the game's sections: the lookup has the game's own function again.
        EXPECT_EQ(quorix::lookup_loaded_function(fake_game::replaceable_vram), &fake_game::game_replaceable);
        // The mods are still open after the failed start, as first_opened() relies on, but none
        // may count as loaded.
        quorix::mods::with_mod_context([](quorix::mods::ModContext& context) {
            EXPECT_EQ(context.num_replaced_functions(), 0u);
            EXPECT_EQ(context.loaded_game_index(), quorix::mods::kNoIndex);
            EXPECT_TRUE(context.loaded_mods_by_id().empty());
            return 0;
        });
    }
}

// A mod whose manifest names a native library by a path is not opened: the scan says why, and
// the game starts without it.
TEST_F(ModStartTest, AnUnsafeLibraryNameKeepsTheModClosedWithItsReason) {
    Package p;
    p.native_library = "../../x";
    p.write_to(quorix::get_mods_folder_path() / "good.nqm");
    const std::vector<std::string> shown = start();
    EXPECT_NE(
        scan_output.find("Mod's mod.json has an invalid schema (library name must be a plain file name: ../../x)"),
        std::string::npos)
        << scan_output;
    // The mod is missing from the opened ones altogether, so the start has nothing to load and no
    // message to show.
    EXPECT_FALSE(quorix::mods::get_mod_details("good").has_value());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(started);
}

} // namespace
