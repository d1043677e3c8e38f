// SPDX-License-Identifier: MIT
#pragma once
// Where characters stand: every occurrence of the characters asked for, with its file, line,
// column and the text around it (a concordance, key word in context), read again from the files
// by the survey's own decoding (see CharWalker), so the occurrences of a character are exactly as
// many as the table counts.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/charwalker.h"
#include "engine/inputencoding.h"
#include "engine/surveyrecord.h"
#include "table/kanjilevels.h"

namespace kazoemi {

// Which characters are looked for, each with a tag (1..255; 0: not looked for) that says why: the
// concordance tags everything 1, the check by its rules.
class CharMatcher {
public:
    // The characters of `utf8` (as typed on a command line): each character, and a half-width
    // kana with its mark as the voiced pair the table counts. A character CP932 holds at more than
    // one code (see SameCharacterLabels) is looked for at every one of them. Nothing for text that
    // is not UTF-8 or holds no character.
    static std::optional<CharMatcher> FromText(std::string_view utf8);

    // The characters of a class, or of a comma list of classes: the display classes of the table
    // (tab, space, ascii, kana, zspace, kanji1, kanji2, other; with KANJIDIC in `levels`, its
    // lists kyoiku, joyo, jinmei, hyogai, which narrow the kanji of the others as in the table, or
    // stand for themselves when named alone), izon (機種依存文字: NEC row 13, the IBM extensions
    // in both places, the user-defined area), outside (characters CP932 cannot hold) and invalid
    // (broken sequences). Nothing for an unknown name, or for a KANJIDIC list without `levels`.
    static std::optional<CharMatcher> FromClass(std::string_view names, const KanjiLevels* levels);

    // The names FromClass takes, in order, for help texts and completions.
    static const std::vector<std::string>& ClassNames();

    CharMatcher();

    void SetCode(std::uint32_t code, std::uint8_t tag) { m_codes[code] = tag; }
    void SetOutside(char32_t codePoint, std::uint8_t tag) { m_outside[codePoint] = tag; }
    // The tag of every character CP932 cannot hold that has none of its own.
    void SetOutsideRule(std::function<std::uint8_t(char32_t)> rule)
    {
        m_outsideRule = std::move(rule);
    }
    void SetInvalid(std::uint8_t tag) { m_invalid = tag; }

    std::uint8_t Match(const WalkedChar& c) const
    {
        switch (c.kind) {
        case WalkedChar::Code:
            return c.value < m_codes.size() ? m_codes[c.value] : std::uint8_t{0};
        case WalkedChar::Outside:
            return matchOutside(c.value);
        case WalkedChar::Invalid:
            return m_invalid;
        }
        return 0;
    }

    // The tags of the CP932 codes, by code (0x10000 of them), for the concordance's fast loop.
    const std::uint8_t* codeTags() const { return m_codes.data(); }
    // Whether characters CP932 cannot hold, or broken sequences, may match.
    bool mayMatchOutside() const { return m_outsideRule || !m_outside.empty(); }
    bool matchesInvalid() const { return m_invalid != 0; }

private:
    std::uint8_t matchOutside(char32_t codePoint) const;

    std::vector<std::uint8_t> m_codes;  // by catalogue code
    std::unordered_map<char32_t, std::uint8_t> m_outside;
    std::function<std::uint8_t(char32_t)> m_outsideRule;
    std::uint8_t m_invalid = 0;
};

// One occurrence. The texts are UTF-8, since the characters around it may be ones CP932 cannot
// hold: a line feed shows as "↵", a carriage return is left out, a broken sequence shows as U+FFFD.
struct Occurrence {
    std::string path;         // as given
    std::int64_t line = 0;    // as the progress log counts lines, from 1
    std::int64_t column = 0;  // in characters, from 1
    WalkedChar ch;
    std::uint8_t tag = 0;
    std::string text;   // the character itself
    std::string left;   // up to `context` characters before it on the way from the file's start
    std::string right;  // up to `context` characters after it, to the file's end

    bool operator==(const Occurrence&) const = default;
};

// The character as a person reads it (UTF-8): a CP932 code as CP932 decodes it (U+FFFD for a
// code CP932 leaves unassigned), a voiced pair as its kana and mark, a control code as its
// control picture (␀...), with the exceptions of Occurrence above for context. `forContext`:
// a line feed is "↵" and a carriage return nothing; otherwise each shows as its picture.
std::string WalkedCharUtf8(const WalkedChar& c, bool forContext = false);

struct ConcordanceOptions {
    InputEncoding mode = InputEncoding::Sjis;  // how the survey read the files
    int context = 20;                          // characters each side
    int jobs = 1;                              // files read at the same time
    std::int64_t max = -1;                     // stop after so many occurrences; -1: all
};

// A file the concordance could not read through: its outcome, with the opener's reason when it
// did not open, or Processed with the text of a read that failed (CP932).
struct ConcordanceProblem {
    std::string path;
    FileOutcome outcome = FileOutcome::OpenFailed;
    std::string error;
};

// Finds the occurrences of `matcher` in `paths`, in path order and file order, handing each to
// `found` on the calling thread; the files are read by `options.jobs` threads, at most a few
// files ahead of the one whose occurrences are being handed on, so memory stays bounded by the
// occurrences of those files. A file that cannot be opened, is empty, is no text or fails to read
// goes to `problem` (in path order too) and the run goes on. `cancel`, when it becomes true, ends
// the run after the file being handed on. Returns the number of occurrences handed on.
std::int64_t RunConcordance(const std::vector<std::string>& paths, const CharMatcher& matcher,
                            const ConcordanceOptions& options,
                            const std::function<void(Occurrence&&)>& found,
                            const std::function<void(const ConcordanceProblem&)>& problem,
                            const std::atomic<bool>* cancel = nullptr,
                            FileOpener& opener = DefaultFileOpener());

// The files of a saved survey that may hold what `matcher` looks for, in the survey's order: the
// processed files whose own category counters (HalfWidthTally, FullWidthTally, the characters
// outside CP932) are not all zero for the categories of the characters looked for. A file that
// holds none of them is not read again. Characters the counters do not count (a code CP932 leaves
// unassigned) make every processed file one that may.
std::vector<std::string> FilesThatMayHold(const SurveyRecord& record, const CharMatcher& matcher);

// The occurrences in one file's bytes, as RunConcordance finds them (for tests and the window),
// read `chunkSize` bytes at a time.
std::vector<Occurrence> FindInBytes(std::string_view bytes, const CharMatcher& matcher,
                                    InputEncoding mode, int context,
                                    std::size_t chunkSize = std::size_t{256} << 10);

}  // namespace kazoemi
