// SPDX-License-Identifier: MIT
#pragma once
// The report texts written from the category counters.
#include <cstdint>
#include <string>

#include "engine/filescan.h"
#include "engine/inputencoding.h"
#include "engine/tallies.h"
#include "engine/textmode.h"

namespace kazoemi {

// A counted line: `label` left-aligned in 22 bytes, the number with thousands commas
// right-aligned in 13 ("%-22s%13s").
std::string CountedLine(const std::string& label, std::int64_t value);

// The 34-line category block.
void WriteTallyReport(const HalfWidthTally& half, const FullWidthTally& full, const LineSink& report);

// The header of one processed file (path shown as CP932 text) and its category block: 40 lines.
void WriteFileReport(const std::string& path, std::int64_t size, const HalfWidthTally& half,
                     const FullWidthTally& full, const LineSink& report);

// The same outside Shift_JIS mode, where a file may be in any encoding and may hold characters
// CP932 cannot: the category block gains the line "■CP932外" with `outsideCp932`, the number of
// such characters, after "■不正" (35 lines), and the file's header the line
// "文字コード  ： " and the name of the encoding the file was read in after "行  数" (42 lines).
void WriteTallyReport(const HalfWidthTally& half, const FullWidthTally& full, std::int64_t outsideCp932,
                      const LineSink& report);
void WriteFileReport(const std::string& path, std::int64_t size, const HalfWidthTally& half,
                     const FullWidthTally& full, InputEncoding encoding, std::int64_t outsideCp932,
                     const LineSink& report);

// What leaving out a file's markup changed, after its report: a line naming the format
// ("テキスト形式  ： 青空文庫", "青空文庫XHTML" or "HTML"), then for Aozora Bunko's two forms the
// counted lines "ルビ除去（文字）", "注記除去", "外字注記（解決）", "外字注記（未解決）" (the notes
// counted as the one 外字注記 entry, U+FFFC in the table) and "表題・底本（文字）". Nothing for a file
// read as it is (kind None).
void WriteMarkupReport(const MarkupCounts& markup, const LineSink& report);

}  // namespace kazoemi
