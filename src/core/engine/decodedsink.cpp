/*
 * Gathers decoded text in a buffer and passes it to the byte counter piece by piece, while the
 * first units are tested for control codes. Flush and FeedRaw test a piece before feeding it, so
 * the piece that fails never reaches the counter. Log lines, the counter's included, go through
 * logLine, which holds them until the test ends. Begin must come first for each file, and End
 * last.
 */
#include "engine/decodedsink.h"

#include "util/sjistext.h"

namespace kazoemi {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{32} << 10;

constexpr bool isLeadByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

DecodedSink::DecodedSink(ByteCounter& counter)
    : m_counter(counter), m_buffer(kBufferBytes + kSlack)
{
    m_pos = m_buffer.data();
    m_limit = m_buffer.data() + kBufferBytes;
    m_counterLog = [this](const std::string& line) { logLine(line); };
}

void DecodedSink::logLine(std::string line)
{
    if (m_checking) {
        m_waiting.push_back(std::move(line));
    } else {
        (*m_log)(line);
    }
}

void DecodedSink::Begin(const LineSink& log)
{
    m_counter.Begin();
    m_log = &log;
    m_pos = m_buffer.data();
    m_invalid = 0;
    m_outside.clear();
    m_checked = 0;
    m_checkSkip = 0;
    m_checking = true;
    m_notText = false;
    m_waiting.clear();
}

void DecodedSink::check(const unsigned char* p, const unsigned char* end)
{
    if (static_cast<std::size_t>(end - p) < m_checkSkip) {
        m_checkSkip -= static_cast<std::size_t>(end - p);
        return;
    }
    p += m_checkSkip;
    m_checkSkip = 0;
    while (p < end && m_checked < kTextCheckBytes) {
        const unsigned b = *p;
        if (b <= 0x06 || (b >= 0x0E && b <= 0x1F)) {
            m_notText = true;
            m_checking = false;
            m_waiting.clear();
            return;
        }
        p += isLeadByte(b) ? 2 : 1;
        ++m_checked;
    }
    // A piece that ends in lead byte 0x82 leaves p one past the end, so the next piece starts by
    // skipping 1 byte, the trail byte.
    if (p > end) {
        m_checkSkip = static_cast<std::size_t>(p - end);
    }
    if (m_checked == kTextCheckBytes) {
        endCheck();
    }
}

void DecodedSink::endCheck()
{
    m_checking = false;
    for (const std::string& line : m_waiting) {
        (*m_log)(line);
    }
    m_waiting.clear();
}

unsigned char* DecodedSink::Flush(unsigned char* pos)
{
    unsigned char* const start = m_buffer.data();
    if (m_checking) {
        check(start, pos);
    }
    if (!m_notText && pos > start) {
        m_counter.Feed(start, static_cast<std::size_t>(pos - start), m_counterLog);
    }
    return start;
}

void DecodedSink::FeedRaw(const unsigned char* p, std::size_t n)
{
    // Buffered text goes first to keep the file's order; the bytes at p are then fed without
    // passing through the buffer.
    m_pos = Flush(m_pos);
    if (m_checking) {
        check(p, p + n);
    }
    if (!m_notText && n > 0) {
        m_counter.Feed(p, n, m_counterLog);
    }
}

unsigned char* DecodedSink::Error(unsigned char* pos, int bytes)
{
    // The line number is that of the counter, so everything before the error is counted first.
    pos = Flush(pos);
    // The flush may itself have found a control code; then the error is neither counted nor
    // logged.
    if (m_notText) {
        return pos;
    }
    static const std::string text = Utf8ToSjis("エラー  ==> 不正な文字コード   Line ");
    m_invalid += bytes;
    logLine(text + std::to_string(m_counter.lineFeeds() + 1));
    *pos = kUnitMark;
    return pos + 1;
}

void DecodedSink::End()
{
    m_pos = Flush(m_pos);
    // A file with fewer than kTextCheckBytes units is still being tested here; its held lines go
    // out before those the counter logs in End.
    if (m_checking) {
        endCheck();
    }
    if (!m_notText) {
        m_counter.End(m_counterLog);
    }
}

}  // namespace kazoemi
