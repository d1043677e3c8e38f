// SPDX-License-Identifier: MIT
#pragma once
// Counting one large file in parts, on threads of their own, for FileScanner (see
// FileScanner::SetJobs): where a file may be cut, and what each part keeps until the parts are
// joined.
//
// A part starts just after a line feed that every decoder takes as a character of its own, so it
// starts with nothing carried over: no lead byte waiting, no half-width kana waiting for its mark
// (a line feed keeps them apart), no sequence cut off. Each part is counted into counters of its
// own, its log lines numbered from its own first line; the join adds the counts and renumbers the
// lines by the line feeds of the parts before.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/bytecounter.h"
#include "engine/decodingcounter.h"
#include "engine/filecounts.h"
#include "engine/fileopener.h"
#include "engine/inputencoding.h"
#include "engine/iso2022jpdecoder.h"
#include "engine/linesink.h"
#include "engine/ngramcounter.h"

namespace kazoemi {

// Files of at least this many bytes are counted in parts when there are jobs for them.
inline constexpr std::int64_t kDefaultSplitBytes = std::int64_t{16} << 20;

// How far past the point where a part would ideally start a line feed is looked for; a file with
// longer lines there is cut in fewer parts.
inline constexpr std::int64_t kSplitSearchBytes = std::int64_t{1} << 20;

// Where a file read in `encoding` may be cut: the offset just after the first line feed at or
// after `from`, no further than `limit`; -1 when there is none, or when files in `encoding` are not
// cut (the undecided Auto and ASCII). `source` is any source of the file (only its readerAt is
// used). In UTF-8, EUC-JP and ISO-2022-JP a line feed is always a character of its own: a
// sequence it breaks is an error that ends before it (ISO-2022-JP's mode runs on across it: see
// ModeScan). In Shift_JIS a
// line feed right after a lead byte is that byte's broken second byte, not a line end, but the
// next byte starts afresh all the same, and the part before counts the pair as one pass does, so
// any line feed will do. In UTF-16 a line feed is the unit 0x000A at an even offset, which a high
// surrogate before it does not take either.
std::int64_t FindSplit(ByteSource& source, std::int64_t from, std::int64_t limit, InputEncoding encoding);

// `line` with the number it ends in (a counter's error line ends in the number of the line it
// stands on, "... Line 12") raised by `lines`; unchanged when it ends in no number.
std::string ShiftLineNumber(const std::string& line, std::int64_t lines);

// The progress-log lines of one part: passed straight on while the file is counted in one pass,
// held while it is counted in parts, each with the end of the chunk it was logged in, until the
// parts before are joined. One per part; not to be moved (its sink refers to it).
class PartLog {
public:
    PartLog() : m_sink([this](const std::string& line) { add(line); }) {}
    PartLog(const PartLog&) = delete;
    PartLog& operator=(const PartLog&) = delete;

    // Lines go straight to `to` (which must stay valid meanwhile); what was held is dropped.
    void Pass(const LineSink& to)
    {
        m_to = &to;
        m_lines.clear();
    }
    // Lines are held from now on; `chunkEnd` is the file offset just past the chunk being counted.
    void Hold(std::int64_t chunkEnd)
    {
        m_to = nullptr;
        m_chunkEnd = chunkEnd;
    }
    // Holds nothing, and holds the next lines.
    void Clear()
    {
        m_to = nullptr;
        m_lines.clear();
    }

    const LineSink& sink() const { return m_sink; }
    // The lines held, each with the end of its chunk.
    const std::vector<std::pair<std::int64_t, std::string>>& lines() const { return m_lines; }

private:
    void add(const std::string& line)
    {
        if (m_to != nullptr) {
            (*m_to)(line);
        } else {
            m_lines.emplace_back(m_chunkEnd, line);
        }
    }

    LineSink m_sink;
    const LineSink* m_to = nullptr;
    std::int64_t m_chunkEnd = 0;
    std::vector<std::pair<std::int64_t, std::string>> m_lines;
};

// The threads that may count parts besides the threads of a run, shared by the run's scanners
// (see FileScanner::SetJobs): however many of them cut a file at the same time, no more part
// threads than this run at once, so the threads and the memory of parts stay bounded by the jobs.
class PartThreads {
public:
    explicit PartThreads(int threads) : m_free(threads) {}
    // Up to `wanted` threads, as many as are free now (maybe none).
    int Take(int wanted)
    {
        int free = m_free.load();
        while (free > 0 && wanted > 0) {
            const int taken = std::min(free, wanted);
            if (m_free.compare_exchange_weak(free, free - taken)) {
                return taken;
            }
        }
        return 0;
    }
    void Give(int threads) { m_free += threads; }

private:
    std::atomic<int> m_free;
};

// The read buffer (not set to anything: reads fill it) and counters a part after the first counts
// with: a chunk and about 800 KiB, made for each file counted in parts and let go after it.
struct PartCounters {
    explicit PartCounters(std::size_t chunkSize) : buffer(std::make_unique_for_overwrite<char[]>(chunkSize)) {}

    std::unique_ptr<char[]> buffer;
    ByteCounter counter;
    DecodingCounter decoding{counter};
    NgramCounter ngrams;
};

// One part of a file counted in parts. The first part counts with the scanner's own counters; the
// others with their `own`.
struct FilePart {
    // [begin, end) of the file; the last part reads on to the end of the file.
    std::int64_t begin = 0;
    std::int64_t end = 0;
    bool last = false;
    std::unique_ptr<ByteSource> source;  // for the parts after the first
    PartLog log;
    FileCounts counts;
    // What ended the part early: a failed read (failedChunk: the offset the failed read started
    // at) or memory running out; or the run being stopped.
    std::exception_ptr failure;
    std::int64_t failedChunk = -1;
    bool stopped = false;
    // In Shift_JIS mode, the offset of the part's first byte above 0x7F or ESC (-1: none), which
    // tells whether the lookalike watch must look at the part (see FileScanner).
    std::int64_t firstNonPlain = -1;
    // ISO-2022-JP: the decoder's state where the part starts (see ModeScan).
    std::uint32_t isoState = 0;
    std::unique_ptr<PartCounters> own;
};

}  // namespace kazoemi
