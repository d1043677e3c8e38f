// SPDX-License-Identifier: MIT
// The window's survey against the engine's on the same files, in one process: from a drop of the
// files on the (offscreen) window to the filled table, and the same run through a view that only
// keeps the report and the progress log, as the command-line tool does. bench/run.sh sets
// KAZOEMI_BENCH_CORPUS to the folder of the end-to-end corpus, and KAZOEMI_BENCH_LIST to the list
// of a corpus of many files for one run of the window over them; nothing here passes or fails.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/surveyrun.h"
#include "engine/surveyview.h"
#include "fmmain.h"
#include "messageboxes.h"
#include "startup.h"

namespace {

using kazoemi::MsgAnswer;
using kazoemi::MsgKind;

std::vector<QString> corpusFiles()
{
    const QString dir = qEnvironmentVariable("KAZOEMI_BENCH_CORPUS");
    std::vector<QString> files;
    if (dir.isEmpty()) {
        return files;
    }
    const QDir folder(dir);
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        files.push_back(folder.absoluteFilePath(name));
    }
    return files;
}

// The paths listed in the file KAZOEMI_BENCH_LIST, one per line, as the bytes the list holds.
std::vector<std::string> listedPaths()
{
    std::vector<std::string> paths;
    QFile list(qEnvironmentVariable("KAZOEMI_BENCH_LIST"));
    if (list.fileName().isEmpty() || !list.open(QIODevice::ReadOnly)) {
        return paths;
    }
    while (!list.atEnd()) {
        QByteArray line = list.readLine();
        if (line.endsWith('\n')) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            paths.emplace_back(line.constData(), static_cast<std::size_t>(line.size()));
        }
    }
    return paths;
}

// A box would wait for a click that never comes; the benchmark answers every box at once.
class SilentBoxes : public kazoemi::MessageBoxes {
public:
    MsgAnswer show(const QString&, const QString&, MsgKind) override { return MsgAnswer::Ok; }
};

void BM_WindowSurvey(benchmark::State& state)
{
    const std::vector<QString> files = corpusFiles();
    if (files.empty()) {
        state.SkipWithError("KAZOEMI_BENCH_CORPUS names no folder of .txt files");
        return;
    }
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls << QUrl::fromLocalFile(file);
    }
    QTemporaryDir config;
    SilentBoxes boxes;
    kazoemi::WindowOptions options;
    options.configDir = config.path();
    options.messageBoxes = &boxes;
    kazoemi::TFmMain window(options);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const int runs = window.completedRuns();
        window.FormDropFiles(urls);
        // The run has a thread of its own; the window's thread waits for its events, as a
        // window's event loop does, rather than taking a core from the run.
        while (window.completedRuns() == runs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // The table and the pages changed by the run are painted before the clock stops.
        QCoreApplication::processEvents();
    }
    state.counters["files"] = static_cast<double>(files.size());
}

// One run of the window over the listed files, the way a drop gives them to it, from the drop to
// the filled table. The paths go in as listed (bench/run.sh lists them relative to the folder it
// runs this in, and gives the command-line tool the same ones), so the two reports are the same
// bytes. Run once per process, so that the process's peak memory is this run's.
void BM_WindowSurveyList(benchmark::State& state)
{
    const std::vector<std::string> paths = listedPaths();
    if (paths.empty()) {
        state.SkipWithError("KAZOEMI_BENCH_LIST names no list of paths");
        return;
    }
    QTemporaryDir config;
    SilentBoxes boxes;
    kazoemi::WindowOptions options;
    options.configDir = config.path();
    options.messageBoxes = &boxes;
    kazoemi::TFmMain window(options);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const int runs = window.completedRuns();
        window.SurveyPaths(paths);
        while (window.completedRuns() == runs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // The table and the pages changed by the run are painted before the clock stops.
        QCoreApplication::processEvents();
    }
    state.counters["files"] = static_cast<double>(paths.size());
}

void BM_EngineSurvey(benchmark::State& state)
{
    const std::vector<QString> files = corpusFiles();
    if (files.empty()) {
        state.SkipWithError("KAZOEMI_BENCH_CORPUS names no folder of .txt files");
        return;
    }
    kazoemi::CharCatalogue catalogue;
    // Keeps the report and the progress log, as the command-line tool does.
    kazoemi::LineKeepingView view;
    kazoemi::Survey survey(catalogue, view);
    survey.setJobs(static_cast<int>(state.range(0)));
    for (const QString& file : files) {
        survey.state().paths.push_back(QFile::encodeName(file).toStdString());
    }
    for (auto _ : state) {
        survey.RunSurvey();
        benchmark::DoNotOptimize(view.report.size());
    }
    state.counters["files"] = static_cast<double>(files.size());
}

BENCHMARK(BM_WindowSurvey)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WindowSurveyList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// The longest the window's event loop goes without a turn while the run counts: a 10 ms timer
// runs throughout, and the longest gap between its ticks is the counter max_gap_ms. The run is on
// a thread of its own; the figure says whether the window stays answering (under 50 ms).
void WindowEventLoopGap(benchmark::State& state, const std::vector<std::string>& paths)
{
    QTemporaryDir config;
    SilentBoxes boxes;
    kazoemi::WindowOptions options;
    options.configDir = config.path();
    options.messageBoxes = &boxes;
    kazoemi::TFmMain window(options);
    window.show();
    QCoreApplication::processEvents();
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, static_cast<double>(now - last));
            last = now;
        });
        const int runs = window.completedRuns();
        clock.start();
        timer.start(10);
        window.SurveyPaths(paths);
        while (window.completedRuns() == runs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        timer.stop();
    }
    state.counters["max_gap_ms"] = longest;
}

// One large file (KAZOEMI_BENCH_BIGFILE), counted in parts by the jobs.
void BM_WindowEventLoopGap(benchmark::State& state)
{
    const QString big = qEnvironmentVariable("KAZOEMI_BENCH_BIGFILE");
    if (big.isEmpty() || !QFile::exists(big)) {
        state.SkipWithError("KAZOEMI_BENCH_BIGFILE names no file");
        return;
    }
    WindowEventLoopGap(state, {QFile::encodeName(big).toStdString()});
}

// The corpus of many small files (KAZOEMI_BENCH_CORPUS): the run's calls for each file reach the
// window in batches, and no batch may hold the loop up.
void BM_WindowEventLoopGapManyFiles(benchmark::State& state)
{
    std::vector<std::string> paths;
    for (const QString& file : corpusFiles()) {
        paths.push_back(QFile::encodeName(file).toStdString());
    }
    if (paths.empty()) {
        state.SkipWithError("KAZOEMI_BENCH_CORPUS names no folder of .txt files");
        return;
    }
    WindowEventLoopGap(state, paths);
}

BENCHMARK(BM_WindowEventLoopGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WindowEventLoopGapManyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK(BM_EngineSurvey)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen unless told otherwise: the window never needs a screen to be measured.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    kazoemi::SetUpApplication(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
