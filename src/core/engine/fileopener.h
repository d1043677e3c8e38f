#pragma once
// How the engine opens and reads its input files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kazoemi {

// An opened input: read() fills up to `capacity` bytes and returns how many, 0 at the end. A read
// that fails throws SystemError (it ends the whole run).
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
};

// Fills `buffer` (capacity bytes) as far as the source allows: fewer bytes only at the end of the
// file. Throws what the source's read throws.
std::size_t ReadFull(ByteSource& source, char* buffer, std::size_t capacity);

// How input files are opened. The default opens regular files only, without ever blocking: a
// folder, a FIFO or a device is a file that cannot be opened. Tests replace it to simulate faults.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // nullptr when the path cannot be opened as a regular file.
    virtual std::unique_ptr<ByteSource> open(const std::string& path) = 0;
};
FileOpener& DefaultFileOpener();

}  // namespace kazoemi
