// Builds the asset files of a synthetic ROM: files placed one after the other from the asset
// base, stored or LZSS-packed, and the 13091-word file table at its ROM offset.
#pragma once

#include "quorix_testing/rom_builder.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_testing {

class AssetTableBuilder {
public:
    // Adds the next file number, stored as is; returns the number (1 for the first file).
    std::uint32_t add_stored(const std::vector<std::uint8_t>& bytes);
    // Packs `data` and adds it as the next packed file.
    std::uint32_t add_packed(const std::vector<std::uint8_t>& data);
    // Adds a packed file exactly as given (size header and token stream).
    std::uint32_t add_packed_file(const std::vector<std::uint8_t>& file);

    // Replaces file `number` (already added) by these stored bytes; the files after it move along.
    void replace_stored(std::uint32_t number, const std::vector<std::uint8_t>& bytes);

    // Sets table word `index` (0..13090) to `word`, in place of what the files give it.
    AssetTableBuilder& set_word(std::uint32_t index, std::uint32_t word);

    // Position (relative to the asset base) at which file `number` starts.
    std::uint32_t position(std::uint32_t number) const { return files_.at(number - 1).position; }
    // The table word of `index` as write() stores it.
    std::uint32_t word(std::uint32_t index) const;

    // Writes the files from the asset base and the table at its ROM offset. Words after the last
    // file added hold the end of the last file, so those files are empty and stored.
    void write(quorix_testing::RomBuilder& rom) const;

    // The smallest ROM that holds the table.
    static std::size_t rom_size();

private:
    struct File {
        std::uint32_t position;
        bool packed;
        std::vector<std::uint8_t> bytes;
    };
    std::uint32_t add(std::vector<std::uint8_t> bytes, bool packed);
    std::vector<File> files_;
    std::uint32_t end_ = 0;
    std::map<std::uint32_t, std::uint32_t> overrides_;
};

} // namespace tvn2_testing
