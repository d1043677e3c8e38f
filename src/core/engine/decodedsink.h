#pragma once
// Where the decoders of UTF-8, UTF-16, EUC-JP and ISO-2022-JP put what they decode, for the byte
// counter that counts Shift-JIS text: every decoded character that CP932 holds is written as its
// CP932 bytes, so the counter sees a well-formed CP932 text and counts it exactly as it would a
// Shift-JIS file (entries, categories, line feeds, half-width kana with their marks). Each other
// decoded unit is one byte 0x80 in that text, a byte the counter passes over without a trace, so
// that a mark after it forms no pair, as after any other character:
// - a character CP932 cannot hold, counted here by code point;
// - a stretch of ill-formed input (one error), whose bytes are counted here as invalid and which
//   gets a progress-log line with the line number it stands on.
//
// The first 300 decoded units are checked for the control codes that mark a file as not text
// (U+0000 to U+0006, U+000E to U+001F); until that check is over, the error lines wait here, so a
// file turned away logs nothing but its one error line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/filescan.h"
#include "engine/unicodecp932.h"

namespace kazoemi {

class DecodedSink {
public:
    // Bytes a decoder may write past limit() before it calls Flush().
    static constexpr std::size_t kSlack = 256;

    // `counter` is the byte counter the CP932 text goes to; it must outlive the sink.
    explicit DecodedSink(ByteCounter& counter);
    DecodedSink(const DecodedSink&) = delete;
    DecodedSink& operator=(const DecodedSink&) = delete;

    // Starts a new file: the counter is started too. `log` must stay valid until End().
    void Begin(const LineSink& log);

    // The decoders write CP932 bytes at cursor() and hand back where they stopped: to setCursor()
    // when they return, to Flush() when they are past limit().
    unsigned char* cursor() { return m_pos; }
    void setCursor(unsigned char* pos) { m_pos = pos; }
    const unsigned char* limit() const { return m_limit; }

    // Counts what was written up to `pos` and returns the start of the emptied buffer.
    unsigned char* Flush(unsigned char* pos);
    // Counts bytes that are CP932 text already (ASCII, or a file read as Shift_JIS), after what is
    // in the buffer. Broken Shift-JIS sequences in them are the counter's to log and count.
    void FeedRaw(const unsigned char* p, std::size_t n);
    // One character CP932 cannot hold, at `pos`; returns the position after it.
    unsigned char* Outside(unsigned char* pos, char32_t codePoint)
    {
        ++m_outside[codePoint];
        *pos = kUnitMark;
        return pos + 1;
    }
    // One error of `bytes` input bytes, after what was written up to `pos`; returns where to go on.
    unsigned char* Error(unsigned char* pos, int bytes);

    // The file has ended: counts the rest and ends the text check.
    void End();

    // True once the text check has found a control code that text does not hold; nothing more is
    // counted or logged after that.
    bool notText() const { return m_notText; }
    // Input bytes of errors, and characters CP932 cannot hold by code point, of this file.
    std::int64_t invalidBytes() const { return m_invalid; }
    const std::unordered_map<char32_t, std::int64_t>& outside() const { return m_outside; }

    // The byte that stands for a unit that is no CP932 character: one the counter passes over.
    static constexpr unsigned char kUnitMark = 0x80;

private:
    void check(const unsigned char* p, const unsigned char* end);
    void endCheck();
    void logLine(std::string line);

    ByteCounter& m_counter;
    const LineSink* m_log = nullptr;
    std::vector<unsigned char> m_buffer;
    unsigned char* m_pos = nullptr;
    const unsigned char* m_limit = nullptr;
    std::int64_t m_invalid = 0;
    std::unordered_map<char32_t, std::int64_t> m_outside;
    LineSink m_counterLog;      // the counter's own lines, held like ours during the check
    std::size_t m_checked = 0;  // units seen by the text check so far
    std::size_t m_checkSkip = 0;  // the trail byte of a unit cut at the end of the last piece
    bool m_checking = false;
    bool m_notText = false;
    std::vector<std::string> m_waiting;  // error lines held until the text check is over
};

// Writes the CP932 code `code` (one byte when below 0x100, else lead and trail byte) at `out`;
// returns the position after it.
inline unsigned char* PutCp932(unsigned char* out, unsigned code)
{
    const unsigned two = code > 0xFF ? 1 : 0;
    out[0] = static_cast<unsigned char>(two != 0 ? code >> 8 : code);
    out[1] = static_cast<unsigned char>(code);
    return out + 1 + two;
}

// Writes one decoded character (a CP932 code or a code point outside CP932; never kNoChar).
inline unsigned char* PutTarget(DecodedSink& sink, unsigned char* out, Cp932Target target)
{
    return target < 0x10000 ? PutCp932(out, target) : sink.Outside(out, target & ~kOutsideBit);
}

// Writes one decoded code point (surrogates excluded).
inline unsigned char* PutCodePoint(DecodedSink& sink, const Cp932Tables& tables, unsigned char* out, char32_t cp)
{
    if (cp < 0x10000) {
        const unsigned code = tables.fromBmp[cp];
        if (code != kNoCp932) {
            return PutCp932(out, code);
        }
    }
    return sink.Outside(out, cp);
}

}  // namespace kazoemi
