#include "tvn2_cartridge_data/asset_rom.h"

#include "tvn2/assets.h"
#include "tvn2_cartridge_data/lzss.h"

#include <stdexcept>

namespace tvn2_testing {

std::uint32_t AssetTableBuilder::add(std::vector<std::uint8_t> bytes, bool packed) {
    if (files_.size() >= tvn2::asset_file_count) {
        throw std::out_of_range("the asset table holds 13090 files");
    }
    files_.push_back({end_, packed, std::move(bytes)});
    // Files start at even positions: bit 0 of a table word is the packed flag.
    end_ += static_cast<std::uint32_t>((files_.back().bytes.size() + 1) & ~std::size_t{1});
    return static_cast<std::uint32_t>(files_.size());
}

std::uint32_t AssetTableBuilder::add_stored(const std::vector<std::uint8_t>& bytes) {
    return add(bytes, false);
}

std::uint32_t AssetTableBuilder::add_packed(const std::vector<std::uint8_t>& data) {
    return add(lzss_pack(data), true);
}

std::uint32_t AssetTableBuilder::add_packed_file(const std::vector<std::uint8_t>& file) {
    return add(file, true);
}

void AssetTableBuilder::replace_stored(std::uint32_t number, const std::vector<std::uint8_t>& bytes) {
    File& f = files_.at(number - 1);
    f.packed = false;
    f.bytes = bytes;
    end_ = f.position;
    for (std::size_t i = number - 1; i < files_.size(); ++i) {
        files_[i].position = end_;
        end_ += static_cast<std::uint32_t>((files_[i].bytes.size() + 1) & ~std::size_t{1});
    }
}

AssetTableBuilder& AssetTableBuilder::set_word(std::uint32_t index, std::uint32_t word) {
    overrides_[index] = word;
    return *this;
}

std::uint32_t AssetTableBuilder::word(std::uint32_t index) const {
    if (const auto found = overrides_.find(index); found != overrides_.end()) {
        return found->second;
    }
    if (index < files_.size()) {
        return files_[index].position | (files_[index].packed ? tvn2::asset_packed_bit : 0u);
    }
    return end_;
}

void AssetTableBuilder::write(quorix_testing::RomBuilder& rom) const {
    for (const File& f : files_) {
        rom.put_bytes(tvn2::asset_base_rom + f.position, f.bytes);
    }
    std::vector<std::uint32_t> words(tvn2::asset_table_words);
    for (std::uint32_t i = 0; i < words.size(); ++i) {
        words[i] = word(i);
    }
    rom.put_words(tvn2::asset_table_rom, words);
}

std::size_t AssetTableBuilder::rom_size() {
    return std::size_t{tvn2::asset_table_rom} + tvn2::asset_file_table_bytes;
}

} // namespace tvn2_testing
