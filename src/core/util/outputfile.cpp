// SPDX-License-Identifier: MIT
#include "util/outputfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "util/sjistext.h"

namespace kazoemi {
namespace {

std::atomic<void (*)()> g_stepHook{nullptr};

void step()
{
    if (void (*hook)() = g_stepHook.load(std::memory_order_relaxed)) {
        hook();
    }
}

// ---- temporaries the signal handler removes -----------------------------------------------------
// A fixed table, so that the handler reads nothing but plain memory and calls nothing but
// unlink(): a slot is taken (1), filled, then published (2); the handler removes only published
// ones. More replacements at once than slots only lose the cleanup on a signal, nothing else.

struct TempSlot {
    std::atomic<int> state{0};
    std::array<char, PATH_MAX> path{};
};

std::array<TempSlot, 32> g_tempSlots;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots' states");

int registerTemporary(const std::string& path)
{
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    for (std::size_t i = 0; i < g_tempSlots.size(); ++i) {
        int expected = 0;
        if (g_tempSlots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_tempSlots[i].path.data(), path.c_str(), path.size() + 1);
            g_tempSlots[i].state.store(2);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void unregisterTemporary(int slot)
{
    if (slot >= 0) {
        g_tempSlots[static_cast<std::size_t>(slot)].state.store(0);
    }
}

extern "C" void removeTemporariesAndDie(int sig)
{
    const int saved = errno;
    for (TempSlot& slot : g_tempSlots) {
        if (slot.state.load() == 2) {
            ::unlink(slot.path.data());
        }
    }
    errno = saved;
    // SA_RESETHAND has put back the default action and SA_NODEFER leaves the signal unblocked,
    // so the program now dies of it as it would have without this handler.
    ::raise(sig);
}

// Blocks the signals the handler catches while a file is written over in place, which a signal
// must not cut in half; one that comes meanwhile is delivered when they are unblocked.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        sigaddset(&set, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_old{};
};

// ---- names -------------------------------------------------------------------------------------

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now, throwing what a delayed write may only show here.
    void close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        if (rc != 0) {
            throw OutputError(errno);
        }
    }

private:
    int m_fd;
};

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `path` with its symbolic links followed, as open() would follow them: a link's target that does
// not exist yet is the file to create (a dangling link gets its target, as a shell's > gives it).
std::string resolveTarget(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                return current;
            }
            throw OutputError(errno);
        }
        if (!S_ISLNK(st.st_mode)) {
            return current;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) {
            throw OutputError(errno);
        }
        link.resize(static_cast<std::size_t>(n));
        current = !link.empty() && link.front() == '/' ? link : folderOf(current) + "/" + link;
    }
    throw OutputError(ELOOP);
}

// The target as it is now: whether it exists, its status then. What is no regular file is refused.
bool statTarget(const std::string& target, struct stat& st)
{
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw OutputError(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        throw OutputError(EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        throw OutputError(NotRegularFileText(), EINVAL);
    }
    return true;
}

void checkName(const std::string& path)
{
    if (path.empty()) {
        throw OutputError(ENOENT);
    }
    // "out/" names a folder, never a file to create.
    if (path.back() == '/') {
        throw OutputError(EISDIR);
    }
}

// ".NAME.kazoemi-": how the temporaries of a target begin. The name is cut so that the whole
// temporary name stays within NAME_MAX.
std::string temporaryPrefix(const std::string& base)
{
    return "." + base.substr(0, 200) + ".kazoemi-";
}

bool processGone(long pid)
{
    return pid > 0 && pid != static_cast<long>(::getpid()) &&
           ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the temporaries of this target that a killed run left: those whose process is gone.
// A temporary of a run still going is left alone, so two runs never remove each other's.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.substr(0, prefix.size()) != prefix) {
            continue;
        }
        const std::string rest(name.substr(prefix.size()));  // "PID-XXXXXX"
        char* end = nullptr;
        const long pid = std::strtol(rest.c_str(), &end, 10);
        if (end == rest.c_str() || *end != '-' || std::strlen(end + 1) != 6) {
            continue;
        }
        if (processGone(pid)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Creates a new file `prefix` PID "-" six random characters in `folder`, mode 0666 less the
// umask. Gives the descriptor and sets `path`, or -1 with errno.
int createTemporary(const std::string& folder, const std::string& prefix, std::string& path)
{
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "/" + prefix + std::to_string(::getpid()) + "-";
        for (int k = 0; k < 6; ++k) {
            path += kChars[pick(random)];
        }
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

std::string temporaryFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

bool beyondSizeLimit(off_t size)
{
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<rlim_t>(size) > limit.rlim_cur;
}

void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        step();
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw OutputError(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Opens the regular file `target` for writing without waiting: O_NONBLOCK keeps a FIFO that took
// its name since it was looked at from holding us (ENXIO without a reader), and the check after
// opening turns away anything else that is no regular file.
int openRegularForWriting(const std::string& target, int flags)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | flags, 0666);
    if (fd < 0) {
        if (errno == ENXIO) {
            throw OutputError(NotRegularFileText(), EINVAL);
        }
        throw OutputError(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw OutputError(NotRegularFileText(), EINVAL);
    }
    return fd;
}

}  // namespace

OutputError::OutputError(int errnum) : SystemError(SystemErrorText(errnum)), m_errnum(errnum)
{
}

FileReplacement::FileReplacement(const std::string& path)
{
    checkName(path);
    m_target = resolveTarget(path);
    struct stat old {};
    const bool exists = statTarget(m_target, old);
    // The rename would replace even a file that may not be written, going round what a plain
    // write may not do.
    if (exists && ::access(m_target.c_str(), W_OK) != 0) {
        throw OutputError(errno);
    }

    const std::string folder = folderOf(m_target);
    const std::string prefix = temporaryPrefix(baseOf(m_target));
    removeStaleTemporaries(folder, prefix);
    m_fd = createTemporary(folder, prefix, m_tempPath);
    if (m_fd < 0 && exists && (errno == EACCES || errno == EPERM)) {
        // The folder may not be written, the file may: the content is made elsewhere first.
        const int folderError = errno;
        removeStaleTemporaries(temporaryFolder(), prefix);
        m_fd = createTemporary(temporaryFolder(), prefix, m_tempPath);
        if (m_fd < 0) {
            throw OutputError(folderError);
        }
        m_inPlace = true;
    } else if (m_fd < 0) {
        m_tempPath.clear();
        throw OutputError(errno);
    }
    m_slot = registerTemporary(m_tempPath);
    if (exists && !m_inPlace) {
        // The new file takes the old one's place with its permissions and, where this process may
        // give them (root), its owner; a failure of the owner leaves the file ours.
        if (::fchmod(m_fd, old.st_mode & 07777) != 0) {
            const int error = errno;
            discard();
            throw OutputError(error);
        }
        if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
            // kept ours
        }
    }
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    unregisterTemporary(m_slot);
    m_slot = -1;
}

void FileReplacement::write(std::string_view bytes)
{
    writeAll(m_fd, bytes);
}

void FileReplacement::commit()
{
    step();
    if (::fsync(m_fd) != 0) {
        throw OutputError(errno);
    }
    if (!m_inPlace) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            throw OutputError(errno);
        }
        step();
        if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
            throw OutputError(errno);
        }
        m_tempPath.clear();
        unregisterTemporary(m_slot);
        m_slot = -1;
        // The new name reaches the disk with the folder; the file is in place and whole either
        // way, so a folder that cannot be synced is no failure.
        const int dir = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return;
    }

    const SignalsHeld held;
    struct stat made {};
    if (::fstat(m_fd, &made) != 0) {
        throw OutputError(errno);
    }
    const off_t size = made.st_size;
    Fd target(openRegularForWriting(m_target, 0));
    // Whatever can be known to fail fails before the first byte of the old file is touched: the
    // size limit, and the space, reserved in the file itself where the file system can.
    if (beyondSizeLimit(size)) {
        throw OutputError(EFBIG);
    }
    if (size > 0 && ::fallocate(target.get(), 0, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS && errno != EINVAL) {
        throw OutputError(errno);
    }
    std::array<char, 65536> buffer{};
    for (off_t at = 0; at < size;) {
        const ssize_t n = ::pread(m_fd, buffer.data(), buffer.size(), at);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw OutputError(errno);
        }
        if (n == 0) {
            break;
        }
        for (ssize_t done = 0; done < n;) {
            step();
            const ssize_t w = ::pwrite(target.get(), buffer.data() + done,
                                       static_cast<std::size_t>(n - done), at + done);
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw OutputError(errno);
            }
            done += w;
        }
        at += n;
    }
    if (::ftruncate(target.get(), size) != 0 || ::fsync(target.get()) != 0) {
        throw OutputError(errno);
    }
    target.close();
    discard();
}

void ReplaceFile(const std::string& path, std::string_view bytes)
{
    FileReplacement file(path);
    file.write(bytes);
    file.commit();
}

void AppendToFile(const std::string& path, std::string_view block)
{
    checkName(path);
    const std::string target = resolveTarget(path);
    struct stat st {};
    const bool existed = statTarget(target, st);
    Fd file(openRegularForWriting(target, O_APPEND | O_CREAT));
    step();
    ssize_t n = -1;
    do {
        n = ::write(file.get(), block.data(), block.size());
    } while (n < 0 && errno == EINTR);
    if (n >= 0 && static_cast<std::size_t>(n) == block.size()) {
        file.close();
        return;
    }
    int error = errno;
    if (n >= 0) {
        // Cut short: the file size limit, or else the disk is full.
        const off_t end = ::lseek(file.get(), 0, SEEK_CUR);
        error = beyondSizeLimit(end - n + static_cast<off_t>(block.size())) ? EFBIG : ENOSPC;
        if (end >= n && ::ftruncate(file.get(), end - n) != 0) {
            // the error already being thrown is the one to report
        }
    }
    if (!existed) {
        // Made by this append only: gone again, as the file was before.
        ::unlink(target.c_str());
    }
    throw OutputError(error);
}

std::optional<std::size_t> OutputAmongInputs(const std::vector<std::string>& outputs,
                                             const std::vector<std::string>& inputs)
{
    struct Identity {
        dev_t dev;
        ino_t ino;
        std::size_t index;
    };
    std::vector<Identity> existing;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        struct stat st {};
        if (!outputs[i].empty() && ::stat(outputs[i].c_str(), &st) == 0) {
            existing.push_back({st.st_dev, st.st_ino, i});
        }
    }
    if (existing.empty()) {
        return std::nullopt;
    }
    std::optional<std::size_t> found;
    for (const std::string& input : inputs) {
        struct stat st {};
        if (::stat(input.c_str(), &st) != 0) {
            continue;
        }
        for (const Identity& output : existing) {
            if (output.dev == st.st_dev && output.ino == st.st_ino &&
                (!found || output.index < *found)) {
                found = output.index;
            }
        }
    }
    return found;
}

void RemoveTemporariesOnSignals()
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = removeTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        ::sigaction(sig, &action, nullptr);
    }
}

void SetOutputStepHook(void (*hook)())
{
    g_stepHook.store(hook);
}

const std::string& NotRegularFileText()
{
    static const std::string text = Utf8ToSjis("通常のファイルではありません");
    return text;
}

const std::string& OutputIsInputText()
{
    static const std::string text = Utf8ToSjis("入力ファイルには出力できません");
    return text;
}

}  // namespace kazoemi
