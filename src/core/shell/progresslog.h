#pragma once
// The progress log file: one block appended per survey run, oldest first.
#include <ctime>
#include <string>
#include <vector>

namespace kazoemi {

// Appends to `logPath` (created when missing) the heading "●YYYY/MM/DD  H:MM" for `when`, every
// line of `lines` and one empty line, each ending with CR LF. The file is never truncated. Throws
// SystemError with the system's text when the file cannot be opened, written or closed.
void WriteProgressLog(const std::string& logPath, const std::vector<std::string>& lines,
                      const std::tm& when);

}  // namespace kazoemi
