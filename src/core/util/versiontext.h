// SPDX-License-Identifier: MIT
#pragma once
// What `--version` prints, the same for the window and the command line.
#include <string>
#include <string_view>

namespace kazoemi {

// "Copyright (C) 2027 The kazoemi developers": the holder of the MIT licence in LICENSE.
std::string_view CopyrightLine();

// "<program> <version>", the copyright line and the licence in a few lines, without a final line
// end. The first line stays "<program> <version>" alone: scripts read the version from it.
std::string VersionText(std::string_view program);

}  // namespace kazoemi
