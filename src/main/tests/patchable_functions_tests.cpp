// The built program's symbol table: every translated game function, which mod loading may
// redirect by writing a 12-byte jump over its first bytes (and later writing 16 saved bytes
// back), is 16-byte aligned, owns at least 16 bytes before the next symbol, has an address of
// its own (no identical-code folding), and lies in .text (no PLT stub).
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Symbol {
    std::string name;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    std::uint16_t section = 0;
};

struct Image {
    std::vector<Symbol> functions; // every function symbol of the program
    std::uint16_t text = 0;        // section index of .text
};

Image read_image(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image image;
    if (bytes.size() < sizeof(Elf64_Ehdr)) {
        return image;
    }
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shoff + std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr) > bytes.size()) {
        return image;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), bytes.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    const auto in_file = [&](std::uint64_t offset, std::uint64_t size) {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    };
    const Elf64_Shdr& names = sections.at(header.e_shstrndx);
    for (std::uint16_t i = 0; i < sections.size(); ++i) {
        if (in_file(names.sh_offset + sections[i].sh_name, 6) &&
            std::strcmp(bytes.data() + names.sh_offset + sections[i].sh_name, ".text") == 0) {
            image.text = i;
        }
    }
    for (const Elf64_Shdr& table : sections) {
        if (table.sh_type != SHT_SYMTAB || !in_file(table.sh_offset, table.sh_size)) {
            continue;
        }
        const Elf64_Shdr& strings = sections.at(table.sh_link);
        for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, bytes.data() + table.sh_offset + at, sizeof(sym));
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF || sym.st_name >= strings.sh_size) {
                continue;
            }
            image.functions.push_back(
                {std::string(bytes.data() + strings.sh_offset + sym.st_name), sym.st_value, sym.st_size, sym.st_shndx});
        }
    }
    return image;
}

TEST(PatchableFunctions, EveryGameFunctionCanTakeTheRedirectionJump) {
    Image image = read_image(PROGRAM_PATH);
    ASSERT_NE(image.text, 0) << "no .text in " PROGRAM_PATH;
    ASSERT_FALSE(image.functions.empty()) << "no symbol table in " PROGRAM_PATH;
    std::sort(image.functions.begin(), image.functions.end(),
              [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
    // The starts of all functions in .text, to measure the room each game function owns.
    std::vector<std::uint64_t> starts;
    for (const Symbol& s : image.functions) {
        if (s.section == image.text) {
            starts.push_back(s.address);
        }
    }
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

    const std::regex game_function("_Z[0-9]+func_[0-9A-F]{8}(_s[0-9]+)?PhP12GuestContext");
    std::map<std::uint64_t, std::string> by_address;
    std::size_t checked = 0;
    for (const Symbol& s : image.functions) {
        if (!std::regex_match(s.name, game_function)) {
            continue;
        }
        ++checked;
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.section, image.text);
        EXPECT_EQ(s.address % 16, 0u);
        const auto next = std::upper_bound(starts.begin(), starts.end(), s.address);
        if (next != starts.end()) {
            EXPECT_GE(*next - s.address, 16u);
        }
        const auto [it, fresh] = by_address.emplace(s.address, s.name);
        EXPECT_TRUE(fresh) << "shares its address with " << it->second;
    }
    EXPECT_GT(checked, 0u);
}

} // namespace
