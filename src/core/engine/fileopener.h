// SPDX-License-Identifier: MIT
#pragma once
// How the engine opens and reads its input files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kazoemi {

// An opened input: read() fills up to `capacity` bytes and returns how many, 0 at the end. A read
// that fails throws SystemError with the system's text; the scanner makes that file an error file
// with that text as its reason, and the run goes on.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t read(char* dst, std::size_t capacity) = 0;

    // For counting one large file in parts (see FileScanner::SetJobs): the file's size in bytes
    // when known (-1 otherwise), and another source that reads the same open file from `offset`
    // bytes on, independently of this one, so that parts are read on other threads at the same
    // time (nullptr when the source cannot give one). A file is split only when its source does
    // both. The source given may outlive this one.
    virtual std::int64_t size() const { return -1; }
    virtual std::unique_ptr<ByteSource> readerAt(std::int64_t offset)
    {
        (void)offset;
        return nullptr;
    }

    // Asked once the whole file has been read, `bytesRead` bytes from its start to its end: true
    // when the file is not what it was when it was opened (its size or modification time differ
    // now, or it gave more or fewer bytes than its size said), so that what was counted is neither
    // the old file nor the new one. False when the source cannot tell.
    virtual bool changed(std::int64_t bytesRead) const
    {
        (void)bytesRead;
        return false;
    }
};

// Fills `buffer` (capacity bytes) as far as the source allows: fewer bytes only at the end of the
// file. Throws what the source's read throws.
std::size_t ReadFull(ByteSource& source, char* buffer, std::size_t capacity);

// An open that worked (`source`), or why it did not (`reason`, CP932: the system's text for the
// error, or NotRegularFileText() for a FIFO or a device).
struct OpenResult {
    std::unique_ptr<ByteSource> source;
    std::string reason;
};

// How input files are opened. The default opens regular files only, without ever blocking: a
// folder, a FIFO or a device is a file that cannot be opened. Tests replace it to simulate faults.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // No source, with the reason, when the path cannot be opened as a regular file.
    virtual OpenResult open(const std::string& path) = 0;

    // The same for the file at `position` in the list of paths a run reads (kNoListPosition when
    // the caller has no list): two files of a list may have one name (an archive can hold a name
    // twice), and the place tells them apart however the run's threads order their opens.
    virtual OpenResult openListed(const std::string& path, std::size_t position)
    {
        (void)position;
        return open(path);
    }

    // Whether the file is one of several read from one stream, one at a time (an archive's
    // members): a reader that keeps one of them open while it waits for another reader must
    // then not be one of several.
    virtual bool sharesAStream(const std::string& path) const
    {
        (void)path;
        return false;
    }
};

inline constexpr std::size_t kNoListPosition = SIZE_MAX;

// The default opener. When the process runs out of descriptors (EMFILE, ENFILE) an open waits
// for an input file of the process to be closed and tries again, and from then on no more input
// files are held open at once than there were when the limit was met, less a few left for the
// rest of the program (conversions, the log, a saved survey); it fails with that reason only when
// no input file is open to wait for and the limit still holds after a few seconds (a fraction of
// a second for the files after such a failure). So a low limit
// slows a run with many jobs down but never turns a readable file into an open error.
FileOpener& DefaultFileOpener();

// What a file that changed while it was read is refused with (CP932).
std::string ChangedWhileReadText();

}  // namespace kazoemi
