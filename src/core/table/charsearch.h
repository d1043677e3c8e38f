#pragma once
// Finding one character of the result table by itself, its Shift-JIS code or its JIS code.
#include <cstdint>
#include <optional>
#include <string>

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
    std::uint16_t code = 0;  // the code methods
};

// Parses the CP932 search word; nothing when it is rejected (the caller shows SearchErrorText()).
std::optional<SearchTarget> ParseSearchWord(SearchMethod method, const std::string& word);

// Grid row (1..Count) of the first matching entry in display order, or 0.
std::int64_t FindSearchRow(const DisplayList& list, const SearchTarget& target);

// CP932 texts of the search: the prompt for a method, the status texts and the error box.
const std::string& SearchPrompt(SearchMethod method);
std::string FoundText(std::int64_t row);  // "・・・発見！ No." and the row
const std::string& NotFoundText();        // "見つかりませんでした"
const std::string& SearchErrorText();     // "検索語が不正です"
const std::string& SearchErrorTitle();    // "検索エラー"

}  // namespace kazoemi
