// SPDX-License-Identifier: MIT
#include "engine/tallies.h"

#include <array>

#include "util/sjistext.h"

namespace kazoemi {

// Clears and sums the category counters; a merge stops at the first sum that does not fit, and the
// caller's tallies are written only after the last one has.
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
    const auto from = TallyCounters(srcHalf, srcFull);
    // `to` points into the local copies, and index i names the same counter on both sides.
    const auto to = TallyCounters(half, full);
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
