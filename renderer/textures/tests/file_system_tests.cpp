// Folder and ".prz" pack file systems: listing, lookups, damaged archives, path safety and
// symbolic links.
#include "prism/textures/file_system.h"

#include "archive_testing/zip_writer.h"
#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace Prism {
namespace {

using archive_testing::to_bytes;
using archive_testing::ZipWriter;
using archive_testing::ZipWriterEntry;

// Checks the zip and folder implementations of FileSystem through their shared interface. The
// helper here gathers what iteration yields, and loadText pairs a size query with a load so that
// contents compare as plain strings. Zip tests build an archive in memory, write it to a temporary
// folder through the ZipPack fixture and open it by path, while folder tests lay out real files
// and links. Names are gathered in a set, so neither listing order nor a repeated name shows up in
// a comparison.
std::set<std::string> list(const FileSystem& fileSystem) {
    std::set<std::string> names;
    for (auto it = fileSystem.begin(); it != fileSystem.end(); ++it) {
        names.insert(*it);
    }
    return names;
}

// The buffer is sized by getSize and the result is cut back to that size. A failed load comes back
// as the marker "<failed>", which keeps it distinct from a file that is merely empty.
std::string loadText(const FileSystem& fileSystem, const std::string& path, size_t extra = 0) {
    std::string text(fileSystem.getSize(path) + extra, '\0');
    if (!fileSystem.load(path, reinterpret_cast<uint8_t*>(text.data()), text.size())) {
        return "<failed>";
    }
    return text.substr(0, fileSystem.getSize(path));
}

class ZipPack : public ::testing::Test {
protected:
    std::filesystem::path write(const std::vector<uint8_t>& bytes) {
        // The counter gives each archive of a test its own name (pack0.prz, pack1.prz), so a later
        // write does not replace the file behind a pack that is still open.
        const auto path = folder.path() / ("pack" + std::to_string(count++) + ".prz");
        folder.write(path.filename().string(), bytes);
        return path;
    }
    prism_textures_testing::TempFolder folder;
    int count = 0;
};

TEST_F(ZipPack, ListsEntriesUnderTheBasePathWithEveryMethod) {
    const std::string big(3000, 'z');
    ZipWriter writer;
    // In the ZIP format, method 0 is stored, 8 is deflate and 93 is Zstandard; these must load.
    // Methods 12 and 14 are unsupported here. The other entries add a backslash in a name, a
    // folder entry, a file outside the base path and a duplicate name.
    writer.add("pack/prism.json", "{}", 0)
        .add("pack/tex\\a.dds", big, 8)
        .add("pack/b.png", big, 93)
        .add("pack/folder/", "", 0)
        .add("other/a.dds", "o", 0)
        .add(ZipWriterEntry{"pack/bzip.dds", to_bytes("x"), 12, std::nullopt, std::nullopt})
        .add(ZipWriterEntry{"pack/lzma.dds", to_bytes("x"), 14, std::nullopt, std::nullopt})
        .add("pack/dup.txt", "first", 0)
        .add("pack/dup.txt", "second", 0);
    const auto path = write(writer.bytes());

    auto pack = FileSystemZip::create(path, "pack");
    ASSERT_NE(pack, nullptr);
    // The base path is stripped, backslashes become slashes, and folder entries and unsupported
    // methods are left out.
    EXPECT_EQ(list(*pack), (std::set<std::string>{"prism.json", "tex/a.dds", "b.png", "dup.txt"}));
    EXPECT_EQ(loadText(*pack, "prism.json"), "{}");
    EXPECT_EQ(loadText(*pack, "tex/a.dds"), big);
    EXPECT_EQ(loadText(*pack, "b.png"), big);
    EXPECT_EQ(loadText(*pack, "dup.txt"), "second");
    EXPECT_FALSE(pack->exists("bzip.dds"));
    EXPECT_FALSE(pack->exists("Prism.JSON"));
    // A zip pack returns a name it does not hold unchanged, whereas the folder pack below answers
    // with an empty string.
    EXPECT_EQ(pack->makeCanonical("Prism.JSON"), "Prism.JSON");
    EXPECT_EQ(pack->getSize("missing"), 0u);

    // A buffer one byte short fails.
    std::vector<uint8_t> buffer(pack->getSize("tex/a.dds") - 1);
    EXPECT_FALSE(pack->load("tex/a.dds", buffer.data(), buffer.size()));

    // With an empty base path names keep their full form, so files of both top folders can be
    // reached.
    auto whole = FileSystemZip::create(path, "");
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->exists("pack/prism.json"));
    EXPECT_TRUE(whole->exists("other/a.dds"));
}

TEST_F(ZipPack, DamagedArchivesAndEntriesFail) {
    EXPECT_EQ(FileSystemZip::create(write({}), ""), nullptr);
    EXPECT_EQ(FileSystemZip::create(write(to_bytes("not a zip at all, just text")), ""), nullptr);
    EXPECT_EQ(FileSystemZip::create(folder.path() / "missing.prz", ""), nullptr);

    // Bad local header signature of the first entry.
    std::vector<uint8_t> bytes = ZipWriter().add("a.txt", "hello", 0).bytes();
    bytes[0] = 'X';
    auto badSignature = FileSystemZip::create(write(bytes), "");
    // Opening still succeeds with a damaged local header; the damage shows only when the entry is
    // loaded.
    ASSERT_NE(badSignature, nullptr);
    EXPECT_EQ(loadText(*badSignature, "a.txt"), "<failed>");

    // Corrupt deflate data (after the 30-byte header and the 5-byte name).
    std::string noisy(2000, ' ');
    for (size_t i = 0; i < noisy.size(); i++) {
        // Varied letters keep the deflate stream long enough to damage. For i = 3 the sum is 63 +
        // 1 = 64, and 64 % 26 = 12 gives 'm'.
        noisy[i] = char('a' + (i * i * 7 + i / 3) % 26);
    }
    bytes = ZipWriter().add("a.txt", noisy, 8).bytes();
    // The compressed data starts at offset 35, so this inverts its bytes 3 to 12 and leaves header
    // and name intact.
    for (size_t i = 38; i < 48; i++) {
        bytes[i] ^= 0xFF;
    }
    auto corrupt = FileSystemZip::create(write(bytes), "");
    ASSERT_NE(corrupt, nullptr);
    EXPECT_EQ(loadText(*corrupt, "a.txt"), "<failed>");

    // Data whose CRC does not match, for each method.
    for (uint16_t method : {0, 8, 93}) {
        // The content itself is intact, so only the checksum comparison can reject it.
        ZipWriterEntry entry{"a.txt", to_bytes(std::string(200, 'c')), method, 0x12345678u, std::nullopt};
        auto lying = FileSystemZip::create(write(ZipWriter().add(entry).bytes()), "");
        ASSERT_NE(lying, nullptr);
        EXPECT_EQ(loadText(*lying, "a.txt"), "<failed>") << method;
    }
}

TEST(FolderPack, WalksFilesAndRefusesPathsOutsideTheRoot) {
    prism_textures_testing::TempFolder folder;
    folder.write("pack/prism.json", "{}");
    folder.write("pack/tex/a.dds", "abc");
    folder.write("secret.txt", "secret");
    std::filesystem::create_directories(folder.path() / "pack/empty");
    FileSystemDirectory pack(folder.path() / "pack");

    EXPECT_EQ(list(pack), (std::set<std::string>{"prism.json", "tex/a.dds"}));
    EXPECT_EQ(loadText(pack, "tex\\a.dds"), "abc");
    EXPECT_EQ(pack.makeCanonical("tex/../tex/a.dds"), "tex/a.dds");
    EXPECT_EQ(pack.makeCanonical("TEX/A.DDS"), "");
    EXPECT_FALSE(pack.exists(""));
    // The three forms are a direct parent step, a parent step hidden behind a valid folder, and an
    // absolute path. The second goes from tex to pack and then to the folder above it.
    for (const std::string& path :
         std::vector<std::string>{"../secret.txt", "tex/../../secret.txt", (folder.path() / "secret.txt").string()}) {
        EXPECT_EQ(pack.getSize(path), 0u) << path;
        EXPECT_FALSE(pack.exists(path)) << path;
        EXPECT_EQ(pack.makeCanonical(path), "") << path;
        // Six bytes is exactly the length of "secret", so the load cannot fail merely because the
        // size is wrong.
        uint8_t buffer[6];
        EXPECT_FALSE(pack.load(path, buffer, sizeof(buffer))) << path;
    }
    // A file shorter than asked fails.
    uint8_t buffer[8];
    EXPECT_FALSE(pack.load("tex/a.dds", buffer, sizeof(buffer)));

    FileSystemDirectory empty(folder.path() / "pack/empty");
    EXPECT_TRUE(empty.begin() == empty.end());
}

// Links are followed to where they lead: out of the pack folder they are neither listed nor read.
TEST(FolderPack, SymbolicLinksOutOfThePackAreRefused) {
    prism_textures_testing::TempFolder folder;
    folder.write("pack/prism.json", "{}");
    folder.write("pack/tex/a.dds", "abc");
    folder.write("outside/secret.dds", "secret");
    namespace fs = std::filesystem;
    // One file link and one folder link lead out of the pack, and a third link stays inside it, so
    // refusal has to depend on the target and not on being a link.
    fs::create_symlink(folder.path() / "outside/secret.dds", folder.path() / "pack/tex/b.dds");
    fs::create_directory_symlink(folder.path() / "outside", folder.path() / "pack/more");
    fs::create_symlink(folder.path() / "pack/tex/a.dds", folder.path() / "pack/alias.dds");
    FileSystemDirectory pack(folder.path() / "pack");

    // The link inside the pack lists as the file it leads to.
    EXPECT_EQ(list(pack), (std::set<std::string>{"prism.json", "tex/a.dds"}));
    for (const std::string path : {"tex/b.dds", "more/secret.dds"}) {
        EXPECT_EQ(pack.getSize(path), 0u) << path;
        EXPECT_FALSE(pack.exists(path)) << path;
        EXPECT_EQ(pack.makeCanonical(path), "") << path;
        uint8_t buffer[6];
        EXPECT_FALSE(pack.load(path, buffer, sizeof(buffer))) << path;
    }
    // A link that stays inside the pack reads as its target.
    EXPECT_EQ(loadText(pack, "alias.dds"), "abc");
}

} // namespace
} // namespace Prism
