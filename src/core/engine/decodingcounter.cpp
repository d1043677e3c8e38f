// SPDX-License-Identifier: MIT
#include "engine/decodingcounter.h"

#include <algorithm>

#include "engine/kernels.h"

namespace kazoemi {

DecodingCounter::DecodingCounter(ByteCounter& counter, BlockLoopChoice loop) : m_keys(counter)
{
    m_keys.SetKernels(detail::KernelsFor(loop));
}

void DecodingCounter::Begin(InputEncoding choice, const LineSink& log)
{
    m_keys.Begin(log);
    m_detector.Reset();
    m_choice = choice;
    m_encoding = InputEncoding::Ascii;
    m_phase = Phase::Start;
    m_held.clear();
}

void DecodingCounter::BeginPart(InputEncoding encoding, const LineSink& log, std::uint32_t isoState)
{
    m_keys.BeginPart(log);
    m_detector.Reset();
    m_choice = encoding;
    m_held.clear();
    startDecoding(encoding);
    m_iso2022Jp.Reset(isoState);
}

bool DecodingCounter::Feed(const unsigned char* p, std::size_t n)
{
    route(p, p + n);
    return !m_keys.notText();
}

void DecodingCounter::route(const unsigned char* p, const unsigned char* end)
{
    while (p < end && !m_keys.notText()) {
        switch (m_phase) {
        case Phase::Start: {
            // Up to three bytes, for a byte-order mark.
            const std::size_t take = std::min<std::size_t>(3 - m_held.size(), static_cast<std::size_t>(end - p));
            m_held.insert(m_held.end(), p, p + take);
            p += take;
            std::size_t length = 0;
            const InputEncoding mark = ByteOrderMark(m_held.data(), m_held.size(), length);
            if (mark == InputEncoding::Auto) {
                break;  // the start of a mark: wait for more
            }
            if (mark != InputEncoding::Sjis) {
                m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(length));
                startDecoding(mark);
            } else if (m_choice == InputEncoding::Auto) {
                m_phase = Phase::Plain;
            } else {
                startDecoding(m_choice);
            }
            replayHeld();
            break;
        }
        case Phase::Plain:
            p = plain(p, end);
            break;
        case Phase::Stray:
            p = stray(p, end);
            break;
        case Phase::Guess:
            p = guess(p, end);
            break;
        case Phase::Decode:
            decode(p, end);
            p = end;
            break;
        }
    }
}

void DecodingCounter::replayHeld()
{
    const std::vector<unsigned char> held = std::move(m_held);
    m_held.clear();
    route(held.data(), held.data() + held.size());
}

const unsigned char* DecodingCounter::plain(const unsigned char* p, const unsigned char* end)
{
    const std::size_t plainBytes = FirstNonPlainByte(p, static_cast<std::size_t>(end - p));
    if (plainBytes > 0) {
        m_keys.FeedRaw(p, plainBytes);
        p += plainBytes;
    }
    if (p == end) {
        return p;
    }
    if (*p >= 0x80) {
        m_phase = Phase::Guess;
        return p;
    }
    // An ESC, SO or SI: an escape sequence makes the file ISO-2022-JP; anything else waits.
    m_phase = Phase::Stray;
    m_strayChecked = 0;
    return p;
}

// Until an escape sequence shows the file to be ISO-2022-JP, a stray byte cannot be counted: as
// ISO-2022-JP it is an error (an ESC) or a shift (SO, SI), as anything else a control code. So the
// file is read as the encoding it turns out to be, exactly as if that had been named.
const unsigned char* DecodingCounter::stray(const unsigned char* p, const unsigned char* end)
{
    const std::size_t take = std::min(kDetectWindow - m_held.size(), static_cast<std::size_t>(end - p));
    m_held.insert(m_held.end(), p, p + take);
    p += take;
    for (; m_strayChecked < m_held.size(); ++m_strayChecked) {
        const unsigned char b = m_held[m_strayChecked];
        if (b >= 0x80) {
            // The guess decides from here on; the bytes before wait with the ones it looks at.
            const std::vector<unsigned char> rest(m_held.begin() + static_cast<std::ptrdiff_t>(m_strayChecked),
                                                  m_held.end());
            m_held.resize(m_strayChecked);
            m_phase = Phase::Guess;
            route(rest.data(), rest.data() + rest.size());
            return p;
        }
        if (b == 0x1B) {
            const int length =
                Iso2022JpDecoder::EscapeLength(m_held.data() + m_strayChecked, m_held.size() - m_strayChecked);
            if (length > 0) {
                startDecoding(InputEncoding::Iso2022Jp);
                replayHeld();
                return p;
            }
            if (length == 0) {
                break;  // cut by the end of the piece: the next one tells
            }
        }
    }
    if (m_held.size() >= kDetectWindow) {
        // A window's worth of ASCII after it and still no sign of ISO-2022-JP: plain text.
        releaseStray();
    }
    return p;
}

void DecodingCounter::releaseStray()
{
    m_keys.FeedRaw(m_held.data(), m_held.size());
    m_held.clear();
    m_phase = Phase::Plain;
}

const unsigned char* DecodingCounter::guess(const unsigned char* p, const unsigned char* end)
{
    const std::size_t room = kDetectWindow - m_held.size();
    const std::size_t look = std::min(room, static_cast<std::size_t>(end - p));
    InputEncoding verdict = m_detector.Feed(p, look);
    if (verdict == InputEncoding::Auto) {
        m_held.insert(m_held.end(), p, p + look);
        p += look;
        if (m_held.size() < kDetectWindow) {
            return p;
        }
        verdict = m_detector.Finish();
    }
    startDecoding(verdict);
    replayHeld();
    return p;
}

void DecodingCounter::startDecoding(InputEncoding encoding)
{
    m_encoding = encoding;
    m_phase = Phase::Decode;
    m_keys.SetKeySpace(encoding == InputEncoding::EucJp || encoding == InputEncoding::Iso2022Jp
                           ? KeyCounter::KeySpace::EucJp
                           : KeyCounter::KeySpace::Unicode);
    switch (encoding) {
    case InputEncoding::Utf8:
        m_utf8.Reset();
        break;
    case InputEncoding::Utf16Le:
        m_utf16Le.Reset();
        break;
    case InputEncoding::Utf16Be:
        m_utf16Be.Reset();
        break;
    case InputEncoding::EucJp:
        m_eucJp.Reset();
        break;
    case InputEncoding::Iso2022Jp:
        m_iso2022Jp.Reset();
        break;
    case InputEncoding::Sjis2004:
        m_sjis2004.Reset();
        break;
    case InputEncoding::EucJis2004:
        m_eucJis2004.Reset();
        break;
    default:
        break;
    }
}

void DecodingCounter::decode(const unsigned char* p, const unsigned char* end)
{
    switch (m_encoding) {
    case InputEncoding::Utf8:
        m_utf8.Feed(p, end, m_keys);
        break;
    case InputEncoding::Utf16Le:
        m_utf16Le.Feed(p, end, m_keys);
        break;
    case InputEncoding::Utf16Be:
        m_utf16Be.Feed(p, end, m_keys);
        break;
    case InputEncoding::EucJp:
        m_eucJp.Feed(p, end, m_keys);
        break;
    case InputEncoding::Iso2022Jp:
        m_iso2022Jp.Feed(p, end, m_keys);
        break;
    case InputEncoding::Sjis2004:
        m_sjis2004.Feed(p, end, m_keys);
        break;
    case InputEncoding::EucJis2004:
        m_eucJis2004.Feed(p, end, m_keys);
        break;
    default:
        // Shift_JIS (and ASCII): the counter's own text.
        m_keys.FeedRaw(p, static_cast<std::size_t>(end - p));
        break;
    }
}

void DecodingCounter::End()
{
    // Whatever waits for a decision is decided as it stands.
    if (m_phase == Phase::Start) {
        if (m_choice == InputEncoding::Auto) {
            m_phase = Phase::Plain;
        } else {
            startDecoding(m_choice);
        }
        replayHeld();
    }
    if (m_phase == Phase::Stray) {
        // No escape sequence came (one cut by the end of the file is none): plain text.
        releaseStray();
    }
    if (m_phase == Phase::Guess) {
        startDecoding(m_detector.Finish());
        replayHeld();
    }
    if (m_phase == Phase::Decode && !m_keys.notText()) {
        switch (m_encoding) {
        case InputEncoding::Utf8:
            m_utf8.End(m_keys);
            break;
        case InputEncoding::Utf16Le:
            m_utf16Le.End(m_keys);
            break;
        case InputEncoding::Utf16Be:
            m_utf16Be.End(m_keys);
            break;
        case InputEncoding::EucJp:
            m_eucJp.End(m_keys);
            break;
        case InputEncoding::Iso2022Jp:
            m_iso2022Jp.End(m_keys);
            break;
        case InputEncoding::Sjis2004:
            m_sjis2004.End(m_keys);
            break;
        case InputEncoding::EucJis2004:
            m_eucJis2004.End(m_keys);
            break;
        default:
            break;
        }
    }
    m_keys.End();
}

}  // namespace kazoemi
