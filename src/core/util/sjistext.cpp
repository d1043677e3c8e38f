// SPDX-License-Identifier: MIT
#include "util/sjistext.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "util/iconvopen.h"

namespace kazoemi {
namespace {

// One iconv conversion descriptor, closed on every path.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(OpenIconv(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on an input sequence that cannot be converted, calls `onBad`, which appends a
    // replacement to the output and returns how many input bytes to skip (0 to give up).
    template <typename OnBad>
    bool convert(std::string_view in, std::string& out, OnBad onBad)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[512];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                const std::size_t skip = onBad(std::string_view(src, srcLeft), out);
                if (skip == 0) {
                    return false;
                }
                src += skip;
                srcLeft -= skip;
            }
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        return true;
    }

private:
    iconv_t m_cd;
};

// Length of the UTF-8 sequence starting at `rest` (at least 1), for skipping one character.
std::size_t utf8Length(std::string_view rest)
{
    const auto lead = static_cast<unsigned char>(rest[0]);
    std::size_t n = 1;
    if (lead >= 0xF0) {
        n = 4;
    } else if (lead >= 0xE0) {
        n = 3;
    } else if (lead >= 0xC0) {
        n = 2;
    }
    std::size_t valid = 1;
    while (valid < n && valid < rest.size() &&
           (static_cast<unsigned char>(rest[valid]) & 0xC0) == 0x80) {
        ++valid;
    }
    return valid;
}

// What the system's converter makes of every whole CP932 character, asked once: iconv works
// through an internal form and costs about a tenth of a microsecond a character more than a
// look-up, which on a report of many small files was most of the time of its UTF-8 output.
class Cp932Utf8Table {
public:
    Cp932Utf8Table()
    {
        Converter converter("UTF-8", "CP932");
        const auto ask = [&converter](std::string_view bytes, Entry& entry) {
            std::string out;
            if (converter.convert(bytes, out, [](std::string_view, std::string&) { return std::size_t{0}; }) &&
                !out.empty() && out.size() <= entry.bytes.size()) {
                std::copy(out.begin(), out.end(), entry.bytes.begin());
                entry.length = static_cast<std::uint8_t>(out.size());
            }
        };
        for (unsigned byte = 0; byte < 0x100; ++byte) {
            const char one = static_cast<char>(byte);
            ask(std::string_view(&one, 1), m_single[byte]);
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead < 0xE0) {
                continue;
            }
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                const char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                ask(std::string_view(two, 2), m_double[index(lead, trail)]);
            }
        }
    }

    // Appends the UTF-8 of `sjis` to `out`; false (with `out` in any state) as soon as a byte
    // sequence is not a whole character the table holds, for the converter to decide.
    bool convert(std::string_view sjis, std::string& out) const
    {
        // No character takes more than three times its bytes (a half-width kana: 1 to 3), so
        // the output is written in place and cut to its length at the end.
        const std::size_t start = out.size();
        out.resize(start + 3 * sjis.size() + 4);
        char* dst = out.data() + start;
        const char* src = sjis.data();
        const char* const end = src + sjis.size();
        while (src < end) {
            // ASCII, most of a report (spaces and digits), is copied eight bytes at a time.
            std::uint64_t eight;
            if (end - src >= 8 && (std::memcpy(&eight, src, 8), (eight & 0x8080808080808080u) == 0)) {
                std::memcpy(dst, src, 8);
                src += 8;
                dst += 8;
                continue;
            }
            const auto lead = static_cast<unsigned char>(*src);
            if (lead < 0x80) {
                *dst++ = static_cast<char>(lead);
                ++src;
                continue;
            }
            const Entry* entry = &m_single[lead];
            std::size_t length = 1;
            if (entry->length == 0) {
                if (end - src < 2) {
                    return false;
                }
                const auto trail = static_cast<unsigned char>(src[1]);
                if (lead < 0x81 || lead > 0xFC || trail < 0x40 || trail > 0xFC) {
                    return false;
                }
                entry = &m_double[index(lead, trail)];
                length = 2;
                if (entry->length == 0) {
                    return false;
                }
            }
            std::memcpy(dst, entry->bytes.data(), 4);
            dst += entry->length;
            src += length;
        }
        out.resize(static_cast<std::size_t>(dst - out.data()));
        return true;
    }

private:
    struct Entry {
        std::array<char, 4> bytes{};
        std::uint8_t length = 0;  // 0: not a character of its own
    };
    static std::size_t index(unsigned lead, unsigned trail) { return (lead - 0x80) * 0xC0 + (trail - 0x40); }

    std::array<Entry, 0x100> m_single{};
    std::array<Entry, 0x80 * 0xC0> m_double{};
};

const Cp932Utf8Table& Cp932Table()
{
    static const Cp932Utf8Table table;
    return table;
}

std::string padding(std::string_view text, std::size_t width)
{
    return text.size() >= width ? std::string() : std::string(width - text.size(), ' ');
}

}  // namespace

std::string Utf8ToSjis(std::string_view utf8)
{
    thread_local Converter converter("CP932", "UTF-8");
    std::string out;
    converter.convert(utf8, out, [](std::string_view rest, std::string& o) {
        o += '?';
        return utf8Length(rest);
    });
    return out;
}

std::optional<std::string> Utf8ToSjisExact(std::string_view utf8)
{
    thread_local Converter converter("CP932", "UTF-8");
    std::string out;
    if (!converter.convert(utf8, out, [](std::string_view, std::string&) { return std::size_t{0}; })) {
        return std::nullopt;
    }
    return out;
}

std::string SjisToUtf8(std::string_view sjis)
{
    std::string out;
    if (Cp932Table().convert(sjis, out)) {
        return out;
    }
    out.clear();
    thread_local Converter converter("UTF-8", "CP932");
    converter.convert(sjis, out, [](std::string_view rest, std::string& o) {
        o += "\xEF\xBF\xBD";
        // A lead byte followed by a byte that cannot trail it: drop the lead only, so the second
        // byte is decoded on its own (it may be a line feed or an ASCII letter).
        (void)rest;
        return std::size_t{1};
    });
    return out;
}

std::optional<std::string> SjisToUtf8Exact(std::string_view sjis)
{
    std::string out;
    if (Cp932Table().convert(sjis, out)) {
        return out;
    }
    out.clear();
    thread_local Converter converter("UTF-8", "CP932");
    if (!converter.convert(sjis, out, [](std::string_view, std::string&) { return std::size_t{0}; })) {
        return std::nullopt;
    }
    return out;
}

std::string CodePointUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string PadLeft(std::string_view text, std::size_t width)
{
    std::string out = padding(text, width);
    out += text;
    return out;
}

std::string PadRight(std::string_view text, std::size_t width)
{
    std::string out(text);
    out += padding(text, width);
    return out;
}

std::string PathText(std::string_view nativePath)
{
    // A name may hold any byte but "/" and NUL. A line feed or a carriage return in it would end
    // the report or log line early and let the rest of the name pass for a line of its own, and
    // other control codes move a terminal's cursor, so each is shown as "?". C1 controls (U+0080
    // to U+009F) have no CP932 code and already come out as "?"; in the CP932 text no trail byte
    // is below 0x40, so every byte below 0x20 and 0x7F is a control code of its own.
    std::string text = Utf8ToSjis(nativePath);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

}  // namespace kazoemi
