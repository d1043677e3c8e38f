/*
 * Turns a typed search word into a target, then scans the display order for the first entry that
 * fits it. ParseSearchWord settles the method and either the labels or the code to look for, and
 * FindSearchRow compares these with the entries, so parsing comes first. Neither keeps a position
 * between calls: repeating a search on an unchanged list gives the same row. The remaining
 * functions supply the CP932 texts around the search.
 */
#include "table/charsearch.h"

#include <algorithm>

#include "table/samecharacter.h"
#include "util/hextext.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// ASCII-only case folding: CP932 lead bytes are never letters, so a double-byte character can
// never fold into one of the three names.
bool EqualsIgnoringAsciiCase(const std::string& word, const char* name)
{
    std::size_t k = 0;
    for (; k < word.size() && name[k] != '\0'; ++k) {
        char c = word[k];
        if (c >= 'a' && c <= 'z') {
            // Only the word is folded, so `name` must be given in capitals.
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != name[k]) {
            return false;
        }
    }
    // Both must end together: "ta" stops at k = 2 with 'B' still left in "TAB", so a prefix is no
    // match.
    return k == word.size() && name[k] == '\0';
}

}  // namespace

std::optional<SearchTarget> ParseSearchWord(SearchMethod method, const std::string& word)
{
    if (word.empty()) {
        return std::nullopt;
    }
    SearchTarget target;
    if (method == smCharacter) {
        // The limit counts bytes: three admits the names below, and a double-byte character takes
        // two.
        if (word.size() > 3) {
            return std::nullopt;
        }
        target.method = smCharacter;
        if (EqualsIgnoringAsciiCase(word, "TAB")) {
            target.label = "TAB";
        } else if (EqualsIgnoringAsciiCase(word, "SPC") || word == " ") {
            // A typed blank is sought under its name, because FindSearchRow compares labels.
            target.label = "SPC";
        } else if (EqualsIgnoringAsciiCase(word, "WSP") || word == "\x81\x40") {
            target.label = "WSP";
        } else {
            // Kept as typed, case included: "a" does not find "A".
            target.label = word;
            target.sameCharacter = SameCharacterLabels(word);
        }
        return target;
    }

    const std::optional<std::uint32_t> value = ParseHex32(word);
    if (!value) {
        return std::nullopt;
    }
    // Only the last four digits count: a code is 16 bits.
    target.method = method == smSjisCode ? smSjisCode : smJisCode;
    // A value of 0x1889F becomes 0x889F.
    target.code = static_cast<std::uint16_t>(*value & 0xFFFFu);
    return target;
}

std::int64_t FindSearchRow(const DisplayList& list, const SearchTarget& target)
{
    // A negative Count would turn into a huge unsigned number, hence the clamp before the cast;
    // the array's size bounds the index as well.
    const std::size_t rows = std::min(static_cast<std::size_t>(std::max<std::int64_t>(list.Count, 0)),
                                      list.SortedOrder.size());
    for (std::size_t k = 0; k < rows; ++k) {
        const CharEntry* e = list.SortedOrder[k];
        if (e == nullptr) {
            continue;  // a list built but not yet sorted has no display order to search
        }
        bool match = false;
        if (e->codePoint != 0) {
            match = false;  // no CP932 character, no CP932 code: nothing a search word names
        } else if (target.method == smCharacter) {
            match = e->label() == target.label ||
                    std::find(target.sameCharacter.begin(), target.sameCharacter.end(),
                              e->label()) != target.sameCharacter.end();
        } else if (target.method == smSjisCode) {
            match = e->code == target.code;
        } else {
            match = e->jis == target.code;
        }
        if (match) {
            // Row 0 is the grid's header, so k = 0 is row 1, which leaves 0 free to mean not
            // found.
            return static_cast<std::int64_t>(k) + 1;
        }
    }
    return 0;
}

const std::string& SearchPrompt(SearchMethod method)
{
    // Statics, because the caller receives a reference that must outlive the call.
    static const std::string byCharacter = Utf8ToSjis("検索する文字を入力");
    static const std::string bySjis = Utf8ToSjis("S-JISｺｰﾄﾞを16進数で入力");
    static const std::string byJis = Utf8ToSjis("JISｺｰﾄﾞを16進数で入力");
    if (method == smCharacter) {
        return byCharacter;
    }
    return method == smSjisCode ? bySjis : byJis;
}

std::string FoundText(std::int64_t row)
{
    static const std::string found = Utf8ToSjis("・・・発見！ No.");
    // The row differs per call, so this text is returned by value.
    return found + std::to_string(row);
}

const std::string& NotFoundText()
{
    static const std::string text = Utf8ToSjis("見つかりませんでした");
    return text;
}

const std::string& SearchErrorText()
{
    static const std::string text = Utf8ToSjis("検索語が不正です");
    return text;
}

const std::string& SearchErrorTitle()
{
    static const std::string text = Utf8ToSjis("検索エラー");
    return text;
}

}  // namespace kazoemi
