// SPDX-License-Identifier: MIT
// The decoders of UTF-8, UTF-16, EUC-JP and ISO-2022-JP, case by case: each case gives the bytes of
// a file, the same text in CP932 (with 0x80 where a decoded unit is no CP932 character: a
// character CP932 cannot hold, or an error), and what cannot be said in CP932: the characters
// counted by code point and the errors with their line numbers and bytes. The decoded survey must
// equal the CP932 survey of that text plus those, whatever pieces the file is read in.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "decodetestutil.h"
#include "engine/jisx0213decoders.h"
#include "iconvtestutil.h"

namespace kazoemi {
namespace {

using testing::DecodedSurvey;
using testing::invalidLine;
using testing::surveyDecoded;
using testing::surveySjis;

struct Error {
    int line;
    int bytes;
};

struct DecodeCase {
    const char* name;
    InputEncoding choice;
    std::string bytes;
    std::string cp932;
    std::map<char32_t, std::int64_t> outside = {};
    std::vector<Error> errors = {};
    InputEncoding readAs = InputEncoding::Auto;  // Auto: the encoding chosen
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

DecodedSurvey expectedSurvey(const DecodeCase& c)
{
    DecodedSurvey s = surveySjis(c.cp932);
    s.outside = c.outside;
    for (const Error& e : c.errors) {
        s.half.invalid += e.bytes;
        s.log.push_back(invalidLine(e.line));
    }
    s.readAs = c.readAs == InputEncoding::Auto ? c.choice : c.readAs;
    return s;
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, CountsAsTheSameTextInCp932)
{
    const DecodeCase& c = GetParam();
    const DecodedSurvey expected = expectedSurvey(c);
    EXPECT_EQ(surveyDecoded(c.choice, c.bytes), expected);
    // Every cut: a character, an escape sequence or a byte-order mark split between two pieces.
    for (std::size_t piece = 1; piece <= 5; ++piece) {
        EXPECT_EQ(surveyDecoded(c.choice, c.bytes, piece), expected) << "pieces of " << piece;
    }
}

// 300 characters of ASCII in the case's encoding: the text check is over after them, so what
// follows is counted by the decoders' fast loops.
std::string checkedPrefix(InputEncoding encoding)
{
    std::string prefix;
    for (int i = 0; i < 300; ++i) {
        prefix += encoding == InputEncoding::Utf16Le ? std::string("a\0", 2)
                  : encoding == InputEncoding::Utf16Be ? std::string("\0a", 2)
                                                        : std::string("a");
    }
    return prefix;
}

TEST_P(DecodeTest, CountsTheSameAfterTheTextCheck)
{
    const DecodeCase& c = GetParam();
    // The 300 characters go after a byte-order mark, which is one only at the start.
    std::size_t mark = 0;
    for (const std::string_view bom : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
                                       std::string_view("\xFE\xFF")}) {
        if (std::string_view(c.bytes).substr(0, bom.size()) == bom) {
            mark = bom.size();
        }
    }
    DecodeCase after = c;
    after.bytes = c.bytes.substr(0, mark) + checkedPrefix(c.readAs == InputEncoding::Auto ? c.choice : c.readAs) +
                  c.bytes.substr(mark);
    after.cp932 = std::string(300, 'a') + c.cp932;
    const DecodedSurvey expected = expectedSurvey(after);
    EXPECT_EQ(surveyDecoded(c.choice, after.bytes), expected);
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{301}, std::size_t{302}, std::size_t{603}}) {
        EXPECT_EQ(surveyDecoded(c.choice, after.bytes, piece), expected) << "pieces of " << piece;
    }
}

constexpr InputEncoding kUtf8 = InputEncoding::Utf8;
constexpr InputEncoding kUtf16Le = InputEncoding::Utf16Le;
constexpr InputEncoding kUtf16Be = InputEncoding::Utf16Be;
constexpr InputEncoding kEucJp = InputEncoding::EucJp;
constexpr InputEncoding kIso = InputEncoding::Iso2022Jp;
constexpr InputEncoding kSjis2004 = InputEncoding::Sjis2004;
constexpr InputEncoding kEucJis2004 = InputEncoding::EucJis2004;

INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeTest,
    ::testing::Values(
        DecodeCase{"AsciiAndControls", kUtf8, "A\r\nb\t 1~", "A\r\nb\t 1~"},
        // ideographic space, 、 ０ Ａ ａ あ ア α а ─ ① 亜 弐 滌, U+E000 (user-defined) and ｱ
        DecodeCase{"EveryFullWidthCategory", kUtf8,
                   "\xE3\x80\x80\xE3\x80\x81\xEF\xBC\x90\xEF\xBC\xA1\xEF\xBD\x81\xE3\x81\x82\xE3\x82\xA2"
                   "\xCE\xB1\xD0\xB0\xE2\x94\x80\xE2\x91\xA0\xE4\xBA\x9C\xE5\xBC\x90\xE6\xBB\x8C\xEE\x80\x80"
                   "\xEF\xBD\xB1",
                   "\x81\x40\x81\x41\x82\x4F\x82\x60\x82\x81\x82\xA0\x83\x41\x83\xBF\x84\x70\x84\x9F"
                   "\x87\x40\x88\x9F\x93\xF3\x9F\xFC\xF0\x40\xB1"},
        DecodeCase{"VoicedPair", kUtf8, "\xEF\xBD\xB6\xEF\xBE\x9E", "\xB6\xDE"},
        DecodeCase{"SemiVoicedPair", kUtf8, "\xEF\xBE\x8A\xEF\xBE\x9F", "\xCA\xDF"},
        DecodeCase{"MarkAfterAsciiTakesNoPair", kUtf8, "\xEF\xBD\xB6" "a\xEF\xBE\x9E", "\xB6" "a\xDE"},
        DecodeCase{"MarkAfterOutsideCharacterTakesNoPair", kUtf8,
                   "\xEF\xBD\xB6\xF0\xA0\xAE\xB7\xEF\xBE\x9E", "\xB6\x80\xDE", {{0x20BB7, 1}}},
        DecodeCase{"MarkAfterErrorTakesNoPair", kUtf8, "\xEF\xBD\xB6\xFF\xEF\xBE\x9E", "\xB6\x80\xDE", {},
                   {{1, 1}}},
        DecodeCase{"WaveDashAndFullWidthTilde", kUtf8, "\xE3\x80\x9C\xEF\xBD\x9E", "\x81\x60\x81\x60"},
        DecodeCase{"MinusAndFullWidthHyphenMinus", kUtf8, "\xE2\x88\x92\xEF\xBC\x8D", "\x81\x7C\x81\x7C"},
        DecodeCase{"DoubleVerticalLineAndParallel", kUtf8, "\xE2\x80\x96\xE2\x88\xA5", "\x81\x61\x81\x61"},
        DecodeCase{"EmDashAndHorizontalBar", kUtf8, "\xE2\x80\x94\xE2\x80\x95", "\x81\x5C\x81\x5C"},
        DecodeCase{"CentPoundNotAndFullWidthForms", kUtf8,
                   "\xC2\xA2\xEF\xBF\xA0\xC2\xA3\xEF\xBF\xA1\xC2\xAC\xEF\xBF\xA2",
                   "\x81\x91\x81\x91\x81\x92\x81\x92\x81\xCA\x81\xCA"},
        DecodeCase{"YenAndOverlineAreJisRoman", kUtf8, "\xC2\xA5\xE2\x80\xBE", "\\~"},
        // ≒ is in JIS row 2 and NEC row 13, 纊 and ⅰ in both IBM blocks: the encoder's choice.
        DecodeCase{"CharactersCp932HoldsTwice", kUtf8, "\xE2\x89\x92\xE7\xBA\x8A\xE2\x85\xB0\xE2\x91\xA0",
                   "\x81\xE0\xFA\x5C\xFA\x40\x87\x40"},
        DecodeCase{"OutsideCp932", kUtf8,
                   "\xF0\xA0\xAE\xB7\xF0\x9F\x98\x80\xC3\xA9\xC2\x80\xF0\xA0\xAE\xB7", "\x80\x80\x80\x80\x80",
                   {{0x20BB7, 2}, {0x1F600, 1}, {0xE9, 1}, {0x80, 1}}},
        DecodeCase{"ByteOrderMarkIsNoCharacter", kUtf8, "\xEF\xBB\xBF" "A", "A"},
        DecodeCase{"SecondByteOrderMarkIsACharacter", kUtf8, "\xEF\xBB\xBF\xEF\xBB\xBF", "\x80", {{0xFEFF, 1}}},
        DecodeCase{"DelPassedOver", kUtf8, "a\x7F", "a\x7F"},
        DecodeCase{"LoneContinuationByte", kUtf8, "a\n\x80" "b", "a\n\x80" "b", {}, {{2, 1}}},
        DecodeCase{"SequenceBrokenBySpace", kUtf8, "\xE3\x81 x", "\x80 x", {}, {{1, 2}}},
        DecodeCase{"SequenceBrokenByLineFeed", kUtf8, "\xE3\n\xE3\x81\x82", "\x80\n\x82\xA0", {}, {{1, 1}}},
        DecodeCase{"OverlongTwoBytes", kUtf8, "\xC0\xAF", "\x80\x80", {}, {{1, 1}, {1, 1}}},
        DecodeCase{"OverlongThreeBytes", kUtf8, "\xE0\x80\x80", "\x80\x80\x80", {}, {{1, 1}, {1, 1}, {1, 1}}},
        DecodeCase{"Surrogate", kUtf8, "\xED\xA0\x80", "\x80\x80\x80", {}, {{1, 1}, {1, 1}, {1, 1}}},
        DecodeCase{"AboveU10FFFF", kUtf8, "\xF4\x90\x80\x80", "\x80\x80\x80\x80", {},
                   {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
        DecodeCase{"FourByteSequenceBrokenAfterThree", kUtf8, "\xF0\x9F\x98" "A", "\x80" "A", {}, {{1, 3}}},
        DecodeCase{"CutByTheEndOfTheFile", kUtf8, "\n\nx\xE3\x81", "\n\nx\x80", {}, {{3, 2}}},
        // Long enough for the 16-byte paths, with a break in the middle of them.
        DecodeCase{"ErrorInsideLongText", kUtf8,
                   "abcdefghijklmnopqrstuvwxyz\n\xE3\x81\x82\xE3\x81\x84\xE3\x81\xFF\xE3\x81\x86\xE3\x81\x88"
                   "\xE3\x81\x8A" "0123456789",
                   "abcdefghijklmnopqrstuvwxyz\n\x82\xA0\x82\xA2\x80\x80\x82\xA4\x82\xA6\x82\xA8" "0123456789",
                   {}, {{2, 2}, {2, 1}}}),
    [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Utf16, DecodeTest,
    ::testing::Values(
        DecodeCase{"LittleEndianAscii", kUtf16Le, std::string("A\0\r\0\n\0", 6), "A\r\n"},
        DecodeCase{"BigEndianAscii", kUtf16Be, std::string("\0A\0\n", 4), "A\n"},
        DecodeCase{"HiraganaAndKanaPair", kUtf16Le, "\x42\x30\x76\xFF\x9E\xFF", "\x82\xA0\xB6\xDE"},
        DecodeCase{"SurrogatePair", kUtf16Le, "\x42\xD8\xB7\xDF", "\x80", {{0x20BB7, 1}}},
        DecodeCase{"SurrogatePairBigEndian", kUtf16Be, "\xD8\x42\xDF\xB7", "\x80", {{0x20BB7, 1}}},
        DecodeCase{"LowSurrogateAlone", kUtf16Le, std::string("\x00\xDC" "A\0", 4), "\x80" "A", {}, {{1, 2}}},
        DecodeCase{"HighSurrogateBeforeAscii", kUtf16Le, std::string("\n\0\x42\xD8" "A\0", 6), "\n\x80" "A", {},
                   {{2, 2}}},
        DecodeCase{"OddByteAtTheEnd", kUtf16Le, std::string("A\0" "B", 3), "A\x80", {}, {{1, 1}}},
        DecodeCase{"HighSurrogateAndOddByteAtTheEnd", kUtf16Le, "\x42\xD8\x41", "\x80", {}, {{1, 3}}},
        DecodeCase{"ByteOrderMark", kUtf16Le, std::string("\xFF\xFE" "A\0", 4), "A"},
        DecodeCase{"ByteOrderMarkDecidesTheByteOrder", kUtf16Le, std::string("\xFE\xFF\0A", 4), "A", {}, {},
                   kUtf16Be},
        DecodeCase{"Utf8MarkDecidesTheEncoding", kUtf16Le, "\xEF\xBB\xBF\xE3\x81\x82", "\x82\xA0", {}, {}, kUtf8},
        DecodeCase{"LongAsciiRunsThenKanji", kUtf16Be,
                   std::string("\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0n\0o\0p\0q\0\n\x4E\x9C\0r", 40),
                   "abcdefghijklmnopq\n\x88\x9Fr"}),
    [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(
    EucJp, DecodeTest,
    ::testing::Values(
        DecodeCase{"HiraganaKanjiAscii", kEucJp, "\xA4\xA2\xB0\xA1" "a", "\x82\xA0\x88\x9F" "a"},
        DecodeCase{"HalfWidthKanaPair", kEucJp, "\x8E\xB6\x8E\xDE", "\xB6\xDE"},
        DecodeCase{"NecRow13", kEucJp, "\xAD\xA1", "\x87\x40"},
        DecodeCase{"NecRow13RepeatOfRow2", kEucJp, "\xAD\xF0", "\x81\xE0"},
        DecodeCase{"IbmSelectionInRow89", kEucJp, "\xF9\xA1", "\xFA\x5C"},
        DecodeCase{"UserDefinedRow85", kEucJp, "\xF5\xA1", "\xF0\x40"},
        DecodeCase{"WaveDash", kEucJp, "\xA1\xC1", "\x81\x60"},
        DecodeCase{"ThirdPlaneInCp932", kEucJp, "\x8F\xD4\xE3\x8F\xA2\xB7\x8F\xF3\xF3\x8F\xF5\xA1",
                   "\xFA\x5C\x81\x60\xFA\x40\xF5\x40"},
        DecodeCase{"ThirdPlaneOutsideCp932", kEucJp, "\x8F\xB0\xA1", "\x80", {{0x4E02, 1}}},
        DecodeCase{"Ss2BeforeAscii", kEucJp, "\x8E" "A", "\x80" "A", {}, {{1, 1}}},
        DecodeCase{"Ss2BeforeNoKana", kEucJp, "\x8E\xE0" "A", "\x80" "A", {}, {{1, 2}}},
        DecodeCase{"LeadBeforeLineFeed", kEucJp, "\xA4\n\xA4\xA2", "\x80\n\x82\xA0", {}, {{1, 1}}},
        DecodeCase{"PairWithNoCharacter", kEucJp, "\xA9\xA1", "\x80", {}, {{1, 2}}},
        DecodeCase{"Ss3BrokenByAscii", kEucJp, "\x8F\xA1" "A", "\x80" "A", {}, {{1, 2}}},
        DecodeCase{"Ss3WithNoCharacter", kEucJp, "\x8F\xA1\xA1", "\x80", {}, {{1, 3}}},
        DecodeCase{"BytesThatStartNothing", kEucJp, "\x80\xA0\xFF", "\x80\x80\x80", {}, {{1, 1}, {1, 1}, {1, 1}}},
        DecodeCase{"CutByTheEndOfTheFile", kEucJp, "\n\x8F\xA2", "\n\x80", {}, {{2, 2}}}),
    [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Iso2022Jp, DecodeTest,
    ::testing::Values(
        DecodeCase{"Kanji", kIso, "\x1B$B0!$\"\x1B(B.", "\x88\x9F\x82\xA0."},
        DecodeCase{"OlderKanjiDesignation", kIso, "\x1B$@0!\x1B(B", "\x88\x9F"},
        DecodeCase{"HalfWidthKanaByEscape", kIso, "\x1B(I6^\x1B(B", "\xB6\xDE"},
        DecodeCase{"HalfWidthKanaByShift", kIso, "\x0E" "6^\x0F" "6", "\xB6\xDE" "6"},
        DecodeCase{"KanaPairAcrossShifts", kIso, "\x0E" "6\x0F\x0E^\x0F", "\xB6\xDE"},
        DecodeCase{"JisRomanYenAndOverline", kIso, "\x1B(J\\~a\x1B(B", "\\~a"},
        DecodeCase{"SupplementaryKanji", kIso, "\x1B$(D0!\x1B(B", "\x80", {{0x4E02, 1}}},
        DecodeCase{"LineFeedAndSpaceInKanjiMode", kIso, "\x1B$B0!\n \x1B(B", "\x88\x9F\n "},
        DecodeCase{"UnknownEscape", kIso, "\x1B[31m", "\x80[31m", {}, {{1, 1}}},
        DecodeCase{"EscapeWithUnknownFinalByte", kIso, "\x1B(Z", "\x80(Z", {}, {{1, 1}}},
        DecodeCase{"ByteAboveAscii", kIso, "a\xA4", "a\x80", {}, {{1, 1}}},
        DecodeCase{"LeadBeforeLineFeed", kIso, "\x1B$B0\n0!", "\x80\n\x88\x9F", {}, {{1, 1}}},
        DecodeCase{"PairWithNoCharacter", kIso, "\x1B$B)!", "\x80", {}, {{1, 2}}},
        DecodeCase{"OutsideKatakanaRange", kIso, "\x1B(I`", "\x80", {}, {{1, 1}}},
        DecodeCase{"EscapeCutByTheEndOfTheFile", kIso, "A\x1B$", "A\x80$", {}, {{1, 1}}},
        DecodeCase{"LeadCutByTheEndOfTheFile", kIso, "\x1B$B0", "\x80", {}, {{1, 1}}},
        DecodeCase{"LongRunsInEachMode", kIso,
                   "abcdefghijklmnopqrstuvwxyz\x1B$B0!0\"0#0$0%0&0'0(0)0*0+0,0-0.0/00\x1B(B0123456789",
                   "abcdefghijklmnopqrstuvwxyz\x88\x9F\x88\xA0\x88\xA1\x88\xA2\x88\xA3\x88\xA4\x88\xA5"
                   "\x88\xA6\x88\xA7\x88\xA8\x88\xA9\x88\xAA\x88\xAB\x88\xAC\x88\xAD\x88\xAE" "0123456789"}),
    [](const auto& param) { return std::string(param.param.name); });

struct TextCheckCase {
    const char* name;
    InputEncoding choice;
    std::string bytes;
    bool text;
};

std::string repeat(std::string_view unit, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += unit;
    }
    return s;
}

void PrintTo(const TextCheckCase& c, std::ostream* os) { *os << c.name; }

class DecodedTextCheck : public ::testing::TestWithParam<TextCheckCase> {};

// The first 300 decoded characters, errors and characters outside CP932 among them, are looked at
// for the control codes text does not hold; zero bytes of UTF-16 and escape sequences are none.
TEST_P(DecodedTextCheck, LooksAtTheFirst300DecodedCharacters)
{
    const TextCheckCase& c = GetParam();
    for (const std::size_t piece : {testing::kWhole, std::size_t{1}, std::size_t{3}}) {
        const DecodedSurvey survey = surveyDecoded(c.choice, c.bytes, piece);
        EXPECT_EQ(survey.notText, !c.text) << "pieces of " << piece;
        if (survey.notText) {
            // Nothing of a file turned away is logged, errors before the control code included.
            EXPECT_TRUE(survey.log.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodedTextCheck,
    ::testing::Values(
        TextCheckCase{"ControlCode", kUtf8, "A\x01", false},
        TextCheckCase{"EndOfFileMark", kUtf8, "A\x1A", false},
        TextCheckCase{"LineControlsPass", kUtf8, "\a\b\t\n\v\f\r", true},
        TextCheckCase{"ControlAs300thCharacter", kUtf8, repeat("\xE3\x81\x82", 299) + "\x01", false},
        TextCheckCase{"ControlAs301stCharacter", kUtf8, repeat("\xE3\x81\x82", 300) + "\x01", true},
        TextCheckCase{"ErrorsAreCharacters", kUtf8, repeat("\xFF", 300) + "\x01", true},
        TextCheckCase{"OutsideCharactersAreCharacters", kUtf8, repeat("\xF0\x9F\x98\x80", 300) + "\x01", true},
        TextCheckCase{"ErrorBeforeAControlCode", kUtf8, "\xFF\xFF" "a\x02", false},
        TextCheckCase{"ByteOrderMarkIsNoCharacter", kUtf8, "\xEF\xBB\xBF" + repeat("a", 299) + "\x01", false},
        TextCheckCase{"Utf16ZeroBytesAreNoControlCodes", kUtf16Le, repeat(std::string("a\0", 2), 50), true},
        TextCheckCase{"Utf16Nul", kUtf16Be, std::string("\0a\0\0", 4), false},
        TextCheckCase{"Iso2022JpEscapesAreNoControlCodes", kIso, repeat("\x1B$B0!\x1B(B\x0E" "6\x0F", 100), true},
        TextCheckCase{"Iso2022JpControlCode", kIso, "\x1B$B0!\x1B(B\x1A", false},
        TextCheckCase{"UnknownEscapeIsAnError", kIso, "\x1B[1m", true},
        TextCheckCase{"AutoAsciiEscapeIsAControlCode", InputEncoding::Auto, "\x1B[1m", false},
        TextCheckCase{"AutoByteOrderMarkThenControl", InputEncoding::Auto, "\xEF\xBB\xBF\x01", false},
        TextCheckCase{"AutoShiftJisCountsCharacters", InputEncoding::Auto,
                      repeat("\x82\xA0", 200) + repeat("a", 99) + "\x01", false},
        TextCheckCase{"AutoShiftJisBeyond300Characters", InputEncoding::Auto,
                      repeat("\x82\xA0", 200) + repeat("a", 100) + "\x01", true},
        TextCheckCase{"AutoShiftJisErrorLinesWait", InputEncoding::Auto, "\x82\xA0\x81\x20\x01", false}),
    [](const auto& param) { return std::string(param.param.name); });

// Random text in each encoding from pieces that matter to the loops: runs of ASCII, kana with and
// without marks (ﾓ takes none, but lies close to those that do), common and rare characters,
// characters outside CP932, and (unless `wellFormed`) every kind of ill-formed input, in blocks of
// every alignment. Ill-formed pieces stop the vector loops at nearly every block, so well-formed
// text is what keeps them running, over marks and their kana in every place of a block.
std::string randomEncodedText(std::mt19937& rng, InputEncoding encoding, std::size_t pieces, bool wellFormed = false)
{
    static const std::vector<std::string> utf8 = {
        "a", "abcdefghijklmnopqrstuvwxyz0123456789", "\n", "\r\n", " ", "\xE3\x81\x82", "\xE4\xBA\x9C",
        "\xEF\xBD\xB6", "\xEF\xBE\x9E", "\xEF\xBE\x8A\xEF\xBE\x9F", "\xEF\xBE\x93", "\xC2\xA5", "\xE2\x80\x94",
        "\xF0\xA0\xAE\xB7", "\xE0\xA4\x85", "\xED\x9F\xBF", "\xEE\x80\x80",
        "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86",
        // ill-formed from here
        "\x80", "\xE3\x81", "\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80", "\xFF", "\xF4\x90\x80\x80"};
    static const std::vector<std::string> eucJp = {
        "a", "abcdefghijklmnopqrstuvwxyz0123456789", "\n", " ", "\xA4\xA2", "\xB0\xA1", "\x8E\xB6", "\x8E\xDE",
        "\x8E\xCA\x8E\xDF", "\x8E\xD3", "\xAD\xA1", "\xF9\xA1", "\xF5\xA1", "\x8F\xB0\xA1", "\x8F\xD4\xE3",
        "\xA4\xA2\xA4\xA4\xA4\xA6\xA4\xA8",
        // ill-formed from here
        "\xA9\xA1", "\x8E" "A", "\xA4", "\xA4\n", "\x80", "\xFF", "\xFE\xFE"};
    static constexpr std::size_t kWellFormedUtf8 = 18;
    static constexpr std::size_t kWellFormedEucJp = 16;
    static constexpr std::size_t kNoSurrogatesUtf16 = 9;
    // UTF-16LE; swapped for UTF-16BE.
    static const std::vector<std::string> utf16 = {
        std::string("a\0", 2), std::string("\n\0", 2), std::string("\x42\x30", 2), std::string("\x76\xFF", 2),
        std::string("\x9E\xFF", 2), std::string("\x8A\xFF\x9F\xFF", 4), std::string("\x93\xFF", 2),
        std::string("\x9C\x4E", 2), std::string("\xD8\x00", 2),
        // surrogates from here
        std::string("\x42\xD8\xB7\xDF", 4), std::string("\x00\xDC", 2), std::string("\x42\xD8", 2)};
    static const std::vector<std::string> iso = {
        "a", "abcdefghijklmnopqrstuvwxyz", "\n", "\x1B$B", "\x1B(B", "\x1B(I", "\x1B(J", "\x1B$(D", "\x0E", "\x0F",
        "0!", "$\"", "6", "^", "_", "\\", ")!", "\x1B[", "\xA4", "0!0\"0#0$0%0&0'0(0)"};
    if (encoding == InputEncoding::Sjis2004 || encoding == InputEncoding::EucJis2004) {
        // JIS X 0213's forms: the characters through iconv, so that each is what it says; a
        // character and a combining mark in one code (か゚), both planes, kana and their marks.
        const bool sjis = encoding == InputEncoding::Sjis2004;
        static const auto pool = [](bool sjisForm) {
            std::vector<std::string> made;
            for (const char* character : {"a", "abcdefghijklmnopqrstuvwxyz0123456789", "\n", " ", "\\", "\xE3\x81\x82",
                                     "\xE4\xBA\x9C", "\xE3\x81\x8B\xE3\x82\x9A", "\xF0\xA0\x80\x8B", "\xE4\xBF\xB1",
                                     "\xF0\xA0\x82\x89", "\xEF\xBD\xB6", "\xEF\xBE\x9E", "\xEF\xBE\x8A\xEF\xBE\x9F",
                                     "\xEF\xBE\x93", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86"}) {
                made.push_back(
                    testing::iconvConvert(sjisForm ? "SHIFT_JISX0213" : "EUC-JISX0213", "UTF-8", character).value());
            }
            made.back() += made.back();
            return made;
        };
        static const std::vector<std::string> sjisPool = pool(true);
        static const std::vector<std::string> eucPool = pool(false);
        // Ill-formed: a lead cut by ASCII, a byte that starts nothing, an empty cell, a lead alone.
        static const std::vector<std::string> sjisBroken = {"\x82 ", "\x80", "\xFD", "\x82"};
        static const std::vector<std::string> eucBroken = {"\xA4 ", "\x80", "\x8F\xA2\xA1", "\xA4", "\x8E" "A"};
        const std::vector<std::string>& good = sjis ? sjisPool : eucPool;
        const std::vector<std::string>& bad = sjis ? sjisBroken : eucBroken;
        std::string text;
        for (std::size_t i = 0; i < pieces; ++i) {
            const bool broken = !wellFormed && rng() % 8 == 0;
            const std::vector<std::string>& from = broken ? bad : good;
            text += from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
        }
        return text;
    }
    if (wellFormed && encoding == InputEncoding::Iso2022Jp) {
        // Each piece valid in the mode it is written in: ASCII with controls; kana with marks
        // after kana that take them, after kana that do not, and on their own; JIS X 0208 pairs
        // of common rows, of rows with gaps (row 2, row 13) and a space or line feed between them.
        static const std::vector<std::string> ascii = {"a", "abcdefghijklmnopqrstuvwxyz", "\n", " ", "\t", "\\"};
        static const std::vector<std::string> kana = {"6", "6^", "J_", "3^", "1", "S", "^", "_", " ", "\n", "!"};
        static const std::vector<std::string> jis = {"0!", "$\"", "!!", "\"!", "\"(", "-!", "-5", "%v", "\n", " ",
                                                     "0!0\"0#0$0%0&0'0(0)"};
        static const std::vector<std::pair<std::string, const std::vector<std::string>*>> modes = {
            {"\x1B(B", &ascii}, {"\x1B(I", &kana}, {"\x1B$B", &jis}, {"\x1B$@", &jis}};
        std::uniform_int_distribution<std::size_t> pickMode(0, modes.size() - 1);
        std::string text;
        const std::vector<std::string>* pool = &ascii;
        for (std::size_t i = 0; i < pieces; ++i) {
            if (rng() % 6 == 0) {
                // Now and then a block of nothing but escape sequences.
                const auto& m = modes[pickMode(rng)];
                text += rng() % 8 == 0 ? repeat(m.first, 24) : m.first;
                pool = m.second;
            }
            text += (*pool)[std::uniform_int_distribution<std::size_t>(0, pool->size() - 1)(rng)];
        }
        return text + "\x1B(B";
    }
    const std::vector<std::string>& pool = encoding == InputEncoding::Utf8    ? utf8
                                           : encoding == InputEncoding::EucJp ? eucJp
                                           : encoding == InputEncoding::Iso2022Jp ? iso
                                                                              : utf16;
    std::size_t size = pool.size();
    if (wellFormed && encoding == InputEncoding::Utf8) {
        size = kWellFormedUtf8;
    } else if (wellFormed && encoding == InputEncoding::EucJp) {
        size = kWellFormedEucJp;
    } else if (wellFormed) {
        size = kNoSurrogatesUtf16;
    }
    std::uniform_int_distribution<std::size_t> pick(0, size - 1);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        text += pool[pick(rng)];
    }
    if (encoding == InputEncoding::Utf16Be) {
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            std::swap(text[i], text[i + 1]);
        }
    }
    return text;
}

TEST(DecoderLoops, VectorLoopsCountAsThePlainOnes)
{
    if (!BlockLoopAvailable(BlockLoopChoice::Avx512)) {
        GTEST_SKIP() << "this processor has no AVX-512";
    }
    std::mt19937 rng(20261216);
    for (const InputEncoding encoding : {kUtf8, kUtf16Le, kUtf16Be, kEucJp, kIso}) {
        for (int round = 0; round < 80; ++round) {
            // Past the text check, so that the fast loops count most of it.
            std::string text = checkedPrefix(encoding) +
                               randomEncodedText(rng, encoding, std::uniform_int_distribution<std::size_t>(0, 700)(rng),
                                                 round % 4 == 3);
            const DecodedSurvey plain = surveyDecoded(encoding, text, testing::kWhole, BlockLoopChoice::Portable);
            for (const std::size_t piece : {testing::kWhole, std::size_t{64}, std::size_t{67}, std::size_t{1000}}) {
                ASSERT_EQ(surveyDecoded(encoding, text, piece, BlockLoopChoice::Avx512), plain)
                    << EncodingName(encoding) << " round " << round << " pieces of " << piece;
            }
        }
    }
}

// A block of nothing but escape sequences has no key: a mark after it pairs with the kana before
// it, wherever the block falls among the loop's batches.
TEST(DecoderLoops, AMarkPairsAcrossABlockOfEscapes)
{
    if (!BlockLoopAvailable(BlockLoopChoice::Avx512)) {
        GTEST_SKIP() << "this processor has no AVX-512";
    }
    for (int pairs = 0; pairs < 300; ++pairs) {
        const std::string text = checkedPrefix(kIso) + "\x1B$B" + repeat("0!", pairs) + "\x1B(I6" +
                                 repeat("\x1B(I", 24) + "^\x1B(B\n";
        ASSERT_EQ(surveyDecoded(kIso, text, testing::kWhole, BlockLoopChoice::Avx512),
                  surveyDecoded(kIso, text, testing::kWhole, BlockLoopChoice::Portable))
            << pairs << " pairs before";
    }
}

// An escape sequence that starts in a block's last two bytes, or a pair in its last byte, is read
// whole by that block, and so is a UTF-8 character; the next block, the plain steps or a block of
// nothing but ASCII after it must not read their bytes again. Runs of characters of every length
// put what follows them at every place of a block, and the longer runs fill whole blocks after a
// character cut by a block's end.
TEST(DecoderLoops, AnEscapeOrACharacterAcrossABlockEndIsReadOnce)
{
    if (!BlockLoopAvailable(BlockLoopChoice::Avx512)) {
        GTEST_SKIP() << "this processor has no AVX-512";
    }
    const std::string asciiBlocks = repeat("abcdefgh", 20) + "\n";
    struct Case {
        InputEncoding encoding;
        std::string opening;    // before the run of characters
        std::string character;  // of two or more bytes
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {kIso,
         "\x1B$B",
         "0!",
         {"\x1B(B" + asciiBlocks, "\x1B(I6^6_\x1B(B\n", "\x1B$@0!\x1B(B\n", "\x1B(B\xA4" + asciiBlocks}},
        {kEucJp, "", "\xA4\xA2", {asciiBlocks, "\x8E\xB6\x8E\xDE\n", "\xA4" + asciiBlocks, "\x8F\xB0\xA1\n"}},
        {kUtf8,
         "",
         "\xE3\x81\x82",
         {asciiBlocks, "\xEF\xBD\xB6\xEF\xBE\x9E\n", "\x80" + asciiBlocks, "\xF0\xA0\xAE\xB7\n"}},
        {kUtf8, "", "\xC2\xA5", {asciiBlocks, "\xE3\x81" + asciiBlocks}},
    };
    for (const Case& c : cases) {
        for (const std::string& after : c.after) {
            for (int lead = 0; lead < 2; ++lead) {
                for (int count = 0; count < 80; ++count) {
                    const std::string text =
                        checkedPrefix(c.encoding) + repeat("a", lead) + c.opening + repeat(c.character, count) + after;
                    ASSERT_EQ(surveyDecoded(c.encoding, text, testing::kWhole, BlockLoopChoice::Avx512),
                              surveyDecoded(c.encoding, text, testing::kWhole, BlockLoopChoice::Portable))
                        << EncodingName(c.encoding) << ": " << lead << " + " << count << " characters before "
                        << ::testing::PrintToString(after);
                }
            }
        }
    }
}

// The plain decoder: the encoding's step function one sequence at a time, straight into a
// KeyCounter, over the whole text at once; no driver, no fast loop, no kernel.
DecodedSurvey plainSurvey(InputEncoding encoding, std::string_view bytes)
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    static ByteCounter counter;
    static KeyCounter keys(counter);
    const Cp932Tables& tables = Cp932Tables::Get();
    DecodedSurvey s;
    const LineSink log = [&s](const std::string& line) { s.log.push_back(line); };
    counter.Begin();
    keys.Begin(log);
    keys.SetKeySpace(encoding == kEucJp || encoding == kIso ? KeyCounter::KeySpace::EucJp
                                                            : KeyCounter::KeySpace::Unicode);
    std::uint32_t isoState = Iso2022JpDecoder::Ascii;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end && !keys.notText()) {
        const auto left = static_cast<std::size_t>(end - p);
        const DecodeStep step = encoding == kUtf8      ? Utf8Decoder::Step(p, left, true)
                                : encoding == kUtf16Le ? Utf16Decoder::Step(p, left, true, false)
                                : encoding == kUtf16Be ? Utf16Decoder::Step(p, left, true, true)
                                : encoding == kEucJp   ? EucJpDecoder::Step(tables, p, left, true)
                                : encoding == kSjis2004 ? Sjis2004Decoder::Step(Jis0213Tables::Get(), p, left, true)
                                : encoding == kEucJis2004
                                    ? EucJis2004Decoder::Step(Jis0213Tables::Get(), p, left, true)
                                    : Iso2022JpDecoder::Step(tables, isoState, p, left, true);
        if (step.kind == DecodeStep::Error) {
            keys.Error(step.length);
        } else if (step.kind == DecodeStep::Switch) {
            isoState = step.value;
        } else if (step.kind == DecodeStep::Pair) {
            keys.Char(step.value >> 16);
            keys.Char(step.value & 0xFFFF);
        } else if (step.value < 0x10000) {
            keys.Char(step.value);
        } else {
            keys.Outside(step.value);
        }
        p += step.length;
    }
    s.notText = keys.notText();
    if (!s.notText) {
        keys.End();
    }
    if (s.notText) {
        counter.Begin();
        return s;
    }
    catalogue->ResetCatalogue();
    counter.FoldInto(*catalogue, s.half, s.full);
    s.half.invalid += keys.invalidBytes();
    s.entries = testing::usedEntries(*catalogue);
    s.outside.insert(keys.outside().begin(), keys.outside().end());
    s.readAs = encoding;
    return s;
}

// An encoding and the kernels of one instruction set; Fastest: those KAZOEMI_BLOCK_LOOP forces, as
// a run would have them (tests/CMakeLists.txt runs these cases again under each of its values).
using DriverCase = std::tuple<InputEncoding, BlockLoopChoice>;

class DecoderDriver : public ::testing::TestWithParam<DriverCase> {};

// Seeded random text, well-formed and not, from a few bytes to a few blocks past the text check
// (and now and then without it, so that the check's unit-by-unit start is compared too), fed
// whole and in pieces that cut it at every kind of place: inside a sequence, at a block's edge and
// one byte either side, at the size of a read buffer and at random.
TEST_P(DecoderDriver, CountsAsThePlainDecoder)
{
    const auto [encoding, kernels] = GetParam();
    if (!BlockLoopAvailable(kernels)) {
        GTEST_SKIP() << "this processor lacks the instructions of the " << BlockLoopName(kernels) << " kernels";
    }
    std::mt19937 rng(31 + static_cast<unsigned>(encoding));
    for (int round = 0; round < 60; ++round) {
        const std::string text =
            (round % 5 == 4 ? std::string() : checkedPrefix(encoding)) +
            randomEncodedText(rng, encoding, std::uniform_int_distribution<std::size_t>(0, 900)(rng), round % 3 == 2);
        const DecodedSurvey plain = plainSurvey(encoding, text);
        const std::size_t randomPiece = std::uniform_int_distribution<std::size_t>(1, 300)(rng);
        for (const std::size_t piece : {testing::kWhole, std::size_t{1}, std::size_t{5}, std::size_t{63},
                                        std::size_t{64}, std::size_t{65}, std::size_t{128}, std::size_t{4095},
                                        randomPiece}) {
            ASSERT_EQ(surveyDecoded(encoding, text, piece, kernels), plain)
                << EncodingName(encoding) << " with the " << BlockLoopName(FastestBlockLoop()) << "/"
                << BlockLoopName(kernels) << " kernels, round " << round << ", pieces of " << piece;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EncodingsAndKernels, DecoderDriver,
                         ::testing::Combine(::testing::Values(kUtf8, kUtf16Le, kUtf16Be, kEucJp, kIso, kSjis2004,
                                                                kEucJis2004),
                                            ::testing::Values(BlockLoopChoice::Fastest, BlockLoopChoice::Portable,
                                                              BlockLoopChoice::Avx2, BlockLoopChoice::Avx512)),
                         [](const auto& param) {
                             std::string name;
                             for (const char ch : EncodingOptionName(std::get<0>(param.param))) {
                                 if (std::isalnum(static_cast<unsigned char>(ch))) {
                                     name += ch;
                                 }
                             }
                             const BlockLoopChoice kernels = std::get<1>(param.param);
                             return name + "_" + (kernels == BlockLoopChoice::Fastest ? "forced" : BlockLoopName(kernels));
                         });

}  // namespace
}  // namespace kazoemi
