// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "scantestutil.h"
#include "shell/progresslog.h"
#include "util/outputfile.h"
#include "util/linestore.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
using testing::writeFile;

// Checks the progress log writer against real files: the form of its heading, the exact bytes of
// the blocks it appends, the match between a list of lines and a line store, and the errors it
// throws. The tests build a time with At, write through WriteProgressLog and compare the raw bytes
// read back, so the CRLF line ends and the CP932 text are compared byte for byte. A block is the
// heading, the given lines and one empty line. The fixture gives each test a folder of its own, so
// the log does not exist before the first write.
std::tm At(int year, int month, int day, int hour, int minute)
{
    std::tm when{};
    // std::tm counts years from 1900 and months from 0: At(1999, 5, 12, 9, 5) stores 99 and 4.
    // Fields not set here stay zero.
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    return when;
}

class ProgressLogTest : public ::testing::Test {
protected:
    // Declaration order matters: dir refers into temp and logPath is built from dir, so temp must
    // be initialised first.
    testing::TempDir temp;
    const fs::path& dir = temp.root();
    const fs::path logPath = dir / "kazoemi.log";
};

TEST(ProgressLogHeading, DateWithZerosHourWithout)
{
    struct Case {
        std::tm when;
        const char* text;  // after the mark
    };
    // Month, day and minute are padded to two digits and the hour is not, so midnight reads 0:00.
    const Case cases[] = {
        {At(1999, 5, 12, 9, 5), "1999/05/12  9:05"},
        {At(2024, 12, 31, 23, 59), "2024/12/31  23:59"},
        {At(2000, 1, 1, 0, 0), "2000/01/01  0:00"},
        {At(2010, 10, 9, 12, 30), "2010/10/09  12:30"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressLogHeading(c.when), std::string("\x81\x9C") + c.text);
    }
}

TEST_F(ProgressLogTest, TwoRunsAppendTwoBlocksLeavingTheFirstAsItWas)
{
    const std::vector<std::string> first = {
        Utf8ToSjis("---  1 / 2 --- /data/a.txt"),
        Utf8ToSjis("・・・終了"),
        Utf8ToSjis("---  2 / 2 --- /data/empty.txt"),
        Utf8ToSjis("エラー  ==> ファイルサイズが０です"),
    };
    WriteProgressLog(logPath.string(), first, At(1999, 5, 12, 9, 5));
    const std::string firstBlock = Utf8ToSjis(
        "●1999/05/12  9:05\r\n"
        "---  1 / 2 --- /data/a.txt\r\n"
        "・・・終了\r\n"
        "---  2 / 2 --- /data/empty.txt\r\n"
        "エラー  ==> ファイルサイズが０です\r\n"
        "\r\n");
    // Stops here on a mismatch, since the check after the second run builds on this block.
    ASSERT_EQ(readFile(logPath), firstBlock);

    // Lines are written whole and as they are, empty ones and trailing spaces included.
    const std::string longLine(3000, 'x');
    WriteProgressLog(logPath.string(), {"", "  b  ", longLine}, At(1999, 5, 12, 14, 0));
    EXPECT_EQ(readFile(logPath),
              firstBlock + Utf8ToSjis("●1999/05/12  14:00\r\n") + "\r\n  b  \r\n" + longLine +
                  "\r\n\r\n");
}

TEST_F(ProgressLogTest, EmptyMemoGivesHeadingAndOneEmptyLine)
{
    WriteProgressLog(logPath.string(), std::vector<std::string>{}, At(2001, 2, 3, 4, 5));
    // The literal is split because a hex escape takes in every hex digit after it, and would
    // swallow the year.
    EXPECT_EQ(readFile(logPath), "\x81\x9C" "2001/02/03  4:05\r\n\r\n");
}

// The window hands its memo's store over as it is; the file gets the same block as from a list of
// the same lines, also for lines that lie across the store's block edges.
TEST_F(ProgressLogTest, LineStoreWritesWhatTheSameListWrites)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {Utf8ToSjis("---  1 / 1 --- /data/日本語.txt"), Utf8ToSjis("・・・終了")},
        {"", "  b  ", std::string(70, 'x'), "", "c"},
    };
    const fs::path fromList = dir / "list.log";
    for (const std::vector<std::string>& lines : cases) {
        LineStore store(16);
        for (const std::string& line : lines) {
            store.append(line);
        }
        WriteProgressLog(fromList.string(), lines, At(2001, 2, 3, 4, 5));
        WriteProgressLog(logPath.string(), store, At(2001, 2, 3, 4, 5));
        // Both files grow by one block per case and are compared whole, so going on after a
        // mismatch would fail every later case too.
        ASSERT_EQ(readFile(logPath), readFile(fromList)) << lines.size() << " lines";
    }
}

TEST_F(ProgressLogTest, FailuresThrowWithTheSystemText)
{
    const fs::path plain = dir / "plain";
    writeFile(plain, "x");
    try {
        WriteProgressLog((plain / "kazoemi.log").string(), {"a"}, At(2001, 2, 3, 4, 5));
        // Reached only when nothing was thrown; without it a silent success would pass the test.
        ADD_FAILURE() << "a log below a regular file was reported as written";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), SystemErrorText(ENOTDIR));
    }

    // A device is refused, not written to (a full disk is tried in outputfile_test.cpp).
    try {
        WriteProgressLog("/dev/full", {"a"}, At(2001, 2, 3, 4, 5));
        ADD_FAILURE() << "a write to /dev/full was reported as success";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), NotRegularFileText());
    }
    // The refused write must also leave the device node in place, not replaced by a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    EXPECT_THROW(WriteProgressLog((dir / "missing" / "k.log").string(), std::vector<std::string>{},
                                  At(2001, 2, 3, 4, 5)),
                 SystemError);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace kazoemi
