// SPDX-License-Identifier: MIT
#pragma once
// The encodings input files can be read in. Shift_JIS (CP932) is the program's own and its
// default; the others are decoded into CP932 characters before they are counted, so every count,
// category and report works alike whatever the file's encoding.
#include <array>
#include <optional>
#include <string_view>

namespace kazoemi {

// The choices a run can be given are numbered as the window's setting stores them (0 Shift_JIS,
// 1 auto, then the named encodings in this order; the JIS X 0213 ones came later, after Ascii,
// which is no choice). Auto is only a choice: a file is always read as one encoding, ASCII when an
// automatic choice saw nothing but 7-bit text (which reads the same in every encoding but UTF-16).
enum class InputEncoding : int {
    Sjis = 0,
    Auto = 1,
    Utf8 = 2,
    Utf16Le = 3,
    Utf16Be = 4,
    EucJp = 5,
    Iso2022Jp = 6,
    Ascii = 7,
    Sjis2004 = 8,    // Shift_JIS-2004: JIS X 0213 in Shift-JIS form
    EucJis2004 = 9,  // EUC-JIS-2004: JIS X 0213 in EUC form
};

inline constexpr std::array<InputEncoding, 9> kInputEncodingChoices{
    InputEncoding::Sjis,      InputEncoding::Auto,  InputEncoding::Utf8,      InputEncoding::Utf16Le,
    InputEncoding::Utf16Be,   InputEncoding::EucJp, InputEncoding::Iso2022Jp, InputEncoding::Sjis2004,
    InputEncoding::EucJis2004,
};

// The name the report gives a file's encoding: "Shift_JIS", "UTF-8", "UTF-16LE", "UTF-16BE",
// "EUC-JP", "ISO-2022-JP", "Shift_JIS-2004", "EUC-JIS-2004", "ASCII"; "auto" for the automatic
// choice. ASCII, so the same bytes in
// CP932 and in UTF-8.
std::string_view EncodingName(InputEncoding encoding);

// The name on the command line: "sjis", "auto", "utf-8", "utf-16le", "utf-16be", "euc-jp",
// "iso-2022-jp", "shift_jis-2004", "euc-jis-2004" ("ascii" for Ascii, which is no choice).
std::string_view EncodingOptionName(InputEncoding encoding);

// The choice a name gives as users write it: any case, with or without "-" and "_", and the other
// names of Shift_JIS ("cp932", "shift_jis", "ms932", "windows-31j"), of Shift_JIS-2004
// ("sjis-2004", "shift_jisx0213") and of EUC-JIS-2004 ("euc-jisx0213"); nothing for any other name.
std::optional<InputEncoding> InputEncodingNamed(std::string_view name);

}  // namespace kazoemi
