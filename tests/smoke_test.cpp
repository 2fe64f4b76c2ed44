/*
 * Checks that an integer field is padded on the left.
 */
#include <gtest/gtest.h>
#include "fields.h"
// Width 6 less two digits leaves four blanks.
TEST(Smoke, Builds) { std::string s; fld::I(s, 6, 42); EXPECT_EQ(s, "    42"); }
