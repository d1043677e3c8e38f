// SPDX-License-Identifier: MIT
#include "engine/fileopener.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "util/outputfile.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

// The descriptors the process's input files hold, over every thread and scanner. A run with
// many jobs under a low limit on descriptors would otherwise take every one of them, and a file
// that could be read would be reported as one that cannot be opened.
class DescriptorGate {
public:
    // Opens `path`; -1 with `error` set when it cannot be opened. Waits for a descriptor while
    // the process has none left and an input file holds one.
    int open(const char* path, int flags, int& error)
    {
        using namespace std::chrono_literals;
        std::unique_lock lock(m_mutex);
        auto lastTry = std::chrono::steady_clock::now();
        for (;;) {
            m_freed.wait(lock, [this] { return m_held < m_cap; });
            ++m_held;
            lock.unlock();
            int fd = -1;
            do {
                fd = ::open(path, flags);
            } while (fd < 0 && errno == EINTR);
            const int openError = errno;
            lock.lock();
            if (fd >= 0) {
                return fd;
            }
            --m_held;
            if (openError != EMFILE && openError != ENFILE) {
                error = openError;
                return -1;
            }
            if (m_held > 0) {
                // Other input files hold descriptors: hold no more than they do now, less a few
                // for the rest of the program, and wait for one of them to be closed.
                m_cap = std::min(m_cap, std::max(1, m_held - kSpare));
                m_freed.wait_for(lock, 50ms);
                lastTry = std::chrono::steady_clock::now();
                continue;
            }
            // None of ours to wait for: something else holds them, perhaps for a moment. Once that
            // wait has been in vain, the process is plainly short for good, and the files after it
            // are not kept waiting as long each.
            if (std::chrono::steady_clock::now() - lastTry > m_patience) {
                m_patience = kShortPatience;
                error = openError;
                return -1;
            }
            m_freed.wait_for(lock, 20ms);
        }
    }

    // An input file's descriptor was closed.
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            --m_held;
        }
        m_freed.notify_all();
    }

private:
    static constexpr int kSpare = 2;
    static constexpr std::chrono::milliseconds kShortPatience{200};

    std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_held = 0;
    // Lowered for good once the limit is met: limits are seldom raised while a program runs.
    int m_cap = INT_MAX;
    std::chrono::steady_clock::duration m_patience = std::chrono::seconds(5);
};

DescriptorGate& gate()
{
    static DescriptorGate instance;
    return instance;
}

// An open file descriptor of an input file, closed when the owner goes, on every path.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            gate().release();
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

// An open input file and what it was when it was opened.
struct OpenFile {
    UniqueFd fd;
    std::int64_t size;
    struct timespec mtime;
};

// Whether the file on `fd` lies on a file system whose files make up their contents as they are
// read (/proc, /sys and the like), whose sizes say nothing of what a read gives.
bool madeUpSizes(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case SECURITYFS_MAGIC:
        return true;
    default:
        return false;
    }
}

// Reads by position (pread), so that several sources may share one descriptor and read different
// parts of the file on different threads.
class FdSource : public ByteSource {
public:
    FdSource(std::shared_ptr<const OpenFile> file, std::int64_t offset) : m_file(std::move(file)), m_offset(offset) {}

    std::size_t read(char* dst, std::size_t capacity) override
    {
        for (;;) {
            const std::size_t want = std::min(capacity, m_readLimit);
            const ssize_t n = ::pread(m_file->fd.get(), dst, want, static_cast<off_t>(m_offset));
            if (n >= 0) {
                m_offset += n;
                return static_cast<std::size_t>(n);
            }
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            // Some files cannot give a large read at once (a /proc file buffers it whole in the
            // kernel and refuses with ENOMEM): smaller reads, down to a page, before giving up.
            if ((error == ENOMEM || error == EINVAL) && want > kSmallestRead) {
                m_readLimit = std::max(want / 2, kSmallestRead);
                continue;
            }
            throw SystemError(SystemErrorText(error));
        }
    }

    std::int64_t size() const override { return m_file->size; }

    std::unique_ptr<ByteSource> readerAt(std::int64_t offset) override
    {
        return std::make_unique<FdSource>(m_file, offset);
    }

    bool changed(std::int64_t bytesRead) const override
    {
        struct stat st {};
        if (::fstat(m_file->fd.get(), &st) != 0) {
            return true;
        }
        if (static_cast<std::int64_t>(st.st_size) != m_file->size || st.st_mtim.tv_sec != m_file->mtime.tv_sec ||
            st.st_mtim.tv_nsec != m_file->mtime.tv_nsec) {
            return true;
        }
        return bytesRead != m_file->size && !madeUpSizes(m_file->fd.get());
    }

private:
    static constexpr std::size_t kSmallestRead = 4096;

    std::shared_ptr<const OpenFile> m_file;
    std::int64_t m_offset;
    std::size_t m_readLimit = SIZE_MAX;
};

class PosixFileOpener : public FileOpener {
public:
    OpenResult open(const std::string& path) override
    {
        // O_NONBLOCK so that opening a FIFO with no writer returns at once instead of waiting;
        // anything but a regular file is then turned away before a byte is read. The descriptor
        // is owned from the moment it exists, so that no way out (a refusal, memory running out
        // for the source) leaves it open.
        int error = 0;
        UniqueFd fd(gate().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, error));
        if (!fd.valid()) {
            return {nullptr, SystemErrorText(error)};
        }
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) {
            return {nullptr, SystemErrorText(errno)};
        }
        if (S_ISDIR(st.st_mode)) {
            return {nullptr, SystemErrorText(EISDIR)};
        }
        if (!S_ISREG(st.st_mode)) {
            return {nullptr, NotRegularFileText()};
        }
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
        }
        auto file = std::make_shared<const OpenFile>(
            OpenFile{std::move(fd), static_cast<std::int64_t>(st.st_size), st.st_mtim});
        return {std::make_unique<FdSource>(std::move(file), 0), {}};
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

std::string ChangedWhileReadText()
{
    static const std::string text = Utf8ToSjis("読み込み中に変更されました");
    return text;
}

}  // namespace kazoemi
