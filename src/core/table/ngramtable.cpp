// SPDX-License-Identifier: MIT
#include "table/ngramtable.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/charwalker.h"
#include "engine/entrychars.h"
#include "util/outputfile.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// The entry a member stands for: the catalogue's, or one made for a character CP932 cannot hold
// (which the filter takes as one of the other characters).
CharEntry memberEntry(std::uint32_t member, const CharCatalogue& catalogue)
{
    // A member at or above kNgramOutsideBase is a Unicode code point with that base added, so
    // subtracting it gives the code point back. The entry is built here because the catalogue has
    // none to return, and its nonzero codePoint is what NgramSjis tests to tell such characters
    // apart.
    if (member >= kNgramOutsideBase) {
        CharEntry e;
        e.codePoint = member - kNgramOutsideBase;
        e.classes = ccFull;
        return e;
    }
    // A code without a catalogue entry yields a default CharEntry, so callers never handle a null
    // pointer.
    const CharEntry* e = catalogue.EntryOf(member);
    return e != nullptr ? *e : CharEntry{};
}

// Unpacks a key from its low bits upwards. The last member sits lowest, so the loop fills the
// vector from the back: for length 3 it writes index 2, then 1, then 0. The first member is
// therefore the most significant, which makes key order the same as member-by-member code order.
// `length` must be the length the key was packed with, since the key does not record it.
std::vector<std::uint32_t> membersOf(NgramKey key, int length)
{
    std::vector<std::uint32_t> members(static_cast<std::size_t>(length));
    for (int i = length - 1; i >= 0; --i) {
        members[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(key & ((1u << kNgramMemberBits) - 1));
        key >>= kNgramMemberBits;
    }
    return members;
}

std::string hexBytes(std::string_view bytes)
{
    // The bytes 0x82 0x40 become "<8240>". The casts matter because a plain char may be signed,
    // and a byte from 0x80 up would then give a negative index.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex = "<";
    for (const char byte : bytes) {
        hex += kDigits[static_cast<unsigned char>(byte) >> 4];
        hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    return hex + '>';
}

double share(std::int64_t count, std::int64_t total)
{
    // An empty survey gives 0 rather than 0/0, a NaN that JSON has no number for.
    return total == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(total);
}

// The places an n-gram takes in a fixed-width line: its CP932 bytes (a half-width character one,
// a full-width one two), a character CP932 cannot hold two.
std::size_t ngramPlaces(NgramKey key, int length, const CharCatalogue& catalogue)
{
    std::size_t places = 0;
    for (const std::uint32_t m : membersOf(key, length)) {
        if (m >= kNgramOutsideBase) {
            places += 2;
        } else {
            const CharEntry e = memberEntry(m, catalogue);
            // The two spaces are measured by code, not by label, to match the one and two bytes
            // NgramSjis writes for them. A space, a kanji and a character outside CP932 together
            // take 1 + 2 + 2 = 5 places.
            places += e.code == 0x20 ? 1 : e.code == 0x8140 ? 2 : e.labelLength;
        }
    }
    return places;
}

}  // namespace

NgramRows BuildNgramRows(const NgramTable& ngrams, const CharCatalogue& catalogue, const DisplayFilter& filter,
                         const SortSettings& settings, const KanjiLevels* levels)
{
    NgramRows table;
    table.length = ngrams.length();
    table.ranked = settings.SortKey == 0;
    for (const auto& [key, total] : ngrams.sorted()) {
        // Added before the filter is applied, so hiding rows does not change the shares of those
        // that remain.
        table.total += total.count;
        bool shown = true;
        for (const std::uint32_t m : membersOf(key, table.length)) {
            // One hidden member is enough to drop the whole n-gram.
            shown = shown && FilterShows(memberEntry(m, catalogue), filter, levels);
        }
        if (shown) {
            table.rows.push_back({key, total.count, total.docs, 0});
        }
    }
    // Sorted by key already: by code. By count, ties stay in code order.
    if (settings.SortKey == 0) {
        const bool ascending = settings.SortJyun == 1;
        std::stable_sort(table.rows.begin(), table.rows.end(), [ascending](const NgramRow& a, const NgramRow& b) {
            return ascending ? a.count < b.count : a.count > b.count;
        });
        // Equal counts share a rank. For counts 9, 7, 7, 5, Doujyun 1 takes the row position and
        // gives 1, 2, 2, 4; otherwise the rank goes up by one per distinct count and gives 1, 2,
        // 2, 3. Ranks follow the display order, so in ascending order rank 1 is the smallest
        // count. The starting -1 makes the first row open a new rank.
        std::int64_t rank = 0;
        std::int64_t previous = -1;
        for (std::size_t k = 0; k < table.rows.size(); ++k) {
            NgramRow& row = table.rows[k];
            if (row.count != previous) {
                rank = settings.Doujyun == 1 ? static_cast<std::int64_t>(k) + 1 : rank + 1;
                previous = row.count;
            }
            row.rank = rank;
        }
    } else if (settings.SortJyun == 0) {
        // The rows arrive in ascending key order, so descending code order needs only a reversal.
        // Ranks stay 0 here.
        std::reverse(table.rows.begin(), table.rows.end());
    }
    return table;
}

const std::array<TableColumn, kNgramColumns>& NgramColumns()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The positions matter: the items array and the cell switch in NgramExportText address these
    // columns by index.
    static const std::array<TableColumn, kNgramColumns> columns{{
        {"rank", Utf8ToSjis("順位"), 7, ColumnKind::Integer, "", ""},
        {"ngram", Utf8ToSjis("文字列"), 10, ColumnKind::Character, "", ""},
        {"count", Utf8ToSjis("使用回数"), 10, ColumnKind::Integer, "", ""},
        {"freq", Utf8ToSjis("頻度(%)"), 9, ColumnKind::Share, "", ""},
        {"docs", Utf8ToSjis("文書数"), 8, ColumnKind::Integer, "", ""},
    }};
    return columns;
}

std::string NgramUtf8(NgramKey key, int length, const CharCatalogue& catalogue)
{
    std::string text;
    for (const std::uint32_t m : membersOf(key, length)) {
        const CharEntry e = memberEntry(m, catalogue);
        std::string utf8 = EntryUtf8(e);
        // Text that has no UTF-8 form is shown as its label bytes in hexadecimal, so the member
        // stays visible instead of vanishing from the n-gram.
        text += utf8.empty() ? hexBytes(e.label()) : utf8;
    }
    return text;
}

std::string NgramSjis(NgramKey key, int length, const CharCatalogue& catalogue)
{
    std::string text;
    for (const std::uint32_t m : membersOf(key, length)) {
        const CharEntry e = memberEntry(m, catalogue);
        // Tested first, because an entry made for a character outside CP932 has no code set and
        // could only be told by its code point.
        if (e.codePoint != 0) {
            text += '<' + CodePointText(e.codePoint) + '>';
        } else if (e.code == 0x20) {
            text += ' ';
        } else if (e.code == 0x8140) {
            text += "\x81\x40";
        } else {
            text += e.label();
        }
    }
    return text;
}

std::string NgramExportText(const ExportOptions& options, const NgramRows& table, const CharCatalogue& catalogue)
{
    const ExportFormat format = options.format;
    // Both bounds are zero-based and inclusive, so an empty table gives last = -1 and no rows. The
    // option rows count from 1 and may come in either order: rows 5 and 2 of a 10-row table give
    // first = 1 and last = 4, four rows. A range wholly past the end leaves last below first,
    // which the loop skips and the summary reports as 0.
    std::int64_t first = 0;
    std::int64_t last = table.size() - 1;
    if (!options.allRows) {
        first = std::max(1, std::min(options.firstRow, options.lastRow)) - 1;
        last = std::min<std::int64_t>(table.size(), std::max(options.firstRow, options.lastRow)) - 1;
    }
    const auto& columns = NgramColumns();
    if (format == efJson) {
        // The ordered type keeps keys in insertion order; the plain json type would sort them by
        // name.
        nlohmann::ordered_json json;
        json["summary"] = {{"files", options.summary.inputFiles},
                           {"processed", options.summary.processedFiles},
                           {"ngrams", table.total},
                           {"length", table.length},
                           {"rows", std::max<std::int64_t>(0, last - first + 1)}};
        json["rows"] = nlohmann::ordered_json::array();
        for (std::int64_t k = first; k <= last; ++k) {
            const NgramRow& row = table.rows[static_cast<std::size_t>(k)];
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            if (table.ranked) {
                object["rank"] = row.rank;
            }
            object["ngram"] = NgramUtf8(row.key, table.length, catalogue);
            object["count"] = row.count;
            object["freq"] = share(row.count, table.total);
            object["docs"] = row.docs;
            json["rows"].push_back(std::move(object));
        }
        // With the replace handler, invalid UTF-8 becomes U+FFFD instead of making dump throw.
        return json.dump(1, '\t', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    }
    // The text layouts through the writer the other tables use: the n-gram as the character
    // column, the rank only while the table has ranks.
    TextLayout layout;
    layout.format = format;
    layout.encoding = options.encoding;
    layout.header = options.header;
    const std::array<bool, kNgramColumns> items{table.ranked, true, true, true, true};
    // The first callback gives a cell's CP932 text by column index. The second gives the n-gram in
    // UTF-8 together with its width, which cannot be taken from the UTF-8 length: a common kanji
    // is three bytes there but takes two places.
    return LayoutText(
        layout, columns, items, first, last,
        [&](std::int64_t k, std::size_t column) {
            const NgramRow& row = table.rows[static_cast<std::size_t>(k)];
            switch (column) {
            case 0:
                return std::to_string(row.rank);
            case 1:
                return NgramSjis(row.key, table.length, catalogue);
            case 2:
                return std::to_string(row.count);
            case 3:
                return FrequencyText(row.count, table.total);
            default:
                return std::to_string(row.docs);
            }
        },
        [&](std::int64_t k) {
            const NgramRow& row = table.rows[static_cast<std::size_t>(k)];
            return std::optional<LayoutCell>(LayoutCell{NgramUtf8(row.key, table.length, catalogue),
                                                        ngramPlaces(row.key, table.length, catalogue)});
        });
}

void ExportNgrams(const std::string& path, const ExportOptions& options, const NgramRows& table,
                  const CharCatalogue& catalogue)
{
    // The whole text is built before ReplaceFile is called, so an exception while building it
    // leaves the file untouched.
    ReplaceFile(path, NgramExportText(options, table, catalogue));
}

std::optional<NgramKey> NgramKeyOfWord(std::string_view utf8Word, int length)
{
    CharDecoder decoder(InputEncoding::Utf8);
    // One slot per input byte is enough for the characters, with kSlack added as the decoder's own
    // margin.
    std::vector<PackedChar> chars(utf8Word.size() + CharDecoder::kSlack);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8Word.data());
    PackedChar* end = decoder.Feed(p, p + utf8Word.size(), chars.data());
    // End can add a character that Feed was still holding, so the loop must run to the end it
    // returns.
    end = decoder.End(end);
    std::vector<std::uint32_t> members;
    for (const PackedChar* c = chars.data(); c < end; ++c) {
        const std::uint32_t m = NgramMember(*c);
        // Member 0 marks a character that cannot be part of an n-gram, and one such character
        // rejects the whole word.
        if (m == 0) {
            return std::nullopt;
        }
        members.push_back(m);
    }
    // Length is compared after decoding, in members rather than bytes or code points.
    if (static_cast<int>(members.size()) != length) {
        return std::nullopt;
    }
    return NgramKeyOf(members);
}

std::int64_t FindNgramRow(const NgramRows& table, NgramKey key)
{
    // A linear scan, because the rows may be in count order rather than key order. The result
    // counts from 1 to leave 0 free for a key that was not counted or that the filter hid.
    for (std::size_t k = 0; k < table.rows.size(); ++k) {
        if (table.rows[k].key == key) {
            return static_cast<std::int64_t>(k) + 1;
        }
    }
    return 0;
}

}  // namespace kazoemi
