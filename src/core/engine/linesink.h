// SPDX-License-Identifier: MIT
#pragma once
// Where the engine writes lines of the progress log as it goes.
#include <functional>
#include <string>

namespace kazoemi {

// Appends one CP932 line to the progress log.
using LineSink = std::function<void(const std::string&)>;

// Appends "エラー  ==> " and `message` (CP932) to the log.
void LogFileError(const LineSink& log, const std::string& message);

}  // namespace kazoemi
