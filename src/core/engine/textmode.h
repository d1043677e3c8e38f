// SPDX-License-Identifier: MIT
#pragma once
// What part of a file's bytes is its text: all of them (plain), the body of a work in Aozora
// Bunko's format (its ruby, notes, title and source blocks left out, its gaiji notes counted as
// the characters they name), or the text of an HTML page. Chosen for a run, or found per file.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kazoemi {

// Numbered as the window's setting stores them.
enum class TextMode : int {
    Plain = 0,
    Aozora = 1,
    Html = 2,
    Auto = 3,
};

// The name on the command line: "plain", "aozora", "html", "auto".
std::string_view TextModeName(TextMode mode);
// The mode a name gives (any case); nothing for any other name.
std::optional<TextMode> TextModeNamed(std::string_view name);

// How a file's text was found, as its report says: plain (no markup lines), a text in Aozora
// Bunko's format, Aozora Bunko's XHTML, or any other HTML page.
enum class MarkupKind : std::uint8_t { None, Aozora, AozoraHtml, Html };

// What leaving the markup out changed in one file. Characters are counted as the file's
// characters, whatever their bytes.
struct MarkupCounts {
    MarkupKind kind = MarkupKind::None;
    std::int64_t rubyChars = 0;        // ruby readings with their 《》 and ｜ (or <rt>, <rp>)
    std::int64_t notes = 0;            // editorial notes ［＃…］ left out
    std::int64_t gaijiResolved = 0;    // gaiji notes counted as the character they name
    std::int64_t gaijiUnresolved = 0;  // gaiji notes naming no code (the 外字注記 entry)
    std::int64_t blockChars = 0;       // characters of the title, notation and source blocks

    bool operator==(const MarkupCounts&) const = default;
};

// The code point the gaiji notes that name no character are counted under, one per note: OBJECT
// REPLACEMENT CHARACTER, which CP932 cannot hold, so the note gets an entry of its own.
inline constexpr char32_t kGaijiNoteCodePoint = 0xFFFC;

}  // namespace kazoemi
