// SPDX-License-Identifier: MIT
#pragma once
// Failures of the platform that no caller handles locally (a file that opens but cannot be read, a
// settings or log file that cannot be written). They travel as exceptions to one catch per user
// action, which shows the text. what() is CP932 text, like every other text of the core.
#include <stdexcept>
#include <string>

namespace kazoemi {

class SystemError : public std::runtime_error {
public:
    explicit SystemError(const std::string& sjisText) : std::runtime_error(sjisText) {}
};

// The system's description of the error number `errnum`, as CP932 text.
std::string SystemErrorText(int errnum);

}  // namespace kazoemi
