// SPDX-License-Identifier: MIT
// kazoemi-cli where: every occurrence of characters, or of a class of them, with its file, line,
// column and the text around it, read as the survey reads the files.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "findcommon.h"
#include "messages.h"
#include "subcommands.h"
#include "table/concordance.h"
#include "table/kanjilevels.h"
#include "util/sjistext.h"

namespace kazoemi::cli {

// Turns the command line into one CharMatcher and a list of paths, then streams what
// RunConcordance finds to standard output. The matcher has to exist before ResolveFindInput runs,
// because that call takes it along with the input and fills in the paths and the reading mode the
// search needs. Occurrences go through a FindingWriter as they arrive, so none are gathered here;
// problems and messages go to standard error. Usage errors leave with 2 before the search starts,
// while a problem during the search only sets a flag that is weighed at the end.
int RunWhere(int argc, char** argv)
{
    CLI::App app{
        WrappedHelp(
            "Shows every occurrence of CHARS (each character; a half-width kana with its mark is "
            "one), or of the characters of a class, in the FILEs in order: file:line:column: "
            "the text before it, the character in 【】 and the text after it. Lines are counted "
            "as the survey's progress log counts them, columns in characters; the occurrences "
            "of a character are as many as the survey's table counts.",
            kSubHelpWidth),
        "kazoemi-cli where"};
    app.footer(WrappedHelp(
        "Exit status: 0 when something was found; 1 when nothing was, or when a file could not "
        "be read or standard output written; 2 for a usage error.",
        kSubHelpWidth));
    FindInput input;
    std::vector<std::string> arguments;
    std::string className;
    int context = 20;
    // Below the range --max accepts, so -1 can only mean that the option was not given.
    std::int64_t max = -1;
    std::string kanjidicPath = kDefaultKanjidicPath;
    // One list takes all positionals, since whether the first is CHARS or a file depends on
    // --class, known only after parsing.
    app.add_option("ARGS", arguments,
                   WrappedHelp("CHARS, then the FILEs (only the FILEs with --class)"))
        ->option_text("[CHARS] FILE...");
    app.add_option("--class", className,
                   WrappedHelp("Look for a class instead of CHARS, a comma list of tab, space, "
                               "ascii, kana, zspace, kanji1, "
                               "kanji2, other (the table's names; kyoiku, joyo, jinmei, hyogai "
                               "with KANJIDIC), izon "
                               "(機種依存文字: NEC row 13, the IBM extensions, the user-defined "
                               "area), outside (not in CP932), "
                               "invalid (broken sequences)"))
        ->option_text("NAME");
    app.add_option("--context", context,
                   WrappedHelp("Characters shown on each side (default: 20; line ends show as ↵)"))
        ->check(CLI::Range(0, 10000).description(""))
        ->option_text("N");
    app.add_option("--max", max, WrappedHelp("Stop after N occurrences"))
        ->check(CLI::Range(std::int64_t{0}, INT64_MAX).description(""))
        ->option_text("N");
    app.add_option("--kanjidic", kanjidicPath,
                   WrappedHelp("KANJIDIC for the classes of its lists (default: " +
                               std::string(kDefaultKanjidicPath) + ")"))
        ->option_text("PATH");
    AddFindOptions(app, input);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp derives from CLI::Error, so it has to be caught first; otherwise --help
        // would be reported as a usage error with status 2.
        return app.exit(e);
    } catch (const CLI::Error& e) {
        std::cerr << "kazoemi-cli where: " << Format(_("%s (see --help)"), UsageErrorText(e).c_str()) << '\n';
        return 2;
    }

    std::optional<CharMatcher> matcher;
    // Declared outside the branch so that the lists, handed to FromClass by pointer, outlive it
    // and last through the search.
    std::optional<KanjiLevels> levels;
    if (!className.empty()) {
        // KANJIDIC is loaded only when a class needs its lists: "kana,joyo" loads it, "kana" works
        // without the file and passes nullptr. The test is a plain substring search; judging the
        // names is left to FromClass.
        if (className.find("kyoiku") != std::string::npos ||
            className.find("joyo") != std::string::npos ||
            className.find("jinmei") != std::string::npos ||
            className.find("hyogai") != std::string::npos) {
            levels = KanjiLevels::Load(kanjidicPath);
            if (!levels) {
                std::cerr << "kazoemi-cli: " << SjisToUtf8(NoKanjidicText(kanjidicPath)) << '\n';
                return 1;
            }
        }
        matcher = CharMatcher::FromClass(className, levels ? &*levels : nullptr);
        if (!matcher) {
            std::cerr << "kazoemi-cli: " << Format(_("--class %s: not a class (see --help)"), className.c_str()) << '\n';
            return 2;
        }
        input.files = arguments;
    } else {
        if (arguments.empty()) {
            std::cerr << "kazoemi-cli: " << _("where needs CHARS or --class (see --help)") << '\n';
            return 2;
        }
        // The check above guarantees a first argument, for front() here and for begin() + 1 below.
        // With "亜 a.txt b.txt", 亜 becomes the matcher and the two others the files.
        matcher = CharMatcher::FromText(arguments.front());
        if (!matcher) {
            std::cerr << "kazoemi-cli: "
                      << Format(_("%s: not UTF-8 characters (see --help)"), arguments.front().c_str()) << '\n';
            return 2;
        }
        input.files.assign(arguments.begin() + 1, arguments.end());
    }
    std::vector<std::string> paths;
    ConcordanceOptions options;
    ArchiveOpener archives;
    // A status here means the run ends now, with that value as the exit status.
    if (const std::optional<int> status = ResolveFindInput(input, *matcher, paths, options.mode, archives)) {
        return *status;
    }
    options.context = context;
    options.jobs = input.jobs;
    options.max = max;

    // WriteFields below must give its values in this same order.
    FindingWriter writer(input.format, {"path", "line", "column", "char", "left", "right"});
    // Never goes back to false: the problem callback calls ShowProblem before it looks at the
    // flag, so later problems are still shown.
    bool failed = false;
    std::int64_t found = 0;
    std::string text;  // one line, its memory reused
    try {
        found = RunConcordance(
            paths, *matcher, options,
            [&](Occurrence&& o) {
                // For example a.txt:3:5: followed by the left text, 【亜】 and the right text.
                if (writer.text()) {
                    text.clear();
                    text.append(o.path).append(":").append(std::to_string(o.line)).append(":");
                    text.append(std::to_string(o.column)).append(": ").append(o.left).append("【");
                    text.append(o.text).append("】").append(o.right);
                    writer.WriteLine(text);
                    return;
                }
                // The flag beside each value is true for the numbers, line and column.
                writer.WriteFields({{std::move(o.path), false},
                                    {std::to_string(o.line), true},
                                    {std::to_string(o.column), true},
                                    {std::move(o.text), false},
                                    {std::move(o.left), false},
                                    {std::move(o.right), false}});
            },
            [&](const ConcordanceProblem& p) { failed = ShowProblem(p) || failed; }, nullptr, archives);
    } catch (const std::exception& e) {
        // The exception's text is taken as CP932, hence the conversion. What was written before it
        // still reaches Finish below.
        std::cerr << "kazoemi-cli: " << SjisToUtf8(e.what()) << '\n';
        failed = true;
    }
    if (!writer.Finish()) {
        std::cerr << "kazoemi-cli: " << _("cannot write to standard output") << '\n';
        return 1;
    }
    // Three occurrences with one unreadable file give 1, as does a clean run that finds nothing.
    return found > 0 && !failed ? 0 : 1;
}

}  // namespace kazoemi::cli
