// SPDX-License-Identifier: MIT
// The search word is whatever the user types or pastes. The input is
//
//   byte 0     the method: 0 to 2, or one of the values a settings file can leave (-1, 3, extremes)
//   byte 1     how the small table below is ordered, and its row count (which may disagree with
//              the rows it holds, as a list between its build and its sort can)
//   the rest   the word (CP932 bytes)
//
// ParseSearchWord must accept exactly the words a plain reading of the rules accepts and give the
// same target, and FindSearchRow must give the first matching row of the table, or 0. Read as
// UTF-8, SearchTargetOf must agree with ParseSearchWord wherever CP932 holds the word.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "fuzzcheck.h"
#include "table/charsearch.h"
#include "table/displaylist.h"
#include "util/sjistext.h"

namespace {

using namespace kazoemi;

SearchMethod methodOf(std::uint8_t b)
{
    constexpr SearchMethod methods[] = {smCharacter, smSjisCode, smJisCode, -1, 3, INT_MIN, INT_MAX};
    return methods[b % (sizeof methods / sizeof methods[0])];
}

bool sameIgnoringAsciiCase(const std::string& word, const std::string& name)
{
    if (word.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
        if (c != name[i]) {
            return false;
        }
    }
    return true;
}

// The rules read plainly: a character word of 1 to 3 bytes, with the three names and the two
// spaces mapped to labels; a code word of hexadecimal digits only, at most eight of them after
// the leading zeros, whose value's low 16 bits are the code.
std::optional<SearchTarget> referenceParse(SearchMethod method, const std::string& word)
{
    if (word.empty()) {
        return std::nullopt;
    }
    SearchTarget t;
    if (method == smCharacter) {
        if (word.size() > 3) {
            return std::nullopt;
        }
        t.method = smCharacter;
        if (sameIgnoringAsciiCase(word, "TAB")) {
            t.label = "TAB";
        } else if (sameIgnoringAsciiCase(word, "SPC") || word == " ") {
            t.label = "SPC";
        } else if (sameIgnoringAsciiCase(word, "WSP") || word == "\x81\x40") {
            t.label = "WSP";
        } else {
            t.label = word;
        }
        return t;
    }
    if (word.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
        return std::nullopt;
    }
    const std::size_t firstSignificant = word.find_first_not_of('0');
    const std::string digits = firstSignificant == std::string::npos ? "0" : word.substr(firstSignificant);
    if (digits.size() > 8) {
        return std::nullopt;
    }
    const unsigned long value = std::stoul(digits, nullptr, 16);
    t.method = method == smSjisCode ? smSjisCode : smJisCode;
    t.code = static_cast<std::uint16_t>(value % 0x10000);
    return t;
}

bool matches(const CharEntry& e, const SearchTarget& t)
{
    if (t.method == smCharacter) {
        return e.label() == t.label;
    }
    return (t.method == smSjisCode ? e.code : e.jis) == t.code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto catalogue = std::make_unique<CharCatalogue>();
    // Entries the names, the spaces and the codes can find: tab, space, A, a, ｶﾞ, the ideographic
    // space, の (82CC, JIS 244E), 亜 (889F) and a user-defined character.
    static const std::vector<const CharEntry*> pool = [] {
        std::vector<const CharEntry*> entries;
        for (const unsigned code : {0x09u, 0x20u, 0x41u, 0x61u, 225u, 0x8140u, 0x82CCu, 0x889Fu, 0xF040u}) {
            entries.push_back(catalogue->EntryOf(code));
        }
        return entries;
    }();

    if (size < 2) {
        return 0;
    }
    const SearchMethod method = methodOf(data[0]);
    const std::uint8_t shape = data[1];
    const std::string word(reinterpret_cast<const char*>(data + 2), size - 2);

    // The same bytes as a word typed in UTF-8 (the window, the command line, Python): a word CP932
    // holds means what its CP932 bytes mean; any other word is one character sought by its code
    // point, a word that finds nothing, or rejected.
    const std::optional<SearchTarget> typed = SearchTargetOf(method, word);
    if (const std::optional<std::string> exact = Utf8ToSjisExact(word)) {
        const std::optional<SearchTarget> parsed = ParseSearchWord(method, *exact);
        FUZZ_CHECK(typed.has_value() == parsed.has_value());
        FUZZ_CHECK(!typed || (typed->codePoint == 0 && !typed->matchesNothing && typed->label == parsed->label &&
                              typed->code == parsed->code));
    } else if (typed) {
        FUZZ_CHECK(typed->matchesNothing != (typed->codePoint != 0));
        FUZZ_CHECK(typed->codePoint == 0 || (typed->method == smCharacter && typed->label.empty()));
        DisplayList outside;
        outside.SortedOrder = {pool[0], &catalogue->OutsideEntry(typed->codePoint == 0 ? U'\U0001F600' : typed->codePoint)};
        outside.Count = 2;
        FUZZ_CHECK(FindSearchRow(outside, *typed) == (typed->codePoint != 0 ? 2 : 0));
    }

    const std::optional<SearchTarget> target = ParseSearchWord(method, word);
    const std::optional<SearchTarget> expected = referenceParse(method, word);
    FUZZ_CHECK(target.has_value() == expected.has_value());
    if (!target) {
        return 0;
    }
    FUZZ_CHECK(target->method == expected->method);
    if (target->method == smCharacter) {
        FUZZ_CHECK(target->label == expected->label);
        FUZZ_CHECK(!target->label.empty() && target->label.size() <= 3);
    } else {
        FUZZ_CHECK(target->code == expected->code);
    }

    // A rotation of the pool, with a gap (an entry not yet sorted) when the shape asks for one,
    // and a row count from -2 to well past the rows held.
    DisplayList list;
    const std::size_t rotate = shape % pool.size();
    for (std::size_t i = 0; i < pool.size(); ++i) {
        list.SortedOrder.push_back(pool[(i + rotate) % pool.size()]);
    }
    if (shape & 0x80) {
        list.SortedOrder[shape % list.SortedOrder.size()] = nullptr;
    }
    list.Count = static_cast<std::int64_t>((shape >> 3) % 16) - 2;

    const std::int64_t row = FindSearchRow(list, *target);
    const std::int64_t rows = std::min<std::int64_t>(std::max<std::int64_t>(list.Count, 0),
                                                     static_cast<std::int64_t>(list.SortedOrder.size()));
    std::int64_t first = 0;
    for (std::int64_t k = 0; k < rows && first == 0; ++k) {
        const CharEntry* e = list.SortedOrder[static_cast<std::size_t>(k)];
        if (e != nullptr && matches(*e, *target)) {
            first = k + 1;
        }
    }
    FUZZ_CHECK(row == first);
    return 0;
}
