// SPDX-License-Identifier: MIT
// The scan against the two yardsticks it is judged by, on the same buffer in the same run:
//   - a plain 8-bit histogram (256 counters, one increment per byte): what touching every byte
//     once costs on this machine;
//   - glibc iconv decoding CP932 to UTF-32: what a general-purpose converter costs.
// bench/run.sh turns the JSON output into ratios; nothing here passes or fails.
//
// The same comparison for the other input encodings: the same generated text written in UTF-8,
// UTF-16, EUC-JP, ISO-2022-JP, Shift_JIS-2004 and EUC-JIS-2004, surveyed in each (named, and found automatically), against the
// Shift-JIS scan of it and against iconv decoding that encoding to UTF-32, in characters per
// second, since the encodings take different numbers of bytes for one character.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/decodingcounter.h"
#include "engine/filescan.h"
#include "engine/inputencoding.h"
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

// ---- Other input encodings ---------------------------------------------------------------------

// The encoded text is a quarter of the Shift-JIS buffer's size: four copies in six encodings
// would crowd out the machine's memory, and 16 MiB is still beyond every cache.
std::size_t encodedSourceBytes()
{
    return std::max<std::size_t>(bufferBytes() / 4, 1);
}

// `in` through iconv; bytes it refuses are skipped (none in the generated text).
std::string convert(const char* to, const char* from, const std::string& in)
{
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    std::string out(in.size() * 2 + 64, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                break;
            }
            ++src;
            --srcLeft;
        }
    }
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.resize(out.size() - dstLeft);
    iconv_close(cd);
    return out;
}

// ISO-2022-JP from EUC-JP: the generated text has ASCII, half-width kana (written after ESC ( I)
// and JIS X 0208.
std::string iso2022FromEucJp(const std::string& euc)
{
    std::string out;
    out.reserve(euc.size() + euc.size() / 8);
    enum { Ascii, Kana, Kanji } mode = Ascii;
    auto enter = [&](decltype(mode) wanted) {
        if (mode != wanted) {
            static const char* const kEscapes[] = {"\x1B(B", "\x1B(I", "\x1B$B"};
            out += kEscapes[wanted];
            mode = wanted;
        }
    };
    for (std::size_t i = 0; i < euc.size();) {
        const auto b = static_cast<unsigned char>(euc[i]);
        if (b < 0x80 || i + 1 == euc.size()) {
            enter(Ascii);
            out += static_cast<char>(b);
            ++i;
        } else if (b == 0x8E) {
            enter(Kana);
            out += static_cast<char>(euc[i + 1] & 0x7F);
            i += 2;
        } else {
            enter(Kanji);
            out += static_cast<char>(b & 0x7F);
            out += static_cast<char>(euc[i + 1] & 0x7F);
            i += 2;
        }
    }
    enter(Ascii);
    return out;
}

// The generated text of `kind` in `encoding`, and its number of characters.
struct EncodedText {
    std::string bytes;
    std::string found;  // what the automatic choice reads: UTF-16 with its byte-order mark
    std::int64_t characters = 0;
};

const EncodedText& encodedText(TextKind kind, kazoemi::InputEncoding encoding)
{
    static std::map<std::pair<TextKind, kazoemi::InputEncoding>, EncodedText> texts;
    auto it = texts.find({kind, encoding});
    if (it != texts.end()) {
        return it->second;
    }
    const std::string sjis = kazoemi::bench::GenerateText(kind, encodedSourceBytes(), 1);
    EncodedText text;
    for (std::size_t i = 0; i < sjis.size(); ++text.characters) {
        const auto b = static_cast<unsigned char>(sjis[i]);
        i += (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    }
    switch (encoding) {
    case kazoemi::InputEncoding::Utf8:
        text.bytes = convert("UTF-8", "CP932", sjis);
        break;
    case kazoemi::InputEncoding::Utf16Le:
        text.bytes = convert("UTF-16LE", "CP932", sjis);
        break;
    case kazoemi::InputEncoding::Utf16Be:
        text.bytes = convert("UTF-16BE", "CP932", sjis);
        break;
    case kazoemi::InputEncoding::EucJp:
        text.bytes = convert("EUC-JP-MS", "CP932", sjis);
        break;
    case kazoemi::InputEncoding::Iso2022Jp:
        text.bytes = iso2022FromEucJp(convert("EUC-JP-MS", "CP932", sjis));
        break;
    case kazoemi::InputEncoding::Sjis2004:
        text.bytes = convert("SHIFT_JISX0213", "CP932", sjis);
        break;
    case kazoemi::InputEncoding::EucJis2004:
        text.bytes = convert("EUC-JISX0213", "CP932", sjis);
        break;
    default:
        text.bytes = sjis;
        break;
    }
    text.found = encoding == kazoemi::InputEncoding::Utf16Le   ? "\xFF\xFE" + text.bytes
                 : encoding == kazoemi::InputEncoding::Utf16Be ? "\xFE\xFF" + text.bytes
                                                               : text.bytes;
    return texts.emplace(std::make_pair(kind, encoding), std::move(text)).first->second;
}

void setCharacters(benchmark::State& state, const EncodedText& text)
{
    state.counters["chars_per_second"] = benchmark::Counter(static_cast<double>(text.characters),
                                                            benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.bytes.size()));
}

// The survey of one encoding as FileScanner runs it: pieces of one read chunk through the
// decoding counter, then the fold. Shift_JIS takes the scan's own path, as in a run.
class EncodedSurvey {
public:
    EncodedSurvey(TextKind kind, kazoemi::InputEncoding encoding, bool automatic)
        : m_encoding(encoding), m_automatic(automatic), m_text(encodedText(kind, encoding)),
          m_bytes(automatic ? m_text.found : m_text.bytes)
    {
    }

    // One survey of the whole text.
    void run()
    {
        const auto* data = reinterpret_cast<const unsigned char*>(m_bytes.data());
        const std::size_t size = m_bytes.size();
        kazoemi::HalfWidthTally half;
        kazoemi::FullWidthTally full;
        if (m_encoding == kazoemi::InputEncoding::Sjis && !m_automatic) {
            m_counter.Begin();
            for (std::size_t pos = 0; pos < size; pos += kazoemi::kDefaultChunkSize) {
                m_counter.Feed(data + pos, std::min(kazoemi::kDefaultChunkSize, size - pos), m_log);
            }
            m_counter.End(m_log);
        } else {
            m_decoding.Begin(m_automatic ? kazoemi::InputEncoding::Auto : m_encoding, m_log);
            for (std::size_t pos = 0; pos < size; pos += kazoemi::kDefaultChunkSize) {
                m_decoding.Feed(data + pos, std::min(kazoemi::kDefaultChunkSize, size - pos));
            }
            m_decoding.End();
            m_readAsNamed = m_readAsNamed && m_decoding.encoding() == m_encoding;
        }
        m_counter.FoldInto(*m_catalogue, half, full);
        benchmark::DoNotOptimize(half);
        benchmark::DoNotOptimize(full);
    }

    const EncodedText& text() const { return m_text; }
    std::int64_t logLines() const { return m_logLines; }
    // Whether every survey read the text in the encoding it was made in.
    bool readAsNamed() const { return m_readAsNamed; }

private:
    const kazoemi::InputEncoding m_encoding;
    const bool m_automatic;
    const EncodedText& m_text;
    const std::string& m_bytes;
    const std::unique_ptr<kazoemi::CharCatalogue> m_catalogue = std::make_unique<kazoemi::CharCatalogue>();
    kazoemi::ByteCounter m_counter;
    kazoemi::DecodingCounter m_decoding{m_counter};
    std::int64_t m_logLines = 0;
    const kazoemi::LineSink m_log = [this](const std::string&) { ++m_logLines; };
    bool m_readAsNamed = true;
};

void scanEncoded(benchmark::State& state, TextKind kind, kazoemi::InputEncoding encoding, bool automatic)
{
    EncodedSurvey survey(kind, encoding, automatic);
    for (auto _ : state) {
        survey.run();
    }
    if (!survey.readAsNamed()) {
        state.SkipWithError("the automatic choice read the text in another encoding");
        return;
    }
    setCharacters(state, survey.text());
    state.counters["log_lines"] = static_cast<double>(survey.logLines());
}

const char* iconvNameOf(kazoemi::InputEncoding encoding)
{
    switch (encoding) {
    case kazoemi::InputEncoding::Utf8:
        return "UTF-8";
    case kazoemi::InputEncoding::Utf16Le:
        return "UTF-16LE";
    case kazoemi::InputEncoding::Utf16Be:
        return "UTF-16BE";
    case kazoemi::InputEncoding::EucJp:
        return "EUC-JP-MS";
    case kazoemi::InputEncoding::Iso2022Jp:
        return "ISO-2022-JP-3";  // the one that takes ESC ( I
    case kazoemi::InputEncoding::Sjis2004:
        return "SHIFT_JISX0213";
    case kazoemi::InputEncoding::EucJis2004:
        return "EUC-JISX0213";
    default:
        return "CP932";
    }
}

// glibc iconv decoding the text of an encoding to UTF-32, through a 16 MiB buffer.
class IconvDecoding {
public:
    IconvDecoding(TextKind kind, kazoemi::InputEncoding encoding)
        : m_text(encodedText(kind, encoding)), m_cd(iconv_open("UTF-32LE", iconvNameOf(encoding))),
          m_out(std::size_t{16} << 20)
    {
    }
    ~IconvDecoding()
    {
        if (opened()) {
            iconv_close(m_cd);
        }
    }
    IconvDecoding(const IconvDecoding&) = delete;
    IconvDecoding& operator=(const IconvDecoding&) = delete;

    bool opened() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Decodes the whole text once.
    void run()
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(m_text.bytes.data());
        std::size_t inLeft = m_text.bytes.size();
        while (inLeft > 0) {
            char* o = m_out.data();
            std::size_t outLeft = m_out.size();
            if (iconv(m_cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) && errno != E2BIG) {
                ++in;
                --inLeft;
                ++m_rejected;
            }
            benchmark::DoNotOptimize(m_out.data());
        }
    }
    const EncodedText& text() const { return m_text; }
    std::int64_t rejected() const { return m_rejected; }

private:
    const EncodedText& m_text;
    const iconv_t m_cd;
    std::vector<char> m_out;
    std::int64_t m_rejected = 0;
};

void iconvEncoded(benchmark::State& state, TextKind kind, kazoemi::InputEncoding encoding)
{
    IconvDecoding decoding(kind, encoding);
    if (!decoding.opened()) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    for (auto _ : state) {
        decoding.run();
    }
    setCharacters(state, decoding.text());
    state.counters["rejected"] = static_cast<double>(decoding.rejected());
}

// The survey of an encoding, the Shift-JIS scan of the same text and iconv decoding it, timed in
// turns within each iteration. This machine's speed can change by a third from one minute to the
// next (a shared host), so speeds measured minutes apart, as the benchmarks above are, can be far
// from their true ratio; measured in turns, whatever changes slows all three alike. Reports
// the survey's speed as multiples of the other two's: x_sjis and x_iconv.
void BM_InTurns(benchmark::State& state, TextKind kind, kazoemi::InputEncoding encoding)
{
    EncodedSurvey survey(kind, encoding, false);
    EncodedSurvey sjis(kind, kazoemi::InputEncoding::Sjis, false);
    IconvDecoding iconvDecoding(kind, encoding);
    if (!iconvDecoding.opened()) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration surveyTime{};
    Clock::duration sjisTime{};
    Clock::duration iconvTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        survey.run();
        const auto t1 = Clock::now();
        sjis.run();
        const auto t2 = Clock::now();
        iconvDecoding.run();
        const auto t3 = Clock::now();
        surveyTime += t1 - t0;
        sjisTime += t2 - t1;
        iconvTime += t3 - t2;
    }
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    // The three count the same characters: the ratio of their speeds is that of their times.
    state.counters["x_sjis"] = seconds(sjisTime) / seconds(surveyTime);
    state.counters["x_iconv"] = seconds(iconvTime) / seconds(surveyTime);
    state.counters["chars_per_second"] =
        static_cast<double>(survey.text().characters) * static_cast<double>(state.iterations()) / seconds(surveyTime);
}

// One increment per UTF-16 unit of the text into 64K counters, in rounds of eight as the block
// loops count, and nothing else: the most any count of this text can do at one increment a
// character. glibc's UTF-16 decoder runs at nearly a quarter of it, so 4 times its speed leaves
// the UTF-16 loop next to nothing beyond the increments.
void BM_Histogram16(benchmark::State& state, TextKind kind)
{
    const EncodedText& text = encodedText(kind, kazoemi::InputEncoding::Utf16Le);
    std::vector<std::uint16_t> units(text.bytes.size() / 2);
    std::memcpy(units.data(), text.bytes.data(), units.size() * 2);
    // The counts wrap after many iterations, which costs nothing and matters to no one.
    std::vector<std::uint32_t> counts(0x10000);
    const std::size_t whole = units.size() / 8 * 8;
    for (auto _ : state) {
        for (std::size_t i = 0; i < whole; i += 8) {
            for (std::size_t c = 0; c < 8; ++c) {
                ++counts[units[i + c]];
            }
        }
        benchmark::DoNotOptimize(counts.data());
    }
    setCharacters(state, text);
}

void BM_ScanEncoded(benchmark::State& state, TextKind kind, kazoemi::InputEncoding encoding)
{
    scanEncoded(state, kind, encoding, false);
}

void BM_ScanEncodedAuto(benchmark::State& state, TextKind kind, kazoemi::InputEncoding encoding)
{
    scanEncoded(state, kind, encoding, true);
}

void BM_IconvEncoded(benchmark::State& state, TextKind kind, kazoemi::InputEncoding encoding)
{
    iconvEncoded(state, kind, encoding);
}

#define KAZOEMI_BENCH_ENCODING(fn, kind, kindName, encoding, encodingName)                          \
    BENCHMARK_CAPTURE(fn, kindName##_##encodingName, TextKind::kind, kazoemi::InputEncoding::encoding) \
        ->Unit(benchmark::kMillisecond)
// The generated texts hold no code only JIS X 0213 has, so the automatic choice reads their
// Shift_JIS-2004 and EUC-JIS-2004 forms as Shift_JIS and EUC-JP: those two are timed named only.
#define KAZOEMI_BENCH_CHOOSABLE(fn, kind, kindName)                      \
    KAZOEMI_BENCH_ENCODING(fn, kind, kindName, Sjis, sjis);               \
    KAZOEMI_BENCH_ENCODING(fn, kind, kindName, Utf8, utf8);               \
    KAZOEMI_BENCH_ENCODING(fn, kind, kindName, Utf16Le, utf16le);         \
    KAZOEMI_BENCH_ENCODING(fn, kind, kindName, Utf16Be, utf16be);         \
    KAZOEMI_BENCH_ENCODING(fn, kind, kindName, EucJp, eucjp);             \
    KAZOEMI_BENCH_ENCODING(fn, kind, kindName, Iso2022Jp, iso2022jp)
#define KAZOEMI_BENCH_ENCODINGS(fn, kind, kindName)                       \
    KAZOEMI_BENCH_CHOOSABLE(fn, kind, kindName);                          \
    KAZOEMI_BENCH_ENCODING(fn, kind, kindName, Sjis2004, sjis2004);       \
    KAZOEMI_BENCH_ENCODING(fn, kind, kindName, EucJis2004, eucjis2004)

KAZOEMI_BENCH_ENCODINGS(BM_ScanEncoded, Prose, prose);
KAZOEMI_BENCH_ENCODINGS(BM_ScanEncoded, Markup, markup);
KAZOEMI_BENCH_CHOOSABLE(BM_ScanEncodedAuto, Prose, prose);
KAZOEMI_BENCH_CHOOSABLE(BM_ScanEncodedAuto, Markup, markup);
KAZOEMI_BENCH_ENCODINGS(BM_IconvEncoded, Prose, prose);
KAZOEMI_BENCH_ENCODINGS(BM_IconvEncoded, Markup, markup);
KAZOEMI_BENCH_ENCODINGS(BM_InTurns, Prose, prose);
KAZOEMI_BENCH_ENCODINGS(BM_InTurns, Markup, markup);
BENCHMARK_CAPTURE(BM_Histogram16, prose, TextKind::Prose)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Histogram16, markup, TextKind::Markup)->Unit(benchmark::kMillisecond);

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
