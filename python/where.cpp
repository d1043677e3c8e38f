// SPDX-License-Identifier: MIT
// kazoemi._kazoemi.where and .check: the concordance and the check over a survey's files, as rows
// of plain values for the package to make DataFrames of (kazoemi/where.py).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/archivesource.h"
#include "engine/inputencoding.h"
#include "table/concordance.h"
#include "table/kanjilevels.h"
#include "table/textcheck.h"
#include "util/sjistext.h"

namespace py = pybind11;
using namespace kazoemi;

namespace {

using WhereRow =
    std::tuple<py::bytes, std::int64_t, std::int64_t, std::string, std::string, std::string>;
using CheckRow = std::tuple<py::bytes, std::int64_t, std::int64_t, std::string, std::string,
                            std::string, std::string>;

// Turns the caller's encoding name into the enum; a name InputEncodingNamed does not know becomes
// a ValueError in Python. Both bindings call this before find, so a bad name stops the call before
// any path is expanded.
InputEncoding modeNamed(const std::string& name)
{
    if (const std::optional<InputEncoding> mode = InputEncodingNamed(name)) {
        return *mode;
    }
    throw py::value_error("unknown encoding '" + name + "'");
}

// Runs without the GIL; the rows are made once it is held again. A file that cannot be read
// through raises OSError, as a survey's does.
std::vector<Occurrence> find(const std::vector<std::string>& paths, const CharMatcher& matcher,
                             const ConcordanceOptions& options)
{
    std::vector<Occurrence> found;
    // Kept as a plain string because the callbacks run without the GIL, where no Python exception
    // may be set.
    std::string failure;
    {
        // The inner braces bound the release: at their end archives is destroyed first, then the
        // GIL is taken back. Code within them may touch C++ values only.
        py::gil_scoped_release release;
        // An archive among the paths stands for its members, as in a survey.
        ArchiveOpener archives;
        RunConcordance(
            archives.Expand(paths), matcher, options, [&](Occurrence&& o) { found.push_back(std::move(o)); },
            [&](const ConcordanceProblem& p) {
                // The first failure wins and later ones are dropped. Problems with an outcome
                // other than Processed do not raise.
                if (p.outcome == FileOutcome::Processed && failure.empty()) {
                    failure = p.path + ": " + SjisToUtf8(p.error);
                }
            },
            nullptr, archives);
    }
    // One failure discards the whole result, including occurrences already found in other files.
    // The Python error must be set before error_already_set is constructed, as that picks up the
    // pending error.
    if (!failure.empty()) {
        PyErr_SetString(PyExc_OSError, failure.c_str());
        throw py::error_already_set();
    }
    return found;
}

}  // namespace

// Both functions take the same path: check the arguments, fill the options, let find scan, then
// build rows with the GIL held. No argument has a default, so the Python side must pass each one;
// None is accepted for chars and cls.
void BindWhere(py::module_& m)
{
    m.def(
        "where",
        [](const std::vector<std::string>& paths, const std::string& mode,
           const std::optional<std::string>& chars, const std::optional<std::string>& cls,
           int context, int jobs, const std::string& kanjidic) {
            // Declared outside the branch so that it lives as long as matcher, which is built from
            // a pointer to it.
            std::optional<KanjiLevels> levels;
            std::optional<CharMatcher> matcher;
            // cls takes precedence: when both are given, chars is ignored.
            if (cls) {
                levels = KanjiLevels::Load(kanjidic);
                // A failed load is not an error by itself; FromClass gets a null pointer and
                // decides whether the class can do without the levels.
                matcher = CharMatcher::FromClass(*cls, levels ? &*levels : nullptr);
                if (!matcher) {
                    throw py::value_error("unknown class '" + *cls +
                                          "' (or KANJIDIC cannot be read)");
                }
            } else {
                matcher = CharMatcher::FromText(chars.value_or(std::string()));
                if (!matcher) {
                    throw py::value_error("chars: no characters to look for");
                }
            }
            ConcordanceOptions options;
            options.mode = modeNamed(mode);
            options.context = context;
            options.jobs = jobs;
            std::vector<WhereRow> rows;
            // Paths go back as bytes since a file name need not be valid UTF-8, while pybind11
            // decodes the std::string fields as UTF-8 to make str.
            for (Occurrence& o : find(paths, *matcher, options)) {
                rows.emplace_back(py::bytes(o.path), o.line, o.column, o.text, o.left, o.right);
            }
            return rows;
        },
        py::arg("paths"), py::arg("mode"), py::arg("chars"), py::arg("cls"), py::arg("context"),
        py::arg("jobs"), py::arg("kanjidic"));
    m.def(
        "check",
        [](const std::vector<std::string>& paths, const std::string& mode, const std::string& rules,
           int jobs) {
            const std::optional<std::vector<CheckRule>> chosen = CheckRulesNamed(rules);
            if (!chosen) {
                throw py::value_error("unknown rules '" + rules + "'");
            }
            ConcordanceOptions options;
            options.mode = modeNamed(mode);
            // CheckRow has no place for the text on either side, so none is asked for.
            options.context = 0;
            options.jobs = jobs;
            std::vector<CheckRow> rows;
            for (Occurrence& o : find(paths, CheckMatcher(*chosen), options)) {
                // The tag can be read as a CheckRule only because the matcher came from
                // CheckMatcher.
                const auto rule = static_cast<CheckRule>(o.tag);
                // An empty last field means there is no replacement to suggest.
                rows.emplace_back(py::bytes(o.path), o.line, o.column, o.text,
                                  std::string(CheckRuleName(rule)),
                                  SjisToUtf8(CheckRuleLabel(rule)), CheckSuggestion(o.ch));
            }
            return rows;
        },
        py::arg("paths"), py::arg("mode"), py::arg("rules"), py::arg("jobs"));
}
