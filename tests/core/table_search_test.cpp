// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/charcatalogue.h"
#include "table/charsearch.h"
#include "table/displaylist.h"
#include "table/gridcells.h"
#include "table/samecharacter.h"
#include "table/sortrank.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Tests the two steps of a table search: ParseSearchWord turns a typed word into a target or
// refuses it, and FindSearchRow looks the target up in a display list and gives its row, counted
// from 1, or 0 when nothing matches. The row tests count characters in a CharCatalogue, select
// them with BuildDisplayList, order them with SortDisplayList and then search, so an expected row
// follows from the counts and the sort direction. Characters that CP932 holds at several codes are
// checked both through SameCharacterLabels and through a whole search. The prompts and messages
// are compared byte for byte.
struct WordCase {
    const char* name;
    // Takes any integer, not just the named methods: the cases also pass -1 and 7.
    SearchMethod method;
    std::string word;
    bool accepted;
    // Kept apart from the requested method because the parser may settle on another one: -1 and 7
    // both come back as smJisCode.
    SearchMethod parsedMethod = smCharacter;
    std::string label;       // character method
    std::uint16_t code = 0;  // code methods
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WordCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class ParseWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(ParseWordTest, AcceptsOrRejects)
{
    const WordCase& c = GetParam();
    const std::optional<SearchTarget> target = ParseSearchWord(c.method, c.word);
    // This has to be fatal: if a word that should be rejected were accepted, or the reverse, the
    // comparisons below would run on the wrong expectations or on an empty optional.
    ASSERT_EQ(target.has_value(), c.accepted);
    if (!target) {
        return;
    }
    EXPECT_EQ(target->method, c.parsedMethod);
    // A target is compared only in the field its parsed method uses, the label for a character and
    // the number for a code.
    if (c.parsedMethod == smCharacter) {
        EXPECT_EQ(target->label, c.label);
    } else {
        EXPECT_EQ(target->code, c.code);
    }
}

WordCase Char(const char* name, std::string word, std::string label)
{
    return {name, smCharacter, std::move(word), true, smCharacter, std::move(label)};
}
// Takes the requested and the parsed method separately, so that a case can state the fallback to
// JIS.
WordCase Code(const char* name, SearchMethod method, std::string word, SearchMethod parsed,
              std::uint16_t code)
{
    return {name, method, std::move(word), true, parsed, "", code};
}
// The test returns before it reads the last three values, so they are mere fillers here.
WordCase Reject(const char* name, SearchMethod method, std::string word)
{
    return {name, method, std::move(word), false, smCharacter, "", 0};
}

// The limit is three bytes, not characters: "abc" and a kanji with a letter pass, while "abcd" and
// two kanji, four bytes each, are refused. The names TAB, SPC and WSP fold from any letter case.
// Literals such as "\x93\xFA" "a" are split because a hex escape would otherwise swallow the
// letter after it.
INSTANTIATE_TEST_SUITE_P(
    ByCharacter, ParseWordTest,
    ::testing::Values(
        Char("TabLower", "tab", "TAB"), Char("TabMixed", "Tab", "TAB"),
        Char("TabUpper", "TAB", "TAB"), Char("TabOddCase", "tAb", "TAB"),
        Char("SingleSpace", " ", "SPC"), Char("SpcLower", "spc", "SPC"),
        Char("IdeographicSpace", "\x81\x40", "WSP"), Char("WspLower", "wsp", "WSP"),
        // Everything else is taken as typed: no trimming, no case folding.
        Char("LowerA", "a", "a"), Char("TwoLetters", "ab", "ab"), Char("ThreeBytes", "abc", "abc"),
        Char("TwoSpaces", "  ", "  "), Char("SpaceAfterLetter", "a ", "a "),
        Char("VoicedPair", "\xB6\xDE", "\xB6\xDE"), Char("Kanji", "\x93\xFA", "\x93\xFA"),
        Char("KanjiAndLetter", "\x93\xFA" "a", "\x93\xFA" "a"),
        // A double-byte character whose trail byte is an ASCII letter does not fold into a name.
        Char("TrailByteLetters", "\x83" "ab", "\x83" "ab"),
        Reject("Empty", smCharacter, ""), Reject("FourLetters", smCharacter, "abcd"),
        Reject("TwoKanji", smCharacter, "\x93\xFA\x96\x7B")),
    [](const ::testing::TestParamInfo<WordCase>& p) { return p.param.name; });

// Leading zeros do not count towards the limit of eight digits: "00100000000" still has nine after
// its two zeros and is refused, while fifteen characters ending in 82cc pass. Of an accepted
// number the low 16 bits remain, so 12345 becomes 0x2345. Signs, prefixes, suffixes and spaces are
// all refused.
INSTANTIATE_TEST_SUITE_P(
    ByCode, ParseWordTest,
    ::testing::Values(
        Code("Lower", smSjisCode, "82cc", smSjisCode, 0x82CC),
        Code("Upper", smSjisCode, "82CC", smSjisCode, 0x82CC),
        Code("LeadingZero", smSjisCode, "082CC", smSjisCode, 0x82CC),
        Code("ManyLeadingZeros", smSjisCode, "0000000000082cc", smSjisCode, 0x82CC),
        Code("TwoDigits", smSjisCode, "41", smSjisCode, 0x41),
        Code("Zero", smSjisCode, "0", smSjisCode, 0),
        Code("FiveDigitsKeepLastFour", smSjisCode, "12345", smSjisCode, 0x2345),
        Code("EightF", smSjisCode, "FFFFFFFF", smSjisCode, 0xFFFF),
        Code("Jis", smJisCode, "244e", smJisCode, 0x244E),
        Code("NoSelectionIsJis", -1, "41", smJisCode, 0x41),
        Code("OutOfRangeIsJis", 7, "41", smJisCode, 0x41),
        Reject("Empty", smSjisCode, ""), Reject("EmptyJis", smJisCode, ""),
        Reject("NineDigits", smSjisCode, "123456789"),
        Reject("NineDigitsAfterZeros", smJisCode, "00100000000"),
        Reject("Dollar", smSjisCode, "$41"), Reject("ZeroX", smSjisCode, "0x41"),
        Reject("Minus", smSjisCode, "-41"), Reject("Plus", smSjisCode, "+41"),
        Reject("SpaceBefore", smSjisCode, " 41"), Reject("SpaceAfter", smSjisCode, "41 "),
        Reject("SpaceInside", smJisCode, "4 1"), Reject("NotHex", smJisCode, "4G"),
        Reject("Suffix", smSjisCode, "41h"), Reject("Character", -1, "\x82\xCC")),
    [](const ::testing::TestParamInfo<WordCase>& p) { return p.param.name; });

// A table of seven used characters, sorted by count (distinct counts, so the rows are known), with
// one more counted character hidden by the display conditions.
class FindRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue = std::make_unique<CharCatalogue>();
        // 225 (0xE1) is the one entry that stands for the two-byte pair B6 DE, so the label search
        // and the code search for it must meet on the same row.
        const std::pair<std::uint32_t, int> counted[] = {
            {0x82CC, 70}, {0x93FA, 60}, {65, 50}, {9, 40}, {32, 30}, {0x8140, 20}, {225, 10},
            {0x989F, 5}};
        for (const auto& [code, count] : counted) {
            catalogue->EntryOf(code)->count = count;
        }
        DisplayFilter filter;
        filter.Dai2 = false;  // hides 0x989F
        // The filter decides which entries get a row at all, so the list has to be built before it
        // is sorted. A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(BuildDisplayList(*catalogue, filter, list, grid));
        // 285 is the sum of all eight counts, including the 5 of the hidden character. With these
        // settings the highest count comes first.
        SortDisplayList(list, SortSettings{0, 0, 0}, 285, grid);
    }

    // Gives -1 for a refused word, so that it cannot pass for the 0 of a search without a match.
    // The check inside is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value.
    std::int64_t Find(SearchMethod method, const std::string& word)
    {
        const auto target = ParseSearchWord(method, word);
        EXPECT_TRUE(target.has_value()) << word;
        return target ? FindSearchRow(list, *target) : -1;
    }

    // The list holds pointers to this catalogue's entries, so the catalogue must live as long as
    // the list is searched.
    std::unique_ptr<CharCatalogue> catalogue;
    DisplayList list;
    PlainGridCells grid;
};

TEST_F(FindRowTest, FindsTheRowOfTheCharacterOrItsCodes)
{
    struct Case {
        SearchMethod method;
        std::string word;
        std::int64_t row;
    };
    // 0x82CC is 244E in JIS, so each code reaches row 1 only under its own method. "9" is read as
    // hex and finds the tab, but a typed tab character is not turned into the label TAB and finds
    // nothing. FFFFFFFF is accepted, becomes 0xFFFF and matches no row.
    const Case cases[] = {
        {smCharacter, "\x82\xCC", 1}, {smCharacter, "\x93\xFA", 2}, {smCharacter, "A", 3},
        {smCharacter, "a", 0},  // labels compare exactly
        {smCharacter, "ab", 0},  // accepted, but no label holds two ordinary characters
        {smCharacter, "Tab", 4},     {smCharacter, "\t", 0},      {smCharacter, " ", 5},
        {smCharacter, "SPC", 5},     {smCharacter, "\x81\x40", 6}, {smCharacter, "wsp", 6},
        {smCharacter, "\xB6\xDE", 7}, {smCharacter, "\x98\x9F", 0},  // hidden by the filter
        {smSjisCode, "82cc", 1},     {smSjisCode, "082CC", 1},     {smSjisCode, "41", 3},
        {smSjisCode, "9", 4},        {smSjisCode, "E1", 7},        {smSjisCode, "8140", 6},
        {smSjisCode, "244E", 0},  // a JIS code, not a Shift-JIS one
        {smSjisCode, "FFFFFFFF", 0}, {smSjisCode, "989F", 0},
        {smJisCode, "244E", 1},      {smJisCode, "82CC", 0},       {smJisCode, "41", 3},
        {smJisCode, "2121", 6},      {-1, "2121", 6},              {smJisCode, "E1", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.method, c.word), c.row) << "method " << c.method << ", word " << c.word;
    }
}

TEST_F(FindRowTest, TakesTheRowInTheCurrentDisplayOrder)
{
    SortDisplayList(list, SortSettings{0, 1, 0}, 285, grid);  // ascending: A moves to row 5
    // The visible counts now run 10, 20, 30, 40, 50, 60, 70, which puts A with 50 fifth and 0x82CC
    // with 70 last. The hidden 0x989F has the lowest count but takes no row.
    EXPECT_EQ(Find(smCharacter, "A"), 5);
    EXPECT_EQ(Find(smSjisCode, "82CC"), 7);
}

TEST(FindRow, NoWordNamesACharacterOutsideCp932)
{
    // Its code and JIS columns hold no code: a search for code 0 does not land on it.
    const auto catalogue = std::make_unique<CharCatalogue>();
    // The entry needs a count above zero, or the list would stay empty and the searches below
    // would prove nothing.
    catalogue->OutsideEntry(0x20BB7).count = 2;
    DisplayList list;
    PlainGridCells grid;
    ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
    SortDisplayList(list, SortSettings{}, 2, grid);
    // The word is a valid code 0; the expected 0 is the answer for no match, not that code.
    EXPECT_EQ(FindSearchRow(list, *ParseSearchWord(smSjisCode, "0")), 0);
    EXPECT_EQ(FindSearchRow(list, *ParseSearchWord(smJisCode, "0000")), 0);
    // Three bytes is the longest word the character method accepts, so only the beginning of the
    // U+20BB7 notation can be typed, and a beginning is no match.
    EXPECT_EQ(FindSearchRow(list, *ParseSearchWord(smCharacter, "U+2")), 0);
}

TEST(FindRow, EmptyListFindsNothing)
{
    DisplayList list;
    EXPECT_EQ(FindSearchRow(list, *ParseSearchWord(smCharacter, "A")), 0);
}

// Characters CP932 holds at two or three codes: NEC's row 13 and IBM's extension repeat symbols of
// JIS X 0208, and the NEC-selected IBM kanji at 0xED40.. repeat IBM's at 0xFA40... The window
// turns a typed character into one code (what the system's converter gives for it); a file may
// hold any of them, and the search must find each.
struct TwinCase {
    const char* name;
    // Utf8ToSjisExact decodes these bytes, so the build must keep string literals in UTF-8.
    const char* utf8;
    // The ascending order matters: the first test below compares whole vectors, so
    // SameCharacterLabels must return its labels in this order too.
    std::vector<std::uint16_t> codes;  // every code of the character, ascending
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

// Puts the lead byte first, so 0x81E0 gives 81 E0. Meant for double-byte codes only: a code below
// 0x100 would get a zero byte in front.
std::string LabelOf(std::uint16_t code)
{
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

class SameCharacterTest : public ::testing::TestWithParam<TwinCase> {};

TEST_P(SameCharacterTest, EachCodeKnowsTheOthers)
{
    const TwinCase& c = GetParam();
    // For the codes 81E6, 879A and FA5B, asking for 879A must give 81E6 and FA5B: the code asked
    // for is left out and the rest stay in order.
    for (const std::uint16_t code : c.codes) {
        std::vector<std::string> others;
        for (const std::uint16_t other : c.codes) {
            if (other != code) {
                others.push_back(LabelOf(other));
            }
        }
        EXPECT_EQ(SameCharacterLabels(LabelOf(code)), others) << std::hex << code;
    }
}

TEST_P(SameCharacterTest, TypedCharacterFindsTheCodeTheFileHolds)
{
    const TwinCase& c = GetParam();
    const std::optional<std::string> typed = Utf8ToSjisExact(c.utf8);
    ASSERT_TRUE(typed.has_value());
    for (const std::uint16_t held : c.codes) {
        const auto catalogue = std::make_unique<CharCatalogue>();
        // A takes row 1 with the higher count, which leaves row 2 to the held code. A match is
        // thus distinct both from 0 and from a search that merely stops at the first row.
        catalogue->EntryOf('A')->count = 100;
        catalogue->EntryOf(held)->count = 10;
        DisplayList list;
        PlainGridCells grid;
        ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
        SortDisplayList(list, SortSettings{0, 0, 0}, 110, grid);
        // The typed character converts to the same single code on every pass, so for the other
        // held codes the row can only be found through the twins.
        const std::optional<SearchTarget> target = ParseSearchWord(smCharacter, *typed);
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(FindSearchRow(list, *target), 2) << "file holds " << std::hex << held;
    }
}

// The cases with three codes check that a character can have more than one twin. The last two are
// the ends of the kanji range that the next test walks through.
INSTANTIATE_TEST_SUITE_P(
    Cp932Twins, SameCharacterTest,
    ::testing::Values(TwinCase{"NearlyEqual", "≒", {0x81E0, 0x8790}},
                      TwinCase{"Congruent", "≡", {0x81DF, 0x8791}},
                      TwinCase{"Integral", "∫", {0x81E7, 0x8792}},
                      TwinCase{"Root", "√", {0x81E3, 0x8795}},
                      TwinCase{"UpTack", "⊥", {0x81DB, 0x8796}},
                      TwinCase{"Angle", "∠", {0x81DA, 0x8797}},
                      TwinCase{"Because", "∵", {0x81E6, 0x879A, 0xFA5B}},
                      TwinCase{"Intersection", "∩", {0x81BF, 0x879B}},
                      TwinCase{"Union", "∪", {0x81BE, 0x879C}},
                      TwinCase{"NotSign", "￢", {0x81CA, 0xEEF9, 0xFA54}},
                      TwinCase{"RomanOne", "Ⅰ", {0x8754, 0xFA4A}},
                      TwinCase{"SmallRomanOne", "ⅰ", {0xEEEF, 0xFA40}},
                      TwinCase{"Numero", "№", {0x8782, 0xFA59}},
                      TwinCase{"Telephone", "℡", {0x8784, 0xFA5A}},
                      TwinCase{"Kabushiki", "㈱", {0x878A, 0xFA58}},
                      TwinCase{"NecSelectedKanji", "纊", {0xED40, 0xFA5C}},
                      TwinCase{"LastNecSelectedKanji", "黑", {0xEEEC, 0xFC4B}}),
    [](const ::testing::TestParamInfo<TwinCase>& p) { return p.param.name; });

TEST(SameCharacter, EveryNecSelectedKanjiHasItsIbmTwin)
{
    // The range must end at 0xEEEC: symbols follow further on, and 0xEEF9 among them has two
    // twins, which would break the check for exactly one.
    for (std::uint16_t code = 0xED40; code <= 0xEEEC; ++code) {
        const std::string label = LabelOf(code);
        if (!SjisToUtf8Exact(label)) {
            continue;  // trail bytes no character uses (0x7F, 0xFD..)
        }
        const std::vector<std::string>& others = SameCharacterLabels(label);
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(others.size(), 1u) << std::hex << code;
        // Where char is signed, 0xFA would be negative and the comparison would fail without the
        // cast.
        EXPECT_GE(static_cast<unsigned char>(others[0][0]), 0xFAu) << std::hex << code;
    }
}

TEST(SameCharacter, CharactersHeldOnceAndNonCharactersHaveNoTwins)
{
    // The labels differ in length on purpose. B6 DE has two bytes like a double-byte code but is a
    // pair of half-width kana, and WSP is a name rather than a character.
    const char* const labels[] = {"\x82\xA0" /* あ */, "\x93\xFA" /* 日 */, "\x82\x40" /* unassigned */,
                                  "\xF0\x40" /* user-defined */, "A", "\xB6\xDE", "WSP", ""};
    for (const char* label : labels) {
        EXPECT_TRUE(SameCharacterLabels(label).empty()) << label;
    }
}

TEST_F(FindRowTest, TwinsTakeTheFirstRowInDisplayOrder)
{
    // 0x8790 (NEC's ≒) counted more than 0x81E0 (the one a typed ≒ converts to).
    catalogue->EntryOf(0x8790)->count = 65;
    catalogue->EntryOf(0x81E0)->count = 3;
    // The counts changed after SetUp, so the list is built anew. The default filter also admits
    // 0x989F, which makes ten rows.
    ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
    SortDisplayList(list, SortSettings{0, 0, 0}, 356, grid);
    EXPECT_EQ(Find(smCharacter, "\x81\xE0"), 2);  // below の (70)
    SortDisplayList(list, SortSettings{0, 1, 0}, 356, grid);  // ascending: 0x81E0 comes first
    EXPECT_EQ(Find(smCharacter, "\x81\xE0"), 1);
    // The code searches stay exact.
    EXPECT_EQ(Find(smSjisCode, "81E0"), 1);
    SortDisplayList(list, SortSettings{0, 0, 0}, 356, grid);
    // 0x81E0 has the lowest count, 3, and so the last of the ten rows. The character search above
    // stopped at row 2, where its twin 0x8790 stands with 65.
    EXPECT_EQ(Find(smSjisCode, "81E0"), 10);
}

TEST(SearchTexts, PromptsAndMessagesInCp932)
{
    // Written as bytes because the expected texts are CP932 while literals in this source are
    // UTF-8. The literal is split before 16 so that the digits do not join the hex escape.
    const std::string byJis =
        "JIS\xBA\xB0\xC4\xDE\x82\xF0" "16\x90\x69\x90\x94\x82\xC5\x93\xFC\x97\xCD";
    EXPECT_EQ(SearchPrompt(smCharacter),
              "\x8C\x9F\x8D\xF5\x82\xB7\x82\xE9\x95\xB6\x8E\x9A\x82\xF0\x93\xFC\x97\xCD");
    EXPECT_EQ(SearchPrompt(smSjisCode), "S-" + byJis);
    EXPECT_EQ(SearchPrompt(smJisCode), byJis);
    // With no method selected the prompt is the JIS one, in step with the parser, which reads such
    // a word as a JIS code.
    EXPECT_EQ(SearchPrompt(-1), byJis);
    EXPECT_EQ(FoundText(12), "\x81\x45\x81\x45\x81\x45\x94\xAD\x8C\xA9\x81\x49 No.12");
    EXPECT_EQ(NotFoundText(),
              "\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD");
    EXPECT_EQ(SearchErrorText(), "\x8C\x9F\x8D\xF5\x8C\xEA\x82\xAA\x95\x73\x90\xB3\x82\xC5\x82\xB7");
    EXPECT_EQ(SearchErrorTitle(), "\x8C\x9F\x8D\xF5\x83\x47\x83\x89\x81\x5B");
}

}  // namespace
}  // namespace kazoemi
