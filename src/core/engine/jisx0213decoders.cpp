// SPDX-License-Identifier: MIT
#include "engine/jisx0213decoders.h"

#include "engine/decodedriver.h"

namespace kazoemi {
namespace {

// Reads Shift_JIS-2004 and EUC-JIS-2004 bytes into code points, pairs and errors for a KeyCounter.
// In each decoder Step is the full reading of one sequence, with every error case, while the lead
// function in fastLoop takes only plain two-byte cells and unmarked half-width kana and answers 0
// for the rest. Feed and End hand the decoder to the shared drivers, which work through its step,
// fastLoop and pending bytes. The decoders differ in the look-up: one indexes sjis by the byte
// pair, the other works out a position in cells. The range tests rely on unsigned wrap-around, so
// a byte below the first value becomes huge and fails.
constexpr bool inRange(unsigned b, unsigned first, unsigned last)
{
    return b - first <= last - first;
}

inline DecodeStep cutOff(std::size_t available, bool atEnd)
{
    // More takes no bytes, so the same sequence is read again from its start once there is more
    // input. At the end, what is left is one error: 0x8F 0xA1 alone gives length 2.
    return atEnd ? DecodeStep{DecodeStep::Error, static_cast<std::uint8_t>(available), 0}
                 : DecodeStep{DecodeStep::More, 0, 0};
}

// The error of a sequence of `taken` bytes broken by the byte b after them: an ASCII byte starts
// afresh, any other goes with the error.
inline DecodeStep brokenBy(unsigned b, unsigned taken)
{
    // For 0x8F 0xA1 followed by 0x41 the error is 2 bytes and 0x41 is read next; followed by 0x80
    // it is 3.
    return {DecodeStep::Error, static_cast<std::uint8_t>(b < 0x80 ? taken : taken + 1), 0};
}

// A cell's value (Jis0213Tables::cells) as a step of `length` bytes.
inline DecodeStep cellStep(const Jis0213Tables& tables, std::uint32_t value, unsigned length)
{
    // kNone also has kPairBit set, so it must be ruled out before the pair test.
    if (value == Jis0213Tables::kNone) {
        return {DecodeStep::Error, static_cast<std::uint8_t>(length), 0};
    }
    if ((value & Jis0213Tables::kPairBit) != 0) {
        const auto& pair = tables.pairs[value & ~Jis0213Tables::kPairBit];
        // Packs both code points into 32 bits, so each must fit in 16: U+304B U+309A becomes
        // 0x304B309A.
        return {DecodeStep::Pair, static_cast<std::uint8_t>(length),
                static_cast<std::uint32_t>(pair[0]) << 16 | static_cast<std::uint32_t>(pair[1])};
    }
    return {DecodeStep::Char, static_cast<std::uint8_t>(length), value};
}

// A half-width katakana by its Shift-JIS byte, as a code point.
constexpr unsigned halfWidthKana(unsigned b)
{
    // 0xA1 gives U+FF61 and 0xDF gives U+FF9F.
    return 0xFF61 + (b - 0xA1);
}

inline bool isSjisLead(unsigned b)
{
    return inRange(b, 0x81, 0x9F) || inRange(b, 0xE0, 0xFC);
}

// The code point of a cell's value that the fast loops may count at once: not a pair, not a mark,
// within the BMP; else 0.
inline unsigned plainCell(std::uint32_t value)
{
    // kNone and the pair values are all above 0xFFFF, so the first comparison drops them along
    // with the characters beyond the BMP.
    return value < 0x10000 && detail::CountsDirectly(value) ? value : 0;
}

inline bool isSjisTrail(unsigned b)
{
    return inRange(b, 0x40, 0xFC) && b != 0x7F;
}

}  // namespace

DecodeStep Sjis2004Decoder::Step(const Jis0213Tables& tables, const unsigned char* p, std::size_t available,
                                 bool atEnd)
{
    // Read before any length check, so the caller must have at least one byte.
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        return {DecodeStep::Char, 1, b0};
    }
    if (inRange(b0, 0xA1, 0xDF)) {
        return {DecodeStep::Char, 1, halfWidthKana(b0)};
    }
    // Leaves 0x80, 0xA0 and 0xFD to 0xFF, which start nothing.
    if (!isSjisLead(b0)) {
        return {DecodeStep::Error, 1, 0};
    }
    if (available < 2) {
        return cutOff(available, atEnd);
    }
    const unsigned b1 = p[1];
    if (!isSjisTrail(b1)) {
        return brokenBy(b1, 1);
    }
    // SjisAt does no checking of its own; the lead and trail tests above keep the index inside
    // sjis.
    return cellStep(tables, tables.sjis[Jis0213Tables::SjisAt(b0, b1)], 2);
}

template <typename Walk>
const unsigned char* Sjis2004Decoder::fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                               unsigned& last, Walk)
{
    const Jis0213Tables& tables = *m_tables;
    const auto lead = [&tables](const unsigned char* q, unsigned& key) -> unsigned {
        const unsigned b0 = q[0];
        // Stops at 0xDD because 0xDE and 0xDF are the voiced marks, which KeyCounter may have to
        // join to the kana before them.
        if (inRange(b0, 0xA1, 0xDD)) {
            key = halfWidthKana(b0);  // no mark
            return 1;
        }
        // q[1] is read without a length check, so two bytes must be readable at q.
        if (isSjisLead(b0) && isSjisTrail(q[1])) {
            key = plainCell(tables.sjis[Jis0213Tables::SjisAt(b0, q[1])]);
            return key != 0 ? 2 : 0;
        }
        return 0;
    };
    const auto step = [&tables](const unsigned char* q, std::size_t available, bool atEnd) {
        return Step(tables, q, available, atEnd);
    };
    return detail::ByteFastLoop<2>(keys, p, end, last, nullptr, lead, step);
}

void Sjis2004Decoder::Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    detail::DriveFeed(*this, p, end, keys);
}

// A lead byte left over from the last Feed becomes an error only when step is asked with atEnd
// set.
void Sjis2004Decoder::End(KeyCounter& keys)
{
    detail::DriveEnd(*this, keys);
}

DecodeStep EucJis2004Decoder::Step(const Jis0213Tables& tables, const unsigned char* p, std::size_t available,
                                   bool atEnd)
{
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        return {DecodeStep::Char, 1, b0};
    }
    if (b0 != 0x8E && b0 != 0x8F && !inRange(b0, 0xA1, 0xFE)) {
        return {DecodeStep::Error, 1, 0};
    }
    if (available < 2) {
        return cutOff(available, atEnd);
    }
    const unsigned b1 = p[1];
    // Handled before the general test of the second byte, because kana end at 0xDF, not 0xFE: 0x8E
    // 0xB1 is U+FF71.
    if (b0 == 0x8E) {
        return inRange(b1, 0xA1, 0xDF) ? DecodeStep{DecodeStep::Char, 2, halfWidthKana(b1)} : brokenBy(b1, 1);
    }
    // Tested before a third byte is asked for, so 0x8F 0x41 fails at once instead of waiting for
    // more input.
    if (!inRange(b1, 0xA1, 0xFE)) {
        return brokenBy(b1, 1);
    }
    if (b0 != 0x8F) {
        // Row and cell are the bytes less 0xA0: 0xA4 0xAB is row 4, cell 11.
        return cellStep(tables, tables.cells[Jis0213Tables::IndexOf(1, b0 - 0xA0, b1 - 0xA0)], 2);
    }
    if (available < 3) {
        return cutOff(available, atEnd);
    }
    const unsigned b2 = p[2];
    if (!inRange(b2, 0xA1, 0xFE)) {
        return brokenBy(b2, 2);
    }
    // 0x8F only selects plane 2, so row and cell come from the second and third bytes: 0x8F 0xA1
    // 0xA1 is 2-1-1.
    return cellStep(tables, tables.cells[Jis0213Tables::IndexOf(2, b1 - 0xA0, b2 - 0xA0)], 3);
}

template <typename Walk>
const unsigned char* EucJis2004Decoder::fastLoop(KeyCounter& keys, const unsigned char* p,
                                                 const unsigned char* end, unsigned& last, Walk)
{
    const Jis0213Tables& tables = *m_tables;
    const auto lead = [&tables](const unsigned char* q, unsigned& key) -> unsigned {
        const unsigned b0 = q[0];
        const unsigned b1 = q[1];
        // Plane 1 only: 0x8F is outside this range and ends at the 0 below, leaving three-byte
        // codes to Step.
        if (inRange(b0, 0xA1, 0xFE) && inRange(b1, 0xA1, 0xFE)) {
            key = plainCell(tables.cells[Jis0213Tables::IndexOf(1, b0 - 0xA0, b1 - 0xA0)]);
            return key != 0 ? 2 : 0;
        }
        if (b0 == 0x8E && inRange(b1, 0xA1, 0xDD)) {
            key = halfWidthKana(b1);  // no mark
            return 2;
        }
        return 0;
    };
    const auto step = [&tables](const unsigned char* q, std::size_t available, bool atEnd) {
        return Step(tables, q, available, atEnd);
    };
    // 3 is the longest sequence Step reads, although lead itself takes at most two bytes.
    return detail::ByteFastLoop<3>(keys, p, end, last, nullptr, lead, step);
}

void EucJis2004Decoder::Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    detail::DriveFeed(*this, p, end, keys);
}

void EucJis2004Decoder::End(KeyCounter& keys)
{
    detail::DriveEnd(*this, keys);
}

}  // namespace kazoemi
