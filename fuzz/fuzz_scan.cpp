// SPDX-License-Identifier: MIT
// The scan takes any bytes a dropped file may hold, in pieces of any size. The input is
//
//   byte 0     the chunk size of the scanners (300 to 331 bytes, so that files of a few KB cross
//              many chunk edges)
//   byte 1     the size of each read the file hands out and of each piece fed to the counters
//              (1 to 256), and which of three flush intervals of the 32-bit cells they use
//   the rest   the file
//
// Beyond not crashing, three things must hold:
// - every way of counting agrees on every count, every tally and every log line: the scanner
//   (chunked, short reads), the scanner's read-ahead path for worker threads (CountFile, counts
//   added later), and counters with each block loop this processor has, fed in small pieces and
//   flushing their 32-bit cells often, against a counter fed the whole file at once;
// - a file that is empty or fails the text check is turned away with its line and counts nothing;
// - every byte of a processed file is accounted for exactly once (see checkAccounting).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/filescan.h"
#include "engine/tallies.h"
#include "fuzzcheck.h"
#include "util/sjistext.h"

namespace {

using namespace kazoemi;

// A file served from memory, `step` bytes at most per read.
class MemoryOpener : public FileOpener {
public:
    void serve(std::string_view bytes, std::size_t step)
    {
        m_bytes = bytes;
        m_step = step;
    }

    OpenResult open(const std::string&) override
    {
        return {std::make_unique<Source>(m_bytes, m_step), {}};
    }

private:
    class Source : public ByteSource {
    public:
        Source(std::string_view bytes, std::size_t step) : m_bytes(bytes), m_step(step) {}
        std::size_t read(char* dst, std::size_t capacity) override
        {
            const std::size_t n = std::min({capacity, m_step, m_bytes.size() - m_pos});
            m_bytes.copy(dst, n, m_pos);
            m_pos += n;
            return n;
        }

    private:
        std::string_view m_bytes;
        std::size_t m_step;
        std::size_t m_pos = 0;
    };

    std::string_view m_bytes;
    std::size_t m_step = 1;
};

struct Result {
    HalfWidthTally half;
    FullWidthTally full;
    std::vector<std::string> log;
};

LineSink collect(Result& result)
{
    return [&result](const std::string& line) { result.log.push_back(line); };
}

bool sameCounts(const CharCatalogue& a, const CharCatalogue& b)
{
    for (std::size_t i = 0; i < kCatalogueSize; ++i) {
        if (a.entries()[i].count != b.entries()[i].count) {
            return false;
        }
    }
    return true;
}

bool isLeadByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isPassedOver(unsigned b)
{
    return b == 0x00 || b == 0x7F || b == 0x80 || b == 0xA0 || b >= 0xFD;
}

// Bytes that the decoding passes over: those of the seven values that stand where a character
// would start. A lead byte always takes the byte after it, whatever that byte is, so a walk that
// only knows lead bytes finds them.
std::int64_t passedOverBytes(std::string_view bytes)
{
    std::int64_t n = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (isLeadByte(b)) {
            i += 2;
            continue;
        }
        n += isPassedOver(b) ? 1 : 0;
        ++i;
    }
    return n;
}

// Sums of the catalogue's counts by the groups the checks need, in one pass.
struct CountSums {
    std::int64_t all = 0;
    std::int64_t tab = 0;
    std::int64_t ascii = 0;       // 0x20..0x7E
    std::int64_t kana = 0;        // 0xA1..0xDF, the two marks on their own included
    std::int64_t voiced = 0;      // pairs, 224..249
    std::int64_t doubleByte = 0;  // 0x8140 and up
    bool negative = false;
};

CountSums sumCounts(const CharCatalogue& catalogue)
{
    CountSums s;
    for (const CharEntry& entry : catalogue.entries()) {
        const std::int64_t n = entry.count;
        s.negative = s.negative || n < 0;
        s.all += n;
        const unsigned code = entry.code;
        if (code == 0x09) {
            s.tab += n;
        } else if (code >= 0x20 && code <= 0x7E) {
            s.ascii += n;
        } else if (code >= 0xA1 && code <= 0xDF) {
            s.kana += n;
        } else if (code >= 224 && code <= 249) {
            s.voiced += n;
        } else if (code >= 0x8140) {
            s.doubleByte += n;
        }
    }
    return s;
}

// Every byte of the file is exactly one of: a counted character of one byte (the tab, ASCII, a
// half-width kana, a mark that formed no pair), a control code other than the tab, an invalid byte,
// a byte passed over, either byte of a double-byte character, or either byte of a voiced pair.
// A double-byte character and a voiced pair are counted once in the catalogue for their two bytes
// (the base kana of a pair is taken back when its mark comes), which gives:
//   size = sum of all catalogue counts + (control - tab) + invalid + passed over
//          + double-byte characters + voiced pairs
void checkAccounting(std::string_view bytes, const CharCatalogue& catalogue, const Result& r)
{
    const CountSums sums = sumCounts(catalogue);
    FUZZ_CHECK(!sums.negative);
    FUZZ_CHECK(sums.all + (r.half.control - r.half.tab) + r.half.invalid + passedOverBytes(bytes) +
                   sums.doubleByte + sums.voiced ==
               static_cast<std::int64_t>(bytes.size()));

    // The tallies tell the same story as the catalogue.
    FUZZ_CHECK(r.half.tab == sums.tab);
    FUZZ_CHECK(r.half.voiced == sums.voiced);
    FUZZ_CHECK(r.half.kana == sums.kana + sums.voiced);
    FUZZ_CHECK(r.half.space + r.half.symbol + r.half.digit + r.half.upper + r.half.lower == sums.ascii);
    FUZZ_CHECK(r.half.control >= r.half.tab + r.half.cr + r.half.lf);
    const FullWidthTally& f = r.full;
    const std::int64_t fullFields = f.space + f.symbol + f.digit + f.upper + f.lower + f.hiragana +
                                    f.katakana + f.greek + f.cyrillic + f.special + f.kanji1 +
                                    f.kanji2 + f.gaiji;
    FUZZ_CHECK(fullFields <= sums.doubleByte);

    // One line per broken sequence: two bytes each, one for a lead byte that ends the file. Line
    // numbers never go down and never pass the lines the file has.
    static const std::string prefix = Utf8ToSjis("エラー  ==> 不正な文字コード   Line ");
    const auto lines = static_cast<std::int64_t>(r.log.size());
    FUZZ_CHECK(r.half.invalid == 2 * lines || r.half.invalid == 2 * lines - 1);
    long previous = 1;
    for (const std::string& line : r.log) {
        FUZZ_CHECK(line.compare(0, prefix.size(), prefix) == 0);
        const std::string number = line.substr(prefix.size());
        FUZZ_CHECK(!number.empty() && number.size() < 12 &&
                   number.find_first_not_of("0123456789") == std::string::npos);
        const long n = std::stol(number);
        FUZZ_CHECK(n >= previous && n <= r.half.lf + 1);
        previous = n;
    }
}

// Decodes `bytes` with `counter`, fed `step` bytes at a time, into `catalogue`.
Result countInPieces(ByteCounter& counter, std::string_view bytes, std::size_t step, CharCatalogue& catalogue)
{
    Result r;
    const LineSink log = collect(r);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    catalogue.ResetCatalogue();
    counter.Begin();
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        counter.Feed(data + at, std::min(step, bytes.size() - at), log);
    }
    counter.End(log);
    counter.FoldInto(catalogue, r.half, r.full);
    return r;
}

// The counters fed in pieces: one per block loop and flush interval, made once.
ByteCounter& piecesCounter(BlockLoopChoice loop, std::size_t flushChoice)
{
    // Flushes that come every few blocks and one that rarely comes. A piece is cut at each flush,
    // so a flush after fewer than 64 bytes would keep the block loops from ever running.
    static constexpr std::size_t kFlushBytes[3] = {67, 190, 4093};
    static std::map<std::pair<BlockLoopChoice, std::size_t>, std::unique_ptr<ByteCounter>> counters;
    std::unique_ptr<ByteCounter>& counter = counters[{loop, flushChoice}];
    if (!counter) {
        counter = std::make_unique<ByteCounter>(kFlushBytes[flushChoice], loop);
    }
    return *counter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Everything large is made once: a fresh counter or scanner per input would spend the run
    // allocating and clearing its code table.
    static const auto scanned = std::make_unique<CharCatalogue>();
    static const auto whole = std::make_unique<CharCatalogue>();
    static const auto other = std::make_unique<CharCatalogue>();
    static ByteCounter counter;
    static MemoryOpener opener;
    static std::map<std::size_t, std::unique_ptr<FileScanner>> scanners;
    static ScannedFile ahead;

    std::size_t chunk = 300;
    std::size_t step = 1;
    if (size >= 2) {
        chunk = 300 + data[0] % 32;
        step = 1 + static_cast<std::size_t>(data[1]);
        data += 2;
        size -= 2;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::unique_ptr<FileScanner>& scanner = scanners[chunk];
    if (!scanner) {
        scanner = std::make_unique<FileScanner>(*scanned, chunk, opener);
    }
    scanned->ResetCatalogue();
    opener.serve(bytes, step);
    Result viaScanner;
    const ScanResult result = scanner->ScanFile("input", viaScanner.half, viaScanner.full, collect(viaScanner));

    // The read-ahead path: the same outcome and lines, and counts that add up to the same.
    opener.serve(bytes, step);
    scanner->CountFile("input", ahead);
    FUZZ_CHECK(!ahead.failure);
    FUZZ_CHECK(ahead.result.outcome == result.outcome && ahead.result.size == result.size);
    FUZZ_CHECK(ahead.log == viaScanner.log);

    if (size == 0 || !LooksLikeText(bytes)) {
        static const std::string empty = Utf8ToSjis("エラー  ==> ファイルが空です");
        static const std::string notText = Utf8ToSjis("エラー  ==> テキストファイルではありません");
        FUZZ_CHECK(result.outcome == (size == 0 ? FileOutcome::EmptyFile : FileOutcome::NotText));
        FUZZ_CHECK(viaScanner.log == std::vector<std::string>{size == 0 ? empty : notText});
        FUZZ_CHECK(viaScanner.half == HalfWidthTally{} && viaScanner.full == FullWidthTally{});
        FUZZ_CHECK(sumCounts(*scanned).all == 0 && !sumCounts(*scanned).negative);
        return 0;
    }
    FUZZ_CHECK(result.outcome == FileOutcome::Processed);
    FUZZ_CHECK(result.size == static_cast<std::int64_t>(size));

    const Result viaWhole = countInPieces(counter, bytes, bytes.size(), *whole);
    FUZZ_CHECK(viaScanner.half == viaWhole.half && viaScanner.full == viaWhole.full);
    FUZZ_CHECK(viaScanner.log == viaWhole.log);
    FUZZ_CHECK(sameCounts(*scanned, *whole));

    other->ResetCatalogue();
    Result viaAhead;
    ahead.counts.AddTo(*other, viaAhead.half, viaAhead.full);
    FUZZ_CHECK(viaAhead.half == viaWhole.half && viaAhead.full == viaWhole.full);
    FUZZ_CHECK(ahead.counts.half() == viaWhole.half && ahead.counts.full() == viaWhole.full);
    FUZZ_CHECK(sameCounts(*other, *whole));

    for (const BlockLoopChoice loop : {BlockLoopChoice::Portable, BlockLoopChoice::Avx2, BlockLoopChoice::Avx512}) {
        if (!BlockLoopAvailable(loop)) {
            continue;
        }
        const Result viaPieces = countInPieces(piecesCounter(loop, step % 3), bytes, step, *other);
        FUZZ_CHECK(viaPieces.half == viaWhole.half && viaPieces.full == viaWhole.full);
        FUZZ_CHECK(viaPieces.log == viaWhole.log);
        FUZZ_CHECK(sameCounts(*other, *whole));
    }

    checkAccounting(bytes, *whole, viaWhole);
    return 0;
}
