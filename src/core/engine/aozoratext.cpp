// SPDX-License-Identifier: MIT
#include "engine/aozoratext.h"

#include <array>

#include "util/sjistext.h"

namespace kazoemi {

// The format's marks in the file's bytes.
struct AozoraText::Marks {
    TextBytes bytes;
    std::string rubyOpen, rubyClose, bar, bracketOpen, bracketClose, sharp, kome, source, notationTitle;
    std::string noteOpen;  // ［＃
    std::string fullHyphen, minus;
    std::array<std::string, 10> fullDigits;

    explicit Marks(TextBytes b) : bytes(b)
    {
        const auto mark = [b](const char* utf8) { return b == TextBytes::Sjis ? Utf8ToSjis(utf8) : std::string(utf8); };
        rubyOpen = mark("《");
        rubyClose = mark("》");
        bar = mark("｜");
        bracketOpen = mark("［");
        bracketClose = mark("］");
        sharp = mark("＃");
        kome = mark("※");
        source = mark("底本：");
        notationTitle = mark("【テキスト中に現れる記号について】");
        fullHyphen = mark("－");
        minus = mark("−");
        noteOpen = bracketOpen + sharp;
        static constexpr std::array<const char*, 10> digits{"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
        for (std::size_t d = 0; d < digits.size(); ++d) {
            fullDigits[d] = mark(digits[d]);
        }
    }

    static const Marks& Of(TextBytes b)
    {
        static const Marks sjis(TextBytes::Sjis);
        static const Marks utf8(TextBytes::Utf8);
        return b == TextBytes::Sjis ? sjis : utf8;
    }
};

namespace {

// Byte by byte: the marks are a few bytes long and most characters differ from them in their
// second byte, which a call to memcmp would cost more than.
inline bool startsWith(std::string_view text, std::size_t at, std::string_view mark)
{
    if (at > text.size() || text.size() - at < mark.size()) {
        return false;
    }
    for (std::size_t k = 0; k < mark.size(); ++k) {
        if (text[at + k] != mark[k]) {
            return false;
        }
    }
    return true;
}

inline std::size_t lengthIn(TextBytes bytes, unsigned char b)
{
    if (bytes == TextBytes::Sjis) {
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    }
    return b >= 0xF0 && b <= 0xF7 ? 4 : b >= 0xE0 ? (b <= 0xEF ? 3 : 1) : b >= 0xC0 ? 2 : 1;
}

// The line without its line end.
std::string_view content(std::string_view line)
{
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

bool hyphenLine(std::string_view line)
{
    const std::string_view text = content(line);
    return text.size() >= 10 && text.find_first_not_of('-') == std::string_view::npos;
}

// The line end of a line left out.
std::string_view lineEnd(std::string_view line)
{
    return line.ends_with("\r\n") ? std::string_view("\r\n") : line.ends_with('\n') ? std::string_view("\n") : std::string_view();
}

// Offset of the first `mark` at a character start in text from `from` on, or npos.
std::size_t findMark(TextBytes bytes, std::string_view text, std::size_t from, std::string_view mark)
{
    for (std::size_t i = from; i < text.size(); i += lengthIn(bytes, static_cast<unsigned char>(text[i]))) {
        if (startsWith(text, i, mark)) {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

AozoraText::AozoraText(TextBytes bytes) : m_marks(Marks::Of(bytes)), m_out(bytes)
{
    m_counts.kind = MarkupKind::Aozora;
}

std::size_t AozoraText::charLength(std::string_view text, std::size_t at) const
{
    return lengthIn(m_marks.bytes, static_cast<unsigned char>(text[at]));
}

std::int64_t AozoraText::charCount(std::string_view text) const
{
    std::int64_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += charLength(text, i)) {
        ++n;
    }
    return n;
}

bool AozoraText::Looks(std::string_view head, TextBytes bytes)
{
    const Marks& marks = Marks::Of(bytes);
    head = head.substr(0, std::min<std::size_t>(head.size(), 64 << 10));
    // Plain byte searches, which a file read as it is pays for at the speed of memchr: the marks
    // are two or more double-byte characters (or a line start), which Shift_JIS text out of step
    // with itself all but never spells, and a verdict only chooses the reader, which keeps in step.
    constexpr auto npos = std::string_view::npos;
    if (head.find(marks.noteOpen) != npos || head.find(marks.notationTitle) != npos ||
        head.find("\n" + marks.source) != npos || head.starts_with(marks.source)) {
        return true;
    }
    const std::size_t bar = head.find(marks.bar);
    return bar != npos && head.find(marks.rubyOpen, bar) != npos;
}

void AozoraText::Feed(std::string_view bytes, std::string& out)
{
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) {
            m_carry.append(bytes);
            if (m_carry.size() > kLongLine) {
                // No line end in sight: the line is taken as far as it goes, the blocks first
                // given up on (a title block is a few short lines).
                if (m_stage == Stage::Head) {
                    flushHead(out);
                }
                if (m_stage == Stage::Notation) {
                    flushNotation(out);
                }
                if (m_stage == Stage::Body) {
                    m_carry.erase(0, body(m_carry, false, out));
                } else {
                    drop(m_carry, out);
                    m_carry.clear();
                }
            }
            return;
        }
        if (m_carry.empty()) {
            line(bytes.substr(0, lf + 1), out);
        } else {
            m_carry.append(bytes.substr(0, lf + 1));
            line(m_carry, out);
            m_carry.clear();
        }
        bytes.remove_prefix(lf + 1);
    }
}

void AozoraText::Finish(std::string& out)
{
    if (!m_carry.empty()) {
        line(m_carry, out);
        m_carry.clear();
    }
    if (m_stage == Stage::Head) {
        flushHead(out);
    }
    if (m_stage == Stage::Notation) {
        flushNotation(out);
    }
}

void AozoraText::line(std::string_view text, std::string& out)
{
    switch (m_stage) {
    case Stage::Head:
        if (hyphenLine(text)) {
            // What came before is the title block; the line opens the notation block.
            drop(m_head, out);
            drop(text, out);
            m_head.clear();
            m_stage = Stage::Notation;
            return;
        }
        m_head.append(text);
        if (++m_headLines >= kHeadLines || m_head.size() > kLongLine) {
            flushHead(out);
        }
        return;
    case Stage::Notation:
        // Held until the closing line of hyphens: a block that does not close within as many
        // lines as a title block may have, or by the end of the file, was no block.
        if (hyphenLine(text)) {
            drop(m_notation, out);
            drop(text, out);
            m_notation.clear();
            m_stage = Stage::Body;
            return;
        }
        m_notation.append(text);
        if (++m_notationLines >= kHeadLines || m_notation.size() > kLongLine) {
            flushNotation(out);
        }
        return;
    case Stage::Body:
        if (text.starts_with(m_marks.source)) {
            m_stage = Stage::Tail;
            drop(text, out);
            return;
        }
        body(text, true, out);
        return;
    case Stage::Tail:
        drop(text, out);
        return;
    }
}

void AozoraText::flushHead(std::string& out)
{
    m_stage = Stage::Body;
    std::string head;
    head.swap(m_head);
    std::string_view rest = head;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        const std::size_t length = lf == std::string_view::npos ? rest.size() : lf + 1;
        line(rest.substr(0, length), out);
        rest.remove_prefix(length);
    }
}

void AozoraText::flushNotation(std::string& out)
{
    m_stage = Stage::Body;
    std::string held;
    held.swap(m_notation);
    std::string_view rest = held;
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        const std::size_t length = lf == std::string_view::npos ? rest.size() : lf + 1;
        line(rest.substr(0, length), out);
        rest.remove_prefix(length);
    }
}

void AozoraText::drop(std::string_view text, std::string& out)
{
    // Every line end of the text is kept; the rest is counted as left out.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view one = text.substr(start, end - start);
        m_counts.blockChars += charCount(content(one));
        out.append(lineEnd(one));
        start = end;
    }
}

std::size_t AozoraText::body(std::string_view text, bool whole, std::string& out)
{
    const Marks& marks = m_marks;
    const TextBytes bytes = marks.bytes;
    const std::string& noteOpen = marks.noteOpen;
    // Every mark of the body starts with one of these bytes: 0x81 in Shift_JIS; E2 (※), E3 (《》)
    // or EF (｜［］) in UTF-8. Other characters are only stepped over.
    const bool sjis = bytes == TextBytes::Sjis;
    std::size_t plain = 0;  // start of the text not yet written out
    std::size_t i = 0;
    // The offset just past the ］ that closes a note whose text starts at `from`, or npos; notes
    // may hold brackets of their own.
    const auto noteEnd = [&](std::size_t from) {
        int depth = 0;
        for (std::size_t k = from; k < text.size(); k += charLength(text, k)) {
            if (startsWith(text, k, marks.bracketOpen)) {
                ++depth;
            } else if (startsWith(text, k, marks.bracketClose)) {
                if (depth == 0) {
                    return k + marks.bracketClose.size();
                }
                --depth;
            }
        }
        return std::string_view::npos;
    };
    const auto skipTo = [&](std::size_t end) {
        i = end;
        plain = end;
    };
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = lengthIn(bytes, b);
        if (i + length > text.size() && !whole) {
            break;  // the rest of a character comes with the next bytes
        }
        const std::size_t next = i + length;
        if (sjis ? b != 0x81 : (b != 0xE2 && b != 0xE3 && b != 0xEF)) {
            i = next;
            continue;
        }
        if (startsWith(text, i, marks.kome) && startsWith(text, next, noteOpen)) {
            const std::size_t from = next + noteOpen.size();
            if (const std::size_t end = noteEnd(from); end != std::string_view::npos) {
                out.append(text.substr(plain, i - plain));
                gaiji(text.substr(from, end - marks.bracketClose.size() - from), out);
                skipTo(end);
                continue;
            }
        } else if (startsWith(text, i, noteOpen)) {
            if (const std::size_t end = noteEnd(i + noteOpen.size()); end != std::string_view::npos) {
                out.append(text.substr(plain, i - plain));
                ++m_counts.notes;
                skipTo(end);
                continue;
            }
        } else if (startsWith(text, i, marks.rubyOpen)) {
            if (const std::size_t close = findMark(bytes, text, next, marks.rubyClose); close != std::string_view::npos) {
                out.append(text.substr(plain, i - plain));
                const std::size_t end = close + marks.rubyClose.size();
                m_counts.rubyChars += charCount(text.substr(i, end - i));
                skipTo(end);
                continue;
            }
        } else if (startsWith(text, i, marks.bar)) {
            if (findMark(bytes, text, next, marks.rubyOpen) != std::string_view::npos) {
                out.append(text.substr(plain, i - plain));
                ++m_counts.rubyChars;
                skipTo(next);
                continue;
            }
        }
        i = next;
    }
    i = std::min(i, text.size());
    out.append(text.substr(plain, i - plain));
    return i;
}

void AozoraText::gaiji(std::string_view note, std::string& out)
{
    // The note's ASCII, for the code it names.
    std::string ascii;
    for (std::size_t k = 0; k < note.size();) {
        const auto b = static_cast<unsigned char>(note[k]);
        const std::size_t length = charLength(note, k);
        if (b < 0x80) {
            ascii.push_back(static_cast<char>(b));
        } else if (startsWith(note, k, m_marks.fullHyphen) || startsWith(note, k, m_marks.minus)) {
            ascii.push_back('-');
        } else {
            char c = '\x01';
            for (std::size_t d = 0; d < m_marks.fullDigits.size(); ++d) {
                if (startsWith(note, k, m_marks.fullDigits[d])) {
                    c = static_cast<char>('0' + d);
                }
            }
            ascii.push_back(c);
        }
        k += length;
    }
    const std::u32string chars = GaijiNamed(ascii);
    if (chars.empty()) {
        ++m_counts.gaijiUnresolved;
        m_out.Char(kGaijiNoteCodePoint, out);
        return;
    }
    ++m_counts.gaijiResolved;
    for (const char32_t c : chars) {
        m_out.Char(c, out);
    }
}

}  // namespace kazoemi
