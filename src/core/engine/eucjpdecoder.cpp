// SPDX-License-Identifier: MIT
#include "engine/eucjpdecoder.h"

#include "engine/decodedriver.h"

namespace kazoemi {
namespace {

// Step judges the sequence at p from its lead byte on and answers with a character and its key, an
// error and its length, or a request for more bytes. Feed and End hand the decoder to the shared
// driver, which comes back through step and fastLoop. fastLoop settles the common two-byte forms
// with one table look and leaves the rest to Step, so both must give the same key for the same
// bytes.
constexpr bool inRange(unsigned b, unsigned first, unsigned last)
{
    // Unsigned wrap-around lets one comparison test both bounds: 0x20 - 0xA1 wraps to a huge
    // value, far above 0xFE - 0xA1 = 0x5D.
    return b - first <= last - first;
}

// The error of a sequence of `taken` bytes broken by the byte b after them: an ASCII byte starts
// afresh, any other goes with the error.
inline DecodeStep brokenBy(unsigned b, unsigned taken)
{
    // 0xB0 0x41 is an error of one byte and 0x41 is then read as a character; 0xB0 0x80 is an
    // error of two.
    return {DecodeStep::Error, static_cast<std::uint8_t>(b < 0x80 ? taken : taken + 1), 0};
}

inline DecodeStep cutOff(std::size_t available, bool atEnd)
{
    return atEnd ? DecodeStep{DecodeStep::Error, static_cast<std::uint8_t>(available), 0}
                 : DecodeStep{DecodeStep::More, 0, 0};
}

inline DecodeStep character(Cp932Target target, unsigned key, unsigned length)
{
    return target == kNoChar ? DecodeStep{DecodeStep::Error, static_cast<std::uint8_t>(length), 0}
                             : DecodeStep{DecodeStep::Char, static_cast<std::uint8_t>(length), key};
}

}  // namespace

// Needs at least one byte at p, since p[0] is read before `available` is looked at.
DecodeStep EucJpDecoder::Step(const Cp932Tables& tables, const unsigned char* p, std::size_t available, bool atEnd)
{
    const unsigned b0 = p[0];
    if (b0 < 0x80) {
        return {DecodeStep::Char, 1, b0};
    }
    if (b0 != 0x8E && b0 != 0x8F && !inRange(b0, 0xA1, 0xFE)) {
        return {DecodeStep::Error, 1, 0};
    }
    // The lead was judged first, so a byte that starts nothing is an error at once, even as the
    // last of a piece.
    if (available < 2) {
        return cutOff(available, atEnd);
    }
    const unsigned b1 = p[1];
    if (b0 == 0x8E) {
        return inRange(b1, 0xA1, 0xDF) ? DecodeStep{DecodeStep::Char, 2, 0x8E00 | b1} : brokenBy(b1, 1);
    }
    if (!inRange(b1, 0xA1, 0xFE)) {
        return brokenBy(b1, 1);
    }
    if (b0 != 0x8F) {
        // The table runs by rows of 94 cells: 0xB0 0xA1 gives 15 * 94 + 0 = 1410, and the key
        // 0xB0A1.
        return character(tables.jis0208[(b0 - 0xA1) * 94 + b1 - 0xA1], b0 << 8 | b1, 2);
    }
    if (available < 3) {
        return cutOff(available, atEnd);
    }
    const unsigned b2 = p[2];
    if (!inRange(b2, 0xA1, 0xFE)) {
        return brokenBy(b2, 2);
    }
    // 0x8F 0xB0 0xA1 gets the key 0x3021. Without the high bits these keys stay within
    // 0x2121..0x7E7E, apart from ASCII, the kana and the two-byte characters.
    return character(tables.jis0212[(b1 - 0xA1) * 94 + b2 - 0xA1], (b1 & 0x7F) << 8 | (b2 & 0x7F), 3);
}

template <typename Walk>
const unsigned char* EucJpDecoder::fastLoop(KeyCounter& keys, const unsigned char* p, const unsigned char* end,
                                            unsigned& last, Walk)
{
    // Two-byte characters and half-width kana the short way; marks (which pair with the kana
    // before them), the third plane and errors through the steps.
    const auto* const jis0208 = m_tables->jis0208.data();
    // Reads two bytes unconditionally, so q must have both. A return of 0 means the sequence is
    // not settled here, and `key` is then left as it was.
    const auto lead = [jis0208](const unsigned char* q, unsigned& key) -> unsigned {
        const unsigned b0 = q[0];
        const unsigned b1 = q[1];
        if (inRange(b0, 0xA1, 0xFE) && inRange(b1, 0xA1, 0xFE) && jis0208[(b0 - 0xA1) * 94 + b1 - 0xA1] != kNoChar) {
            key = b0 << 8 | b1;
            return 2;
        }
        // Stops at 0xDD, not at 0xDF as Step does: 0xDE and 0xDF are the marks.
        if (b0 == 0x8E && inRange(b1, 0xA1, 0xDD)) {
            key = 0x8E00 | b1;  // a half-width kana, no mark
            return 2;
        }
        return 0;
    };
    const Cp932Tables& tables = *m_tables;
    const auto step = [&tables](const unsigned char* q, std::size_t available, bool atEnd) {
        return Step(tables, q, available, atEnd);
    };
    return detail::ByteFastLoop<3>(keys, p, end, last, keys.kernels().eucJp, lead, step);
}

void EucJpDecoder::Feed(const unsigned char* p, const unsigned char* end, KeyCounter& keys)
{
    detail::DriveFeed(*this, p, end, keys);
}

void EucJpDecoder::End(KeyCounter& keys)
{
    detail::DriveEnd(*this, keys);
}

}  // namespace kazoemi
