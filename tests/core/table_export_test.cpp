// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "scantestutil.h"
#include "table/displaylist.h"
#include "table/exporttable.h"
#include "util/outputfile.h"
#include "table/gridcells.h"
#include "table/resulttable.h"
#include "table/sortrank.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
using testing::writeFile;

// Checks the text a counted-character table exports to, as aligned columns, separated fields, CSV
// and JSON, and the file that text is written to. Tests build a ResultTable from RowSpec rows
// through TableOf, or from a filled catalogue through BuildDisplayList, SortDisplayList and
// BuildResultTable, then set ExportOptions and compare bytes or parsed JSON. Most go through
// ExportText in memory, while the tests that need a file call ExportTable inside a temporary
// folder. Rows hold pointers to entries of a catalogue, so the catalogue must outlive the table.
// Expected texts are readable UTF-8 and pass through Utf8ToSjis where CP932 output is compared.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass takes the text before one CR LF and resumes two bytes later, so "a\r\n\r\n" gives
    // "a" and an empty line. An empty text gives no lines and still passes the check below, since
    // start and size are both 0.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// The entries every table of these tests points into.
CharCatalogue& Catalogue()
{
    // One catalogue serves the whole test program, so entry pointers stay usable after the helper
    // that fetched them returns. Counts live in the table rows and not in these entries; a test
    // that sets entry counts makes a catalogue of its own.
    static CharCatalogue catalogue;
    return catalogue;
}

const CharEntry* Entry(std::uint32_t code) { return Catalogue().EntryOf(code); }
// Takes the address of the returned reference. Some tables hold two such entries at once, so the
// first must stay where it is when the second is asked for.
const CharEntry* Outside(char32_t codePoint) { return &Catalogue().OutsideEntry(codePoint); }

// One table row without its cumulative count, which TableOf works out. The defaults let a test
// leave out the document count and the kanji class when its columns do not show them.
struct RowSpec {
    const CharEntry* entry;
    std::int64_t count;
    std::int64_t rank;
    std::int64_t docs = 0;
    KanjiInfo kanji = {};
};

// A table of the given rows over `total` characters, the cumulative counts running down the rows.
ResultTable TableOf(std::vector<RowSpec> specs, std::int64_t total)
{
    ResultTable table;
    // The total is given and not summed from the rows, so shares need not add up to 100%: the
    // worked example counts 165 of 1,000 characters.
    table.total = total;
    std::int64_t cumulative = 0;
    for (const RowSpec& spec : specs) {
        // Added before the row is stored, so a row's cumulative count includes its own: counts 120
        // and 45 give 120 and 165.
        cumulative += spec.count;
        table.rows.push_back({spec.entry, spec.count, spec.rank, cumulative, spec.docs, spec.kanji});
    }
    return table;
}

// The table of the worked example: sorted by count, two rows of 1,000 characters.
ResultTable WorkedGrid()
{
    // The codes are の and 日 in CP932. Only the second row has a kanji class and a newspaper rank,
    // so the first one shows how empty cells are written.
    return TableOf({{Entry(0x82CC), 120, 1, 3}, {Entry(0x93FA), 45, 2, 1, {KanjiLevel::Kyouiku1, 1}}}, 1000);
}

class ExportFileTest : public ::testing::Test {
protected:
    testing::TempDir temp;
    // Must stay below temp: members are initialised in the order they are declared, and this one
    // is taken from temp.
    const fs::path& dir = temp.root();
};

struct LayoutCase {
    const char* name;
    ExportFormat format;
    std::string expected;  // UTF-8 for readability; converted before comparing
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class WorkedExampleTest : public ExportFileTest, public ::testing::WithParamInterface<LayoutCase> {};

// Runs once for each layout and holds the file and the in-memory text to the same bytes, so the
// two ways of exporting cannot drift apart.
TEST_P(WorkedExampleTest, WritesTheFileByteForByte)
{
    const LayoutCase& c = GetParam();
    const ResultTable grid = WorkedGrid();
    ExportOptions options;
    options.format = c.format;
    const fs::path path = dir / "table.txt";
    ExportTable(path.string(), options, grid);
    // The options leave the encoding at its default, which is CP932, so the readable text has to
    // be converted before it is compared.
    const std::string expected = Utf8ToSjis(c.expected);
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(ExportText(options, grid), expected);
}

// The share is count / total in percent with three decimals: 120 / 1000 gives 12.000 and 45 / 1000
// gives 4.500. JIS is worked out from the S-JIS code, 82CC becoming 244E. The separated layouts
// carry the same fields without padding.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WorkedExampleTest,
    ::testing::Values(
        LayoutCase{"Aligned", efAligned,
                   "     No   順位  文字  使用回数  頻度(%) S-JIS   JIS\r\n"
                   "      1      1    の       120   12.000  82CC  244E\r\n"
                   "      2      2    日        45    4.500  93FA  467C\r\n"},
        LayoutCase{"Comma", efComma,
                   "No,順位,文字,使用回数,頻度(%),S-JIS,JIS\r\n"
                   "1,1,の,120,12.000,82CC,244E\r\n"
                   "2,2,日,45,4.500,93FA,467C\r\n"},
        LayoutCase{"Tab", efTab,
                   "No\t順位\t文字\t使用回数\t頻度(%)\tS-JIS\tJIS\r\n"
                   "1\t1\tの\t120\t12.000\t82CC\t244E\r\n"
                   "2\t2\t日\t45\t4.500\t93FA\t467C\r\n"},
        LayoutCase{"Space", efSpace,
                   "No 順位 文字 使用回数 頻度(%) S-JIS JIS\r\n"
                   "1 1 の 120 12.000 82CC 244E\r\n"
                   "2 2 日 45 4.500 93FA 467C\r\n"}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return p.param.name; });

TEST(ExportText, WorkedExampleLineLengths)
{
    const ResultTable grid = WorkedGrid();
    ExportOptions options;
    for (const std::string& line : Lines(ExportText(options, grid))) {
        // Widths are in CP932 bytes, two for each full-width character: 7 + 7 + 6 + 10 + 9 + 6 + 6
        // = 51 for the seven classic columns. The header has to fill the same widths as the rows.
        EXPECT_EQ(line.size(), 51u);
    }
    options.format = efComma;
    const auto lines = Lines(ExportText(options, grid));
    ASSERT_EQ(lines.size(), 3u);
    // Captions of 2 + 4 + 4 + 8 + 7 + 5 + 3 bytes and six commas make 39. The rows differ by two
    // bytes, as 45 and 4.500 are each one digit shorter than 120 and 12.000.
    EXPECT_EQ(lines[0].size(), 39u);
    EXPECT_EQ(lines[1].size(), 27u);
    EXPECT_EQ(lines[2].size(), 25u);
}

TEST(ExportText, RankItemIsDroppedWhenTheTableIsSortedByCode)
{
    // A separate catalogue, because the loop below writes counts into its entries and the shared
    // one would carry them into other tests.
    auto catalogue = std::make_unique<CharCatalogue>();
    for (const std::uint32_t code : {9u, 65u, 0x82CCu, 0x93FAu}) {
        // Four characters counted three times each make the total of 12 passed below, so each
        // share is 25.000.
        catalogue->EntryOf(code)->count = 3;
    }
    DisplayList list;
    ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list));
    SortDisplayList(list, SortSettings{1, 1, 0});
    // The same settings go to the sort and to the table: the sort orders the rows, and the table
    // learns from the settings whether it has ranks.
    ResultTable grid = BuildResultTable(list, SortSettings{1, 1, 0}, 12);

    const std::string rankCaption = Utf8ToSjis("順位");
    for (const ExportFormat format : {efAligned, efComma, efTab, efSpace}) {
        ExportOptions options;
        options.format = format;
        const auto lines = Lines(ExportText(options, grid));
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0].find(rankCaption), std::string::npos) << "layout " << format;
        if (format == efAligned) {
            for (const std::string& line : lines) {
                // The rank column is 7 bytes wide, so dropping it takes a line from 51 to 44.
                // Header and rows must both lose it, or the columns would no longer line up.
                EXPECT_EQ(line.size(), 44u);
            }
            EXPECT_EQ(lines[1], "      1   TAB         3   25.000  0009  0009");
        } else {
            const std::string sep(1, format == efComma ? ',' : format == efTab ? '\t' : ' ');
            // Index 2 is the second row, after the header and TAB, since code 9 sorts before 65.
            // The row number is still written; it is the rank alone that goes.
            EXPECT_EQ(lines[2], "2" + sep + "A" + sep + "3" + sep + "25.000" + sep + "0041" + sep + "0041");
        }
    }

    // Sorted by count the same table has ranks, and they are written.
    SortDisplayList(list, SortSettings{0, 0, 0});
    // The table is built again and not merely re-sorted, because the old one was made for a sort
    // without ranks.
    grid = BuildResultTable(list, SortSettings{0, 0, 0}, 12);
    EXPECT_EQ(Lines(ExportText(ExportOptions{}, grid))[0].size(), 51u);
}

TEST(ExportText, RankIsLeftOutOfASelectionOfATableWithoutRanks)
{
    ResultTable grid = WorkedGrid();
    // The rows still hold ranks 1 and 2, so it is this flag and not the rank values that drops the
    // column. The expected line starts with 2: the row number is the place in the table, not in
    // the selection.
    grid.ranked = false;
    ExportOptions options;
    options.format = efComma;
    options.header = false;
    options.allRows = false;
    options.firstRow = 2;
    options.lastRow = 2;
    EXPECT_EQ(ExportText(options, grid), Utf8ToSjis("2,日,45,4.500,93FA,467C\r\n"));
}

struct SelectionCase {
    const char* name;
    ExportOptions options;
    std::string expected;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

// The first and last row count only when allRows is false; cases that export everything pass 1, 1
// and still get all five rows.
ExportOptions Options(ExportFormat format, bool allRows, int first, int last, bool header,
                      std::array<bool, kGridColumns> items)
{
    ExportOptions o;
    o.format = format;
    o.allRows = allRows;
    o.firstRow = first;
    o.lastRow = last;
    o.header = header;
    o.items = items;
    return o;
}

// Every classic item; the added ones have a test of their own.
constexpr std::array<bool, kGridColumns> kAll{true, true, true, true, true, true, true};
// Empty braces set every item to false. In the lists beside it, too, the elements past the seven
// given are false, so the added columns stay off.
constexpr std::array<bool, kGridColumns> kNone{};
constexpr std::array<bool, kGridColumns> kNoAndChar{true, false, true, false, false, false, false};

class ExportChoicesTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(ExportChoicesTest, WritesTheChosenRowsAndItems)
{
    // Five rows: No 1..5, characters a..e.
    std::vector<RowSpec> rows;
    for (int r = 1; r <= 5; ++r) {
        // Counts run from 9 down to 5 while ranks run from 1 to 5, so row r has the r-th letter
        // and can be told apart in the output.
        rows.push_back({Entry(static_cast<std::uint32_t>('a' + r - 1)), 10 - r, r});
    }
    const ResultTable grid = TableOf(rows, 100);
    const SelectionCase& c = GetParam();
    EXPECT_EQ(ExportText(c.options, grid), c.expected);
}

// With no items chosen each line is still ended, giving six line ends with a header and five
// without. The bounds may come in either order, 4 to 2 giving rows 2, 3 and 4, and 4 to 9 stops at
// row 5. A format number without a layout gives an empty text, even without a header line.
INSTANTIATE_TEST_SUITE_P(
    Choices, ExportChoicesTest,
    ::testing::Values(
        SelectionCase{"NoItemsOnlyLineEnds", Options(efAligned, true, 1, 1, true, kNone),
                      "\r\n\r\n\r\n\r\n\r\n\r\n"},
        SelectionCase{"NoItemsSeparatedLayout", Options(efComma, true, 1, 1, false, kNone),
                      "\r\n\r\n\r\n\r\n\r\n"},
        SelectionCase{"NoHeaderStartsWithRowOne", Options(efComma, true, 1, 1, false, kNoAndChar),
                      "1,a\r\n2,b\r\n3,c\r\n4,d\r\n5,e\r\n"},
        SelectionCase{"SelectionWithHeaderOnTop", Options(efComma, false, 2, 4, true, kNoAndChar),
                      Utf8ToSjis("No,文字\r\n2,b\r\n3,c\r\n4,d\r\n")},
        SelectionCase{"SelectionDraggedUpwards", Options(efTab, false, 4, 2, false, kNoAndChar),
                      "2\tb\r\n3\tc\r\n4\td\r\n"},
        SelectionCase{"CurrentRowOnly", Options(efSpace, false, 3, 3, false, kNoAndChar),
                      "3 c\r\n"},
        SelectionCase{"SelectionBeyondTheTableIsCut", Options(efComma, false, 4, 9, false,
                                                              kNoAndChar),
                      "4,d\r\n5,e\r\n"},
        SelectionCase{"AlignedSubset", Options(efAligned, false, 5, 5, false, kNoAndChar),
                      "      5     e\r\n"},
        SelectionCase{"NoLayoutWritesNothing", Options(-1, true, 1, 1, true, kAll), ""},
        SelectionCase{"UnknownLayoutWritesNothing", Options(6, true, 1, 1, true, kAll), ""}),
    [](const ::testing::TestParamInfo<SelectionCase>& p) { return p.param.name; });

TEST(ExportText, FieldsAreNeverCutAndTextsAreBare)
{
    // Shares of the first count: 100% and 1000%, which fill their field.
    const ResultTable grid = TableOf({{Entry(','), 1234567890, 1}, {Entry('A'), 12345678901, 2}}, 1234567890);
    ExportOptions options;
    options.header = false;
    // The count field is 10 wide. Ten digits fill it and touch the character before, and eleven
    // digits push the rest of the line right by one instead of losing a digit.
    EXPECT_EQ(ExportText(options, grid),
              "      1      1     ,1234567890  100.000  002C  002C\r\n"
              "      2      2     A12345678901 1000.000  0041  0041\r\n");
    options.format = efComma;
    // The three commas in a row are a separator, the character itself and the next separator. This
    // layout does not quote, so such a line cannot be split back reliably; CSV is the layout that
    // quotes.
    EXPECT_EQ(ExportText(options, grid),
              "1,1,,,1234567890,100.000,002C,002C\r\n"
              "2,2,A,12345678901,1000.000,0041,0041\r\n");
}

TEST(ExportText, CodePointsStayApartFromTheFieldBefore)
{
    const ResultTable grid = TableOf({{Outside(0x20BB7), 3, 1}, {Outside(0xE9), 1, 2}}, 4);
    ExportOptions options;
    options.header = false;
    // U+00E9 is exactly as wide as the 6-wide fields and U+20BB7 is wider, so each gets one space
    // in front and the line grows. Without it the code point would run into the field before.
    EXPECT_EQ(ExportText(options, grid),
              "      1      1 U+20BB7         3   75.000 U+20BB7 U+20BB7\r\n"
              "      2      2 U+00E9         1   25.000 U+00E9 U+00E9\r\n");
    options.format = efTab;
    // The separator already keeps the fields apart here, so no extra space is added.
    EXPECT_EQ(ExportText(options, grid),
              "1\t1\tU+20BB7\t3\t75.000\tU+20BB7\tU+20BB7\r\n"
              "2\t2\tU+00E9\t1\t25.000\tU+00E9\tU+00E9\r\n");
}

// In UTF-8 the text layouts are the Shift_JIS text converted, after a byte-order mark when chosen.
TEST(ExportText, Utf8IsTheShiftJisTextConverted)
{
    const ResultTable grid = WorkedGrid();
    for (const ExportFormat format : {efAligned, efComma, efTab, efSpace, efCsv}) {
        ExportOptions options;
        options.format = format;
        const std::string sjis = ExportText(options, grid);
        EXPECT_TRUE(ExportIsCp932(options));
        options.encoding = ExportEncoding::Utf8;
        EXPECT_EQ(ExportText(options, grid), SjisToUtf8(sjis)) << format;
        EXPECT_FALSE(ExportIsCp932(options));
        // The mark comes once, before the whole text, and is not part of what SjisToUtf8 gives.
        options.encoding = ExportEncoding::Utf8Bom;
        EXPECT_EQ(ExportText(options, grid), "\xEF\xBB\xBF" + SjisToUtf8(sjis)) << format;
    }
    ExportOptions none;
    // With no layout there is nothing to mark, so the text stays empty even though the encoding
    // asks for a byte-order mark.
    none.format = -1;
    none.encoding = ExportEncoding::Utf8Bom;
    EXPECT_EQ(ExportText(none, grid), "");
}

// A character CP932 cannot hold is itself in the character column (two places wide in the
// aligned layout, as a full-width character), its code point in the code columns; a code CP932
// leaves unassigned is its bytes in hexadecimal.
TEST(ExportText, Utf8ShowsCharactersOutsideCp932AsThemselves)
{
    const ResultTable grid = TableOf({{Outside(0x20BB7), 3, 1}, {Entry(0x82CC), 1, 2}, {Entry(0x8240), 1, 2}}, 5);
    ExportOptions options;
    options.header = false;
    options.encoding = ExportEncoding::Utf8;
    // Padding goes by places and not by UTF-8 bytes: 𠮷 takes four bytes but two places, so it gets
    // four spaces like の. <8240> fills its field of six and so gets the extra space a code point
    // gets.
    EXPECT_EQ(ExportText(options, grid),
              "      1      1    𠮷         3   60.000 U+20BB7 U+20BB7\r\n"
              "      2      2    の         1   20.000  82CC  244E\r\n"
              "      3      2 <8240>         1   20.000  8240  2321\r\n");
    options.format = efComma;
    EXPECT_EQ(ExportText(options, grid),
              "1,1,𠮷,3,60.000,U+20BB7,U+20BB7\r\n"
              "2,2,の,1,20.000,82CC,244E\r\n"
              "3,2,<8240>,1,20.000,8240,2321\r\n");
}

// JSON: UTF-8 whatever the encoding chosen, the summary, and each row's chosen items under their
// keys as values: shares as the exact fraction, codes as integers, the character beside its
// label; no header line, and the rank only while the table shows ranks.
TEST(ExportText, JsonParsesBackToTheTable)
{
    ResultTable grid = WorkedGrid();
    ExportOptions options;
    options.format = efJson;
    // Files, processed files and characters, in that order. The summary's row count is not given
    // here; the export works it out.
    options.summary = {3, 2, 1000};
    EXPECT_FALSE(ExportIsCp932(options));
    // A parsed nlohmann::json object keeps its keys sorted, so this comparison cannot see the
    // order they were written in. That is why the raw text is searched for two keys further down.
    const nlohmann::json all = nlohmann::json::parse(ExportText(options, grid));
    EXPECT_EQ(all, nlohmann::json::parse(R"({
        "summary": {"files": 3, "processed": 2, "characters": 1000, "rows": 2},
        "rows": [
            {"no": 1, "rank": 1, "char": "の", "label": "の", "count": 120, "freq": 0.12, "sjis": 33484,
             "jis": 9294},
            {"no": 2, "rank": 2, "char": "日", "label": "日", "count": 45, "freq": 0.045, "sjis": 37882,
             "jis": 18044}
        ]})"));
    // The keys in the table's order.
    EXPECT_LT(ExportText(options, grid).find("\"no\""), ExportText(options, grid).find("\"jis\""));

    // Rank, character and count. The label has no item of its own and comes with the character.
    options.items = {false, true, true, true, false, false, false};
    options.allRows = false;
    options.firstRow = 2;
    options.lastRow = 2;
    options.encoding = ExportEncoding::Utf8Bom;  // JSON has no byte-order mark
    const std::string text = ExportText(options, grid);
    EXPECT_EQ(text.substr(0, 1), "{");
    EXPECT_EQ(nlohmann::json::parse(text)["rows"],
              nlohmann::json::parse(R"([{"rank": 2, "char": "日", "label": "日", "count": 45}])"));
    // The summary counts the rows exported, one here, and not the two of the table.
    EXPECT_EQ(nlohmann::json::parse(text)["summary"]["rows"], 1);

    // Sorted by code: no ranks in the table, none in the rows.
    grid.ranked = false;
    // The rank item is still chosen, so its key is missing because the table has no ranks, and not
    // because of the options.
    EXPECT_FALSE(nlohmann::json::parse(ExportText(options, grid))["rows"][0].contains("rank"));
}

// A cell that is no text in any encoding (a surrogate's code point, bytes no encoding has)
// never fails the JSON export: it is written with U+FFFD in place of what cannot be written.
TEST(ExportText, JsonWritesOddCellsWithoutFailing)
{
    // Code points no character has: a surrogate and one past Unicode.
    const ResultTable table = TableOf({{Outside(0xD800), 3, 1}, {Outside(0x110000), 1, 2}}, 4);
    ExportOptions options;
    options.format = efJson;
    std::string text;
    // nlohmann's dump throws on invalid UTF-8 unless told to replace or ignore it, so one odd cell
    // could otherwise lose the whole export. The text is declared outside the macro because it is
    // parsed afterwards.
    ASSERT_NO_THROW(text = ExportText(options, table));
    const nlohmann::json parsed = nlohmann::json::parse(text);
    ASSERT_EQ(parsed["rows"].size(), 2u);
    EXPECT_EQ(parsed["rows"][0]["count"], 3);
    EXPECT_EQ(parsed["rows"][1]["count"], 1);
}

// The columns a user may add, in each layout, after the classic ones.
TEST(ExportText, AddedColumnsInEveryLayout)
{
    const ResultTable grid = WorkedGrid();
    ExportOptions options;
    // The first seven flags are the classic items, here character and count; the other six are
    // cumulative share, documents, Unicode, kuten, class and newspaper rank.
    options.items = {false, false, true, true, false, false, false, true, true, true, true, true, true};
    struct Layout {
        ExportFormat format;
        const char* text;
    };
    // The cumulative share of the second row is (120 + 45) / 1000 = 16.500. Kuten is each JIS byte
    // less 0x20, in decimal: 244E gives 04-46. The empty cells of の keep their separators or
    // padding, so its line ends in two commas, tabs or spaces.
    const Layout layouts[] = {
        {efAligned, "  文字  使用回数  累積(%)  文書数        Unicode  区点    区分  新聞順位\r\n"
                    "    の       120   12.000       3         U+306E 04-46                  \r\n"
                    "    日        45   16.500       1         U+65E5 38-92   教育1         1\r\n"},
        {efComma, "文字,使用回数,累積(%),文書数,Unicode,区点,区分,新聞順位\r\n"
                  "の,120,12.000,3,U+306E,04-46,,\r\n"
                  "日,45,16.500,1,U+65E5,38-92,教育1,1\r\n"},
        {efTab, "文字\t使用回数\t累積(%)\t文書数\tUnicode\t区点\t区分\t新聞順位\r\n"
                "の\t120\t12.000\t3\tU+306E\t04-46\t\t\r\n"
                "日\t45\t16.500\t1\tU+65E5\t38-92\t教育1\t1\r\n"},
        {efSpace, "文字 使用回数 累積(%) 文書数 Unicode 区点 区分 新聞順位\r\n"
                  "の 120 12.000 3 U+306E 04-46  \r\n"
                  "日 45 16.500 1 U+65E5 38-92 教育1 1\r\n"},
    };
    for (const Layout& layout : layouts) {
        options.format = layout.format;
        EXPECT_EQ(ExportText(options, grid), Utf8ToSjis(layout.text)) << layout.format;
    }
    options.format = efJson;
    // Shares are fractions here, 0.165 for 16.500 percent. The two empty cells differ: a missing
    // class is an empty string, a missing newspaper rank is null.
    EXPECT_EQ(nlohmann::json::parse(ExportText(options, grid))["rows"],
              nlohmann::json::parse(R"([
                  {"char": "の", "label": "の", "count": 120, "cum": 0.12, "docs": 3, "unicode": "U+306E",
                   "kuten": "04-46", "level": "", "news": null},
                  {"char": "日", "label": "日", "count": 45, "cum": 0.165, "docs": 1, "unicode": "U+65E5",
                   "kuten": "38-92", "level": "教育1", "news": 1}])"));
}

// One row of every kind of character, and the two that a comma-separated file must quote.
ResultTable EveryKindOfCharacter()
{
    // The counts add up to the total of 46, and the last two rows share rank 9 because both count
    // 1. Code 225 is one entry that stands for two code points, ｶ and its voiced mark.
    return TableOf({{Entry('"'), 9, 1},
                    {Entry(','), 8, 2},
                    {Entry(9), 7, 3},
                    {Entry(32), 6, 4},
                    {Entry(0x8140), 5, 5},
                    {Entry(225), 4, 6},
                    {Entry(0xB1), 3, 7},
                    {Entry(0x889F), 2, 8},
                    {Entry(0x8240), 1, 9},
                    {Outside(0x1F600), 1, 9}},
                   46);
}

// CSV quotes exactly the fields that need it and doubles their quotes; everything else is the
// comma layout's, in either encoding.
TEST(ExportText, CsvQuotesTheFieldsThatNeedIt)
{
    const ResultTable table = EveryKindOfCharacter();
    ExportOptions options;
    options.format = efCsv;
    options.items = {true, false, true, true, false, true, false};
    options.encoding = ExportEncoding::Utf8;
    // A field that is a single quote becomes four: the opening one, the doubled character and the
    // closing one. Names such as TAB and SPC stand in for characters that would not show, so they
    // need no quoting.
    EXPECT_EQ(ExportText(options, table),
              "No,文字,使用回数,S-JIS\r\n"
              "1,\"\"\"\",9,0022\r\n"
              "2,\",\",8,002C\r\n"
              "3,TAB,7,0009\r\n"
              "4,SPC,6,0020\r\n"
              "5,WSP,5,8140\r\n"
              "6,ｶﾞ,4,00E1\r\n"
              "7,ｱ,3,00B1\r\n"
              "8,亜,2,889F\r\n"
              "9,<8240>,1,8240\r\n"
              "10,😀,1,U+1F600\r\n");
    // The comma layout of the same rows stays bare.
    options.format = efComma;
    options.header = false;
    options.allRows = false;
    options.firstRow = 1;
    options.lastRow = 2;
    EXPECT_EQ(ExportText(options, table), "1,\",9,0022\r\n2,,,8,002C\r\n");
    // In CP932 a double-byte character whose trail byte is no separator is never quoted.
    options.format = efCsv;
    options.encoding = ExportEncoding::Sjis;
    // Row 8 is 亜, whose CP932 bytes are 88 9F. They are expected raw, without quotes around them.
    options.firstRow = options.lastRow = 8;
    EXPECT_EQ(ExportText(options, table), "8,\x88\x9F,2,889F\r\n");
}

// JSON hands on the character itself, the table's label beside it, codes as integers (null for a
// character CP932 cannot hold) and Unicode as the code points of the character.
TEST(ExportText, JsonGivesTheCharacterAndItsLabel)
{
    ExportOptions options;
    options.format = efJson;
    options.items = {false, false, true, false, false, true, true, false, false, true, false, false, false};
    const nlohmann::json rows = nlohmann::json::parse(ExportText(options, EveryKindOfCharacter()))["rows"];
    // The last two rows are opposites. 8240 has codes but no character, so char is null and
    // unicode empty; 😀 is a character without a CP932 code, so sjis and jis are null. Single-byte
    // characters have the same number in both code fields.
    EXPECT_EQ(rows, nlohmann::json::parse(R"([
        {"char": "\"", "label": "\"", "sjis": 34, "jis": 34, "unicode": "U+0022"},
        {"char": ",", "label": ",", "sjis": 44, "jis": 44, "unicode": "U+002C"},
        {"char": "\t", "label": "TAB", "sjis": 9, "jis": 9, "unicode": "U+0009"},
        {"char": " ", "label": "SPC", "sjis": 32, "jis": 32, "unicode": "U+0020"},
        {"char": "\u3000", "label": "WSP", "sjis": 33088, "jis": 8481, "unicode": "U+3000"},
        {"char": "ｶﾞ", "label": "ｶﾞ", "sjis": 225, "jis": 225, "unicode": "U+FF76 U+FF9E"},
        {"char": "ｱ", "label": "ｱ", "sjis": 177, "jis": 177, "unicode": "U+FF71"},
        {"char": "亜", "label": "亜", "sjis": 34975, "jis": 12321, "unicode": "U+4E9C"},
        {"char": null, "label": "<8240>", "sjis": 33344, "jis": 8993, "unicode": ""},
        {"char": "😀", "label": "😀", "sjis": null, "jis": null, "unicode": "U+1F600"}])"));
}

// A share far below the table's 0.001 is still exact in JSON: count / total as a double.
TEST(ExportText, JsonSharesAreExactFarBelowTheTablesDigits)
{
    // Past the 32-bit range, so the counts must stay 64-bit throughout. A double still holds
    // integers of this size exactly.
    const std::int64_t total = 14'700'000'000;
    const ResultTable table = TableOf({{Entry(0x889F), total - 1, 1}, {Entry('A'), 1, 2}}, total);
    ExportOptions options;
    options.format = efJson;
    options.items = {false, false, false, true, true, false, false, true};
    const nlohmann::json rows = nlohmann::json::parse(ExportText(options, table))["rows"];
    // Exact equality is meant: the expected value is the same division, and the JSON number must
    // carry enough digits to read back as the same double. A share taken from the table's three
    // decimals would come back as 0.
    EXPECT_EQ(rows[1]["freq"].get<double>(), 1.0 / static_cast<double>(total));
    EXPECT_EQ(rows[0]["freq"].get<double>(), static_cast<double>(total - 1) / static_cast<double>(total));
    EXPECT_EQ(rows[1]["cum"].get<double>(), 1.0);
    options.format = efTab;
    options.header = false;
    // The same row in a text layout: 1 in 14.7 billion rounds to 0.000 percent, while the
    // cumulative share reaches 100.000.
    EXPECT_EQ(Lines(ExportText(options, table))[1], "1\t0.000\t100.000");
}

TEST_F(ExportFileTest, ExistingFileIsEmptiedAndRewritten)
{
    const fs::path path = dir / "old.txt";
    // Much longer than the 56 bytes the export writes, so anything left of the old contents would
    // show at the end of the file.
    writeFile(path, std::string(5000, 'x'));
    const ResultTable grid = WorkedGrid();
    ExportOptions options;
    options.format = efComma;
    options.header = false;
    ExportTable(path.string(), options, grid);
    EXPECT_EQ(readFile(path), Utf8ToSjis("1,1,の,120,12.000,82CC,244E\r\n2,2,日,45,4.500,93FA,467C\r\n"));
}

TEST_F(ExportFileTest, NoLayoutLeavesAnEmptyFile)
{
    const fs::path path = dir / "old.txt";
    writeFile(path, "previous contents\r\n");
    ExportOptions options;
    options.format = -1;
    // The text is empty, yet the file is still opened and its old contents are gone.
    ExportTable(path.string(), options, WorkedGrid());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(ExportFileTest, FailuresThrowWithTheSystemText)
{
    const ResultTable grid = WorkedGrid();
    const ExportOptions options;

    // A device is refused, neither written to nor replaced (a full disk is tried in
    // outputfile_test.cpp).
    try {
        ExportTable("/dev/full", options, grid);
        ADD_FAILURE() << "a write to /dev/full was reported as success";
    } catch (const SystemError& e) {
        // Writing to /dev/full would fail with a disk-full error. Getting this text instead shows
        // that the path was refused for what it is, before any write.
        EXPECT_EQ(std::string(e.what()), NotRegularFileText());
    }
    // An export that put a new file in place of the path would leave a regular file here.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    // A path below a regular file cannot be opened.
    const fs::path file = dir / "plain";
    writeFile(file, "x");
    try {
        // Treats the regular file as a folder, which the system reports as ENOTDIR. The error text
        // must be the system's own for that code.
        ExportTable((file / "table.txt").string(), options, grid);
        ADD_FAILURE() << "opening below a regular file was reported as success";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), SystemErrorText(ENOTDIR));
    }
    // The file that stood in the way keeps its contents after the failed export.
    EXPECT_EQ(readFile(file), "x");

    // A folder that does not exist.
    EXPECT_THROW(ExportTable((dir / "missing" / "t.txt").string(), options, grid), SystemError);
}

TEST(ExportTexts, StatusAndTitleInCp932)
{
    // The texts are expected as raw CP932 bytes, so this check does not depend on Utf8ToSjis being
    // right.
    EXPECT_EQ(NoExportDataText(),
              "\x8F\x6F\x97\xCD\x83\x66\x81\x5B\x83\x5E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
    EXPECT_EQ(ExportedText(), "\x81\x45\x81\x45\x81\x45\x8F\x6F\x97\xCD\x82\xB5\x82\xDC\x82\xB5\x82\xBD");
    EXPECT_EQ(ExportErrorTitle(), "\x8F\x6F\x97\xCD\x83\x47\x83\x89\x81\x5B");
}

}  // namespace
}  // namespace kazoemi
