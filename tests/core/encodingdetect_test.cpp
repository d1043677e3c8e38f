// SPDX-License-Identifier: MIT
// Finding a file's encoding: the byte-order mark, the automatic choice on real-looking Japanese
// text in every encoding (each line of it alone, and all of it), and the watch that tells a user
// when a file read as Shift_JIS plainly is something else.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "decodetestutil.h"
#include "engine/encodingdetect.h"
#include "engine/encodingguess.h"
#include "iconvtestutil.h"
#include "scantestutil.h"

namespace kazoemi {
namespace {

using testing::iconvConvert;
using testing::surveyDecoded;

const std::string& proseUtf8()
{
    static const std::string text = testing::readFile(KAZOEMI_TEST_DATA_DIR "/prose-ja.txt");
    return text;
}

std::vector<std::string> proseLines()
{
    std::vector<std::string> lines;
    std::istringstream in(proseUtf8());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line + "\n");
    }
    return lines;
}

struct Form {
    const char* iconvName;
    InputEncoding encoding;
    const char* mark;
};

constexpr Form kForms[] = {
    {"CP932", InputEncoding::Sjis, ""},
    {"UTF-8", InputEncoding::Utf8, ""},
    {"UTF-8", InputEncoding::Utf8, "\xEF\xBB\xBF"},
    {"UTF-16LE", InputEncoding::Utf16Le, "\xFF\xFE"},
    {"UTF-16BE", InputEncoding::Utf16Be, "\xFE\xFF"},
    {"EUC-JP", InputEncoding::EucJp, ""},
    {"ISO-2022-JP", InputEncoding::Iso2022Jp, ""},
};

std::string encode(const Form& form, const std::string& utf8)
{
    const auto bytes = iconvConvert(form.iconvName, "UTF-8", utf8);
    if (!bytes) {
        throw std::runtime_error(std::string("iconv cannot write the text in ") + form.iconvName);
    }
    return form.mark + *bytes;
}

TEST(AutomaticChoice, FindsTheEncodingOfEachLineAlone)
{
    for (const Form& form : kForms) {
        for (const std::string& line : proseLines()) {
            const std::string bytes = encode(form, line);
            const auto survey = surveyDecoded(InputEncoding::Auto, bytes);
            EXPECT_EQ(survey.readAs, form.encoding) << form.iconvName << ' ' << form.mark << ": " << line;
            EXPECT_EQ(survey.half.invalid, 0) << form.iconvName << ": " << line;
            EXPECT_TRUE(survey.outside.empty()) << form.iconvName << ": " << line;
        }
    }
}

TEST(AutomaticChoice, FindsTheEncodingOfTheWholeText)
{
    const auto sjis = iconvConvert("CP932", "UTF-8", proseUtf8());
    ASSERT_TRUE(sjis);
    const auto expected = testing::surveySjis(*sjis);
    for (const Form& form : kForms) {
        auto survey = surveyDecoded(InputEncoding::Auto, encode(form, proseUtf8()), 1000);
        EXPECT_EQ(survey.readAs, form.encoding) << form.iconvName;
        survey.readAs = InputEncoding::Sjis;
        EXPECT_EQ(survey, expected) << form.iconvName;
    }
}

InputEncoding watch(const std::string& bytes, std::size_t piece)
{
    LookalikeWatch w;
    w.Begin();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        w.Feed(reinterpret_cast<const unsigned char*>(bytes.data()) + at, std::min(piece, bytes.size() - at));
    }
    return w.Finish();
}

TEST(AutomaticChoice, SevenBitTextIsAscii)
{
    EXPECT_EQ(surveyDecoded(InputEncoding::Auto, "plain text\n\tno more\n").readAs, InputEncoding::Ascii);
    // An escape sequence that is no ISO-2022-JP one is a control code, as in Shift_JIS.
    const auto survey = surveyDecoded(InputEncoding::Auto, std::string(300, 'a') + "\x1B[1m");
    EXPECT_EQ(survey.readAs, InputEncoding::Ascii);
    EXPECT_EQ(survey.half.control, 1);
    EXPECT_EQ(survey.half.invalid, 0);
}

TEST(AutomaticChoice, AStrayByteBeforeTheFileShowsItsEncodingIsReadInThatEncoding)
{
    // An ESC that starts no escape sequence, SO and SI read otherwise in ISO-2022-JP (an error, a
    // shift) than in the rest: the file, cut into pieces of any size, reads as if it were named.
    const std::string kanji = encode(kForms[6], proseLines()[1]);
    const std::string euc = encode(kForms[5], proseLines()[1]);
    struct Case {
        std::string text;
        InputEncoding readAs;
    };
    for (const Case& c : {Case{std::string(400, 'a') + "\x1B\x08" "B\n" + kanji, InputEncoding::Iso2022Jp},
                          Case{"a\x0E" "12\x0F" "3\n" + kanji, InputEncoding::Iso2022Jp},
                          Case{"a\x1B" "$" + kanji, InputEncoding::Iso2022Jp},
                          // The longest start of an escape sequence, broken by the byte that starts
                          // the real one or by the first byte above 0x7F.
                          Case{"a\x1B" "$(" + kanji, InputEncoding::Iso2022Jp},
                          Case{"a\x1B" "$(" + euc, InputEncoding::EucJp},
                          Case{std::string(400, 'a') + "\x1B[1m\x0E\n" + euc, InputEncoding::EucJp}}) {
        const auto named = surveyDecoded(c.readAs, c.text);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{37}, c.text.size()}) {
            const auto survey = surveyDecoded(InputEncoding::Auto, c.text, piece);
            EXPECT_EQ(survey, named) << piece << ": " << c.text;
            // Read as Shift_JIS, the file is watched by the same guess.
            EXPECT_EQ(watch(c.text, piece), c.readAs) << piece << ": " << c.text;
        }
    }
}

TEST(AutomaticChoice, DecidesAtTheFirstByteAboveAsciiHoweverLateItComes)
{
    // 100 KB of ASCII, then a line of EUC-JP: the ASCII does not use up the bytes the guess sees.
    const std::string line = encode(kForms[5], proseLines()[1]);
    const auto survey = surveyDecoded(InputEncoding::Auto, std::string(100000, 'a') + line, 4096);
    EXPECT_EQ(survey.readAs, InputEncoding::EucJp);
    EXPECT_EQ(survey.half.invalid, 0);
}

TEST(AutomaticChoice, ValidUtf8AfterTheWindowStillDecides)
{
    // Three characters of UTF-8, then more ASCII than the guess looks at: UTF-8 all the same.
    const std::string text = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86" + std::string(kDetectWindow + 10, 'x');
    const auto survey = surveyDecoded(InputEncoding::Auto, text, 5000);
    EXPECT_EQ(survey.readAs, InputEncoding::Utf8);
    EXPECT_EQ(survey.entries.at(0x82A0), 1);
    EXPECT_EQ(survey.entries.at('x'), static_cast<std::int64_t>(kDetectWindow + 10));
}

TEST(ByteOrderMark, NamesTheEncodingOrAsksForMore)
{
    struct Case {
        std::string bytes;
        InputEncoding encoding;
        std::size_t length;
    };
    for (const Case& c : {Case{"\xEF\xBB\xBF" "a", InputEncoding::Utf8, 3}, Case{"\xFF\xFE", InputEncoding::Utf16Le, 2},
                          Case{"\xFE\xFF" "a", InputEncoding::Utf16Be, 2}, Case{"\xEF\xBB", InputEncoding::Auto, 0},
                          Case{"\xEF", InputEncoding::Auto, 0}, Case{"\xFF", InputEncoding::Auto, 0},
                          Case{"\xEF\xBB" "a", InputEncoding::Sjis, 0}, Case{"ab", InputEncoding::Sjis, 0},
                          Case{"", InputEncoding::Auto, 0}}) {
        std::size_t length = 99;
        EXPECT_EQ(ByteOrderMark(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), length),
                  c.encoding)
            << c.bytes.size();
        EXPECT_EQ(length, c.length);
    }
}

TEST(LookalikeWatch, SeesWhatAFileReadAsShiftJisPlainlyIs)
{
    const std::string& text = proseUtf8();
    for (const Form& form : kForms) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{100000}}) {
            EXPECT_EQ(watch(encode(form, text), piece), form.encoding) << form.iconvName << ' ' << piece;
        }
    }
    EXPECT_EQ(watch("only ASCII here\n", 3), InputEncoding::Sjis);
    EXPECT_EQ(watch("\x1B[1mcolour\x1B[0m", 2), InputEncoding::Sjis);
    EXPECT_EQ(watch("", 1), InputEncoding::Sjis);
}

}  // namespace
}  // namespace kazoemi
