// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/charcatalogue.h"

namespace kazoemi {
namespace {

// One row per entry worth pinning down; a jis of 0 or an empty label leaves that field unchecked.
struct EntryCase {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold
    // nothing but letters, digits and underscores, or the test framework refuses the suite.
    const char* name;
    std::uint32_t code;
    // Compared as a whole value and not bit by bit, so a class too many fails a row just as a
    // missing one does. The kana pairs differ from the single kana by one added bit: 0x40801
    // against 0x801.
    CharClass classes;
    std::uint16_t jis;
    std::string label;
};

// All rows share one catalogue, built once for the suite, because a catalogue holds over fifteen
// thousand entries and a row looks at one of them. The rows must leave it unchanged: each also
// expects a count of 0.
class CatalogueEntryTest : public ::testing::TestWithParam<EntryCase> {
protected:
    static void SetUpTestSuite() { s_catalogue = std::make_unique<CharCatalogue>(); }
    // Frees the catalogue when the last row is done instead of at program exit.
    static void TearDownTestSuite() { s_catalogue.reset(); }
    static std::unique_ptr<CharCatalogue> s_catalogue;
};
std::unique_ptr<CharCatalogue> CatalogueEntryTest::s_catalogue;

TEST_P(CatalogueEntryTest, HasClassesJisAndLabel)
{
    const EntryCase& c = GetParam();
    const CharEntry* entry = s_catalogue->EntryOf(c.code);
    // Stops the row here on a missing entry, since the checks below read through the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->code, c.code);
    EXPECT_EQ(entry->classes, c.classes);
    if (c.jis != 0) {
        EXPECT_EQ(entry->jis, c.jis);
    }
    if (!c.label.empty()) {
        EXPECT_EQ(std::string(entry->label()), c.label);
    }
    EXPECT_EQ(entry->count, 0);
}

// Most rows sit on the first or last code of a range, or just past it. Codes 224 to 249 are
// one-byte numbers that stand for a kana with its mark, so their labels hold two bytes: 225 shows
// B6 DE, and CA appears twice, with DE as 240 and with DF as 245.
INSTANTIATE_TEST_SUITE_P(
    Groups, CatalogueEntryTest,
    ::testing::Values(
        EntryCase{"Tab", 9, 0x181, 9, "TAB"},
        EntryCase{"Space", 32, 0x201, 32, "SPC"},
        EntryCase{"Bang", 33, 0x2001, 33, "!"},
        EntryCase{"Digit0", 48, 0x41, 48, "0"},
        EntryCase{"UpperA", 65, 0x11, 65, "A"},
        EntryCase{"Backquote", 96, 0x2001, 96, "`"},
        EntryCase{"LowerZ", 122, 0x21, 122, "z"},
        EntryCase{"Tilde", 126, 0x2001, 126, "~"},
        EntryCase{"KanaPeriod", 161, 0x801, 161, "\xA1"},
        EntryCase{"VoicedMarkAlone", 222, 0x801, 222, "\xDE"},
        EntryCase{"SemiVoicedMarkAlone", 223, 0x801, 223, "\xDF"},
        EntryCase{"VoicedU", 224, 0x40801, 224, "\xB3\xDE"},
        EntryCase{"VoicedKa", 225, 0x40801, 225, "\xB6\xDE"},
        EntryCase{"VoicedTo", 239, 0x40801, 239, "\xC4\xDE"},
        EntryCase{"VoicedHa", 240, 0x40801, 240, "\xCA\xDE"},
        EntryCase{"VoicedHo", 244, 0x40801, 244, "\xCE\xDE"},
        EntryCase{"SemiVoicedPa", 245, 0x40801, 245, "\xCA\xDF"},
        EntryCase{"SemiVoicedPo", 249, 0x40801, 249, "\xCE\xDF"},
        EntryCase{"IdeographicSpace", 0x8140, 0x1002, 0x2121, "WSP"},
        EntryCase{"FirstSymbol", 0x8141, 0x2002, 0x2122, "\x81\x41"},
        EntryCase{"TrailByte7F", 0x817F, 0x2002, 0x2160, "\x81\x7F"},
        EntryCase{"PastSymbolRow", 0x81FD, 0x2, 0x227F, ""},
        EntryCase{"TrailBelow40", 0x8200, 0x2, 0x2402, ""},
        EntryCase{"UnassignedRow3", 0x8240, 0x2, 0, ""},
        EntryCase{"FullDigit0", 0x824F, 0x42, 0x2330, ""},
        EntryCase{"PastFullDigits", 0x8259, 0x2, 0, ""},
        EntryCase{"FullUpperA", 0x8260, 0x12, 0, ""},
        EntryCase{"FullLowerA", 0x8281, 0x22, 0, ""},
        EntryCase{"HiraganaA", 0x82A0, 0x402, 0x2422, ""},
        EntryCase{"KatakanaSmallA", 0x8340, 0x802, 0, ""},
        EntryCase{"GreekOmega", 0x83B6, 0x4002, 0, ""},
        EntryCase{"CyrillicA", 0x8440, 0x8002, 0, ""},
        EntryCase{"LineDrawing", 0x849F, 0x10002, 0, ""},
        EntryCase{"SpecialRow", 0x8740, 0x10002, 0, ""},
        EntryCase{"BeforeKanji1", 0x889E, 0x2, 0, ""},
        EntryCase{"FirstKanji1", 0x889F, 0x6, 0x3021, ""},
        EntryCase{"LastKanji1", 0x9872, 0x6, 0x4F53, ""},
        EntryCase{"AfterKanji1", 0x9873, 0x2, 0, ""},
        EntryCase{"FirstKanji2", 0x989F, 0xA, 0x5021, ""},
        EntryCase{"LastLowBlock", 0x9FFC, 0xA, 0x5E7E, ""},
        EntryCase{"FirstHighBlock", 0xE040, 0xA, 0x5F21, ""},
        EntryCase{"LastKanji2", 0xEEFC, 0xA, 0x7C7E, ""},
        EntryCase{"AfterKanji2", 0xEEFD, 0x2, 0, ""},
        EntryCase{"BeforeGaiji", 0xF03F, 0x2, 0, ""},
        EntryCase{"FirstGaiji", 0xF040, 0x20002, 0x7F21, ""},
        EntryCase{"LastGaiji", 0xFCFC, 0x20002, 0x187E, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SjisToJis, GivesTheWorkedValues)
{
    // 0x817F and 0x8180 both give 0x2160, so the conversion cannot be reversed by code alone. From
    // lead byte 0xF0 the row byte wraps in seven bits: 0xF040 gives 0x7F21, but 0xF09F gives
    // 0x0021. 0x8200 has a trail byte below 0x40, where the closed form of the next test does not
    // apply: it would give 0x22E1, not 0x2402.
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {0x8140, 0x2121}, {0x8141, 0x2122}, {0x817E, 0x215F}, {0x817F, 0x2160}, {0x8180, 0x2160},
        {0x819E, 0x217E}, {0x819F, 0x2221}, {0x81FC, 0x227E}, {0x81FD, 0x227F}, {0x8200, 0x2402},
        {0x824F, 0x2330}, {0x82A0, 0x2422}, {0x889F, 0x3021}, {0x9872, 0x4F53}, {0x989F, 0x5021},
        {0x9FFC, 0x5E7E}, {0xE040, 0x5F21}, {0xEAA4, 0x7426}, {0xEEFC, 0x7C7E}, {0xEF40, 0x7D21},
        {0xF040, 0x7F21}, {0xF09F, 0x0021}, {0xF140, 0x0121}, {0xFCFC, 0x187E},
    };
    for (const auto& [sjis, jis] : cases) {
        EXPECT_EQ(SjisToJis(sjis), jis) << std::hex << sjis;
    }
}

TEST(SjisToJis, MatchesTheClosedFormForEveryAllowedTrailByte)
{
    // 0x9F and 0xE0 stand on the two sides of the gap in the lead bytes. The mask with 0x7F joins
    // them: the upper half of 0x9F is row 0x5E and the lower half of 0xE0 is row 0x5F.
    for (unsigned lead : {0x81u, 0x88u, 0x9Fu, 0xE0u, 0xEFu}) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            unsigned expected = 0;
            // One lead byte covers two JIS rows. Trails up to 0x9E fall in the first, with the
            // offset one larger from 0x80 on, and trails from 0x9F in the second. For 0x889F the
            // row is (0x110 + 0x20) & 0x7F = 0x30 and the cell 0x9F - 0x7E = 0x21, giving 0x3021.
            if (trail <= 0x7F) {
                expected = ((2 * lead + 0x1F) & 0x7F) * 256 + (trail - 0x1F);
            } else if (trail <= 0x9E) {
                expected = ((2 * lead + 0x1F) & 0x7F) * 256 + (trail - 0x20);
            } else {
                expected = ((2 * lead + 0x20) & 0x7F) * 256 + (trail - 0x7E);
            }
            EXPECT_EQ(SjisToJis(static_cast<std::uint16_t>(lead << 8 | trail)), expected)
                << std::hex << lead << ' ' << trail;
        }
    }
}

TEST(CharCatalogue, HasEveryCodeOfEachGroupInAscendingOrder)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    const auto& entries = catalogue->entries();
    ASSERT_EQ(entries.size(), 15411u);
    // Runs on across the groups, so the entries must follow one another without a gap from one
    // group to the next.
    std::size_t index = 0;
    for (const GroupRange& group : kGroups) {
        for (unsigned offset = 0; offset < group.size; ++offset, ++index) {
            EXPECT_EQ(entries[index].code, group.first + offset);
            // Compares addresses: the lookup has to hand out the stored entry itself, or counts
            // added through it would be lost to whoever reads the list.
            EXPECT_EQ(catalogue->EntryOf(group.first + offset), &entries[index]);
        }
    }
    EXPECT_EQ(index, entries.size());
}

TEST(CharCatalogue, HasNoEntryOutsideItsGroups)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    // Mostly the neighbours of the groups' ends: 8 and 10 around the tab, 127 after the tilde, 160
    // and 250 around the kana, 0x813F and 0xFCFD around the two-byte codes. The line feed and
    // carriage return have no entry either.
    for (std::uint32_t code : {0u, 8u, 10u, 13u, 31u, 127u, 128u, 160u, 250u, 255u, 0x8000u,
                               0x813Fu, 0xA000u, 0xE03Fu, 0xFCFDu, 0x10000u}) {
        EXPECT_EQ(catalogue->EntryOf(code), nullptr) << code;
    }
}

TEST(CharCatalogue, ResetClearsEveryCount)
{
    const auto catalogue = std::make_unique<CharCatalogue>();
    // A new catalogue is all zeros already, so without this step a reset that did nothing would
    // pass.
    for (CharEntry& entry : catalogue->entries()) {
        entry.count = 5;
    }
    catalogue->ResetCatalogue();
    for (const CharEntry& entry : catalogue->entries()) {
        ASSERT_EQ(entry.count, 0) << entry.code;
    }
}

}  // namespace
}  // namespace kazoemi
