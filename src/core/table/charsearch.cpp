// SPDX-License-Identifier: MIT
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

// The one code point `utf8` is, or nothing when it is more or less than one well-formed character.
std::optional<char32_t> SingleCodePoint(std::string_view utf8)
{
    if (utf8.empty()) {
        return std::nullopt;
    }
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned lead = byte(0);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        c = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        c = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        c = lead & 0x07u;
        least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (utf8.size() != length) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0u) != 0x80u) {
            return std::nullopt;
        }
        c = (c << 6) | (byte(k) & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    return c;
}

}  // namespace

std::optional<SearchTarget> SearchTargetOf(SearchMethod method, std::string_view utf8Word)
{
    if (const std::optional<std::string> exact = Utf8ToSjisExact(utf8Word)) {
        return ParseSearchWord(method, *exact);
    }
    if (method == smCharacter) {
        if (const std::optional<char32_t> c = SingleCodePoint(utf8Word)) {
            SearchTarget target;
            target.method = smCharacter;
            target.codePoint = *c;
            return target;
        }
    }
    // Converted with "?" in place of what CP932 lacks it would find the row of the question
    // mark, so the conversion only decides whether the word is well formed.
    std::optional<SearchTarget> target = ParseSearchWord(method, Utf8ToSjis(utf8Word));
    if (target) {
        target->matchesNothing = true;
    }
    return target;
}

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
    const std::size_t rows = std::min(static_cast<std::size_t>(std::max<std::int64_t>(list.Count, 0)),
                                      list.SortedOrder.size());
    if (target.matchesNothing) {
        return 0;
    }
    for (std::size_t k = 0; k < rows; ++k) {
        const CharEntry* e = list.SortedOrder[k];
        if (e == nullptr) {
            continue;  // a list built but not yet sorted has no display order to search
        }
        bool match = false;
        if (e->codePoint != 0 || target.codePoint != 0) {
            // A character CP932 cannot hold has no code: only its own code point names it.
            match = target.method == smCharacter && e->codePoint == target.codePoint;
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
