// SPDX-License-Identifier: MIT
#pragma once
// Finding one character of the result table by itself, its Shift-JIS code or its JIS code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/displaylist.h"

namespace kazoemi {

// Index of the selected button of the method group; any value other than 0 and 1 (no selection
// included) searches JIS codes.
using SearchMethod = int;
inline constexpr SearchMethod smCharacter = 0;
inline constexpr SearchMethod smSjisCode = 1;
inline constexpr SearchMethod smJisCode = 2;

struct SearchTarget {
    SearchMethod method = smCharacter;
    std::string label;       // smCharacter: the label sought, 1..3 bytes of CP932
    // smCharacter: the other labels of the same character, for one CP932 holds at several codes
    // (a typed "≒" is 0x81E0, and a file's 0x8790 reads the same).
    std::vector<std::string> sameCharacter;
    std::uint16_t code = 0;  // the code methods
    // smCharacter: a character CP932 cannot hold, found in the row of its code point when it was
    // counted (label and sameCharacter are empty then).
    char32_t codePoint = 0;
    // A word of the right form that names nothing the table can hold (several characters outside
    // CP932, or bytes that are no UTF-8): it is searched for and never found.
    bool matchesNothing = false;
};

// Parses the CP932 search word; nothing when it is rejected (the caller shows SearchErrorText()).
std::optional<SearchTarget> ParseSearchWord(SearchMethod method, const std::string& word);

// The search word as a person types it (UTF-8, from the window's edit box, the command line or
// Python): what every front end searches for. A word CP932 holds is parsed by ParseSearchWord; a
// single character it cannot hold is sought by its code point; any other word is checked for its
// form only, as its CP932 conversion with "?" in place of the missing characters, and then finds
// nothing. Nothing when the word is rejected.
std::optional<SearchTarget> SearchTargetOf(SearchMethod method, std::string_view utf8Word);

// Grid row (1..Count) of the first matching entry in display order, or 0. By character an entry
// matches when its label is the one sought or another code of the same character.
std::int64_t FindSearchRow(const DisplayList& list, const SearchTarget& target);

// CP932 texts of the search: the prompt for a method, the status texts and the error box.
const std::string& SearchPrompt(SearchMethod method);
std::string FoundText(std::int64_t row);  // "・・・発見！ No." and the row
const std::string& NotFoundText();        // "見つかりませんでした"
const std::string& SearchErrorText();     // "検索語が不正です"
const std::string& SearchErrorTitle();    // "検索エラー"

}  // namespace kazoemi
