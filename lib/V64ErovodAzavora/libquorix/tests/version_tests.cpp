/*
 * Checks how versions are parsed, compared and printed. Parsing runs over a table of texts, and
 * each accepted text must also print back unchanged; the other tests build their versions directly
 * and so do not depend on the parser.
 */
#include "quorix/version.h"

#include <gtest/gtest.h>

namespace {

TEST(Version, ParsesTheThreeNumbersAndAnOptionalSuffix) {
    struct Case {
        const char* text;
        bool ok;
        quorix::Version v;
    } cases[] = {
        {"1.2.3", true, {1, 2, 3, ""}},
        {"1.2.3-beta", true, {1, 2, 3, "-beta"}},
        {"1.2.3+x", true, {1, 2, 3, "+x"}},
        {"0.0.65535", true, {0, 0, 65535, ""}},
        {"1.2.3x", false, {}},
        {"1.2", false, {}},
        {"1..3", false, {}},
        {"1.2.", false, {}},
        {"70000.0.0", false, {}},
        {".1.2", false, {}},
        {"", false, {}},
        {"1.", false, {}},
        {"1.2.-3", false, {}},
        {"a.2.3", false, {}},
    };
    for (const Case& c : cases) {
        // Filled with values no case expects, so a success has to overwrite every field, even with
        // an empty suffix, and a failure has to leave the suffix alone.
        quorix::Version out{9, 9, 9, "keep"};
        EXPECT_EQ(quorix::Version::from_string(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out.major, c.v.major);
            EXPECT_EQ(out.minor, c.v.minor);
            EXPECT_EQ(out.patch, c.v.patch);
            EXPECT_EQ(out.suffix, c.v.suffix);
            EXPECT_EQ(out.to_string(), c.text);
        } else {
            EXPECT_EQ(out.suffix, "keep") << c.text;
        }
    }
}

TEST(Version, ComparesNumbersOnlyNotTheSuffix) {
    // 1.10.0 ranks above 1.9.99 because 10 > 9 as numbers, though text order would reverse them.
    const quorix::Version a{1, 10, 0, ""}, b{1, 9, 99, ""}, c{1, 10, 0, "-rc1"};
    EXPECT_GT(a, b);
    EXPECT_EQ(a, c);
    EXPECT_LT(b, c);
}

TEST(Version, TheUnsetVersionReadsUnknown) {
    // Shown in the overwrite prompt for a texture pack taken from a container.
    EXPECT_EQ(quorix::Version::unset().to_string(), "unknown");
    EXPECT_TRUE(quorix::Version::unset().is_unset());
    // The largest value in all three numbers still prints as digits when a suffix is present.
    EXPECT_EQ((quorix::Version{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, "-x"}).to_string(),
              "4294967295.4294967295.4294967295-x");
    EXPECT_EQ((quorix::Version{0, 0, 0, ""}).to_string(), "0.0.0");
}

} // namespace
