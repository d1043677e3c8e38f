#include "shell/progresslog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

[[noreturn]] void ThrowSystemError(int errnum)
{
    throw SystemError(SystemErrorText(errnum));
}

// The log file opened for appending (created when missing); closed on every path. Unbuffered, so
// a failing write is seen at once and the close reports what is left.
class AppendFile {
public:
    explicit AppendFile(const std::string& path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666))
    {
        if (m_fd < 0) {
            ThrowSystemError(errno);
        }
    }
    ~AppendFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);  // only reached on a failure already being reported
        }
    }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    void write(const std::string& bytes)
    {
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, data, left);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ThrowSystemError(errno);
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    void close()
    {
        const int fd = m_fd;
        m_fd = -1;  // the descriptor is gone whatever close says
        if (::close(fd) != 0) {
            ThrowSystemError(errno);
        }
    }

private:
    int m_fd;
};

}  // namespace

std::string ProgressLogHeading(const std::tm& when)
{
    static const std::string mark = Utf8ToSjis("●");
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d  %d:%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min);
    return mark + text;
}

void WriteProgressLog(const std::string& logPath, const std::vector<std::string>& lines,
                      const std::tm& when)
{
    // The block is put together first and appended in one piece, so a block from another run can
    // never interleave with it; a failure part-way leaves the block cut short, never an earlier one.
    std::string block = ProgressLogHeading(when);
    block += "\r\n";
    for (const std::string& line : lines) {
        block += line;
        block += "\r\n";
    }
    block += "\r\n";

    AppendFile file(logPath);
    file.write(block);
    file.close();
}

}  // namespace kazoemi
