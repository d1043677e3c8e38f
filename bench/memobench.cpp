// SPDX-License-Identifier: MIT
// The memo view of the report and the progress log at corpus scale: appending a million report
// lines (to the store alone and to a view in a batched update), painting one page of them,
// selecting and copying them all; and the input-file list filled with a million names and shown
// at its end. Nothing here passes or fails.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>

#include <string>
#include <vector>

#include "filenamelistmodel.h"
#include "memoview.h"
#include "startup.h"
#include "util/linestore.h"
#include "util/sjistext.h"

namespace {

constexpr std::size_t kLines = 1'000'000;

// The memos' font, as the window gives it.
QFont MemoFont()
{
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(13);
    return font;
}

// Report lines of about thirty bytes, half of them with double-byte text.
const std::vector<std::string>& ReportLines()
{
    static const std::vector<std::string> lines = [] {
        const std::string kanji = kazoemi::Utf8ToSjis("全角文字数");
        std::vector<std::string> out;
        out.reserve(kLines);
        for (std::size_t k = 0; k < kLines; ++k) {
            std::string number = std::to_string(k * 7919 % 100000);
            number.insert(0, 8 - number.size(), ' ');
            out.push_back(k % 2 == 0 ? "  " + kanji + "        : " + number : "  half-width chars  : " + number);
        }
        return out;
    }();
    return lines;
}

void BM_LineStoreAppend(benchmark::State& state)
{
    const std::vector<std::string>& lines = ReportLines();
    std::size_t memory = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        kazoemi::LineStore store;
        for (const std::string& line : lines) {
            store.append(line);
        }
        memory = store.memoryBytes();
        bytes = store.totalBytes();
        benchmark::DoNotOptimize(store.lineCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
    state.counters["text_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["held_MiB"] = static_cast<double>(memory) / (1 << 20);
}

void BM_MemoAppendBatched(benchmark::State& state)
{
    const std::vector<std::string>& lines = ReportLines();
    kazoemi::MemoView view;
    view.setFont(MemoFont());
    view.resize(468, 356);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.clear();
        view.beginUpdate();
        for (const std::string& line : lines) {
            view.appendLine(line);
        }
        view.endUpdate();
        view.scrollToTop();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}

// One page of a million lines, drawn at once.
void BM_MemoPaintPage(benchmark::State& state)
{
    kazoemi::MemoView view;
    view.setFont(MemoFont());
    view.resize(468, 356);
    view.beginUpdate();
    view.appendLines(ReportLines());
    view.endUpdate();
    view.show();
    QCoreApplication::processEvents();
    view.verticalScrollBar()->setValue(static_cast<int>(kLines / 2));
    for (auto _ : state) {
        view.viewport()->repaint();
    }
    state.counters["lines_per_page"] = view.visibleLineCount();
}

void BM_MemoCopyAll(benchmark::State& state)
{
    kazoemi::MemoView view;
    view.beginUpdate();
    view.appendLines(ReportLines());
    view.endUpdate();
    view.selectAll();
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.selectedText().size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}

// A million names into the list as a run gives them (the model reset once), the list laid out
// and painted, then scrolled to its last name and painted again.
void BM_FileListFill(benchmark::State& state)
{
    std::vector<std::string> names;
    names.reserve(kLines);
    for (std::size_t k = 0; k < kLines; ++k) {
        names.push_back(std::to_string(k * 7919 % kLines) + kazoemi::Utf8ToSjis("_文章.txt"));
    }
    QListView list;
    list.setUniformItemSizes(true);
    list.setFont(MemoFont());
    list.resize(153, 325);
    auto* model = new kazoemi::FileNameListModel(&list);
    list.setModel(model);
    list.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        model->setNames({});
        QCoreApplication::processEvents();
        model->setNames(names);
        list.viewport()->repaint();
        list.scrollToBottom();
        list.viewport()->repaint();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}

BENCHMARK(BM_LineStoreAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoAppendBatched)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoPaintPage)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MemoCopyAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileListFill)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen unless told otherwise: the view never needs a screen to be measured.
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
