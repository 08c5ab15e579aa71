// Writes mod symbol files ("N64QSYMS", version 1) and big-endian binaries for the loading tests,
// and a few MIPS words.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorix::mods::testing {

namespace mips {
constexpr std::uint32_t nop = 0;
constexpr std::uint32_t jr_ra = 0x03E00008u;
constexpr std::uint32_t jal0 = 0x0C000000u; // jal, target from its relocation
// The immediate is cut to 16 bits first, since a sign-extended negative value would overwrite the
// register and opcode fields. addiu(sp, sp, -24) gives 0x27BDFFE8.
inline constexpr std::uint32_t addiu(int rt, int rs, std::int16_t imm) {
    return (9u << 26) | (static_cast<std::uint32_t>(rs) << 21) | (static_cast<std::uint32_t>(rt) << 16) |
           static_cast<std::uint16_t>(imm);
}
// Operands follow assembly order, with the base register last: sw(ra, 20, sp) gives 0xAFBF0014.
inline constexpr std::uint32_t sw(int rt, std::int16_t off, int base) {
    return (0x2Bu << 26) | (static_cast<std::uint32_t>(base) << 21) | (static_cast<std::uint32_t>(rt) << 16) |
           static_cast<std::uint16_t>(off);
}
inline constexpr std::uint32_t lw(int rt, std::int16_t off, int base) {
    return (0x23u << 26) | (static_cast<std::uint32_t>(base) << 21) | (static_cast<std::uint32_t>(rt) << 16) |
           static_cast<std::uint16_t>(off);
}
constexpr int zero = 0, v0 = 2, a0 = 4, sp = 29, ra = 31;
// A function that returns 7.
inline std::vector<std::uint32_t> returns_seven() {
    // The nop fills the delay slot of jr.
    return {addiu(v0, zero, 7), jr_ra, nop};
}
// A function that calls through its relocation at word 2 and returns what the callee gave.
inline std::vector<std::uint32_t> calls_out() {
    // ra is saved because jal overwrites it. The nop is the delay slot of jal, and the final addiu
    // runs in the delay slot of jr, so the stack is released before the caller resumes. The
    // relocation belongs at byte offset 8.
    return {addiu(sp, sp, -24), sw(ra, 20, sp), jal0, nop, lw(ra, 20, sp), jr_ra, addiu(sp, sp, 24)};
}
} // namespace mips

// Relocation target codes of the symbol file.
constexpr std::uint32_t reloc_event = 0xFFFFFFFDu;
constexpr std::uint32_t reloc_import = 0xFFFFFFFEu;
// Sets the top bit over the section number: reloc_local(2) is 0x80000002.
inline constexpr std::uint32_t reloc_local(std::uint32_t section) {
    return 0x80000000u | section;
}

// One section and its tables. The function and relocation counts in the file come from the
// vectors, while size is written as given and not checked against them.
struct SymSection {
    std::uint32_t file_offset = 0;
    std::uint32_t vram = 0x80400000u;
    std::uint32_t size = 0;
    std::uint32_t bss = 0;
    std::uint32_t flags = 0;                                    // 1|2: fixed address
    std::vector<std::pair<std::uint32_t, std::uint32_t>> funcs; // offset, size
    struct Reloc {
        std::uint32_t offset, type, target, code;
    };
    std::vector<Reloc> relocs;
};

// A test fills the vectors and calls bytes(). Indices are written unchecked, so a file with
// dangling references can be built as well.
struct SymbolFile {
    std::vector<SymSection> sections;
    std::vector<std::string> dependencies;
    std::vector<std::pair<std::string, std::uint32_t>> imports;    // name, dependency
    std::vector<std::pair<std::string, std::uint32_t>> dep_events; // name, dependency
    // Shared by replacements and hooks, which are both stored as these four words in this order.
    struct Record {
        std::uint32_t func, section_rom, vram, flags;
    };
    std::vector<Record> replacements;
    std::vector<std::pair<std::uint32_t, std::string>> exports;     // function, name
    std::vector<std::pair<std::uint32_t, std::uint32_t>> callbacks; // dependency event, function
    std::vector<std::string> events;
    std::vector<Record> hooks;

    // Builds the string data and the tables first, because the header needs the final string size
    // and the tables refer to names by their position in it. The output order is magic, version,
    // counts, strings, sections, tables.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out;
        std::string strings;
        std::vector<std::uint8_t> tables;
        // Little-endian, unlike the code words from be_words: 0x12345678 becomes 78 56 34 12.
        const auto u32 = [](std::vector<std::uint8_t>& to, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) {
                to.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
            }
        };
        // Writes offset and length, then appends the text without a terminator. Names "ab" and
        // "cde" give (0, 2) and (2, 3); a repeated name is stored again.
        const auto name = [&](const std::string& n) {
            u32(tables, static_cast<std::uint32_t>(strings.size()));
            u32(tables, static_cast<std::uint32_t>(n.size()));
            strings += n;
        };
        for (const std::string& d : dependencies) {
            u32(tables, 0);
            name(d);
        }
        // The tables carry no tags or offsets, so their order here must match the order of the
        // counts in the header.
        for (const auto& [n, dep] : imports) {
            name(n);
            u32(tables, dep);
        }
        for (const auto& [n, dep] : dep_events) {
            name(n);
            u32(tables, dep);
        }
        for (const Record& r : replacements) {
            for (std::uint32_t v : {r.func, r.section_rom, r.vram, r.flags})
                u32(tables, v);
        }
        for (const auto& [f, n] : exports) {
            u32(tables, f);
            name(n);
        }
        for (const auto& [e, f] : callbacks) {
            u32(tables, e);
            u32(tables, f);
        }
        for (const std::string& e : events) {
            name(e);
        }
        for (const Record& r : hooks) {
            for (std::uint32_t v : {r.func, r.section_rom, r.vram, r.flags})
                u32(tables, v);
        }
        // Padding comes before the size is written, so the count includes it and the sections
        // after the strings start on a 4-byte boundary: 5 bytes of names become 8.
        while (strings.size() % 4 != 0) {
            strings += '\0';
        }
        for (char c : std::string("N64QSYMS"))
            out.push_back(static_cast<std::uint8_t>(c));
        u32(out, 1);
        // Ten words: nine record counts, then the string size in bytes.
        for (std::size_t c :
             {sections.size(), dependencies.size(), imports.size(), dep_events.size(), replacements.size(),
              exports.size(), callbacks.size(), events.size(), hooks.size(), strings.size()}) {
            u32(out, static_cast<std::uint32_t>(c));
        }
        out.insert(out.end(), strings.begin(), strings.end());
        for (const SymSection& s : sections) {
            for (std::uint32_t v :
                 {s.flags, s.file_offset, s.vram, s.size, s.bss, static_cast<std::uint32_t>(s.funcs.size()),
                  static_cast<std::uint32_t>(s.relocs.size())}) {
                u32(out, v);
            }
            // Each section header is followed directly by its own functions and relocations,
            // before the next header.
            for (const auto& [o, n] : s.funcs) {
                u32(out, o);
                u32(out, n);
            }
            for (const SymSection::Reloc& r : s.relocs) {
                for (std::uint32_t v : {r.offset, r.type, r.target, r.code})
                    u32(out, v);
            }
        }
        out.insert(out.end(), tables.begin(), tables.end());
        return out;
    }
};

// Stores the most significant byte first, as MIPS code lies in a ROM: 0x24020007 becomes 24 02 00
// 07.
inline std::vector<std::uint8_t> be_words(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t w : words) {
        for (int shift : {24, 16, 8, 0})
            out.push_back(static_cast<std::uint8_t>(w >> shift));
    }
    return out;
}

} // namespace quorix::mods::testing
