// SPDX-License-Identifier: MIT
// File names as the report, the progress log and the input list show them: a name holds any byte
// but "/" and NUL, and none of them may break a line or forge one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/surveyrun.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

struct PathTextCase {
    const char* name;
    std::string native;    // the path's bytes as the file system gives them
    std::string expected;  // CP932
};

class PathTextTest : public ::testing::TestWithParam<PathTextCase> {};

TEST_P(PathTextTest, ControlCodesShowAsQuestionMarks)
{
    EXPECT_EQ(PathText(GetParam().native), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PathTextTest,
    ::testing::Values(
        PathTextCase{"Plain", "/tmp/a b.txt", "/tmp/a b.txt"},
        PathTextCase{"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\x93\xFA\x96\x7B.txt"},
        PathTextCase{"LineFeed", "a\nb.txt", "a?b.txt"},
        PathTextCase{"CarriageReturnLineFeed", "a\r\n---  2 / 2 --- b", "a?" "?---  2 / 2 --- b"},
        PathTextCase{"Tab", "a\tb", "a?b"},
        PathTextCase{"EscapeSequence", "\x1B[2Jx", "?[2Jx"},
        PathTextCase{"Delete", "a\x7F", "a?"},
        PathTextCase{"Byte01AndByte1F", "\x01\x1F", "??"},
        PathTextCase{"NextLineC1", "a\xC2\x85z", "a?z"},
        PathTextCase{"C1Range", "\xC2\x80\xC2\x9F", "??"},
        // A trail byte of CP932 can be 0x40 to 0x7E: it must not be taken for a control code.
        PathTextCase{"TrailByteInAsciiRange", "\xE3\x82\xA2", "\x83\x41"},
        PathTextCase{"NotUtf8", "caf\xE9\n", "caf??"}),
    [](const auto& param) { return std::string(param.param.name); });

// A file whose name holds line ends: the report, the progress log and the input list each keep
// one line for it, and the name reads with "?" in their place.
TEST(PathTextRun, NameWithLineEndsForgesNoLine)
{
    testing::TempDir dir;
    const std::string path = dir.write("x\n\xE6\x97\xA5\r.txt", "abc\n");
    testing::RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey survey(*catalogue, view);
    survey.state().now = testing::fixedTime;
    survey.state().paths = {path};
    survey.RunSurvey();

    const std::string shown = PathText(dir.path("")) + "x?\x93\xFA?.txt";
    EXPECT_EQ(view.inputFiles, std::vector<std::string>{"x?\x93\xFA?.txt"});
    ASSERT_EQ(view.progress.size(), 2u);
    EXPECT_EQ(view.progress[0], "---  1 / 1 --- " + shown);
    EXPECT_EQ(view.report[6], Utf8ToSjis("ファイル名  ： ") + shown);
    const auto hasLineEnd = [](const std::string& line) {
        return line.find_first_of("\r\n") != std::string::npos;
    };
    EXPECT_TRUE(std::none_of(view.report.begin(), view.report.end(), hasLineEnd));
    EXPECT_TRUE(std::none_of(view.progress.begin(), view.progress.end(), hasLineEnd));
    EXPECT_EQ(catalogue->EntryOf('a')->count, 1);
}

}  // namespace
}  // namespace kazoemi
