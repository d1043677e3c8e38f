#include "engine/fileopener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/systemerror.h"

namespace kazoemi {
namespace {

class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : m_fd(fd) {}
    ~FdSource() override { ::close(m_fd); }
    FdSource(const FdSource&) = delete;
    FdSource& operator=(const FdSource&) = delete;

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

class PosixFileOpener : public FileOpener {
public:
    std::unique_ptr<ByteSource> open(const std::string& path) override
    {
        // O_NONBLOCK so that opening a FIFO with no writer returns at once instead of waiting;
        // anything but a regular file is then turned away before a byte is read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return nullptr;
        }
        auto source = std::make_unique<FdSource>(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            return nullptr;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        return source;
    }
};

}  // namespace

FileOpener& DefaultFileOpener()
{
    static PosixFileOpener opener;
    return opener;
}

}  // namespace kazoemi
