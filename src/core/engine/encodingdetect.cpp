// SPDX-License-Identifier: MIT
#include "engine/encodingdetect.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/iso2022jpdecoder.h"

namespace kazoemi {
namespace {

// Guesses a file's encoding by reading the same bytes as UTF-8, Shift_JIS and EUC-JP side by side
// and comparing what each reading breaks and how Japanese it looks. EncodingDetector::Feed hands
// each byte to the three readers, then asks earlyVerdict; Finish settles what is still open and
// may swap in a JIS X 0213 form. The readers keep their state in members, so a character may be
// split between two calls. LookalikeWatch goes through the mark, plain text and guess phases, and
// hands the detector bytes only from the first one above 0x7F. Both classes need a reset (Reset or
// Begin) before another file.
constexpr bool inRange(unsigned b, unsigned first, unsigned last)
{
    // One comparison tests both ends, because a b below first wraps round to a huge value: for
    // 0x40 to 0xFC, b = 0x3F gives 0xFFFFFFFF, which is above 0xBC. It needs first <= last.
    return b - first <= last - first;
}

// How much a double-byte CP932 character read as Shift_JIS looks like Japanese text: +1 for the
// common ones (symbols, full-width letters and digits, kana, level-1 kanji), -1 for the vendor
// extensions and the user-defined area, 0 for the rest (level-2 kanji, Greek, Cyrillic, lines).
int sjisLikeness(unsigned code)
{
    // The open lower end is enough because sjis() passes only codes that the CP932 table has
    // assigned.
    if (code <= 0x81FC || inRange(code, 0x824F, 0x82F1) || inRange(code, 0x8340, 0x8396) ||
        inRange(code, 0x889F, 0x9872)) {
        return 1;
    }
    if (inRange(code, 0x8740, 0x879C) || code >= 0xED40) {
        return -1;
    }
    return 0;
}

// The same for a JIS X 0208 row as EUC-JP reads it.
int eucLikeness(unsigned row)
{
    // The row is the lead byte less 0xA0, so lead 0xA4 is row 4 and scores +1.
    if (row <= 5 || inRange(row, 16, 47)) {
        return 1;
    }
    if (row == 13 || row >= 85) {
        return -1;
    }
    return 0;
}

// The codes only JIS X 0213 has that make a file one of its forms: one alone is as likely a
// broken code of a CP932 or EUC-JP file, and is read as such.
constexpr std::int64_t kJis0213Codes = 2;

}  // namespace

InputEncoding ByteOrderMark(const unsigned char* p, std::size_t n, std::size_t& length)
{
    struct Mark {
        unsigned char bytes[3];
        std::size_t size;
        InputEncoding encoding;
    };
    static constexpr Mark kMarks[] = {
        {{0xEF, 0xBB, 0xBF}, 3, InputEncoding::Utf8},
        {{0xFF, 0xFE, 0}, 2, InputEncoding::Utf16Le},
        {{0xFE, 0xFF, 0}, 2, InputEncoding::Utf16Be},
    };
    length = 0;
    bool partial = false;
    for (const Mark& m : kMarks) {
        std::size_t k = 0;
        while (k < m.size && k < n && p[k] == m.bytes[k]) {
            ++k;
        }
        if (k == m.size) {
            length = m.size;
            return m.encoding;
        }
        // The n bytes ran out while still matching: EF BB gives k = 2 = n, below 3. With n = 0
        // each mark matches this way, so empty input gives Auto too.
        partial = partial || (k == n && n < m.size);
    }
    return partial ? InputEncoding::Auto : InputEncoding::Sjis;
}

std::size_t FirstNonPlainByte(const unsigned char* p, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // The bound keeps the 16-byte load inside the buffer. movemask gathers the top bit of each
    // byte, so bytes from 0x80 up show by themselves, and the lowest set bit is the offset: mask
    // 0x0008 gives i + 3.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(v, Iso2022JpControlBytes(v))));
        if (mask != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
#endif
    // Handles the last bytes, fewer than 16, or the whole range without SSE2, so it must stop at
    // the same bytes as the vector loop.
    for (; i < n; ++i) {
        if (p[i] >= 0x80 || p[i] == 0x1B || p[i] == 0x0E || p[i] == 0x0F) {
            return i;
        }
    }
    return n;
}

// The table pointers are left alone: the tables do not depend on the file, and Feed fetches them
// only while they are null.
void EncodingDetector::Reset()
{
    m_verdict = InputEncoding::Auto;
    m_bytes = 0;
    m_utf8Need = 0;
    m_utf8Lower = 0x80;
    m_utf8Upper = 0xBF;
    m_utf8Broken = false;
    m_utf8Sequences = 0;
    m_sjisLead = 0;
    m_sjisErrors = 0;
    m_sjisChars = 0;
    m_sjisScore = 0;
    m_eucLead = 0;
    m_eucPlane2 = false;
    m_eucErrors = 0;
    m_eucChars = 0;
    m_eucScore = 0;
    m_sjis2004Errors = 0;
    m_euc2004Errors = 0;
}

// For E3 81 82, the lead sets the need to 2, the next two bytes bring it to 0, and one sequence is
// counted. ASCII between sequences changes nothing.
void EncodingDetector::utf8(unsigned b)
{
    if (m_utf8Need == 0) {
        if (b < 0x80) {
            return;
        }
        m_utf8Lower = 0x80;
        m_utf8Upper = 0xBF;
        if (inRange(b, 0xC2, 0xDF)) {
            m_utf8Need = 1;
        } else if (inRange(b, 0xE0, 0xEF)) {
            m_utf8Need = 2;
            // The narrowed range of the second byte refuses overlong forms (after E0 and F0),
            // surrogates (after ED) and values above U+10FFFF (after F4).
            m_utf8Lower = b == 0xE0 ? 0xA0 : 0x80;
            m_utf8Upper = b == 0xED ? 0x9F : 0xBF;
        } else if (inRange(b, 0xF0, 0xF4)) {
            m_utf8Need = 3;
            m_utf8Lower = b == 0xF0 ? 0x90 : 0x80;
            m_utf8Upper = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            // A continuation byte without a lead, or C0, C1 and F5 upwards. One break rules UTF-8
            // out until Reset.
            m_utf8Broken = true;
        }
        return;
    }
    if (b < m_utf8Lower || b > m_utf8Upper) {
        m_utf8Broken = true;
        return;
    }
    // Special limits apply to the second byte only; the bytes after it take the full range again.
    m_utf8Lower = 0x80;
    m_utf8Upper = 0xBF;
    if (--m_utf8Need == 0) {
        ++m_utf8Sequences;
    }
}

void EncodingDetector::sjis(unsigned b)
{
    if (m_sjisLead != 0) {
        // 0x82 then 0xA0 makes 0x82A0, which lies in 0x824F to 0x82F1 and scores +1.
        const unsigned code = m_sjisLead << 8 | b;
        m_sjisLead = 0;
        if (inRange(b, 0x40, 0xFC) && m_tables->assigned.test(code)) {
            ++m_sjisChars;
            m_sjisScore += sjisLikeness(code);
        } else {
            ++m_sjisErrors;
            // Shift_JIS-2004 is tried only where CP932 fails, so its error count never exceeds
            // m_sjisErrors. The index is tested before it is used, as kNone is no cell.
            const std::uint32_t index = Sjis2004CellIndex(code >> 8, b);
            if (index == Jis0213Tables::kNone || m_jis0213->cells[index] == Jis0213Tables::kNone) {
                ++m_sjis2004Errors;
            }
        }
        return;
    }
    if (b < 0x80) {
        return;
    }
    if (inRange(b, 0x81, 0x9F) || inRange(b, 0xE0, 0xFC)) {
        m_sjisLead = b;
    } else if (inRange(b, 0xA1, 0xDF)) {
        // Half-width kana: real text has them, but seldom many.
        ++m_sjisChars;
        --m_sjisScore;
    } else {
        ++m_sjisErrors;  // 0x80, 0xA0, 0xFD..0xFF: no character
        ++m_sjis2004Errors;
    }
}

void EncodingDetector::eucJp(unsigned b)
{
    if (m_eucLead != 0) {
        const unsigned lead = m_eucLead;
        m_eucLead = 0;
        // 0x8E introduces a half-width kana of two bytes, which counts against the text as it does
        // in sjis().
        if (lead == 0x8E) {
            if (inRange(b, 0xA1, 0xDF)) {
                ++m_eucChars;
                --m_eucScore;
            } else {
                ++m_eucErrors;
                ++m_euc2004Errors;
            }
            return;
        }
        if (lead == 0x8F && !m_eucPlane2) {
            if (inRange(b, 0xA1, 0xFE)) {
                // The first byte after 0x8F takes the lead's place, and the flag remembers the
                // plane: 8F B0 A1 ends with lead 0xB0, byte 0xA1 and plane2 set.
                m_eucPlane2 = true;
                m_eucLead = b;
            } else {
                ++m_eucErrors;
                ++m_euc2004Errors;
            }
            return;
        }
        const bool plane2 = m_eucPlane2;
        // Cleared before the checks below, so a broken character does not leave the next one in
        // plane 2.
        m_eucPlane2 = false;
        if (!inRange(b, 0xA1, 0xFE)) {
            ++m_eucErrors;
            ++m_euc2004Errors;
            return;
        }
        // Zero-based place in a table of 94 by 94: A4 A2 gives 3 * 94 + 1 = 283. Both bytes are
        // known to be in 0xA1 to 0xFE here.
        const std::size_t at = (lead - 0xA1) * 94 + b - 0xA1;
        const bool in2004 =
            m_jis0213->cells[Jis0213Tables::IndexOf(plane2 ? 2 : 1, lead - 0xA0, b - 0xA0)] != Jis0213Tables::kNone;
        // Counted apart from m_eucErrors, so a code that EUC-JP accepts may still be an error for
        // EUC-JIS-2004.
        if (!in2004) {
            ++m_euc2004Errors;
        }
        if ((plane2 ? m_tables->jis0212[at] : m_tables->jis0208[at]) == kNoChar) {
            ++m_eucErrors;
            return;
        }
        ++m_eucChars;
        m_eucScore += plane2 ? -1 : eucLikeness(lead - 0xA0);
        return;
    }
    if (b < 0x80) {
        return;
    }
    if (b == 0x8E || b == 0x8F || inRange(b, 0xA1, 0xFE)) {
        m_eucLead = b;
    } else {
        ++m_eucErrors;
        ++m_euc2004Errors;
    }
}

InputEncoding EncodingDetector::earlyVerdict() const
{
    // Sixteen valid multi-byte sequences in a row: no Shift_JIS or EUC-JP text gets that far.
    if (!m_utf8Broken) {
        // While UTF-8 is unbroken the other two readings have no say, however well they fit; every
        // rule below needs it broken.
        return m_utf8Sequences >= 16 ? InputEncoding::Utf8 : InputEncoding::Auto;
    }
    // (Unless every code EUC-JP breaks is one of JIS X 0213: EUC-JIS-2004 text reads as half-width
    // kana in Shift_JIS, which the likeness tells at the end.)
    if (m_sjisErrors == 0 && m_eucErrors > 0 && m_euc2004Errors > 0 && m_sjisChars >= 8) {
        return InputEncoding::Sjis;
    }
    // Codes only JIS X 0213 has, and nothing either JIS X 0213 form breaks but in the other.
    if (m_sjisErrors >= kJis0213Codes && m_sjis2004Errors == 0 && m_eucErrors > 0 && m_euc2004Errors > 0 &&
        m_sjisChars >= 8) {
        return InputEncoding::Sjis2004;
    }
    if (m_eucErrors >= kJis0213Codes && m_euc2004Errors == 0 && m_sjisErrors > 0 && m_sjis2004Errors > 0 &&
        m_eucChars >= 8) {
        return InputEncoding::EucJis2004;
    }
    if (m_eucErrors == 0 && m_sjisErrors > 0 && m_sjis2004Errors > 0 && m_eucChars >= 8) {
        return InputEncoding::EucJp;
    }
    // Both fit, so likeness decides: A4 A2 is one hiragana in EUC-JP (+1) but two half-width kana
    // in Shift_JIS (-2). A tie goes to Shift_JIS.
    if (m_sjisErrors == 0 && m_eucErrors == 0 && m_bytes >= 1024) {
        return m_eucScore > m_sjisScore ? InputEncoding::EucJp : InputEncoding::Sjis;
    }
    return InputEncoding::Auto;
}

InputEncoding EncodingDetector::Feed(const unsigned char* p, std::size_t n)
{
    if (m_tables == nullptr) {
        m_tables = &Cp932Tables::Get();
        m_jis0213 = &Jis0213Tables::Get();
    }
    for (std::size_t i = 0; i < n && m_verdict == InputEncoding::Auto; ++i) {
        const unsigned b = p[i];
        ++m_bytes;
        if (!m_utf8Broken) {
            utf8(b);
        }
        sjis(b);
        eucJp(b);
        // Asked after each byte, so the verdict does not depend on how the file is cut into
        // pieces. Once it is set, the loop ends and later bytes are ignored.
        m_verdict = earlyVerdict();
    }
    return m_verdict;
}

InputEncoding EncodingDetector::Finish()
{
    if (m_verdict != InputEncoding::Auto) {
        return m_verdict;
    }
    // One sequence is enough here, where earlyVerdict wants 16. A character cut off at the end is
    // no error in any reading, since the window may end inside one.
    if (!m_utf8Broken && m_utf8Sequences > 0) {
        m_verdict = InputEncoding::Utf8;
    } else if (m_sjisErrors != m_eucErrors) {
        m_verdict = withJis0213(m_eucErrors < m_sjisErrors ? InputEncoding::EucJp : InputEncoding::Sjis);
    } else {
        // With no bytes seen, errors and scores are all 0 and the answer is Sjis.
        m_verdict = withJis0213(m_eucScore > m_sjisScore ? InputEncoding::EucJp : InputEncoding::Sjis);
    }
    return m_verdict;
}

InputEncoding EncodingDetector::withJis0213(InputEncoding verdict) const
{
    if (m_jis0213 == nullptr) {
        return verdict;  // no byte above 0x7F was seen
    }
    // The JIS X 0213 form when only it reads the bytes without a broken rule, or when it and the
    // other encoding both do and its reading is the more like Japanese text.
    const bool sjis2004 = m_sjisErrors >= kJis0213Codes && m_sjis2004Errors == 0;
    const bool euc2004 = m_eucErrors >= kJis0213Codes && m_euc2004Errors == 0;
    // Even when EUC-JP has fewer errors, Shift_JIS-2004 wins if EUC-JIS-2004 breaks too, or if
    // EUC-JP reads cleanly but scores lower.
    if (sjis2004 && (verdict == InputEncoding::Sjis || m_euc2004Errors > 0 ||
                     (m_eucErrors == 0 && m_sjisScore > m_eucScore))) {
        return InputEncoding::Sjis2004;
    }
    if (euc2004 && (verdict == InputEncoding::EucJp || m_sjis2004Errors > 0 ||
                    (m_sjisErrors == 0 && m_eucScore > m_sjisScore))) {
        return InputEncoding::EucJis2004;
    }
    return verdict;
}

InputEncoding LookalikeWatch::lookalike(InputEncoding verdict)
{
    // Shift_JIS-2004 is Shift_JIS with more codes: a file read as Shift_JIS is what it plainly is,
    // its codes only JIS X 0213 has broken ones as before.
    return verdict == InputEncoding::Sjis2004 ? InputEncoding::Sjis : verdict;
}

void LookalikeWatch::Begin()
{
    m_phase = Phase::Start;
    m_found = InputEncoding::Sjis;
    m_held.clear();
    m_guessed = 0;
    m_detector.Reset();
}

const unsigned char* LookalikeWatch::plain(const unsigned char* p, const unsigned char* end)
{
    // Held bytes in this phase are an escape sequence cut by the end of a piece. They grow one
    // byte at a time until EscapeLength tells.
    if (!m_held.empty()) {
        m_held.push_back(static_cast<char>(*p++));
        const int length = Iso2022JpDecoder::EscapeLength(reinterpret_cast<const unsigned char*>(m_held.data()),
                                                          m_held.size());
        if (length > 0) {
            m_found = InputEncoding::Iso2022Jp;
            m_phase = Phase::Done;
        } else if (length < 0) {
            // Not an escape sequence: the bytes after the ESC are looked at again.
            const std::string rest = m_held.substr(1);
            // Must come before the Feed below, which would otherwise append to the old bytes. The
            // ESC itself is dropped, so the replay is shorter than what was held.
            m_held.clear();
            Feed(reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
        }
        return p;
    }
    p += FirstNonPlainByte(p, static_cast<std::size_t>(end - p));
    if (p == end) {
        return p;
    }
    if (*p >= 0x80) {
        m_phase = Phase::Guess;
        // p stays on the byte above 0x7F, so that it is the first one the detector sees.
        return p;
    }
    const int length = Iso2022JpDecoder::EscapeLength(p, static_cast<std::size_t>(end - p));
    if (length > 0) {
        m_found = InputEncoding::Iso2022Jp;
        m_phase = Phase::Done;
        return end;
    }
    if (length == 0) {
        m_held.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
        return end;
    }
    // Only this byte is skipped; the ones after it may start a real escape sequence.
    return p + 1;
}

void LookalikeWatch::Feed(const unsigned char* p, std::size_t n)
{
    const unsigned char* const end = p + n;
    while (p < end && m_phase != Phase::Done) {
        switch (m_phase) {
        case Phase::Start: {
            // At most two bytes are held here, since three always settle the mark, so take is at
            // least 1 and the loop moves on.
            const std::size_t take = std::min<std::size_t>(3 - m_held.size(), static_cast<std::size_t>(end - p));
            m_held.append(reinterpret_cast<const char*>(p), take);
            p += take;
            std::size_t length = 0;
            const InputEncoding mark =
                ByteOrderMark(reinterpret_cast<const unsigned char*>(m_held.data()), m_held.size(), length);
            if (mark == InputEncoding::Auto) {
                break;
            }
            if (mark != InputEncoding::Sjis) {
                m_found = mark;
                m_phase = Phase::Done;
                break;
            }
            // No mark: the bytes taken are looked at again as text.
            const std::string head = std::move(m_held);
            // A moved-from string has unspecified contents, and plain() would take leftovers for a
            // cut escape sequence.
            m_held.clear();
            // Set before the replay, which would otherwise land in the Start phase again.
            m_phase = Phase::Plain;
            Feed(reinterpret_cast<const unsigned char*>(head.data()), head.size());
            break;
        }
        case Phase::Plain:
            p = plain(p, end);
            break;
        case Phase::Guess: {
            // m_guessed stays below the window while in this phase: on reaching it, Finish() gives
            // a verdict that is never Auto.
            const std::size_t look = std::min(kDetectWindow - m_guessed, static_cast<std::size_t>(end - p));
            InputEncoding verdict = m_detector.Feed(p, look);
            m_guessed += look;
            p += look;
            if (verdict == InputEncoding::Auto && m_guessed == kDetectWindow) {
                verdict = m_detector.Finish();
            }
            if (verdict != InputEncoding::Auto) {
                m_found = lookalike(verdict);
                m_phase = Phase::Done;
            }
            break;
        }
        case Phase::Done:
            break;
        }
    }
}

InputEncoding LookalikeWatch::Finish()
{
    // A file that ended on the start of a mark, such as EF BB, is now looked at as text.
    if (m_phase == Phase::Start && !m_held.empty()) {
        const std::string head = std::move(m_held);
        m_held.clear();
        m_phase = Phase::Plain;
        Feed(reinterpret_cast<const unsigned char*>(head.data()), head.size());
    }
    // Not an else branch, because the replay above may have just entered the Guess phase.
    if (m_phase == Phase::Guess) {
        m_found = lookalike(m_detector.Finish());
        m_phase = Phase::Done;
    }
    // An escape sequence still incomplete at the end is no sign, so m_found keeps the Sjis that
    // Begin() set.
    m_phase = Phase::Done;
    return m_found;
}

}  // namespace kazoemi
