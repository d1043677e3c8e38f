// SPDX-License-Identifier: MIT
#include "engine/markupsource.h"

#include <algorithm>
#include <cstring>

#include "engine/encodingdetect.h"

namespace kazoemi {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 20;
// What is looked at to choose how the file is read.
constexpr std::size_t kHeadSize = std::size_t{64} << 10;

// The encoding a file's first bytes are in, for a run that reads in Auto: by its byte-order mark
// or its bytes (see EncodingDetector); Sjis for 7-bit text.
InputEncoding headEncoding(std::string_view head)
{
    std::size_t markLength = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const InputEncoding mark = ByteOrderMark(p, head.size(), markLength);
    if (mark != InputEncoding::Sjis && mark != InputEncoding::Auto) {
        return mark;
    }
    const std::size_t first = FirstNonPlainByte(p, head.size());
    if (first == head.size()) {
        return InputEncoding::Sjis;
    }
    EncodingDetector detector;
    detector.Reset();
    InputEncoding found = detector.Feed(p + first, head.size() - first);
    if (found == InputEncoding::Auto) {
        found = detector.Finish();
    }
    return found == InputEncoding::Auto || found == InputEncoding::Ascii ? InputEncoding::Sjis : found;
}

// libxml2's name for an encoding a page is in.
std::string charsetName(InputEncoding encoding)
{
    switch (encoding) {
    case InputEncoding::Sjis:
        return "CP932";
    case InputEncoding::Utf8:
    case InputEncoding::Ascii:
        return "UTF-8";
    case InputEncoding::Utf16Le:
        return "UTF-16LE";
    case InputEncoding::Utf16Be:
        return "UTF-16BE";
    case InputEncoding::EucJp:
        return "EUC-JP";
    case InputEncoding::Iso2022Jp:
        return "ISO-2022-JP";
    case InputEncoding::Sjis2004:
        return "SHIFT_JISX0213";
    case InputEncoding::EucJis2004:
        return "EUC-JISX0213";
    case InputEncoding::Auto:
        break;
    }
    return {};
}

}  // namespace

MarkupSource::MarkupSource(ByteSource& inner, TextMode mode, InputEncoding encoding)
    : m_inner(inner), m_mode(mode), m_encoding(encoding), m_readAs(encoding)
{
}

MarkupSource::~MarkupSource() = default;

bool MarkupSource::changed(std::int64_t bytesRead) const
{
    (void)bytesRead;  // the text's bytes; the file's are what tell
    return m_inner.changed(m_fileBytes);
}

MarkupCounts MarkupSource::counts() const
{
    if (m_aozora) {
        return m_aozora->counts();
    }
    if (m_html) {
        return m_html->counts();
    }
    return {};
}

std::unordered_map<char32_t, std::int64_t> MarkupSource::outside() const
{
    if (m_aozora) {
        return m_aozora->outside();
    }
    if (m_html) {
        return m_html->outside();
    }
    return {};
}

void MarkupSource::begin()
{
    m_begun = true;
    m_in.resize(kReadSize);
    const std::size_t head = ReadFull(m_inner, m_in.data(), kHeadSize);
    m_fileBytes += static_cast<std::int64_t>(head);
    const std::string_view bytes(m_in.data(), head);
    const InputEncoding encoding = m_encoding == InputEncoding::Auto ? headEncoding(bytes) : m_encoding;
    const TextBytes out = m_encoding == InputEncoding::Sjis ? TextBytes::Sjis : TextBytes::Utf8;

    const bool html = HtmlText::Looks(bytes);
    if (html) {
        const bool aozora = m_mode == TextMode::Aozora || (m_mode == TextMode::Auto && HtmlText::LooksAozora(bytes));
        std::string charset = HtmlText::DeclaredCharset(bytes);
        const std::string lowered = [&] {
            std::string l = charset;
            std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return l;
        }();
        // Pages that say Shift_JIS are written in what Windows writes for it.
        if (lowered == "shift_jis" || lowered == "shift-jis" || lowered == "sjis" || lowered == "x-sjis" ||
            lowered == "windows-31j" || lowered == "ms932") {
            charset = "CP932";
        }
        if (charset.empty()) {
            // A byte-order mark says more than the run's encoding.
            std::size_t markLength = 0;
            const InputEncoding mark =
                ByteOrderMark(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), markLength);
            charset = charsetName(mark != InputEncoding::Sjis && mark != InputEncoding::Auto ? mark : encoding);
        }
        m_html = std::make_unique<HtmlText>(out, aozora ? MarkupKind::AozoraHtml : MarkupKind::Html, charset);
        if (m_encoding != InputEncoding::Sjis) {
            m_readAs = InputEncoding::Utf8;
        }
        m_html->Feed(bytes, m_out);
        return;
    }
    // The format is read in the bytes the counter reads the file in (a Shift_JIS run reads every
    // file as Shift_JIS), which keep their own: only Shift_JIS and UTF-8 texts.
    const bool aozoraBytes = encoding == InputEncoding::Sjis || encoding == InputEncoding::Utf8;
    const bool aozora = m_mode == TextMode::Aozora || (m_mode == TextMode::Auto && !html);
    if (aozora && aozoraBytes) {
        const TextBytes fileBytes = encoding == InputEncoding::Sjis ? TextBytes::Sjis : TextBytes::Utf8;
        if (m_mode == TextMode::Aozora || AozoraText::Looks(bytes, fileBytes)) {
            m_aozora = std::make_unique<AozoraText>(fileBytes);
            m_aozora->Feed(bytes, m_out);
            return;
        }
    }
    // Read as it is.
    m_out.assign(bytes);
}

std::size_t MarkupSource::fill()
{
    // Whole chunks at fixed offsets of the file, however its source gives them (a pipe, an
    // archive's member): the HTML parser may read malformed markup differently by where its
    // chunks end.
    const std::size_t n = ReadFull(m_inner, m_in.data(), m_in.size());
    m_fileBytes += static_cast<std::int64_t>(n);
    if (n == 0) {
        m_ended = true;
        if (m_aozora) {
            m_aozora->Finish(m_out);
        } else if (m_html) {
            m_html->Finish(m_out);
        }
        return 0;
    }
    const std::string_view bytes(m_in.data(), n);
    if (m_aozora) {
        m_aozora->Feed(bytes, m_out);
    } else if (m_html) {
        m_html->Feed(bytes, m_out);
    } else {
        m_out.append(bytes);
    }
    return n;
}

std::size_t MarkupSource::read(char* dst, std::size_t capacity)
{
    if (!m_begun) {
        begin();
    }
    if (!m_aozora && !m_html && m_outAt == m_out.size()) {
        // A file read as it is: past its start, straight from its source.
        const std::size_t n = m_inner.read(dst, capacity);
        m_fileBytes += static_cast<std::int64_t>(n);
        return n;
    }
    while (m_outAt == m_out.size() && !m_ended) {
        m_out.clear();
        m_outAt = 0;
        fill();
    }
    const std::size_t n = std::min(capacity, m_out.size() - m_outAt);
    std::memcpy(dst, m_out.data() + m_outAt, n);
    m_outAt += n;
    return n;
}

}  // namespace kazoemi
