// Hand assembly of MIPS words for the translator's tests, and small builders of code
// contexts and symbol files.
#pragma once

#include "n64quorix/code_context.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mips {

constexpr std::uint32_t zero = 0, at = 1, v0 = 2, v1 = 3, a0 = 4, a1 = 5, a2 = 6, a3 = 7, t0 = 8, t1 = 9, t2 = 10,
                        t3 = 11, t6 = 14, t9 = 25, sp = 29, ra = 31;

constexpr std::uint32_t r(std::uint32_t rs, std::uint32_t rt, std::uint32_t rd, std::uint32_t sa, std::uint32_t funct) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
constexpr std::uint32_t i(std::uint32_t op, std::uint32_t rs, std::uint32_t rt, std::uint32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}
constexpr std::uint32_t jt(std::uint32_t op, std::uint32_t target) {
    return (op << 26) | ((target >> 2) & 0x03FFFFFF);
}
// COP1 arithmetic: fmt 16 single, 17 double, 20 word, 21 long.
constexpr std::uint32_t fp(std::uint32_t fmt, std::uint32_t ft, std::uint32_t fs, std::uint32_t fd,
                           std::uint32_t funct) {
    return (17u << 26) | (fmt << 21) | (ft << 16) | (fs << 11) | (fd << 6) | funct;
}
constexpr std::uint32_t cop1_move(std::uint32_t sub, std::uint32_t rt, std::uint32_t fs) {
    return (17u << 26) | (sub << 21) | (rt << 16) | (fs << 11);
}

constexpr std::uint32_t nop() {
    return 0;
}
constexpr std::uint32_t addu(std::uint32_t d, std::uint32_t s, std::uint32_t t) {
    return r(s, t, d, 0, 33);
}
constexpr std::uint32_t addiu(std::uint32_t t, std::uint32_t s, std::int32_t imm) {
    return i(9, s, t, static_cast<std::uint32_t>(imm));
}
constexpr std::uint32_t lui(std::uint32_t t, std::uint32_t imm) {
    return i(15, 0, t, imm);
}
constexpr std::uint32_t ori(std::uint32_t t, std::uint32_t s, std::uint32_t imm) {
    return i(13, s, t, imm);
}
constexpr std::uint32_t lw(std::uint32_t t, std::int32_t off, std::uint32_t base) {
    return i(35, base, t, static_cast<std::uint32_t>(off));
}
constexpr std::uint32_t sw(std::uint32_t t, std::int32_t off, std::uint32_t base) {
    return i(43, base, t, static_cast<std::uint32_t>(off));
}
constexpr std::uint32_t jr(std::uint32_t s) {
    return r(s, 0, 0, 0, 8);
}
constexpr std::uint32_t jalr(std::uint32_t d, std::uint32_t s) {
    return r(s, 0, d, 0, 9);
}
constexpr std::uint32_t jal(std::uint32_t target) {
    return jt(3, target);
}
constexpr std::uint32_t j(std::uint32_t target) {
    return jt(2, target);
}
// A branch at `at_vram` to `target`.
constexpr std::uint32_t br(std::uint32_t op, std::uint32_t s, std::uint32_t t, std::uint32_t at_vram,
                           std::uint32_t target) {
    return i(op, s, t, (target - at_vram - 4) >> 2);
}
constexpr std::uint32_t sll(std::uint32_t d, std::uint32_t t, std::uint32_t sa) {
    return r(0, t, d, sa, 0);
}

// One section of a code context built in memory (no symbol file).
struct FunctionDef {
    std::vector<std::uint32_t> words;
    std::string name;
};

// A context with one relocatable section at `vram` holding the functions back to back;
// code_bytes holds their big-endian words.
inline N64Quorix::CodeContext make_context(std::uint32_t vram, const std::vector<FunctionDef>& funcs) {
    N64Quorix::CodeContext ctx;
    N64Quorix::CodeSection sec;
    sec.vram = vram;
    sec.relocatable = true;
    sec.name = "mod_section_0";
    std::uint32_t offset = 0;
    for (std::size_t k = 0; k < funcs.size(); ++k) {
        N64Quorix::CodeFunction fn;
        fn.vram = vram + offset;
        fn.file_offset = offset;
        fn.name = funcs[k].name.empty() ? "func_" + std::to_string(k) : funcs[k].name;
        for (std::uint32_t w : funcs[k].words) {
            fn.words.push_back(__builtin_bswap32(w));
            ctx.code_bytes.push_back(static_cast<std::uint8_t>(w >> 24));
            ctx.code_bytes.push_back(static_cast<std::uint8_t>(w >> 16));
            ctx.code_bytes.push_back(static_cast<std::uint8_t>(w >> 8));
            ctx.code_bytes.push_back(static_cast<std::uint8_t>(w));
        }
        offset += static_cast<std::uint32_t>(4 * funcs[k].words.size());
        ctx.functions_by_vram[fn.vram].push_back(k);
        sec.function_indices.push_back(k);
        ctx.functions.push_back(std::move(fn));
    }
    sec.size = offset;
    ctx.sections.push_back(std::move(sec));
    return ctx;
}

// Little-endian writer of symbol files.
struct SymsWriter {
    std::vector<std::uint8_t> bytes;
    void u32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    void raw(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    // Magic, version 1 and the ten header counts (sections .. hooks, string size).
    void header(std::initializer_list<std::uint32_t> counts, std::uint32_t version = 1) {
        raw("N64QSYMS");
        u32(version);
        for (std::uint32_t c : counts)
            u32(c);
    }
    void put_u32(std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
};

inline std::vector<std::uint8_t> be_words(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t w : words) {
        out.push_back(static_cast<std::uint8_t>(w >> 24));
        out.push_back(static_cast<std::uint8_t>(w >> 16));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
        out.push_back(static_cast<std::uint8_t>(w));
    }
    return out;
}

} // namespace mips
