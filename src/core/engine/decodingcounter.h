// SPDX-License-Identifier: MIT
#pragma once
// Counting one file read in an encoding other than Shift_JIS, or in whichever encoding it turns
// out to be in: the decoders count the characters by key (see KeyCounter), which hands them to a
// ByteCounter by CP932 code when the file ends.
//
// With the automatic choice, a byte-order mark decides at once; otherwise ASCII bytes are counted
// as they come (they read alike in every candidate but UTF-16), an ISO-2022-JP escape sequence
// makes the file ISO-2022-JP, the bytes from an ESC that starts none, SO or SI on are held (at most
// kDetectWindow of them) until one of the others shows, and from the first byte above 0x7F the
// bytes are held, at most kDetectWindow of them, until EncodingDetector decides; they are then
// decoded in that encoding. A file with nothing but 7-bit text and no escape sequence is read as
// ASCII. With a named encoding, a byte-order mark still decides (a UTF-8 or UTF-16 file says what
// it is), else the named one is used. A file found to be Shift_JIS is counted as the Shift_JIS
// scan counts it.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/blockloopchoice.h"
#include "engine/bytecounter.h"
#include "engine/encodingdetect.h"
#include "engine/eucjpdecoder.h"
#include "engine/inputencoding.h"
#include "engine/iso2022jpdecoder.h"
#include "engine/jisx0213decoders.h"
#include "engine/keycounter.h"
#include "engine/utf16decoder.h"
#include "engine/utf8decoder.h"

namespace kazoemi {

class DecodingCounter {
public:
    // `counter` takes the counts and must outlive this object. `loop` picks the instruction set
    // whose kernels count (see kernels.h), as the counter's picks its Shift-JIS block loop.
    explicit DecodingCounter(ByteCounter& counter, BlockLoopChoice loop = BlockLoopChoice::Fastest);
    DecodingCounter(const DecodingCounter&) = delete;
    DecodingCounter& operator=(const DecodingCounter&) = delete;

    // Starts a file read with `choice` (Auto or a named encoding other than Sjis), logging to
    // `log`, which must stay valid until End(). Starts the counter too.
    void Begin(InputEncoding choice, const LineSink& log);
    // Starts a part of a file (see FileScanner::SetJobs) that begins just after a line feed, in a
    // file found to be in `encoding`, from a point past the text check: the decoder starts afresh,
    // as it stands after a line feed (ISO-2022-JP in `isoState`, the state the text before leaves,
    // which a line feed does not end), and nothing is checked or held. Starts the counter too.
    void BeginPart(InputEncoding encoding, const LineSink& log, std::uint32_t isoState = Iso2022JpDecoder::Ascii);
    // True once the encoding is decided (see encoding()) and the text check is over, with no
    // sequence cut at the end of what was fed: from there on the file may be counted in parts.
    bool settled() const
    {
        return m_phase == Phase::Decode && !m_keys.checking() && !m_keys.notText() &&
               !(m_encoding == InputEncoding::Iso2022Jp && m_iso2022Jp.pending());
    }
    // ISO-2022-JP: the decoder's state after what was fed.
    std::uint32_t isoState() const { return m_iso2022Jp.state(); }
    // The next piece of the file. False once the text check has failed: the file is not text and
    // the rest of it need not be read.
    bool Feed(const unsigned char* p, std::size_t n);
    // The file has ended. The counts are then in the counter, with invalidBytes() and outside().
    void End();

    bool notText() const { return m_keys.notText(); }
    // The encoding the file was read in; known once End() has run, or once settled().
    InputEncoding encoding() const { return m_encoding; }
    std::int64_t invalidBytes() const { return m_keys.invalidBytes(); }
    const std::unordered_map<char32_t, std::int64_t>& outside() const { return m_keys.outside(); }

private:
    // Plain: ASCII so far, fed as it is. Stray: ASCII with a byte that ISO-2022-JP reads otherwise
    // (an ESC that starts no escape sequence, SO, SI), held from there on until the file shows
    // whether it is ISO-2022-JP.
    enum class Phase { Start, Plain, Stray, Guess, Decode };

    void route(const unsigned char* p, const unsigned char* end);
    const unsigned char* plain(const unsigned char* p, const unsigned char* end);
    const unsigned char* stray(const unsigned char* p, const unsigned char* end);
    const unsigned char* guess(const unsigned char* p, const unsigned char* end);
    // The held bytes of the Stray phase read as the ASCII they are, and the Plain phase again.
    void releaseStray();
    void startDecoding(InputEncoding encoding);
    void decode(const unsigned char* p, const unsigned char* end);
    // Runs the held bytes through route() again, from the start.
    void replayHeld();

    KeyCounter m_keys;
    EncodingDetector m_detector;
    Utf8Decoder m_utf8;
    Utf16Decoder m_utf16Le{false};
    Utf16Decoder m_utf16Be{true};
    EucJpDecoder m_eucJp;
    Iso2022JpDecoder m_iso2022Jp;
    Sjis2004Decoder m_sjis2004;
    EucJis2004Decoder m_eucJis2004;
    InputEncoding m_choice = InputEncoding::Auto;
    InputEncoding m_encoding = InputEncoding::Ascii;
    Phase m_phase = Phase::Start;
    // Bytes waiting for a decision: the start of a byte-order mark, the bytes from a stray byte
    // on, or the bytes the guess looks at.
    std::vector<unsigned char> m_held;
    std::size_t m_strayChecked = 0;  // the held bytes of the Stray phase looked at so far
};

}  // namespace kazoemi
