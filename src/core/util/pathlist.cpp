// SPDX-License-Identifier: MIT
#include "util/pathlist.h"

#include <dirent.h>
#include <fnmatch.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

namespace kazoemi {
namespace {

// A file descriptor closed on every path; standard input is borrowed, never closed.
class InputFd {
public:
    explicit InputFd(const std::string& path)
        : m_fd(path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
          m_owned(path != "-")
    {
    }
    ~InputFd()
    {
        if (m_owned && m_fd >= 0) {
            ::close(m_fd);
        }
    }
    InputFd(const InputFd&) = delete;
    InputFd& operator=(const InputFd&) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
    bool m_owned;
};

// A directory stream closed on every path.
class DirStream {
public:
    explicit DirStream(const std::string& path) : m_dir(::opendir(path.c_str())) {}
    ~DirStream()
    {
        if (m_dir != nullptr) {
            ::closedir(m_dir);
        }
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;

    DIR* get() const { return m_dir; }

private:
    DIR* m_dir;
};

std::string joinPath(const std::string& folder, const char* name)
{
    std::string path = folder;
    // As find writes it: "dir/" gives "dir/a", not "dir//a".
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

// The type of an entry as readdir gave it, looked up when the file system did not say.
unsigned char entryType(const dirent& entry, const std::string& path)
{
    if (entry.d_type != DT_UNKNOWN) {
        return entry.d_type;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return DT_UNKNOWN;
    }
    if (S_ISDIR(info.st_mode)) {
        return DT_DIR;
    }
    if (S_ISLNK(info.st_mode)) {
        return DT_LNK;
    }
    return S_ISREG(info.st_mode) ? DT_REG : DT_FIFO;  // any special file counts as a FIFO here
}

// Appends every file below the folder `top` to `out`, unsorted. An explicit stack rather than
// recursion, so a deep tree cannot exhaust the call stack.
void collectFiles(const std::string& top, std::vector<std::string>& out)
{
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<std::string> folders{top};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        const DirStream dir(folder);
        struct stat info {};
        if (dir.get() == nullptr || ::fstat(::dirfd(dir.get()), &info) != 0) {
            out.push_back(folder);  // shown as a file that cannot be opened
            continue;
        }
        if (!entered.emplace(info.st_dev, info.st_ino).second) {
            continue;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                if (errno != 0) {
                    out.push_back(folder);  // the rest of it cannot be listed
                }
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            std::string path = joinPath(folder, name);
            switch (entryType(*entry, path)) {
            case DT_DIR:
                folders.push_back(std::move(path));
                break;
            case DT_REG:
                out.push_back(std::move(path));
                break;
            case DT_LNK: {
                struct stat target {};
                if (::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode)) {
                    out.push_back(std::move(path));
                }
                break;  // a link to a folder or to a special file is passed over
            }
            case DT_UNKNOWN:
                out.push_back(std::move(path));
                break;
            default:
                break;  // FIFO, socket, device
            }
        }
    }
}

}  // namespace

int ReadPathList(const std::string& listPath, PathListSeparator separator, std::vector<std::string>& paths)
{
    const InputFd in(listPath);
    if (in.get() < 0) {
        return errno;
    }
    const char end = separator == PathListSeparator::Nul ? '\0' : '\n';
    std::string entry;  // the part of an entry read so far
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            break;
        }
        const char* p = buffer;
        const char* const stop = buffer + n;
        while (p < stop) {
            const char* found = std::find(p, stop, end);
            entry.append(p, found);
            if (found == stop) {
                break;
            }
            if (!entry.empty()) {
                paths.push_back(std::move(entry));
                entry.clear();
            }
            p = found + 1;
        }
    }
    if (!entry.empty()) {
        paths.push_back(std::move(entry));
    }
    return 0;
}

std::vector<std::string> ExpandFolders(std::vector<std::string> paths)
{
    return ExpandFolders(std::move(paths), {});
}

std::vector<std::string> ExpandFolders(std::vector<std::string> paths, const std::vector<std::string>& patterns)
{
    const bool everyFile = patterns.empty() || std::find(patterns.begin(), patterns.end(), "*") != patterns.end();
    const auto wanted = [&patterns](const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        return std::any_of(patterns.begin(), patterns.end(), [&name](const std::string& pattern) {
            return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
        });
    };
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (std::string& path : paths) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            out.push_back(std::move(path));
            continue;
        }
        const std::size_t first = out.size();
        collectFiles(path, out);
        if (!everyFile) {
            // A folder below that could not be read stays, whatever its name, so that the survey
            // still tells of it.
            const auto unreadFolder = [](const std::string& found) {
                struct stat entry {};
                return ::stat(found.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
            };
            out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                     [&](const std::string& found) { return !wanted(found) && !unreadFolder(found); }),
                      out.end());
        }
        // std::string compares as unsigned bytes, the order of `LC_ALL=C sort`.
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    }
    return out;
}

}  // namespace kazoemi
