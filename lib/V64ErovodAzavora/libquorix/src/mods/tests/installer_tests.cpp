// The installer: preparation of drops (single archives, texture packs, containers), commit with
// its ".old" restore, cancel, and the containment of container entries in the mods folder.
#include "quorix/mods/installer.h"

#include "context_fixture.h"
#include "quorix/paths.h"

#include <gtest/gtest.h>

#include "quorix_testing/child_process.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace quorix::mods::testing {
namespace {

namespace fs = std::filesystem;
using quorixui::ModInstallation;

std::string mod_archive(const std::string& id) {
    const std::vector<std::uint8_t> bytes = ZipWriter().add("mod.json", manifest_text(id)).bytes();
    return std::string(bytes.begin(), bytes.end());
}

// File operations whose n-th rename fails.
class FailingOps final : public quorixui::InstallFileOps {
public:
    explicit FailingOps(int failing_rename) : failing_rename_(failing_rename) {}
    void rename(const fs::path& from, const fs::path& to, std::error_code& ec) override {
        if (++renames_ == failing_rename_) {
            ec = std::make_error_code(std::errc::permission_denied);
            return;
        }
        InstallFileOps::rename(from, to, ec);
    }

private:
    int failing_rename_;
    int renames_ = 0;
};

class Installer : public TempFolderTest {
public:
    using TempFolderTest::write;
    void SetUp() override {
        TempFolderTest::SetUp();
        data_ = folder_ / "data";
        mods_ = data_ / "mods";
        drops_ = folder_ / "drops";
        fs::create_directories(mods_);
        fs::create_directories(drops_);
        quorix::set_config_path(data_);
    }
    void TearDown() override {
        quorix::set_config_path({});
        TempFolderTest::TearDown();
    }
    // Every file under the temporary folder that is not a dropped file.
    std::vector<std::string> mods_files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(mods_)) {
            names.push_back(fs::relative(e.path(), mods_).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path data_, mods_, drops_;
};

TEST_F(Installer, PreparationCases) {
    struct Case {
        const char* name;
        std::function<std::vector<fs::path>(Installer&)> setup;
        std::vector<std::string> errors;
        std::vector<std::string> ids;    // pending installs
        std::vector<std::string> staged; // files in the mods folder afterwards
    };
    auto drop = [](Installer& t, const std::string& name, const ZipWriter& zip) {
        zip.write_to(t.drops_ / name);
        return t.drops_ / name;
    };
    const std::string m = mod_archive("m");
    const Case cases[] = {
        {"a dll in the drop refuses everything",
         [&](Installer& t) {
             return std::vector<fs::path>{drop(t, "a.nqm", ZipWriter().add("mod.json", manifest_text("a"))),
                                          t.drops_ / "b.dll"};
         },
         {"The provided mod(s) must be installed without extracting the ZIP file(s). Please install the mod ZIP "
          "file(s) directly."},
         {},
         {}},
        {"a folder and a text file",
         [&](Installer& t) {
             t.write(t.drops_ / "notes.txt", "hi");
             fs::create_directories(t.drops_ / "dir");
             return std::vector<fs::path>{t.drops_ / "dir", t.drops_ / "notes.txt"};
         },
         {"dir is not a valid zip or mod.", "notes.txt is not a valid zip or mod."},
         {},
         {}},
        {"a texture pack with an upper-case Prism.JSON",
         [&](Installer& t) { return std::vector<fs::path>{drop(t, "pack.prz", ZipWriter().add("Prism.JSON", "{}"))}; },
         {},
         {"pack"},
         {"pack.prz.new"}},
        {"a pack whose prism.json is in a sub-folder",
         [&](Installer& t) { return std::vector<fs::path>{drop(t, "p.prz", ZipWriter().add("sub/prism.json", "{}"))}; },
         {"p.prz is not a mod."},
         {},
         {}},
        {"a bad manifest deletes a left-over staged file",
         [&](Installer& t) {
             t.write(t.mods_ / "m.nqm.new", "old");
             return std::vector<fs::path>{drop(t, "m.nqm", ZipWriter().add("mod.json", "{bad"))};
         },
         {"m.nqm is not a mod."},
         {},
         {}},
        {"a staged file already there",
         [&](Installer& t) {
             t.write(t.mods_ / "m.nqm.new", "old");
             return std::vector<fs::path>{drop(t, "m.nqm", ZipWriter().add("mod.json", manifest_text("m")))};
         },
         {"Unable to install m.nqm to mod directory."},
         {},
         {"m.nqm.new"}},
        {"a container with no mods drops its libraries again",
         [&](Installer& t) {
             return std::vector<fs::path>{drop(t, "c.zip", ZipWriter().add("readme.txt", "r").add("x.dll", "d"))};
         },
         {"No mods found in c.zip."},
         {},
         {}},
        {"a library goes with the first good mod of a container",
         [&](Installer& t) {
             return std::vector<fs::path>{drop(
                 t, "c.zip", ZipWriter().add("a.nqm", "not a zip").add("b.nqm", mod_archive("b")).add("x.dll", "d"))};
         },
         {"Invalid mod (a.nqm) in c.zip."},
         {"b"},
         {"b.nqm.new", "x.dll.new"}},
        {"an entry in a missing sub-folder",
         [&](Installer& t) { return std::vector<fs::path>{drop(t, "c.zip", ZipWriter().add("sub/m.nqm", m))}; },
         {"Unable to write to mod directory."},
         {},
         {}},
        {"entries that would leave the mods folder",
         [&](Installer& t) {
             fs::create_directories(t.mods_ / "sub");
             ZipWriter zip;
             for (const char* name : {"../x.nqm", "/tmp/x.nqm", "sub/../x.nqm", "..\\x.nqm", "C:x.nqm", "sub//x.nqm"}) {
                 zip.add(name, m);
             }
             zip.add(std::string(1020, 'n') + ".nqm", m);
             return std::vector<fs::path>{drop(t, "c.zip", zip)};
         },
         std::vector<std::string>(7, "Unable to write to mod directory."),
         {},
         {"sub"}},
        {"an upper-case extension makes a container",
         [&](Installer& t) {
             return std::vector<fs::path>{drop(t, "Mod.NQM", ZipWriter().add("mod.json", manifest_text("u")))};
         },
         {"No mods found in Mod.NQM."},
         {},
         {}},
        {"one final path twice in a drop",
         [&](Installer& t) {
             return std::vector<fs::path>{drop(t, "m.nqm", ZipWriter().add("mod.json", manifest_text("m"))),
                                          drop(t, "c.zip", ZipWriter().add("m.nqm", m).add("m.nqm", m))};
         },
         {"m.nqm appears more than once in this installation.", "m.nqm appears more than once in this installation."},
         {"m"},
         {"m.nqm.new"}},
        {"an empty drop", [](Installer&) { return std::vector<fs::path>{}; }, {}, {}, {}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::vector<fs::path> dropped = c.setup(*this);
        ModInstallation installation;
        quorixui::prepare_mod_installation(dropped, installation);
        EXPECT_EQ(installation.errors, c.errors) << c.name;
        std::vector<std::string> ids;
        for (const auto& p : installation.pending_installs) {
            ids.push_back(p.mod_id);
        }
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(mods_files(), c.staged) << c.name;
        EXPECT_FALSE(fs::exists(folder_ / "x.nqm")) << c.name;
        EXPECT_FALSE(fs::exists(data_ / "x.nqm")) << c.name;
    }
}

TEST_F(Installer, ContainerModsAndPacksCarryTheirLibrariesAndVersions) {
    fs::create_directories(drops_);
    write(mods_ / "m.dll", "existing");
    ZipWriter()
        .add("m.nqm", mod_archive("m"))
        .add("m.dll", "lib")
        .add("pack.prz", std::string([] {
                 auto b = ZipWriter().add("prism.json", "{}").bytes();
                 return std::string(b.begin(), b.end());
             }()))
        .write_to(drops_ / "c.zip");
    ModInstallation installation;
    quorixui::prepare_mod_installation({drops_ / "c.zip"}, installation);
    ASSERT_TRUE(installation.errors.empty()) << installation.errors.front();
    ASSERT_EQ(installation.pending_installs.size(), 2u);
    const auto& mod = installation.pending_installs[0];
    EXPECT_EQ(mod.additional_files, std::vector<fs::path>{mods_ / "m.dll"});
    EXPECT_TRUE(mod.needs_overwrite_confirmation);
    EXPECT_EQ(mod.version.to_string(), "1.0.0");
    const auto& pack = installation.pending_installs[1];
    EXPECT_EQ(pack.version.major, 0xFFFFFFFFu); // a pack from a container keeps the unset version
    EXPECT_FALSE(pack.needs_overwrite_confirmation);

    std::vector<std::string> lines{"stale"};
    installation.commit(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ((std::vector<std::string>{"m.dll", "m.nqm", "pack.prz"}), mods_files());
}

TEST_F(Installer, CommitRestoresTheOldFileWhenTheSecondRenameFails) {
    write(mods_ / "m.nqm", "old");
    ZipWriter().add("mod.json", manifest_text("m")).write_to(drops_ / "m.nqm");
    ModInstallation installation;
    quorixui::prepare_mod_installation({drops_ / "m.nqm"}, installation);
    ASSERT_EQ(installation.pending_installs.size(), 1u);
    EXPECT_TRUE(installation.pending_installs[0].needs_overwrite_confirmation);
    EXPECT_EQ(installation.pending_installs[0].version.to_string(), "1.0.0");

    std::vector<std::string> lines;
    FailingOps second(2);
    installation.commit(lines, second);
    EXPECT_EQ(lines, std::vector<std::string>{"Unable to rename m.nqm."});
    EXPECT_EQ(mods_files(), std::vector<std::string>{"m.nqm"});
    std::ifstream in(mods_ / "m.nqm");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

TEST_F(Installer, CommitReplacesAndCancelLeavesTheModsAlone) {
    write(mods_ / "m.nqm", "old");
    ZipWriter().add("mod.json", manifest_text("m")).write_to(drops_ / "m.nqm");
    ModInstallation installation;
    quorixui::prepare_mod_installation({drops_ / "m.nqm"}, installation);
    std::vector<std::string> lines{"stale"};
    installation.cancel(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(mods_files(), std::vector<std::string>{"m.nqm"});

    quorixui::prepare_mod_installation({drops_ / "m.nqm"}, installation);
    installation.commit(lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(mods_files(), std::vector<std::string>{"m.nqm"});
    EXPECT_GT(fs::file_size(mods_ / "m.nqm"), 3u);
}

TEST_F(Installer, AFolderInTheWayThatIsNotTheModStaysAndALinkedStagedFileIsRefused) {
    write(mods_ / "m.nqm" / "keep.txt", "precious");
    write(mods_ / "o.nqm" / "mod.json", manifest_text("other"));
    write(drops_ / "target.txt", "outside");
    fs::create_symlink(drops_ / "target.txt", mods_ / "n.nqm.new");
    ZipWriter().add("m.nqm", mod_archive("m")).add("n.nqm", mod_archive("n")).write_to(drops_ / "c.zip");
    ZipWriter().add("mod.json", manifest_text("o")).write_to(drops_ / "o.nqm");
    ModInstallation installation;
    quorixui::prepare_mod_installation({drops_ / "c.zip", drops_ / "o.nqm"}, installation);
    EXPECT_EQ(installation.errors,
              (std::vector<std::string>{
                  "Unable to install m.nqm: a folder of that name that is not the mod m is in the mod directory.",
                  "Unable to write to mod directory.",
                  "Unable to install o.nqm: a folder of that name that is not the mod o is in the mod directory."}));
    EXPECT_TRUE(installation.pending_installs.empty());
    std::vector<std::string> lines;
    installation.commit(lines);
    EXPECT_TRUE(fs::exists(mods_ / "m.nqm" / "keep.txt"));
    EXPECT_TRUE(fs::exists(mods_ / "o.nqm" / "mod.json"));
    EXPECT_FALSE(fs::exists(mods_ / "m.nqm.old"));
    std::ifstream in(drops_ / "target.txt");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "outside");
}

// File operations whose removal of a folder fails.
class StuckFolderOps final : public quorixui::InstallFileOps {
public:
    void remove_folder(const fs::path&, std::error_code& ec) override {
        ec = std::make_error_code(std::errc::permission_denied);
    }
};

TEST_F(Installer, AnArchiveReplacesAnUnpackedFolderOfTheSameMod) {
    for (bool from_container : {false, true}) {
        SCOPED_TRACE(from_container ? "from a container" : "dropped directly");
        TearDown();
        SetUp();
        write(mods_ / "m.nqm" / "mod.json", manifest_text("m"));
        write(mods_ / "m.nqm" / "data" / "x.bin", "old data");
        const std::vector<fs::path> dropped{drops_ / (from_container ? "c.zip" : "m.nqm")};
        if (from_container) {
            ZipWriter().add("m.nqm", mod_archive("m")).write_to(dropped[0]);
        } else {
            ZipWriter().add("mod.json", manifest_text("m")).write_to(dropped[0]);
        }
        ModInstallation installation;
        quorixui::prepare_mod_installation(dropped, installation);
        ASSERT_TRUE(installation.errors.empty()) << installation.errors.front();
        ASSERT_EQ(installation.pending_installs.size(), 1u);
        EXPECT_TRUE(installation.pending_installs[0].needs_overwrite_confirmation);

        std::vector<std::string> lines;
        installation.commit(lines);
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(mods_files(), std::vector<std::string>{"m.nqm"});
        ASSERT_TRUE(fs::is_regular_file(mods_ / "m.nqm"));

        // The scan now opens the archive, with nothing left to shadow it.
        quorix::mods::ModContextOptions options;
        options.start_save_thread = false;
        quorix::mods::ModContext context(std::move(options));
        context.register_game("tvn2");
        EXPECT_TRUE(context.scan_mods_folder(mods_).empty());
        EXPECT_EQ(context.get_mod_path_by_id("m"), mods_ / "m.nqm");
    }
}

TEST_F(Installer, AnOldFolderThatCannotBeRemovedFailsTheInstallLoudly) {
    write(mods_ / "m.nqm" / "mod.json", manifest_text("m"));
    ZipWriter().add("mod.json", manifest_text("m")).write_to(drops_ / "m.nqm");
    ModInstallation installation;
    quorixui::prepare_mod_installation({drops_ / "m.nqm"}, installation);
    ASSERT_EQ(installation.pending_installs.size(), 1u);
    std::vector<std::string> lines;
    StuckFolderOps stuck;
    installation.commit(lines, stuck);
    EXPECT_EQ(lines, std::vector<std::string>{"Unable to remove the old folder m.nqm.old."});
}

std::vector<std::uint8_t> zeros(std::size_t n) {
    return std::vector<std::uint8_t>(n, 0);
}

TEST_F(Installer, AContainerThatWouldUnpackTooMuchIsRefusedBeforeWritingTenMebibytes) {
    struct Case {
        const char* name;
        ZipWriter zip;
        std::string error;
    };
    constexpr std::uint32_t kMiB = 1u << 20;
    const Case cases[] = {
        // 12 MiB of zeros that claim to be 1000 bytes: extraction stops at the declared size.
        {"a size that lies low", ZipWriter().add({"m.nqm", zeros(12 * kMiB), 8, std::nullopt, 1000u}),
         "Failed to install c.zip to mod directory."},
        // Honest sizes at a ratio of about a thousand: refused on the directory alone.
        {"an honest bomb", ZipWriter().add({"m.nqm", zeros(12 * kMiB), 8, std::nullopt, std::nullopt}),
         "c.zip would unpack to more than the mod directory accepts."},
        {"an entry over the cap", ZipWriter().add({"big.dll", zeros(1000), 0, std::nullopt, 0xFFFFFFF0u}),
         "c.zip would unpack to more than the mod directory accepts."},
        {"entries over the total",
         ZipWriter()
             .add({"a.dll", zeros(4 * kMiB), 0, std::nullopt, 700u * kMiB})
             .add({"b.dll", zeros(4 * kMiB), 0, std::nullopt, 700u * kMiB})
             .add({"c.dll", zeros(4 * kMiB), 0, std::nullopt, 700u * kMiB}),
         "c.zip would unpack to more than the mod directory accepts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.zip.write_to(drops_ / "c.zip");
        // A child whose files may not grow past 10 MiB: a larger write kills it.
        const quorix_testing::ChildResult result = quorix_testing::run_in_child([&] {
            const rlimit limit{10u * kMiB, 10u * kMiB};
            setrlimit(RLIMIT_FSIZE, &limit);
            ModInstallation installation;
            quorixui::prepare_mod_installation({drops_ / "c.zip"}, installation);
            std::printf("%s\n", installation.errors.empty() ? "" : installation.errors.front().c_str());
        });
        EXPECT_TRUE(result.exited) << "signal " << result.signal;
        EXPECT_EQ(result.out, c.error + "\n");
        EXPECT_TRUE(mods_files().empty());
    }
}

// A dropped archive whose copy into the mods folder fails part-way (a full disk; here the file-size
// limit stands in for it) leaves no partial "<name>.new", so the same drop installs once there is
// room.
TEST_F(Installer, ACopyCutShortLeavesNoStagedFileBehind) {
    ZipWriter()
        .add("mod.json", manifest_text("m"))
        .add({"pad.bin", zeros(64u << 10), 0, std::nullopt, std::nullopt})
        .write_to(drops_ / "m.nqm");
    const quorix_testing::ChildResult result = quorix_testing::run_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16u << 10, 16u << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        ModInstallation installation;
        quorixui::prepare_mod_installation({drops_ / "m.nqm"}, installation);
        std::printf("%s\n", installation.errors.empty() ? "" : installation.errors.front().c_str());
    });
    EXPECT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_EQ(result.out, "Unable to install m.nqm to mod directory.\n");
    EXPECT_TRUE(mods_files().empty());

    ModInstallation installation;
    quorixui::prepare_mod_installation({drops_ / "m.nqm"}, installation);
    EXPECT_TRUE(installation.errors.empty()) << installation.errors.front();
    EXPECT_EQ(mods_files(), std::vector<std::string>{"m.nqm.new"});
}

} // namespace
} // namespace quorix::mods::testing
