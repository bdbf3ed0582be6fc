/*
 * Checks the version text cut out of keyword strings, the built-in one included.
 */
#include "driver/version_text.hpp"

#include <gtest/gtest.h>

using namespace quendix;

TEST(VersionText, FromFirstDigitToLastInStoredOrder) {
    struct row {
        const char* keyword;
        const char* version;
    };
    // Only the outer digits bound the result: "2.0beta3 x" keeps "beta", drops " x".
    const row cases[] = {
        {"$Revision:   1.1  $", "1.1"},
        {"$Revision: 12.345 $", "12.345"},
        {"$Revision: 2.0beta3 x $", "2.0beta3"},
        {"7", "7"},
        {"$Revision$", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(derive_version_text(c.keyword), c.version) << c.keyword;
    // Changing the number in revision_keyword means changing this one too.
    EXPECT_EQ(derive_version_text(revision_keyword), "1.1");
}
