// Microcode identification by incremental XXH3 hashing of the text and data segments, the
// per-family records and their set-up, and the report on an unknown microcode.
#include "prism/hle/gbi_manager.h"

#include "prism/hle/gbi_families.h"
#include "prism/hle/rdp.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace Prism {

namespace {

// Lets unique_ptr release the state with the library's own function, which must pair with
// XXH3_createState.
struct HashStateDeleter {
    void operator()(XXH3_state_t* s) const { XXH3_freeState(s); }
};

// The last matching row of a table, hashing each segment once in order of row length. Bytes
// beyond the end of RDRAM are never read; rows that need them cannot match.
const GBIHashEntry* matchTable(const std::vector<GBIHashEntry>& rows, const uint8_t* rdram, uint32_t rdramSize,
                               uint32_t address) {
    std::unique_ptr<XXH3_state_t, HashStateDeleter> hs(XXH3_createState());
    XXH3_64bits_reset(hs.get());
    // The comparison guards the unsigned subtraction: an address past the end yields 0 instead of
    // a huge wrapped size.
    const uint64_t available = address < rdramSize ? rdramSize - address : 0;
    uint64_t fed = 0;
    uint64_t digest = XXH3_64bits_digest(hs.get());
    const GBIHashEntry* match = nullptr;
    for (const GBIHashEntry& row : rows) {
        if (row.length > available) {
            // Stopping here is right only because the rows are sorted by ascending length, so
            // every later row is too long as well. This is why the constructor and setDatabase
            // both call sortRows.
            break;
        }
        if (row.length > fed) {
            // Only the bytes beyond the previous row are added. Taking an XXH3 digest leaves the
            // state usable, so rows of 0x800 and then 0x1000 bytes hash 0x1000 bytes in total, and
            // rows of equal length reuse the digest.
            XXH3_64bits_update(hs.get(), rdram + address + fed, row.length - fed);
            fed = row.length;
            digest = XXH3_64bits_digest(hs.get());
        }
        if (digest == row.hash) {
            // No break here: a later match replaces an earlier one, so the longest matching row
            // wins.
            match = &row;
        }
        // A placeholder row prints the digest computed for its length, which can then be entered
        // in the table.
        if (row.hash == GBIHashEntry::placeholderHash) {
            std::printf("HASH: 0x%016llXULL SIZE: 0x%X\n", static_cast<unsigned long long>(digest),
                        static_cast<uint32_t>(fed));
        }
    }
    return match;
}

// Clips the length at the end of RDRAM, so the digest may cover fewer bytes than asked for. An
// address outside RDRAM gives the hash of empty input, so all such addresses look alike to the
// caller.
uint64_t oneShotHash(const uint8_t* rdram, uint32_t rdramSize, uint32_t address, uint32_t length) {
    if (address >= rdramSize) {
        return XXH3_64bits(nullptr, 0);
    }
    return XXH3_64bits(rdram + address, std::min<uint64_t>(length, rdramSize - address));
}

} // namespace

GBIManager::GBIManager(GBIDatabase db) : database(std::move(db)) {
    database.sortRows();
    GBIExtended::setup();
}

void GBIManager::setDatabase(GBIDatabase db) {
    // Records that are already set up are kept as they are; only later lookups see the new tables.
    database = std::move(db);
    database.sortRows();
}

GBI* GBIManager::getGBIForRDP() {
    GBI& gbi = record(UCodeFamily::RDP);
    // A zero ucode marks a record whose handlers have not been filled in yet, so the set-up is
    // deferred to first use.
    if (gbi.ucode == 0) {
        gbi.ucode = static_cast<uint32_t>(UCodeFamily::RDP);
        RDP::setupHandlers(gbi, false);
    }
    return &gbi;
}

GBIFunction GBIManager::getExtendedFunction() const {
    return GBIExtended::dispatch;
}

GBI* GBIManager::getGBIForUCode(const uint8_t* rdram, uint32_t rdramSize, uint32_t textAddress, uint32_t dataAddress) {
    // Counts every call, failed ones included.
    lookups++;
    if (rdram == nullptr) {
        // With a size of 0 the bounds checks in the helpers fail for every address, so the null
        // pointer is never read.
        rdramSize = 0;
    }
    const GBIHashEntry* text = matchTable(database.textRows(), rdram, rdramSize, textAddress);
    const GBIHashEntry* data = matchTable(database.dataRows(), rdram, rdramSize, dataAddress);
    if (text == nullptr || data == nullptr) {
        // A game that switches microcodes looks the same unknown one up again and again: the
        // report, which carries its hashes, is printed once per microcode.
        const std::pair<uint64_t, uint64_t> identity{oneShotHash(rdram, rdramSize, textAddress, 0x1000),
                                                     oneShotHash(rdram, rdramSize, dataAddress, 0x800)};
        // insert reports false for a pair seen before. Later lookups of the same unknown microcode
        // therefore return null without output.
        if (!reportedUnknown.insert(identity).second) {
            return nullptr;
        }
        std::fprintf(stderr,
                     "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
        printDetectedUCode(rdram, rdramSize, dataAddress);
        // Several lengths are printed because the true size of an unknown segment is not known at
        // this point.
        for (uint32_t length : {0x1000u, 0x13A0u, 0x1408u}) {
            std::fprintf(stderr, "[jtn][gbi] texthash(len=0x%X)=0x%016llXULL text=0x%X\n", length,
                         static_cast<unsigned long long>(oneShotHash(rdram, rdramSize, textAddress, length)),
                         textAddress);
        }
        for (uint32_t length : {0x420u, 0x800u}) {
            std::fprintf(stderr, "[jtn][gbi] datahash(len=0x%X)=0x%016llXULL data=0x%X\n", length,
                         static_cast<unsigned long long>(oneShotHash(rdram, rdramSize, dataAddress, length)),
                         dataAddress);
        }
        return nullptr;
    }
    const GBIDescription* chosen = nullptr;
    for (const GBIDescription* t : text->descriptions) {
        // Descriptions are compared by pointer, so a text row and a data row must refer to the
        // same object, not to equal copies. If several are shared, the last in the order of the
        // text row is chosen.
        if (std::find(data->descriptions.begin(), data->descriptions.end(), t) != data->descriptions.end()) {
            chosen = t;
        }
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "Unable to find a GBI that is shared between the text and data segment. Is the GBI "
                             "database configured incorrectly?\n");
        return nullptr;
    }
    const auto family = static_cast<uint32_t>(chosen->family);
    // Protects the index into records from a family value outside the enumeration's range.
    if (family >= static_cast<uint32_t>(UCodeFamily::Count)) {
        return nullptr;
    }
    GBI& gbi = records[family];
    if (gbi.ucode == 0) {
        std::fprintf(stderr, "[jtn][gbi] matched ucode: name='%s' enum=%d (text=0x%X data=0x%X)\n",
                     chosen->name.c_str(), static_cast<int>(family), textAddress, dataAddress);
        gbi.ucode = family;
        // The RDP handlers go in first so that the family's own entries, such as 0xC0 or 0xFD to
        // 0xFF in F3D, replace them where both define an opcode.
        RDP::setupHandlers(gbi, true);
        setupFamily(gbi, chosen->family);
    }
    // Outside the first-use block on purpose: all microcodes of a family share one record, so the
    // flags have to follow each match. A pointer returned by an earlier lookup of the same family
    // sees the new flags too.
    gbi.flagLX = chosen->flagLX;
    gbi.flagNoN = chosen->flagNoN;
    gbi.flagRej = chosen->flagRej;
    gbi.flagH = chosen->flagH;
    gbi.pointLighting = chosen->pointLighting;
    return &gbi;
}

void GBIManager::setupFamily(GBI& gbi, UCodeFamily family) {
    switch (family) {
    case UCodeFamily::F3D: F3D::setup(gbi); break;
    case UCodeFamily::F3DGE007: F3DGE007::setup(gbi); break;
    case UCodeFamily::F3DPD: F3DPD::setup(gbi); break;
    case UCodeFamily::F3DWaveRace: F3DWaveRace::setup(gbi); break;
    case UCodeFamily::F3DEX: F3DEX::setup(gbi); break;
    case UCodeFamily::F3DEX2: F3DEX2::setup(gbi); break;
    case UCodeFamily::F3DZEX2: F3DZEX2::setup(gbi); break;
    case UCodeFamily::S2DEX: S2DEX::setup(gbi); break;
    case UCodeFamily::S2DEX2: S2DEX2::setup(gbi); break;
    case UCodeFamily::L3DEX2: L3DEX2::setup(gbi); break;
    // A family without a case keeps only the handlers that RDP::setupHandlers installed.
    default: break;
    }
}

void GBIManager::printDetectedUCode(const uint8_t* rdram, uint32_t rdramSize, uint32_t dataAddress) const {
    // RDRAM is held with the bytes of each 32-bit word reversed, so address bits 0 and 1 are
    // flipped to read text in order: offsets 0, 1, 2, 3 come from 3, 2, 1, 0. Anything out of
    // range reads as 0.
    const auto byte = [&](uint64_t a) -> uint8_t { return (rdram != nullptr && a < rdramSize) ? rdram[a ^ 3u] : 0; };
    char buffer[2048];
    for (uint32_t i = 0; i < sizeof(buffer); i++) {
        buffer[i] = static_cast<char>(byte(static_cast<uint64_t>(dataAddress) + i));
    }
    const std::string_view all(buffer, sizeof(buffer));
    const size_t start = all.find("RSP");
    if (start == std::string_view::npos) {
        return;
    }
    size_t end = start;
    // The name ends at the first byte of 10 or less, which includes a newline and a zero, or at
    // the end of the buffer. The unsigned cast keeps bytes above 0x7F from comparing as negative.
    while (end < all.size() && static_cast<uint8_t>(all[end]) > 10) {
        end++;
    }
    const std::string_view name = all.substr(start, end - start);
    if (name.empty()) {
        return;
    }
    std::fprintf(stderr, "Detected name in data: %.*s\n", static_cast<int>(name.size()), name.data());
    if (name.size() <= 4) {
        return;
    }
    // An aligned word is already in host order and is copied without swapping; out of range it
    // reads as 0.
    const auto word = [&](uint32_t o) {
        uint32_t v = 0;
        const uint64_t a = static_cast<uint64_t>(dataAddress) + o;
        if (rdram != nullptr && a + 4 <= rdramSize) {
            std::memcpy(&v, rdram + a, 4);
        }
        return v;
    };
    const auto half = [&](uint32_t o) {
        uint16_t v = 0;
        // Flipping bit 1 picks the other half of the word, the 16-bit counterpart of the byte swap
        // above: offset 0x414 is read from 0x416 when the data address is a multiple of 4.
        const uint64_t a = (static_cast<uint64_t>(dataAddress) + o) ^ 2u;
        if (rdram != nullptr && a + 2 <= rdramSize) {
            std::memcpy(&v, rdram + a, 2);
        }
        return static_cast<uint32_t>(v);
    };
    const auto has = [&](const char* s) { return name.find(s) != std::string_view::npos; };
    if (has("F3DEX") && has("2.")) {
        // The size is the sum of two fields plus one, as the second holds a length less one:
        // 0x1000 and 0x38F give 0x1390.
        std::fprintf(stderr, "Detected text size is 0x%X\n", word(0x410) + half(0x414) + 1);
        std::fprintf(stderr, "Estimated data size is 0x%X\n", half(0x380));
    }
    if (has("2.") && has("S2DEX")) {
        std::fprintf(stderr, "Detected text size is 0x%X\n", word(0x31C) + half(0x320) + 1);
    }
}

} // namespace Prism
