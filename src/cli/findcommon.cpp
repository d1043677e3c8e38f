// SPDX-License-Identifier: MIT
#include "findcommon.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <thread>

#include "helptext.h"
#include "messages.h"
#include "shell/surveyfile.h"
#include "util/pathlist.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi::cli {

// Carries a search command from its options to its printed findings. AddFindOptions ties the
// options to a FindInput, which must outlive the parse because CLI11 writes into it;
// ResolveFindInput then turns it into one list of paths and one encoding, or an exit status.
// Findings go through a FindingWriter, which opens the output when constructed and needs Finish to
// close it. Problems go to standard error, so they never mix with the TSV or JSON on standard
// output.
std::string WrappedHelp(const std::string& text, std::size_t width)
{
    return wrapped(text, width);
}

void AddFindOptions(CLI::App& app, FindInput& input)
{
    app.get_formatter()->column_width(kSubHelpColumn);
    app.add_option("--survey", input.surveyPath,
                   WrappedHelp("Also read the files a survey saved in PATH counted, as that survey "
                               "read them, after the FILEs"))
        ->option_text("PATH");
    std::map<std::string, InputEncoding> names;
    for (const InputEncoding choice : kInputEncodingChoices) {
        names.emplace(std::string(EncodingOptionName(choice)), choice);
    }
    // CLI11 reads an enum from its number, so the validator replaces the word with that number. An
    // empty string returned means success, any other is the error text.
    app.add_option("--input-encoding", input.encoding,
                   WrappedHelp("Encoding of the files, as for a survey: sjis (the default), auto, "
                               "utf-8, utf-16le, utf-16be, "
                               "euc-jp, iso-2022-jp, shift_jis-2004 or euc-jis-2004"))
        ->transform(CLI::Validator(
            [names](std::string& word) -> std::string {
                const std::optional<InputEncoding> named = InputEncodingNamed(word);
                // A name may be known and still not be among the encodings offered here, hence the
                // second test.
                if (!named || std::find(kInputEncodingChoices.begin(), kInputEncodingChoices.end(),
                                        *named) == kInputEncodingChoices.end()) {
                    return "'" + word + "' is not an input encoding";
                }
                word = std::to_string(static_cast<int>(*named));
                return {};
            },
            ""))
        ->option_text("ENCODING");
    app.add_flag("--recursive,-r", input.recursive,
                 WrappedHelp("A folder among the FILEs stands for every file below it, in byte "
                             "order of their paths"));
    // hardware_concurrency may return 0 when the number of cores is unknown; max makes that 1. Set
    // before the parse, it is the default that --jobs overrides.
    input.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("--jobs,-j", input.jobs,
                   WrappedHelp("Files read at the same time (default: the number of cores); the "
                               "output is the same for any N"))
        ->check(CLI::Range(1, 1024).description(""))
        ->option_text("N");
    app.add_option(
           "--format", input.format,
           WrappedHelp("Output as grep-like lines (text, the default), TSV with a header, or JSON"))
        ->transform(CLI::Validator(
            [](std::string& word) -> std::string {
                static const std::vector<std::pair<std::string, FindFormat>> formats{
                    {"text", FindFormat::Text},
                    {"tsv", FindFormat::Tsv},
                    {"json", FindFormat::Json}};
                // The match is exact: "json" becomes "2", which CLI11 reads as FindFormat::Json,
                // while "JSON" is refused.
                for (const auto& [name, value] : formats) {
                    if (word == name) {
                        word = std::to_string(static_cast<int>(value));
                        return {};
                    }
                }
                return "'" + word + "' is not one of text, tsv, json";
            },
            ""))
        ->option_text("text|tsv|json");
}

std::optional<int> ResolveFindInput(FindInput& input, const CharMatcher& matcher, std::vector<std::string>& paths,
                                    InputEncoding& mode, ArchiveOpener& archives)
{
    paths = input.files;
    // Folders are expanded before the survey's paths are added, so this step touches only the
    // paths named by the user.
    if (input.recursive) {
        paths = ExpandFolders(std::move(paths));
    }
    mode = input.encoding;
    if (!input.surveyPath.empty()) {
        try {
            const SurveyRecord record = LoadSurvey(input.surveyPath);
            // Only the files whose counts say they may hold what is looked for.
            const std::vector<std::string> held = FilesThatMayHold(record, matcher);
            paths.insert(paths.end(), held.begin(), held.end());
            // One encoding is handed back for the whole list, so the survey's replaces
            // --input-encoding for the FILEs as well.
            mode = record.mode;
        } catch (const SystemError& e) {
            std::cerr << "kazoemi-cli: " << input.surveyPath << ": " << SjisToUtf8(e.what())
                      << '\n';
            return 1;
        }
    }
    if (paths.empty()) {
        std::cerr << "kazoemi-cli: " << _("no FILE and no --survey (see --help)") << '\n';
        return 2;
    }
    // The archives among the FILEs stand for their members; a saved survey's members open through
    // their archives.
    paths = archives.Expand(std::move(paths));
    // No status means go on: paths and mode are both set.
    return std::nullopt;
}

std::string ProblemLine(const ConcordanceProblem& problem)
{
    std::string reason;
    switch (problem.outcome) {
    case FileOutcome::OpenFailed:
        reason = "ファイルのオープンエラーです";
        if (!problem.error.empty()) {
            reason += " (" + SjisToUtf8(problem.error) + ")";
        }
        break;
    case FileOutcome::EmptyFile:
        reason = "ファイルが空です";
        break;
    case FileOutcome::NotText:
        reason = "テキストファイルではありません";
        break;
    // Here the file was opened and taken as text but has a problem all the same, so the reason is
    // the recorded error alone.
    case FileOutcome::Processed:
        reason = SjisToUtf8(problem.error);
        break;
    }
    return "kazoemi-cli: " + problem.path + ": " + reason;
}

bool ShowProblem(const ConcordanceProblem& problem)
{
    std::cerr << ProblemLine(problem) << '\n';
    return problem.outcome == FileOutcome::Processed || problem.outcome == FileOutcome::OpenFailed;
}

// Writes the start of the output at once, so construct it once, before any finding. The JSON
// bracket has no line end: the first object brings its own, and an empty result closes as "[]".
FindingWriter::FindingWriter(FindFormat format, std::vector<std::string> fields)
    : m_format(format), m_fields(std::move(fields))
{
    if (m_format == FindFormat::Tsv) {
        std::string header;
        for (const std::string& f : m_fields) {
            header += (header.empty() ? "" : "\t") + f;
        }
        std::cout << header << '\n';
    } else if (m_format == FindFormat::Json) {
        std::cout << "[";
    }
}

void FindingWriter::WriteLine(const std::string& textLine)
{
    std::cout << textLine << '\n';
    m_first = false;
}

void FindingWriter::WriteFields(const std::vector<std::pair<std::string, bool>>& values)
{
    switch (m_format) {
    case FindFormat::Text:
        break;
    case FindFormat::Tsv: {
        // Contexts never hold a tab or a line end (they show as ␉ and ↵); a path might.
        std::string line;
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::string v = values[i].first;
            // Each such character becomes one space, so a path holding a tab cannot shift the
            // columns after it.
            std::replace_if(
                v.begin(), v.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
                ' ');
            line += (i == 0 ? "" : "\t") + v;
        }
        std::cout << line << '\n';
        break;
    }
    case FindFormat::Json: {
        // The ordered type keeps the keys in the order of m_fields; plain nlohmann::json would
        // sort them by name.
        nlohmann::ordered_json object;
        for (std::size_t i = 0; i < values.size() && i < m_fields.size(); ++i) {
            // The flag marks a number: "12" is written as 12, without quotes. stoll throws if the
            // text does not start with a number or does not fit.
            if (values[i].second) {
                object[m_fields[i]] = std::stoll(values[i].first);
            } else {
                object[m_fields[i]] = values[i].first;
            }
        }
        // The comma goes before each object but the first, so none trails at the end. dump keeps
        // Japanese text unescaped on one line and replaces invalid UTF-8, which would otherwise
        // throw.
        std::cout << (m_first ? "\n" : ",\n")
                  << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        break;
    }
    }
    m_first = false;
}

bool FindingWriter::Finish()
{
    if (m_format == FindFormat::Json) {
        std::cout << (m_first ? "]\n" : "\n]\n");
    }
    // Flushed before the test, since a failed write may show only when the buffer is emptied.
    std::cout.flush();
    return static_cast<bool>(std::cout);
}

}  // namespace kazoemi::cli
