// SPDX-License-Identifier: MIT
#include "engine/markupout.h"

#include <cctype>
#include <vector>

#include "engine/jisx0213.h"
#include "engine/unicodecp932.h"
#include "util/sjistext.h"

namespace kazoemi {

// Turns characters and character notes found in markup into text for the counter. Char() appends
// to the caller's string, as UTF-8 or as one or two CP932 bytes, and tallies apart what CP932
// cannot hold. GaijiNamed() keeps no state: it tries a code point first, then a JIS X 0213
// position.
MarkupOut::MarkupOut(TextBytes bytes) : m_bytes(bytes) {}

void MarkupOut::Char(char32_t c, std::string& out)
{
    if (m_bytes == TextBytes::Utf8) {
        out += CodePointUtf8(c);
        return;
    }
    const Cp932Target target = TargetOfCodePoint(Cp932Tables::Get(), c);
    if ((target & kOutsideBit) != 0) {
        ++m_outside[c];
    } else if (target < 0x100) {
        out.push_back(static_cast<char>(target));
    } else {
        out.push_back(static_cast<char>(target >> 8));
        out.push_back(static_cast<char>(target & 0xFF));
    }
}

std::u32string GaijiNamed(std::string_view ascii)
{
    // Four to six hex digits make a code point: "U+5516" gives 0x5516, while "U+12" is too short
    // and the search goes on to the next "U+". Zero, surrogates and values above 0x10FFFF are
    // passed over likewise.
    for (std::size_t at = ascii.find("U+"); at != std::string_view::npos; at = ascii.find("U+", at + 2)) {
        std::size_t end = at + 2;
        char32_t c = 0;
        while (end < ascii.size() && end - at - 2 < 6 && std::isxdigit(static_cast<unsigned char>(ascii[end]))) {
            const auto d = static_cast<unsigned char>(ascii[end]);
            c = c * 16 + static_cast<char32_t>(std::isdigit(d) ? d - '0' : (std::tolower(d) - 'a' + 10));
            ++end;
        }
        if (end - at - 2 >= 4 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) && c != 0) {
            return std::u32string(1, c);
        }
    }
    // Runs of numbers joined by hyphens; the last of three numbers is the position.
    std::u32string found;
    for (std::size_t i = 0; i < ascii.size();) {
        if (!std::isdigit(static_cast<unsigned char>(ascii[i]))) {
            ++i;
            continue;
        }
        std::vector<unsigned> numbers;
        while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) {
            unsigned n = 0;
            while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) {
                // Takes no more digits once n reaches 1000, so 12345 ends as 1234 and a long run
                // cannot overflow, yet its digits are all consumed.
                n = n < 1000 ? n * 10 + static_cast<unsigned>(ascii[i] - '0') : n;
                ++i;
            }
            numbers.push_back(n);
            if (i + 1 < ascii.size() && ascii[i] == '-' && std::isdigit(static_cast<unsigned char>(ascii[i + 1]))) {
                ++i;
            } else {
                break;
            }
        }
        // A run of four numbers names nothing, and a later triple without a character leaves the
        // earlier one standing.
        if (numbers.size() == 3) {
            if (std::u32string chars = Jisx0213Chars(numbers[0], numbers[1], numbers[2]); !chars.empty()) {
                found = std::move(chars);
            }
        }
    }
    return found;
}

}  // namespace kazoemi
