#include "engine/fileopener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include "util/systemerror.h"

namespace kazoemi {
namespace {

// An open file descriptor, closed when the owner goes, on every path.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd& operator=(UniqueFd&&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Reads by position (pread), so that several sources may share one descriptor and read different
// parts of the file on different threads.
class FdSource : public ByteSource {
public:
    FdSource(std::shared_ptr<const UniqueFd> fd, std::int64_t size, std::int64_t offset)
        : m_fd(std::move(fd)), m_size(size), m_offset(offset)
    {
    }

    std::size_t read(char* dst, std::size_t capacity) override
    {
        for (;;) {
            const ssize_t n = ::pread(m_fd->get(), dst, capacity, static_cast<off_t>(m_offset));
            if (n >= 0) {
                m_offset += n;
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                throw SystemError(SystemErrorText(errno));
            }
        }
    }

    std::int64_t size() const override { return m_size; }

    std::unique_ptr<ByteSource> readerAt(std::int64_t offset) override
    {
        return std::make_unique<FdSource>(m_fd, m_size, offset);
    }

private:
    std::shared_ptr<const UniqueFd> m_fd;
    std::int64_t m_size;  // as it was when the file was opened
    std::int64_t m_offset;
};

class PosixFileOpener : public FileOpener {
public:
    std::unique_ptr<ByteSource> open(const std::string& path) override
    {
        // O_NONBLOCK so that opening a FIFO with no writer returns at once instead of waiting;
        // anything but a regular file is then turned away before a byte is read. The descriptor
        // is owned from the moment it exists, so that no way out (a refusal, memory running out
        // for the source) leaves it open.
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!fd.valid()) {
            return nullptr;
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return nullptr;
        }
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
        }
        return std::make_unique<FdSource>(std::make_shared<const UniqueFd>(std::move(fd)), static_cast<std::int64_t>(st.st_size), 0);
    }
};

}  // namespace

std::size_t ReadFull(ByteSource& source, char* buffer, std::size_t capacity)
{
    std::size_t filled = 0;
    while (filled < capacity) {
        const std::size_t n = source.read(buffer + filled, capacity - filled);
        if (n == 0) {
            break;
        }
        filled += n;
    }
    return filled;
}

FileOpener& DefaultFileOpener()
{
    static PosixFileOpener opener;
    return opener;
}

}  // namespace kazoemi
