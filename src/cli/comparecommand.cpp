// SPDX-License-Identifier: MIT
#include "comparecommand.h"

#include "helptext.h"
#include "messages.h"

#include <CLI/CLI.hpp>

#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "engine/charcatalogue.h"
#include "engine/surveyrecord.h"
#include "shell/surveyfile.h"
#include "table/comparetable.h"
#include "table/displaylist.h"
#include "table/exporttable.h"
#include "table/keyness.h"
#include "table/kanjilevels.h"
#include "util/outputfile.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

// Turns the command line into filter, sort and layout options, loads two saved surveys, compares
// their character counts and writes the table to standard output or a file. Option values are
// checked first, then that the export would not overwrite an input, and only then are the surveys
// read. Study and reference keep their order throughout, since more or less use is told from the
// study's side. Usage errors return 2, failed input or output returns 1, and a written table or
// the help returns 0.
int RunCompare(int argc, char** argv)
{
    using namespace kazoemi;
    CLI::App app{wrapped("Compares two surveys saved with --save: for every character counted in either, both "
                         "counts, both shares per million, log-likelihood G2 with its p-level marks (* p<0.05, "
                         "** p<0.01, *** p<0.001, **** p<0.0001), Log Ratio (binary log of the ratio of shares, a "
                         "zero count taken as 0.5), %DIFF, and whether the study uses it more (+) or less (-) than "
                         "the reference. 'man kazoemi-cli' gives the formulas.",
                         kHelpWidth),
                 "kazoemi-cli compare"};
    app.get_formatter()->column_width(kHelpColumn);
    std::string studyPath;
    std::string referencePath;
    app.add_option("STUDY", studyPath, "The survey studied")->required()->option_text(" ");
    app.add_option("REFERENCE", referencePath, "The survey it is compared with")->required()->option_text(" ");
    std::string sort = "g2";
    app.add_option("--sort", sort, "Order of the rows: g2 (the largest G2 first) or ratio (the largest Log Ratio first) "
                   "(default: g2)")
        ->check(CLI::IsMember({"g2", "ratio"}))
        ->option_text("g2|ratio");
    double minG2 = 0;
    app.add_option("--min-g2", minG2, "Leave out rows whose G2 is below X (3.84: p < 0.05)")->option_text("X");
    std::string show = "tab,space,ascii,kana,zspace,kanji1,kanji2,other";
    app.add_option("--show", show, "Characters compared, as the table's --show (default: all)")->option_text("LIST");
    std::string kanjidicPath = kDefaultKanjidicPath;
    app.add_option("--kanjidic", kanjidicPath, "The KANJIDIC file for the kanji lists of --show")->option_text("PATH");
    std::string format = "tab";
    app.add_option("--format", format,
                   "Layout: aligned (columns padded to their widths), comma (bare), tab (a header of the column "
                   "keys), space, csv (quoted as CSV readers expect) or json (default: tab)")
        ->check(CLI::IsMember({"aligned", "comma", "tab", "space", "csv", "json"}))
        ->option_text("aligned|comma|tab|space|csv|json");
    std::string items;
    app.add_option("--items", items,
                   "Columns, a comma list of no, char, study, reference, study_pm, reference_pm, g2, p, "
                   "log_ratio, pct_diff, use (default: all; json leaves out no)")
        ->option_text("LIST");
    bool noHeader = false;
    app.add_flag("--no-header", noHeader, "Leave out the header line of the text layouts");
    std::string encoding = "utf-8";
    app.add_option("--encoding", encoding,
                   "The text layouts as sjis (CP932, CR LF) or utf-8 (LF), on standard output and in --export "
                   "(default: utf-8); json is always UTF-8")
        ->check(CLI::IsMember({"sjis", "utf-8"}))
        ->option_text("sjis|utf-8");
    std::string exportPath;
    app.add_option("--export", exportPath,
                   "Write the table to PATH instead of standard output (- is standard output, as for the "
                   "table); the old file stays unless the whole table is written")
        ->option_text("PATH");

    // Done after the last option is added and before parse, which raises the request for help. The
    // default width is what the option names leave free, 80 - 26 = 54 columns; the text above the
    // options takes the full 80.
    for (CLI::Option* option : app.get_options()) {
        option->description(wrapped(option->get_description()));
    }

    KeynessOptions options;
    CompareExportOptions exportOptions;
    bool byKanjiList = false;
    // Checks that CLI11 does not do itself throw its error types inside this block, so they end
    // with the same kind of message and status as its own.
    try {
        // Dropping argv[0] puts "compare" in the place of the program name, which CLI11 skips: of
        // "kazoemi-cli compare a b" only a and b are read as arguments.
        app.parse(argc - 1, argv + 1);
        const std::optional<DisplayFilter> filter = DisplayFilterFromNames(show, &byKanjiList);
        if (!filter) {
            throw CLI::ValidationError("--show", Format(_("unknown name in %s"), show.c_str()));
        }
        options.filter = *filter;
        options.sort = sort == "ratio" ? KeynessSort::Ratio : KeynessSort::G2;
        options.minG2 = minG2;
        static constexpr std::array<std::pair<const char*, ExportFormat>, 6> kFormats{
            {{"aligned", efAligned}, {"comma", efComma}, {"tab", efTab}, {"space", efSpace}, {"csv", efCsv},
             {"json", efJson}}};
        // Each name that --format admits must also stand in this table; one missing here would
        // pass the check and leave the format at its default.
        for (const auto& [name, value] : kFormats) {
            if (format == name) {
                exportOptions.format = value;
            }
        }
        exportOptions.encoding = encoding == "sjis" ? ExportEncoding::Sjis : ExportEncoding::Utf8;
        exportOptions.header = !noHeader;
        // The count tells whether --items was given, so an empty list goes through ItemsFromKeys
        // too instead of passing for the default.
        if (app.count("--items") > 0) {
            if (!ItemsFromKeys(items, KeynessColumns(), exportOptions.items)) {
                throw CLI::ValidationError("--items", Format(_("unknown name in %s"), items.c_str()));
            }
        } else if (exportOptions.format == efJson) {
            exportOptions.items = KeynessJsonItems();
        }
        // Further down an empty path means standard output, so an empty name that was really given
        // has to be refused here.
        if (app.count("--export") > 0 && exportPath.empty()) {
            throw CLI::ValidationError("--export", _("needs a file name"));
        }
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp derives from CLI::Error and must be caught before it, or --help would be
        // reported as a usage error with status 2.
        return app.exit(e);
    } catch (const CLI::Error& e) {
        std::cerr << "kazoemi-cli compare: " << Format(_("%s (see --help)"), UsageErrorText(e).c_str()) << '\n';
        return 2;
    }

    // An export over one of the surveys would destroy it: refused before anything is read.
    if (!exportPath.empty() && exportPath != "-" && OutputAmongInputs({exportPath}, {studyPath, referencePath})) {
        const std::string refusal = "--export " + exportPath + ": " + SjisToUtf8(OutputIsInputText());
        std::cerr << "kazoemi-cli compare: " << Format(_("%s (see --help)"), refusal.c_str()) << '\n';
        return 2;
    }
    // A signal that stops the export removes its temporary file.
    RemoveTemporariesOnSignals();

    std::optional<KanjiLevels> levels;
    // KANJIDIC is loaded only when parsing --show has set this flag. If loading fails, levels
    // stays empty, a warning is printed and the comparison goes on with a null pointer.
    if (byKanjiList) {
        levels = KanjiLevels::Load(kanjidicPath);
        if (!levels) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(NoKanjidicText(kanjidicPath)) << '\n';
        }
    }
    SurveyRecord study;
    SurveyRecord reference;
    // Pairs of pointers let one body fill both records and name the right path in its message; if
    // the study fails, the reference is not read.
    for (auto [path, record] : {std::pair{&studyPath, &study}, std::pair{&referencePath, &reference}}) {
        try {
            *record = LoadSurvey(*path);
        } catch (const SystemError& e) {
            std::cerr << "kazoemi-cli: " << *path << ": " << SjisToUtf8(e.what()) << '\n';
            return 1;
        }
    }
    // Three catalogues of 15,411 entries: on the heap, not the stack.
    auto studyCounts = std::make_unique<CharCatalogue>();
    auto referenceCounts = std::make_unique<CharCatalogue>();
    auto either = std::make_unique<CharCatalogue>();
    LoadCounts(study, *studyCounts);
    LoadCounts(reference, *referenceCounts);
    const KeynessTable table =
        CompareCatalogues(*studyCounts, *referenceCounts, *either, options, levels ? &*levels : nullptr);
    // A share divides by its survey's total, so a total of 0 gives none; 30 of 60,000 characters
    // would be 500 per million. With both totals 0 the study is the one named. Returning here
    // leaves an existing export file as it was.
    if (table.studyTotal <= 0 || table.referenceTotal <= 0) {
        std::cerr << "kazoemi-cli: " << (table.studyTotal <= 0 ? studyPath : referencePath)
                  << ": " << _("no character was counted") << '\n';
        return 1;
    }

    exportOptions.studyFiles = static_cast<std::int64_t>(study.files.size());
    exportOptions.referenceFiles = static_cast<std::int64_t>(reference.files.size());
    const std::string text = CompareExportText(exportOptions, table);
    if (!exportPath.empty() && exportPath != "-") {
        try {
            ReplaceFile(exportPath, text);
        } catch (const SystemError& e) {
            std::cerr << "kazoemi-cli: " << exportPath << ": " << SjisToUtf8(e.what()) << '\n';
            return 1;
        }
        return 0;
    }
    std::cout << text;
    // Text may sit in the buffer until the flush, so a full disk can show only after it; testing
    // the stream earlier could miss that and return 0.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kazoemi-cli: " << _("cannot write to standard output") << '\n';
        return 1;
    }
    return 0;
}
