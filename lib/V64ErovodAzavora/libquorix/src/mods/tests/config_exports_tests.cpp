// The configuration, version, dependency, save and path exports, called as mod code calls
// them: through the registry, over the process's mod context holding one scanned mod.
#include "quorix/mods/config_exports.h"
#include "quorix/mods/facades.h"
#include "quorix/mods/heap.h"

#include "context_fixture.h"
#include "quorix/exports.h"
#include "quorix/paths.h"
#include "quorix/saves.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace quorix::mods::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kArgument = 0x80100000u; // where the tests put guest strings
// 15 MB above kArgument, which keeps the argument strings clear of the heap.
constexpr std::uint32_t kHeap = 0x81000000u;

// The defaults are chosen for the tests: "D" is index 3, -2.75 shows the rounding direction, and
// the 16 characters of "s16" need 17 bytes with their terminator. The last line closes the schema,
// so the dependency is a manifest key beside it.
constexpr const char* kSchema = R"("config_schema":{"options":[
    {"id":"e","name":"E","type":"Enum","options":["A","B","C","D"],"default":"D"},
    {"id":"n","name":"N","type":"Number","min":-10,"max":10,"default":-2.75},
    {"id":"b","name":"B","type":"Bool","default":true},
    {"id":"s","name":"S","type":"String","default":"abc"},
    {"id":"s16","name":"S16","type":"String","default":"0123456789abcdef"},
    {"id":"none","name":"None","type":"String","default":""}]},
    "dependencies":["dep:1.2.0"])";

// Gives each test a data folder with one scanned mod, a fresh mod heap in guest memory and a guest
// register context. Tests look exports up by name and call them with guest addresses, so
// registration and argument passing are covered along with the results.
class ExportsTest : public quorix_testing::GuestMemoryTest {
protected:
    // The order matters: the config path must be set before the mod folders are prepared, and the
    // package must be in place before the scan. The check for one opened mod backs the index 0
    // that call_indexed passes.
    void SetUp() override {
        GuestMemoryTest::SetUp();
        call_ = std::make_unique<quorix_testing::GuestCall>(rdram);
        folder_.SetUp();
        set_config_path(folder() / "data");
        register_mod_game_id("tvn2");
        prepare_mod_folders();
        std::string text = manifest_text("mymod", kSchema);
        // Replaces the five characters of the default version. If manifest_text no longer
        // contained "1.0.0", find would return npos and replace would throw std::out_of_range.
        text.replace(text.find("1.0.0"), 5, "1.2.3-beta");
        ZipWriter().add("mod.json", text).write_to(get_mods_folder_path() / "mymod.nqm");
        scan_mods();
        ASSERT_EQ(with_mod_context([](ModContext& c) { return c.num_opened_mods(); }), 1u);
        register_config_exports();
        ::testing::internal::CaptureStdout();
        // What the heap setup prints is captured and dropped, to keep it out of the test log.
        init_mod_heap(rdram, kHeap);
        ::testing::internal::GetCapturedStdout();
    }
    // The context goes before its folder is deleted, and the config path is reset so that nothing
    // later points into the deleted folder.
    void TearDown() override {
        shutdown_mod_context();
        set_config_path({});
        folder_.TearDown();
        GuestMemoryTest::TearDown();
    }
    const fs::path& folder() const { return folder_.path(); }

    // Calls an export with the mod index of the scanned mod (0); a0 = `id` as a guest string.
    quorix_testing::CallResult call_with_id(const char* name, const std::string& id) {
        // Each call overwrites the same guest address, so an earlier argument string does not
        // survive the next call.
        write_string(kArgument, id);
        return call_indexed(name, {kArgument});
    }
    // Does by hand what GuestCall does for plain exports, because these functions take the mod
    // index as a third parameter. The context is shared with call_, so registers that are not set
    // here keep their values from earlier calls.
    quorix_testing::CallResult call_indexed(const char* name, std::initializer_list<std::uint32_t> args) {
        const NativeFunctionWithModIndex f = find_base_export_with_mod_index(name);
        EXPECT_NE(f, nullptr) << name;
        GuestContext& ctx = call_->ctx();
        // r4 is a0, the first MIPS argument register. Arguments are sign-extended as on the 64-bit
        // CPU: 0x80100000 becomes 0xFFFFFFFF80100000.
        std::size_t i = 4;
        for (std::uint32_t a : args) {
            ctx.r[i++] = sign_extend32(a);
        }
        f(rdram, &ctx, 0);
        // Integer and floating-point results are both copied out; the caller reads the one its
        // export sets.
        return {ctx.r2, ctx.r3, ctx.f0.fl, ctx.f0.d};
    }
    quorix_testing::CallResult call_plain(const char* name) {
        const NativeFunction f = find_base_export(name);
        EXPECT_NE(f, nullptr) << name;
        return call_->call(f);
    }
    // The heap block at a guest address: its string and the size of its fragment.
    std::string block_string(std::int64_t address) const { return guestos::read_guest_string(rdram, address, 4096); }
    // A 16-byte header lies in front of the block, with the fragment's size at its offset 8. For a
    // block at 0x810000B0 this reads 0x810000A8. The size includes the header.
    std::uint32_t fragment_size(std::int64_t address) const {
        return read_u32(static_cast<std::uint32_t>(address) - 16 + 8);
    }

    // A fresh temporary data folder per test, removed afterwards.
    struct Folder {
        void SetUp() {
            std::string pattern = (fs::temp_directory_path() / "quorix_exports_XXXXXX").string();
            // mkdtemp writes the unique name over the X characters in place, so pattern is the
            // real path afterwards.
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            path_ = pattern;
        }
        void TearDown() {
            // The error_code overload keeps a failed removal from throwing out of the teardown.
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
        const fs::path& path() const { return path_; }
        fs::path path_;
    } folder_;
    std::unique_ptr<quorix_testing::GuestCall> call_;
};

TEST_F(ExportsTest, OptionValuesConvertForEachReader) {
    // An enum reads as the index of its option and a bool as 0 or 1. The integer reader cuts -2.75
    // toward zero, to -2. Strings and unknown ids read as 0.
    struct Case {
        const char* id;
        std::int64_t as_u32;
        double as_double;
    } cases[] = {
        {"e", 3, 3.0}, {"n", -2, -2.75}, {"b", 1, 1.0}, {"s", 0, 0.0}, {"missing", 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(call_with_id("quorix_get_config_u32", c.id).v0, c.as_u32);
        EXPECT_EQ(call_with_id("quorix_get_config_double", c.id).d0, c.as_double);
    }
    // The full 64-bit register is checked: a negative result must come back sign-extended, not as
    // 0x00000000FFFFFFFE.
    EXPECT_EQ(static_cast<std::uint64_t>(call_with_id("quorix_get_config_u32", "n").v0), 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ(call_with_id("quorix_get_config_string", "b").v0, 0);
    EXPECT_EQ(call_with_id("quorix_get_config_string", "missing").v0, 0);
    // The two failed string reads above must not have left a block behind.
    EXPECT_EQ(heap_stats(mod_heap_arena(rdram)).in_use, 0u);
}

TEST_F(ExportsTest, NumbersOutsideTheIntegerRangeSaturate) {
    // Converting a double that does not fit the integer type is undefined in C++, and so is
    // converting NaN, so these cases need explicit handling: 3e9 is above 2147483647 and gives
    // that maximum.
    struct Case {
        double value;
        std::int32_t expected;
    } cases[] = {
        {-2.75, -2},
        {2.999, 2},
        {std::nan(""), 0},
        {3e9, std::numeric_limits<std::int32_t>::max()},
        {-3e9, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(config_number_to_s32(c.value), c.expected) << c.value;
    }
}

TEST_F(ExportsTest, StringsComeInHeapBlocksInGuestByteOrder) {
    const std::int64_t abc = call_with_id("quorix_get_config_string", "s").v0;
    ASSERT_NE(abc, 0);
    // The first block of a fresh heap: its 16-byte header starts at 160, after the heap's own
    // data. A change to the heap's layout changes this number.
    EXPECT_EQ(static_cast<std::uint32_t>(abc), kHeap + 176);
    EXPECT_EQ(read_bytes(static_cast<std::uint32_t>(abc), 4), (std::vector<std::uint8_t>{'a', 'b', 'c', 0}));
    EXPECT_EQ(fragment_size(abc), 32u); // a 16-byte block

    const std::int64_t sixteen = call_with_id("quorix_get_config_string", "s16").v0;
    EXPECT_EQ(block_string(sixteen), "0123456789abcdef");
    // 17 bytes and the 16-byte header make 33, which goes up to the next power of two, 64, and not
    // to 48.
    EXPECT_EQ(fragment_size(sixteen), 64u); // a 32-byte block

    // An empty string still gets a block holding its terminator, so a mod can tell it from address
    // 0, the result for a missing option.
    const std::int64_t empty = call_with_id("quorix_get_config_string", "none").v0;
    EXPECT_EQ(read_u8(static_cast<std::uint32_t>(empty)), 0);
    EXPECT_EQ(fragment_size(empty), 32u);

    // The mod hands them back; 0 is ignored.
    for (std::int64_t block : {abc, sixteen, empty, std::int64_t{0}}) {
        call_->call(find_base_export("quorix_free_config_string"), {static_cast<std::uint32_t>(block)});
    }
    EXPECT_EQ(heap_stats(mod_heap_arena(rdram)).in_use, 0u);
}

TEST_F(ExportsTest, AnExhaustedHeapGivesAddressZero) {
    const HeapArena arena = mod_heap_arena(rdram);
    // Fills the heap from large to small. The header's 16 bytes are subtracted so that the request
    // fits exactly the largest power of two within the capacity; without that it would round up to
    // one that cannot fit.
    ASSERT_NE(heap_allocate(arena, std::bit_floor(arena.capacity) - 16), nullptr);
    while (heap_allocate(arena, 0x100000) != nullptr) {
    }
    // Takes the small pieces the 1 MB requests could not use, until not even the smallest block is
    // left.
    while (heap_allocate(arena, 16) != nullptr) {
    }
    EXPECT_EQ(call_with_id("quorix_get_config_string", "s").v0, 0);
    EXPECT_EQ(call_plain("quorix_get_mod_folder_path").v0, 0);
}

TEST_F(ExportsTest, VersionGoesToThreeWordsInsideGuestMemoryOnly) {
    // The three words are major, minor and patch of "1.2.3-beta"; the label is not passed on.
    call_indexed("quorix_get_mod_version", {0x80100010u, 0x80100014u, 0x80100018u});
    EXPECT_EQ(read_u32(0x80100010u), 1u);
    EXPECT_EQ(read_u32(0x80100014u), 2u);
    EXPECT_EQ(read_u32(0x80100018u), 3u);
    // Addresses outside RDRAM, or not aligned, are skipped; the valid one is still written.
    call_indexed("quorix_get_mod_version", {0x7FFFFFF0u, 0x80100022u, 0x80100020u});
    EXPECT_EQ(read_u32(0x80100020u), 3u);
    // A write at the unaligned 0x80100022 would reach into this word, so it must still be 0.
    EXPECT_EQ(read_u32(0x80100024u), 0u);
}

TEST_F(ExportsTest, SaveFileSwitchesOnlyToASafeNameInTheModsFolder) {
    call_with_id("quorix_change_save_file", "bonus");
    const fs::path bonus = get_saves_folder_path() / "mymod" / "bonus.bin";
    EXPECT_EQ(get_save_file_path(), bonus);
    // The name would leave the mod's folder, so it is refused and the previous save file stays
    // selected.
    call_with_id("quorix_change_save_file", "../x");
    EXPECT_EQ(get_save_file_path(), bonus);

    const std::int64_t path = call_plain("quorix_get_save_file_path").v0;
    EXPECT_EQ(block_string(path), bonus.string());
}

TEST_F(ExportsTest, PathsAreAbsoluteUtf8) {
    const std::string mods = block_string(call_plain("quorix_get_mod_folder_path").v0);
    EXPECT_EQ(mods, fs::absolute(get_mods_folder_path()).string());
    // This export needs the mod index because the path depends on the calling mod; the folder
    // above is the same for all mods.
    const std::string mod_file = block_string(call_indexed("quorix_get_mod_file_path", {}).v0);
    EXPECT_EQ(mod_file, fs::absolute(get_mods_folder_path() / "mymod.nqm").string());
    EXPECT_TRUE(fs::path(mod_file).is_absolute());
}

TEST_F(ExportsTest, DependencyStatusOfTheCallingMod) {
    EXPECT_EQ(call_with_id("quorix_is_dependency_met", "dep").v0, 2); // declared, not loaded
    // The manifest does not declare this id, which is reported differently from a declared but
    // absent dependency.
    EXPECT_EQ(call_with_id("quorix_is_dependency_met", "other").v0, 1);
}

} // namespace
} // namespace quorix::mods::testing
