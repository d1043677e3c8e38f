#include "util/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

[[noreturn]] void throwSystemError(int errnum)
{
    throw SystemError(SystemErrorText(errnum));
}

int openFlags(OutputFile::Mode mode)
{
    return O_WRONLY | O_CREAT | O_CLOEXEC | (mode == OutputFile::Mode::Append ? O_APPEND : O_TRUNC);
}

// Opens a regular file or creates one, without ever waiting. A FIFO is turned away before it is
// opened (opening one for writing waits for a reader, or with O_NONBLOCK fails with the puzzling
// "No such device or address"); O_NONBLOCK still covers a name that becomes a FIFO in between,
// and the check after opening anything that is not a regular file by then.
int openRegular(const std::string& path, OutputFile::Mode mode)
{
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) {
        throw SystemError(NotRegularFileText());
    }
    // A folder is left to open(), whose EISDIR is the system's own text for it.
    const int fd = ::open(path.c_str(), openFlags(mode) | O_NONBLOCK, 0666);
    if (fd < 0) {
        if (errno == ENXIO) {
            throw SystemError(NotRegularFileText());
        }
        throwSystemError(errno);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        throw SystemError(NotRegularFileText());
    }
    // Writes to a regular file ignore O_NONBLOCK; dropped all the same so the descriptor is a
    // plain one.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

int openAny(const std::string& path, OutputFile::Mode mode)
{
    const int fd = ::open(path.c_str(), openFlags(mode), 0666);
    if (fd < 0) {
        throwSystemError(errno);
    }
    return fd;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, Mode mode, Accept accept)
    : m_fd(accept == Accept::RegularFileOnly ? openRegular(path, mode) : openAny(path, mode))
{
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

const std::string& NotRegularFileText()
{
    static const std::string text = Utf8ToSjis("通常のファイルではありません");
    return text;
}

}  // namespace kazoemi
