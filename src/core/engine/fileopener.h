#pragma once
// How the engine opens and reads its input files.
#include <cstddef>
#include <memory>
#include <string>

namespace kazoemi {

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

}  // namespace kazoemi
