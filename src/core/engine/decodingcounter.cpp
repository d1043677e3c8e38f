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
    m_guess.Begin(choice);
    m_encoding = InputEncoding::Ascii;
    m_decoding = false;
    m_held.clear();
}

void DecodingCounter::BeginPart(InputEncoding encoding, const LineSink& log, std::uint32_t isoState)
{
    m_keys.BeginPart(log);
    m_guess.Settle(encoding);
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
    if (!m_decoding) {
        p = m_guess.Feed(p, end);
        if (!m_guess.decided()) {
            return;
        }
        startDecoding(m_guess.encoding());
        decodeHeld();
    }
    if (p < end && !m_keys.notText()) {
        decode(p, end);
    }
}

void DecodingCounter::decodeHeld()
{
    const std::vector<unsigned char> held = std::move(m_held);
    m_held.clear();
    if (!held.empty() && !m_keys.notText()) {
        decode(held.data(), held.data() + held.size());
    }
}

void DecodingCounter::Release()
{
    m_keys.FeedRaw(m_held.data(), m_held.size());
    m_held.clear();
}

void DecodingCounter::startDecoding(InputEncoding encoding)
{
    m_encoding = encoding;
    m_decoding = true;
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
    // Whatever waits for a decision is decided as it stands; a file that showed nothing but ASCII
    // was counted as it came.
    if (!m_decoding) {
        m_guess.Finish();
        if (m_guess.encoding() != InputEncoding::Ascii) {
            startDecoding(m_guess.encoding());
            decodeHeld();
        }
    }
    if (m_decoding && !m_keys.notText()) {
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
