// SPDX-License-Identifier: MIT
#include "engine/tallies.h"

#include <array>

#include "util/sjistext.h"

namespace kazoemi {
namespace {

// The counters of both tallies in one order, for loops over all of them.
template <typename Half, typename Full>
auto counters(Half& h, Full& f)
{
    return std::array{&h.control, &h.tab,    &h.cr,     &h.lf,       &h.symbol,   &h.space,    &h.digit,
                      &h.upper,   &h.lower,  &h.kana,   &h.voiced,   &h.invalid,  &f.space,    &f.symbol,
                      &f.digit,   &f.upper,  &f.lower,  &f.hiragana, &f.katakana, &f.greek,    &f.cyrillic,
                      &f.special, &f.kanji1, &f.kanji2, &f.gaiji};
}

}  // namespace

void ResetTallies(HalfWidthTally& half, FullWidthTally& full)
{
    half = HalfWidthTally{};
    full = FullWidthTally{};
}

bool AddTallies(const HalfWidthTally& srcHalf, const FullWidthTally& srcFull,
                HalfWidthTally& dstHalf, FullWidthTally& dstFull)
{
    // Summed into copies, so that an overflow leaves the target as it was.
    HalfWidthTally half = dstHalf;
    FullWidthTally full = dstFull;
    const auto from = counters(srcHalf, srcFull);
    const auto to = counters(half, full);
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (!AddCount(*to[i], *from[i])) {
            return false;
        }
    }
    dstHalf = half;
    dstFull = full;
    return true;
}

SystemError CountOverflowError()
{
    return SystemError(Utf8ToSjis("数が大きすぎて正しく数えられません（64 ビットの範囲を超えます）"));
}

}  // namespace kazoemi
