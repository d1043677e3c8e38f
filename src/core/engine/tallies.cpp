/*
 * Zeroes a pair of half-width and full-width counters, or adds one pair into another field by
 * field.
 */
#include "engine/tallies.h"

namespace kazoemi {

void ResetTallies(HalfWidthTally& half, FullWidthTally& full)
{
    // A fresh value gives each field its default of 0, so a counter added to the struct needs no
    // line here, whereas AddTallies needs one.
    half = HalfWidthTally{};
    full = FullWidthTally{};
}

void AddTallies(const HalfWidthTally& srcHalf, const FullWidthTally& srcFull,
                HalfWidthTally& dstHalf, FullWidthTally& dstFull)
{
    // Tab, CR and LF are already inside control, so adding them to it again here would count them
    // twice.
    dstHalf.control += srcHalf.control;
    dstHalf.tab += srcHalf.tab;
    dstHalf.cr += srcHalf.cr;
    dstHalf.lf += srcHalf.lf;
    dstHalf.symbol += srcHalf.symbol;
    dstHalf.space += srcHalf.space;
    dstHalf.digit += srcHalf.digit;
    dstHalf.upper += srcHalf.upper;
    dstHalf.lower += srcHalf.lower;
    dstHalf.kana += srcHalf.kana;
    dstHalf.voiced += srcHalf.voiced;
    dstHalf.invalid += srcHalf.invalid;

    dstFull.space += srcFull.space;
    dstFull.symbol += srcFull.symbol;
    dstFull.digit += srcFull.digit;
    dstFull.upper += srcFull.upper;
    dstFull.lower += srcFull.lower;
    dstFull.hiragana += srcFull.hiragana;
    dstFull.katakana += srcFull.katakana;
    dstFull.greek += srcFull.greek;
    dstFull.cyrillic += srcFull.cyrillic;
    dstFull.special += srcFull.special;
    dstFull.kanji1 += srcFull.kanji1;
    dstFull.kanji2 += srcFull.kanji2;
    dstFull.gaiji += srcFull.gaiji;
}

}  // namespace kazoemi
