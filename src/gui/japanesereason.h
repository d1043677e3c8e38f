// SPDX-License-Identifier: MIT
#pragma once
// The reasons the system gives for a failure (strerror's English, "No space left on device") in the
// Japanese the rest of the window speaks. CP932 in and out.
#include <string>

namespace kazoemi {

// `text` with each system reason the window meets most replaced by its Japanese; a text that is
// still all ASCII after that (a reason without a Japanese one, Qt's own English) gets the Japanese
// lead "システムのエラー：" before it, so that a box or status line never speaks English alone.
std::string JapaneseReason(std::string text);

}  // namespace kazoemi
