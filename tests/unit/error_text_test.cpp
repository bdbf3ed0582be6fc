#include "io/error_text.hpp"

#include <gtest/gtest.h>

using namespace quendix;

// A failed call that left no error number, and one the system has no text
// for, read alike on every system.
TEST(ErrorText, UnknownErrorsAlikeOnEverySystem) {
    EXPECT_EQ(error_text(0), "Unknown error");
    EXPECT_EQ(error_text(99999), "Unknown error 99999");
}
