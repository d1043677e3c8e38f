// SPDX-License-Identifier: MIT
#pragma once
// The check before a text goes elsewhere (to print, the web, a filing system that takes JIS X
// 0208 only): the characters that break there, each with a replacement to suggest.
//
// A character is reported under the first of the chosen rules it falls under, in the order of
// CheckRule; the replacement is the character's compatibility normalisation (NFKC, through GNU libunistring),
// or, for the few characters NFKC leaves as they are but that have a plain form (the CJK radicals
// supplement, the NEC quotation marks), that form from a short list kept in textcheck.cpp; none
// where nothing fits (a user-defined character, an IBM kanji with no other code).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charwalker.h"
#include "table/concordance.h"

namespace kazoemi {

// The tags a check matcher gives (see CharMatcher), in the order a character is looked at.
enum class CheckRule : std::uint8_t {
    Nec = 1,  // nec: NEC row 13 (0x8740..0x879C: ①, Ⅰ, ㈱, ㍻...)
    Ibm,    // ibm: the IBM extensions and NEC's selection of them (0xED40..0xEEFC, 0xFA40..0xFC4B)
    Gaiji,  // gaiji: the user-defined area (0xF040..0xF9FC; the private use area elsewhere)
    HalfKana,  // halfkana: half-width katakana and their voiced pairs
    Radicals,  // radicals: Kangxi radicals (U+2F00..U+2FDF) and the CJK radicals supplement (U+2E80..)
    Compat,      // compat: CJK compatibility ideographs (U+F900..U+FAFF, U+2F800..U+2FA1F)
    Invalid,     // invalid: broken sequences
    OutsideJis,  // outside-jis: neither JIS X 0201 nor JIS X 0208 (the CP932 extensions, and
                 // every character CP932 cannot hold)
};

inline constexpr std::size_t kCheckRuleCount = 8;

// The rule's name on the command line ("nec", ..., "outside-jis") and its label (CP932):
// "NEC特殊文字", "IBM拡張文字", "外字", "半角カナ", "部首", "互換漢字", "不正な文字コード",
// "JIS X 0208外".
std::string_view CheckRuleName(CheckRule rule);
std::string CheckRuleLabel(CheckRule rule);

// The rules of a comma list of names; nothing for an unknown name. "all" is every rule.
std::optional<std::vector<CheckRule>> CheckRulesNamed(std::string_view names);

// A matcher that tags each character with the first of `rules` it falls under.
CharMatcher CheckMatcher(const std::vector<CheckRule>& rules);

// The replacement to suggest for `c` (UTF-8), empty when there is none.
std::string CheckSuggestion(const WalkedChar& c);

// The suggestion for a character given as UTF-8 (what CheckSuggestion does after decoding).
std::string SuggestionFor(std::string_view utf8);

}  // namespace kazoemi
