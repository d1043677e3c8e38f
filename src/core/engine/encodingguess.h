// SPDX-License-Identifier: MIT
#pragma once
// The phases of telling a file's encoding as it is read, for the reader that decodes the file in
// it (DecodingCounter) and for the watch on a file read as Shift_JIS (LookalikeWatch) alike, so
// that both decide the same way on the same bytes.
//
// Start: up to three bytes, for a byte-order mark, which decides at once. Plain: ASCII, which reads
// alike in every candidate but UTF-16. Stray: after a byte that ISO-2022-JP reads otherwise (an
// ESC that starts no escape sequence, SO, SI), until an escape sequence makes the file ISO-2022-JP
// or a byte above 0x7F starts the guess. Guess: EncodingDetector weighs the bytes from the first
// one above 0x7F on. A file with nothing but 7-bit text and no escape sequence is ASCII.
//
// A reader that counts as it reads gives a Sink: it is handed the plain bytes to count at once and
// the rest to hold until the encoding is known, at most kDetectWindow of them (a window's worth of
// stray ASCII is released as the ASCII it is). A watch that only looks gives none: it holds nothing,
// so nothing bounds the stray bytes, and the guess looks at kDetectWindow bytes.
#include <cstddef>
#include <cstdint>

#include "engine/encodingdetect.h"
#include "engine/inputencoding.h"

namespace kazoemi {

class EncodingGuess {
public:
    class Sink {
    public:
        // ASCII bytes that read alike in every encoding the file may turn out to be in: count them.
        virtual void Pass(const unsigned char* p, std::size_t n) = 0;
        // Bytes to hold until the encoding is known, and then read in it before the rest.
        virtual void Hold(const unsigned char* p, std::size_t n) = 0;
        // The held bytes are ASCII after all: count them as such.
        virtual void Release() = 0;
        // Whether the reader wants no more bytes (the file is not text).
        virtual bool Stopped() const = 0;

    protected:
        ~Sink() = default;
    };

    // `sink` may be null (see above); it must outlive this object.
    explicit EncodingGuess(Sink* sink = nullptr) : m_sink(sink) {}

    // Starts a file read with `choice`: Auto, or a named encoding that only a byte-order mark
    // overrides.
    void Begin(InputEncoding choice = InputEncoding::Auto);
    // Starts a file already known to be in `encoding`.
    void Settle(InputEncoding encoding);
    // Looks at the next bytes; returns the first one it has not taken. Once decided(), the held
    // bytes and those from there on are in encoding().
    const unsigned char* Feed(const unsigned char* p, const unsigned char* end);
    // The file has ended, or no more of it will be looked at: decides as the bytes stand.
    void Finish();

    bool decided() const { return m_phase == Phase::Done; }
    // Known once decided(): Ascii when nothing showed another encoding.
    InputEncoding encoding() const { return m_encoding; }
    // Without a sink: whether the bytes up to the next byte above 0x7F or ESC change nothing, so
    // they need not be fed.
    bool waitsForNonPlain() const
    {
        return m_sink == nullptr && (m_phase == Phase::Plain || m_phase == Phase::Stray) && m_escapeSize == 0;
    }

private:
    enum class Phase { Start, Plain, Stray, Guess, Done };

    const unsigned char* start(const unsigned char* p, const unsigned char* end);
    const unsigned char* plain(const unsigned char* p, const unsigned char* end);
    const unsigned char* stray(const unsigned char* p, const unsigned char* end);
    const unsigned char* escapeCut(const unsigned char* p);
    const unsigned char* guess(const unsigned char* p, const unsigned char* end);
    // Looks at the start bytes again as text.
    void replayHead();
    void decide(InputEncoding encoding);
    void hold(const unsigned char* p, std::size_t n);
    bool stopped() const { return m_sink != nullptr && m_sink->Stopped(); }

    Sink* m_sink;
    InputEncoding m_choice = InputEncoding::Auto;
    InputEncoding m_encoding = InputEncoding::Ascii;
    Phase m_phase = Phase::Start;
    unsigned char m_head[3] = {};  // the start of a byte-order mark
    std::size_t m_headSize = 0;
    unsigned char m_escape[4] = {};  // the start of an escape sequence cut by the end of a piece
    std::size_t m_escapeSize = 0;
    std::size_t m_held = 0;     // stray bytes the sink holds
    std::size_t m_guessed = 0;  // bytes the detector has seen
    EncodingDetector m_detector;
};

// Watches a file read as Shift_JIS, as it is read, for the plain signs that it is in another
// encoding: a byte-order mark (UTF-8, UTF-16), an ISO-2022-JP escape sequence before any byte
// above 0x7F, or bytes from the first one above 0x7F that EncodingDetector finds to be UTF-8 or
// EUC-JP. It only watches: the file is read as Shift_JIS all the same. It stops looking once it
// has decided, so its cost is a look at the file's first bytes above 0x7F.
class LookalikeWatch {
public:
    void Begin() { m_guess.Begin(); }
    void Feed(const unsigned char* p, std::size_t n) { m_guess.Feed(p, p + n); }
    // The file has ended, or no more of it will be read: the encoding it plainly is in, or Sjis
    // when there is no sign of another one.
    InputEncoding Finish();

    // Whether it has decided: what comes after changes nothing.
    bool decided() const { return m_guess.decided(); }
    // Whether it waits for the first byte above 0x7F or ESC, with nothing held: bytes up to that
    // one change nothing, so they need not be fed.
    bool waitsForNonPlain() const { return m_guess.waitsForNonPlain(); }

private:
    static InputEncoding lookalike(InputEncoding verdict);

    EncodingGuess m_guess;
};

}  // namespace kazoemi
