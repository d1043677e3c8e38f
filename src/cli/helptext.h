// SPDX-License-Identifier: MIT
#pragma once
// The help's layout, shared by kazoemi-cli's commands: option names in the first kHelpColumn
// columns, descriptions broken into lines beside them, so that every help fits an 80-column
// terminal.
#include <cstddef>
#include <string>

namespace kazoemi {

inline constexpr std::size_t kHelpColumn = 26;
inline constexpr std::size_t kHelpWidth = 80;

// `text` broken at spaces into lines of at most `width` columns (a longer word stands alone).
std::string wrapped(const std::string& text, std::size_t width = kHelpWidth - kHelpColumn);

}  // namespace kazoemi
