// SPDX-License-Identifier: MIT
#include "engine/streamopener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "util/systemerror.h"

namespace kazoemi {
namespace {

// A pipe, a terminal or standard input read from where it stands to its end. Its size is not
// known beforehand, so it is never read in parts, and nothing can tell whether it changed.
class StreamSource : public ByteSource {
public:
    explicit StreamSource(int fd) : m_fd(fd) {}
    ~StreamSource() override { ::close(m_fd); }
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    std::size_t read(char* dst, std::size_t capacity) override
    {
        for (;;) {
            const ssize_t n = ::read(m_fd, dst, capacity);
            if (n >= 0) {
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                throw SystemError(SystemErrorText(errno));
            }
        }
    }

private:
    int m_fd;
};

}  // namespace

OpenResult StreamOpener::open(const std::string& path)
{
    if (m_streamable.count(path) == 0) {
        return m_files.open(path);
    }
    if (path == "-") {
        // A copy of the descriptor, so that the source's close leaves standard input to the
        // process (a second "-" then reads its end: nothing).
        const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            return {nullptr, SystemErrorText(errno)};
        }
        return {std::make_unique<StreamSource>(fd), {}};
    }
    struct stat st {};
    // Pipes only: a device (/dev/zero, /dev/urandom) has no end and stays refused as the default
    // opener refuses it.
    if (::stat(path.c_str(), &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        return m_files.open(path);
    }
    // Named on purpose, so waiting for a FIFO's writer is what the user asked for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return {nullptr, SystemErrorText(errno)};
    }
    return {std::make_unique<StreamSource>(fd), {}};
}

}  // namespace kazoemi
