#pragma once
// Category counters of one file or of a whole run. 64-bit, so a large corpus never wraps.
#include <cstdint>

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

void ResetTallies(HalfWidthTally& half, FullWidthTally& full);

// Adds every source counter into its namesake in the target.
void AddTallies(const HalfWidthTally& srcHalf, const FullWidthTally& srcFull,
                HalfWidthTally& dstHalf, FullWidthTally& dstFull);

}  // namespace kazoemi
