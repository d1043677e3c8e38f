// SPDX-License-Identifier: MIT
#include "engine/entrychars.h"

#include <optional>
#include <string_view>

#include "util/sjistext.h"

namespace kazoemi {

std::string EntryUtf8(const CharEntry& entry)
{
    if (entry.codePoint != 0) {
        return CodePointUtf8(entry.codePoint);
    }
    // The entry's own CP932 bytes, not its label: a voiced pair has no code of its own (its label
    // is both kana), every other entry is its code's one or two bytes.
    std::string bytes;
    if ((entry.classes & ccVoiced) != 0) {
        bytes = entry.label();
    } else if (entry.code < 0x100) {
        bytes.push_back(static_cast<char>(entry.code));
    } else {
        bytes.push_back(static_cast<char>(entry.code >> 8));
        bytes.push_back(static_cast<char>(entry.code & 0xFF));
    }
    return SjisToUtf8Exact(bytes).value_or(std::string());
}

std::u32string EntryCodePoints(const CharEntry& entry)
{
    const std::string utf8 = EntryUtf8(entry);
    std::u32string points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        points.push_back(c);
        i += length;
    }
    return points;
}

}  // namespace kazoemi
