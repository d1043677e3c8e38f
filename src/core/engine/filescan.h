// SPDX-License-Identifier: MIT
#pragma once
// Reading, checking and decoding one input file as Shift-JIS, or in another encoding or the one it
// turns out to be in (see DecodingCounter), counting every character into the catalogue and the
// file's category counters.
//
// Files are read in fixed-size chunks, into a buffer no larger than the file needs (see
// BufferPool), so memory stays bounded whatever the file size, and the results are identical to
// decoding the whole file at once: the text check looks at the first 300
// bytes, and pairs, voiced marks and line numbers carry across chunk edges. A file's counts reach
// the catalogue only once the whole file has been read, so a read failure half way leaves nothing
// of that file behind. With jobs to spare, a large file is counted in parts at the same time (see
// SetJobs).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/bufferpool.h"
#include "engine/bytecounter.h"
#include "engine/charcatalogue.h"
#include "engine/decodingcounter.h"
#include "engine/encodingguess.h"
#include "engine/filecounts.h"
#include "engine/fileopener.h"
#include "engine/filesplit.h"
#include "engine/inputencoding.h"
#include "engine/linesink.h"
#include "engine/markupsource.h"
#include "engine/ngramcounter.h"
#include "engine/surveyview.h"
#include "engine/tallies.h"
#include "engine/textmode.h"
#include "util/systemerror.h"

namespace kazoemi {

enum class FileOutcome { Processed, OpenFailed, EmptyFile, NotText };

struct ScanResult {
    FileOutcome outcome = FileOutcome::OpenFailed;
    std::int64_t size = 0;  // bytes, for Processed
    // The encoding a processed file was read in: Sjis in Shift_JIS mode.
    InputEncoding encoding = InputEncoding::Sjis;
    // In Shift_JIS mode, the encoding a file plainly is in when it is not Shift_JIS (by its
    // byte-order mark, its UTF-8 or EUC-JP bytes, its ISO-2022-JP escape sequences), whether it
    // was processed or turned away as no text; Sjis when nothing says so, and in other modes.
    InputEncoding lookalike = InputEncoding::Sjis;
    // The characters CP932 cannot hold in a processed file read in another encoding.
    std::int64_t outsideCp932 = 0;
    // For OpenFailed, why (CP932): the system's text for the error of the open or of a read
    // ("No such file or directory", "Input/output error"), NotRegularFileText() or
    // ChangedWhileReadText(); empty when nobody knows (a played-back survey keeps no reasons).
    std::string reason{};
    // What leaving out a processed file's markup changed (kind None in plain mode, and for a
    // file read as it is).
    MarkupCounts markup{};

    // The reason is what the system said at the time, kept for the people reading about the run;
    // it is no part of what the run found, and a saved survey does not keep it.
    bool operator==(const ScanResult& other) const
    {
        return outcome == other.outcome && size == other.size && encoding == other.encoding &&
               lookalike == other.lookalike && outsideCp932 == other.outsideCp932 &&
               markup == other.markup;
    }
};

// What memory running out during a run is reported as: SystemError with the system's text for
// ENOMEM. It ends the run.
SystemError OutOfMemoryError();

// True unless one of the first 300 bytes is 0x00..0x06 or 0x0E..0x1F.
bool LooksLikeText(std::string_view bytes);

inline constexpr std::size_t kTextCheckBytes = 300;

// The jobs that can be of use: `jobs` (at least 1), but no more than twice the cores. Threads
// beyond that only wait for a core, each holding a scanner's buffers (a few megabytes).
int UsefulJobs(int jobs);
inline constexpr std::size_t kDefaultChunkSize = std::size_t{4} << 20;

// One file read and counted ahead of its turn (FileScanner::CountFile), for the thread whose turn
// it is to log, add and report it as ScanFile would have.
struct ScannedFile {
    ScanResult result;
    std::vector<std::string> log;  // the file's progress-log lines, in order
    FileCounts counts;             // for Processed
    std::exception_ptr failure;    // what ScanFile would have thrown, after the lines in `log`
    ReportBlock report;            // the file's report block, when made ahead (see FileFinisher)
};

class FileScanner {
public:
    // `encoding` is how every file is read: Shift_JIS (the scan as it always was), Auto (each file
    // in the encoding it turns out to be in) or a named one.
    // A file is read into a buffer from `pool` sized to it (at most a chunk), which the scanner
    // gives back once it has read a large file; without a pool it has one of its own.
    explicit FileScanner(CharCatalogue& catalogue, std::size_t chunkSize = kDefaultChunkSize,
                         FileOpener& opener = DefaultFileOpener(), InputEncoding encoding = InputEncoding::Sjis,
                         std::shared_ptr<BufferPool> pool = nullptr);
    ~FileScanner();
    FileScanner(const FileScanner&) = delete;
    FileScanner& operator=(const FileScanner&) = delete;

    // Surveys one file: adds to the catalogue and to `half` and `full`, appends error lines to the
    // log, and returns the outcome with the size of a processed file. A file that cannot be opened
    // or read, or that changes while it is read, is OpenFailed with its reason, its lines up to
    // where it failed and the open-error line in the log, and nothing of it counted. Throws
    // OutOfMemoryError when memory ran out.
    // `position`: the file's place in the run's list of paths, for the opener (see
    // FileOpener::openListed).
    ScanResult ScanFile(const std::string& path, HalfWidthTally& half, FullWidthTally& full,
                        const LineSink& log, std::size_t position = kNoListPosition);

    // Reads and counts one file into `out` (reusing its memory) without touching the catalogue,
    // so that scanners on other threads can read other files meanwhile. Throws nothing: a failure
    // is kept in `out`. When `cancel` becomes true the file is left half read and `out` is
    // meaningless.
    void CountFile(const std::string& path, ScannedFile& out, const std::atomic<bool>* cancel = nullptr,
                   std::size_t position = kNoListPosition);

    // How the next files are read (see the constructor).
    void SetInputEncoding(InputEncoding encoding) { m_encoding = encoding; }
    // What of the next files is counted: all their bytes (Plain, the default), or their text
    // without its markup (see MarkupSource), read in one pass each.
    void SetTextMode(TextMode mode) { m_textMode = mode; }

    // Jobs for one large file (1, the default: every file is counted in one pass). With more, a
    // file of at least `splitBytes` bytes whose source tells its size and gives readers of its
    // own (the default opener's do) is cut into up to `jobs` parts of at least two chunks each,
    // each starting just after a line feed (see FindSplit). It is counted in one pass until the
    // text check is over and the encoding is known (in Auto mode, found as one pass finds it;
    // usually within the first chunk), then in parts at the same time, the first on
    // the calling thread and each other one on a thread started for it, reading and counting a
    // chunk at a time. The parts are joined so that the counts, the log lines and their order and
    // numbers, the lookalike and the encoding read are those of one pass; so is a failed read: the
    // file's lines up to the chunk that failed, then the open-error line, nothing of the file
    // counted.
    // An ISO-2022-JP file is first scanned in parts for its escape sequences and shifts, so that
    // each part starts in the mode one pass would be in there. Counted in one pass all the same: a
    // file read in Auto mode that stays undecided (7-bit text) beyond its first part, a file with
    // no line feed to cut at.
    // The part threads besides the calling one are taken from `partThreads`, shared by the
    // scanners of one run (ReadAhead gives its scanners one of jobs - 1 threads); a file is cut into
    // fewer parts, or none, when fewer are free. Without it the scanner has jobs - 1 of its own.
    void SetJobs(int jobs, std::int64_t splitBytes = kDefaultSplitBytes,
                 std::shared_ptr<PartThreads> partThreads = nullptr);
    int jobs() const { return m_jobs; }
    std::int64_t splitBytes() const { return m_splitBytes; }

    // The n-grams of the next files, of `length` characters (2 or 3; 0, the default: none). They
    // come with the counts (ScannedFile::counts), or after ScanFile in fileNgrams(), the same for
    // any chunk size and any parts.
    void SetNgrams(int length) { m_ngrams.SetLength(length); }
    int ngrams() const { return m_ngrams.length(); }
    // The n-grams of the file ScanFile processed last; empty after one it did not process.
    const NgramCounts& fileNgrams() const { return m_fileNgrams; }
    // Where the n-grams of every file processed from now on are added, on the thread that counts
    // it, instead of being handed over (fileNgrams() and ScannedFile::counts stay empty); nullptr,
    // the default: handed over. A survey gives each of its threads a table of its own, which
    // spares the thread that takes the files in order one addition per distinct n-gram of each.
    void SetNgramTotals(NgramTable* totals)
    {
        m_ngramTotals = totals;
        m_ngrams.CountInto(totals);
    }

private:
    // Opens, checks and counts the file into m_counter; the counts are left there for the caller
    // (with what decoding adds in m_decoding). A failed open or read, or a file that changed, is
    // the file's outcome (OpenFailed with its reason), with nothing of it left to take.
    ScanResult readAndCount(const std::string& path, const LineSink& log, const std::atomic<bool>* cancel,
                            std::size_t position);
    ScanResult readOpened(ByteSource& source, const LineSink& log, const std::atomic<bool>* cancel);
    ScanResult readDecoded(ByteSource& source, std::size_t filled, const LineSink& log,
                           const std::atomic<bool>* cancel);

    // Counts the rest of a file whose first `counted` bytes (whole chunks) are counted, in parts
    // (filesplit.cpp); the counts are then in m_splitCounts. Nothing when the file is not to be
    // split: it goes on in one pass. `encoding`: Sjis in Shift_JIS mode, else the encoding the
    // file is decoded in.
    std::optional<ScanResult> countSplit(ByteSource& source, std::int64_t counted, InputEncoding encoding,
                                         const LineSink& log, const std::atomic<bool>* cancel);
    // The offsets at most `parts` - 1 parts after the first start at, all past `counted`; empty
    // when the file is not cut.
    std::vector<std::int64_t> cutPoints(ByteSource& source, std::int64_t size, std::int64_t counted,
                                        std::int64_t parts, InputEncoding encoding);
    // Counts one part read from `source`; the first goes on with the scanner's own counters.
    void countPart(FilePart& part, ByteSource& source, bool first, InputEncoding encoding,
                   const std::atomic<bool>* cancel);
    // ISO-2022-JP: the state each part after the first starts in (FilePart::isoState), from a scan
    // of the parts before it for escape sequences and shifts; false when a read failed.
    bool findModes(ByteSource& source, std::size_t count, const std::atomic<bool>* cancel);
    // Lets the lookalike watch see the parts after the first, as far as it still needs to.
    void watchParts(ByteSource& source, std::size_t parts);

    CharCatalogue& m_catalogue;
    FileOpener& m_opener;
    InputEncoding m_encoding;
    // Reads the next chunk of the file as ReadFull into a whole chunk would (fewer bytes only at the
    // end of the file), into m_buffer, which grows as the bytes come: to `expected` bytes at first
    // (what the file is thought to hold), then as far as a chunk. Returns the bytes read.
    std::size_t readChunk(ByteSource& source, std::size_t expected);
    // Gives a buffer larger than a small file needs back to the pool, after a file.
    void giveBackLarge();

    // A scanner keeps a buffer of up to this many bytes from one file to the next; a larger one
    // goes back to the pool, for the next large file of any scanner.
    static constexpr std::size_t kOwnBufferBytes = std::size_t{64} << 10;
    // What the first read of a file that does not tell its size expects.
    static constexpr std::size_t kUnknownSizeBytes = std::size_t{64} << 10;

    std::size_t m_chunk;  // bytes read and counted at a time
    std::shared_ptr<BufferPool> m_pool;
    ReadBuffer m_buffer;  // up to a chunk; the only file data held at any time

    TextMode m_textMode = TextMode::Plain;
    // How the file under way is decoded: m_encoding, or what its markup's text comes out in.
    InputEncoding m_fileEncoding = InputEncoding::Sjis;
    MarkupSource* m_markup = nullptr;  // the file under way's, while it is read
    std::unordered_map<char32_t, std::int64_t> m_markupOutside;  // of the file just read
    ByteCounter m_counter;
    DecodingCounter m_decoding{m_counter};
    LookalikeWatch m_watch;
    NgramCounter m_ngrams;
    NgramCounts m_fileNgrams;
    NgramTable* m_ngramTotals = nullptr;

    int m_jobs = 1;
    std::int64_t m_splitBytes = kDefaultSplitBytes;
    std::shared_ptr<PartThreads> m_partThreads;
    PartLog m_ownLog;  // the first part's lines, while a file is counted in parts
    std::vector<std::unique_ptr<FilePart>> m_parts;  // of the last file counted in parts
    FileCounts m_splitCounts;  // that file's counts, joined
    SharedNgramCounts m_partNgrams;  // its n-grams, when they go to m_ngramTotals
    bool m_wasSplit = false;   // the file just read was counted in parts
};

}  // namespace kazoemi
