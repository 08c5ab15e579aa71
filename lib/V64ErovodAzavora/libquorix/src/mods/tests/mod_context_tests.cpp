// The mod context: its registrations, opening one mod, the scan of the mods folder, and loading
// one mod against the program's version.
#include "context_fixture.h"

#include "quorix/game_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quorix::mods::testing {
namespace {

namespace fs = std::filesystem;

// Exercises one mod context from the fixture through registering types, opening mods, scanning a
// folder and loading. The tests write packages and folders under mods_, open them singly or by a
// scan, then read the outcome back by id, path or index. A failure comes back as a ModOpenError
// with a parameter that says what it concerns, and mods opened earlier stay usable. The order of
// calls matters: order indexes exist after load_mods_config, and load_mod is called on a handle
// that is already open.
TEST_F(ContextTest, RegistrationsOfANewContext) {
    ASSERT_EQ(context_->content_types().size(), 2u);
    EXPECT_EQ(context_->content_types()[0].content_filename, "mod_syms.bin");
    EXPECT_EQ(context_->content_types()[1].content_filename, "patch.bps");
    // Content type ids are positions in content_types(), so the code type is 0 and the patch type
    // 1. Later tests rely on these numbers, for instance where content_type_ids is compared with
    // {0}.
    EXPECT_EQ(context_->code_content_type(), 0u);
    EXPECT_EQ(context_->rom_patch_content_type(), 1u);
    ASSERT_EQ(context_->container_types().size(), 1u);
    EXPECT_TRUE(context_->container_types().contains(".nqm"));

    EXPECT_TRUE(context_->register_container_type("zip", {}, true));
    // An extension can be registered once; the second call leaves the first registration in place
    // and returns false.
    EXPECT_FALSE(context_->register_container_type("zip", {}, true));
    EXPECT_FALSE(context_->register_container_type("a.b", {}, true));
    // Type ids 0 and 1 exist here, so a container that lists id 2 is refused. The empty extension
    // below is accepted with the existing id 1.
    EXPECT_FALSE(context_->register_container_type("abc", {2}, true));
    EXPECT_TRUE(context_->register_container_type("", {1}, false));

    context_->close_mods();
    // The three are .nqm, zip and the empty extension: the refused calls added nothing, and
    // closing the mods does not drop registrations.
    EXPECT_EQ(context_->container_types().size(), 3u);
}

TEST_F(ContextTest, ScanOpensPackagesAndFoldersAndReportsEachFailure) {
    add_package("x.nqm", "x");
    write(mods_ / "y" / "mod.json", manifest_text("y"));
    // The folder name has a dot and differs from the manifest's id. The id my_mod is what the
    // context keeps, while the log below prints the name without its last extension, as "my".
    write(mods_ / "my.mod" / "mod.json", manifest_text("my_mod"));
    write(mods_ / "readme.txt", "hello");
    // Extensions are compared with their case, so .NQM is not the registered .nqm. Like readme.txt
    // and the unregistered .zip, it is skipped with a line of output and gives no ModScanError.
    add_package("x.NQM", "upper");
    add_package("x.zip", "zipped");
    add_package("second.nqm", "x");
    // The third argument of manifest_text is the game. The context does not know "elsewhere", so
    // the scan reports WrongGame with that name as the parameter.
    ZipWriter().add("mod.json", manifest_text("other", "", "elsewhere")).write_to(mods_ / "other.nqm");
    write(mods_ / "empty" / "notes.txt", "no manifest");

    ::testing::internal::CaptureStdout();
    const std::vector<ModScanError> errors = context_->scan_mods_folder(mods_);
    const std::string out = ::testing::internal::GetCapturedStdout();

    std::vector<std::string> ids = order();
    // A directory listing has no fixed order, so the opened ids are sorted before they are
    // compared. The errors go into a set for the same reason.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"my_mod", "x", "y"}));
    std::set<std::tuple<std::string, ModOpenError, std::string>> got;
    for (const ModScanError& e : errors) {
        got.insert({e.path.filename().string(), e.error, e.error_param});
    }
    // Listing order decides which package with id x opens first.
    const std::string duplicate = context_->get_mod_path_by_id("x").filename() == "x.nqm" ? "second.nqm" : "x.nqm";
    // Both packages with id x come from the same manifest text, so their versions are equal and
    // the parameter is just the id. When versions differ it is a longer reason, as the next test
    // shows.
    EXPECT_EQ(got, (std::set<std::tuple<std::string, ModOpenError, std::string>>{
                       {duplicate, ModOpenError::DuplicateMod, "x"},
                       {"other.nqm", ModOpenError::WrongGame, "elsewhere"},
                       {"empty", ModOpenError::MissingManifest, ""}}));
    // One line per opened entry only in the verbose mode; skips and failures are always told.
    EXPECT_EQ(out.find("Opening mod"), std::string::npos) << out;
    ::setenv("JTN_MOD_LOG", "1", 1);
    ::testing::internal::CaptureStdout();
    (void)context_->scan_mods_folder(mods_);
    const std::string verbose = ::testing::internal::GetCapturedStdout();
    ::unsetenv("JTN_MOD_LOG");
    EXPECT_NE(verbose.find("Opening mod my\n"), std::string::npos) << verbose;
    // The skip lines are looked for in the output of the first scan, made before JTN_MOD_LOG was
    // set, which proves that they do not depend on the verbose mode.
    for (const char* skipped :
         {"Skipping non-mod readme.txt\n", "Skipping non-mod x.NQM\n", "Skipping non-mod x.zip\n"}) {
        EXPECT_NE(out.find(skipped), std::string::npos) << skipped;
    }
}

// Two packages of one id: the higher version opens whatever the names and the listing order, and the
// other is reported as shadowed by it.
TEST_F(ContextTest, OfTwoPackagesWithOneIdTheHigherVersionOpens) {
    // Puts the wanted version over the first "1.0.0" of the standard manifest. The fixture's text
    // has to contain that version: otherwise find gives npos and replace throws.
    const auto manifest = [](const char* version) {
        std::string text = manifest_text("x");
        return text.replace(text.find("1.0.0"), 5, version);
    };
    struct Case {
        const char* folder_version;
        const char* archive_version;
        const char* winner;
        const char* shadowed;
        const char* reason;
    };
    // The winner is the package in the first case and the folder in the second, so neither the
    // kind of container nor the name can decide. In the second, 1.2.0 beats 1.1.9 on the middle
    // number although its last number is lower.
    const Case cases[] = {
        {"1.0.0", "2.0.0", "x.nqm", "old copy", "x: shadowed by x.nqm, version 2.0.0 over 1.0.0"},
        {"1.2.0", "1.1.9", "old copy", "x.nqm", "x: shadowed by old copy, version 1.2.0 over 1.1.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        // The fixture is rebuilt for each case, so that the x opened by the first case cannot
        // count as a duplicate in the second.
        TearDown();
        SetUp();
        write(mods_ / "old copy" / "mod.json", manifest(c.folder_version));
        ZipWriter().add("mod.json", manifest(c.archive_version)).write_to(mods_ / "x.nqm");
        ::testing::internal::CaptureStdout();
        const std::vector<ModScanError> errors = context_->scan_mods_folder(mods_);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(context_->get_mod_path_by_id("x"), mods_ / c.winner);
        ASSERT_EQ(errors.size(), 1u);
        // The error carries the path of the losing copy, while its parameter names the winner and
        // gives both versions, the winning one first.
        EXPECT_EQ(errors[0].path, mods_ / c.shadowed);
        EXPECT_EQ(errors[0].error, ModOpenError::DuplicateMod);
        EXPECT_EQ(errors[0].error_param, c.reason);
    }
}

TEST_F(ContextTest, AMissingFolderScansToNothingSilently) {
    ::testing::internal::CaptureStdout();
    // A folder that does not exist counts as an empty one: no error entry, no output and no opened
    // mod.
    EXPECT_TRUE(context_->scan_mods_folder(folder_ / "absent").empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(context_->num_opened_mods(), 0u);
}

TEST_F(ContextTest, AnUnreadableEntryIsThatEntrysErrorAndTheScanGoesOn) {
    // Following this link fails with an error of the file system instead of a plain "not found".
    // The scan has to turn that into FileReadError for this path and still open good.nqm.
    fs::create_symlink(mods_ / "loop.nqm", mods_ / "loop.nqm"); // a link to itself
    add_package("good.nqm", "good");
    ::testing::internal::CaptureStdout();
    const std::vector<ModScanError> errors = context_->scan_mods_folder(mods_);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].path, mods_ / "loop.nqm");
    EXPECT_EQ(errors[0].error, ModOpenError::FileReadError);
    EXPECT_EQ(order(), std::vector<std::string>{"good"});
}

TEST_F(ContextTest, WithoutAManifestThePackageNamesTheMod) {
    ZipWriter().add("thumb.dds", "DDS").add("thumb.png", "PNG").write_to(mods_ / "cool_mod.nqm");
    std::string param;
    // The last argument is requires_manifest. With false, a package without mod.json opens under
    // its file name less the extension, so cool_mod.nqm gives the id cool_mod, and the other
    // details take the defaults checked below.
    ASSERT_EQ(context_->open_mod_from_path(mods_ / "cool_mod.nqm", param, {}, false), ModOpenError::Good);
    const std::optional<ModDetails> d = context_->get_details_for_mod("cool_mod");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->display_name, "cool_mod");
    EXPECT_EQ(d->authors, std::vector<std::string>{"Unknown"});
    EXPECT_EQ(d->version.to_string(), "0.0.0");
    EXPECT_TRUE(d->enabled_by_default);
    // A mod without a manifest names no game, yet it is listed among the mods of tvn2.
    EXPECT_EQ(context_->get_all_mod_details("tvn2").size(), 1u);
    // The archive holds both thumbnails and the DDS one wins. The next package has just the PNG,
    // which is then used.
    EXPECT_EQ(context_->get_mod_thumbnail("cool_mod"), to_bytes("DDS"));

    add_package("png.nqm", "png", "", std::move(ZipWriter().add("thumb.png", "PNG")));
    ASSERT_EQ(open("png.nqm"), ModOpenError::Good);
    EXPECT_EQ(context_->get_mod_thumbnail("png"), to_bytes("PNG"));
    EXPECT_TRUE(context_->get_mod_thumbnail("nothing").empty());
}

TEST_F(ContextTest, OpeningResultsAndRecords) {
    // Starts with old text to show that a failure without a parameter clears the string and does
    // not leave the previous value there.
    std::string param = "stale";
    EXPECT_EQ(context_->open_mod_from_path(mods_ / "absent.nqm", param, {}, true), ModOpenError::DoesNotExist);
    EXPECT_EQ(param, "");

    ZipWriter().add("mod.json", manifest_text("w", "", "elsewhere")).write_to(mods_ / "w1.nqm");
    EXPECT_EQ(open("w1.nqm", &param), ModOpenError::WrongGame);
    EXPECT_EQ(param, "elsewhere");
    add_package("w2.nqm", "w"); // the id stays taken after the game check failed
    EXPECT_EQ(open("w2.nqm", &param), ModOpenError::DuplicateMod);
    EXPECT_EQ(param, "w");

    // mod_syms.bin is the file name of the code content type, so this mod gets type id 0 and
    // cannot be toggled at run time. The plain package has no such file and can be.
    add_package("code.nqm", "code", "", std::move(ZipWriter().add("mod_syms.bin", "S")));
    add_package("plain.nqm", "plain");
    ASSERT_EQ(open("code.nqm"), ModOpenError::Good);
    ASSERT_EQ(open("plain.nqm"), ModOpenError::Good);
    EXPECT_FALSE(context_->get_details_for_mod("code")->runtime_toggleable);
    // Index 0 is the first mod that opened: the failed w1 and w2 took no place in the list.
    EXPECT_EQ(context_->mod_at(0).content_type_ids, std::vector<ModContentTypeId>{0});
    EXPECT_TRUE(context_->get_details_for_mod("plain")->runtime_toggleable);
    EXPECT_EQ(context_->get_mod_id_from_path(mods_ / "plain.nqm"), "plain");
    EXPECT_EQ(context_->get_mod_id_from_path(mods_ / "PLAIN.nqm"), "");
    EXPECT_EQ(context_->get_mod_order_index("plain"), kNoIndex); // no order until the list is applied
    context_->load_mods_config();
    EXPECT_EQ(context_->get_mod_order_index("plain"), 1u);
    EXPECT_EQ(context_->get_mod_order_index("nothing"), kNoIndex);
}

TEST_F(ContextTest, AManifestThatCannotBeReadSaysWhy) {
    const std::string text = manifest_text("m");
    struct Case {
        ZipWriterEntry entry;
        std::string param;
    };
    // One entry per way a manifest can fail: a method that cannot be unpacked, encryption, a wrong
    // CRC, and a size one byte over the limit. The long run of spaces deflates to very little, so
    // the limit applies to the unpacked size.
    const Case cases[] = {
        {{"mod.json", to_bytes(text), 14, std::nullopt, std::nullopt}, // LZMA
         "mod.json: compressed with a method this program cannot unpack"},
        {{"mod.json", to_bytes(text), 0, std::nullopt, std::nullopt, 1}, "mod.json: encrypted"},
        {{"mod.json", to_bytes(text), 8, 0x12345678u, std::nullopt}, "mod.json: damaged data or a CRC mismatch"},
        {{"mod.json", std::vector<std::uint8_t>(kMaxManifestBytes + 1, ' '), 8, std::nullopt, std::nullopt},
         "mod.json is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        ZipWriter().add(c.entry).write_to(mods_ / "m.nqm");
        // Both values must fail alike. An unreadable manifest is not a missing one, so even with
        // requires_manifest false the mod may not fall back to its file name.
        for (bool requires_manifest : {true, false}) {
            std::string param;
            EXPECT_EQ(context_->open_mod_from_path(mods_ / "m.nqm", param, {}, requires_manifest),
                      ModOpenError::FileReadError);
            EXPECT_EQ(param, c.param);
        }
    }
    EXPECT_EQ(context_->num_opened_mods(), 0u);
    EXPECT_EQ(mod_open_error_text(ModOpenError::FileReadError), "Error reading mod file(s)");
}

TEST_F(ContextTest, TheModsStoreUsesTheContextsSettingsFolder) {
    add_package("opt.nqm", "opt",
                R"("config_schema":{"options":[{"id":"level","name":"L","type":"Number","min":0,"max":10,)"
                R"("step":1,"precision":0,"percent":false,"default":3}]})");
    // The stored level is 7 and the schema's default is 3, so reading 7 below proves that the file
    // under folder_ was used. The JSON integer comes back as a double.
    write(folder_ / "mod_config" / "opt.json", R"({"mod_id":"opt","storage":{"level":7}})");
    ASSERT_EQ(open("opt.nqm"), ModOpenError::Good);
    EXPECT_EQ(context_->get_mod_config_value(0, "level"), quorix::config::ConfigValueVariant(7.0));
    // One mod is open, so index 1 is past the end and gives an empty variant. The unknown id below
    // likewise gives a schema without options.
    EXPECT_EQ(context_->get_mod_config_value(1, "level"), quorix::config::ConfigValueVariant());
    EXPECT_EQ(context_->get_mod_config("opt")->file_path(), folder_ / "mod_config" / "opt.json");
    EXPECT_EQ(context_->get_mod_config_schema("opt").options.size(), 1u);
    EXPECT_TRUE(context_->get_mod_config_schema("nothing").options.empty());
}

TEST_F(ContextTest, LoadModComparesVersionsAsNumbers) {
    Version program;
    // 1.10.0 and 1.2.0 are a pair on which text and number order disagree: as text "1.10.0" sorts
    // before "1.2.0", but 10 is greater than 2.
    ASSERT_TRUE(Version::from_string("1.10.0", program));
    // The program's version is shared by the whole process, so the last line of the test sets it
    // back for the tests that follow.
    quorix::set_project_version(program);
    add_package("a.nqm", "a", "", std::move(ZipWriter().add("mod_syms.bin", "S")));
    ASSERT_EQ(open("a.nqm"), ModOpenError::Good);
    ModHandle& mod = context_->mod_at(0);
    // The test calls load_mod directly, so it enters the mod's index under its id by hand. That
    // index, 0, is what code_mods() holds afterwards.
    context_->loaded_mods_by_id()["a"] = 0;

    std::string param;
    // The minimum is changed in the open handle, so one package serves for both the accepted and
    // the refused version.
    ASSERT_TRUE(Version::from_string("1.2.0", mod.manifest.minimum_quorix_version));
    EXPECT_EQ(context_->load_mod(mod, param), ModLoadError::Good);
    EXPECT_EQ(context_->code_mods(), std::vector<std::size_t>{0}); // queued through the code type

    ASSERT_TRUE(Version::from_string("1.10.1", mod.manifest.minimum_quorix_version));
    // 1.10.1 exceeds the program's 1.10.0 in the last number alone. The parameter then carries the
    // version the mod needs.
    EXPECT_EQ(context_->load_mod(mod, param), ModLoadError::RequiresNewerVersion);
    EXPECT_EQ(param, "1.10.1");
    EXPECT_EQ(context_->code_mods().size(), 1u); // no callback ran
    quorix::set_project_version(Version{});
}

} // namespace
} // namespace quorix::mods::testing
