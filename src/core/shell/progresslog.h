#pragma once
// The progress log file: one block appended per survey run, oldest first.
#include <ctime>
#include <string>
#include <vector>

#include "util/outputfile.h"

namespace kazoemi {

class LineStore;

// Appends to `logPath` (created when missing) the heading "●YYYY/MM/DD  H:MM" for `when`, every
// line of `lines` and one empty line, each ending with CR LF. The file is never truncated. Throws
// SystemError with the system's text when the file cannot be opened, written or closed.
// `lines` are CP932 text without line ends. The block is appended in one write, so a failure can
// cut only this block short, never touch what earlier runs wrote. `accept`: RegularFileOnly for
// the window, which must not wait on a FIFO put where its log file goes.
void WriteProgressLog(const std::string& logPath, const std::vector<std::string>& lines,
                      const std::tm& when, OutputFile::Accept accept = OutputFile::Accept::AnyFile);
// The same for lines held in a LineStore, as the window's progress memo holds them.
void WriteProgressLog(const std::string& logPath, const LineStore& lines, const std::tm& when,
                      OutputFile::Accept accept = OutputFile::Accept::AnyFile);

// The heading of a block without its line end, CP932: "●1999/05/12  9:05" (hour without a
// leading zero, 24-hour clock).
std::string ProgressLogHeading(const std::tm& when);

}  // namespace kazoemi
