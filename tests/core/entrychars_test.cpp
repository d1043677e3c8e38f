// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "engine/charcatalogue.h"
#include "engine/entrychars.h"
#include "table/sortrank.h"

namespace kazoemi {
namespace {

// The entries whose label is not the character itself, and one of each other kind.
struct EntryCharCase {
    // Becomes the end of the test's name through the generator below, so it must be unique and
    // hold only letters, digits or underscores.
    const char* name;
    // A single byte or a double-byte code, lead byte high (0x889F is 88 9F); 225 instead stands
    // for a kana with its mark, two code points.
    std::uint32_t code;
    std::u32string points;
    const char* unicode;
};

class EntryCharsTest : public ::testing::TestWithParam<EntryCharCase> {};

TEST_P(EntryCharsTest, GivesTheCharacterNotTheLabel)
{
    // Static, so the cases share one catalogue, which they only look up in.
    static const CharCatalogue catalogue;
    const EntryCharCase& c = GetParam();
    const CharEntry* entry = catalogue.EntryOf(c.code);
    // Stops the case before the dereferences below. The unassigned 0x8240 must pass too: it has an
    // entry, with empty texts.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(EntryCodePoints(*entry), c.points);
    EXPECT_EQ(UnicodeText(*entry), c.unicode);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryCharsTest,
    ::testing::Values(EntryCharCase{"Tab", 9, U"\t", "U+0009"}, EntryCharCase{"Space", 32, U" ", "U+0020"},
                      EntryCharCase{"IdeographicSpace", 0x8140, U"\u3000", "U+3000"},
                      EntryCharCase{"VoicedPair", 225, U"\uFF76\uFF9E", "U+FF76 U+FF9E"},
                      EntryCharCase{"HalfWidthKana", 0xB1, U"\uFF71", "U+FF71"},
                      EntryCharCase{"Kanji", 0x889F, U"\u4E9C", "U+4E9C"},
                      EntryCharCase{"Unassigned", 0x8240, U"", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(EntryChars, AnOutsideEntryIsItsCodePoint)
{
    CharCatalogue catalogue;
    const CharEntry& entry = catalogue.OutsideEntry(U'\U0001F600');
    EXPECT_EQ(EntryCodePoints(entry), U"\U0001F600");
    // Above U+FFFF, so four bytes: 0x1F600 splits into 0, 1F, 18 and 0 under F0, 80, 80, 80.
    EXPECT_EQ(EntryUtf8(entry), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace kazoemi
