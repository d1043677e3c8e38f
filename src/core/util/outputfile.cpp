#include "util/outputfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/systemerror.h"

namespace kazoemi {
namespace {

[[noreturn]] void throwSystemError(int errnum)
{
    throw SystemError(SystemErrorText(errnum));
}

}  // namespace

OutputFile::OutputFile(const std::string& path, Mode mode)
    : m_fd(::open(path.c_str(),
                  O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC), 0666))
{
    if (m_fd < 0) {
        throwSystemError(errno);
    }
}

OutputFile::~OutputFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // only reached on a failure already being reported
    }
}

void OutputFile::write(const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwSystemError(errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

void OutputFile::close()
{
    const int fd = m_fd;
    m_fd = -1;  // the descriptor is gone whatever close says
    if (::close(fd) != 0) {
        throwSystemError(errno);
    }
}

}  // namespace kazoemi
