// SPDX-License-Identifier: MIT
#pragma once
// What `where` and `check` share: the files to read (named, or those of a saved survey), how to
// read them, and writing what they find as grep-like lines, TSV or JSON.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/archivesource.h"
#include "engine/inputencoding.h"
#include "helptext.h"
#include "table/concordance.h"

namespace kazoemi::cli {

// The help's layout, as every command's help has it (helptext.h).
inline constexpr std::size_t kSubHelpColumn = kHelpColumn;
inline constexpr std::size_t kSubHelpWidth = kHelpWidth;
std::string WrappedHelp(const std::string& text,
                        std::size_t width = kSubHelpWidth - kSubHelpColumn);

enum class FindFormat { Text, Tsv, Json };

struct FindInput {
    std::vector<std::string> files;
    std::string surveyPath;  // --survey: the files of a saved survey, read as it read them
    InputEncoding encoding = InputEncoding::Sjis;
    bool recursive = false;
    int jobs = 1;
    FindFormat format = FindFormat::Text;
};

// Adds --survey, --input-encoding, --recursive, --jobs and --format.
void AddFindOptions(CLI::App& app, FindInput& input);

// The paths to read and how, from the command line and the saved survey (of its files, those that
// may hold what `matcher` looks for); an exit status and a message on standard error when they
// cannot be had. The archives among the FILEs stand for their members, which `archives` then opens.
std::optional<int> ResolveFindInput(FindInput& input, const CharMatcher& matcher, std::vector<std::string>& paths,
                                    InputEncoding& mode, ArchiveOpener& archives);

// "kazoemi-cli: PATH: the survey's reason" for a file that was not read through.
std::string ProblemLine(const ConcordanceProblem& problem);

// Writes the problem's line to standard error; true when it fails the command: a file that could
// not be opened or read (one the survey skips, empty or no text, has nothing to show).
bool ShowProblem(const ConcordanceProblem& problem);

// Writes findings to standard output: in Text each as the caller's line, in Tsv and Json by the
// fields named in the constructor (a header line in TSV; one array of objects in JSON, written as
// they come).
class FindingWriter {
public:
    FindingWriter(FindFormat format, std::vector<std::string> fields);
    bool text() const { return m_format == FindFormat::Text; }
    // In Text: one line as it is.
    void WriteLine(const std::string& textLine);
    // In Tsv and Json: one text (UTF-8) or number per field; numbers are written as JSON numbers.
    void WriteFields(const std::vector<std::pair<std::string, bool>>& values);
    // Closes the JSON array; false when standard output failed.
    bool Finish();

private:
    FindFormat m_format;
    std::vector<std::string> m_fields;
    bool m_first = true;
};

}  // namespace kazoemi::cli
