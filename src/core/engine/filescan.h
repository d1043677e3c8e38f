#pragma once
// Reading, checking and decoding one input file as Shift-JIS, counting every character into the
// catalogue and the file's category counters.
//
// Files are read in fixed-size chunks, so memory stays bounded whatever the file size, and the
// results are identical to decoding the whole file at once: the text check looks at the first 300
// bytes, and pairs, voiced marks and line numbers carry across chunk edges. A file's counts reach
// the catalogue only once the whole file has been read, so a read failure half way leaves nothing
// of that file behind.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/tallies.h"

namespace kazoemi {

enum class FileOutcome { Processed, OpenFailed, EmptyFile, NotText };

struct ScanResult {
    FileOutcome outcome = FileOutcome::OpenFailed;
    std::int64_t size = 0;  // bytes, for Processed
};

// Appends one CP932 line to the progress log.
using LineSink = std::function<void(const std::string&)>;

// An opened input: read() fills up to `capacity` bytes and returns how many, 0 at the end. A read
// that fails throws SystemError (it ends the whole run).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t read(char* dst, std::size_t capacity) = 0;
};

// How input files are opened. The default opens regular files only, without ever blocking: a
// folder, a FIFO or a device is a file that cannot be opened. Tests replace it to simulate faults.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // nullptr when the path cannot be opened as a regular file.
    virtual std::unique_ptr<ByteSource> open(const std::string& path) = 0;
};
FileOpener& DefaultFileOpener();

// True unless one of the first 300 bytes is 0x00..0x06 or 0x0E..0x1F.
bool LooksLikeText(std::string_view bytes);

inline constexpr std::size_t kTextCheckBytes = 300;
inline constexpr std::size_t kDefaultChunkSize = std::size_t{4} << 20;

// The counter keeps its counts in 32-bit cells and moves them into 64-bit totals at the latest
// after this many bytes of one file, so that no cell can overflow, whatever the file's size.
inline constexpr std::size_t kCounterFlushBytes = 0x7FFFFFFF;

// What one file adds to the catalogue and to the tallies, taken out of a ByteCounter. Lets a file
// be counted on one thread and its counts be added to the catalogue on another. A few kilobytes:
// one record per distinct character of the file.
class FileCounts {
public:
    // Adds the counts to the catalogue's entries and the file's tallies to `half` and `full`.
    void AddTo(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full) const;

    const HalfWidthTally& half() const { return m_half; }
    const FullWidthTally& full() const { return m_full; }

    struct Entry {
        std::int32_t index;  // into CharCatalogue::entries()
        std::int64_t count;
    };

private:
    friend class ByteCounter;
    HalfWidthTally m_half;
    FullWidthTally m_full;
    std::vector<Entry> m_entries;
};

// The loops that count 64-byte blocks: the portable one every processor runs, one for x86-64
// processors with BMI1/2 and AVX2, one for those with AVX-512 (BW and VBMI2). Fastest is the best
// this processor has. All give the same counts; tests run each one the processor has.
enum class BlockLoopChoice { Fastest, Portable, Bmi2, Avx512 };
bool BlockLoopAvailable(BlockLoopChoice loop);

// Counts the bytes of one file, fed in pieces, into per-code counts of its own; TakeCounts() or
// FoldInto() then hands them on. Reused from file to file without allocating; about 260 KiB (and
// 512 KiB more once a single file passes 2 GiB). One counter serves one file at a time on one
// thread; separate counters may run on separate threads.
//
// The decoding is the byte-by-byte walk of the file, done 64 bytes at a time where it can be: a
// block without a byte above 0x7F is a plain byte count, and in a block with double-byte
// characters the positions of the lead bytes are found from bit masks of the whole block, so the
// loop runs once per character instead of branching on the class of every byte.
class ByteCounter {
public:
    // `flushBytes` (at least 1, at most kCounterFlushBytes) bounds the bytes counted between two
    // moves of the 32-bit cells; tests pass a small value to reach that edge without gigabytes.
    // `loop` picks the block loop; one the processor lacks falls back to the portable one.
    explicit ByteCounter(std::size_t flushBytes = kCounterFlushBytes,
                         BlockLoopChoice loop = BlockLoopChoice::Fastest);

    // Starts a new file: forgets all counts and the decoding state.
    void Begin();
    // Decodes the next piece of the file. Broken double-byte sequences are logged as they are met.
    void Feed(const unsigned char* data, std::size_t size, const LineSink& log);
    // The file has ended: a lead byte still waiting for its trail byte is broken.
    void End(const LineSink& log);
    // Moves this file's counts into `counts` (replacing what it held; its memory is reused) and
    // clears them here. Touches no catalogue: the categories of the tallies follow the class bits
    // of the catalogue's fixed table.
    void TakeCounts(FileCounts& counts);
    // Adds this file's counts to the catalogue and to `half` and `full`, then clears them.
    void FoldInto(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full);

    // Line feeds decoded so far in this file; the current line number is this plus one.
    std::int64_t lineFeeds() const;

private:
    void feedSpan(const unsigned char* p, const unsigned char* end, const LineSink& log);
    const unsigned char* decodeBytes(const unsigned char* p, const unsigned char* stop,
                                     const unsigned char* end, const LineSink& log);
    // The count of a single-byte code so far: the 64-bit total plus what the cells hold.
    std::uint64_t singleCount(unsigned code) const;
    void flushCells();
    void clearAll();
    void logInvalid(const LineSink& log, int bytes);

    // Counts keyed by the two bytes of a double-byte character as one 16-bit number in the
    // machine's byte order, so that a character's cell is one plain 16-bit load away. The first
    // rows, which no character uses (a byte 0..8 as trail or lead byte), hold single bytes by
    // value in eight copies (rows 0..7; row 0 also the voiced pairs at their pseudo codes 224..249
    // and the base kana that a pair takes back) and spare counts (row 8). A copy may wrap below
    // zero for a while; only the sum of the eight is read.
    std::vector<std::uint32_t> m_cells;
    // 64-bit totals the cells are moved into, laid out as m_cells; allocated only for files of
    // more than kCounterFlushBytes bytes.
    std::vector<std::uint64_t> m_wide;
    FileCounts m_scratch;  // FoldInto's counts, kept for their memory
    std::size_t m_flushBytes;
    std::size_t m_sinceFlush = 0;  // bytes fed since the cells were last moved
    BlockLoopChoice m_loop;
    bool m_dirty = false;  // counts were made that have not been taken
    std::int64_t m_invalid = 0;
    unsigned m_pendingLead = 0;  // a lead byte that ended the previous piece
    unsigned m_prevKana = 0;     // the half-width kana decoded just before, or 0
};

// Decodes one whole in-memory file (all of `bytes`), as a scan of a file with that content would.
void CountBuffer(std::string_view bytes, CharCatalogue& catalogue, HalfWidthTally& half,
                 FullWidthTally& full, const LineSink& log);

// Appends "エラー  ==> " and `message` (CP932) to the log.
void LogFileError(const LineSink& log, const std::string& message);

// One file read and counted ahead of its turn (FileScanner::CountFile), for the thread whose turn
// it is to log, add and report it as ScanFile would have.
struct ScannedFile {
    ScanResult result;
    std::vector<std::string> log;  // the file's progress-log lines, in order
    FileCounts counts;             // for Processed
    std::exception_ptr failure;    // what ScanFile would have thrown, after the lines in `log`
};

class FileScanner {
public:
    explicit FileScanner(CharCatalogue& catalogue, std::size_t chunkSize = kDefaultChunkSize,
                         FileOpener& opener = DefaultFileOpener());

    // Surveys one file: adds to the catalogue and to `half` and `full`, appends error lines to the
    // log, and returns the outcome with the size of a processed file. Throws SystemError when the
    // file opened but could not be read; nothing of that file is then counted.
    ScanResult ScanFile(const std::string& path, HalfWidthTally& half, FullWidthTally& full,
                        const LineSink& log);

    // Reads and counts one file into `out` (reusing its memory) without touching the catalogue,
    // so that scanners on other threads can read other files meanwhile. Throws nothing: a failure
    // is kept in `out`. When `cancel` becomes true the file is left half read and `out` is
    // meaningless.
    void CountFile(const std::string& path, ScannedFile& out, const std::atomic<bool>* cancel = nullptr);

private:
    // Opens, checks and counts the file into m_counter; the counts are left there for the caller.
    ScanResult readAndCount(const std::string& path, const LineSink& log, const std::atomic<bool>* cancel);

    CharCatalogue& m_catalogue;
    FileOpener& m_opener;
    std::vector<char> m_buffer;  // one chunk; the only file data held at any time
    ByteCounter m_counter;
};

}  // namespace kazoemi
