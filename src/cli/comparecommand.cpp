// SPDX-License-Identifier: MIT
#include "comparecommand.h"

#include "helptext.h"
#include "messages.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "engine/charcatalogue.h"
#include "engine/entrychars.h"
#include "engine/surveyrecord.h"
#include "shell/surveyfile.h"
#include "table/displaylist.h"
#include "table/keyness.h"
#include "table/kanjilevels.h"
#include "table/sortrank.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

// A number with `decimals` places, or "inf".
std::string fixed(double value, int decimals)
{
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

const char* direction(int d)
{
    return d > 0 ? "+" : d < 0 ? "-" : "=";
}

// The character as the table's character column shows it, in UTF-8: its label ("SPC", both kana of
// a voiced pair), or one CP932 cannot hold as itself (as "U+20BB7" for text bound for CP932).
std::string labelUtf8(const CharEntry& e, bool forCp932 = false)
{
    if (e.codePoint != 0) {
        return forCp932 ? CodePointText(e.codePoint) : CodePointUtf8(e.codePoint);
    }
    return SjisToUtf8(e.label());
}

std::string tableText(const KeynessTable& table, bool header, bool forCp932)
{
    std::string text;
    if (header) {
        text += "no\tchar\tstudy\treference\tstudy_pm\treference_pm\tg2\tp\tlog_ratio\tpct_diff\tuse\n";
    }
    std::int64_t no = 0;
    for (const KeynessRow& row : table.rows) {
        text += std::to_string(++no) + '\t' + labelUtf8(*row.entry, forCp932) + '\t' + std::to_string(row.study) + '\t' +
                std::to_string(row.reference) + '\t' + fixed(row.studyPerMillion, 2) + '\t' +
                fixed(row.referencePerMillion, 2) + '\t' + fixed(row.g2, 4) + '\t' +
                SignificanceMarks(row.significance) + '\t' + fixed(row.logRatio, 4) + '\t' +
                fixed(row.percentDiff, 2) + '\t' + direction(row.direction) + '\n';
    }
    return text;
}

std::string jsonText(const KeynessTable& table, const SurveyRecord& study, const SurveyRecord& reference)
{
    using json = nlohmann::ordered_json;
    const auto side = [](const SurveyRecord& record, std::int64_t total) {
        return json{{"files", record.files.size()}, {"characters", total}};
    };
    json rows = json::array();
    for (const KeynessRow& row : table.rows) {
        rows.push_back({{"char", EntryUtf8(*row.entry)},
                        {"label", labelUtf8(*row.entry)},
                        {"study", row.study},
                        {"reference", row.reference},
                        {"study_pm", row.studyPerMillion},
                        {"reference_pm", row.referencePerMillion},
                        {"g2", row.g2},
                        {"p", SignificanceMarks(row.significance)},
                        {"log_ratio", row.logRatio},
                        // JSON has no infinity: a character the reference never uses has none.
                        {"pct_diff", std::isinf(row.percentDiff) ? json(nullptr) : json(row.percentDiff)},
                        {"use", direction(row.direction)}});
    }
    json out{{"study", side(study, table.studyTotal)},
             {"reference", side(reference, table.referenceTotal)},
             {"rows", std::move(rows)}};
    return out.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace
}  // namespace kazoemi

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
    app.add_option("--format", format, "tab (a header line and tab-separated rows) or json (default: tab)")
        ->check(CLI::IsMember({"tab", "json"}))
        ->option_text("tab|json");
    bool noHeader = false;
    app.add_flag("--no-header", noHeader, "Leave out the header line of the tab layout");
    std::string encoding = "utf-8";
    app.add_option("--encoding", encoding, "Standard output as sjis (CP932, CR LF) or utf-8 (LF) (default: utf-8)")
        ->check(CLI::IsMember({"sjis", "utf-8"}))
        ->option_text("sjis|utf-8");

    for (CLI::Option* option : app.get_options()) {
        option->description(wrapped(option->get_description()));
    }

    KeynessOptions options;
    bool byKanjiList = false;
    try {
        app.parse(argc - 1, argv + 1);
        const std::optional<DisplayFilter> filter = DisplayFilterFromNames(show, &byKanjiList);
        if (!filter) {
            throw CLI::ValidationError("--show", Format(_("unknown name in %s"), show.c_str()));
        }
        options.filter = *filter;
        options.sort = sort == "ratio" ? KeynessSort::Ratio : KeynessSort::G2;
        options.minG2 = minG2;
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::Error& e) {
        std::cerr << "kazoemi-cli compare: " << Format(_("%s (see --help)"), UsageErrorText(e).c_str()) << '\n';
        return 2;
    }

    std::optional<KanjiLevels> levels;
    if (byKanjiList) {
        levels = KanjiLevels::Load(kanjidicPath);
        if (!levels) {
            std::cerr << "kazoemi-cli: " << SjisToUtf8(NoKanjidicText(kanjidicPath)) << '\n';
        }
    }
    SurveyRecord study;
    SurveyRecord reference;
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
    if (table.studyTotal <= 0 || table.referenceTotal <= 0) {
        std::cerr << "kazoemi-cli: " << (table.studyTotal <= 0 ? studyPath : referencePath)
                  << ": " << _("no character was counted") << '\n';
        return 1;
    }

    std::string text = format == "json" ? jsonText(table, study, reference) : tableText(table, !noHeader, encoding == "sjis");
    if (encoding == "sjis" && format != "json") {
        std::string sjis;
        for (const char c : Utf8ToSjis(text)) {
            sjis += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        text = std::move(sjis);
    }
    std::cout << text;
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kazoemi-cli: " << _("cannot write to standard output") << '\n';
        return 1;
    }
    return 0;
}
