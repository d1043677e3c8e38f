// SPDX-License-Identifier: MIT
// What counting only the body of Aozora Bunko texts costs: a generated work in the format (prose
// with ruby after every few kanji, ｜ rubies, notes, gaiji notes, a title and a source block)
// surveyed as it is (--text plain) and through its markup (--text aozora), in turns within each
// iteration, so that the ratio holds on a host whose speed changes. bench/run.sh prints it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "engine/charcatalogue.h"
#include "engine/filescan.h"
#include "sjisgen.h"
#include "util/sjistext.h"

namespace {

constexpr std::size_t kWorkBytes = std::size_t{32} << 20;

// Prose with the format's marks put in at character starts.
std::string aozoraWork()
{
    const std::string prose = kazoemi::bench::GenerateText(kazoemi::bench::TextKind::Prose, kWorkBytes, 7);
    const std::string ruby = kazoemi::Utf8ToSjis("《よみがな》");
    const std::string bar = kazoemi::Utf8ToSjis("｜");
    const std::string note = kazoemi::Utf8ToSjis("［＃「語」に傍点］");
    const std::string gaiji = kazoemi::Utf8ToSjis("※［＃「木＋吶のつくり」、第3水準1-85-54］");
    const std::string codePoint = kazoemi::Utf8ToSjis("※［＃「てへん＋劣」、U+6318、185-2］");
    std::string work = kazoemi::Utf8ToSjis("題名\r\n作者\r\n\r\n") + std::string(55, '-') + "\r\n" +
                       kazoemi::Utf8ToSjis("【テキスト中に現れる記号について】\r\n《》：ルビ\r\n") +
                       std::string(55, '-') + "\r\n";
    std::size_t chars = 0;
    for (std::size_t i = 0; i < prose.size();) {
        const auto b = static_cast<unsigned char>(prose[i]);
        const std::size_t length = (b >= 0x81 && b <= 0x9F) || b >= 0xE0 ? 2 : 1;
        ++chars;
        if (chars % 97 == 0) {
            work += bar;
        }
        work.append(prose, i, length);
        i += length;
        // A mark every few characters, so that about a fifth of the bytes are markup.
        if (chars % 23 == 0) {
            work += ruby;
        } else if (chars % 211 == 0) {
            work += note;
        } else if (chars % 401 == 0) {
            work += gaiji;
        } else if (chars % 809 == 0) {
            work += codePoint;
        }
    }
    work += kazoemi::Utf8ToSjis("\r\n\r\n底本：「題名」文庫\r\n入力：誰か\r\n");
    return work;
}

class MemorySource : public kazoemi::ByteSource {
public:
    explicit MemorySource(const std::string& bytes) : m_bytes(bytes) {}
    std::size_t read(char* dst, std::size_t capacity) override
    {
        const std::size_t n = std::min(capacity, m_bytes.size() - m_at);
        std::memcpy(dst, m_bytes.data() + m_at, n);
        m_at += n;
        return n;
    }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

class MemoryOpener : public kazoemi::FileOpener {
public:
    explicit MemoryOpener(const std::string& bytes) : m_bytes(bytes) {}
    kazoemi::OpenResult open(const std::string&) override
    {
        return {std::make_unique<MemorySource>(m_bytes), {}};
    }

private:
    const std::string& m_bytes;
};

void BM_AozoraInTurns(benchmark::State& state)
{
    static const std::string work = aozoraWork();
    MemoryOpener opener(work);
    const auto catalogue = std::make_unique<kazoemi::CharCatalogue>();
    kazoemi::FileScanner plain(*catalogue, kazoemi::kDefaultChunkSize, opener);
    kazoemi::FileScanner aozora(*catalogue, kazoemi::kDefaultChunkSize, opener);
    aozora.SetTextMode(kazoemi::TextMode::Aozora);
    const kazoemi::LineSink none = [](const std::string&) {};
    using Clock = std::chrono::steady_clock;
    Clock::duration plainTime{};
    Clock::duration aozoraTime{};
    for (auto _ : state) {
        kazoemi::HalfWidthTally half;
        kazoemi::FullWidthTally full;
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(plain.ScanFile("work", half, full, none));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(aozora.ScanFile("work", half, full, none));
        const auto t2 = Clock::now();
        plainTime += t1 - t0;
        aozoraTime += t2 - t1;
    }
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const double bytes = static_cast<double>(work.size()) * static_cast<double>(state.iterations());
    state.counters["plain_MBps"] = bytes / seconds(plainTime) / 1e6;
    state.counters["aozora_MBps"] = bytes / seconds(aozoraTime) / 1e6;
    // How many times longer the body takes than every byte.
    state.counters["x_plain"] = seconds(aozoraTime) / seconds(plainTime);
}

BENCHMARK(BM_AozoraInTurns)->Unit(benchmark::kMillisecond);

}  // namespace
