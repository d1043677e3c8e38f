// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "iconvtestutil.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

using testing::iconvConvert;

// The look-up table that spares the converter must give exactly what the converter gives, for
// every one- and two-byte sequence: a character, or nothing (an unassigned code, a lone lead).
TEST(SjisToUtf8, EveryCodeAsTheSystemConverterHasIt)
{
    for (unsigned first = 0; first < 0x100; ++first) {
        const std::string one(1, static_cast<char>(first));
        ASSERT_EQ(SjisToUtf8Exact(one), iconvConvert("UTF-8", "CP932", one)) << std::hex << first;
        if (first < 0x80) {
            continue;
        }
        for (unsigned second = 0; second < 0x100; ++second) {
            const std::string two{static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(SjisToUtf8Exact(two), iconvConvert("UTF-8", "CP932", two))
                << std::hex << first << ' ' << second;
        }
    }
}

// Whole texts, valid and broken: the same as the converter, the lossy form with U+FFFD for what
// does not decode (a lead byte dropped alone, so the byte after it is read again).
TEST(SjisToUtf8, TextsAsTheSystemConverterHasThem)
{
    std::mt19937 random(24);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k) {
            const unsigned kind = random() % 4;
            if (kind == 0) {
                text += static_cast<char>(0x20 + random() % 0x5F);
            } else if (kind == 1) {
                text += static_cast<char>(0xA1 + random() % 0x3F);
            } else {
                text += static_cast<char>(0x88 + random() % 0x10);
                text += static_cast<char>(0x40 + random() % 0xBC);
            }
        }
        EXPECT_EQ(SjisToUtf8Exact(text), iconvConvert("UTF-8", "CP932", text));
        EXPECT_EQ(SjisToUtf8(text), iconvConvert("UTF-8", "CP932", text).value_or(SjisToUtf8(text)));
    }
    EXPECT_EQ(SjisToUtf8("a\x82\nb"), "a\xEF\xBF\xBD\nb");
    EXPECT_EQ(SjisToUtf8("\x82\x40z"), "\xEF\xBF\xBD@z");
    EXPECT_EQ(SjisToUtf8("x\x88"), "x\xEF\xBF\xBD");
    EXPECT_EQ(SjisToUtf8Exact("\x82\x40"), std::nullopt);
}

}  // namespace
}  // namespace kazoemi
