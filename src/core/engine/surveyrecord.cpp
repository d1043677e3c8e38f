// SPDX-License-Identifier: MIT
#include "engine/surveyrecord.h"

#include <algorithm>
#include <array>

#include "engine/celltable.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Carries a run's results between a SurveyRecord and the live tables, merges records, and
// cross-checks their sums. RecordCounts and RecordNgrams fill a record from the catalogue and the
// n-gram table, and LoadCounts and LoadNgrams put it back. Both MergeRecords forms copy one
// record, append the others through appendRecord and finish with checkTotals, so their inputs are
// left as they were. Merging walks sorted lists in step, so the totals must stay in ascending key
// order. Sums go through AddCount or AddTallies, and a failed one ends in a MergeError or an empty
// optional.
bool sameTime(const std::tm& a, const std::tm& b)
{
    // The weekday, day of the year and daylight-saving flag are left out, so headings that differ
    // only in those are equal.
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

MergeError tooLargeError()
{
    return MergeError(Utf8ToSjis("合わせた数が大きすぎます（64 ビットの範囲を超えます）"));
}

// The totals of both lists, each in ascending key, summed where a key is in both: the characters
// by code, the n-grams by their key.
template <typename Total, typename Key>
std::vector<Total> mergedTotals(const std::vector<Total>& a, const std::vector<Total>& b, Key Total::*key)
{
    // For example, a = {0x41: 3, 0x43: 1} and b = {0x41: 2, 0x42: 5} give {0x41: 5, 0x42: 5, 0x43:
    // 1}. A list out of order would leave the same key in the result twice instead of summing it.
    std::vector<Total> out;
    // The longer list is the least the result can hold; keys found only in the shorter one may
    // make it grow further.
    out.reserve(std::max(a.size(), b.size()));
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        // The end checks come first so that neither iterator is dereferenced past its list. Once
        // one list is used up, the rest of the other is copied unchanged.
        if (j == b.end() || (i != a.end() && (*i).*key < (*j).*key)) {
            out.push_back(*i++);
        } else if (i == a.end() || (*j).*key < (*i).*key) {
            out.push_back(*j++);
        } else {
            // The sum is made in a copy, which brings the key along and leaves the input list
            // untouched.
            Total sum = *i;
            if (!AddCount(sum.count, j->count) || !AddCount(sum.docs, j->docs)) {
                throw tooLargeError();
            }
            out.push_back(sum);
            ++i;
            ++j;
        }
    }
    return out;
}

// Adds the files of `next` after those of `into`, and its totals to `into`'s.
void appendRecord(SurveyRecord& into, const SurveyRecord& next)
{
    // Equal modes pass straight through, Shift_JIS with Shift_JIS included. Once a merge has
    // become Auto it stays Auto whatever other non-Shift_JIS record follows, so the grouping of
    // merges does not matter.
    if (next.mode != into.mode) {
        if (next.mode == InputEncoding::Sjis || into.mode == InputEncoding::Sjis) {
            throw MergeError(Utf8ToSjis("Shift_JIS で読んだ調査とほかの文字コードで読んだ調査は合わせられません"));
        }
        into.mode = InputEncoding::Auto;
    }
    // `next` must be another object than `into`, since a vector cannot insert a range of itself. A
    // throw further down leaves `into` half merged, which is harmless only because the callers
    // pass a local copy.
    into.files.insert(into.files.end(), next.files.begin(), next.files.end());
    into.chars = mergedTotals(into.chars, next.chars, &CharTotal::code);
    into.outside = mergedTotals(into.outside, next.outside, &CharTotal::code);
    if (next.ngramLength != into.ngramLength) {
        // The merge would hold n-grams of only some of its files.
        throw MergeError(Utf8ToSjis("数えた n-gram の長さが違う調査は合わせられません"));
    }
    into.ngrams = mergedTotals(into.ngrams, next.ngrams, &NgramRecordTotal::key);
}

// Playing the merge back adds up its files' sizes and tallies, and the table adds up every
// count: both must stay in range.
void checkTotals(const SurveyRecord& merged)
{
    // One running sum spans both lists: every single total may fit in 64 bits while the characters
    // inside and outside CP932 together do not.
    std::int64_t all = 0;
    for (const std::vector<CharTotal>* totals : {&merged.chars, &merged.outside}) {
        for (const CharTotal& total : *totals) {
            if (!AddCount(all, total.count)) {
                throw tooLargeError();
            }
        }
    }
    if (!SumFiles(merged)) {
        throw tooLargeError();
    }
}

}  // namespace

std::optional<RecordTotals> SumFiles(const SurveyRecord& record)
{
    RecordTotals totals;
    for (const FileRecord& file : record.files) {
        // Files with any other outcome add nothing, not even their size: processed files of 100
        // and 50 bytes with a failed one between them give processed 2 and size 150.
        if (file.result.outcome != FileOutcome::Processed) {
            continue;
        }
        ++totals.processed;
        if (!AddCount(totals.size, file.result.size) || !AddCount(totals.outside, file.result.outsideCp932) ||
            !AddTallies(file.half, file.full, totals.half, totals.full)) {
            return std::nullopt;
        }
    }
    return totals;
}

std::optional<CountedTallies> TalliesOfCounts(const SurveyRecord& record)
{
    // The same fields the counter sums a file's characters into.
    const detail::TallyFields& fields = detail::tallyFields();
    // Counts are gathered by field number first and given their names at the end. The extra slot
    // at kNoField gives a code without a category a valid place to land, and it is not copied out.
    std::array<std::int64_t, detail::kNoField + 1> ascii{};
    std::array<std::int64_t, detail::kNoField + 1> full{};
    CountedTallies out;
    for (const CharTotal& total : record.chars) {
        const std::uint32_t code = total.code;
        const int index = CharCatalogue::IndexOf(code);
        std::int64_t* into = nullptr;
        std::int64_t* alsoInto = nullptr;
        // Skipped before anything else, because the index is used as an array position for the
        // full-width codes below.
        if (index < 0) {
            continue;
        }
        if (code == 0x09) {
            into = &out.half.tab;
        } else if (code >= 0x20 && code <= 0x7E) {
            into = &ascii[fields.ascii[code]];
        } else if (code >= 0xA1 && code <= 0xDF) {
            // The range stops at 0xDF, which is 223, so it does not run into the pseudo codes that
            // start at 224.
            into = &out.half.kana;
        } else if (code >= 224 && code <= 249) {
            // A voiced pair counts in the kana as well.
            into = &out.half.kana;
            // For example, the kana 0xB6 followed by the mark 0xDE has the pseudo code 225; a
            // count of 4 for it adds 4 to the kana and 4 to the voiced pairs.
            alsoInto = &out.half.voiced;
        } else if (code > 0xFF) {
            // Double-byte codes look up their field by catalogue index, whereas ASCII is looked up
            // by the code itself.
            into = &full[fields.full[static_cast<std::size_t>(index)]];
        }
        // Codes that matched no branch leave both pointers null and are passed over.
        if ((into != nullptr && !AddCount(*into, total.count)) ||
            (alsoInto != nullptr && !AddCount(*alsoInto, total.count))) {
            return std::nullopt;
        }
    }
    out.half.symbol = ascii[detail::hfSymbol];
    out.half.space = ascii[detail::hfSpace];
    out.half.digit = ascii[detail::hfDigit];
    out.half.upper = ascii[detail::hfUpper];
    out.half.lower = ascii[detail::hfLower];
    out.full.space = full[detail::ffSpace];
    out.full.symbol = full[detail::ffSymbol];
    out.full.digit = full[detail::ffDigit];
    out.full.upper = full[detail::ffUpper];
    out.full.lower = full[detail::ffLower];
    out.full.hiragana = full[detail::ffHiragana];
    out.full.katakana = full[detail::ffKatakana];
    out.full.greek = full[detail::ffGreek];
    out.full.cyrillic = full[detail::ffCyrillic];
    out.full.special = full[detail::ffSpecial];
    out.full.kanji1 = full[detail::ffKanji1];
    out.full.kanji2 = full[detail::ffKanji2];
    out.full.gaiji = full[detail::ffGaiji];
    return out;
}

bool SurveyRecord::operator==(const SurveyRecord& other) const
{
    // Written out by hand because std::tm has no comparison of its own, so the operator cannot be
    // defaulted. A new field of the record has to be added here too.
    return mode == other.mode && sameTime(heading, other.heading) && files == other.files &&
           chars == other.chars && outside == other.outside && ngramLength == other.ngramLength &&
           ngrams == other.ngrams;
}

void RecordNgrams(const NgramTable& table, SurveyRecord& record)
{
    record.ngramLength = table.length();
    record.ngrams.clear();
    // The sorted walk matters: mergedTotals relies on the record's n-grams being in ascending key.
    for (const auto& [key, total] : table.sorted()) {
        record.ngrams.push_back({key, total.count, total.docs});
    }
}

void LoadNgrams(const SurveyRecord& record, NgramTable& table)
{
    table.Reset(record.ngramLength);
    for (const NgramRecordTotal& total : record.ngrams) {
        table.AddTotal(total.key, {total.count, total.docs});
    }
}

void RecordCounts(const CharCatalogue& catalogue, SurveyRecord& record)
{
    record.chars.clear();
    record.outside.clear();
    for (const CharEntry& entry : catalogue.entries()) {
        // Entries never counted are left out; LoadCounts gets them back as zeros through its
        // reset.
        if (entry.count > 0) {
            record.chars.push_back({entry.code, entry.count, entry.docs});
        }
    }
    for (const CharEntry* entry : catalogue.OutsideEntries()) {
        if (entry->count > 0) {
            record.outside.push_back({entry->codePoint, entry->count, entry->docs});
        }
    }
}

void LoadCounts(const SurveyRecord& record, CharCatalogue& catalogue)
{
    // Counts are assigned below, not added, and only for the codes in the record, so the reset is
    // what clears all others.
    catalogue.ResetCatalogue();
    for (const CharTotal& total : record.chars) {
        CharEntry* entry = catalogue.EntryOf(total.code);
        if (entry == nullptr) {
            // The catalogue then keeps the codes loaded before this one, so a caller that catches
            // this has a partly filled catalogue.
            throw std::invalid_argument("no catalogue entry for code " + std::to_string(total.code));
        }
        entry->count = total.count;
        entry->docs = total.docs;
    }
    for (const CharTotal& total : record.outside) {
        CharEntry& entry = catalogue.OutsideEntry(static_cast<char32_t>(total.code));
        entry.count = total.count;
        entry.docs = total.docs;
    }
}

SurveyRecord MergeRecords(const SurveyRecord& first, const SurveyRecord& second, const std::tm& heading)
{
    SurveyRecord merged = first;
    // The headings of the merged records are dropped in favour of the one given.
    merged.heading = heading;
    appendRecord(merged, second);
    checkTotals(merged);
    return merged;
}

SurveyRecord MergeRecords(const std::vector<SurveyRecord>& records, const std::tm& heading)
{
    SurveyRecord merged;
    if (!records.empty()) {
        // Starting from the first record rather than an empty one is necessary: an empty record is
        // in Shift_JIS mode with n-gram length 0, and would refuse to merge with a record that
        // differs in either.
        merged = records.front();
    }
    merged.heading = heading;
    for (std::size_t i = 1; i < records.size(); ++i) {
        appendRecord(merged, records[i]);
    }
    // Checked once after the last append, and for a single record as well; an overflow of one
    // key's total has already thrown in mergedTotals.
    checkTotals(merged);
    return merged;
}

}  // namespace kazoemi
