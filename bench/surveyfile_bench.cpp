// SPDX-License-Identifier: MIT
// Saving and reading a survey in memory (what a pickle or a Dask transfer costs): the digest and
// the checks of every value on load, over surveys of many files.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/surveyrecord.h"
#include "shell/surveyfile.h"

namespace {

// `files` processed files of ten lower-case letters each, and their counts.
kazoemi::SurveyRecord manyFiles(std::int64_t files)
{
    kazoemi::SurveyRecord record;
    record.mode = kazoemi::InputEncoding::Sjis;
    record.heading.tm_year = 100;
    record.heading.tm_mday = 1;
    for (std::int64_t i = 0; i < files; ++i) {
        kazoemi::FileRecord file;
        file.path = "/srv/corpus/part-" + std::to_string(i / 1000) + "/document-" + std::to_string(i) + ".txt";
        file.result = {kazoemi::FileOutcome::Processed, 10};
        file.half.lower = 10;
        record.files.push_back(std::move(file));
    }
    record.chars = {{'a', 10 * files, files}};
    return record;
}

void BM_SurveyBytes(benchmark::State& state)
{
    const kazoemi::SurveyRecord record = manyFiles(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kazoemi::SurveyBytes(record));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SurveyBytes)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SurveyFromBytes(benchmark::State& state)
{
    const std::string bytes = kazoemi::SurveyBytes(manyFiles(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kazoemi::SurveyFromBytes(bytes));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_SurveyFromBytes)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
