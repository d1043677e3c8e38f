// SPDX-License-Identifier: MIT
#pragma once
// Conversions between the program's CP932 byte strings and UTF-8, and byte-width padding.
//
// The core keeps every text as CP932 bytes in a std::string; widths count those bytes, so a
// double-byte character takes two columns. UTF-8 appears only where text crosses an edge: literals
// in our UTF-8 source files, a terminal, file names from the file system, the window.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kazoemi {

// UTF-8 to CP932. Characters CP932 cannot hold and malformed UTF-8 give "?" in their place.
std::string Utf8ToSjis(std::string_view utf8);

// UTF-8 to CP932, or nothing when any character cannot be converted exactly.
std::optional<std::string> Utf8ToSjisExact(std::string_view utf8);

// CP932 to UTF-8. Broken or unmapped sequences give U+FFFD, so any byte string converts.
std::string SjisToUtf8(std::string_view sjis);

// CP932 to UTF-8, or nothing when any byte sequence is broken or is a code CP932 leaves
// unassigned (0x8240, 0x81AD...): for telling a character from bytes that only look like one.
std::optional<std::string> SjisToUtf8Exact(std::string_view sjis);

// One code point as UTF-8 (1 to 4 bytes); any value up to U+10FFFF is written as its bytes.
std::string CodePointUtf8(char32_t c);

// `text` right-aligned in a field of `width` bytes ("%*s"): never cut.
std::string PadLeft(std::string_view text, std::size_t width);

// `text` left-aligned in a field of `width` bytes ("%-*s"): never cut.
std::string PadRight(std::string_view text, std::size_t width);

// A file-system path (bytes as the system gives them, normally UTF-8) as CP932 text for reports
// and logs. A name that is not valid UTF-8 is shown with "?" for the bytes that do not decode, and
// every control code (line feed, tab, escape, DEL...) is shown as "?", so that a name can never
// break a line or forge one.
std::string PathText(std::string_view nativePath);

}  // namespace kazoemi
