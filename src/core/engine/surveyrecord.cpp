/*
 * Turns the catalogue's counts into a record and back, and joins records of separate runs into
 * one. RecordCounts and LoadCounts are the two directions between catalogue and record, and both
 * MergeRecords overloads copy the first record, set the heading and hand each later one to
 * appendRecord. The merge walks sorted lists side by side, so chars and outside must be in
 * ascending code with no code twice.
 */
#include "engine/surveyrecord.h"

#include <algorithm>

#include "util/sjistext.h"

namespace kazoemi {
namespace {

// Compares the six fields a heading is made of and leaves out weekday, day of year and daylight
// saving, so a heading that carries only date and time still equals one filled from the clock.
bool sameTime(const std::tm& a, const std::tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// The totals of both lists, each in ascending code, summed where a code is in both.
std::vector<CharTotal> mergedTotals(const std::vector<CharTotal>& a, const std::vector<CharTotal>& b)
{
    std::vector<CharTotal> out;
    out.reserve(std::max(a.size(), b.size()));
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        // The end checks come before the codes are compared, so an exhausted list is not
        // dereferenced. With codes 65, 66 in a and 66, 67 in b, 65 is taken from a, 66 is summed
        // and 67 is taken from b.
        if (j == b.end() || (i != a.end() && i->code < j->code)) {
            out.push_back(*i++);
        } else if (i == a.end() || j->code < i->code) {
            out.push_back(*j++);
        } else {
            out.push_back({i->code, i->count + j->count, i->docs + j->docs});
            ++i;
            ++j;
        }
    }
    return out;
}

// Adds the files of `next` after those of `into`, and its totals to `into`'s.
void appendRecord(SurveyRecord& into, const SurveyRecord& next)
{
    // Checked before anything is appended, so a MergeError leaves `into` as it was.
    if (next.mode != into.mode) {
        if (next.mode == InputEncoding::Sjis || into.mode == InputEncoding::Sjis) {
            throw MergeError(Utf8ToSjis("Shift_JIS で読んだ調査とほかの文字コードで読んだ調査は合わせられません"));
        }
        // Auto then stays Auto with each further mode but Shift_JIS, which keeps the result
        // independent of how the merges are grouped.
        into.mode = InputEncoding::Auto;
    }
    into.files.insert(into.files.end(), next.files.begin(), next.files.end());
    into.chars = mergedTotals(into.chars, next.chars);
    into.outside = mergedTotals(into.outside, next.outside);
}

}  // namespace

bool SurveyRecord::operator==(const SurveyRecord& other) const
{
    return mode == other.mode && sameTime(heading, other.heading) && files == other.files &&
           chars == other.chars && outside == other.outside;
}

void RecordCounts(const CharCatalogue& catalogue, SurveyRecord& record)
{
    record.chars.clear();
    record.outside.clear();
    for (const CharEntry& entry : catalogue.entries()) {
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
    // The record lists only counted characters, so the rest must be zeroed first. A throw further
    // down leaves the catalogue partly loaded.
    catalogue.ResetCatalogue();
    for (const CharTotal& total : record.chars) {
        CharEntry* entry = catalogue.EntryOf(total.code);
        if (entry == nullptr) {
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
    merged.heading = heading;
    appendRecord(merged, second);
    return merged;
}

SurveyRecord MergeRecords(const std::vector<SurveyRecord>& records, const std::tm& heading)
{
    SurveyRecord merged;
    if (!records.empty()) {
        // Starting from the first record takes over its mode. Appending it to the default record
        // instead would throw for a mode other than Shift_JIS.
        merged = records.front();
    }
    merged.heading = heading;
    for (std::size_t i = 1; i < records.size(); ++i) {
        appendRecord(merged, records[i]);
    }
    return merged;
}

}  // namespace kazoemi
