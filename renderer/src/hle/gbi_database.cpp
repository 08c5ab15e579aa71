// The built-in database of known microcodes: every description by family, and the rows whose
// segment hashes are known. Rows for the other microcodes are added from their segments.
#include "prism/hle/gbi_manager.h"

#include <algorithm>
#include <initializer_list>

namespace Prism {

namespace {

// Builds and keeps the tables that lead from a segment's length and hash to the microcodes it may
// belong to. The name lists become descriptions, with flags read off the names, and the text and
// data rows then point at those descriptions. Descriptions therefore have to exist before the rows
// that name them, and sorting comes after the last row. Because rows hold pointers, copying a
// database copies the descriptions first and then aims the copied rows at them.
struct FamilyNames {
    UCodeFamily family;
    std::initializer_list<const char*> names;
};

// The full string is the key by which rows and the exact comparisons in describe() find a
// microcode, so a changed spelling must be changed there too. A name listed twice would keep only
// the later family, since addDescription() replaces an entry of the same name.
const FamilyNames knownMicrocodes[] = {
    {UCodeFamily::None,
     {"2.0D, 04-01-96 (F3D.NoN SDK Unknown)", "F3DTEX/A 1.23", "F3DFLX2.fifo 2.03F.ReJ", "F3DAM2.fifo 2.05",
      "F3DEX2.fifo 2.08 (Cruis'n Exotica)", "F3DEX2.NoN.fifo 2.05 (Acclaim)", "2.0H, 02-12-97 (S2D)",
      "2.0H, 02-12-97 (S2D Variant)", "2.0H, 02-12-97 (S2D.fifo)", "2.0H, 02-12-97 (S2D.fifo Variant)",
      "2.0D, 04-01-96 (L3D Blast Corps)", "L3DEX 1.00", "L3DEX 1.21", "L3DEX 1.23 (Variant)", "L3DEX 1.23",
      "L3DEX2.fifo 2.05 (Acclaim)", "ZSortp 0.33"}},
    {UCodeFamily::F3D,
     {"2.0D, 04-01-96 (F3D SDK 2.0E)", "2.0D, 04-01-96 (F3D SDK 2.0F)", "2.0G, 09-30-96 (F3D SDK Unknown)",
      "2.0H, 02-12-97 (F3D SDK Unknown)", "2.0D, 04-01-96 (F3D.fifo SDK 2.0E)", "2.0D, 04-01-96 (F3D.NoN SDK 2.0E)",
      "2.0G, 09-30-96 (F3D.NoN SDK Unknown)", "2.0D, 04-01-96 (F3D.NoN.fifo SDK 2.0E)",
      "2.0D, 04-01-96 (F3D Blast Corps)", "2.0D, 04-01-96 (F3D.fifo SM64)", "2.0H, 02-12-97 (F3D.fifo SM64 SH/iQue)",
      "2.0D, 04-01-96 (F3D.fifo SDK 2.0F)", "2.0G, 09-30-96 (F3D Freaky Boy Proto)",
      "2.0D, 04-01-96 (F3D WG 3D Hockey)"}},
    {UCodeFamily::F3DGE007, {"SW Version: 2.0G, 09-30-96 (GE007)"}},
    {UCodeFamily::F3DPD, {"SW Version: Unknown (PD)"}},
    {UCodeFamily::F3DWaveRace, {"SW Version: 2.0D, 04-01-96 (Wave Race)"}},
    {UCodeFamily::F3DEX,
     {"F3DEX 0.95",
      "F3DLX 0.95",
      "F3DEX 0.96",
      "F3DEX 1.00",
      "F3DLP 0.96.Rej",
      "F3DEX 1.21",
      "F3DEX 1.23 (Variant)",
      "F3DEX 1.21 (Variant)",
      "F3DLX 1.21",
      "F3DLX 1.23 (Variant)",
      "F3DLX 1.21.Rej",
      "F3DLP 1.21.Rej",
      "F3DLX 1.22",
      "F3DEX 1.23",
      "F3DLX 1.23",
      "F3DLX 1.23.Rej",
      "F3DLX 1.23.Rej (Variant)",
      "F3DLP 1.23.Rej",
      "F3DEX.NoN 0.96",
      "F3DEX.NoN 1.00",
      "F3DLX.NoN 1.00",
      "F3DEX.NoN 1.21",
      "F3DEX.NoN 1.22",
      "F3DEX.NoN 1.23 (Variant)",
      "F3DEX.NoN 1.21 (Variant)",
      "F3DLX.NoN 1.21",
      "F3DLX.NoN 1.23 (Variant)",
      "F3DEX.NoN 1.22 (Variant)",
      "F3DEX.NoN 1.23",
      "F3DLX.NoN 1.23"}},
    {UCodeFamily::F3DEX2,
     {"F3DLX2.xbus 2.08.Rej", "F3DEX2.fifo 2.03",     "F3DLX2.fifo 2.03.Rej",  "F3DEX2.fifo 2.04",
      "F3DEX2.fifo 2.04H",    "F3DEX2.fifo 2.05",     "F3DEX2.fifo 2.05.Rej",  "F3DEX2.fifo 2.06.Rej",
      "F3DLX2.fifo 2.05.Rej", "F3DLX2.fifo 2.06.Rej", "F3DEX2.fifo 2.06",      "F3DEX2.fifo 2.07",
      "F3DEX2.fifo 2.08",     "F3DEX2.fifo 2.08.Rej", "F3DLX2.fifo 2.08.Rej",  "F3DEX2.fifo 2.08 (POSLIGHT)",
      "F3DEX2.xbus 2.05",     "F3DEX2.xbus 2.07",     "F3DLX2.xbus 2.07.Rej",  "F3DEX2.xbus 2.08",
      "F3DEX2.NoN.fifo 2.03", "F3DEX2.NoN.fifo 2.04", "F3DEX2.NoN.fifo 2.05",  "F3DEX2.NoN.fifo 2.06",
      "F3DEX2.NoN.fifo 2.07", "F3DEX2.NoN.fifo 2.08", "F3DEX2.NoN.fifo 2.08H", "F3DEX2.NoN.xbus 2.06",
      "F3DEX2.NoN.xbus 2.08"}},
    {UCodeFamily::F3DZEX2, {"F3DZEX2.NoN.fifo 2.06H", "F3DZEX2.NoN.fifo 2.08I", "F3DZEX2.NoN.fifo 2.08J"}},
    {UCodeFamily::S2DEX, {"S2DEX 1.03", "S2DEX 1.05", "S2DEX 1.06", "S2DEX 1.07"}},
    {UCodeFamily::S2DEX2,
     {"S2DEX2.fifo 2.04", "S2DEX2.fifo 2.05", "S2DEX2.fifo 2.06", "S2DEX2.fifo 2.07", "S2DEX2.fifo 2.05 [Safe]",
      "S2DEX2.fifo 2.08", "S2DEX2.xbus 2.06", "S2DEX2.xbus 2.08"}},
    {UCodeFamily::L3DEX2, {"L3DEX2.fifo 2.05", "L3DEX2.fifo 2.08"}},
};

// The search is case-sensitive, which is why describe() looks for both "Rej" and "ReJ".
bool contains(const std::string& s, const char* mark) {
    return s.find(mark) != std::string::npos;
}

GBIDescription describe(const char* name, UCodeFamily family) {
    GBIDescription d;
    d.name = name;
    d.family = family;
    // The marks are independent of each other: "F3DLX2.fifo 2.08.Rej" sets flagLX and flagRej, and
    // "F3DLX.NoN 1.21" sets flagLX and flagNoN.
    d.flagLX = (contains(d.name, "LX") || contains(d.name, "LP")) ? 1 : 0;
    d.flagNoN = contains(d.name, "NoN") ? 1 : 0;
    d.flagRej = (contains(d.name, "Rej") || contains(d.name, "ReJ")) ? 1 : 0;
    // Whole names are compared here because a search for "H" would also match "2.0H, 02-12-97
    // (S2D)" and "F3DZEX2.NoN.fifo 2.06H", which keep 0.
    d.flagH = (d.name == "F3DEX2.fifo 2.04H" || d.name == "F3DEX2.NoN.fifo 2.08H") ? 1 : 0;
    d.pointLighting = (d.name == "F3DEX2.fifo 2.08 (POSLIGHT)" || d.name == "F3DZEX2.NoN.fifo 2.08I" ||
                       d.name == "F3DZEX2.NoN.fifo 2.08J")
                          ? 1
                          : 0;
    return d;
}

} // namespace

// The results of addRow() are not looked at, so a row whose name is missing from the lists above
// would be left out without a message.
GBIDatabase GBIDatabase::builtIn() {
    GBIDatabase db;
    for (const FamilyNames& f : knownMicrocodes) {
        for (const char* name : f.names) {
            db.addDescription(describe(name, f.family));
        }
    }
    using T = Table;
    // One microcode may have several rows per table: this one is found under two text lengths and
    // two data lengths.
    db.addRow(T::Text, 0x1000, 0x748B4244A299527Eull, {"F3DLX2.xbus 2.08.Rej"});
    db.addRow(T::Text, 0x1198, 0xD5E0AABE069BA75Cull, {"F3DLX2.xbus 2.08.Rej"});
    db.addRow(T::Data, 0x420, 0xE49057B911FDCAFAull, {"F3DLX2.xbus 2.08.Rej"});
    db.addRow(T::Data, 0x410, 0x2869DC3116DEA560ull, {"F3DLX2.xbus 2.08.Rej"});
    db.addRow(T::Text, 0x1390, 0xCF55FAE288BFE48Dull, {"F3DEX2.fifo 2.08"});
    db.addRow(T::Data, 0x420, 0x3D4CAB9C82AD3772ull, {"F3DEX2.fifo 2.08"});
    db.addRow(T::Text, 0x1630, 0x4588323F6F7E7720ull, {"F3DEX2.fifo 2.08 (POSLIGHT)"});
    // A row may name several microcodes. This text segment fits three of them, so a match on it
    // alone leaves three candidates.
    db.addRow(
        T::Text, 0x1400, 0x34EAA6E921BCF1B2ull,
        {"2.0D, 04-01-96 (F3D SDK 2.0F)", "2.0G, 09-30-96 (F3D SDK Unknown)", "2.0H, 02-12-97 (F3D SDK Unknown)"});
    db.addRow(T::Text, 0x1408, 0x9C0926F5E466BE70ull, {"2.0D, 04-01-96 (F3D SDK 2.0E)"});
    db.addRow(T::Data, 0x800, 0xEEB10D73400213B3ull, {"2.0D, 04-01-96 (F3D SDK 2.0E)"});
    db.addRow(T::Text, 0x18C0, 0x9300F34F3B438634ull, {"S2DEX2.fifo 2.08"});
    db.addRow(T::Data, 0x390, 0x50EF0DFBD3A8CD0Full, {"S2DEX2.fifo 2.08"});
    // The rows above are not in order of length, for example 0x1630 comes before 0x1400, so the
    // sort has to follow the last of them.
    db.sortRows();
    return db;
}

// The members start out empty and the assignment fills them, which keeps the pointer remapping in
// one place.
GBIDatabase::GBIDatabase(const GBIDatabase& other) {
    *this = other;
}

GBIDatabase& GBIDatabase::operator=(const GBIDatabase& other) {
    if (this == &other) {
        return *this;
    }
    // This must come before the remapping, because findDescription() searches this database's own
    // list.
    descriptions = other.descriptions;
    // Rows point at descriptions; point the copies at this database's own.
    const auto remap = [&](const std::vector<GBIHashEntry>& rows) {
        // The copied rows still point into the other database at first; the name is read through
        // that old pointer, then the pointer is replaced. Since all descriptions were copied just
        // before, the names of rows made by addRow() are found.
        std::vector<GBIHashEntry> out = rows;
        for (GBIHashEntry& row : out) {
            for (const GBIDescription*& d : row.descriptions) {
                d = findDescription(d->name);
            }
        }
        return out;
    };
    textHashTable = remap(other.textHashTable);
    dataHashTable = remap(other.dataHashTable);
    return *this;
}

const GBIDescription* GBIDatabase::addDescription(GBIDescription description) {
    for (GBIDescription& d : descriptions) {
        if (d.name == description.name) {
            // Overwriting in place keeps the element's address, so rows that already point at this
            // name see the new description.
            d = std::move(description);
            return &d;
        }
    }
    // Rows keep pointers to earlier elements, so the container must leave them where they are when
    // it grows.
    descriptions.push_back(std::move(description));
    return &descriptions.back();
}

// The name must match exactly. The result points into this database and is null for an unknown
// name.
const GBIDescription* GBIDatabase::findDescription(const std::string& name) const {
    for (const GBIDescription& d : descriptions) {
        if (d.name == name) {
            return &d;
        }
    }
    return nullptr;
}

// The row is stored only after all its names are resolved, so a false result leaves both tables
// unchanged. It is appended at the end, and sortRows() has to run again to restore the order by
// length.
bool GBIDatabase::addRow(Table table, uint32_t length, uint64_t hash, const std::vector<std::string>& names) {
    GBIHashEntry row;
    row.length = length;
    row.hash = hash;
    for (const std::string& name : names) {
        const GBIDescription* d = findDescription(name);
        if (d == nullptr) {
            return false;
        }
        row.descriptions.push_back(d);
    }
    (table == Table::Text ? textHashTable : dataHashTable).push_back(std::move(row));
    return true;
}

void GBIDatabase::sortRows() {
    // The sort is stable, so rows of equal length keep the order in which they were added: of the
    // two data rows of length 0x420, the one for "F3DLX2.xbus 2.08.Rej" stays first.
    const auto byLength = [](const GBIHashEntry& a, const GBIHashEntry& b) { return a.length < b.length; };
    std::stable_sort(textHashTable.begin(), textHashTable.end(), byLength);
    std::stable_sort(dataHashTable.begin(), dataHashTable.end(), byLength);
}

} // namespace Prism
