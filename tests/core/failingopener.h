#pragma once
// Read failures after a file has opened, as a failing disk gives them, or memory running out
// half way through a file, for the engine tests.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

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

}  // namespace kazoemi::testing
