// SPDX-License-Identifier: MIT
// One large file of generated prose counted by FileScanner with one job and with two, the second
// cutting it into parts counted at the same time (FileScanner::SetJobs). Wall time, since the
// parts run on threads of their own; the file is read through the page cache after the first
// pass. KAZOEMI_SPLIT_BENCH_MIB sets the file's size (default 256). Nothing here passes or fails.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/charcatalogue.h"
#include "engine/filescan.h"
#include "engine/tallies.h"
#include "sjisgen.h"

namespace {

std::size_t fileBytes()
{
    const char* text = std::getenv("KAZOEMI_SPLIT_BENCH_MIB");
    const long long mib = text != nullptr ? std::atoll(text) : 0;
    return static_cast<std::size_t>(mib > 0 ? mib : 256) << 20;
}

// The generated file, written once per run under the temporary folder and removed at exit.
class BigFile {
public:
    BigFile()
        : m_path((std::filesystem::temp_directory_path() / ("kazoemi-split-bench-" + std::to_string(::getpid()) + ".txt"))
                     .string())
    {
        const std::string text =
            kazoemi::bench::GenerateText(kazoemi::bench::TextKind::Prose, fileBytes(), 1);
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~BigFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    BigFile(const BigFile&) = delete;
    BigFile& operator=(const BigFile&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const BigFile& bigFile()
{
    static const BigFile file;
    return file;
}

// state.range(0): the jobs.
void BM_OneLargeFile(benchmark::State& state)
{
    const std::string& path = bigFile().path();
    const auto catalogue = std::make_unique<kazoemi::CharCatalogue>();
    kazoemi::FileScanner scanner(*catalogue);
    scanner.SetJobs(static_cast<int>(state.range(0)));
    std::int64_t size = 0;
    for (auto _ : state) {
        catalogue->ResetCatalogue();
        kazoemi::HalfWidthTally half;
        kazoemi::FullWidthTally full;
        const kazoemi::ScanResult result = scanner.ScanFile(path, half, full, [](const std::string&) {});
        size = result.size;
        benchmark::DoNotOptimize(half);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_OneLargeFile)->ArgName("jobs")->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
