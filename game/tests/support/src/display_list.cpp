// Names of the F3DEX2 and RDP opcodes, and the list decoder.
#include "tvn2_testing/display_list.h"

#include "guestos/guest_memory.h"

#include <cstdio>

namespace tvn2_testing {

// An opcode outside the table still yields readable text: 0x03 becomes "op 0x03". That text has
// seven characters, so the 16-byte buffer holds it with its terminator.
std::string command_name(std::uint8_t opcode) {
    switch (opcode) {
    case 0x01: return "G_VTX";
    case 0x02: return "G_MODIFYVTX";
    case 0x05: return "G_TRI1";
    case 0x06: return "G_TRI2";
    case 0x07: return "G_QUAD";
    case 0xD7: return "G_TEXTURE";
    case 0xD9: return "G_GEOMETRYMODE";
    case 0xDA: return "G_MTX";
    case 0xDB: return "G_MOVEWORD";
    case 0xDC: return "G_MOVEMEM";
    case 0xDE: return "G_DL";
    case 0xDF: return "G_ENDDL";
    case 0xE1: return "G_RDPHALF_1";
    case 0xE2: return "G_SETOTHERMODE_L";
    case 0xE3: return "G_SETOTHERMODE_H";
    case 0xE4: return "G_TEXRECT";
    case 0xE5: return "G_TEXRECTFLIP";
    case 0xE6: return "G_RDPLOADSYNC";
    case 0xE7: return "G_RDPPIPESYNC";
    case 0xE8: return "G_RDPTILESYNC";
    case 0xE9: return "G_RDPFULLSYNC";
    case 0xED: return "G_SETSCISSOR";
    case 0xF0: return "G_LOADTLUT";
    case 0xF1: return "G_RDPHALF_2";
    case 0xF2: return "G_SETTILESIZE";
    case 0xF3: return "G_LOADBLOCK";
    case 0xF4: return "G_LOADTILE";
    case 0xF5: return "G_SETTILE";
    case 0xF6: return "G_FILLRECT";
    case 0xF7: return "G_SETFILLCOLOR";
    case 0xF8: return "G_SETFOGCOLOR";
    case 0xFA: return "G_SETPRIMCOLOR";
    case 0xFB: return "G_SETENVCOLOR";
    case 0xFC: return "G_SETCOMBINE";
    case 0xFD: return "G_SETTIMG";
    case 0xFE: return "G_SETZIMG";
    case 0xFF: return "G_SETCIMG";
    default: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "op 0x%02X", opcode);
        return buf;
    }
    }
}

std::string DlCommand::name() const {
    return command_name(opcode());
}

// The end address is exclusive, and a tail shorter than eight bytes is dropped: 0x80001000 to
// 0x80001014 gives two commands, because a third would end at 0x80001018. The addresses are not
// range-checked here, so the caller must pass a span that lies in guest memory.
std::vector<DlCommand> decode_list(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end) {
    std::vector<DlCommand> out;
    for (std::uint32_t a = start; a + 8 <= end; a += 8) {
        out.push_back({guestos::load_u32(rdram, guestos::sign_extend_addr(a)),
                       guestos::load_u32(rdram, guestos::sign_extend_addr(a + 4))});
    }
    return out;
}

std::vector<DlCommand> decode_words(const std::vector<std::uint32_t>& words) {
    std::vector<DlCommand> out;
    // Testing i + 1 against the size avoids the unsigned wrap that size() - 1 would have on an
    // empty vector. An odd last word is ignored, so five words give two commands.
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        out.push_back({words[i], words[i + 1]});
    }
    return out;
}

// Matches are copied in list order, so a test can compare the sequence as well as the count; no
// match gives an empty vector.
std::vector<DlCommand> commands_named(const std::vector<DlCommand>& list, std::uint8_t opcode) {
    std::vector<DlCommand> out;
    for (const DlCommand& c : list) {
        if (c.opcode() == opcode) {
            out.push_back(c);
        }
    }
    return out;
}

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// DlCommand. The longest name in the table has 16 characters, which makes 34 with the two words,
// well within the buffer.
void PrintTo(const DlCommand& c, std::ostream* os) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %08X %08X", c.name().c_str(), c.w0, c.w1);
    *os << buf;
}

} // namespace tvn2_testing
