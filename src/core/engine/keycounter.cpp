// SPDX-License-Identifier: MIT
#include "engine/keycounter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/filescan.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// The first key at or after `key` whose cell is not zero, or KeyCounter::kKeys.
std::size_t nextUsed(const std::uint32_t* cells, std::size_t key)
{
#if defined(__SSE2__)
    while (key % 4 != 0 && key < KeyCounter::kKeys && cells[key] == 0) {
        ++key;
    }
    while (key < KeyCounter::kKeys && cells[key] == 0) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + key));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) != 0xFFFF) {
            while (cells[key] == 0) {
                ++key;
            }
            return key;
        }
        key += 4;
    }
    return key;
#else
    while (key < KeyCounter::kKeys && cells[key] == 0) {
        ++key;
    }
    return key;
#endif
}

}  // namespace

KeyCounter::KeyCounter(ByteCounter& counter)
    : m_counter(counter), m_cells(kKeys, 0), m_kernels(&detail::KernelsFor(BlockLoopChoice::Fastest))
{
    m_counterLog = [this](const std::string& line) { logLine(line); };
}

void KeyCounter::Begin(const LineSink& log)
{
    m_counter.Begin();
    // A file given up half way (not text, or a failed read) leaves counts behind; a finished one
    // left the cells empty.
    if (m_counted) {
        std::fill(m_cells.begin(), m_cells.end(), std::uint32_t{0});
        m_counted = false;
    }
    m_log = &log;
    SetKeySpace(KeySpace::Unicode);
    m_sinceFold = 0;
    m_pairingKana = 0;
    m_invalid = 0;
    m_outside.clear();
    m_checked = 0;
    m_checkSkip = 0;
    m_checking = true;
    m_notText = false;
    m_waiting.clear();
}

void KeyCounter::BeginPart(const LineSink& log)
{
    Begin(log);
    m_checking = false;
}

void KeyCounter::logLine(std::string line)
{
    if (m_checking) {
        m_waiting.push_back(std::move(line));
    } else {
        (*m_log)(line);
    }
}

void KeyCounter::endCheck()
{
    m_checking = false;
    for (const std::string& line : m_waiting) {
        (*m_log)(line);
    }
    m_waiting.clear();
}

void KeyCounter::countUnit(bool control)
{
    if (control) {
        m_notText = true;
        m_checking = false;
        m_waiting.clear();
        return;
    }
    if (++m_checked == kTextCheckBytes) {
        endCheck();
    }
}

void KeyCounter::check(const unsigned char* p, const unsigned char* end)
{
    if (static_cast<std::size_t>(end - p) < m_checkSkip) {
        m_checkSkip -= static_cast<std::size_t>(end - p);
        return;
    }
    p += m_checkSkip;
    m_checkSkip = 0;
    while (p < end && m_checking) {
        const unsigned b = *p;
        countUnit(b <= 0x06 || (b >= 0x0E && b <= 0x1F));
        p += detail::isLeadByte(b) ? 2 : 1;
    }
    if (p > end) {
        m_checkSkip = static_cast<std::size_t>(p - end);
    }
}

void KeyCounter::FeedRaw(const unsigned char* p, std::size_t n)
{
    if (m_checking) {
        check(p, p + n);
    }
    if (!m_notText && n > 0) {
        m_counter.Feed(p, n, m_counterLog);
    }
    m_pairingKana = 0;
}

void KeyCounter::Char(unsigned key)
{
    if (m_checking) {
        countUnit(key <= 0x06 || (key >= 0x0E && key <= 0x1F));
    }
    if (m_notText) {
        return;
    }
    m_counted = true;
    const unsigned kana = kanaOf(key);
    if ((kana == 0xDE || kana == 0xDF) && m_pairingKana != 0) {
        const unsigned pair = pairKey(m_pairingKana, key);
        if (pair != 0) {
            // The base kana was counted on its own one step earlier; the pair replaces it.
            --m_cells[m_pairingKana];
            ++m_cells[pair];
            m_pairingKana = 0;
            return;
        }
    }
    ++m_cells[key];
    m_pairingKana = kana >= 0xA1 && kana <= 0xDD ? key : 0;
}

void KeyCounter::Outside(char32_t codePoint)
{
    if (m_checking) {
        countUnit(false);
    }
    if (m_notText) {
        return;
    }
    ++m_outside[codePoint];
    m_pairingKana = 0;
}

std::int64_t KeyCounter::lineFeeds() const
{
    std::uint32_t recent = m_cells[0x0A];
    for (unsigned copy = 0; copy < kAsciiCopies; ++copy) {
        recent += m_cells[asciiCopyKey(copy, 0x0A)];
    }
    return m_counter.lineFeeds() + recent;
}

void KeyCounter::Error(int bytes)
{
    if (m_checking) {
        countUnit(false);
    }
    if (m_notText) {
        return;
    }
    static const std::string text = Utf8ToSjis("エラー  ==> 不正な文字コード   Line ");
    m_invalid += bytes;
    logLine(text + std::to_string(lineFeeds() + 1));
    m_pairingKana = 0;
}

void KeyCounter::Reserve(std::size_t bytes)
{
    if (m_sinceFold + bytes > kCounterFlushBytes) {
        fold();
    }
    m_sinceFold += bytes;
    m_counted = true;
}

void KeyCounter::fold()
{
    if (!m_counted) {
        return;  // a file read as Shift_JIS or ASCII: the counter has it all
    }
    const Cp932Tables& tables = Cp932Tables::Get();
    // A cell holds what was counted since the last fold, at most kCounterFlushBytes and at least
    // minus that (a base kana counted before the fold whose pairs came after it): read as signed.
    const auto take = [](std::uint32_t& cell) {
        const auto n = static_cast<std::int32_t>(cell);
        cell = 0;
        return n;
    };
    for (unsigned key = 0; key < 0x80; ++key) {
        std::uint32_t sum = m_cells[key];
        m_cells[key] = 0;
        for (unsigned copy = 0; copy < kAsciiCopies; ++copy) {
            sum += m_cells[asciiCopyKey(copy, key)];
            m_cells[asciiCopyKey(copy, key)] = 0;
        }
        if (sum != 0) {
            m_counter.AddCount(key, static_cast<std::int32_t>(sum));
        }
    }
    // The marks the loops counted after kana: a voiced pair each, taken from its kana, where the
    // kana takes that mark; the mark itself where it does not.
    for (unsigned mark = markKey(); mark <= markKey() + 1; ++mark) {
        for (unsigned d = 0; d < kMarkReach; ++d) {
            std::uint32_t& cell = m_cells[markAfterKey(mark, d)];
            if (cell == 0) {
                continue;
            }
            const unsigned kana = firstMarkKana() + d;
            const unsigned pair = pairKey(kana, mark);
            if (pair != 0) {
                m_cells[pair] += cell;
                m_cells[kana] -= cell;
            } else {
                m_cells[mark] += cell;
            }
            cell = 0;
        }
    }
    for (unsigned k = 0; k < 26; ++k) {
        std::uint32_t& cell = m_cells[m_extraBase + 0x80 + k];
        if (cell != 0) {
            m_counter.AddCount(224 + k, take(cell));
        }
    }
    for (unsigned k = 0; k < kSpareKeys; ++k) {
        m_cells[spareKey(k)] = 0;
    }
    for (std::size_t key = nextUsed(m_cells.data(), 0x80); key < kKeys; key = nextUsed(m_cells.data(), key + 1)) {
        const std::int32_t n = take(m_cells[key]);
        Cp932Target target;
        const auto k = static_cast<unsigned>(key);
        if (m_space == KeySpace::Unicode) {
            target = TargetOfCodePoint(tables, k);
        } else {
            const unsigned hi = k >> 8;
            const unsigned lo = k & 0xFF;
            if (hi == 0x8E) {
                // Half-width kana; 0x5C and 0x7E: the yen sign and overline of JIS X 0201 Roman.
                target = lo >= 0xA1 ? lo : TargetOfCodePoint(tables, lo == 0x5C ? 0xA5 : 0x203E);
            } else if (hi >= 0xA1) {
                target = tables.jis0208[(hi - 0xA1) * 94 + lo - 0xA1];
            } else {
                target = tables.jis0212[(hi - 0x21) * 94 + lo - 0x21];
            }
        }
        if (target < 0x10000) {
            m_counter.AddCount(target, n);
        } else {
            m_outside[static_cast<char32_t>(target & ~kOutsideBit)] += n;
        }
    }
    m_sinceFold = 0;
    m_counted = false;
}

void KeyCounter::End()
{
    if (m_checking) {
        endCheck();
    }
    if (!m_notText) {
        m_counter.End(m_counterLog);
        fold();
    }
}

}  // namespace kazoemi
