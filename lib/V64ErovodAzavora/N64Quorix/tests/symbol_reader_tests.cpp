// The mod symbol file reader: well-formed files, every refusal, and the range checks that
// keep a malformed file from being read past its end or indexing past its tables.
#include "mips_asm.h"
#include "n64quorix/code_context.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace N64Quorix;
using mips::SymsWriter;

namespace {

// Feeds hand-built mod symbol files to parse_mod_symbols and checks the returned code, the printed
// message and the filled context. The tests of the header write raw words with SymsWriter; the
// others describe one section in a OneSection, turn it into bytes with build() and hand those to
// parse() with a code binary. The defaults of OneSection form an accepted file, so a refusal comes
// from the values a test changes. The map below is shared by every parse: a relocation that names
// ROM address 0x1000 resolves to game section 7.
const std::unordered_map<std::uint32_t, std::uint16_t> game_sections = {{0x00001000u, 7}};

struct Parsed {
    // 0 is success, 1 a wrong magic or too few bytes to hold one, 2 another version, 3 a malformed
    // body and 4 code that does not fit in the binary.
    std::uint8_t result;
    CodeContext ctx;
    std::string out;
};

// Each call starts from a fresh context, so nothing read from one file can affect the checks on
// the next.
Parsed parse(const std::vector<std::uint8_t>& syms, const std::vector<std::uint8_t>& binary) {
    Parsed p;
    testing::internal::CaptureStdout();
    p.result = parse_mod_symbols(syms, binary, game_sections, p.ctx);
    // Text still in the stdio buffer is pushed out while the capture is active, so that it lands
    // in `out`.
    std::fflush(stdout);
    p.out = testing::internal::GetCapturedStdout();
    return p;
}

// A file with one section (flags, 8-byte function at offset 0) plus optional relocations and
// trailing table bytes; counts after the section count are given by `tail_counts`.
struct OneSection {
    std::uint32_t flags = 0;
    std::uint32_t file_offset = 0;
    std::uint32_t size = 16;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> funcs = {{0, 8}};
    // Each record is the offset in the section, the relocation type, the target offset (the symbol
    // index for an import) and the target section.
    std::vector<std::array<std::uint32_t, 4>> relocs;
    std::string strings;
    // dependencies, imports, dependency events, replacements, exports, callbacks, events, hooks
    std::array<std::uint32_t, 8> counts{};
    std::vector<std::uint32_t> tables; // the table records, as words

    // The order of the writes is the file format: magic, version, ten counts, strings, section
    // record, functions, relocations, tables. String, function and relocation counts come from the
    // containers, but the table counts are written as given, so a test can make them disagree with
    // `tables`.
    std::vector<std::uint8_t> build() const {
        SymsWriter w;
        w.raw("N64QSYMS");
        w.u32(1);
        w.u32(1);
        for (std::uint32_t c : counts)
            w.u32(c);
        w.u32(static_cast<std::uint32_t>(strings.size()));
        w.raw(strings);
        w.u32(flags);
        w.u32(file_offset);
        w.u32(0x80400000);
        w.u32(size);
        w.u32(0);
        w.u32(static_cast<std::uint32_t>(funcs.size()));
        w.u32(static_cast<std::uint32_t>(relocs.size()));
        for (auto [off, sz] : funcs) {
            w.u32(off);
            w.u32(sz);
        }
        for (const auto& rel : relocs) {
            for (std::uint32_t v : rel)
                w.u32(v);
        }
        for (std::uint32_t v : tables)
            w.u32(v);
        return w.bytes;
    }
};

// Sixteen bytes, exactly the default section size at file offset 0.
const std::vector<std::uint8_t> binary16 = mips::be_words({0x11111111, 0x22222222, 0x33333333, 0x44444444});

TEST(SymbolReader, HeaderChecks) {
    SymsWriter w;
    w.raw("N64QSYMS");
    w.u32(1);
    EXPECT_EQ(parse(w.bytes, {}).result, 3); // 12 bytes: the body needs 52
    EXPECT_EQ(parse({}, {}).result, 1);
    // The copy is only 12 bytes long yet gives 1 and not 3, so the magic is judged before the
    // length of the body. The version is too, as the next case shows.
    std::vector<std::uint8_t> bad_magic = w.bytes;
    bad_magic[0] = 'X';
    EXPECT_EQ(parse(bad_magic, {}).result, 1);
    std::vector<std::uint8_t> v2 = w.bytes;
    v2[8] = 2;
    EXPECT_EQ(parse(v2, {}).result, 2);

    SymsWriter empty;
    empty.header({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(empty.bytes.size(), 52u);
    const Parsed ok = parse(empty.bytes, {});
    EXPECT_EQ(ok.result, 0);
    EXPECT_TRUE(ok.ctx.sections.empty());
    empty.bytes.push_back(0);
    EXPECT_EQ(parse(empty.bytes, {}).result, 3); // a byte left over after the hook table

    SymsWriter odd;
    odd.header({0, 0, 0, 0, 0, 0, 0, 0, 0, 6});
    // All six bytes are present, so only the multiple-of-4 rule can refuse the file.
    odd.raw("abcdef");
    const Parsed p = parse(odd.bytes, {});
    EXPECT_EQ(p.result, 3);
    EXPECT_EQ(p.out, "String data size of 6 is not a multiple of 4\n");
}

TEST(SymbolReader, ReadsSectionsFunctionsAndRelocations) {
    OneSection s;
    s.funcs = {{0, 8}, {8, 8}};
    // The fourth word picks the target: 0x80000000 plus an index is a section of this mod,
    // 0xFFFFFFFE is an import, and 0x00001000 is looked up as a ROM address in game_sections.
    s.relocs = {{{4, 4, 8, 0x80000000u}}, {{8, 5, 0x10, 0x00001000u}}, {{12, 6, 3, 0xFFFFFFFEu}}};
    s.strings = "imp0";
    s.counts = {1, 1, 0, 0, 0, 0, 0, 0};
    s.tables = {0, 0, 0, /* import */ 0, 4, 0};
    // dependency name "imp0" doubles as the import name.
    const Parsed p = parse(s.build(), binary16);
    ASSERT_EQ(p.result, 0) << p.out;
    ASSERT_EQ(p.ctx.functions.size(), 2u);
    EXPECT_EQ(p.ctx.functions[1].vram, 0x80400008u);
    // Function 1 starts at byte 8, so its first word is word 8 / 4 = 2 of the binary.
    EXPECT_EQ(p.ctx.functions[1].words[0], __builtin_bswap32(0x33333333u));
    EXPECT_EQ(p.ctx.sections[0].name, "mod_section_0");
    const auto& rel = p.ctx.sections[0].relocs;
    ASSERT_EQ(rel.size(), 3u);
    EXPECT_EQ(rel[0].address, 0x80400004u);
    EXPECT_EQ(rel[0].target_section, 0);
    EXPECT_FALSE(rel[0].reference);
    EXPECT_EQ(rel[1].target_section, 7); // game section by ROM address
    EXPECT_TRUE(rel[1].reference);
    EXPECT_EQ(rel[2].target_section, IMPORT_SECTION);
    EXPECT_EQ(rel[2].symbol_index, 3u);
    EXPECT_EQ(p.ctx.imports.at(0).name, "imp0");
}

TEST(SymbolReader, SectionFlagsAndFunctionAlignment) {
    // Bit 0 marks a fixed address and bit 1 a globally loaded section. Either alone is refused;
    // both together, 3, are accepted below.
    for (std::uint32_t flags : {1u, 2u}) {
        OneSection s;
        s.flags = flags;
        const Parsed p = parse(s.build(), binary16);
        EXPECT_EQ(p.result, 3);
        EXPECT_EQ(p.out, flags == 1 ? "Fixed address sections that aren't globally loaded aren't currently supported\n"
                                    : "A globally loaded section must have a fixed address\n");
    }
    OneSection both;
    both.flags = 3;
    EXPECT_EQ(parse(both.build(), binary16).result, 0);

    OneSection shifted; // section offset 2 plus function offset 2 is aligned
    shifted.file_offset = 2;
    shifted.funcs = {{2, 8}};
    // The section covers bytes 2 to 18 of the binary, so the 16 bytes of binary16 would be too few
    // here.
    EXPECT_EQ(parse(shifted.build(), std::vector<std::uint8_t>(20)).result, 0);

    OneSection size6;
    size6.funcs = {{0, 6}};
    const Parsed p = parse(size6.build(), binary16);
    EXPECT_EQ(p.result, 3);
    EXPECT_EQ(p.out, "Function 0 in section 0 size is not a multiple of 4\n");
}

TEST(SymbolReader, RelocationTargets) {
    OneSection local;
    // The low bits give section index 1, one past the only section, 0.
    local.relocs = {{{0, 4, 0, 0x80000001u}}};
    Parsed p = parse(local.build(), binary16);
    EXPECT_EQ(p.result, 3);
    EXPECT_EQ(p.out, "Reloc 0 in section 0 references local section 1, but only 1 exist\n");

    OneSection game;
    game.relocs = {{{0, 5, 0, 0x00002000u}}};
    p = parse(game.build(), binary16);
    EXPECT_EQ(p.result, 3);
    EXPECT_EQ(p.out,
              "Reloc 0 in section 0 has a target section vrom (00002000) that doesn't match any original section\n");

    OneSection outside; // the relocated word must lie inside its section
    // Offset 16 is the first byte past a 16-byte section; the last word that can be relocated is
    // at 12.
    outside.relocs = {{{16, 4, 0, 0x80000000u}}};
    EXPECT_EQ(parse(outside.build(), binary16).result, 3);
}

TEST(SymbolReader, NamesAndExports) {
    OneSection s;
    s.strings = "abcdefgh";
    s.counts = {0, 0, 0, 0, 1, 0, 1, 0};
    // The export record is function index, name start, name size, and the event record is name
    // start, name size. The export is what names function 0.
    s.tables = {/* export */ 0, 0, 4, /* event */ 4, 4};
    Parsed p = parse(s.build(), binary16);
    ASSERT_EQ(p.result, 0) << p.out;
    EXPECT_EQ(p.ctx.functions[0].name, "abcd");
    EXPECT_EQ(p.ctx.events.at(0).name, "efgh"); // start + size equal to the string size

    // The event name would end at 4 + 5 = 9, one byte past the 8 bytes of strings.
    s.tables = {0, 0, 4, 4, 5};
    p = parse(s.build(), binary16);
    EXPECT_EQ(p.result, 3);
    EXPECT_EQ(p.out,
              "Event 0 has a name start of 4 and size of 5, which extend beyond the string data's total size of 8\n");

    OneSection twice;
    twice.strings = "abcdefgh";
    twice.counts = {0, 0, 0, 0, 2, 0, 0, 0};
    // Both records export function 0, first with the name at 0 and then with the name at 4.
    twice.tables = {0, 0, 4, 0, 4, 4};
    p = parse(twice.build(), binary16);
    EXPECT_EQ(p.result, 3);
    EXPECT_EQ(p.out, "Function 0 is exported twice (abcd and efgh)\n");
}

TEST(SymbolReader, IndexesAreCheckedAgainstTheStoredTables) {
    struct Bad {
        std::array<std::uint32_t, 8> counts;
        std::vector<std::uint32_t> tables;
    };
    const Bad bad[] = {
        {{0, 0, 0, 1, 0, 0, 0, 0}, {5, 0, 0, 0}},                // replacement of function 5
        {{0, 0, 0, 0, 0, 0, 0, 1}, {9, 0, 0, 0}},                // hook of function 9
        {{0, 0, 0, 0, 0, 1, 0, 0}, {0, 0}},                      // callback with no dependency events
        {{2, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 4, 0, 0, 4}},          // a repeated dependency name
        {{1, 0, 2, 0, 0, 0, 0, 0}, {0, 0, 4, 0, 4, 0, 0, 4, 0}}, // a repeated dependency event
        {{0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0}, {}},                // an import count far beyond the file
    };
    for (const Bad& b : bad) {
        OneSection s;
        s.strings = "abcd";
        s.counts = b.counts;
        s.tables = b.tables;
        const Parsed p = parse(s.build(), binary16);
        EXPECT_EQ(p.result, 3) << p.out;
        // A refused file must leave no functions behind in the context, even though the section
        // itself was well formed.
        EXPECT_TRUE(p.ctx.functions.empty());
    }
}

TEST(SymbolReader, CodeMustLieInsideTheBinary) {
    OneSection s;
    s.size = 8;
    EXPECT_EQ(parse(s.build(), mips::be_words({1, 2})).result, 0); // ends exactly at the end
    // One word is 4 bytes against a section of 8. The symbol file is still well formed, hence 4
    // and not 3.
    const Parsed p = parse(s.build(), mips::be_words({1}));
    EXPECT_EQ(p.result, 4);
    EXPECT_TRUE(p.ctx.functions.empty());
}

TEST(SymbolReader, HugeSectionCountIsRefusedBeforeAllocating) {
    SymsWriter w;
    // A section record alone takes seven words, 28 bytes, so a file that ends after its 52-byte
    // header cannot hold even one.
    w.header({0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(parse(w.bytes, {}).result, 3);
}

} // namespace
