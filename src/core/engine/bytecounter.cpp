// SPDX-License-Identifier: MIT
#include "engine/bytecounter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "engine/blockloop.h"
#include "engine/celltable.h"
#include "engine/kernels.h"
#include "engine/sjisbytes.h"
#include "util/sjistext.h"

namespace kazoemi {

using namespace detail;

ByteCounter::ByteCounter(std::size_t flushBytes, BlockLoopChoice loop)
    : m_cells(kCellCount, 0),
      m_flushBytes(std::clamp<std::size_t>(flushBytes, 1, kCounterFlushBytes)),
      m_loop(loop)
{
}

void ByteCounter::clearAll()
{
    std::fill(m_cells.begin(), m_cells.end(), std::uint32_t{0});
    std::fill(m_wide.begin(), m_wide.end(), std::uint64_t{0});
    m_dirty = false;
}

void ByteCounter::Begin()
{
    if (m_dirty) {
        // A file whose counts were never taken (its read failed half way): forget them all.
        clearAll();
    }
    m_sinceFlush = 0;
    m_invalid = 0;
    m_pendingLead = 0;
    m_prevKana = 0;
}

std::uint64_t ByteCounter::singleCount(unsigned code) const
{
    // Since the last move the copies hold at most kCounterFlushBytes in all and at least -1 (a
    // base kana counted before the move whose pair is completed after it), whatever each copy
    // holds on its own: the wrapping 32-bit sum, read as signed, is exact.
    std::uint32_t cells = 0;
    for (std::size_t copy = 0; copy < kSingleCopies; ++copy) {
        cells += m_cells[copy * 256 + code];
    }
    const auto recent = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(cells)));
    return (m_wide.empty() ? 0 : m_wide[code]) + recent;
}

std::int64_t ByteCounter::lineFeeds() const
{
    return static_cast<std::int64_t>(singleCount(0x0A));
}

void ByteCounter::logInvalid(const LineSink& log, int bytes)
{
    static const std::string text = Utf8ToSjis("不正な文字コード   Line ");
    m_invalid += bytes;
    LogFileError(log, text + std::to_string(lineFeeds() + 1));
}

void ByteCounter::flushCells()
{
    if (m_wide.empty()) {
        m_wide.assign(kCellCount, 0);
    }
    for (unsigned code = 0; code < 256; ++code) {
        m_wide[code] = singleCount(code);
    }
    std::fill_n(m_cells.begin(), kSpareRow + 256, std::uint32_t{0});
    // Only the cells of double-byte characters that were counted, found as when the counts are
    // taken: a move costs little however small the limit.
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        for (std::uint64_t used = usedLeads(m_cells.data(), trail); used != 0; used &= used - 1) {
            const unsigned key = pairKey(leadOfBit(static_cast<unsigned>(std::countr_zero(used))), trail);
            m_wide[key] += m_cells[key];
            m_cells[key] = 0;
        }
    }
    m_sinceFlush = 0;
}

void ByteCounter::AddCount(unsigned code, std::int64_t n)
{
    m_dirty = true;
    const auto size = static_cast<std::uint64_t>(n < 0 ? -n : n);
    const unsigned cell = code < 0x100 ? code : pairKey(code >> 8, code & 0xFF);
    if (m_sinceFlush + size > m_flushBytes) {
        flushCells();
    }
    if (size > m_flushBytes) {
        m_wide[cell] += static_cast<std::uint64_t>(n);  // too much for a cell: straight to the totals
        return;
    }
    m_sinceFlush += size;
    m_cells[cell] += static_cast<std::uint32_t>(n);
}

void ByteCounter::Feed(const unsigned char* data, std::size_t size, const LineSink& log)
{
    m_dirty = true;
    while (size > 0) {
        const std::size_t span = std::min(size, m_flushBytes - m_sinceFlush);
        feedSpan(data, data + span, log);
        data += span;
        size -= span;
        m_sinceFlush += span;
        if (m_sinceFlush == m_flushBytes) {
            flushCells();
        }
    }
}

void ByteCounter::feedSpan(const unsigned char* p, const unsigned char* end, const LineSink& log)
{
    if (m_pendingLead != 0 && p < end) {
        // The lead byte that ended the previous piece takes the first byte of this one.
        const unsigned lead = m_pendingLead;
        const unsigned trail = *p++;
        m_pendingLead = 0;
        if (isTrailByte(trail)) {
            ++m_cells[pairKey(lead, trail)];
        } else {
            logInvalid(log, 2);
        }
        m_prevKana = 0;
    }
    const BlockLoop countBlocks = KernelsFor(m_loop).sjis;
    while (end - p > kBlockBytes + 1) {
        BlockState state{m_cells.data(), m_prevKana};
        p = countBlocks(state, p, end);
        m_prevKana = state.prevKana;
        if (end - p > kBlockBytes + 1) {
            // The block loop stopped at a broken sequence.
            p = decodeBytes(p, p + kBlockBytes, end, log);
        }
    }
    decodeBytes(p, end, end, log);
}

// The plain walk, one character at a time, from `p` until `stop` is reached or passed; a lead byte
// just before `stop` takes its trail byte from beyond it, when the piece (ending at `end`) has it.
// Returns where the next character starts.
const unsigned char* ByteCounter::decodeBytes(const unsigned char* p, const unsigned char* stop,
                                              const unsigned char* end, const LineSink& log)
{
    std::uint32_t* const cells = m_cells.data();
    std::uint32_t* const singles = m_cells.data();  // the first copy
    unsigned prevKana = m_prevKana;
    while (p < stop) {
        const unsigned b = *p;
        if (b < 0x80) {
            // ASCII, control codes, NUL and DEL: each has its own slot; folding sorts them out.
            ++singles[b];
            prevKana = 0;
            ++p;
        } else if (isLeadByte(b)) {
            prevKana = 0;
            if (p + 1 == end) {
                m_pendingLead = b;
                ++p;
                break;
            }
            const unsigned trail = p[1];
            if (isTrailByte(trail)) {
                ++cells[pairKey(b, trail)];
            } else {
                // The second byte goes with the lead, even a line feed: it is not counted.
                logInvalid(log, 2);
            }
            p += 2;
        } else if (b >= 0xA1 && b <= 0xDD) {
            ++singles[b];
            prevKana = b;
            ++p;
        } else if (b == 0xDE || b == 0xDF) {
            const unsigned pair = prevKana != 0 ? voicedCode(prevKana, b) : 0;
            if (pair != 0) {
                // The base kana was counted on its own one step earlier; the pair replaces it.
                --cells[prevKana];
                ++cells[pair];
            } else {
                ++singles[b];
            }
            prevKana = 0;
            ++p;
        } else {
            // 0x80, 0xA0, 0xFD..0xFF: passed over, kept in slots nobody reads.
            ++singles[b];
            prevKana = 0;
            ++p;
        }
    }
    m_prevKana = prevKana;
    return p;
}

void ByteCounter::End(const LineSink& log)
{
    if (m_pendingLead != 0) {
        m_pendingLead = 0;
        logInvalid(log, 1);
    }
}

void ByteCounter::TakeCounts(FileCounts& counts)
{
    counts.m_half = HalfWidthTally{};
    counts.m_full = FullWidthTally{};
    counts.m_entries.clear();
    counts.m_outside.clear();
    HalfWidthTally& half = counts.m_half;
    const TallyFields& fields = tallyFields();

    // After a file of more than kCounterFlushBytes everything is taken from the 64-bit totals.
    if (!m_wide.empty()) {
        flushCells();
    }
    std::array<std::int64_t, 256> single{};
    for (unsigned code = 0; code < 256; ++code) {
        single[code] = static_cast<std::int64_t>(singleCount(code));
    }
    std::fill_n(m_cells.begin(), kSpareRow + 256, std::uint32_t{0});
    if (!m_wide.empty()) {
        std::fill_n(m_wide.begin(), 256, std::uint64_t{0});
    }

    for (unsigned code = 0x01; code <= 0x1F; ++code) {
        half.control += single[code];
    }
    half.tab = single[0x09];
    half.lf = single[0x0A];
    half.cr = single[0x0D];
    std::array<std::int64_t, kNoField + 1> ascii{};
    for (unsigned code = 0x20; code <= 0x7E; ++code) {
        ascii[fields.ascii[code]] += single[code];
    }
    half.symbol = ascii[hfSymbol];
    half.space = ascii[hfSpace];
    half.digit = ascii[hfDigit];
    half.upper = ascii[hfUpper];
    half.lower = ascii[hfLower];
    for (unsigned code = 0xA1; code <= 0xDF; ++code) {
        half.kana += single[code];
    }
    for (unsigned code = 224; code <= 249; ++code) {
        // The base kana of a pair stays in the kana figure.
        half.kana += single[code];
        half.voiced += single[code];
    }
    half.invalid = m_invalid;

    // Single-byte entries: the tab, ASCII, kana and the voiced pairs.
    for (unsigned code = 0; code < 256; ++code) {
        const int index = single[code] != 0 ? CharCatalogue::IndexOf(code) : -1;
        if (index >= 0) {
            counts.m_entries.push_back({index, single[code]});
        }
    }
    const std::size_t firstDouble = counts.m_entries.size();
    if (m_wide.empty()) {
        takeDoubleBytes(m_cells.data(), counts.m_entries);
    } else {
        takeDoubleBytes(m_wide.data(), counts.m_entries);
    }
    // Four sets of sums, so that characters of one category in a row do not wait on each other.
    std::array<std::array<std::int64_t, kNoField + 1>, 4> sums{};
    for (std::size_t k = firstDouble; k < counts.m_entries.size(); ++k) {
        const FileCounts::Entry& e = counts.m_entries[k];
        sums[k & 3][fields.full[static_cast<std::size_t>(e.index)]] += e.count;
    }
    auto sum = [&](Field f) { return sums[0][f] + sums[1][f] + sums[2][f] + sums[3][f]; };
    FullWidthTally& full = counts.m_full;
    full.space = sum(ffSpace);
    full.symbol = sum(ffSymbol);
    full.digit = sum(ffDigit);
    full.upper = sum(ffUpper);
    full.lower = sum(ffLower);
    full.hiragana = sum(ffHiragana);
    full.katakana = sum(ffKatakana);
    full.greek = sum(ffGreek);
    full.cyrillic = sum(ffCyrillic);
    full.special = sum(ffSpecial);
    full.kanji1 = sum(ffKanji1);
    full.kanji2 = sum(ffKanji2);
    full.gaiji = sum(ffGaiji);
    m_dirty = false;
    Begin();
}

void ByteCounter::FoldInto(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full)
{
    TakeCounts(m_scratch);
    m_scratch.AddTo(catalogue, half, full);
}

void CountBuffer(std::string_view bytes, CharCatalogue& catalogue, HalfWidthTally& half,
                 FullWidthTally& full, const LineSink& log)
{
    ByteCounter counter;
    counter.Begin();
    counter.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), log);
    counter.End(log);
    counter.FoldInto(catalogue, half, full);
}

}  // namespace kazoemi
