// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/inputencoding.h"

namespace kazoemi {
namespace {

// Looks up a table of encoding names and compares each result with the expected encoding or with
// none, then turns each selectable encoding into its option name and looks that up again.
TEST(InputEncodingNamed, TakesNamesAsUsersWriteThem)
{
    const struct {
        const char* name;
        // Empty where the lookup must refuse the name: "utf-16" gives no byte order, while
        // "utf-16le" and "UTF16BE" do and are accepted.
        std::optional<InputEncoding> encoding;
    } cases[] = {
        {"sjis", InputEncoding::Sjis},         {"Shift_JIS", InputEncoding::Sjis},
        {"CP932", InputEncoding::Sjis},        {"windows-31j", InputEncoding::Sjis},
        {"AUTO", InputEncoding::Auto},         {"utf8", InputEncoding::Utf8},
        {"UTF-8", InputEncoding::Utf8},        {"utf-16le", InputEncoding::Utf16Le},
        {"UTF16BE", InputEncoding::Utf16Be},   {"eucjp", InputEncoding::EucJp},
        {"EUC_JP", InputEncoding::EucJp},      {"iso2022jp", InputEncoding::Iso2022Jp},
        {"ascii", std::nullopt},               {"utf-16", std::nullopt},
        {"", std::nullopt},                    {"utf-8-bom", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InputEncodingNamed(c.name), c.encoding) << c.name;
    }
    // Every option name reads back as its own choice.
    for (const InputEncoding choice : kInputEncodingChoices) {
        // An empty optional never equals a choice, so an option name the lookup refuses fails here
        // just as one read as another encoding does.
        EXPECT_EQ(InputEncodingNamed(EncodingOptionName(choice)), choice);
    }
}

}  // namespace
}  // namespace kazoemi
