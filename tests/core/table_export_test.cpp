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
#include "table/gridcells.h"
#include "table/sortrank.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
using testing::writeFile;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// The table of the worked example: sorted by count, two rows.
PlainGridCells WorkedGrid()
{
    PlainGridCells grid;
    grid.SetRowCount(3);
    const std::vector<std::vector<std::string>> rows = {
        {"1", "1", Utf8ToSjis("の"), "120", "12.000", "82CC", "244E"},
        {"2", "2", Utf8ToSjis("日"), "45", "4.500", "93FA", "467C"},
    };
    for (int r = 1; r <= 2; ++r) {
        for (int column = 0; column < kClassicGridColumns; ++column) {
            grid.SetCell(column, r, rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(column)]);
        }
    }
    return grid;
}

class ExportFileTest : public ::testing::Test {
protected:
    testing::TempDir temp;
    const fs::path& dir = temp.root();
};

struct LayoutCase {
    const char* name;
    ExportFormat format;
    std::string expected;  // UTF-8 for readability; converted before comparing
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class WorkedExampleTest : public ExportFileTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WorkedExampleTest, WritesTheFileByteForByte)
{
    const LayoutCase& c = GetParam();
    const PlainGridCells grid = WorkedGrid();
    ExportOptions options;
    options.format = c.format;
    const fs::path path = dir / "table.txt";
    ExportTable(path.string(), options, grid, 2);
    const std::string expected = Utf8ToSjis(c.expected);
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(ExportText(options, grid, 2), expected);
}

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
    const PlainGridCells grid = WorkedGrid();
    ExportOptions options;
    for (const std::string& line : Lines(ExportText(options, grid, 2))) {
        EXPECT_EQ(line.size(), 51u);
    }
    options.format = efComma;
    const auto lines = Lines(ExportText(options, grid, 2));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 39u);
    EXPECT_EQ(lines[1].size(), 27u);
    EXPECT_EQ(lines[2].size(), 25u);
}

TEST(ExportText, RankItemIsDroppedWhenTheTableIsSortedByCode)
{
    auto catalogue = std::make_unique<CharCatalogue>();
    for (const std::uint32_t code : {9u, 65u, 0x82CCu, 0x93FAu}) {
        catalogue->EntryOf(code)->count = 3;
    }
    DisplayList list;
    PlainGridCells grid;
    ASSERT_TRUE(BuildDisplayList(*catalogue, DisplayFilter{}, list, grid));
    SortDisplayList(list, SortSettings{1, 1, 0}, 12, grid);

    const std::string rankCaption = Utf8ToSjis("順位");
    for (const ExportFormat format : {efAligned, efComma, efTab, efSpace}) {
        ExportOptions options;
        options.format = format;
        const auto lines = Lines(ExportText(options, grid, list.Count));
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0].find(rankCaption), std::string::npos) << "layout " << format;
        if (format == efAligned) {
            for (const std::string& line : lines) {
                EXPECT_EQ(line.size(), 44u);
            }
            EXPECT_EQ(lines[1], "      1   TAB         3   25.000  0009  0009");
        } else {
            const std::string sep(1, format == efComma ? ',' : format == efTab ? '\t' : ' ');
            EXPECT_EQ(lines[2], "2" + sep + "A" + sep + "3" + sep + "25.000" + sep + "0041" + sep + "0041");
        }
    }

    // Sorted by count the same table has ranks, and they are written.
    SortDisplayList(list, SortSettings{0, 0, 0}, 12, grid);
    EXPECT_EQ(Lines(ExportText(ExportOptions{}, grid, list.Count))[0].size(), 51u);
}

TEST(ExportText, RankTestLooksAtTheFirstRowAlsoForASelection)
{
    PlainGridCells grid = WorkedGrid();
    grid.SetCell(1, 1, "");
    ExportOptions options;
    options.format = efComma;
    options.header = false;
    options.allRows = false;
    options.firstRow = 2;
    options.lastRow = 2;
    EXPECT_EQ(ExportText(options, grid, 2), Utf8ToSjis("2,日,45,4.500,93FA,467C\r\n"));
}

struct SelectionCase {
    const char* name;
    ExportOptions options;
    std::string expected;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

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
constexpr std::array<bool, kGridColumns> kNone{};
constexpr std::array<bool, kGridColumns> kNoAndChar{true, false, true, false, false, false, false};

class ExportChoicesTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(ExportChoicesTest, WritesTheChosenRowsAndItems)
{
    // Five rows: No 1..5, characters a..e.
    PlainGridCells grid;
    grid.SetRowCount(6);
    for (int r = 1; r <= 5; ++r) {
        grid.SetCell(0, r, std::to_string(r));
        grid.SetCell(1, r, std::to_string(r));
        grid.SetCell(2, r, std::string(1, static_cast<char>('a' + r - 1)));
        grid.SetCell(3, r, std::to_string(10 - r));
        grid.SetCell(4, r, "1.000");
        grid.SetCell(5, r, "0061");
        grid.SetCell(6, r, "0061");
    }
    const SelectionCase& c = GetParam();
    EXPECT_EQ(ExportText(c.options, grid, 5), c.expected);
}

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
        SelectionCase{"UnknownLayoutWritesNothing", Options(5, true, 1, 1, true, kAll), ""}),
    [](const ::testing::TestParamInfo<SelectionCase>& p) { return p.param.name; });

TEST(ExportText, FieldsAreNeverCutAndTextsAreBare)
{
    PlainGridCells grid;
    grid.SetRowCount(3);
    const std::vector<std::string> row1 = {"1", "1", ",", "1234567890", "100.000", "002C", "002C"};
    const std::vector<std::string> row2 = {"2", "2", "A", "12345678901", "0.001", "0041", "0041"};
    for (int column = 0; column < kClassicGridColumns; ++column) {
        grid.SetCell(column, 1, row1[static_cast<std::size_t>(column)]);
        grid.SetCell(column, 2, row2[static_cast<std::size_t>(column)]);
    }
    ExportOptions options;
    options.header = false;
    EXPECT_EQ(ExportText(options, grid, 2),
              "      1      1     ,1234567890  100.000  002C  002C\r\n"
              "      2      2     A12345678901    0.001  0041  0041\r\n");
    options.format = efComma;
    EXPECT_EQ(ExportText(options, grid, 2),
              "1,1,,,1234567890,100.000,002C,002C\r\n"
              "2,2,A,12345678901,0.001,0041,0041\r\n");
}

TEST(ExportText, CodePointsStayApartFromTheFieldBefore)
{
    PlainGridCells grid;
    grid.SetRowCount(3);
    const std::vector<std::string> row1 = {"1", "1", "U+20BB7", "3", "75.000", "U+20BB7", "U+20BB7"};
    const std::vector<std::string> row2 = {"2", "2", "U+00E9", "1", "25.000", "U+00E9", "U+00E9"};
    for (int column = 0; column < kClassicGridColumns; ++column) {
        grid.SetCell(column, 1, row1[static_cast<std::size_t>(column)]);
        grid.SetCell(column, 2, row2[static_cast<std::size_t>(column)]);
    }
    ExportOptions options;
    options.header = false;
    EXPECT_EQ(ExportText(options, grid, 2),
              "      1      1 U+20BB7         3   75.000 U+20BB7 U+20BB7\r\n"
              "      2      2 U+00E9         1   25.000 U+00E9 U+00E9\r\n");
    options.format = efTab;
    EXPECT_EQ(ExportText(options, grid, 2),
              "1\t1\tU+20BB7\t3\t75.000\tU+20BB7\tU+20BB7\r\n"
              "2\t2\tU+00E9\t1\t25.000\tU+00E9\tU+00E9\r\n");
}

// In UTF-8 the text layouts are the Shift_JIS text converted, after a byte-order mark when chosen.
TEST(ExportText, Utf8IsTheShiftJisTextConverted)
{
    const PlainGridCells grid = WorkedGrid();
    for (const ExportFormat format : {efAligned, efComma, efTab, efSpace}) {
        ExportOptions options;
        options.format = format;
        const std::string sjis = ExportText(options, grid, 2);
        EXPECT_TRUE(ExportIsCp932(options));
        options.encoding = ExportEncoding::Utf8;
        EXPECT_EQ(ExportText(options, grid, 2), SjisToUtf8(sjis)) << format;
        EXPECT_FALSE(ExportIsCp932(options));
        options.encoding = ExportEncoding::Utf8Bom;
        EXPECT_EQ(ExportText(options, grid, 2), "\xEF\xBB\xBF" + SjisToUtf8(sjis)) << format;
    }
    ExportOptions none;
    none.format = -1;
    none.encoding = ExportEncoding::Utf8Bom;
    EXPECT_EQ(ExportText(none, grid, 2), "");
}

// A character CP932 cannot hold is itself in the character column (two places wide in the
// aligned layout, as a full-width character), its code point in the code columns; a code CP932
// leaves unassigned is its bytes in hexadecimal.
TEST(ExportText, Utf8ShowsCharactersOutsideCp932AsThemselves)
{
    PlainGridCells grid;
    grid.SetRowCount(4);
    const std::vector<std::vector<std::string>> rows = {
        {"1", "1", "U+20BB7", "3", "60.000", "U+20BB7", "U+20BB7"},
        {"2", "2", Utf8ToSjis("の"), "1", "20.000", "82CC", "244E"},
        {"3", "2", "\x82\x40", "1", "20.000", "8240", "2321"},
    };
    for (int r = 1; r <= 3; ++r) {
        for (int column = 0; column < kClassicGridColumns; ++column) {
            grid.SetCell(column, r, rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(column)]);
        }
    }
    ExportOptions options;
    options.header = false;
    options.encoding = ExportEncoding::Utf8;
    EXPECT_EQ(ExportText(options, grid, 3),
              "      1      1    𠮷         3   60.000 U+20BB7 U+20BB7\r\n"
              "      2      2    の         1   20.000  82CC  244E\r\n"
              "      3      2 <8240>         1   20.000  8240  2321\r\n");
    options.format = efComma;
    EXPECT_EQ(ExportText(options, grid, 3),
              "1,1,𠮷,3,60.000,U+20BB7,U+20BB7\r\n"
              "2,2,の,1,20.000,82CC,244E\r\n"
              "3,2,<8240>,1,20.000,8240,2321\r\n");
}

// JSON: UTF-8 whatever the encoding chosen, the summary, and each row's chosen items under their
// keys with numbers as numbers; no header line, and the rank only while the table shows ranks.
TEST(ExportText, JsonParsesBackToTheTable)
{
    PlainGridCells grid = WorkedGrid();
    ExportOptions options;
    options.format = efJson;
    options.summary = {3, 2, 1000};
    EXPECT_FALSE(ExportIsCp932(options));
    const nlohmann::json all = nlohmann::json::parse(ExportText(options, grid, 2));
    EXPECT_EQ(all, nlohmann::json::parse(R"({
        "summary": {"files": 3, "processed": 2, "characters": 1000, "rows": 2},
        "rows": [
            {"no": 1, "rank": 1, "char": "の", "count": 120, "freq": 12.0, "sjis": "82CC", "jis": "244E"},
            {"no": 2, "rank": 2, "char": "日", "count": 45, "freq": 4.5, "sjis": "93FA", "jis": "467C"}
        ]})"));
    // The keys in the table's order.
    EXPECT_LT(ExportText(options, grid, 2).find("\"no\""), ExportText(options, grid, 2).find("\"jis\""));

    options.items = {false, true, true, true, false, false, false};
    options.allRows = false;
    options.firstRow = 2;
    options.lastRow = 2;
    options.encoding = ExportEncoding::Utf8Bom;  // JSON has no byte-order mark
    const std::string text = ExportText(options, grid, 2);
    EXPECT_EQ(text.substr(0, 1), "{");
    EXPECT_EQ(nlohmann::json::parse(text)["rows"],
              nlohmann::json::parse(R"([{"rank": 2, "char": "日", "count": 45}])"));
    EXPECT_EQ(nlohmann::json::parse(text)["summary"]["rows"], 1);

    // Sorted by code: no ranks in the table, none in the rows.
    for (int r = 1; r <= 2; ++r) {
        grid.SetCell(1, r, "");
    }
    EXPECT_FALSE(nlohmann::json::parse(ExportText(options, grid, 2))["rows"][0].contains("rank"));
}

// A cell that is no text in any encoding (a surrogate's code point, bytes no encoding has)
// never fails the JSON export: it is written with U+FFFD in place of what cannot be written.
TEST(ExportText, JsonWritesOddCellsWithoutFailing)
{
    PlainGridCells grid;
    grid.SetRowCount(3);
    const std::vector<std::vector<std::string>> rows = {
        {"1", "1", "U+D800", "3", "60.000", "U+D800", "U+D800"},
        {"2", "2", "\xFF\xFE", "1", "20.000", "\xFF\xFE", "\xFF"},
    };
    for (int r = 1; r <= 2; ++r) {
        for (int column = 0; column < kClassicGridColumns; ++column) {
            grid.SetCell(column, r, rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(column)]);
        }
    }
    ExportOptions options;
    options.format = efJson;
    std::string text;
    ASSERT_NO_THROW(text = ExportText(options, grid, 2));
    const nlohmann::json parsed = nlohmann::json::parse(text);
    ASSERT_EQ(parsed["rows"].size(), 2u);
    EXPECT_EQ(parsed["rows"][0]["count"], 3);
    EXPECT_EQ(parsed["rows"][1]["count"], 1);
}

// The columns a user may add, in each layout, after the classic ones.
TEST(ExportText, AddedColumnsInEveryLayout)
{
    PlainGridCells grid = WorkedGrid();
    const std::vector<std::vector<std::string>> added = {{"12.000", "3", "U+306E", "04-46", "", ""},
                                                         {"16.500", "1", "U+65E5", "38-92", Utf8ToSjis("教育1"), "1"}};
    for (int r = 1; r <= 2; ++r) {
        for (int k = 0; k < 6; ++k) {
            grid.SetCell(kGridCumulative + k, r, added[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k)]);
        }
    }
    ExportOptions options;
    options.items = {false, false, true, true, false, false, false, true, true, true, true, true, true};
    struct Layout {
        ExportFormat format;
        const char* text;
    };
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
        EXPECT_EQ(ExportText(options, grid, 2), Utf8ToSjis(layout.text)) << layout.format;
    }
    options.format = efJson;
    EXPECT_EQ(nlohmann::json::parse(ExportText(options, grid, 2))["rows"],
              nlohmann::json::parse(R"([
                  {"char": "の", "count": 120, "cum": 12.0, "docs": 3, "unicode": "U+306E", "kuten": "04-46",
                   "level": "", "news": null},
                  {"char": "日", "count": 45, "cum": 16.5, "docs": 1, "unicode": "U+65E5", "kuten": "38-92",
                   "level": "教育1", "news": 1}])"));
}

TEST_F(ExportFileTest, ExistingFileIsEmptiedAndRewritten)
{
    const fs::path path = dir / "old.txt";
    writeFile(path, std::string(5000, 'x'));
    const PlainGridCells grid = WorkedGrid();
    ExportOptions options;
    options.format = efComma;
    options.header = false;
    ExportTable(path.string(), options, grid, 2);
    EXPECT_EQ(readFile(path), Utf8ToSjis("1,1,の,120,12.000,82CC,244E\r\n2,2,日,45,4.500,93FA,467C\r\n"));
}

TEST_F(ExportFileTest, NoLayoutLeavesAnEmptyFile)
{
    const fs::path path = dir / "old.txt";
    writeFile(path, "previous contents\r\n");
    ExportOptions options;
    options.format = -1;
    ExportTable(path.string(), options, WorkedGrid(), 2);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(ExportFileTest, FailuresThrowWithTheSystemText)
{
    const PlainGridCells grid = WorkedGrid();
    const ExportOptions options;

    // A full device: the write fails, and is not taken for success.
    try {
        ExportTable("/dev/full", options, grid, 2);
        ADD_FAILURE() << "a write to /dev/full was reported as success";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), SystemErrorText(ENOSPC));
        EXPECT_EQ(std::string(e.what()), "No space left on device");
    }

    // A path below a regular file cannot be opened.
    const fs::path file = dir / "plain";
    writeFile(file, "x");
    try {
        ExportTable((file / "table.txt").string(), options, grid, 2);
        ADD_FAILURE() << "opening below a regular file was reported as success";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), SystemErrorText(ENOTDIR));
    }
    EXPECT_EQ(readFile(file), "x");

    // A folder that does not exist.
    EXPECT_THROW(ExportTable((dir / "missing" / "t.txt").string(), options, grid, 2), SystemError);
}

TEST(ExportTexts, StatusAndTitleInCp932)
{
    EXPECT_EQ(NoExportDataText(),
              "\x8F\x6F\x97\xCD\x83\x66\x81\x5B\x83\x5E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
    EXPECT_EQ(ExportedText(), "\x81\x45\x81\x45\x81\x45\x8F\x6F\x97\xCD\x82\xB5\x82\xDC\x82\xB5\x82\xBD");
    EXPECT_EQ(ExportErrorTitle(), "\x8F\x6F\x97\xCD\x83\x47\x83\x89\x81\x5B");
}

}  // namespace
}  // namespace kazoemi
