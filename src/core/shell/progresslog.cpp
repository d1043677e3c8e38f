// SPDX-License-Identifier: MIT
#include "shell/progresslog.h"

#include <cstddef>
#include <string_view>

#include "util/datetimetext.h"
#include "util/linestore.h"
#include "util/outputfile.h"
#include "util/sjistext.h"

namespace kazoemi {

std::string ProgressLogHeading(const std::tm& when)
{
    static const std::string mark = Utf8ToSjis("●");
    return mark + DateTimeText(when);
}

namespace {

// Appends the block of one run: the heading, each line that `forEachLine` hands to its callback,
// and an empty line, all ending with CR LF.
template <typename ForEachLine>
void AppendBlock(const std::string& logPath, std::size_t lineBytes, const std::tm& when,
                 ForEachLine forEachLine)
{
    // The block is put together first and appended in one piece, so a block from another run can
    // never interleave with it; a failure part-way is undone, so neither this block nor an earlier
    // one is ever left torn.
    std::string block = ProgressLogHeading(when);
    block.reserve(block.size() + lineBytes + 4);
    block += "\r\n";
    forEachLine([&block](std::string_view line) {
        block += line;
        block += "\r\n";
    });
    block += "\r\n";

    AppendToFile(logPath, block);
}

}  // namespace

void WriteProgressLog(const std::string& logPath, const std::vector<std::string>& lines,
                      const std::tm& when)
{
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
        bytes += line.size() + 2;
    }
    AppendBlock(logPath, bytes, when, [&lines](auto&& append) {
        for (const std::string& line : lines) {
            append(line);
        }
    });
}

void WriteProgressLog(const std::string& logPath, const LineStore& lines, const std::tm& when)
{
    const auto bytes = static_cast<std::size_t>(lines.totalBytes()) + 2 * lines.lineCount();
    AppendBlock(logPath, bytes, when, [&lines](auto&& append) {
        for (std::size_t k = 0; k < lines.lineCount(); ++k) {
            append(lines.line(k));
        }
    });
}

}  // namespace kazoemi
