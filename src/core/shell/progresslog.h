// SPDX-License-Identifier: MIT
#pragma once
// The progress log file: one block appended per survey run, oldest first.
#include <ctime>
#include <string>
#include <vector>

#include "util/outputfile.h"

namespace kazoemi {

class LineStore;

// Appends to `logPath` (created when missing) the heading "●YYYY/MM/DD  H:MM" for `when`, every
// line of `lines` and one empty line, each ending with CR LF. Throws SystemError with the system's
// text when the file cannot be opened, written or closed, or is no regular file (a FIFO put where
// the log goes is refused, never waited on). `lines` are CP932 text without line ends. The block
// is appended in one write (AppendToFile), and a failed write is undone, so the file holds whole
// blocks only and what earlier runs wrote is never touched.
void WriteProgressLog(const std::string& logPath, const std::vector<std::string>& lines,
                      const std::tm& when);
// The same for lines held in a LineStore, as the window's progress memo holds them.
void WriteProgressLog(const std::string& logPath, const LineStore& lines, const std::tm& when);

// The heading of a block without its line end, CP932: "●1999/05/12  9:05" (hour without a
// leading zero, 24-hour clock).
std::string ProgressLogHeading(const std::tm& when);

}  // namespace kazoemi
