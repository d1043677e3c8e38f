/*
 * Maps an InputEncoding to its report name or its command-line name through two separate switches,
 * returning views of string literals that stay valid for the whole run.
 */
#include "engine/inputencoding.h"

namespace kazoemi {

std::string_view EncodingName(InputEncoding encoding)
{
    // Without a default label, a compiler's switch warning can point out an enumerator added later
    // but not handled here.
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
    case InputEncoding::Ascii:
        return "ASCII";
    }
    // Reached only by a value that is no enumerator, such as 8 cast to InputEncoding.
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
    case InputEncoding::Ascii:
        return "ascii";
    }
    // As in EncodingName, an unlisted value gives a printable placeholder, not an empty view.
    return "?";
}

}  // namespace kazoemi
