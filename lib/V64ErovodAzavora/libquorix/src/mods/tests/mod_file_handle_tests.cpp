// Mod file access over generated zip archives and folders.
#include "quorix/mods/mod_file_handle.h"

#include "archive_testing/zip_writer.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorix::mods {
namespace {

namespace fs = std::filesystem;
using archive_testing::ZipWriter;

// Checks that a mod's files read alike from a zip archive, from zip bytes in memory and from a
// plain folder. A handle's constructor reports through its error argument, which has to be Good
// before the handle is used. Reads then go by name: read_file returns the bytes and sets exists,
// while read also takes a size limit and returns a status. The last test covers names and links
// that point outside the mod's folder.
class ModFiles : public testing::TempFolderTest {};

std::string file_text_of(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

TEST_F(ModFiles, ZipFindsOnlyExactRootNamesAndEmptyEntries) {
    const fs::path archive = folder_ / "m.nqm";
    // No entry is named exactly mod.json: one differs in case, one has a "./" prefix and one lies
    // in a folder. A lookup that folded case or tidied paths would find one of them.
    ZipWriter()
        .add("MOD.JSON", "upper")
        .add("./mod.json", "dot")
        .add("sub/mod.json", "nested")
        .add("empty.bin", "")
        .write_to(archive);
    ModOpenError error = ModOpenError::Good;
    std::unique_ptr<ModFileHandle> handle = std::make_unique<ZipModFileHandle>(archive, error);
    ASSERT_EQ(error, ModOpenError::Good);
    // Starts as true so that the check below proves that read_file sets it to false for a missing
    // name.
    bool exists = true;
    EXPECT_TRUE(handle->read_file("mod.json", exists).empty());
    EXPECT_FALSE(exists);
    EXPECT_FALSE(handle->file_exists("mod.json"));
    EXPECT_TRUE(handle->file_exists("sub/mod.json"));
    // An empty file and a missing one both return no bytes; exists is what tells them apart.
    EXPECT_TRUE(handle->read_file("empty.bin", exists).empty());
    EXPECT_TRUE(exists);
    // Entry names in an archive are matched as written, so the "./" form is found under exactly
    // that name.
    EXPECT_EQ(file_text_of(handle->read_file("./mod.json", exists)), "dot");

    // A file larger than the caller's limit is refused with its own status.
    std::vector<std::uint8_t> out;
    // The entry holds "nested", 6 bytes against a limit of 3. The missing name with the same limit
    // gives NotFound, so callers can tell the two failures apart.
    EXPECT_EQ(handle->read("sub/mod.json", 3, out), ModFileReadStatus::TooLarge);
    EXPECT_EQ(handle->read("missing", 3, out), ModFileReadStatus::NotFound);
}

TEST_F(ModFiles, ZipOverMemoryAndOpeningErrors) {
    const auto image = ZipWriter().add("mod.json", "{}", 8).bytes();
    ModOpenError error = ModOpenError::Good;
    {
        // A span owns no bytes, so image is declared outside this block and outlives the handle.
        ZipModFileHandle handle(std::span<const std::uint8_t>(image), error);
        ASSERT_EQ(error, ModOpenError::Good);
        bool exists = false;
        EXPECT_EQ(file_text_of(handle.read_file("mod.json", exists)), "{}");
        EXPECT_TRUE(exists);
    }
    write(folder_ / "text.nqm", "not a zip archive, only text");
    { ZipModFileHandle handle(folder_ / "text.nqm", error); }
    EXPECT_EQ(error, ModOpenError::InvalidZipFile);
    write(folder_ / "empty.nqm", "");
    { ZipModFileHandle handle(folder_ / "empty.nqm", error); }
    // An empty file exists and can be read, so it counts as a bad archive. The absent path below
    // is a FileReadError instead.
    EXPECT_EQ(error, ModOpenError::InvalidZipFile);
    { ZipModFileHandle handle(folder_ / "absent.nqm", error); }
    EXPECT_EQ(error, ModOpenError::FileReadError);
    const std::vector<std::uint8_t> junk{1, 2, 3};
    { ZipModFileHandle handle(std::span<const std::uint8_t>(junk), error); }
    EXPECT_EQ(error, ModOpenError::InvalidZipFile);
}

TEST_F(ModFiles, FolderReadsRegularFilesOnly) {
    const fs::path root = folder_ / "mod";
    write(root / "mod.json", "{\"a\":1}");
    write(root / "data" / "x.bin", "xyz");
    write(root / "empty", "");
    ModOpenError error = ModOpenError::Good;
    LooseModFileHandle handle(root, error);
    ASSERT_EQ(error, ModOpenError::Good);
    bool exists = false;
    EXPECT_EQ(file_text_of(handle.read_file("mod.json", exists)), "{\"a\":1}");
    EXPECT_TRUE(exists);
    EXPECT_EQ(file_text_of(handle.read_file("data/x.bin", exists)), "xyz");
    EXPECT_TRUE(handle.read_file("empty", exists).empty());
    EXPECT_TRUE(exists);
    // "data" is a folder inside the mod. It is reported as not existing, though data/x.bin inside
    // it can be read.
    EXPECT_TRUE(handle.read_file("data", exists).empty());
    EXPECT_FALSE(exists);
    EXPECT_FALSE(handle.file_exists("data"));
    EXPECT_FALSE(handle.file_exists("nope"));
    std::vector<std::uint8_t> out;
    // The file has 3 bytes and the limit is 2, so a folder refuses with the same status as an
    // archive does.
    EXPECT_EQ(handle.read("data/x.bin", 2, out), ModFileReadStatus::TooLarge);

    { LooseModFileHandle file_handle(root / "mod.json", error); }
    // The root has to be a folder: a regular file there gives NotAFileOrFolder, a missing path
    // FileReadError.
    EXPECT_EQ(error, ModOpenError::NotAFileOrFolder);
    { LooseModFileHandle missing(folder_ / "absent", error); }
    EXPECT_EQ(error, ModOpenError::FileReadError);
}

TEST_F(ModFiles, FolderNamesNeverLeaveTheMod) {
    const fs::path root = folder_ / "mod";
    write(root / "inside.txt", "in");
    write(folder_ / "secret.txt", "secret");
    // Links are judged by where they lead. This one ends outside the root and is refused, while
    // good_link.txt ends inside it and is served.
    fs::create_symlink(folder_ / "secret.txt", root / "link.txt");
    fs::create_symlink(root / "inside.txt", root / "good_link.txt");
    ModOpenError error = ModOpenError::Good;
    LooseModFileHandle handle(root, error);
    ASSERT_EQ(error, ModOpenError::Good);
    // The file behind most of these names really exists, so a missing target cannot explain the
    // refusal. They cover parent steps, also after a subfolder, an absolute path, a link, a
    // backslash and the empty name.
    const std::vector<std::string> names{"../secret.txt", "sub/../../secret.txt", (folder_ / "secret.txt").string(),
                                         "link.txt",      "..\\secret.txt",       ""};
    for (const std::string& name : names) {
        bool exists = true;
        EXPECT_TRUE(handle.read_file(name, exists).empty()) << name;
        EXPECT_FALSE(exists) << name;
        EXPECT_FALSE(handle.file_exists(name)) << name;
    }
    EXPECT_TRUE(handle.file_exists("good_link.txt"));
    EXPECT_TRUE(is_contained_relative_name("a/b.c"));
    // This check looks at the text of the name alone. Drive letters and server paths are refused
    // on other platforms too, and so is a "." step within a name.
    EXPECT_FALSE(is_contained_relative_name("C:/x"));
    EXPECT_FALSE(is_contained_relative_name("\\\\server\\x"));
    EXPECT_FALSE(is_contained_relative_name("a/./b"));
}

} // namespace
} // namespace quorix::mods
