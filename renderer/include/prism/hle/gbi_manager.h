// Microcode identification: the database of known microcodes (text and data segment hashes),
// the twelve per-family GBI records with their handler tables, and the diagnostics printed for
// a microcode the database does not know. The database is a value the caller may replace, so
// microcodes found in a ROM can be added as rows.
#pragma once

#include "prism/hle/gbi.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Prism {

// The known microcodes and the rows that identify them.
class GBIDatabase {
public:
    enum class Table { Text, Data };

    // Every microcode description, with the rows whose hashes are known.
    static GBIDatabase builtIn();
    // No descriptions and no rows.
    GBIDatabase() = default;
    GBIDatabase(const GBIDatabase& other);
    GBIDatabase& operator=(const GBIDatabase& other);

    // Adds a description (or replaces the one of that name); returns it. Stable for the life of
    // the database.
    const GBIDescription* addDescription(GBIDescription description);
    const GBIDescription* findDescription(const std::string& name) const;
    // Adds a row listing the named descriptions; false (nothing added) when a name is unknown.
    bool addRow(Table table, uint32_t length, uint64_t hash, const std::vector<std::string>& names);
    // Sorts both tables by length; done by the manager when it takes the database.
    void sortRows();

    const std::vector<GBIHashEntry>& textRows() const { return textHashTable; }
    const std::vector<GBIHashEntry>& dataRows() const { return dataHashTable; }

private:
    std::deque<GBIDescription> descriptions;
    std::vector<GBIHashEntry> textHashTable;
    std::vector<GBIHashEntry> dataHashTable;
};

class GBIManager {
public:
    explicit GBIManager(GBIDatabase database = GBIDatabase::builtIn());
    GBIManager(const GBIManager&) = delete;
    GBIManager& operator=(const GBIManager&) = delete;

    // Replaces the database; records already set up keep their tables.
    void setDatabase(GBIDatabase database);
    const GBIDatabase& getDatabase() const { return database; }

    // The record of raw RDP lists (family 1), set up on first use.
    GBI* getGBIForRDP();
    // The record of the family of the microcode at (text, data) in RDRAM, or null when the
    // database does not know it (the reason and the segments' hashes are printed to standard
    // error, once per unknown microcode). Segments that leave
    // RDRAM hash only up to its end and match no longer row.
    GBI* getGBIForUCode(const uint8_t* rdram, uint32_t rdramSize, uint32_t textAddress, uint32_t dataAddress);
    GBIFunction getExtendedFunction() const;
    // Prints the name and sizes found in an unknown microcode's data segment.
    void printDetectedUCode(const uint8_t* rdram, uint32_t rdramSize, uint32_t dataAddress) const;

    GBI& record(UCodeFamily family) { return records[static_cast<uint32_t>(family)]; }
    // Number of database lookups run (tests use it to tell a cached selection).
    uint64_t lookupCount() const { return lookups; }

private:
    GBI records[static_cast<uint32_t>(UCodeFamily::Count)];
    GBIDatabase database;
    uint64_t lookups = 0;
    std::set<std::pair<uint64_t, uint64_t>> reportedUnknown; // (text, data) hashes already reported

    void setupFamily(GBI& gbi, UCodeFamily family);
};

} // namespace Prism
