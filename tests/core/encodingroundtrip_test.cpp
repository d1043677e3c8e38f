// SPDX-License-Identifier: MIT
// Seeded random CP932 text with characters of every kind (ASCII and the line controls, half-width
// kana with and without their marks, every double-byte character CP932 holds, in the code its
// encoder writes for it), converted by glibc iconv to each encoding, counts in that encoding,
// named and found automatically, as the CP932 text counts: the same categories and the same table.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decodetestutil.h"
#include "iconvtestutil.h"

namespace kazoemi {
namespace {

using testing::DecodedSurvey;
using testing::iconvConvert;
using testing::surveyDecoded;
using testing::surveySjis;

std::string cp932Bytes(unsigned code)
{
    return code < 0x100 ? std::string(1, static_cast<char>(code))
                        : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Every double-byte code CP932 assigns whose character the CP932 encoder writes back as that code.
const std::vector<unsigned>& canonicalDoubleBytes()
{
    static const std::vector<unsigned> codes = [] {
        std::vector<unsigned> result;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead < 0xE0) {
                continue;
            }
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                const std::string bytes = cp932Bytes(lead << 8 | trail);
                const auto utf8 = iconvConvert("UTF-8", "CP932", bytes);
                if (utf8 && iconvConvert("CP932", "UTF-8", *utf8) == bytes) {
                    result.push_back(lead << 8 | trail);
                }
            }
        }
        return result;
    }();
    return codes;
}

// Random CP932 text of `chars` characters from `doubleBytes` and, when `halfWidthKana`, the kana.
std::string randomCp932(std::uint32_t seed, std::size_t chars, const std::vector<unsigned>& doubleBytes,
                        bool halfWidthKana)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<unsigned> ascii(0x20, 0x7E);
    std::uniform_int_distribution<unsigned> kana(0xA1, 0xDF);
    std::uniform_int_distribution<std::size_t> pick(0, doubleBytes.size() - 1);
    static const char kControls[] = {'\t', '\n', '\r'};
    std::string text;
    for (std::size_t i = 0; i < chars; ++i) {
        const int k = kind(rng);
        if (k < 25) {
            text += static_cast<char>(ascii(rng));
        } else if (k < 30) {
            text += kControls[static_cast<std::size_t>(k) % 3];
        } else if (k < 45 && halfWidthKana) {
            text += static_cast<char>(kana(rng));
        } else {
            text += cp932Bytes(doubleBytes[pick(rng)]);
        }
    }
    return text;
}

// ISO-2022-JP written from EUC-JP (as iconv's CP932-compatible EUC-JP writes it): JIS X 0208 by
// ESC $ B, the third plane by ESC $ ( D, half-width kana by ESC ( I or by SO and SI. The writers
// that shift to kana start in JIS X 0201 Roman (ESC ( J), whose yen sign and overline are read
// where CP932 has them, as its backslash and tilde.
std::string iso2022FromEucJp(const std::string& euc, bool kanaByShift)
{
    enum { Ascii, Kana, Jis0208, Jis0212 } mode = Ascii;
    bool shifted = false;
    std::string out = kanaByShift ? "\x1B(J" : "";
    auto enter = [&](int wanted) {
        if (kanaByShift && wanted == Kana) {
            if (!shifted) {
                out += '\x0E';
                shifted = true;
            }
            return;
        }
        if (shifted) {
            out += '\x0F';
            shifted = false;
        }
        if (mode != wanted) {
            static const char* const kEscapes[] = {"\x1B(B", "\x1B(I", "\x1B$B", "\x1B$(D"};
            static const char* const kRomanEscapes[] = {"\x1B(J", "\x1B(I", "\x1B$B", "\x1B$(D"};
            out += kanaByShift ? kRomanEscapes[wanted] : kEscapes[wanted];
            mode = static_cast<decltype(mode)>(wanted);
        }
    };
    for (std::size_t i = 0; i < euc.size();) {
        const auto b = static_cast<unsigned char>(euc[i]);
        if (b < 0x80) {
            enter(Ascii);
            out += static_cast<char>(b);
            i += 1;
        } else if (b == 0x8E) {
            enter(Kana);
            out += static_cast<char>(euc[i + 1] & 0x7F);
            i += 2;
        } else if (b == 0x8F) {
            enter(Jis0212);
            out += static_cast<char>(euc[i + 1] & 0x7F);
            out += static_cast<char>(euc[i + 2] & 0x7F);
            i += 3;
        } else {
            enter(Jis0208);
            out += static_cast<char>(b & 0x7F);
            out += static_cast<char>(euc[i + 1] & 0x7F);
            i += 2;
        }
    }
    enter(Ascii);
    return out;
}

void expectSameAsCp932(InputEncoding choice, const std::string& bytes, const DecodedSurvey& expected,
                       InputEncoding readAs, const char* what)
{
    DecodedSurvey want = expected;
    want.readAs = readAs;
    EXPECT_EQ(surveyDecoded(choice, bytes), want) << what << ", read as " << EncodingName(choice);
    EXPECT_EQ(surveyDecoded(choice, bytes, 4093), want) << what << ", in pieces, read as " << EncodingName(choice);
}

class RoundTrip : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RoundTrip, UnicodeEncodingsCountAsCp932)
{
    const std::string cp932 = randomCp932(GetParam(), 4000, canonicalDoubleBytes(), true);
    const DecodedSurvey expected = surveySjis(cp932);
    struct Form {
        const char* iconvName;
        InputEncoding encoding;
        const char* mark;  // the byte-order mark that lets the automatic choice find UTF-16
    };
    for (const Form& form : {Form{"UTF-8", InputEncoding::Utf8, ""},
                             Form{"UTF-16LE", InputEncoding::Utf16Le, "\xFF\xFE"},
                             Form{"UTF-16BE", InputEncoding::Utf16Be, "\xFE\xFF"}}) {
        const auto bytes = iconvConvert(form.iconvName, "CP932", cp932);
        ASSERT_TRUE(bytes) << form.iconvName;
        expectSameAsCp932(form.encoding, *bytes, expected, form.encoding, form.iconvName);
        expectSameAsCp932(InputEncoding::Auto, form.mark + *bytes, expected, form.encoding, form.iconvName);
    }
}

// The characters iconv's EUC-JP-MS writes in rows 89 to 92 are user-defined ones there; this
// program reads those rows as the NEC selection of IBM extensions, as Windows and web browsers
// write them, so the text leaves them out.
const std::vector<unsigned>& eucJpRoundTripCodes()
{
    static const std::vector<unsigned> codes = [] {
        std::vector<unsigned> result;
        for (const unsigned code : canonicalDoubleBytes()) {
            const auto euc = iconvConvert("EUC-JP-MS", "CP932", cp932Bytes(code));
            const auto lead = euc ? static_cast<unsigned char>((*euc)[0]) : 0;
            if (euc && !(euc->size() == 2 && lead >= 0xF9 && lead <= 0xFC)) {
                result.push_back(code);
            }
        }
        return result;
    }();
    return codes;
}

TEST_P(RoundTrip, EucJpAndIso2022JpCountAsCp932)
{
    const std::string cp932 = randomCp932(GetParam(), 4000, eucJpRoundTripCodes(), true);
    const DecodedSurvey expected = surveySjis(cp932);
    const auto euc = iconvConvert("EUC-JP-MS", "CP932", cp932);
    ASSERT_TRUE(euc);
    expectSameAsCp932(InputEncoding::EucJp, *euc, expected, InputEncoding::EucJp, "EUC-JP-MS");
    expectSameAsCp932(InputEncoding::Auto, *euc, expected, InputEncoding::EucJp, "EUC-JP-MS");
    for (const bool kanaByShift : {false, true}) {
        const std::string iso = iso2022FromEucJp(*euc, kanaByShift);
        const char* what = kanaByShift ? "ISO-2022-JP, kana by SO/SI" : "ISO-2022-JP, kana by ESC ( I";
        expectSameAsCp932(InputEncoding::Iso2022Jp, iso, expected, InputEncoding::Iso2022Jp, what);
        expectSameAsCp932(InputEncoding::Auto, iso, expected, InputEncoding::Iso2022Jp, what);
    }
}

// iconv's own ISO-2022-JP writer, on the characters it takes (ASCII and JIS X 0208).
TEST_P(RoundTrip, IconvIso2022JpCountsAsCp932)
{
    static const std::vector<unsigned> codes = [] {
        std::vector<unsigned> result;
        for (const unsigned code : canonicalDoubleBytes()) {
            if (iconvConvert("ISO-2022-JP", "CP932", cp932Bytes(code))) {
                result.push_back(code);
            }
        }
        return result;
    }();
    const std::string cp932 = randomCp932(GetParam(), 4000, codes, false);
    const auto iso = iconvConvert("ISO-2022-JP", "CP932", cp932);
    ASSERT_TRUE(iso);
    const DecodedSurvey expected = surveySjis(cp932);
    expectSameAsCp932(InputEncoding::Iso2022Jp, *iso, expected, InputEncoding::Iso2022Jp, "ISO-2022-JP");
    expectSameAsCp932(InputEncoding::Auto, *iso, expected, InputEncoding::Iso2022Jp, "ISO-2022-JP");
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundTrip, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace kazoemi
