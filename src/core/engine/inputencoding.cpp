// SPDX-License-Identifier: MIT
#include "engine/inputencoding.h"

#include <string>
#include <utility>

namespace kazoemi {

// Maps encodings to their two fixed spellings, one for reports and one for the command line, and
// maps a user's spelling back to an encoding. The two switches return views of string literals, so
// the results stay valid for the whole run. The reverse lookup reduces the name to a bare key and
// searches a table, which takes back every command-line name except "ascii".
std::string_view EncodingName(InputEncoding encoding)
{
    switch (encoding) {
    case InputEncoding::Sjis:
        return "Shift_JIS";
    case InputEncoding::Auto:
        return "auto";
    case InputEncoding::Utf8:
        return "UTF-8";
    case InputEncoding::Utf16Le:
        return "UTF-16LE";
    case InputEncoding::Utf16Be:
        return "UTF-16BE";
    case InputEncoding::EucJp:
        return "EUC-JP";
    case InputEncoding::Iso2022Jp:
        return "ISO-2022-JP";
    case InputEncoding::Sjis2004:
        return "Shift_JIS-2004";
    case InputEncoding::EucJis2004:
        return "EUC-JIS-2004";
    case InputEncoding::Ascii:
        return "ASCII";
    }
    // Reached only by a value that is no enumerator, such as an unknown number cast to the enum.
    // With no default case, a compiler can warn when a new enumerator is left out.
    return "?";
}

std::string_view EncodingOptionName(InputEncoding encoding)
{
    switch (encoding) {
    case InputEncoding::Sjis:
        return "sjis";
    case InputEncoding::Auto:
        return "auto";
    case InputEncoding::Utf8:
        return "utf-8";
    case InputEncoding::Utf16Le:
        return "utf-16le";
    case InputEncoding::Utf16Be:
        return "utf-16be";
    case InputEncoding::EucJp:
        return "euc-jp";
    case InputEncoding::Iso2022Jp:
        return "iso-2022-jp";
    case InputEncoding::Sjis2004:
        return "shift_jis-2004";
    case InputEncoding::EucJis2004:
        return "euc-jis-2004";
    case InputEncoding::Ascii:
        return "ascii";
    }
    return "?";
}

std::optional<InputEncoding> InputEncodingNamed(std::string_view name)
{
    // Compared without case, "-" and "_", so "UTF-8", "utf8" and "Euc_JP" all name their encoding.
    std::string key;
    for (const char c : name) {
        if (c != '-' && c != '_') {
            // Folds only A to Z, whatever the locale; other bytes, spaces included, stay and so
            // prevent a match.
            key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    // Entries must be lower case without "-" or "_", or no key can equal them: "Shift_JIS-2004"
    // arrives as "shiftjis2004".
    static constexpr std::pair<std::string_view, InputEncoding> kNames[] = {
        {"sjis", InputEncoding::Sjis},          {"shiftjis", InputEncoding::Sjis},
        {"cp932", InputEncoding::Sjis},         {"ms932", InputEncoding::Sjis},
        {"windows31j", InputEncoding::Sjis},    {"auto", InputEncoding::Auto},
        {"utf8", InputEncoding::Utf8},          {"utf16le", InputEncoding::Utf16Le},
        {"utf16be", InputEncoding::Utf16Be},    {"eucjp", InputEncoding::EucJp},
        {"iso2022jp", InputEncoding::Iso2022Jp},
        {"shiftjis2004", InputEncoding::Sjis2004},  {"sjis2004", InputEncoding::Sjis2004},
        {"shiftjisx0213", InputEncoding::Sjis2004}, {"sjisx0213", InputEncoding::Sjis2004},
        {"eucjis2004", InputEncoding::EucJis2004},  {"eucjisx0213", InputEncoding::EucJis2004},
    };
    // Whole keys are compared, so "shiftjis2004" is not taken for "shiftjis" and the order of
    // entries is free.
    for (const auto& [known, encoding] : kNames) {
        if (key == known) {
            return encoding;
        }
    }
    // An empty name, or one of only "-" and "_", also ends here.
    return std::nullopt;
}

}  // namespace kazoemi
