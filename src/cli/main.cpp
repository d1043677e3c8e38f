// kazoemi-cli: surveys the files named on the command line, as a drop of those files on the
// window would, and writes the report to standard output.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/surveyrun.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace {

using namespace kazoemi;

enum class Encoding { Sjis, Utf8 };

// Collects what the window's memos would hold; shows a progress line on a terminal.
class CliView : public SurveyView {
public:
    explicit CliView(bool showProgress) : m_showProgress(showProgress) {}

    std::vector<std::string> report;
    std::vector<std::string> progress;

    void AppendReport(const std::string& line) override { report.push_back(line); }
    void ClearReport() override { report.clear(); }
    void BeginReportUpdate() override {}
    void EndReportUpdate() override {}
    void ShowReportStart() override {}
    void AppendProgress(const std::string& line) override { progress.push_back(line); }
    void ClearProgress() override { progress.clear(); }
    void ShowProgressBar(bool) override {}
    void SetProgressMax(int) override {}
    void SetProgressPosition(int) override {}
    void StepProgress() override {}
    void ShowFileCounter(bool visible) override
    {
        if (m_showProgress && !visible) {
            std::fputs("\r\033[K", stderr);
        }
    }
    void SetFileCounterText(const std::string& text) override
    {
        if (m_showProgress) {
            std::fprintf(stderr, "\rkazoemi: file %s", text.c_str());
        }
    }
    void SetStatusText(const std::string&) override {}
    void ShowProgressLogPage() override {}
    void SetInputFiles(const std::vector<std::string>&) override {}
    void SetFilesTitle(const std::string&) override {}
    void SetBusyCursor(bool) override {}
    void ProcessPendingEvents() override {}
    void RebuildResultTable() override {}
    void SaveProgressLog() override {}

private:
    bool m_showProgress;
};

// The heading's clock: SOURCE_DATE_EPOCH (in UTC) when set, for reproducible output.
std::tm headingTime()
{
    std::time_t t = std::time(nullptr);
    std::tm result{};
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        const long long value = std::strtoll(epoch, &end, 10);
        if (*end == '\0' && value >= 0) {
            t = static_cast<std::time_t>(value);
            gmtime_r(&t, &result);
            return result;
        }
    }
    localtime_r(&t, &result);
    return result;
}

void writeLines(std::ostream& out, const std::vector<std::string>& lines, Encoding encoding)
{
    for (const std::string& line : lines) {
        if (encoding == Encoding::Sjis) {
            out << line << "\r\n";
        } else {
            out << SjisToUtf8(line) << '\n';
        }
    }
}

// Writes CP932 lines with CR LF to `path`; false with a message on standard error on failure.
bool writeSjisFile(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    writeLines(out, lines, Encoding::Sjis);
    out.close();
    if (!out) {
        std::cerr << "kazoemi-cli: cannot write " << path << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Surveys which characters Shift-JIS text files use, and reports them by category.",
                 "kazoemi-cli"};
    app.set_version_flag("--version", std::string("kazoemi-cli ") + KAZOEMI_VERSION);

    std::vector<std::string> files;
    Encoding encoding = Encoding::Utf8;
    std::string logPath;

    app.add_option("FILE", files, "Text files to survey, in this order")->required();
    app.add_option("--encoding", encoding, "Encoding of standard output: sjis (CP932, CR LF) or utf-8 (LF)")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, Encoding>{{"sjis", Encoding::Sjis}, {"utf-8", Encoding::Utf8}},
            CLI::ignore_case))
        ->default_str("utf-8");
    app.add_option("--log", logPath, "Write the progress-log lines to PATH (CP932, CR LF)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "kazoemi-cli: " << e.what() << " (see --help)\n";
        return 2;
    }

    auto catalogue = std::make_unique<CharCatalogue>();
    CliView view(isatty(STDERR_FILENO) == 1);
    Survey survey(*catalogue, view);
    survey.state().paths = files;
    survey.state().now = headingTime;

    int status = 0;
    try {
        survey.RunSurvey();
        status = survey.processedFiles() > 0 ? 0 : 1;
    } catch (const SystemError& e) {
        // A file that opened but could not be read ends the run; the summary is written all the
        // same, and the run is not reported as a success.
        std::cerr << "kazoemi-cli: " << SjisToUtf8(e.what()) << '\n';
        status = 1;
    }

    std::ios::sync_with_stdio(false);
    writeLines(std::cout, view.report, encoding);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "kazoemi-cli: cannot write to standard output\n";
        status = 1;
    }
    if (!logPath.empty() && !writeSjisFile(logPath, view.progress)) {
        status = 1;
    }
    return status;
}
