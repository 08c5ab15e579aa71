// The zip reader on archives made by the test writer: raw names, lookups, methods, limits and
// damaged archives.
#include "archive/zip_reader.h"

#include "archive_testing/zip_writer.h"

#include <gtest/gtest.h>

namespace archive {
namespace {

using archive_testing::to_bytes;
using archive_testing::ZipWriter;
using archive_testing::ZipWriterEntry;

// Builds small archives with the test writer, opens them from memory and checks names, lookups,
// unpacking, limits, damage and moves through the public interface. Each image is kept in a local
// variable declared before the readers that use it, because a reader opened from memory does not
// copy the bytes. Entry indexes in the checks follow the order of the add() calls.
std::string text_of(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

TEST(ZipReader, RawNamesAndBothLookups) {
    const auto image = ZipWriter()
                           .add("Textures/A.png", "first")
                           .add("textures/a.png", "second")
                           .add("\xff\xfe raw", "raw bytes")
                           .add("\xc3\x84.bin", "umlaut")
                           .bytes();
    ZipReader zip;
    ASSERT_EQ(ZipReader::open_memory(image, zip), ZipOpenStatus::Ok);
    ASSERT_EQ(zip.entry_count(), 4u);
    EXPECT_EQ(zip.entry(2).name, "\xff\xfe raw");
    // The exact lookup skips entry 0, which differs only in case.
    EXPECT_EQ(zip.find("textures/a.png"), 1u);
    EXPECT_EQ(zip.find("TEXTURES/A.PNG"), std::nullopt);
    EXPECT_EQ(zip.find_ascii_nocase("TEXTURES/A.PNG"), 0u); // the first of the two
    EXPECT_EQ(zip.find_ascii_nocase("\xff\xfe RAW"), 2u);
    // The stored name has the bytes c3 84 and the query c3 a4, the upper and lower case of one
    // letter in UTF-8. Neither byte lies in A to Z, so they stay different.
    EXPECT_EQ(zip.find_ascii_nocase("\xc3\xa4.bin"), std::nullopt); // only ASCII letters fold
    EXPECT_EQ(zip.find("Textures/A.pn"), std::nullopt);
}

TEST(ZipReader, ExtractsEveryMethodWholeAndStreamed) {
    // Larger than the reader's 64 KiB chunk, so that unpacking takes several rounds: 300000 bytes
    // need at least five reads.
    std::string big(300000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 7) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    const auto image =
        ZipWriter().add("stored", "plain").add("deflated", big, 8).add("zstd", big, 93).add("empty", "").bytes();
    ZipReader zip;
    ASSERT_EQ(ZipReader::open_memory(image, zip), ZipOpenStatus::Ok);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(zip.extract(0, out, 1 << 20), ZipReadStatus::Ok);
    EXPECT_EQ(text_of(out), "plain");
    ASSERT_EQ(zip.extract(1, out, 1 << 20), ZipReadStatus::Ok);
    EXPECT_EQ(text_of(out), big);
    ASSERT_EQ(zip.extract(2, out, 1 << 20), ZipReadStatus::Ok);
    EXPECT_EQ(text_of(out), big);
    EXPECT_EQ(zip.entry(2).method, kZipMethodZstd);
    // The leftover byte shows that a successful extraction of an empty entry replaces the old
    // content. A limit of 0 is enough, since the end is reached before any byte is counted.
    out = {1};
    ASSERT_EQ(zip.extract(3, out, 0), ZipReadStatus::Ok);
    EXPECT_TRUE(out.empty());

    std::string streamed;
    int pieces = 0;
    ASSERT_EQ(zip.extract_streamed(
                  1,
                  [&](std::span<const std::uint8_t> p) {
                      streamed.append(p.begin(), p.end());
                      ++pieces;
                      return true;
                  },
                  1 << 20),
              ZipReadStatus::Ok);
    EXPECT_EQ(streamed, big);
    EXPECT_GT(pieces, 1);
    // A sink that refuses the first piece stops the extraction.
    EXPECT_EQ(zip.extract_streamed(
                  1, [](auto) { return false; }, 1 << 20),
              ZipReadStatus::ReadFailed);

    std::vector<std::uint8_t> packed;
    ASSERT_EQ(zip.read_compressed(2, packed, 1 << 20), ZipReadStatus::Ok);
    EXPECT_EQ(packed.size(), zip.entry(2).compressed_size);
    EXPECT_EQ(zip.extract(9, out, 100), ZipReadStatus::NotFound);
}

TEST(ZipReader, LimitsAndLyingHeaders) {
    // The 7 is a marker that shows whether a failed extraction wrote to the vector.
    std::vector<std::uint8_t> out{7};
    const std::string data(1000, 'q');
    const auto image = ZipWriter()
                           .add("big", data, 8)
                           .add(ZipWriterEntry{"badcrc", to_bytes("hello"), 0, 0x12345678u, std::nullopt})
                           .add(ZipWriterEntry{"badsize", to_bytes(data), 8, std::nullopt, 10u})
                           .add(ZipWriterEntry{"hugesize", to_bytes("hi"), 8, std::nullopt, 0xFFFFFFF0u})
                           .bytes();
    ZipReader zip;
    ASSERT_EQ(ZipReader::open_memory(image, zip), ZipOpenStatus::Ok);
    // One byte below the unpacked size of 1000. The compressed data is far smaller, so this also
    // shows that the limit counts unpacked bytes.
    EXPECT_EQ(zip.extract(0, out, 999), ZipReadStatus::TooLarge);
    EXPECT_EQ(out, std::vector<std::uint8_t>{7}); // untouched on failure
    EXPECT_EQ(zip.extract(0, out, 1000), ZipReadStatus::Ok);
    // The limit of 100 is well above the five bytes of "hello", which leaves the wrong CRC as the
    // cause.
    EXPECT_EQ(zip.extract(1, out, 100), ZipReadStatus::ReadFailed);
    // The header records 10 bytes while the data unpacks to 1000. Only the refusal matters here,
    // not which status reports it.
    EXPECT_NE(zip.extract(2, out, 1 << 20), ZipReadStatus::Ok);
    // A declared size of 4 GiB neither sizes a buffer nor passes as the real size.
    EXPECT_NE(zip.extract(3, out, 1 << 20), ZipReadStatus::Ok);
}

TEST(ZipReader, DamagedArchivesAreRefused) {
    const auto image = ZipWriter().add("a", "alpha").add("b", "beta", 8).bytes();
    ZipReader zip;
    EXPECT_EQ(ZipReader::open_memory({}, zip), ZipOpenStatus::InvalidZip);
    const auto text = to_bytes("this is not a zip archive at all, just some text");
    EXPECT_EQ(ZipReader::open_memory(text, zip), ZipOpenStatus::InvalidZip);
    // The end record takes 22 bytes: the first cut removes its last byte, the second removes it
    // all plus 8 bytes of the central directory, and the third ends inside the first local header.
    for (std::size_t cut : {image.size() - 1, image.size() - 30, std::size_t{10}}) {
        std::vector<std::uint8_t> truncated(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        ZipReader z;
        EXPECT_EQ(ZipReader::open_memory(truncated, z), ZipOpenStatus::InvalidZip) << cut;
    }
    // A damaged deflate stream opens but does not extract.
    auto broken = image;
    // Entry "a" takes 30 header bytes, 1 name byte and 5 data bytes; "b" adds 30 and 1, so its
    // data starts at 67 and byte 69 is flipped. The headers and directory stay intact, which is
    // why the archive still opens.
    broken[30 + 1 + 5 + 30 + 1 + 2] ^= 0xFF; // inside the data of "b"
    ZipReader z;
    ASSERT_EQ(ZipReader::open_memory(broken, z), ZipOpenStatus::Ok);
    std::vector<std::uint8_t> out;
    EXPECT_NE(z.extract(1, out, 1 << 20), ZipReadStatus::Ok);
    // Damage in one entry does not affect another.
    EXPECT_EQ(z.extract(0, out, 1 << 20), ZipReadStatus::Ok);
}

TEST(ZipReader, MovesTheArchive) {
    const auto image = ZipWriter().add("a", "alpha").bytes();
    ZipReader first;
    ASSERT_EQ(ZipReader::open_memory(image, first), ZipOpenStatus::Ok);
    // The moved-from reader must report itself closed and empty, while the new one reads from the
    // same archive.
    ZipReader second = std::move(first);
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(first.entry_count(), 0u);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(second.extract(0, out, 100), ZipReadStatus::Ok);
    // Assigning to the emptied reader covers the other move path and shows that it can be used
    // again.
    first = std::move(second);
    EXPECT_EQ(first.extract(0, out, 100), ZipReadStatus::Ok);
}

} // namespace
} // namespace archive
