// The mod list file: applying it after a scan, moving mods in the order, and the save thread's
// gathering of requests (on a scripted clock) and its writes.
#include "context_fixture.h"

#include "platform/json_reading.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace quorix::mods::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Follows the mod list file, mods.json, from its reading to its saving. open_xyz opens three mods
// and then applies the file, so the tests write that file first and check the order and the
// enabled ids afterwards. Reading and writing share the side files .bak, .bad and .kept1, which
// hold the last good list, a damaged one and one edited elsewhere. The save loop takes requests
// from a queue and writes after a quiet period; a scripted queue replaces real time with a clock
// that the waits move forward.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ModList : public ContextTest {
protected:
    // Opens x, y, z (y enabled by default only) in that order, then applies the list file.
    void open_xyz() {
        add_package("x.nqm", "x", R"("enabled_by_default":false)");
        add_package("y.nqm", "y");
        add_package("z.nqm", "z", R"("enabled_by_default":false)");
        for (const char* f : {"x.nqm", "y.nqm", "z.nqm"}) {
            ASSERT_EQ(open(f), ModOpenError::Good);
        }
        // The list is applied to mods that are already open, so this call has to come after the
        // loop.
        context_->load_mods_config();
    }
    // Asks about a fixed set of ids in alphabetical order, so the result does not depend on the
    // mod order. Ids outside the set, such as those of mods that did not open, do not show up
    // here.
    std::vector<std::string> enabled() const {
        std::vector<std::string> ids;
        for (const char* id : {"w", "x", "y", "z"}) {
            if (context_->is_mod_enabled(id)) {
                ids.push_back(id);
            }
        }
        return ids;
    }
};

TEST_F(ModList, WithNoFileTheScanOrderAndDefaultsApply) {
    open_xyz();
    EXPECT_EQ(order(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(enabled(), std::vector<std::string>{"y"});
    // Applying the defaults does not create a list file by itself.
    EXPECT_FALSE(fs::exists(folder_ / "mods.json"));
}

TEST_F(ModList, TheFilesOrderFollowsTheUnlistedModsAndNewModsTakeTheirDefault) {
    // The file lists z and x, so the unlisted y comes first and the order is y, z, x. Being listed
    // but not enabled turns x and z off, while y is new to the file and takes its default, on.
    write(folder_ / "mods.json", R"({"mod_order":["z","x"],"enabled_mods":[],"latest_game_mode":"duel"})");
    open_xyz();
    EXPECT_EQ(order(), (std::vector<std::string>{"y", "z", "x"}));
    EXPECT_EQ(enabled(), std::vector<std::string>{"y"});
    EXPECT_EQ(context_->get_latest_game_mode(), "duel");
}

TEST_F(ModList, OddlyTypedFilesAndTheBackup) {
    struct Case {
        const char* file;
        const char* backup;
        std::vector<std::string> order;
        std::vector<std::string> enabled;
        const char* latest;
    };
    // A top level that is not an object changes nothing, so the mode stays "before". A mode of the
    // wrong type becomes empty, whereas a missing mode key keeps the old value. In the last case
    // the backup enables x, and y, which it does not list, is on by default.
    const Case cases[] = {
        {"[1, 2]", nullptr, {"x", "y", "z"}, {"y"}, "before"},
        {R"({"latest_game_mode": 5})", nullptr, {"x", "y", "z"}, {"y"}, ""},
        {R"({"enabled_mods": "x", "mod_order": ["z", 5]})", nullptr, {"x", "y", "z"}, {"y"}, "before"},
        {"{corrupt", R"({"mod_order":["z"],"enabled_mods":["x"]})", {"x", "y", "z"}, {"x", "y"}, "before"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        write(folder_ / "mods.json", c.file);
        if (c.backup != nullptr) {
            write(folder_ / "mods.json.bak", c.backup);
        }
        // Set before the file is read, so that the final check shows whether the file replaced,
        // cleared or kept the mode.
        context_->set_latest_game_mode("before");
        open_xyz();
        EXPECT_EQ(order(), c.order) << c.file;
        EXPECT_EQ(enabled(), c.enabled) << c.file;
        EXPECT_EQ(context_->get_latest_game_mode(), c.latest) << c.file;
    }
}

TEST_F(ModList, AWriteOverADamagedListKeepsTheGoodBackup) {
    const std::string good = R"({"mod_order":["z"],"enabled_mods":["x"]})";
    write(folder_ / "mods.json", "{\"mod_order\": [\"x\",");
    write(folder_ / "mods.json.bak", good);
    open_xyz();
    ASSERT_EQ(enabled(), (std::vector<std::string>{"x", "y"})); // read from the backup

    ::testing::internal::CaptureStderr();
    // The damaged list must not be copied over mods.json.bak, or the one good copy would be lost.
    // The checks below find the backup unchanged and the damaged bytes in mods.json.bad.
    ASSERT_TRUE(write_mod_list(folder_ / "mods.json", "", {"x"}, {"x", "y", "z"}));
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text(folder_ / "mods.json.bak"), good);
    EXPECT_EQ(read_text(folder_ / "mods.json.bad"), "{\"mod_order\": [\"x\",");
    std::string latest;
    std::unordered_set<std::string> ids;
    std::vector<std::string> listed;
    ASSERT_TRUE(read_mod_list(folder_ / "mods.json", latest, ids, listed));
    EXPECT_EQ(listed, (std::vector<std::string>{"x", "y", "z"}));

    // A good list becomes the backup as before.
    ASSERT_TRUE(write_mod_list(folder_ / "mods.json", "", {}, {"z"}));
    // The set is emptied so that ids from the previous read cannot mix with those of the backup.
    ids.clear();
    ASSERT_TRUE(read_mod_list(folder_ / "mods.json.bak", latest, ids, listed));
    // The backup holds the list from the write before: x, y, z, while mods.json itself now has
    // just z.
    EXPECT_EQ(listed, (std::vector<std::string>{"x", "y", "z"}));
}

// A list that does not parse, or that is larger than any list the reader takes (a valid one that
// would enable x), is reported with the reason, kept aside byte for byte and not applied.
TEST_F(ModList, ADamagedListIsReportedAndKeptAside) {
    struct Case {
        const char* backup;
        const char* outcome;
        std::vector<std::string> enabled;
    };
    // With a backup, z comes from it and y from its default. Without one, y's default is all that
    // remains.
    const Case cases[] = {
        {R"({"enabled_mods":["z"]})", "the backup", {"y", "z"}},
        {nullptr, "the mods start from an empty list", {"y"}},
    };
    // The padding is a JSON string of json_file_limit spaces, so the text is valid but the
    // characters around the padding push it over the limit. If the reader took it, x would be
    // enabled and the check below would fail.
    const std::string oversize =
        R"({"enabled_mods":["x"],"pad":")" + std::string(platform::json_file_limit, ' ') + R"("})";
    const struct {
        std::string text;
        const char* reason;
    } damaged[] = {{"{\"mod_order\": [", "parse error"}, {oversize, "the file is larger than 8 MiB"}};
    for (const auto& d : damaged) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(d.reason) + ", " + c.outcome);
            TearDown();
            SetUp();
            write(folder_ / "mods.json", d.text);
            if (c.backup != nullptr) {
                write(folder_ / "mods.json.bak", c.backup);
            }
            ::testing::internal::CaptureStderr();
            // The file is read inside open_xyz, so the error output is captured around that call.
            open_xyz();
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find("Could not read the mod list " + (folder_ / "mods.json").string()), std::string::npos)
                << said;
            EXPECT_NE(said.find(d.reason), std::string::npos) << said;
            EXPECT_NE(said.find(c.outcome), std::string::npos) << said;
            EXPECT_EQ(enabled(), c.enabled);
            // Comparing inside EXPECT_TRUE means that a mismatch does not print both texts, one of
            // which is larger than 8 MiB.
            EXPECT_TRUE(read_text(folder_ / "mods.json.bad") == d.text);
            // The damaged file is moved, not copied: nothing is left under the list's own name.
            EXPECT_FALSE(fs::exists(folder_ / "mods.json"));
        }
    }
}

// A list another program edited after the mods read it is kept as a copy with its bytes before the
// next write of the list replaces it.
TEST_F(ModList, AListEditedByAnotherProgramIsKeptBeforeItIsWritten) {
    write(folder_ / "mods.json", R"({"mod_order":["z","x"],"enabled_mods":["x"]})");
    open_xyz();
    const std::string edited = R"({"mod_order":["x"],"enabled_mods":["x","z"],"notes":"mine"})";
    // open_xyz has read the first text by now, so these bytes differ from what the program last
    // saw. That difference is what the next write has to notice.
    write(folder_ / "mods.json", edited);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(write_mod_list(folder_ / "mods.json", "", {"y"}, {"z", "x", "y"}));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text(folder_ / "mods.json.kept1"), edited);
    EXPECT_NE(said.find("was changed by another program while this one ran"), std::string::npos) << said;
    // The write still goes ahead with the caller's values. The other program's z is not merged in;
    // it survives in the kept copy.
    EXPECT_EQ(nlohmann::json::parse(read_text(folder_ / "mods.json"))["enabled_mods"], nlohmann::json::array({"y"}));
}

// A FIFO in the list's place would block the read (and the mod context) until a writer came.
TEST_F(ModList, AFifoInTheListsPlaceIsNotOpened) {
    ASSERT_EQ(::mkfifo((folder_ / "mods.json").c_str(), 0600), 0);
    open_xyz();
    // The mods come up with the scan order and the defaults, as they do when there is no list.
    EXPECT_EQ(order(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(enabled(), std::vector<std::string>{"y"});
}

TEST_F(ModList, MovesCountOnlyTheGivenGamesMods) {
    context_->register_game("other");
    struct Move {
        const char* id;
        std::size_t to;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> wxyz{"w", "x", "y", "z"};
    // The target is the place in the finished order. For x to 2, taking x out leaves w, y, z, and
    // inserting at 2 gives w, y, x, z. A target past the end, such as 9, puts the mod last, and
    // moving x to its own place 1 changes nothing.
    for (const Move& m : {Move{"x", 2, {"w", "y", "x", "z"}}, Move{"w", 3, {"x", "y", "z", "w"}},
                          Move{"y", 0, {"y", "w", "x", "z"}}, Move{"x", 1, wxyz}, Move{"x", 9, {"w", "y", "z", "x"}}}) {
        TearDown();
        SetUp();
        for (const std::string& id : wxyz) {
            add_package(id + ".nqm", id);
            ASSERT_EQ(open(id + ".nqm"), ModOpenError::Good);
        }
        context_->load_mods_config();
        context_->set_mod_index("tvn2", m.id, m.to);
        EXPECT_EQ(order(), m.expected) << m.id << " to " << m.to;
    }

    // A mod of another game between them: [w, o, x, y], w to 1 puts it after x.
    TearDown();
    SetUp();
    // The context was rebuilt, so the game has to be registered again, or opening o would end in
    // WrongGame.
    context_->register_game("other");
    for (const char* id : {"w", "o", "x", "y"}) {
        ZipWriter()
            .add("mod.json", manifest_text(id, "", id == std::string("o") ? "other" : "tvn2"))
            .write_to(mods_ / (std::string(id) + ".nqm"));
        ASSERT_EQ(open(std::string(id) + ".nqm"), ModOpenError::Good);
    }
    context_->load_mods_config();
    context_->set_mod_index("tvn2", "w", 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"o", "x", "w", "y"}));
    context_->set_mod_index("tvn2", "o", 0); // not one of this game's mods: nothing moves
    context_->set_mod_index("tvn2", "nothing", 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"o", "x", "w", "y"}));
    // The argument is the index in opening order, where w is 0. The result is the place in the
    // full order, which counts the other game's o as well: o, x, w gives 2.
    EXPECT_EQ(context_->get_mod_order_position(0), 2u); // w
}

// A save queue on a scripted clock: messages arrive at set times, waits move the clock.
class ScriptedQueue final : public ConfigSaveQueue {
public:
    // Messages are taken in the order they were added and are not sorted by time, so a test has to
    // add them with rising times.
    void at(nanoseconds when, ModConfigQueueMessage m) { script_.push_back({when, std::move(m)}); }
    // A message pushed by the context arrives at the clock's current time, behind whatever the
    // script already holds.
    void push(ModConfigQueueMessage m) override { script_.push_back({now, std::move(m)}); }
    ModConfigQueueMessage pop() override {
        // A real queue would block here. Returning the end message instead lets
        // run_config_save_loop finish on the test's own thread.
        if (script_.empty()) {
            return ModConfigQueueEnd{}; // the script is over
        }
        // The clock moves forward to the message's time but does not go back when that time has
        // already passed.
        now = std::max(now, script_.front().first);
        return take();
    }
    std::optional<ModConfigQueueMessage> pop_for(nanoseconds timeout) override {
        // A message due exactly when the timeout runs out is still delivered; one due later stays
        // in the script for another call.
        if (!script_.empty() && script_.front().first <= now + timeout) {
            now = std::max(now, script_.front().first);
            return take();
        }
        // With nothing due, the wait passes in full on the clock. This is what lets a pending save
        // be written once the script is empty, before pop() reports the end.
        now += timeout;
        return std::nullopt;
    }
    nanoseconds now{0};

private:
    // Both callers check that the script is not empty before they call this.
    ModConfigQueueMessage take() {
        ModConfigQueueMessage m = std::move(script_.front().second);
        script_.pop_front();
        return m;
    }
    std::deque<std::pair<nanoseconds, ModConfigQueueMessage>> script_;
};

class SaveLoop : public ModList {
protected:
    void SetUp() override {
        ModList::SetUp();
        auto queue = std::make_unique<ScriptedQueue>();
        // The context takes ownership of the queue below, so a plain pointer is kept to script
        // messages and read the clock. It is valid as long as that context lives.
        queue_ = queue.get();
        ModContextOptions options;
        options.quiet_period = kQuiet;
        options.queue = std::move(queue);
        // Notes the scripted time of the write and then calls the real writer, so tests can check
        // both the timing and the file.
        options.write_list = [this](const fs::path& path, const std::string& latest,
                                    const std::unordered_set<std::string>& enabled,
                                    const std::vector<std::string>& order) {
            writes_.push_back(queue_->now);
            return write_mod_list(path, latest, enabled, order);
        };
        // Called after the base SetUp, so the tests run on a context with the scripted queue and
        // the one-second quiet period.
        make_context(std::move(options));
    }
    static constexpr nanoseconds kQuiet = milliseconds(1000);
    ScriptedQueue* queue_ = nullptr;
    std::vector<nanoseconds> writes_;
};

TEST_F(SaveLoop, ABurstGivesOneWriteAQuietPeriodAfterItsLast) {
    // The requests come at 0, 100, up to 900 ms. Each gap is shorter than the quiet period of 1000
    // ms, so the wait starts anew each time and the single write falls at 900 + 1000 = 1900 ms.
    for (int i = 0; i < 10; ++i) {
        queue_->at(kQuiet / 10 * i, ModConfigQueueSave{});
    }
    context_->run_config_save_loop();
    EXPECT_EQ(writes_, std::vector<nanoseconds>{kQuiet / 10 * 9 + kQuiet});
}

TEST_F(SaveLoop, EndWithinTheQuietPeriodDropsThePendingSave) {
    queue_->at(nanoseconds(0), ModConfigQueueSave{});
    // The end comes at 500 ms, before the 1000 ms have passed. It wins over the waiting save, so
    // nothing is written.
    queue_->at(kQuiet / 2, ModConfigQueueEnd{});
    context_->run_config_save_loop();
    EXPECT_TRUE(writes_.empty());
    EXPECT_FALSE(fs::exists(folder_ / "mods.json"));
}

TEST_F(SaveLoop, TheLatestGameModeAloneWritesTheList) {
    open_xyz();
    // This call queues the save itself; the test adds no message to the script.
    context_->set_latest_game_mode("tag_team");
    context_->run_config_save_loop();
    ASSERT_EQ(writes_.size(), 1u);
    // The whole text is compared, so it fixes the format: an indent of four spaces, keys in
    // alphabetical order and no line break at the end. The order lists disabled mods too.
    EXPECT_EQ(read_text(folder_ / "mods.json"), "{\n"
                                                "    \"enabled_mods\": [\n"
                                                "        \"y\"\n"
                                                "    ],\n"
                                                "    \"latest_game_mode\": \"tag_team\",\n"
                                                "    \"mod_order\": [\n"
                                                "        \"x\",\n"
                                                "        \"y\",\n"
                                                "        \"z\"\n"
                                                "    ]\n"
                                                "}");
}

TEST_F(SaveLoop, IdsOfModsThatDidNotOpenKeepTheirPlaceAndState) {
    // No package exists for "gone" and "lost". They must survive the save, or a mod that is absent
    // for one run would lose its place and its state.
    write(folder_ / "mods.json", R"({"mod_order":["gone","z","lost","x"],"enabled_mods":["gone","x"]})");
    open_xyz();
    context_->enable_mod("z", true, true);
    context_->run_config_save_loop();
    std::unordered_set<std::string> enabled;
    std::vector<std::string> listed;
    std::string latest;
    ASSERT_TRUE(read_mod_list(folder_ / "mods.json", latest, enabled, listed));
    // The open mods stand as y, z, x, with the unlisted y in front. The absent ids go back to
    // their places around them: "gone" at the head and "lost" between z and x.
    EXPECT_EQ(listed, (std::vector<std::string>{"gone", "y", "z", "lost", "x"}));
    // "gone" stays enabled and "lost" stays disabled as in the file, x comes from the file, y from
    // its default and z from the call above.
    EXPECT_EQ(enabled, (std::unordered_set<std::string>{"gone", "x", "y", "z"}));
}

TEST_F(SaveLoop, ModSettingsAreWrittenFromACopyAndUnknownIdsAreSkipped) {
    add_package("opt.nqm", "opt",
                R"("config_schema":{"options":[{"id":"on","name":"On","type":"Bool","default":true}]})");
    ASSERT_EQ(open("opt.nqm"), ModOpenError::Good);
    // The two requests for opt lie 1 ns apart, well within the quiet period. The unknown id that
    // follows must neither stop the loop nor create a file.
    queue_->at(nanoseconds(0), ModConfigQueueSaveMod{"opt"});
    queue_->at(nanoseconds(1), ModConfigQueueSaveMod{"opt"});
    queue_->at(nanoseconds(2), ModConfigQueueSaveMod{"nothing"});
    context_->run_config_save_loop();
    const std::string text = read_text(folder_ / "mod_config" / "opt.json");
    EXPECT_NE(text.find("\"mod_id\": \"opt\""), std::string::npos);
    // No value was set, so the file holds the schema's default.
    EXPECT_NE(text.find("\"on\": true"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "mod_config" / "nothing.json"));
    // Saving a mod's settings does not write the mod list.
    EXPECT_TRUE(writes_.empty());
}

TEST_F(SaveLoop, NothingIsWrittenWhileThePathsAreUnset) {
    ModContextOptions options;
    options.queue = std::make_unique<ScriptedQueue>();
    // Without a thread of its own, the context has its save loop run by this test alone.
    options.start_save_thread = false;
    ModContext bare(std::move(options));
    bare.set_latest_game_mode("m");
    bare.run_config_save_loop();
    // An unset path must not be taken as a relative one, which would put the list into the working
    // directory.
    EXPECT_FALSE(fs::exists(fs::current_path() / "mods.json"));
}

TEST(SaveThread, EndsAtOnceWhenIdleAndDropsASaveWithinTheQuietPeriod) {
    std::string pattern = (fs::temp_directory_path() / "quorix_save_XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs the string's own
    // buffer, and the path is built from it afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    {
        ModContext idle; // destroyed at once: the idle thread must end without a wait
    }
    {
        ModContextOptions options;
        // The save requested below stays pending for an hour, so the test ends quickly only if the
        // destructor does not wait out the quiet period. The missing file shows that the save was
        // dropped and not written on the way out.
        options.quiet_period = std::chrono::hours(1);
        ModContext context(std::move(options));
        context.set_mod_list_config_path(folder / "mods.json");
        context.set_latest_game_mode("m");
    }
    EXPECT_FALSE(fs::exists(folder / "mods.json"));
    fs::remove_all(folder);
}

} // namespace
} // namespace quorix::mods::testing
