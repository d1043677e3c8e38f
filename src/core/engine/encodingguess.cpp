// SPDX-License-Identifier: MIT
#include "engine/encodingguess.h"

#include <algorithm>
#include <cstring>

#include "engine/iso2022jpdecoder.h"

namespace kazoemi {

void EncodingGuess::Begin(InputEncoding choice)
{
    m_choice = choice;
    m_encoding = InputEncoding::Ascii;
    m_phase = Phase::Start;
    m_headSize = 0;
    m_escapeSize = 0;
    m_held = 0;
    m_guessed = 0;
    m_detector.Reset();
}

void EncodingGuess::Settle(InputEncoding encoding)
{
    Begin(encoding);
    decide(encoding);
}

void EncodingGuess::decide(InputEncoding encoding)
{
    m_encoding = encoding;
    m_phase = Phase::Done;
}

void EncodingGuess::hold(const unsigned char* p, std::size_t n)
{
    if (m_sink != nullptr && n > 0) {
        m_sink->Hold(p, n);
        m_held += n;
    }
}

const unsigned char* EncodingGuess::Feed(const unsigned char* p, const unsigned char* end)
{
    while (p < end && m_phase != Phase::Done && !stopped()) {
        switch (m_phase) {
        case Phase::Start:
            p = start(p, end);
            break;
        case Phase::Plain:
            p = plain(p, end);
            break;
        case Phase::Stray:
            p = m_escapeSize > 0 ? escapeCut(p) : stray(p, end);
            break;
        case Phase::Guess:
            p = guess(p, end);
            break;
        case Phase::Done:
            break;
        }
    }
    return p;
}

const unsigned char* EncodingGuess::start(const unsigned char* p, const unsigned char* end)
{
    const std::size_t take = std::min(sizeof m_head - m_headSize, static_cast<std::size_t>(end - p));
    std::memcpy(m_head + m_headSize, p, take);
    m_headSize += take;
    p += take;
    std::size_t length = 0;
    const InputEncoding mark = ByteOrderMark(m_head, m_headSize, length);
    if (mark == InputEncoding::Auto) {
        return p;  // the start of a mark: wait for more
    }
    if (mark != InputEncoding::Sjis) {
        hold(m_head + length, m_headSize - length);  // what follows the mark is text
        m_headSize = 0;
        decide(mark);
    } else if (m_choice != InputEncoding::Auto) {
        hold(m_head, m_headSize);
        m_headSize = 0;
        decide(m_choice);
    } else {
        m_phase = Phase::Plain;
        replayHead();
    }
    return p;
}

void EncodingGuess::replayHead()
{
    unsigned char head[sizeof m_head];
    const std::size_t size = m_headSize;
    std::memcpy(head, m_head, size);
    m_headSize = 0;
    const unsigned char* rest = Feed(head, head + size);
    if (decided() && m_sink != nullptr && rest < head + size) {
        // Decided within the start bytes: the ones after are read in the encoding too.
        m_sink->Hold(rest, static_cast<std::size_t>(head + size - rest));
    }
}

const unsigned char* EncodingGuess::plain(const unsigned char* p, const unsigned char* end)
{
    const std::size_t plainBytes = FirstNonPlainByte(p, static_cast<std::size_t>(end - p));
    if (plainBytes > 0 && m_sink != nullptr) {
        m_sink->Pass(p, plainBytes);
    }
    p += plainBytes;
    if (p != end) {
        // A byte above 0x7F starts the guess; an ESC, SO or SI waits for what comes after.
        m_phase = *p >= 0x80 ? Phase::Guess : Phase::Stray;
    }
    return p;
}

// Until an escape sequence shows the file to be ISO-2022-JP, a stray byte cannot be counted: as
// ISO-2022-JP it is an error (an ESC) or a shift (SO, SI), as anything else a control code. So the
// bytes from it on are held, and the file is read as the encoding it turns out to be, exactly as if
// that had been named.
const unsigned char* EncodingGuess::stray(const unsigned char* p, const unsigned char* end)
{
    const std::size_t room = m_sink != nullptr ? kDetectWindow - m_held : static_cast<std::size_t>(end - p);
    const unsigned char* const take = p + std::min(room, static_cast<std::size_t>(end - p));
    for (const unsigned char* q = p;; ++q) {
        q += FirstNonPlainByte(q, static_cast<std::size_t>(take - q));
        if (q == take) {
            break;
        }
        if (*q >= 0x80) {
            // The guess decides from here on; the bytes before wait with the ones it looks at.
            hold(p, static_cast<std::size_t>(q - p));
            m_phase = Phase::Guess;
            return q;
        }
        if (*q == 0x1B) {
            const int length = Iso2022JpDecoder::EscapeLength(q, static_cast<std::size_t>(take - q));
            if (length > 0) {
                hold(p, static_cast<std::size_t>(q - p));
                decide(InputEncoding::Iso2022Jp);
                return q;
            }
            if (length == 0) {
                // Cut by the end of the piece: the next one tells.
                m_escapeSize = static_cast<std::size_t>(take - q);
                std::memcpy(m_escape, q, m_escapeSize);
                break;
            }
        }
    }
    hold(p, static_cast<std::size_t>(take - p));
    if (m_sink != nullptr && m_held >= kDetectWindow) {
        // A window's worth of ASCII after it and still no sign of ISO-2022-JP: plain text.
        m_sink->Release();
        m_held = 0;
        m_escapeSize = 0;
        m_phase = Phase::Plain;
    }
    return take;
}

// The next byte of an escape sequence cut by the end of the piece before.
const unsigned char* EncodingGuess::escapeCut(const unsigned char* p)
{
    m_escape[m_escapeSize] = *p;
    const int length = Iso2022JpDecoder::EscapeLength(m_escape, m_escapeSize + 1);
    if (length < 0) {
        // Not an escape sequence: the bytes after the ESC are ASCII that starts none, and this one
        // is looked at as any other.
        m_escapeSize = 0;
        return p;
    }
    if (length > 0) {
        m_escapeSize = 0;
        decide(InputEncoding::Iso2022Jp);
        return p;
    }
    ++m_escapeSize;
    return stray(p, p + 1);
}

const unsigned char* EncodingGuess::guess(const unsigned char* p, const unsigned char* end)
{
    const std::size_t room = kDetectWindow - m_held - m_guessed;
    const std::size_t look = std::min(room, static_cast<std::size_t>(end - p));
    InputEncoding verdict = m_detector.Feed(p, look);
    if (verdict == InputEncoding::Auto) {
        if (m_sink != nullptr) {
            m_sink->Hold(p, look);
        }
        m_guessed += look;
        p += look;
        if (look < room) {
            return p;
        }
        verdict = m_detector.Finish();
    }
    decide(verdict);
    return p;
}

void EncodingGuess::Finish()
{
    if (m_phase == Phase::Start) {
        if (m_choice == InputEncoding::Auto) {
            m_phase = Phase::Plain;
            replayHead();
        } else {
            hold(m_head, m_headSize);
            m_headSize = 0;
            decide(m_choice);
        }
    }
    if (m_phase == Phase::Stray) {
        // No escape sequence came (one cut by the end of the file is none): plain text.
        if (m_sink != nullptr) {
            m_sink->Release();
        }
        m_held = 0;
        m_escapeSize = 0;
        m_phase = Phase::Plain;
    }
    if (m_phase == Phase::Guess) {
        decide(m_detector.Finish());
    }
    if (m_phase == Phase::Plain) {
        decide(InputEncoding::Ascii);
    }
}

InputEncoding LookalikeWatch::lookalike(InputEncoding verdict)
{
    // Shift_JIS-2004 is Shift_JIS with more codes: a file read as Shift_JIS is what it plainly is,
    // its codes only JIS X 0213 has broken ones as before. So is ASCII.
    return verdict == InputEncoding::Sjis2004 || verdict == InputEncoding::Ascii ? InputEncoding::Sjis : verdict;
}

InputEncoding LookalikeWatch::Finish()
{
    m_guess.Finish();
    return lookalike(m_guess.encoding());
}

}  // namespace kazoemi
