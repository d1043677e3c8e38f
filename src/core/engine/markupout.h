// SPDX-License-Identifier: MIT
#pragma once
// What the markup readers (AozoraText, HtmlText) share: the bytes their text is written in for
// the counter, and the gaiji a note names.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/textmode.h"

namespace kazoemi {

// The bytes the counter reads the text in: Shift_JIS (CP932), or UTF-8 for every other mode.
enum class TextBytes { Sjis, Utf8 };

// Writes characters a reader makes up (a resolved gaiji, the text of an HTML page) in the
// counter's bytes. A character CP932 cannot hold has no Shift_JIS bytes: it goes to outside(),
// which the scanner adds to the file's counts as a decoder's would be.
class MarkupOut {
public:
    explicit MarkupOut(TextBytes bytes);
    TextBytes bytes() const { return m_bytes; }
    void Char(char32_t c, std::string& out);
    const std::unordered_map<char32_t, std::int64_t>& outside() const { return m_outside; }

private:
    TextBytes m_bytes;
    std::unordered_map<char32_t, std::int64_t> m_outside;
};

// The character a gaiji note names, from the ASCII of its text (`ascii`: the note with every
// other character as 0x01, full-width digits and hyphens as ASCII ones): the code point after
// "U+", else the JIS X 0213 character at the last plane-row-cell ("1-85-54"). Empty when the note
// names neither (a page and line of a dictionary, "140-上-10", names no code).
std::u32string GaijiNamed(std::string_view ascii);

}  // namespace kazoemi
