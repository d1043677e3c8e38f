// SPDX-License-Identifier: MIT
#pragma once
// The characters of JIS X 0213 by plane, row and cell, as the system's EUC-JISX0213 converter
// (glibc iconv) decodes them: Aozora Bunko names its gaiji by these positions.
#include <string>

namespace kazoemi {

// The code points at plane 1 or 2, row and cell 1..94: one, or two for the positions that are a
// kana or letter with a combining mark (1-4-87 is U+304B U+309A); empty for a position with no
// character, out of range, or when the system has no such converter. Thread-safe; the table is
// built on first use (a few milliseconds).
std::u32string Jisx0213Chars(unsigned plane, unsigned row, unsigned cell);

}  // namespace kazoemi
