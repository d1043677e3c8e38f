// SPDX-License-Identifier: MIT
#pragma once
// Telling which encoding a file is in, from its bytes, as they are read.
//
// A byte-order mark decides at once. Otherwise ASCII bytes read the same in every encoding but
// UTF-16, so nothing needs deciding until the first byte above 0x7F, or an ISO-2022-JP escape
// sequence, which makes the file ISO-2022-JP. From the first byte above 0x7F on, EncodingDetector
// weighs UTF-8, Shift_JIS and EUC-JP: valid UTF-8 with multi-byte sequences is UTF-8; between the
// other two, the one the bytes break fewer rules of, and when both fit, the one whose reading is
// more like Japanese text (hiragana, katakana and common kanji rather than half-width kana, rare
// kanji and vendor extensions). It decides as soon as the bytes are clear, usually within a few
// characters, and at the latest after kDetectWindow bytes. A file that Shift_JIS (or EUC-JP) reads
// with two or more broken codes, all of them characters of JIS X 0213, is Shift_JIS-2004
// (EUC-JIS-2004): the bytes show it (one such code alone is as likely a broken code, and stays
// one); text that both read alike stays Shift_JIS or EUC-JP.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/inputencoding.h"
#include "engine/jisx0213.h"
#include "engine/unicodecp932.h"

namespace kazoemi {

// Bytes from the first byte above 0x7F that the guess may look at before it must decide; they
// are held until it does.
inline constexpr std::size_t kDetectWindow = std::size_t{64} << 10;

// The encoding of the byte-order mark at the start of `p` (n bytes there) and its length in
// `length`: UTF-8 (EF BB BF), UTF-16LE (FF FE), UTF-16BE (FE FF); Sjis with length 0 when there is
// none. When the n bytes are the start of a mark but too few to tell, Auto with length 0.
InputEncoding ByteOrderMark(const unsigned char* p, std::size_t n, std::size_t& length);

// The offset of the first byte that is above 0x7F, ESC (0x1B), SO (0x0E) or SI (0x0F) in
// [p, p + n), or n: the bytes an ASCII reading and an ISO-2022-JP one may differ on.
std::size_t FirstNonPlainByte(const unsigned char* p, std::size_t n);

class EncodingDetector {
public:
    // Starts again with no bytes seen.
    void Reset();
    // Takes the next bytes, from the first byte above 0x7F on. Returns the encoding once the bytes
    // tell (Utf8, Sjis, EucJp, Sjis2004 or EucJis2004; the same from then on), Auto while they do
    // not yet.
    InputEncoding Feed(const unsigned char* p, std::size_t n);
    // No more bytes will come (the file ended, or the window is full): the encoding.
    InputEncoding Finish();

private:
    void sjis(unsigned b);
    void eucJp(unsigned b);
    void utf8(unsigned b);
    InputEncoding earlyVerdict() const;

    // The choice between Sjis and EucJp, made the JIS X 0213 form where the bytes show it.
    InputEncoding withJis0213(InputEncoding verdict) const;

    const Cp932Tables* m_tables = nullptr;  // fetched at the first byte, built on first use
    const Jis0213Tables* m_jis0213 = nullptr;
    InputEncoding m_verdict = InputEncoding::Auto;
    std::size_t m_bytes = 0;
    // UTF-8: bytes still needed by the sequence under way and the range of the next one.
    unsigned m_utf8Need = 0;
    unsigned m_utf8Lower = 0x80;
    unsigned m_utf8Upper = 0xBF;
    bool m_utf8Broken = false;
    std::int64_t m_utf8Sequences = 0;  // multi-byte sequences
    // Shift_JIS and EUC-JP read side by side: a lead byte waiting, the rules broken, the
    // characters above 0x7F read, and how much like Japanese text they are.
    unsigned m_sjisLead = 0;
    std::int64_t m_sjisErrors = 0;
    std::int64_t m_sjisChars = 0;
    std::int64_t m_sjisScore = 0;
    std::int64_t m_sjis2004Errors = 0;  // the rules Shift_JIS-2004 finds broken
    unsigned m_eucLead = 0;
    bool m_eucPlane2 = false;  // after 0x8F
    std::int64_t m_eucErrors = 0;
    std::int64_t m_eucChars = 0;
    std::int64_t m_eucScore = 0;
    std::int64_t m_euc2004Errors = 0;  // the rules EUC-JIS-2004 finds broken
};

// Watches a file read as Shift_JIS, as it is read, for the plain signs that it is in another
// encoding: a byte-order mark (UTF-8, UTF-16), an ISO-2022-JP escape sequence before any byte
// above 0x7F, or bytes from the first one above 0x7F that EncodingDetector finds to be UTF-8 or
// EUC-JP. It only watches: the file is read as Shift_JIS all the same. It stops looking once it
// has decided, so its cost is a look at the file's first bytes above 0x7F.
class LookalikeWatch {
public:
    void Begin();
    void Feed(const unsigned char* p, std::size_t n);
    // The file has ended, or no more of it will be read: the encoding it plainly is in, or Sjis
    // when there is no sign of another one.
    InputEncoding Finish();

    // Whether it has decided: what comes after changes nothing.
    bool decided() const { return m_phase == Phase::Done; }
    // Whether it waits for the first byte above 0x7F or ESC, with nothing held: bytes up to that
    // one change nothing, so they need not be fed.
    bool waitsForNonPlain() const { return m_phase == Phase::Plain && m_held.empty(); }

private:
    enum class Phase { Start, Plain, Guess, Done };
    const unsigned char* plain(const unsigned char* p, const unsigned char* end);
    static InputEncoding lookalike(InputEncoding verdict);

    Phase m_phase = Phase::Start;
    InputEncoding m_found = InputEncoding::Sjis;
    std::string m_held;  // the start of a byte-order mark or of an escape sequence
    std::size_t m_guessed = 0;  // bytes the detector has seen
    EncodingDetector m_detector;
};

}  // namespace kazoemi
