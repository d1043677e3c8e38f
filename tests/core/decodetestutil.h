// SPDX-License-Identifier: MIT
#pragma once
// Surveying bytes read in an encoding other than Shift_JIS, for the decoding tests: the counts,
// tallies, characters outside CP932, log lines and the encoding read, in one comparable record.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/decodingcounter.h"
#include "engine/filescan.h"
#include "engine/inputencoding.h"
#include "engine/tallies.h"
#include "plaindecoder.h"

namespace kazoemi::testing {

struct DecodedSurvey {
    HalfWidthTally half;
    FullWidthTally full;
    std::map<unsigned, std::int64_t> entries;  // code -> count, zeros left out
    std::map<char32_t, std::int64_t> outside;  // characters CP932 cannot hold
    std::vector<std::string> log;
    InputEncoding readAs = InputEncoding::Sjis;
    bool notText = false;

    bool operator==(const DecodedSurvey&) const = default;
};

inline constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

// `bytes` read with `choice`, fed in pieces of `piece` bytes, with the loops `loop` picks (the
// fastest there are, or those of one instruction set, which the processor must have).
inline DecodedSurvey surveyDecoded(InputEncoding choice, std::string_view bytes, std::size_t piece = kWhole,
                                   BlockLoopChoice loop = BlockLoopChoice::Fastest)
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    static ByteCounter counter;
    static DecodingCounter fastest(counter, BlockLoopChoice::Fastest);
    static DecodingCounter portable(counter, BlockLoopChoice::Portable);
    static DecodingCounter avx2(counter, BlockLoopChoice::Avx2);
    static DecodingCounter avx512(counter, BlockLoopChoice::Avx512);
    DecodingCounter& decoding = loop == BlockLoopChoice::Portable ? portable
                                : loop == BlockLoopChoice::Avx2   ? avx2
                                : loop == BlockLoopChoice::Avx512 ? avx512
                                                                  : fastest;
    DecodedSurvey s;
    const LineSink log = [&s](const std::string& line) { s.log.push_back(line); };
    decoding.Begin(choice, log);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    bool text = true;
    for (std::size_t at = 0; at < bytes.size() && text; at += std::min(piece, bytes.size() - at)) {
        text = decoding.Feed(data + at, std::min(piece, bytes.size() - at));
    }
    if (text) {
        decoding.End();
    }
    s.notText = decoding.notText();
    if (s.notText) {
        counter.Begin();
        return s;
    }
    catalogue->ResetCatalogue();
    counter.FoldInto(*catalogue, s.half, s.full);
    s.half.invalid += decoding.invalidBytes();
    s.entries = usedEntries(*catalogue);
    s.outside.insert(decoding.outside().begin(), decoding.outside().end());
    s.readAs = decoding.encoding();
    return s;
}

// The same text surveyed as CP932 (what every decoded survey is held against).
inline DecodedSurvey surveySjis(std::string_view cp932)
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    DecodedSurvey s;
    catalogue->ResetCatalogue();
    CountBuffer(cp932, *catalogue, s.half, s.full, [&s](const std::string& line) { s.log.push_back(line); });
    s.entries = usedEntries(*catalogue);
    return s;
}

}  // namespace kazoemi::testing
