// SPDX-License-Identifier: MIT
#pragma once
// Category counters of one file or of a whole run. 64-bit, so a large corpus never wraps; sums
// that would pass the 64-bit range (a merge of forged or damaged surveys) are refused, not wrapped.
#include <array>
#include <cstdint>

#include "util/systemerror.h"

namespace kazoemi {

struct HalfWidthTally {
    std::int64_t control = 0;  // every byte 0x01..0x1F, tab, LF and CR included
    std::int64_t tab = 0;
    std::int64_t cr = 0;
    std::int64_t lf = 0;  // also the number of lines
    std::int64_t symbol = 0;
    std::int64_t space = 0;
    std::int64_t digit = 0;
    std::int64_t upper = 0;
    std::int64_t lower = 0;
    std::int64_t kana = 0;     // half-width kana, the bases of voiced pairs and lone marks included
    std::int64_t voiced = 0;   // kana with a mark that formed a pair
    std::int64_t invalid = 0;  // bytes of broken double-byte sequences

    bool operator==(const HalfWidthTally&) const = default;
};

struct FullWidthTally {
    std::int64_t space = 0;
    std::int64_t symbol = 0;
    std::int64_t digit = 0;
    std::int64_t upper = 0;
    std::int64_t lower = 0;
    std::int64_t hiragana = 0;
    std::int64_t katakana = 0;
    std::int64_t greek = 0;
    std::int64_t cyrillic = 0;
    std::int64_t special = 0;
    std::int64_t kanji1 = 0;
    std::int64_t kanji2 = 0;
    std::int64_t gaiji = 0;

    bool operator==(const FullWidthTally&) const = default;
};

// Pointers to every counter of both tallies, half-width ones first, each in the order the report
// and the saved survey's columns give them (const ones for const tallies): for loops over them all.
template <typename Half, typename Full>
auto TallyCounters(Half& h, Full& f)
{
    return std::array{&h.control, &h.tab,    &h.cr,     &h.lf,       &h.symbol,   &h.space,    &h.digit,
                      &h.upper,   &h.lower,  &h.kana,   &h.voiced,   &h.invalid,  &f.space,    &f.symbol,
                      &f.digit,   &f.upper,  &f.lower,  &f.hiragana, &f.katakana, &f.greek,    &f.cyrillic,
                      &f.special, &f.kanji1, &f.kanji2, &f.gaiji};
}

void ResetTallies(HalfWidthTally& half, FullWidthTally& full);

// Adds every source counter into its namesake in the target. False, with the target unchanged,
// when a sum would pass INT64_MAX.
[[nodiscard]] bool AddTallies(const HalfWidthTally& srcHalf, const FullWidthTally& srcFull,
                              HalfWidthTally& dstHalf, FullWidthTally& dstFull);

// `into += value`; false, with `into` unchanged, when the sum would pass the 64-bit range.
[[nodiscard]] inline bool AddCount(std::int64_t& into, std::int64_t value)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(into, value, &sum)) {
        return false;
    }
    into = sum;
    return true;
}

// What a sum of counts past the 64-bit range is reported as: a count that cannot be right is an
// error, never a wrapped number.
SystemError CountOverflowError();

}  // namespace kazoemi
