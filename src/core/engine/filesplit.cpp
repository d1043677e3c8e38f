// SPDX-License-Identifier: MIT
// FileScanner's counting of one large file in parts (see FileScanner::SetJobs), and where a file
// may be cut.
#include "engine/filesplit.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

#include "engine/encodingdetect.h"
#include "engine/filescan.h"

namespace kazoemi {

std::int64_t FindSplit(ByteSource& source, std::int64_t from, std::int64_t limit, InputEncoding encoding)
{
    const bool utf16 = encoding == InputEncoding::Utf16Le || encoding == InputEncoding::Utf16Be;
    if (!utf16 && encoding != InputEncoding::Sjis && encoding != InputEncoding::Utf8 && encoding != InputEncoding::EucJp &&
        encoding != InputEncoding::Iso2022Jp) {
        return -1;
    }
    if (utf16) {
        from += from & 1;
    }
    std::int64_t at = from;
    if (at < 0 || from >= limit) {
        return -1;
    }
    std::unique_ptr<ByteSource> reader = source.readerAt(at);
    if (!reader) {
        return -1;
    }
    // Lines are short: small reads first, so that little past the line feed is read, then
    // larger ones up to 64 KiB.
    std::vector<char> block(std::size_t{64} << 10);
    std::size_t blockSize = 256;
    while (at < limit) {
        auto want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(blockSize), limit - at));
        blockSize = std::min(blockSize * 2, block.size());
        if (utf16) {
            want &= ~std::size_t{1};  // whole units
        }
        const std::size_t n = ReadFull(*reader, block.data(), want);
        const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
        if (utf16) {
            const std::size_t lo = encoding == InputEncoding::Utf16Le ? 0 : 1;
            for (std::size_t k = 0; k + 1 < n; k += 2) {
                if (bytes[k + lo] == 0x0A && bytes[k + 1 - lo] == 0) {
                    return at + static_cast<std::int64_t>(k) + 2;
                }
            }
        } else {
            if (const void* lf = std::memchr(bytes, 0x0A, n)) {
                return at + (static_cast<const unsigned char*>(lf) - bytes) + 1;
            }
        }
        if (n < want || n == 0) {
            break;  // the end of the file
        }
        at += static_cast<std::int64_t>(n);
    }
    return -1;
}

std::string ShiftLineNumber(const std::string& line, std::int64_t lines)
{
    const std::size_t digits = line.find_last_not_of("0123456789") + 1;  // npos + 1 == 0
    std::int64_t number = 0;
    if (lines == 0 || digits == line.size() ||
        std::from_chars(line.data() + digits, line.data() + line.size(), number).ec != std::errc()) {
        return line;
    }
    return line.substr(0, digits) + std::to_string(number + lines);
}

void FileScanner::SetJobs(int jobs, std::int64_t splitBytes, std::shared_ptr<PartThreads> partThreads)
{
    m_jobs = UsefulJobs(jobs);
    m_splitBytes = splitBytes;
    m_partThreads = partThreads ? std::move(partThreads) : std::make_shared<PartThreads>(m_jobs - 1);
}

std::vector<std::int64_t> FileScanner::cutPoints(ByteSource& source, std::int64_t size, std::int64_t counted,
                                                 std::int64_t parts, InputEncoding encoding)
{
    std::vector<std::int64_t> cuts;
    std::int64_t from = counted + 1;
    for (std::int64_t j = 1; j < parts; ++j) {
        // Ideally at j / parts of the file; the next line start there, if one is near.
        const std::int64_t ideal = std::max(size / parts * j, from);
        const std::int64_t next = j + 1 < parts ? size / parts * (j + 1) : size - 1;
        std::int64_t cut = -1;
        try {
            cut = FindSplit(source, ideal, std::min(next, ideal + kSplitSearchBytes), encoding);
        } catch (...) {
            // A read that fails here is met again by the part that reads those bytes, which fails
            // the file as one pass would; here it only means no cut.
        }
        if (cut > 0) {
            cuts.push_back(cut);
            from = cut;
        }
    }
    return cuts;
}

std::optional<ScanResult> FileScanner::countSplit(ByteSource& source, std::int64_t counted, InputEncoding encoding,
                                                  const LineSink& log, const std::atomic<bool>* cancel)
{
    const auto chunk = static_cast<std::int64_t>(m_chunk);
    const std::int64_t size = source.size();
    if (m_jobs < 2 || !m_partThreads || size < m_splitBytes || size < 4 * chunk || counted % chunk != 0) {
        return std::nullopt;
    }
    // Parts of at least two chunks, one for each thread to be had; the bytes counted already lie
    // in the first part.
    const std::int64_t wanted = std::min<std::int64_t>(m_jobs, size / (2 * chunk));
    const int threads = m_partThreads->Take(static_cast<int>(wanted - 1));
    // The threads go back, and the parts' memory, however this ends.
    struct Release {
        FileScanner& scanner;
        int threads;
        ~Release()
        {
            scanner.m_partThreads->Give(threads);
            for (const std::unique_ptr<FilePart>& part : scanner.m_parts) {
                part->own.reset();
                part->source.reset();
                part->log.Clear();
            }
        }
    } release{*this, threads};
    if (threads == 0) {
        return std::nullopt;
    }
    const std::vector<std::int64_t> cuts = cutPoints(source, size, counted, threads + 1, encoding);
    const std::size_t count = cuts.size() + 1;
    if (count < 2) {
        return std::nullopt;
    }
    while (m_parts.size() < count) {
        m_parts.push_back(std::make_unique<FilePart>());
    }
    for (std::size_t j = 0; j < count; ++j) {
        FilePart& part = *m_parts[j];
        part.begin = j == 0 ? 0 : cuts[j - 1];
        part.end = j + 1 < count ? cuts[j] : size;
        part.last = j + 1 == count;
        part.failure = nullptr;
        part.failedChunk = -1;
        part.stopped = false;
        part.firstNonPlain = -1;
        part.log.Clear();
        if (j > 0) {
            part.source = source.readerAt(part.begin);
            if (!part.source) {
                return std::nullopt;
            }
            part.own = std::make_unique<PartCounters>(m_chunk);
            part.own->ngrams.SetLength(m_ngrams.length());
        }
    }
    // The first part goes on with the scanner's own counters; its lines from here on are held
    // like the others', since a failed read in a later part may take some of them back.
    m_parts[0]->begin = counted;
    if (encoding == InputEncoding::Iso2022Jp && !findModes(source, count, cancel)) {
        return std::nullopt;  // the rest goes in one pass, which meets the failed read itself
    }
    m_ownLog.Clear();

    // Every part counts its n-grams into one map for the file. The first part's counter is the
    // scanner's, which counts on its own again once the parts are through, whatever their end.
    m_partNgrams.Clear();
    struct Unshare {
        NgramCounter& counter;
        SharedNgramCounts& counts;
        bool keep = false;  // a file counted whole, for the survey's table
        ~Unshare()
        {
            counter.ShareInto(nullptr);
            if (!keep) {
                counts.Clear();
            }
        }
    } unshare{m_ngrams, m_partNgrams};
    if (m_ngrams.on()) {
        m_ngrams.ShareInto(&m_partNgrams);
        for (std::size_t j = 1; j < count; ++j) {
            m_parts[j]->own->ngrams.ShareInto(&m_partNgrams);
        }
    }
    const auto run = [this, &source, encoding, cancel](std::size_t j) noexcept {
        FilePart& part = *m_parts[j];
        try {
            countPart(part, j == 0 ? source : *part.source, j == 0, encoding, cancel);
        } catch (...) {
            part.failure = std::current_exception();
        }
    };
    std::vector<std::thread> partThreads;
    std::size_t started = 1;
    try {
        partThreads.reserve(count - 1);
        for (; started < count; ++started) {
            partThreads.emplace_back(run, started);
        }
    } catch (...) {
        // No more threads to be had: the parts left are counted here, after the first.
    }
    run(0);
    for (std::size_t j = started; j < count; ++j) {
        run(j);
    }
    for (std::thread& t : partThreads) {
        t.join();
    }

    // The lines in file order, each part's numbered on from the line feeds before it; after a
    // failure, only those of the chunks one pass would have counted before the one that failed.
    std::size_t failed = count;
    for (std::size_t j = 0; j < count; ++j) {
        if (m_parts[j]->stopped) {
            return ScanResult{FileOutcome::OpenFailed, 0};  // nobody will take this file
        }
        if (m_parts[j]->failure && failed == count) {
            failed = j;
        }
    }
    std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    if (failed < count && m_parts[failed]->failedChunk >= 0) {
        limit = m_parts[failed]->failedChunk / chunk * chunk;
    }
    std::int64_t lines = 0;
    for (std::size_t j = 0; j < count && j <= failed; ++j) {
        const FilePart& part = *m_parts[j];
        for (const auto& [chunkEnd, line] : (j == 0 ? m_ownLog : part.log).lines()) {
            if (chunkEnd <= limit) {
                log(ShiftLineNumber(line, lines));
            }
        }
        lines += part.counts.half().lf;
    }
    m_ownLog.Clear();
    if (failed < count) {
        std::rethrow_exception(m_parts[failed]->failure);
    }

    m_splitCounts = m_parts[0]->counts;
    std::int64_t total = m_parts[0]->end;
    for (std::size_t j = 1; j < count; ++j) {
        m_splitCounts.Add(m_parts[j]->counts);
        total += m_parts[j]->end - m_parts[j]->begin;
    }
    // The n-grams stay in m_partNgrams, for the survey's table to take them from there; counts
    // handed over are sorted out of it.
    m_ngrams.ShareInto(nullptr);
    if (m_ngramTotals == nullptr) {
        m_partNgrams.TakeCounts(m_splitCounts.ngrams);
    }
    unshare.keep = true;
    m_wasSplit = true;
    ScanResult result{FileOutcome::Processed, total};
    if (m_encoding == InputEncoding::Sjis) {
        watchParts(source, count);
        result.lookalike = m_watch.Finish();
    } else {
        result.encoding = m_decoding.encoding();
        result.outsideCp932 = m_splitCounts.outsideTotal();
    }
    return result;
}

bool FileScanner::findModes(ByteSource& source, std::size_t count, const std::atomic<bool>* cancel)
{
    // Each part but the last is scanned for what it does to the mode, at the same time; then the
    // state each part starts in follows from the one before, in order.
    std::vector<ModeScan> scans(count - 1);
    std::vector<char> failed(count - 1, 0);
    const auto scan = [&](std::size_t j) noexcept {
        FilePart& part = *m_parts[j];
        try {
            char* const buffer = j == 0 ? m_buffer.data() : part.own->buffer.get();
            std::unique_ptr<ByteSource> reader = source.readerAt(part.begin);
            for (std::int64_t at = part.begin; reader && at < part.end;) {
                if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
                    failed[j] = 1;
                    return;
                }
                const auto want = static_cast<std::size_t>(
                    std::min<std::int64_t>(part.end - at, static_cast<std::int64_t>(m_chunk)));
                const std::size_t n = ReadFull(*reader, buffer, want);
                if (n == 0) {
                    break;
                }
                scans[j].Feed(reinterpret_cast<const unsigned char*>(buffer), n);
                at += static_cast<std::int64_t>(n);
            }
            failed[j] = reader ? 0 : 1;
        } catch (...) {
            failed[j] = 1;
        }
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    try {
        for (; started + 1 < count; ++started) {
            threads.emplace_back(scan, started);
        }
    } catch (...) {
        // No more threads: the rest are scanned here.
    }
    scan(0);
    for (std::size_t j = started; j + 1 < count; ++j) {
        scan(j);
    }
    for (std::thread& t : threads) {
        t.join();
    }
    std::uint32_t state = m_decoding.isoState();
    for (std::size_t j = 0; j + 1 < count; ++j) {
        if (failed[j] != 0) {
            return false;
        }
        state = scans[j].Apply(state);
        m_parts[j + 1]->isoState = state;
    }
    return true;
}

void FileScanner::countPart(FilePart& part, ByteSource& source, bool first, InputEncoding encoding,
                            const std::atomic<bool>* cancel)
{
    const bool direct = m_encoding == InputEncoding::Sjis;
    char* const buffer = first ? m_buffer.data() : part.own->buffer.get();
    ByteCounter& counter = first ? m_counter : part.own->counter;
    DecodingCounter& decoding = first ? m_decoding : part.own->decoding;
    PartLog& log = first ? m_ownLog : part.log;
    NgramCounter& ngrams = first ? m_ngrams : part.own->ngrams;
    if (!first) {
        if (direct) {
            counter.Begin();
        } else {
            decoding.BeginPart(encoding, log.sink(), part.isoState);
        }
        ngrams.BeginPart(encoding, part.isoState);
    }
    // Reads end where one pass's chunks end, so that a failed read takes back the lines of the
    // same chunk as in one pass.
    const auto chunk = static_cast<std::int64_t>(m_chunk);
    std::int64_t at = part.begin;
    for (;;) {
        std::int64_t want = chunk - at % chunk;
        if (!part.last) {
            want = std::min(want, part.end - at);
        }
        if (want <= 0) {
            break;
        }
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            part.stopped = true;
            return;
        }
        log.Hold(at + want);
        std::size_t n = 0;
        try {
            n = ReadFull(source, buffer, static_cast<std::size_t>(want));
        } catch (...) {
            part.failedChunk = at;
            throw;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
        if (direct) {
            if (first) {
                m_watch.Feed(bytes, n);
            } else if (part.firstNonPlain < 0) {
                const std::size_t k = FirstNonPlainByte(bytes, n);
                part.firstNonPlain = k < n ? at + static_cast<std::int64_t>(k) : -1;
            }
            counter.Feed(bytes, n, log.sink());
        } else {
            decoding.Feed(bytes, n);
        }
        ngrams.Feed(bytes, n);
        at += static_cast<std::int64_t>(n);
        if (static_cast<std::int64_t>(n) < want) {
            break;  // the end of the file
        }
    }
    part.end = at;
    if (direct) {
        counter.End(log.sink());
        counter.TakeCounts(part.counts);
    } else {
        decoding.End();
        counter.TakeCounts(part.counts);
        part.counts.AddDecoded(decoding.invalidBytes(), decoding.outside());
    }
    ngrams.End(encoding);
    ngrams.TakeCounts(part.counts.ngrams);
}

void FileScanner::watchParts(ByteSource& source, std::size_t parts)
{
    // The watch saw the first part. It usually decides within the first bytes above 0x7F; until
    // then it must see the bytes of the next parts in order, but while it waits for the first
    // byte above 0x7F or ESC, the bytes before that one change nothing.
    for (std::size_t j = 1; j < parts && !m_watch.decided(); ++j) {
        const FilePart& part = *m_parts[j];
        const std::int64_t from = m_watch.waitsForNonPlain() ? part.firstNonPlain : part.begin;
        if (from < 0) {
            continue;
        }
        std::unique_ptr<ByteSource> reader = source.readerAt(from);
        for (std::int64_t at = from; reader && at < part.end && !m_watch.decided();) {
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(part.end - at, static_cast<std::int64_t>(m_chunk)));
            const std::size_t n = ReadFull(*reader, m_buffer.data(), want);
            if (n == 0) {
                break;
            }
            m_watch.Feed(reinterpret_cast<const unsigned char*>(m_buffer.data()), n);
            at += static_cast<std::int64_t>(n);
        }
    }
}

}  // namespace kazoemi
