// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "engine/charcatalogue.h"
#include "table/surveysession.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// One session over a catalogue: the rebuild decides the rows, every later question reads them.
TEST(SurveySession, RebuildsSearchesAndExportsOneTable)
{
    auto catalogue = std::make_unique<CharCatalogue>();
    // The counts add up to 3 + 2 + 1 = 6, the total handed to rebuild below. Characters with a
    // CP932 code are reached through EntryOf, the emoji through OutsideEntry.
    catalogue->EntryOf(0x93FA)->count = 3;  // 日
    catalogue->EntryOf('A')->count = 2;
    catalogue->OutsideEntry(U'\U0001F600').count = 1;
    SurveySession session(*catalogue);
    EXPECT_TRUE(session.empty());

    ASSERT_TRUE(session.rebuild(DisplayFilter{}, SortSettings{}, 6));
    ASSERT_EQ(session.table().size(), 3);
    EXPECT_EQ(session.table().rows[2].entry->codePoint, U'\U0001F600');
    // find answers with a row number that starts at 1, so rows[2] of the table is row 3 here. The
    // bytes are the UTF-8 form of U+1F600.
    EXPECT_EQ(session.find(smCharacter, "\xF0\x9F\x98\x80").row, 3);
    EXPECT_EQ(session.find(smCharacter, "\xF0\x9F\x8D\xA3").outcome, SearchAnswer::Outcome::NotFound);
    // The code is typed in lower-case hex and still matches; count 3 is the highest, which puts
    // the character in row 1.
    EXPECT_EQ(session.find(smSjisCode, "93fa").text(), Utf8ToSjis("・・・発見！ No.1"));
    EXPECT_EQ(session.find(smJisCode, "").text(), SearchErrorText());

    // The row count is not part of the summary passed in; the export takes it from the table.
    // Comparing parsed JSON keeps key order and spacing out of the test.
    session.setSummary({4, 3, 6});
    ExportOptions options;
    options.format = efJson;
    const nlohmann::json json = nlohmann::json::parse(session.exportText(options));
    EXPECT_EQ(json["summary"], nlohmann::json::parse(R"({"files": 4, "processed": 3, "characters": 6, "rows": 3})"));
    // The share is exported as a fraction, 3 / 6 = 0.5, not as a percentage.
    EXPECT_EQ(json["rows"][0]["freq"], 0.5);
    EXPECT_EQ(session.stats().tokens, 6);

    // Nothing the filter lets through: an empty table, which neither finds nor exports a row.
    DisplayFilter kanaOnly{false, false, false, true, false, false, false, false};
    // The session still holds three rows from the first rebuild; a rebuild without rows has to
    // return false and also drop those.
    EXPECT_FALSE(session.rebuild(kanaOnly, SortSettings{}, 6));
    EXPECT_TRUE(session.empty());
    EXPECT_EQ(session.find(smCharacter, "A").outcome, SearchAnswer::Outcome::NotFound);
}

struct KanjidicCase {
    const char* name;
    int column;  // -1: none chosen
    DisplayFilter filter;
    bool wanted;
};

TEST(SurveySession, KanjidicIsWantedForItsColumnsAndItsFilter)
{
    DisplayFilter noJinmei;
    noJinmei.Jinmei = false;
    const KanjidicCase cases[] = {
        {"NothingOfIt", -1, DisplayFilter{}, false},
        {"ClassicColumn", 3, DisplayFilter{}, false},
        {"LevelColumn", kGridLevel, DisplayFilter{}, true},
        {"NewsColumn", kGridNewsRank, DisplayFilter{}, true},
        {"AListLeftOut", -1, noJinmei, true},
    };
    for (const KanjidicCase& c : cases) {
        std::array<bool, kGridColumns> columns{};
        // The -1 must be kept from the cast: as a std::size_t it would index far beyond the array.
        // The fresh array is all false, so a case turns on at most one column.
        if (c.column >= 0) {
            columns[static_cast<std::size_t>(c.column)] = true;
        }
        EXPECT_EQ(SurveySession::KanjidicWanted(columns, c.filter), c.wanted) << c.name;
    }
    EXPECT_GE(SurveySession::DefaultJobs(), 1);
}

}  // namespace
}  // namespace kazoemi
