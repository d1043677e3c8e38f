#pragma once
// Read failures after a file has opened, as a failing disk gives them, for the engine tests.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "engine/filescan.h"
#include "util/systemerror.h"

namespace kazoemi::testing {

// Gives the first `goodBytes` bytes of a real source, then fails every read.
class FailingSource : public ByteSource {
public:
    FailingSource(std::unique_ptr<ByteSource> real, std::size_t goodBytes)
        : m_real(std::move(real)), m_left(goodBytes)
    {
    }
    std::size_t read(char* dst, std::size_t capacity) override
    {
        if (m_left == 0) {
            throw SystemError(SystemErrorText(EIO));
        }
        const std::size_t n = m_real->read(dst, std::min(capacity, m_left));
        m_left -= n;
        return n;
    }

private:
    std::unique_ptr<ByteSource> m_real;
    std::size_t m_left;
};

// Opens files normally, except that reads of a file whose path holds "fails" fail after the first
// `goodBytes` bytes.
class FailingReadOpener : public FileOpener {
public:
    explicit FailingReadOpener(std::size_t goodBytes) : m_goodBytes(goodBytes) {}

    std::unique_ptr<ByteSource> open(const std::string& path) override
    {
        std::unique_ptr<ByteSource> real = DefaultFileOpener().open(path);
        if (!real || path.find("fails") == std::string::npos) {
            return real;
        }
        return std::make_unique<FailingSource>(std::move(real), m_goodBytes);
    }

private:
    std::size_t m_goodBytes;
};

}  // namespace kazoemi::testing
