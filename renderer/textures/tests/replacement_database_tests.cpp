// Reading and writing "prism.json", filters, the hash index and resolution against a pack.
#include "prism/textures/file_system.h"
#include "prism/textures/replacement_database.h"
#include "texture_fixtures.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace Prism {
namespace {

// Follows a pack's database from JSON text to the files it selects. The helper passes a string's
// bytes and length to the reader, and the tests then look at defaults, lookups by hash, wildcard
// filters and the text written back. The last test resolves entries against a real folder, where
// path cleaning, extension choice, file names made of hashes and filters all act together. Input
// of the wrong shape surfaces as a JSON exception, while unknown option values fall back quietly.
ReplacementDatabase parse(const std::string& text) {
    return parseReplacementDatabase(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(ReplacementDatabase, DefaultsOfMissingObjectsAndKeys) {
    const ReplacementDatabase empty = parse("{}");
    EXPECT_EQ(empty.configuration.autoPath, ReplacementAutoPath::Prism);
    EXPECT_EQ(empty.configuration.defaultOperation, ReplacementOperation::Stream);
    EXPECT_EQ(empty.configuration.defaultShift, ReplacementShift::Half);
    EXPECT_EQ(empty.configuration.configurationVersion, 3u);
    EXPECT_EQ(empty.configuration.hashVersion, 5u);

    // A configuration object that is present but empty differs from a missing one: hash version 1
    // and no shift apply instead of 5 and Half. The stored configuration version still reads 3.
    const ReplacementDatabase bare = parse(R"({"configuration": {}})");
    EXPECT_EQ(bare.configuration.hashVersion, 1u);
    EXPECT_EQ(bare.configuration.defaultShift, ReplacementShift::None);
    EXPECT_EQ(bare.configuration.configurationVersion, 3u);
    EXPECT_EQ(parse(R"({"configuration": {"configurationVersion": 3}})").configuration.defaultShift,
              ReplacementShift::Half);

    const ReplacementDatabase odd = parse(
        R"({"configuration": {"defaultOperation": "Stream"}, "textures": [{"shift": 1, "hashes": {"prismv1": "1f"}}]})");
    // Option texts are case-sensitive. "Stream" is not recognised and yields Preload, not the
    // Stream default of a missing key, and a numeric shift yields None instead of an exception.
    EXPECT_EQ(odd.configuration.defaultOperation, ReplacementOperation::Preload);
    EXPECT_EQ(odd.textures[0].shift, ReplacementShift::None);
    EXPECT_EQ(odd.textures[0].hashes.prism, "1f");
    // The lookup goes by the numeric value, so the unpadded text "1f" is found as 0x1F.
    EXPECT_EQ(odd.getReplacement(0x1F).hashes.prism, "1f");
}

TEST(ReplacementDatabase, WrongTypesFailTheRead) {
    // In order: an array as root, an object where a list belongs, a text where a number belongs, a
    // number where a text belongs, and truncated input.
    for (const char* text : {"[]", R"({"textures": {}})", R"({"configuration": {"hashVersion": "5"}})",
                             R"({"textures": [{"path": 3}]})", "{"}) {
        EXPECT_THROW(parse(text), nlohmann::json::exception) << text;
    }
    // A pack's database nested a million levels deep fails the read like a syntax error.
    EXPECT_THROW(parse(R"({"textures": )" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}"),
                 nlohmann::json::exception);
}

TEST(ReplacementDatabase, FiltersResolveInOrderLastMatchWins) {
    ReplacementDatabase database = parse(
        R"({"operationFilters": [{"wildcard": "*", "operation": "stall"}, {"wildcard": "ui\\*", "operation": "preload"}]})");
    // Both filters match and the later one decides. The pattern is written with a backslash but
    // matches a path with a slash.
    EXPECT_EQ(database.resolveOperation("ui/a.dds", ReplacementOperation::Auto), ReplacementOperation::Preload);
    EXPECT_EQ(database.resolveOperation("b.dds", ReplacementOperation::Auto), ReplacementOperation::Stall);
    // Filters apply only to Auto; an operation set explicitly is kept.
    EXPECT_EQ(database.resolveOperation("ui/a.dds", ReplacementOperation::Stream), ReplacementOperation::Stream);
    std::swap(database.operationFilters[0], database.operationFilters[1]);
    EXPECT_EQ(database.resolveOperation("ui/a.dds", ReplacementOperation::Auto), ReplacementOperation::Stall);

    struct Case {
        const char* text;
        const char* wildcard;
        bool matches;
    };
    // A star may stand for no characters at all, while a question mark needs exactly one. In
    // "aXYb" the star takes "XY"; "aXYc" fails because the final b has nothing to match.
    const Case cases[] = {{"", "", true},       {"", "**", true},      {"a", "", false},
                          {"a", "?", true},     {"ab", "?", false},    {"characters/x", "characters/*", true},
                          {"a*b", "a*b", true}, {"aXYb", "a*b", true}, {"aXYc", "a*b", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(matchWildcard(c.text, c.wildcard), c.matches) << c.text << " / " << c.wildcard;
    }
}

TEST(ReplacementDatabase, HashTextsAndExtensions) {
    EXPECT_EQ(ReplacementDatabase::hashToString(0x1F), "000000000000001f");
    EXPECT_EQ(ReplacementDatabase::stringToHash("000000000000001F"), 0x1Fu);
    EXPECT_EQ(ReplacementDatabase::stringToHash(""), 0u);
    EXPECT_EQ(ReplacementDatabase::stringToHash("  0x1f"), 0x1Fu);
    // More digits than 64 bits can hold clamp to the maximum instead of wrapping around.
    EXPECT_EQ(ReplacementDatabase::stringToHash("fffffffffffffffff"), UINT64_MAX);
    // The extension is recognised in any case, the rest of the path keeps its case, and an
    // extension that is not known stays in place.
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("a/B.PNG"), "a/B");
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("a/b.jpg"), "a/b.jpg");
}

TEST(ReplacementDatabase, WrittenDatabaseReadsBackEqualAndByteExact) {
    ReplacementDatabase database;
    // Values other than the defaults are used so that a setting left out by the writer would show
    // up as a difference after reading back.
    database.configuration.autoPath = ReplacementAutoPath::Rice;
    database.configuration.hashVersion = 4;
    database.addReplacement({"tex/a", {"00000000000000aa", ""}, ReplacementOperation::Stall, ReplacementShift::None});
    database.addReplacement({"", {"00000000000000bb", "x#1"}, ReplacementOperation::Auto, ReplacementShift::Auto});
    // The hash is already present, so its existing index 0 comes back instead of 2, the index a
    // third entry would get.
    EXPECT_EQ(database.addReplacement({"tex/c", {"00000000000000aa", ""}}), 0u);
    database.shiftFilters.push_back({"ui/*", ReplacementShift::None});
    database.extraFiles.push_back("readme.txt");
    const std::string text = writeReplacementDatabase(database);
    const ReplacementDatabase read = parse(text);
    EXPECT_EQ(read, database);
    EXPECT_EQ(writeReplacementDatabase(read), text);
    EXPECT_EQ(text.back(), '\n');
    // Auto operation and shift are left out.
    EXPECT_EQ(text.find("\"operation\": \"auto\""), std::string::npos);
    EXPECT_NE(text.find("    \"configuration\": {"), std::string::npos);
}

TEST(ReplacementDatabase, ResolvesPathsAgainstAPack) {
    prism_textures_testing::TempFolder pack;
    pack.write("tex/a.dds", "x");
    pack.write("tex/a.png", "x");
    pack.write("sky.dds", "x");
    pack.write("0123456789ABCDEF.extra.png", "x");
    pack.write("ui/00000000000000cc.dds", "x");
    const ReplacementDatabase database = parse(R"({
        "configuration": {"hashVersion": 5},
        "operationFilters": [{"wildcard": "ui/*", "operation": "preload"}],
        "textures": [
            {"path": "tex\\a.png", "hashes": {"prism": "00000000000000aa"}},
            {"path": "sky.png", "hashes": {"prism": "00000000000000ab"}},
            {"path": "", "hashes": {"prism": "0123456789abcdef"}},
            {"path": "", "hashes": {"prism": "00000000000000cc"}},
            {"path": "../outside", "hashes": {"prism": "00000000000000dd"}},
            {"path": "/etc/passwd", "hashes": {"prism": "00000000000000de"}},
            {"path": "missing", "hashes": {"prism": "00000000000000ee"}},
            {"path": "sky", "hashes": {"prism": "00000000000000aa"}}
        ]})");
    FileSystemDirectory fileSystem(pack.path());
    ReplacementResolvedPathMap map;
    ReplacementPathSet preload;
    database.resolvePaths(fileSystem, 2, map, &preload);
    // Eight entries give four results: the path above the root, the absolute path and the missing
    // file resolve to nothing, and the last entry repeats hash 0xAA.
    ASSERT_EQ(map.size(), 4u);
    // The listed extension is only a hint: with both files present the .dds wins over the .png.
    // The first entry for 0xAA is kept, as the later one would have led to sky.dds.
    EXPECT_EQ(map.at(0xAA).relativePath, "tex/a.dds");
    EXPECT_EQ(map.at(0xAA).fileSystemIndex, 2u);
    EXPECT_EQ(map.at(0xAB).relativePath, "sky.dds");
    // An entry without a path is found by the hash that starts a file name, ignoring case and any
    // text between the hash and the extension.
    EXPECT_EQ(map.at(0x0123456789ABCDEFull).relativePath, "0123456789ABCDEF.extra.png");
    EXPECT_EQ(map.at(0xCC).operation, ReplacementOperation::Preload);
    EXPECT_EQ(map.at(0xAA).operation, ReplacementOperation::Stream);
    EXPECT_EQ(map.at(0xAA).shift, ReplacementShift::None); // configuration version 1
    EXPECT_EQ(preload, ReplacementPathSet{"ui/00000000000000cc.dds"});
}

} // namespace
} // namespace Prism
