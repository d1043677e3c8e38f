#pragma once
// Reading, checking and decoding one input file as Shift-JIS, or in another encoding or the one it
// turns out to be in (see DecodingCounter), counting every character into the catalogue and the
// file's category counters.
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
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytecounter.h"
#include "engine/charcatalogue.h"
#include "engine/decodingcounter.h"
#include "engine/encodingdetect.h"
#include "engine/filecounts.h"
#include "engine/fileopener.h"
#include "engine/inputencoding.h"
#include "engine/linesink.h"
#include "engine/tallies.h"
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

    bool operator==(const ScanResult&) const = default;
};

// What memory running out during a run is reported as, as a failed read is: SystemError with the
// system's text for ENOMEM.
SystemError OutOfMemoryError();

// True unless one of the first 300 bytes is 0x00..0x06 or 0x0E..0x1F.
bool LooksLikeText(std::string_view bytes);

inline constexpr std::size_t kTextCheckBytes = 300;
inline constexpr std::size_t kDefaultChunkSize = std::size_t{4} << 20;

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
    // `encoding` is how every file is read: Shift_JIS (the scan as it always was), Auto (each file
    // in the encoding it turns out to be in) or a named one.
    explicit FileScanner(CharCatalogue& catalogue, std::size_t chunkSize = kDefaultChunkSize,
                         FileOpener& opener = DefaultFileOpener(), InputEncoding encoding = InputEncoding::Sjis);

    // Surveys one file: adds to the catalogue and to `half` and `full`, appends error lines to the
    // log, and returns the outcome with the size of a processed file. Throws SystemError when the
    // file opened but could not be read, or when memory ran out (OutOfMemoryError); nothing of that
    // file is then counted.
    ScanResult ScanFile(const std::string& path, HalfWidthTally& half, FullWidthTally& full,
                        const LineSink& log);

    // Reads and counts one file into `out` (reusing its memory) without touching the catalogue,
    // so that scanners on other threads can read other files meanwhile. Throws nothing: a failure
    // is kept in `out`. When `cancel` becomes true the file is left half read and `out` is
    // meaningless.
    void CountFile(const std::string& path, ScannedFile& out, const std::atomic<bool>* cancel = nullptr);

    // How the next files are read (see the constructor).
    void SetInputEncoding(InputEncoding encoding) { m_encoding = encoding; }

private:
    // Opens, checks and counts the file into m_counter; the counts are left there for the caller
    // (with what decoding adds in m_decoding).
    ScanResult readAndCount(const std::string& path, const LineSink& log, const std::atomic<bool>* cancel);
    ScanResult readDecoded(ByteSource& source, std::size_t filled, const LineSink& log,
                           const std::atomic<bool>* cancel);

    CharCatalogue& m_catalogue;
    FileOpener& m_opener;
    InputEncoding m_encoding;
    std::vector<char> m_buffer;  // one chunk; the only file data held at any time
    ByteCounter m_counter;
    DecodingCounter m_decoding{m_counter};
    LookalikeWatch m_watch;
};

}  // namespace kazoemi
