// SPDX-License-Identifier: MIT
#pragma once
// Read failures after a file has opened, as a failing disk gives them, or memory running out
// half way through a file, for the engine tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "engine/filescan.h"
#include "util/systemerror.h"

namespace kazoemi::testing {

// How a read fails: as a failing disk does (SystemError, EIO), or with memory running out
// (std::bad_alloc, as an allocation on the way would throw it).
enum class ReadFault { Disk, Memory };

// Gives the first `goodBytes` bytes of the file of a real source, then fails every read: as a
// disk whose sector at `goodBytes` is bad, also for the readers of parts of the file (readerAt),
// which read the bytes before it and fail from there on. `start`: where this source reads from.
class FailingSource : public ByteSource {
public:
    FailingSource(std::unique_ptr<ByteSource> real, std::size_t goodBytes, ReadFault fault = ReadFault::Disk,
                  std::size_t start = 0)
        : m_real(std::move(real)), m_goodBytes(goodBytes), m_at(start), m_fault(fault)
    {
    }
    std::size_t read(char* dst, std::size_t capacity) override
    {
        if (m_at >= m_goodBytes) {
            if (m_fault == ReadFault::Memory) {
                throw std::bad_alloc();
            }
            throw SystemError(SystemErrorText(EIO));
        }
        const std::size_t n = m_real->read(dst, std::min(capacity, m_goodBytes - m_at));
        m_at += n;
        return n;
    }
    std::int64_t size() const override { return m_real->size(); }
    std::unique_ptr<ByteSource> readerAt(std::int64_t offset) override
    {
        std::unique_ptr<ByteSource> real = m_real->readerAt(offset);
        if (!real) {
            return nullptr;
        }
        return std::make_unique<FailingSource>(std::move(real), m_goodBytes, m_fault, static_cast<std::size_t>(offset));
    }

private:
    std::unique_ptr<ByteSource> m_real;
    std::size_t m_goodBytes;
    std::size_t m_at;
    ReadFault m_fault;
};

// Opens files normally, except that reads of a file whose path holds "fails" fail after the first
// `goodBytes` bytes.
class FailingReadOpener : public FileOpener {
public:
    explicit FailingReadOpener(std::size_t goodBytes, ReadFault fault = ReadFault::Disk)
        : m_goodBytes(goodBytes), m_fault(fault)
    {
    }

    OpenResult open(const std::string& path) override
    {
        OpenResult real = DefaultFileOpener().open(path);
        if (real.source && path.find("fails") != std::string::npos) {
            real.source = std::make_unique<FailingSource>(std::move(real.source), m_goodBytes, m_fault);
        }
        return real;
    }

private:
    std::size_t m_goodBytes;
    ReadFault m_fault;
};

// How a file is changed while it is read: cut to half its size, grown by some bytes, or rewritten
// in place with its size kept (only its modification time tells).
enum class FileChange { Truncate, Grow, Rewrite };

// Opens files normally, except that once `afterBytes` bytes of a file whose path holds "changes"
// have been read (by any of its readers, parts included), the file on disk is changed, once per
// open, as another program would change it. Counts the readers of parts its sources give.
class ChangingOpener : public FileOpener {
public:
    ChangingOpener(std::size_t afterBytes, FileChange change) : m_afterBytes(afterBytes), m_change(change) {}

    OpenResult open(const std::string& path) override
    {
        OpenResult real = DefaultFileOpener().open(path);
        if (real.source && path.find("changes") != std::string::npos) {
            auto shared = std::make_shared<Shared>(path, m_afterBytes, m_change, m_readers);
            real.source = std::make_unique<Source>(std::move(real.source), std::move(shared));
        }
        return real;
    }
    int readers() const { return m_readers.load(); }

private:
    struct Shared {
        Shared(std::string p, std::size_t after, FileChange c, std::atomic<int>& r)
            : path(std::move(p)), afterBytes(after), change(c), readers(r)
        {
        }
        void counted(std::size_t n)
        {
            if (read.fetch_add(n) + n >= afterBytes && !changed.exchange(true)) {
                apply();
            }
        }
        void apply() const
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                return;
            }
            struct stat st {};
            ::fstat(fd, &st);
            if (change == FileChange::Truncate) {
                (void)::ftruncate(fd, st.st_size / 2);
            } else if (change == FileChange::Grow) {
                const std::string more(5000, 'x');
                (void)::pwrite(fd, more.data(), more.size(), st.st_size);
            } else {
                (void)::pwrite(fd, "QQQQ", 4, 0);
            }
            ::close(fd);
        }

        std::string path;
        std::size_t afterBytes;
        FileChange change;
        std::atomic<int>& readers;
        std::atomic<std::size_t> read{0};
        std::atomic<bool> changed{false};
    };

    class Source : public ByteSource {
    public:
        Source(std::unique_ptr<ByteSource> real, std::shared_ptr<Shared> shared)
            : m_real(std::move(real)), m_shared(std::move(shared))
        {
        }
        std::size_t read(char* dst, std::size_t capacity) override
        {
            const std::size_t n = m_real->read(dst, capacity);
            m_shared->counted(n);
            return n;
        }
        std::int64_t size() const override { return m_real->size(); }
        bool changed(std::int64_t bytesRead) const override { return m_real->changed(bytesRead); }
        std::unique_ptr<ByteSource> readerAt(std::int64_t offset) override
        {
            ++m_shared->readers;
            std::unique_ptr<ByteSource> real = m_real->readerAt(offset);
            return real ? std::make_unique<Source>(std::move(real), m_shared) : nullptr;
        }

    private:
        std::unique_ptr<ByteSource> m_real;
        std::shared_ptr<Shared> m_shared;
    };

    std::size_t m_afterBytes;
    FileChange m_change;
    std::atomic<int> m_readers{0};
};

}  // namespace kazoemi::testing
