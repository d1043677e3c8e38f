// SPDX-License-Identifier: MIT
// kazoemi-cli check: the characters of the FILEs that break once the text goes elsewhere, one
// line each with its place, its rule and a replacement, and a failing exit status when there is
// any, so that it can stand in an editor's or a build's pipeline.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "findcommon.h"
#include "messages.h"
#include "subcommands.h"
#include "table/concordance.h"
#include "table/textcheck.h"
#include "util/sjistext.h"

namespace kazoemi::cli {

// Settles everything that can end in a usage error first, then scans and writes each finding as it
// is reported, so findings are not collected in memory here.
int RunCheck(int argc, char** argv)
{
    CLI::App app{
        WrappedHelp(
            "Checks the FILEs for characters that break in other systems, fonts or encodings "
            "(機種依存文字, half-width kana, look-alikes of kanji): one line each, "
            "file:line:column: the character, its rule, and → the replacement Unicode "
            "normalisation (NFKC) suggests, where there is one.",
            kSubHelpWidth),
        "kazoemi-cli check"};
    app.footer(WrappedHelp(
        "Exit status: 0 when nothing was found; 1 when something was, or when a file could not "
        "be read or standard output written; 2 for a usage error.",
        kSubHelpWidth));
    // CLI11 keeps references to the variables bound below, so they must outlive the parse. A value
    // set here, such as "all", stays when its option is not given.
    FindInput input;
    std::string rulesText = "all";
    app.add_option("FILE", input.files, WrappedHelp("Text files to check, in this order"))
        ->option_text("...");
    app.add_option("--rules", rulesText,
                   WrappedHelp("A comma list of nec (NEC row 13), ibm (the IBM extensions), gaiji "
                               "(user-defined), halfkana, "
                               "radicals (Kangxi radicals, CJK radicals supplement), compat (CJK "
                               "compatibility ideographs), "
                               "invalid (broken sequences), outside-jis (not in JIS X 0201 or JIS "
                               "X 0208) (default: all); a "
                               "character is reported under the first of these it falls under"))
        ->option_text("LIST");
    int context = 0;
    // The range is checked during the parse, so -1 or 10001 ends in the CLI::Error branch with
    // status 2. The empty description keeps the range out of the help text.
    app.add_option("--context", context,
                   WrappedHelp("Characters of text shown on each side (default: 0)"))
        ->check(CLI::Range(0, 10000).description(""))
        ->option_text("N");
    AddFindOptions(app, input);
    try {
        // CallForHelp derives from CLI::Error, so it has to be caught first; the other way round,
        // --help would be reported as a usage error with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::Error& e) {
        std::cerr << "kazoemi-cli check: " << Format(_("%s (see --help)"), UsageErrorText(e).c_str()) << '\n';
        return 2;
    }
    // A valid command line can still carry an unknown rule name, as the option is plain text to
    // the parser. It is rejected here, before the inputs are resolved.
    const std::optional<std::vector<CheckRule>> rules = CheckRulesNamed(rulesText);
    if (!rules) {
        std::cerr << "kazoemi-cli: " << Format(_("--rules %s: not a list of rules (see --help)"), rulesText.c_str())
                  << '\n';
        return 2;
    }
    const CharMatcher matcher = CheckMatcher(*rules);
    std::vector<std::string> paths;
    ConcordanceOptions options;
    ArchiveOpener archives;
    // Fills paths and options.mode. A returned status means the command ends here with it; an
    // empty one means go on. The same archives object is handed to RunConcordance afterwards.
    if (const std::optional<int> status = ResolveFindInput(input, matcher, paths, options.mode, archives)) {
        return *status;
    }
    options.context = context;
    options.jobs = input.jobs;

    // These nine names must stay in the same order as the values given to WriteFields below.
    FindingWriter writer(input.format, {"path", "line", "column", "char", "rule", "label",
                                        "suggestion", "left", "right"});
    // In the problem callback, ShowProblem stands to the left of the ||, so it runs for each
    // problem. Swapped, short-circuiting would silence the problems after the first failure.
    bool failed = false;
    std::int64_t found = 0;
    try {
        found = RunConcordance(
            paths, matcher, options,
            [&](Occurrence&& o) {
                const auto rule = static_cast<CheckRule>(o.tag);
                const std::string label = SjisToUtf8(CheckRuleLabel(rule));
                const std::string suggestion = CheckSuggestion(o.ch);
                const std::string line = std::to_string(o.line);
                const std::string column = std::to_string(o.column);
                std::string text = o.path + ":" + line + ":" + column + ": " + o.text + " " + label;
                if (!suggestion.empty()) {
                    text += " → " + suggestion;
                }
                // With left "ab" and right "cd" this appends "  ab【①】cd". At context 0 the text
                // line leaves the part out, whereas the field output keeps its left and right
                // columns.
                if (context > 0) {
                    text += "  " + o.left + "【" + o.text + "】" + o.right;
                }
                if (writer.text()) {
                    writer.WriteLine(text);
                    return;
                }
                // The flag is true for line and column, the two values made from integers, and
                // false for the rest.
                writer.WriteFields({{o.path, false},
                                    {line, true},
                                    {column, true},
                                    {o.text, false},
                                    {std::string(CheckRuleName(rule)), false},
                                    {label, false},
                                    {suggestion, false},
                                    {o.left, false},
                                    {o.right, false}});
            },
            [&](const ConcordanceProblem& p) { failed = ShowProblem(p) || failed; }, nullptr, archives);
    } catch (const std::exception& e) {
        // When an exception gets here, found is still 0 because the assignment never took place,
        // so failed alone carries the error into the exit status. Findings already passed to the
        // writer are still finished below.
        std::cerr << "kazoemi-cli: " << SjisToUtf8(e.what()) << '\n';
        failed = true;
    }
    // Finish comes before the status is worked out, since output that could not be written must
    // give 1 even when nothing was found.
    if (!writer.Finish()) {
        std::cerr << "kazoemi-cli: " << _("cannot write to standard output") << '\n';
        return 1;
    }
    // Reads as (found > 0 || failed) ? 1 : 0, so findings and failures share one status and only
    // the messages on standard error tell them apart.
    return found > 0 || failed ? 1 : 0;
}

}  // namespace kazoemi::cli
