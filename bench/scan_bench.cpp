// The scan against the two yardsticks it is judged by, on the same buffer in the same run:
//   - a plain 8-bit histogram (256 counters, one increment per byte): what touching every byte
//     once costs on this machine;
//   - glibc iconv decoding CP932 to UTF-32: what a general-purpose converter costs.
// bench/run.sh turns the JSON output into ratios; nothing here passes or fails.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/filescan.h"
#include "engine/tallies.h"
#include "sjisgen.h"

namespace {

using kazoemi::bench::TextKind;

// Large enough that neither the buffer nor the counts of one pass stay in any cache level.
constexpr std::size_t kBufferBytes = std::size_t{64} << 20;
// The size of the files of the end-to-end corpus, on average.
constexpr std::size_t kSmallFileBytes = std::size_t{50} << 10;

// KAZOEMI_BENCH_BYTES replaces the size, e.g. to see the speeds with a buffer that fits in cache.
std::size_t bufferBytes()
{
    const char* text = std::getenv("KAZOEMI_BENCH_BYTES");
    return text != nullptr && std::atoll(text) > 0 ? static_cast<std::size_t>(std::atoll(text)) : kBufferBytes;
}

const std::string& buffer(TextKind kind)
{
    static std::map<TextKind, std::string> buffers;
    auto it = buffers.find(kind);
    if (it == buffers.end()) {
        it = buffers.emplace(kind, kazoemi::bench::GenerateText(kind, bufferBytes(), 1)).first;
    }
    return it->second;
}

void setBytes(benchmark::State& state, const std::string& bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["dbcs_share"] = kazoemi::bench::DoubleByteShare(bytes);
}

// The scan as FileScanner runs it on a large file: pieces of one read chunk, then the fold into
// the catalogue and the tallies; with the block loop given (the fastest this processor has unless
// told otherwise, by the argument or by KAZOEMI_BLOCK_LOOP).
void scan(benchmark::State& state, TextKind kind, kazoemi::BlockLoopChoice loop)
{
    if (!kazoemi::BlockLoopAvailable(loop)) {
        state.SkipWithError("this processor lacks the instructions of that block loop");
        return;
    }
    const std::string& bytes = buffer(kind);
    const auto catalogue = std::make_unique<kazoemi::CharCatalogue>();
    kazoemi::ByteCounter counter(kazoemi::kCounterFlushBytes, loop);
    std::int64_t logLines = 0;
    const kazoemi::LineSink log = [&](const std::string&) { ++logLines; };
    for (auto _ : state) {
        kazoemi::HalfWidthTally half;
        kazoemi::FullWidthTally full;
        counter.Begin();
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t pos = 0; pos < bytes.size(); pos += kazoemi::kDefaultChunkSize) {
            counter.Feed(data + pos, std::min(kazoemi::kDefaultChunkSize, bytes.size() - pos), log);
        }
        counter.End(log);
        counter.FoldInto(*catalogue, half, full);
        benchmark::DoNotOptimize(half);
        benchmark::DoNotOptimize(full);
    }
    setBytes(state, bytes);
    state.counters["log_lines"] = static_cast<double>(logLines);
    if (loop == kazoemi::BlockLoopChoice::Fastest) {
        // KAZOEMI_BLOCK_LOOP may have made it another loop than the best.
        state.SetLabel(std::string("loop ") + kazoemi::BlockLoopName(kazoemi::FastestBlockLoop()));
    }
}

void BM_Scan(benchmark::State& state, TextKind kind)
{
    scan(state, kind, kazoemi::BlockLoopChoice::Fastest);
}

// The loops that processors without AVX-512 run, for comparison.
void BM_ScanAvx2(benchmark::State& state, TextKind kind)
{
    scan(state, kind, kazoemi::BlockLoopChoice::Avx2);
}

void BM_ScanPortable(benchmark::State& state, TextKind kind)
{
    scan(state, kind, kazoemi::BlockLoopChoice::Portable);
}

// The same bytes cut into files of the end-to-end corpus's average size: what the per-file work
// (starting, folding) adds to the scan.
void BM_ScanSmallFiles(benchmark::State& state, TextKind kind)
{
    const std::string& bytes = buffer(kind);
    const auto catalogue = std::make_unique<kazoemi::CharCatalogue>();
    kazoemi::ByteCounter counter;
    const kazoemi::LineSink log = [](const std::string&) {};
    for (auto _ : state) {
        kazoemi::HalfWidthTally half;
        kazoemi::FullWidthTally full;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t pos = 0; pos < bytes.size(); pos += kSmallFileBytes) {
            counter.Begin();
            counter.Feed(data + pos, std::min(kSmallFileBytes, bytes.size() - pos), log);
            counter.End(log);
            counter.FoldInto(*catalogue, half, full);
        }
        benchmark::DoNotOptimize(half);
        benchmark::DoNotOptimize(full);
    }
    setBytes(state, bytes);
}

// One increment per byte into 256 counters, nothing else.
void BM_Histogram8(benchmark::State& state, TextKind kind)
{
    const std::string& bytes = buffer(kind);
    for (auto _ : state) {
        std::array<std::uint64_t, 256> counts{};
        for (const char c : bytes) {
            ++counts[static_cast<unsigned char>(c)];
        }
        benchmark::DoNotOptimize(counts);
    }
    setBytes(state, bytes);
}

// glibc's CP932 decoder into UTF-32, through a 16 MiB output buffer.
void BM_Iconv(benchmark::State& state, TextKind kind)
{
    const std::string& bytes = buffer(kind);
    const iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv_open(UTF-32LE, CP932) failed");
        return;
    }
    std::vector<char> out(std::size_t{16} << 20);
    std::int64_t rejected = 0;
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv's input pointer is not const, but it only reads through it.
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char* o = out.data();
            std::size_t outLeft = out.size();
            if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) && errno != E2BIG) {
                // Not expected with the generated text; skip the byte as a lenient decoder would.
                ++in;
                --inLeft;
                ++rejected;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    iconv_close(cd);
    setBytes(state, bytes);
    state.counters["rejected"] = static_cast<double>(rejected);
}

#define KAZOEMI_BENCH_KINDS(fn)                                                        \
    BENCHMARK_CAPTURE(fn, prose, TextKind::Prose)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(fn, markup, TextKind::Markup)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(fn, ascii, TextKind::Ascii)->Unit(benchmark::kMillisecond)

KAZOEMI_BENCH_KINDS(BM_Scan);
KAZOEMI_BENCH_KINDS(BM_ScanAvx2);
KAZOEMI_BENCH_KINDS(BM_ScanPortable);
KAZOEMI_BENCH_KINDS(BM_ScanSmallFiles);
KAZOEMI_BENCH_KINDS(BM_Histogram8);
KAZOEMI_BENCH_KINDS(BM_Iconv);

}  // namespace
