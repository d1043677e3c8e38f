// SPDX-License-Identifier: MIT
#include "table/kanjilevels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "util/sjistext.h"

namespace kazoemi {
namespace {

// The number after a field's one-letter tag, in `base`; none when the field is not all digits.
std::optional<unsigned> FieldNumber(std::string_view field, int base)
{
    unsigned value = 0;
    const char* const end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data() + 1, end, value, base);
    if (error != std::errc() || stop != end || field.size() < 2) {
        return std::nullopt;
    }
    return value;
}

// The piece of `text` from `pos` up to the next `separator` (or the end); `pos` moves past it.
std::string_view NextPiece(std::string_view text, std::size_t& pos, char separator)
{
    const std::size_t stop = std::min(text.find(separator, pos), text.size());
    const std::string_view piece = text.substr(pos, stop - pos);
    pos = stop + 1;
    return piece;
}

}  // namespace

std::optional<KanjiLevels> KanjiLevels::Load(const std::string& path)
{
    // Without blocking, so that a FIFO or a terminal given for the dictionary is turned away
    // rather than waited on; only a regular file is read, and only up to a size no dictionary
    // comes near, so that a device such as /dev/zero never fills the memory.
    if (path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } const closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kKanjidicMaxBytes) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    // Up to one byte past the limit, so that a file grown since fstat is told from one that fits.
    char extra = 0;
    while (true) {
        char* into = filled < text.size() ? text.data() + filled : &extra;
        const std::size_t room = filled < text.size() ? text.size() - filled : 1;
        const ssize_t got = ::read(fd, into, room);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        if (filled >= text.size()) {
            return std::nullopt;  // longer than it said: changing under the reader
        }
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    return Parse(text);
}

KanjiLevels KanjiLevels::Parse(std::string_view text)
{
    KanjiLevels levels;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::string_view line = NextPiece(text, start, '\n');
        if (line.empty() || line[0] == '#') {
            continue;
        }
        char32_t codePoint = 0;
        KanjiInfo info;
        // The fields are separated by spaces; the readings and meanings after them start with
        // other characters than the tags read here.
        std::size_t pos = 0;
        while (pos < line.size()) {
            const std::string_view field = NextPiece(line, pos, ' ');
            if (field.empty()) {
                continue;
            }
            if (field[0] == '{') {
                break;  // the meanings: nothing more to read
            }
            if (field[0] == 'U') {
                if (const auto value = FieldNumber(field, 16)) {
                    codePoint = static_cast<char32_t>(*value);
                }
            } else if (field[0] == 'G') {
                if (const auto grade = FieldNumber(field, 10)) {
                    // G1..G6 the school grades, G8 the rest of the 常用 list, G9 and G10 人名用.
                    if (*grade >= 1 && *grade <= 6) {
                        info.level = static_cast<KanjiLevel>(*grade);
                    } else if (*grade == 8) {
                        info.level = KanjiLevel::Jouyou;
                    } else if (*grade == 9 || *grade == 10) {
                        info.level = KanjiLevel::Jinmei;
                    }
                }
            } else if (field[0] == 'F') {
                if (const auto rank = FieldNumber(field, 10); rank && *rank >= 1 && *rank <= 2500) {
                    info.newsRank = static_cast<std::uint16_t>(*rank);
                }
            }
        }
        if (codePoint != 0) {
            levels.m_info[codePoint] = info;
        }
    }
    return levels;
}

KanjiInfo KanjiLevels::Of(char32_t codePoint) const
{
    const auto found = m_info.find(codePoint);
    return found == m_info.end() ? KanjiInfo{} : found->second;
}

KanjiInfo KanjiLevels::Of(const CharEntry& entry) const
{
    const std::optional<char32_t> c = EntryCodePoint(entry);
    return c ? Of(*c) : KanjiInfo{};
}

std::optional<KanjiClass> KanjiLevels::ClassOf(const CharEntry& entry) const
{
    const std::optional<char32_t> c = EntryCodePoint(entry);
    if (!c || !IsKanji(*c)) {
        return std::nullopt;
    }
    switch (Of(*c).level) {
    case KanjiLevel::None:
        return KanjiClass::Hyougai;
    case KanjiLevel::Jouyou:
        return KanjiClass::Jouyou;
    case KanjiLevel::Jinmei:
        return KanjiClass::Jinmei;
    default:
        return KanjiClass::Kyouiku;
    }
}

std::optional<char32_t> EntryCodePoint(const CharEntry& entry)
{
    if (entry.codePoint != 0) {
        return entry.codePoint;
    }
    if (entry.code <= 0xFF) {
        return std::nullopt;  // single bytes and the pseudo codes of voiced pairs: no kanji
    }
    // One double-byte CP932 character: its UTF-8 is three bytes.
    const std::optional<std::string> utf8 = SjisToUtf8Exact(entry.label());
    if (!utf8 || utf8->size() != 3) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>((*utf8)[i])); };
    return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

bool IsKanji(char32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

std::string KanjiLevelText(KanjiLevel level)
{
    switch (level) {
    case KanjiLevel::None:
        return std::string();
    case KanjiLevel::Jouyou:
        return Utf8ToSjis("常用");
    case KanjiLevel::Jinmei:
        return Utf8ToSjis("人名用");
    default:
        return Utf8ToSjis("教育") + std::to_string(static_cast<int>(level));
    }
}

std::string NoKanjidicText(const std::string& path)
{
    return Utf8ToSjis("KANJIDIC (") + path + Utf8ToSjis(") が読めないため、区分と新聞順位は空欄になり、漢字の区分では絞り込めません");
}

}  // namespace kazoemi
