// The BPS applier on patches made by the test encoder.
#include "quorix/mods/bps.h"

#include "bps_encoder.h"

#include <gtest/gtest.h>

namespace quorix::mods {
namespace {

using testing::BpsBuilder;
using Bytes = std::vector<std::uint8_t>;

// An empty vector may hand over a null pointer with size 0, as the call with an empty source below
// does. The default cap is the applier's own constant, and a test that checks the cap passes a
// smaller one.
BpsResult apply(const Bytes& source, const Bytes& patch, Bytes& out, std::size_t max = kMaxBpsOutputBytes) {
    return apply_bps_patch(source.data(), source.size(), patch.data(), patch.size(), out, max);
}

// Eight different bytes, so a copy from a wrong offset shows up as a wrong letter.
const Bytes kSource{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};

TEST(BpsNumbers, EncodingAndDecodingAgree) {
    // Each byte holds seven bits, lowest first, and the high bit marks the last byte. One is
    // subtracted before each further byte, so no value has two encodings: 128 gives 0x00, then (1
    // - 1) with the high bit, 0x80. 16512 is 128 + 128 * 128, the first value that needs three
    // bytes.
    const std::vector<std::pair<std::uint64_t, Bytes>> pairs{
        {0, {0x80}}, {1, {0x81}}, {127, {0xFF}}, {128, {0x00, 0x80}}, {16512, {0x00, 0x00, 0x80}}};
    for (const auto& [value, encoded] : pairs) {
        Bytes bytes;
        testing::bps_number(bytes, value);
        EXPECT_EQ(bytes, encoded) << value;
        // The applier reads the same number as the source size.
        const Bytes source(static_cast<std::size_t>(value), 0x5A);
        const Bytes patch = BpsBuilder(value, 0).finish(source, {});
        // Starts non-empty, so the check for an empty result proves that a success replaces the
        // old content.
        Bytes out{1};
        EXPECT_EQ(apply(source, patch, out), BpsResult::Success) << value;
        EXPECT_TRUE(out.empty());
        // One byte more than the size in the patch. It matches only if the number was decoded
        // wrongly, and the size is compared before any checksum is reported.
        const Bytes shorter(static_cast<std::size_t>(value) + 1, 0);
        EXPECT_EQ(apply(shorter, patch, out), BpsResult::SourceSizeMismatch) << value;
    }
}

TEST(BpsApply, AllFourActions) {
    const Bytes target{'a', 'b', 'X', 'Y', 'f', 'g', 'c', 'd', 'X', 'Y', 'f'};
    // Source copies move a source offset that is kept between actions: 0 + 5 = 5 reads "fg" and
    // leaves it at 7, then 7 - 5 = 2 reads "cd". Source reads take the bytes at the current output
    // offset instead, and target copies keep an offset of their own.
    const Bytes patch = BpsBuilder(8, target.size(), "meta")
                            .source_read(2) // ab
                            .target_read({'X', 'Y'})
                            .source_copy(5, 2)  // fg
                            .source_copy(-5, 2) // cd (offset 7 -> 2)
                            .target_copy(2, 3)  // XYf from output offset 2
                            .finish(kSource, target);
    Bytes out;
    ASSERT_EQ(apply(kSource, patch, out), BpsResult::Success);
    EXPECT_EQ(out, target);
}

TEST(BpsApply, OverlappingTargetCopyRepeatsAPattern) {
    const Bytes target{'A', 'A', 'A', 'A', 'A'};
    Bytes out;
    // Only one byte has been written when four are copied from offset 0, so the copy must go
    // forward byte by byte and read what it has just written. A block copy such as memcpy would be
    // undefined on this overlap.
    EXPECT_EQ(apply({}, BpsBuilder(0, 5).target_read({'A'}).target_copy(0, 4).finish({}, target), out),
              BpsResult::Success);
    EXPECT_EQ(out, target);
    const Bytes abab{'a', 'b', 'a', 'b', 'a', 'b', 'a'};
    // The same with a period of two: after "ab", five bytes from offset 0 give "ababa".
    EXPECT_EQ(apply(kSource, BpsBuilder(8, 7).source_read(2).target_copy(0, 5).finish(kSource, abab), out),
              BpsResult::Success);
    EXPECT_EQ(out, abab);
}

TEST(BpsApply, MalformedPatchesAndTheirResults) {
    const Bytes ab{'a', 'b'};
    struct Case {
        const char* what;
        Bytes patch;
        BpsResult result;
    };
    const Bytes good = BpsBuilder(8, 2).source_read(2).finish(kSource, ab);
    Bytes one_more = good;
    // The footer is three 4-byte checksums, 12 bytes. A 0x00 in front of it starts a number whose
    // end is not found before the footer. The patch checksum is stale as well, yet the structural
    // fault is the result expected.
    one_more.insert(one_more.end() - 12, 0x00);
    // The last action's data takes one byte of the footer.
    const Bytes one_less = BpsBuilder(8, 2).raw({0x85, 'a'}).finish(kSource, ab);
    // In the raw actions the low two bits are the kind and the rest is the length minus 1: 0x85
    // holds 5, a target read (1) of 2 bytes, and 0xFD holds 125, a target read of 32 bytes, more
    // than the footer has. "huge action" copies from offset 0 of an empty output, as "target copy
    // of nothing" does, but expects OutputTooLarge: the cap is checked before the offset.
    const std::vector<Case> cases{
        {"magic only", {'B', 'P', 'S', '1'}, BpsResult::InvalidPatch},
        {"empty", {}, BpsResult::InvalidPatch},
        {"wrong magic", {'U', 'P', 'S', '1', 0x88, 0x80, 0x80}, BpsResult::InvalidPatch},
        {"header runs out", {'B', 'P', 'S', '1', 0x88, 0x00}, BpsResult::InvalidPatch},
        {"metadata past the end", BpsBuilder(8, 2).raw({}).bytes, BpsResult::InvalidPatch},
        {"no footer", BpsBuilder(8, 2).source_read(2).bytes, BpsResult::InvalidPatch},
        {"one byte more", one_more, BpsResult::InvalidPatch},
        {"one byte less", one_less, BpsResult::InvalidPatch},
        {"source read past the source", BpsBuilder(8, 9).source_read(9).finish(kSource, {}), BpsResult::InvalidPatch},
        {"source copy below 0", BpsBuilder(8, 2).source_copy(-1, 1).finish(kSource, {}), BpsResult::InvalidPatch},
        {"source copy past the end", BpsBuilder(8, 2).source_copy(7, 2).finish(kSource, {}), BpsResult::InvalidPatch},
        {"target copy of nothing", BpsBuilder(8, 2).target_copy(0, 1).finish(kSource, {}), BpsResult::InvalidPatch},
        {"target copy ahead", BpsBuilder(8, 2).source_read(1).target_copy(1, 1).finish(kSource, {}),
         BpsResult::InvalidPatch},
        {"target read into the footer", BpsBuilder(8, 2).raw({0x85}).finish(kSource, ab), BpsResult::InvalidPatch},
        {"target read past the end", BpsBuilder(8, 2).raw({0xFD}).finish(kSource, ab), BpsResult::InvalidPatch},
        {"wrong size beats broken actions", BpsBuilder(9, 2).source_read(2).finish(kSource, ab),
         BpsResult::SourceSizeMismatch},
        {"huge target size", BpsBuilder(8, 1ull << 40).source_read(2).finish(kSource, ab), BpsResult::OutputTooLarge},
        {"huge action", BpsBuilder(8, 2).target_copy(0, 1ull << 40).finish(kSource, ab), BpsResult::OutputTooLarge},
    };
    for (const Case& c : cases) {
        Bytes out{9};
        EXPECT_EQ(apply(kSource, c.patch, out), c.result) << c.what;
        EXPECT_EQ(out, Bytes{9}) << c.what; // untouched on failure
    }
}

TEST(BpsApply, ChecksumsAreVerified) {
    const Bytes ab{'a', 'b'};
    // 1, 2 and 4 are single bits and 7 is all three together, one bit for each checksum in the
    // footer.
    for (int wrong : {1, 2, 4, 7}) {
        Bytes out;
        EXPECT_EQ(apply(kSource, BpsBuilder(8, 2).source_read(2).finish(kSource, ab, wrong), out),
                  BpsResult::ChecksumMismatch)
            << wrong;
    }
    Bytes other = kSource;
    other[7] = 'z'; // same size, other content
    Bytes out;
    // The action reads just the first two bytes, so the output would still be "ab". The source
    // checksum is what tells the two sources apart.
    EXPECT_EQ(apply(other, BpsBuilder(8, 2).source_read(2).finish(kSource, ab), out), BpsResult::ChecksumMismatch);
}

TEST(BpsApply, TargetSizeIsOnlyAHintAndTheOutputIsCapped) {
    Bytes out;
    const Bytes ab{'a', 'b'};
    EXPECT_EQ(apply(kSource, BpsBuilder(8, 100).source_read(2).finish(kSource, ab), out), BpsResult::Success);
    EXPECT_EQ(out, ab);
    // The header's size of 2 is within the cap of 3, but the two reads make 4 bytes. The cap
    // therefore has to hold for the bytes really written, not just for the declared size.
    EXPECT_EQ(apply(kSource, BpsBuilder(8, 2).source_read(2).source_read(2).finish(kSource, {}), out, 3),
              BpsResult::OutputTooLarge);
    EXPECT_STREQ(bps_result_text(BpsResult::Success), "Success");
    EXPECT_STREQ(bps_result_text(BpsResult::ChecksumMismatch), "Invalid ROM patch: a checksum does not match");
}

} // namespace
} // namespace quorix::mods
