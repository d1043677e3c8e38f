#include "shell/progresslog.h"

#include "util/datetimetext.h"
#include "util/outputfile.h"
#include "util/sjistext.h"

namespace kazoemi {

std::string ProgressLogHeading(const std::tm& when)
{
    static const std::string mark = Utf8ToSjis("●");
    return mark + DateTimeText(when);
}

void WriteProgressLog(const std::string& logPath, const std::vector<std::string>& lines,
                      const std::tm& when)
{
    // The block is put together first and appended in one piece, so a block from another run can
    // never interleave with it; a failure part-way leaves the block cut short, never an earlier one.
    std::string block = ProgressLogHeading(when);
    block += "\r\n";
    for (const std::string& line : lines) {
        block += line;
        block += "\r\n";
    }
    block += "\r\n";

    OutputFile file(logPath, OutputFile::Mode::Append);
    file.write(block);
    file.close();
}

}  // namespace kazoemi
