// SPDX-License-Identifier: MIT
#pragma once
// Deterministic Shift-JIS text for the benchmarks: the same seed gives the same bytes on every
// machine, so figures from different runs and machines describe the same input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kazoemi::bench {

enum class TextKind {
    Prose,   // Japanese prose: about 85% of the bytes in double-byte characters
    Markup,  // Japanese text in HTML-like markup: about 40% of the bytes double-byte
    Ascii,   // English-like ASCII text, no byte above 0x7F
};

// "prose", "markup" or "ascii".
std::string_view KindName(TextKind kind);

// `size` bytes of text of `kind`. Characters are drawn with a Zipf-like distribution, so common
// ones repeat as they do in real text. Double-byte characters are never cut at the end: the last
// byte may be padding (a line feed) instead. Every double-byte character is a JIS X 0208 one, so a
// CP932 converter takes the whole text without an error.
std::string GenerateText(TextKind kind, std::size_t size, std::uint64_t seed);

// Share of the bytes of `text` that belong to double-byte characters (decoded as Shift-JIS).
double DoubleByteShare(std::string_view text);

}  // namespace kazoemi::bench
