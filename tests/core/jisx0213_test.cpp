// SPDX-License-Identifier: MIT
// Shift_JIS-2004 and EUC-JIS-2004 against glibc iconv's SHIFT_JISX0213 and EUC-JISX0213, over
// every code of both planes: each code decodes to what iconv decodes it to and iconv writes that
// back as the same code; the codes iconv refuses are the ones the decoders take as errors; a
// survey of all of them counts what iconv's reading of them holds; and the automatic choice finds
// a file that only JIS X 0213 reads.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "decodetestutil.h"
#include "engine/jisx0213.h"
#include "engine/jisx0213decoders.h"
#include "iconvtestutil.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

using testing::DecodedSurvey;
using testing::iconvConvert;
using testing::surveyDecoded;

// The code points of a step (none for an error).
std::u32string pointsOf(const DecodeStep& s)
{
    if (s.kind == DecodeStep::Char) {
        return std::u32string(1, static_cast<char32_t>(s.value));
    }
    if (s.kind == DecodeStep::Pair) {
        return {static_cast<char32_t>(s.value >> 16), static_cast<char32_t>(s.value & 0xFFFF)};
    }
    return {};
}

std::u32string utf32(const std::string& bytes)
{
    std::u32string points(bytes.size() / 4, U'\0');
    std::memcpy(points.data(), bytes.data(), points.size() * 4);
    return points;
}

std::string bytesOf(const std::u32string& points)
{
    return std::string(reinterpret_cast<const char*>(points.data()), points.size() * 4);
}

struct Form {
    const char* name;
    InputEncoding encoding;
    const char* iconvName;
    // Every code of the form that could name a cell: lead and trail bytes of Shift_JIS-2004, or
    // the two planes of EUC-JIS-2004.
    std::vector<std::string> (*codes)();
    DecodeStep (*step)(const Jis0213Tables&, const unsigned char*, std::size_t, bool);
};

std::vector<std::string> sjisCodes()
{
    std::vector<std::string> codes;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead < 0xE0) {
            continue;
        }
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail != 0x7F) {
                codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
            }
        }
    }
    return codes;
}

std::vector<std::string> eucCodes()
{
    std::vector<std::string> codes;
    for (unsigned row = 0xA1; row <= 0xFE; ++row) {
        for (unsigned cell = 0xA1; cell <= 0xFE; ++cell) {
            codes.push_back({static_cast<char>(row), static_cast<char>(cell)});
            codes.push_back({static_cast<char>(0x8F), static_cast<char>(row), static_cast<char>(cell)});
        }
    }
    return codes;
}

class Jis0213Form : public ::testing::TestWithParam<Form> {};

TEST_P(Jis0213Form, EveryCodeReadsAsIconvReadsItAndGoesBack)
{
    const Form& form = GetParam();
    const Jis0213Tables& tables = Jis0213Tables::Get();
    std::size_t characters = 0;
    std::size_t pairs = 0;
    for (const std::string& code : form.codes()) {
        const auto* p = reinterpret_cast<const unsigned char*>(code.data());
        const DecodeStep s = form.step(tables, p, code.size(), true);
        const std::optional<std::string> theirs = iconvConvert("UTF-32LE", form.iconvName, code);
        if (!theirs) {
            EXPECT_EQ(s.kind, DecodeStep::Error) << ::testing::PrintToString(code);
            continue;
        }
        ASSERT_NE(s.kind, DecodeStep::Error) << ::testing::PrintToString(code);
        EXPECT_EQ(s.length, code.size()) << ::testing::PrintToString(code);
        const std::u32string ours = pointsOf(s);
        EXPECT_EQ(ours, utf32(*theirs)) << ::testing::PrintToString(code);
        EXPECT_EQ(iconvConvert(form.iconvName, "UTF-32LE", bytesOf(ours)), code) << ::testing::PrintToString(code);
        ++characters;
        pairs += s.kind == DecodeStep::Pair ? 1 : 0;
    }
    // Both planes, all of them: 11,233 characters, 25 of them a character and a combining mark.
    EXPECT_EQ(characters, 11233u);
    EXPECT_EQ(pairs, 25u);
}

// Every code of both planes in one file, each after a line feed, through the survey (the driver,
// the fast loop, the KeyCounter): it counts what iconv's reading of the same bytes holds, the
// characters CP932 has in their entries and the others by code point.
TEST_P(Jis0213Form, ASurveyOfEveryCodeCountsWhatIconvReads)
{
    const Form& form = GetParam();
    std::string text;
    std::u32string expected;
    for (const std::string& code : form.codes()) {
        if (const std::optional<std::string> theirs = iconvConvert("UTF-32LE", form.iconvName, code)) {
            text += code + "\n";
            expected += utf32(*theirs) + U"\n";
        }
    }
    const std::optional<std::string> utf8 = iconvConvert("UTF-8", "UTF-32LE", bytesOf(expected));
    ASSERT_TRUE(utf8);
    const DecodedSurvey asUtf8 = surveyDecoded(InputEncoding::Utf8, *utf8);
    for (const std::size_t piece : {testing::kWhole, std::size_t{1}, std::size_t{64}, std::size_t{4099}}) {
        DecodedSurvey survey = surveyDecoded(form.encoding, text, piece);
        EXPECT_EQ(survey.readAs, form.encoding);
        survey.readAs = asUtf8.readAs;
        EXPECT_EQ(survey, asUtf8) << form.name << " in pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothForms, Jis0213Form,
    ::testing::Values(Form{"Sjis2004", InputEncoding::Sjis2004, "SHIFT_JISX0213", &sjisCodes, &Sjis2004Decoder::Step},
                      Form{"EucJis2004", InputEncoding::EucJis2004, "EUC-JISX0213", &eucCodes,
                           &EucJis2004Decoder::Step}),
    [](const auto& param) { return std::string(param.param.name); });

// The single bytes read as Shift_JIS and EUC-JP read them, not as iconv's JIS X 0201 Roman, and
// broken sequences as the EUC-JP decoder takes them.
TEST(Jis0213Bytes, SingleBytesAndErrors)
{
    struct Case {
        const char* name;
        InputEncoding encoding;
        std::string bytes;
        std::string utf8;         // what it reads as
        std::int64_t invalid;     // bytes of errors
    };
    const Case cases[] = {
        {"SjisBackslashAndTilde", InputEncoding::Sjis2004, "\\~", "\\~", 0},
        {"SjisKanaAndMark", InputEncoding::Sjis2004, "\xB6\xDE\xB1", "\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xB1", 0},
        {"SjisBrokenBySpace", InputEncoding::Sjis2004, "\x82 ", " ", 1},
        {"SjisBrokenByControl", InputEncoding::Sjis2004, "\x82\x7F", "\x7F", 1},
        {"SjisNoLead", InputEncoding::Sjis2004, "\x80\xA0\xFD", "", 3},
        {"SjisCutAtTheEnd", InputEncoding::Sjis2004, "a\x82", "a", 1},
        {"EucBackslash", InputEncoding::EucJis2004, "\\", "\\", 0},
        {"EucKana", InputEncoding::EucJis2004, "\x8E\xB6\x8E\xDE", "\xEF\xBD\xB6\xEF\xBE\x9E", 0},
        {"EucBrokenByAscii", InputEncoding::EucJis2004, "\xA4" "a", "a", 1},
        {"EucBrokenPlane2", InputEncoding::EucJis2004, "\x8F\xA1" "a", "a", 2},
        {"EucEmptyPlane2Row", InputEncoding::EucJis2004, "\x8F\xA2\xA1", "", 3},
        {"EucCutAtTheEnd", InputEncoding::EucJis2004, "\x8F\xA1", "", 2},
    };
    for (const Case& c : cases) {
        const std::string padded = std::string(300, 'z') + c.bytes;
        DecodedSurvey survey = surveyDecoded(c.encoding, padded);
        DecodedSurvey expected = surveyDecoded(InputEncoding::Utf8, std::string(300, 'z') + c.utf8);
        EXPECT_EQ(survey.half.invalid, c.invalid) << c.name;
        survey.half.invalid = 0;
        survey.log.clear();
        expected.readAs = c.encoding;
        EXPECT_EQ(survey.entries, expected.entries) << c.name;
        EXPECT_EQ(survey.outside, expected.outside) << c.name;
    }
}

// The automatic choice: JIS X 0213 where only it reads the bytes it decides from (the first
// characters above 0x7F, until it is sure), the older encodings wherever they read them (text
// both read alike stays what it was).
TEST(Jis0213Detection, AutoFindsTheFormOnlyJis0213Reads)
{
    // Hiragana, kanji, and characters only JIS X 0213 has: か゚ (1-4-87), 𠀋 (1-14-2), 俱 (1-14-1).
    const std::string prose = "\xE3\x81\x8B\xE3\x81\xAA\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE3\x81\x8B\xE3\x81\x9F"
                              "\xE3\x81\x8B\xE3\x81\xAA\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0";
    const std::string only2004 = "\xE3\x81\x8B\xE3\x82\x9A\xF0\xA0\x80\x8B\xE4\xBF\xB1";
    struct Case {
        const char* name;
        const char* iconvName;
        std::string utf8;
        InputEncoding found;
    };
    const Case cases[] = {
        {"Sjis2004", "SHIFT_JISX0213", only2004 + prose + "\n" + prose, InputEncoding::Sjis2004},
        {"EucJis2004", "EUC-JISX0213", only2004 + prose + "\n" + prose, InputEncoding::EucJis2004},
        {"Sjis2004AfterAFewCharacters", "SHIFT_JISX0213", "\xE3\x81\x8B\xE3\x81\xAA" + only2004 + prose,
         InputEncoding::Sjis2004},
        {"CommonTextStaysShiftJis", "SHIFT_JISX0213", prose + "\n" + prose, InputEncoding::Sjis},
        // One code alone is as likely a broken one.
        {"OneCodeStaysShiftJis", "SHIFT_JISX0213", "\xF0\xA0\x80\x8B" + prose, InputEncoding::Sjis},
        {"CommonTextStaysEucJp", "EUC-JISX0213", prose + "\n" + prose, InputEncoding::EucJp},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> bytes = iconvConvert(c.iconvName, "UTF-8", c.utf8);
        ASSERT_TRUE(bytes) << c.name;
        for (const std::size_t piece : {testing::kWhole, std::size_t{3}}) {
            EXPECT_EQ(surveyDecoded(InputEncoding::Auto, *bytes, piece).readAs, c.found) << c.name << " " << piece;
        }
    }
}

// The 面区点 column: the level and plane-row-cell of a character CP932 cannot hold.
TEST(Jis0213Place, LevelAndPlaneRowCell)
{
    const std::pair<char32_t, const char*> cases[] = {
        {U'\U0002000B', "第3水準1-14-2"},  // 𠀋, a kanji of plane 1
        {U'\u4FF1', "第3水準1-14-1"},      // 俱
        {U'\U00020089', "第4水準2-1-1"},   // 𠂉, plane 2
        {U'\u2051', "1-12-93"},            // ⁑, one of plane 1's other additions
        {U'\u00E9', "1-9-63"},             // é
        {U'\U00020BB7', "JIS外"},          // 𠮷, in neither
        {U'\u309A', "JIS外"},              // the combining mark, only ever part of a cell
    };
    for (const auto& [cp, text] : cases) {
        EXPECT_EQ(Jis0213PlaceText(cp), Utf8ToSjis(text)) << static_cast<std::uint32_t>(cp);
    }
}

}  // namespace
}  // namespace kazoemi
