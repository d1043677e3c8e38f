// SPDX-License-Identifier: MIT
#pragma once
// The common part of the decoder fuzz targets. The input is
//
//   byte 0     the size of the pieces the file is fed in (1 to 256)
//   the rest   the file, read in the target's encoding
//
// Beyond not crashing, three things must hold:
// - fed in pieces or whole, the file gives the same counts, characters outside CP932, log lines and
//   encoding read;
// - every byte is accounted for exactly once: a plain reference decoder, written here byte by byte
//   from the rules and sharing no code with the decoders, cuts the file into units (a character,
//   an error, or something that is no character: a byte-order mark, an escape sequence, a shift),
//   whose lengths add up to the file's size; the decoded survey is the CP932 survey of the
//   reference's characters (0x80 for an error or a character CP932 cannot hold), its invalid bytes
//   are the bytes of the reference's errors, and each error has its log line with the number of
//   line feeds before it, plus one;
// - a file whose first 300 units hold a control code other than BEL..CR is turned away with no
//   log line.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/decodingcounter.h"
#include "engine/filescan.h"
#include "engine/inputencoding.h"
#include "engine/unicodecp932.h"
#include "fuzzcheck.h"
#include "util/sjistext.h"

namespace kazoemi::fuzz {

struct Unit {
    enum Kind { Char, Error, NoChar } kind;
    std::size_t length;
    Cp932Target target = 0;  // for Char
};

class Reference {
public:
    explicit Reference(std::string_view bytes) : m_bytes(bytes), m_tables(Cp932Tables::Get()) {}

    // The units of the whole file in `encoding` (a byte-order mark first decides, as in the program).
    std::vector<Unit> Decode(InputEncoding encoding)
    {
        const auto starts = [&](std::string_view mark) { return m_bytes.substr(0, mark.size()) == mark; };
        std::size_t at = 0;
        if (starts("\xEF\xBB\xBF")) {
            m_units.push_back({Unit::NoChar, 3});
            at = 3;
            encoding = InputEncoding::Utf8;
        } else if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
            encoding = m_bytes[0] == '\xFF' ? InputEncoding::Utf16Le : InputEncoding::Utf16Be;
            m_units.push_back({Unit::NoChar, 2});
            at = 2;
        }
        m_readAs = encoding;
        switch (encoding) {
        case InputEncoding::Utf8:
            utf8(at);
            break;
        case InputEncoding::Utf16Le:
        case InputEncoding::Utf16Be:
            utf16(at, encoding == InputEncoding::Utf16Be);
            break;
        case InputEncoding::EucJp:
            eucJp(at);
            break;
        default:
            iso2022Jp(at);
            break;
        }
        return m_units;
    }

    InputEncoding readAs() const { return m_readAs; }

private:
    unsigned byte(std::size_t i) const { return static_cast<unsigned char>(m_bytes[i]); }
    void add(Unit::Kind kind, std::size_t length, Cp932Target target = 0) { m_units.push_back({kind, length, target}); }
    void addCodePoint(std::size_t length, char32_t cp) { add(Unit::Char, length, TargetOfCodePoint(m_tables, cp)); }

    // UTF-8, a byte at a time: the lead byte sets how many continuation bytes follow and the range
    // of the first; a byte out of range ends the sequence as an error and is read again.
    void utf8(std::size_t i)
    {
        std::size_t start = 0;
        unsigned needed = 0;
        unsigned seen = 0;
        unsigned lower = 0x80;
        unsigned upper = 0xBF;
        char32_t cp = 0;
        while (i < m_bytes.size()) {
            const unsigned b = byte(i);
            if (needed == 0) {
                start = i++;
                if (b < 0x80) {
                    addCodePoint(1, b);
                } else if (b >= 0xC2 && b <= 0xDF) {
                    needed = 1;
                    cp = b & 0x1F;
                } else if (b >= 0xE0 && b <= 0xEF) {
                    lower = b == 0xE0 ? 0xA0 : 0x80;
                    upper = b == 0xED ? 0x9F : 0xBF;
                    needed = 2;
                    cp = b & 0x0F;
                } else if (b >= 0xF0 && b <= 0xF4) {
                    lower = b == 0xF0 ? 0x90 : 0x80;
                    upper = b == 0xF4 ? 0x8F : 0xBF;
                    needed = 3;
                    cp = b & 0x07;
                } else {
                    add(Unit::Error, 1);
                }
                continue;
            }
            if (b < lower || b > upper) {
                add(Unit::Error, i - start);
                needed = seen = 0;
                lower = 0x80;
                upper = 0xBF;
                continue;  // the byte is read again
            }
            lower = 0x80;
            upper = 0xBF;
            cp = cp << 6 | (b & 0x3F);
            ++i;
            if (++seen == needed) {
                addCodePoint(i - start, cp);
                needed = seen = 0;
            }
        }
        if (needed != 0) {
            add(Unit::Error, m_bytes.size() - start);
        }
    }

    void utf16(std::size_t i, bool bigEndian)
    {
        const auto unitAt = [&](std::size_t k) {
            return bigEndian ? byte(k) << 8 | byte(k + 1) : byte(k + 1) << 8 | byte(k);
        };
        while (i + 1 < m_bytes.size()) {
            const unsigned unit = unitAt(i);
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                add(Unit::Error, 2);
                i += 2;
            } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 3 >= m_bytes.size()) {
                    break;  // the end cuts the pair
                }
                const unsigned low = unitAt(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    addCodePoint(4, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    i += 4;
                } else {
                    add(Unit::Error, 2);
                    i += 2;
                }
            } else {
                addCodePoint(2, unit);
                i += 2;
            }
        }
        if (i < m_bytes.size()) {
            add(Unit::Error, m_bytes.size() - i);  // an odd byte, with a high surrogate before it
        }
    }

    void eucJp(std::size_t i)
    {
        const auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
        const std::size_t n = m_bytes.size();
        while (i < n) {
            const unsigned b0 = byte(i);
            if (b0 < 0x80) {
                add(Unit::Char, 1, b0);
                ++i;
            } else if (b0 == 0x8E) {
                if (i + 1 == n) {
                    add(Unit::Error, 1);
                    ++i;
                } else if (in(byte(i + 1), 0xA1, 0xDF)) {
                    add(Unit::Char, 2, byte(i + 1));
                    i += 2;
                } else {
                    const std::size_t length = byte(i + 1) < 0x80 ? 1 : 2;
                    add(Unit::Error, length);
                    i += length;
                }
            } else if (b0 == 0x8F) {
                if (i + 1 == n) {
                    add(Unit::Error, 1);
                    ++i;
                } else if (!in(byte(i + 1), 0xA1, 0xFE)) {
                    const std::size_t length = byte(i + 1) < 0x80 ? 1 : 2;
                    add(Unit::Error, length);
                    i += length;
                } else if (i + 2 == n) {
                    add(Unit::Error, 2);
                    i += 2;
                } else if (!in(byte(i + 2), 0xA1, 0xFE)) {
                    const std::size_t length = byte(i + 2) < 0x80 ? 2 : 3;
                    add(Unit::Error, length);
                    i += length;
                } else {
                    const Cp932Target t = m_tables.jis0212[(byte(i + 1) - 0xA1) * 94 + byte(i + 2) - 0xA1];
                    add(t == kNoChar ? Unit::Error : Unit::Char, 3, t);
                    i += 3;
                }
            } else if (in(b0, 0xA1, 0xFE)) {
                if (i + 1 == n) {
                    add(Unit::Error, 1);
                    ++i;
                } else if (in(byte(i + 1), 0xA1, 0xFE)) {
                    const Cp932Target t = m_tables.jis0208[(b0 - 0xA1) * 94 + byte(i + 1) - 0xA1];
                    add(t == kNoChar ? Unit::Error : Unit::Char, 2, t);
                    i += 2;
                } else {
                    const std::size_t length = byte(i + 1) < 0x80 ? 1 : 2;
                    add(Unit::Error, length);
                    i += length;
                }
            } else {
                add(Unit::Error, 1);
                ++i;
            }
        }
    }

    void iso2022Jp(std::size_t i)
    {
        enum Set { Ascii, Roman, Kana, Jis0208, Jis0212 };
        Set set = Ascii;
        bool shifted = false;
        const std::size_t n = m_bytes.size();
        const auto rest = [&](std::size_t k) { return m_bytes.substr(k); };
        while (i < n) {
            const unsigned b = byte(i);
            if (b == 0x1B) {
                struct Designation {
                    std::string_view escape;
                    Set designated;
                };
                static constexpr Designation kDesignations[] = {
                    {"\x1B(B", Ascii},   {"\x1B(J", Roman},   {"\x1B(I", Kana},
                    {"\x1B$@", Jis0208}, {"\x1B$B", Jis0208}, {"\x1B$(D", Jis0212},
                };
                bool known = false;
                for (const Designation& d : kDesignations) {
                    if (rest(i).substr(0, d.escape.size()) == d.escape) {
                        add(Unit::NoChar, d.escape.size());
                        i += d.escape.size();
                        set = d.designated;
                        known = true;
                        break;
                    }
                }
                if (!known) {
                    add(Unit::Error, 1);
                    ++i;
                }
            } else if (b == 0x0E || b == 0x0F) {
                add(Unit::NoChar, 1);
                shifted = b == 0x0E;
                ++i;
            } else if (b <= 0x20 || b == 0x7F) {
                add(Unit::Char, 1, b);
                ++i;
            } else if (b >= 0x80) {
                add(Unit::Error, 1);
                ++i;
            } else if (shifted || set == Kana) {
                if (b <= 0x5F) {
                    add(Unit::Char, 1, b + 0x80);
                } else {
                    add(Unit::Error, 1);
                }
                ++i;
            } else if (set == Ascii) {
                add(Unit::Char, 1, b);
                ++i;
            } else if (set == Roman) {
                addCodePoint(1, b == 0x5C ? 0xA5 : b == 0x7E ? 0x203E : b);
                ++i;
            } else if (i + 1 == n) {
                add(Unit::Error, 1);
                ++i;
            } else {
                const unsigned b1 = byte(i + 1);
                if (b1 <= 0x20 || b1 == 0x7F) {
                    add(Unit::Error, 1);
                    ++i;
                } else if (b1 >= 0x80) {
                    add(Unit::Error, 2);
                    i += 2;
                } else {
                    const auto& table = set == Jis0208 ? m_tables.jis0208 : m_tables.jis0212;
                    const Cp932Target t = table[(b - 0x21) * 94 + b1 - 0x21];
                    add(t == kNoChar ? Unit::Error : Unit::Char, 2, t);
                    i += 2;
                }
            }
        }
    }

    std::string_view m_bytes;
    const Cp932Tables& m_tables;
    std::vector<Unit> m_units;
    InputEncoding m_readAs = InputEncoding::Auto;
};

struct Survey {
    HalfWidthTally half;
    FullWidthTally full;
    std::vector<std::int64_t> counts;  // by catalogue index
    std::map<char32_t, std::int64_t> outside;
    std::vector<std::string> log;
    InputEncoding readAs = InputEncoding::Auto;
    bool notText = false;

    bool operator==(const Survey&) const = default;
};

// The file read with `choice`, fed `piece` bytes at a time.
inline Survey surveyDecoded(InputEncoding choice, std::string_view bytes, std::size_t piece)
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    static ByteCounter counter;
    static DecodingCounter decoding(counter);
    Survey s;
    const LineSink log = [&s](const std::string& line) { s.log.push_back(line); };
    decoding.Begin(choice, log);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    bool text = true;
    for (std::size_t at = 0; at < bytes.size() && text; at += piece) {
        text = decoding.Feed(data + at, std::min(piece, bytes.size() - at));
    }
    if (text) {
        decoding.End();
    }
    s.notText = decoding.notText();
    if (s.notText) {
        counter.Begin();
        return s;
    }
    catalogue->ResetCatalogue();
    counter.FoldInto(*catalogue, s.half, s.full);
    s.half.invalid += decoding.invalidBytes();
    for (const CharEntry& e : catalogue->entries()) {
        s.counts.push_back(e.count);
    }
    s.outside.insert(decoding.outside().begin(), decoding.outside().end());
    s.readAs = decoding.encoding();
    return s;
}

// What the reference's units come to: the CP932 survey of their characters, with their errors.
inline Survey surveyUnits(const std::vector<Unit>& units, InputEncoding readAs)
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    static const std::string prefix = Utf8ToSjis("エラー  ==> 不正な文字コード   Line ");
    Survey s;
    s.readAs = readAs;
    std::string cp932;
    std::int64_t lineFeeds = 0;
    std::size_t checked = 0;
    for (const Unit& u : units) {
        if (u.kind == Unit::NoChar) {
            continue;
        }
        const Cp932Target t = u.target;
        const bool cp932Char = u.kind == Unit::Char && t < 0x10000;
        if (checked < 300 && cp932Char && (t <= 0x06 || (t >= 0x0E && t <= 0x1F))) {
            Survey turnedAway;
            turnedAway.notText = true;
            return turnedAway;
        }
        ++checked;
        if (u.kind == Unit::Error) {
            s.half.invalid += static_cast<std::int64_t>(u.length);
            s.log.push_back(prefix + std::to_string(lineFeeds + 1));
            cp932 += '\x80';
        } else if (!cp932Char) {
            ++s.outside[static_cast<char32_t>(t & ~kOutsideBit)];
            cp932 += '\x80';
        } else if (t < 0x100) {
            cp932 += static_cast<char>(t);
            lineFeeds += t == 0x0A ? 1 : 0;
        } else {
            cp932 += static_cast<char>(t >> 8);
            cp932 += static_cast<char>(t & 0xFF);
        }
    }
    catalogue->ResetCatalogue();
    HalfWidthTally half;
    CountBuffer(cp932, *catalogue, half, s.full, [](const std::string&) { FUZZ_CHECK(false); });
    half.invalid = s.half.invalid;
    s.half = half;
    for (const CharEntry& e : catalogue->entries()) {
        s.counts.push_back(e.count);
    }
    return s;
}

inline void Check(InputEncoding encoding, const std::uint8_t* data, std::size_t size)
{
    std::size_t piece = 1;
    if (size >= 1) {
        piece = 1 + static_cast<std::size_t>(data[0]);
        ++data;
        --size;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const Survey whole = surveyDecoded(encoding, bytes, bytes.size() + 1);
    FUZZ_CHECK(surveyDecoded(encoding, bytes, piece) == whole);

    Reference reference(bytes);
    const std::vector<Unit> units = reference.Decode(encoding);
    std::size_t accounted = 0;
    for (const Unit& u : units) {
        FUZZ_CHECK(u.length >= 1 && u.length <= 4);
        accounted += u.length;
    }
    FUZZ_CHECK(accounted == bytes.size());
    FUZZ_CHECK(whole == surveyUnits(units, reference.readAs()));
}

}  // namespace kazoemi::fuzz
