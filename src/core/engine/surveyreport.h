#pragma once
// The report texts written from the category counters.
#include <cstdint>
#include <string>

#include "engine/filescan.h"
#include "engine/tallies.h"

namespace kazoemi {

// A counted line: `label` left-aligned in 22 bytes, the number with thousands commas
// right-aligned in 13 ("%-22s%13s").
std::string CountedLine(const std::string& label, std::int64_t value);

// The 34-line category block.
void WriteTallyReport(const HalfWidthTally& half, const FullWidthTally& full, const LineSink& report);

// The header of one processed file (path shown as CP932 text) and its category block: 40 lines.
void WriteFileReport(const std::string& path, std::int64_t size, const HalfWidthTally& half,
                     const FullWidthTally& full, const LineSink& report);

}  // namespace kazoemi
