// SPDX-License-Identifier: MIT
#include "engine/textmode.h"

#include <array>
#include <cctype>
#include <string>

namespace kazoemi {

// Turns text modes into their command-line names and back; the lookup compares against
// TextModeName, so each spelling stands in one place.
std::string_view TextModeName(TextMode mode)
{
    switch (mode) {
    case TextMode::Plain:
        return "plain";
    case TextMode::Aozora:
        return "aozora";
    case TextMode::Html:
        return "html";
    case TextMode::Auto:
        return "auto";
    }
    return "plain";
}

std::optional<TextMode> TextModeNamed(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        // The cast matters: tolower is undefined for negative values other than EOF, and a plain
        // char may be negative.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const TextMode mode : {TextMode::Plain, TextMode::Aozora, TextMode::Html, TextMode::Auto}) {
        if (lower == TextModeName(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

}  // namespace kazoemi
