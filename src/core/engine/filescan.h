#pragma once
// Reading, checking and decoding one input file as Shift-JIS, counting every character into the
// catalogue and the file's category counters.
//
// Files are read in fixed-size chunks, so memory stays bounded whatever the file size, and the
// results are identical to decoding the whole file at once: the text check looks at the first 300
// bytes, and pairs, voiced marks and line numbers carry across chunk edges. A file's counts reach
// the catalogue only once the whole file has been read, so a read failure half way leaves nothing
// of that file behind.
#include <cstddef>
#include <cstdint>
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

// Counts the bytes of one file, fed in pieces, into per-code counts of its own; FoldInto() then
// adds them to the catalogue and the tallies. Reused from file to file without allocating.
class ByteCounter {
public:
    ByteCounter();

    // Starts a new file: forgets all counts and the decoding state.
    void Begin();
    // Decodes the next piece of the file. Broken double-byte sequences are logged as they are met.
    void Feed(const unsigned char* data, std::size_t size, const LineSink& log);
    // The file has ended: a lead byte still waiting for its trail byte is broken.
    void End(const LineSink& log);
    // Adds this file's counts to the catalogue and to `half` and `full`, then clears them.
    void FoldInto(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full);

    // Line feeds decoded so far in this file; the current line number is this plus one.
    std::int64_t lineFeeds() const { return static_cast<std::int64_t>(m_counts[0x0A]); }

private:
    void logInvalid(const LineSink& log, int bytes);

    // Counts keyed by code: single bytes by their value (control codes and bytes that are passed
    // over included), double-byte characters by lead * 256 + trail, voiced pairs by their pseudo
    // code 224..249 (those single bytes are lead bytes, so the slots are free).
    std::vector<std::uint64_t> m_counts;
    std::vector<bool> m_rowUsed;  // lead bytes seen, so folding a small file touches few rows
    std::int64_t m_invalid = 0;
    unsigned m_pendingLead = 0;  // a lead byte that ended the previous piece
    unsigned m_prevKana = 0;     // the half-width kana decoded just before, or 0
};

// Decodes one whole in-memory file (all of `bytes`), as a scan of a file with that content would.
void CountBuffer(std::string_view bytes, CharCatalogue& catalogue, HalfWidthTally& half,
                 FullWidthTally& full, const LineSink& log);

// Appends "エラー  ==> " and `message` (CP932) to the log.
void LogFileError(const LineSink& log, const std::string& message);

class FileScanner {
public:
    explicit FileScanner(CharCatalogue& catalogue, std::size_t chunkSize = kDefaultChunkSize,
                         FileOpener& opener = DefaultFileOpener());

    // Surveys one file: adds to the catalogue and to `half` and `full`, appends error lines to the
    // log, and returns the outcome with the size of a processed file. Throws SystemError when the
    // file opened but could not be read; nothing of that file is then counted.
    ScanResult ScanFile(const std::string& path, HalfWidthTally& half, FullWidthTally& full,
                        const LineSink& log);

private:
    CharCatalogue& m_catalogue;
    FileOpener& m_opener;
    std::vector<char> m_buffer;  // one chunk; the only file data held at any time
    ByteCounter m_counter;
};

}  // namespace kazoemi
