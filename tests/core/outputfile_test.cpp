// SPDX-License-Identifier: MIT
// The one writer every output goes through, tried with every output on every kind of target and
// under every fault: afterwards the target is the old file whole or the new one complete, a device
// or FIFO is never replaced, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/charcatalogue.h"
#include "engine/surveyrun.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "shell/inifile.h"
#include "shell/progresslog.h"
#include "shell/surveyfile.h"
#include "table/exporttable.h"
#include "table/resulttable.h"
#include "util/outputfile.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::RecordingView;
using testing::TempDir;
using testing::writeFile;

const std::string kOld = "old\r\n";

// Content large enough that a small file size limit stops it part-way.
std::string bigText()
{
    std::string text;
    for (int i = 0; i < 4000; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

const SurveyRecord& bigRecord()
{
    static const SurveyRecord record = [] {
        TempDir dir;
        std::string text;
        for (int i = 0; i < 3000; ++i) {
            text += "\x82\xA0\x88\n";  // a broken pair on every line: a log line each
        }
        RecordingView view;
        const auto catalogue = std::make_unique<CharCatalogue>();
        Survey survey(*catalogue, view);
        survey.setKeepRecord(true);
        survey.state().paths = {dir.write("a.txt", text)};
        survey.state().now = [] { return std::tm{}; };
        survey.RunSurvey();
        return *survey.record();
    }();
    return record;
}

const std::string kBlockHeading = Utf8ToSjis("●1900/01/00  0:00");

// One output of the program as the writer serves it. `isNew` tells whether the target holds the
// complete new content, given what it held before (an append adds to it).
struct Output {
    const char* name;
    std::function<void(const std::string& path)> write;
    std::function<bool(const std::string& path, const std::string& before)> isNew;
};

void PrintTo(const Output& output, std::ostream* os)
{
    *os << output.name;
}

const std::vector<Output>& outputs()
{
    static const std::vector<Output> all = {
        {"Replace", [](const std::string& path) { ReplaceFile(path, bigText()); },
         [](const std::string& path, const std::string&) { return readFile(path) == bigText(); }},
        // --log: streamed as the run goes, in many writes.
        {"Streamed",
         [](const std::string& path) {
             FileReplacement file(path);
             std::string chunk;
             for (int i = 0; i < 4000; ++i) {
                 chunk += "line " + std::to_string(i) + "\r\n";
                 if (i % 100 == 99) {
                     file.write(chunk);
                     chunk.clear();
                 }
             }
             file.commit();
         },
         [](const std::string& path, const std::string&) { return readFile(path) == bigText(); }},
        {"Export",
         [](const std::string& path) {
             static const CharCatalogue catalogue;
             ResultTable table;
             table.rows.assign(10000, ResultRow{catalogue.EntryOf('a'), 1, 1, 1, 1, {}});
             table.total = 10000;
             ExportOptions options;
             options.header = false;
             options.items = {true, false, false, false, false, false, false};
             ExportTable(path, options, table);
         },
         [](const std::string& path, const std::string&) {
             const std::string text = readFile(path);
             return text.size() > 10000 * 5 && text.substr(text.size() - 7) == "10000\r\n";
         }},
        {"SaveSurvey", [](const std::string& path) { SaveSurvey(bigRecord(), path); },
         [](const std::string& path, const std::string&) {
             try {
                 return LoadSurvey(path) == bigRecord();
             } catch (const SystemError&) {
                 return false;
             }
         }},
        {"Settings",
         [](const std::string& path) {
             // The settings are told by the error number alone (EINVAL: no regular file).
             if (const int error = ReplaceFileAtomically(path, bigText())) {
                 throw error == EINVAL ? OutputError(NotRegularFileText(), error)
                                       : OutputError(error);
             }
         },
         [](const std::string& path, const std::string&) { return readFile(path) == bigText(); }},
        // --log-file and the window's log: one block appended.
        {"AppendBlock",
         [](const std::string& path) {
             WriteProgressLog(path, std::vector<std::string>(4000, "a line of the log"), std::tm{});
         },
         [](const std::string& path, const std::string& before) {
             const std::string text = readFile(path);
             return text.size() == before.size() + kBlockHeading.size() + 2 + 4000 * 19 + 2 &&
                    text.compare(0, before.size(), before) == 0 &&
                    text.compare(before.size(), kBlockHeading.size(), kBlockHeading) == 0;
         }},
    };
    return all;
}

// ---- targets -----------------------------------------------------------------------------------

struct Target {
    const char* name;
    // Makes the target in `dir` and gives the path to write to; nullopt skips the row.
    std::function<std::optional<std::string>(const TempDir& dir)> make;
    // The refusal's text; empty when the write is to succeed.
    std::function<std::string()> refusal;
    // Checked afterwards, besides the content.
    std::function<void(const TempDir& dir)> after;
};

void PrintTo(const Target& target, std::ostream* os)
{
    *os << target.name;
}

const std::vector<Target>& targets()
{
    static const std::vector<Target> all = {
        {"Regular", [](const TempDir& dir) { return std::optional(dir.write("out", kOld)); },
         [] { return std::string(); }, [](const TempDir&) {}},
        {"Missing", [](const TempDir& dir) { return std::optional(dir.path("out")); },
         [] { return std::string(); }, [](const TempDir&) {}},
        // The link stays a link and its target gets the new content.
        {"Symlink",
         [](const TempDir& dir) {
             dir.write("real", kOld);
             fs::create_symlink("real", dir.path("out"));
             return std::optional(dir.path("out"));
         },
         [] { return std::string(); },
         [](const TempDir& dir) { EXPECT_TRUE(fs::is_symlink(dir.path("out"))); }},
        {"DanglingSymlink",
         [](const TempDir& dir) {
             fs::create_symlink("real", dir.path("out"));
             return std::optional(dir.path("out"));
         },
         [] { return std::string(); },
         [](const TempDir& dir) {
             EXPECT_TRUE(fs::is_symlink(dir.path("out")));
             EXPECT_TRUE(fs::is_regular_file(dir.path("real")));
         }},
        {"Fifo",
         [](const TempDir& dir) {
             EXPECT_EQ(::mkfifo(dir.path("out").c_str(), 0600), 0);
             return std::optional(dir.path("out"));
         },
         [] { return NotRegularFileText(); },
         [](const TempDir& dir) { EXPECT_TRUE(fs::is_fifo(dir.path("out"))); }},
        {"SymlinkToFifo",
         [](const TempDir& dir) {
             EXPECT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
             fs::create_symlink("fifo", dir.path("out"));
             return std::optional(dir.path("out"));
         },
         [] { return NotRegularFileText(); },
         [](const TempDir& dir) { EXPECT_TRUE(fs::is_fifo(dir.path("fifo"))); }},
        // A node of its own with /dev/null's numbers, so that a fault can break nothing.
        {"CharDevice",
         [](const TempDir& dir) -> std::optional<std::string> {
             if (::mknod(dir.path("out").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 return std::nullopt;
             }
             return dir.path("out");
         },
         [] { return NotRegularFileText(); },
         [](const TempDir& dir) { EXPECT_TRUE(fs::is_character_file(dir.path("out"))); }},
        {"Folder",
         [](const TempDir& dir) {
             fs::create_directory(dir.path("out"));
             return std::optional(dir.path("out"));
         },
         [] { return SystemErrorText(EISDIR); },
         [](const TempDir& dir) { EXPECT_TRUE(fs::is_empty(dir.path("out"))); }},
        {"FolderWithSlash", [](const TempDir& dir) { return std::optional(dir.path("out") + "/"); },
         [] { return SystemErrorText(EISDIR); }, [](const TempDir&) {}},
        {"EmptyName", [](const TempDir&) { return std::optional(std::string()); },
         [] { return SystemErrorText(ENOENT); }, [](const TempDir&) {}},
        {"BelowAFile",
         [](const TempDir& dir) {
             dir.write("plain", "x");
             return std::optional(dir.path("plain/out"));
         },
         [] { return SystemErrorText(ENOTDIR); },
         [](const TempDir& dir) { EXPECT_EQ(readFile(dir.path("plain")), "x"); }},
    };
    return all;
}

class WriterTarget : public ::testing::TestWithParam<std::tuple<Output, Target>> {};

TEST_P(WriterTarget, WritesWholeOrRefusesAtOnce)
{
    const auto& [output, target] = GetParam();
    TempDir dir;
    const std::optional<std::string> path = target.make(dir);
    if (!path) {
        GTEST_SKIP() << "no device node can be made here (not root)";
    }
    const std::set<std::string> before = dir.names();
    const std::string real = fs::is_symlink(*path) ? dir.path("real") : *path;
    const std::string old = fs::is_regular_file(real) ? readFile(real) : std::string();
    const std::string refusal = target.refusal();
    try {
        output.write(*path);
        EXPECT_TRUE(refusal.empty()) << "written";
        EXPECT_TRUE(output.isNew(real, old));
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), refusal);
    }
    std::set<std::string> expected = before;
    if (refusal.empty()) {
        expected.insert(fs::path(real).filename().string());
    }
    EXPECT_EQ(dir.names(), expected);
    target.after(dir);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WriterTarget,
                         ::testing::Combine(::testing::ValuesIn(outputs()),
                                            ::testing::ValuesIn(targets())),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" +
                                    std::get<1>(p.param).name;
                         });

// ---- faults, in a child process ----------------------------------------------------------------

// Runs `body` in a child process; gives its wait status.
int inChild(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

class WriterFault : public ::testing::TestWithParam<Output> {};

// A full disk, as the file size limit stops a write: the write fails, the old file stays whole
// (or, where there was none, there is still none) and no temporary is left.
TEST_P(WriterFault, FullDiskLeavesTheOldFile)
{
    const Output& output = GetParam();
    bigRecord();  // made here, not in the child, whose record would differ
    for (const bool existing : {true, false}) {
        for (const rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{40000}}) {
            TempDir dir;
            const std::string path = existing ? dir.write("out", kOld) : dir.path("out");
            const int status = inChild([&] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit small{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &small);
                try {
                    output.write(path);
                } catch (const SystemError&) {
                    ::_exit(3);
                }
                ::_exit(5);
            });
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3)
                << limit << ": status " << status;
            if (existing) {
                EXPECT_EQ(readFile(path), kOld) << limit;
                EXPECT_EQ(dir.names(), std::set<std::string>{"out"}) << limit;
            } else {
                EXPECT_EQ(dir.names(), std::set<std::string>{}) << limit;
            }
        }
    }
}

int g_stepsLeft = 0;
int g_stopSignal = SIGKILL;

void stopAtStep()
{
    if (--g_stepsLeft == 0) {
        ::raise(g_stopSignal);
    }
}

// SQLite writes a saved survey itself. This VFS, made the default in the child, passes every call
// to the one it wraps and counts SQLite's writes and syncs as steps too, so that a save is stopped
// inside the database's writing as well as at the writer's own steps.
namespace stepvfs {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

struct File {
    sqlite3_file base;   // what SQLite holds; its methods are those below
    sqlite3_file* real;  // the wrapped VFS's file, in the same allocation after this struct
};

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

int xClose(sqlite3_file* f)
{
    return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at)
{
    return real(f)->pMethods->xRead(real(f), p, n, at);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
{
    stopAtStep();
    return real(f)->pMethods->xWrite(real(f), p, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    stopAtStep();
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// Version 1: no shared memory or memory mapping, which a database without a journal never needs.
const sqlite3_io_methods kMethods = {1,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
}

// Every other call of the VFS goes to the wrapped one as it is.
void install()
{
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.iVersion = 1;
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.zName = "kazoemi-steps";
    g_vfs.pAppData = nullptr;
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = [](sqlite3_vfs*, const char* n, int sync) {
        return g_real->xDelete(g_real, n, sync);
    };
    g_vfs.xAccess = [](sqlite3_vfs*, const char* n, int flags, int* out) {
        return g_real->xAccess(g_real, n, flags, out);
    };
    g_vfs.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
        return g_real->xFullPathname(g_real, n, size, out);
    };
    g_vfs.xDlOpen = [](sqlite3_vfs*, const char* n) { return g_real->xDlOpen(g_real, n); };
    g_vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); };
    g_vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* n) {
        return g_real->xDlSym(g_real, h, n);
    };
    g_vfs.xDlClose = [](sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); };
    g_vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
        return g_real->xRandomness(g_real, size, out);
    };
    g_vfs.xSleep = [](sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); };
    g_vfs.xCurrentTime = [](sqlite3_vfs*, double* out) {
        return g_real->xCurrentTime(g_real, out);
    };
    g_vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
        return g_real->xGetLastError(g_real, size, out);
    };
    sqlite3_vfs_register(&g_vfs, 1);
}

}  // namespace stepvfs

// Stopped before each write, sync and rename in turn (SQLite's own too): the target is the old
// file or the new one, never anything between. After SIGKILL the temporary is still there and
// the next write to the target removes it; after SIGTERM the handler has removed it at once.
TEST_P(WriterFault, StoppedAtEachStepLeavesOldOrNew)
{
    const Output& output = GetParam();
    bigRecord();  // made here, not in the child, whose record would differ
    for (const int sig : {SIGKILL, SIGTERM}) {
        bool finished = false;
        for (int stopAt = 1; !finished && stopAt < 10000; ++stopAt) {
            TempDir dir;
            const std::string path = dir.write("out", kOld);
            const int status = inChild([&] {
                RemoveTemporariesOnSignals();
                stepvfs::install();
                g_stepsLeft = stopAt;
                g_stopSignal = sig;
                SetOutputStepHook(stopAtStep);
                output.write(path);
            });
            finished = WIFEXITED(status);
            ASSERT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == sig)) << status;
            const bool isOld = readFile(path) == kOld;
            EXPECT_TRUE(isOld || output.isNew(path, kOld)) << sig << " at step " << stopAt;
            EXPECT_TRUE(!finished || !isOld) << "finished without the new content";
            if (sig == SIGTERM || finished) {
                EXPECT_EQ(dir.names(), std::set<std::string>{"out"})
                    << sig << " at step " << stopAt;
            }
            // The next write to the same target cleans what a killed run left.
            output.write(path);
            EXPECT_EQ(dir.names(), std::set<std::string>{"out"}) << sig << " at step " << stopAt;
        }
        EXPECT_TRUE(finished);
    }
}

// Runs `body` as the user nobody when the tests run as root (who may write anything); gives its
// exit status, or -1 when it could not be run so.
int asUnprivileged(const std::function<int()>& body)
{
    const int status = inChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(255);
        }
        ::_exit(body());
    });
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// A folder that may not be written with a file in it that may: the new content is made in
// $TMPDIR and only then written over the file, which ends as the new content, nothing left
// anywhere. A file that may not be written is left as it is.
TEST_P(WriterFault, ReadOnlyFolderWithAWritableFile)
{
    const Output& output = GetParam();
    bigRecord();  // made here, not in the child, whose record would differ
    TempDir dir;
    TempDir elsewhere;
    ASSERT_EQ(::chmod(elsewhere.root().c_str(), 0777), 0);
    const std::string path = dir.write("out", kOld);
    const std::string locked = dir.write("locked", kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.root().c_str(), 0555), 0);
    const int result = asUnprivileged([&] {
        ::setenv("TMPDIR", elsewhere.root().c_str(), 1);
        try {
            output.write(path);
        } catch (const SystemError&) {
            return 1;
        }
        try {
            output.write(locked);  // 0644, another user's
        } catch (const SystemError& e) {
            return std::string(e.what()) == SystemErrorText(EACCES) ? 0 : 3;
        }
        return 2;
    });
    ::chmod(dir.root().c_str(), 0755);
    if (result < 0) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(output.isNew(path, kOld));
    EXPECT_EQ(readFile(locked), kOld);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"locked", "out"}));
    EXPECT_TRUE(elsewhere.names().empty());
}

INSTANTIATE_TEST_SUITE_P(Outputs, WriterFault, ::testing::ValuesIn(outputs()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the rest ----------------------------------------------------------------------------------

TEST(Writer, KeepsTheModeOfTheFileItReplaces)
{
    TempDir dir;
    const std::string path = dir.write("out", kOld);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ReplaceFile(path, "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(Writer, LeavesTheTemporariesOfRunsStillGoing)
{
    TempDir dir;
    const std::string path = dir.write("out", kOld);
    // Ours, a live process's (init), a dead one's, and names that only look alike.
    const std::string own = ".out.kazoemi-" + std::to_string(::getpid()) + "-abcdef";
    dir.write(own, "x");
    dir.write(".out.kazoemi-1-abcdef", "x");
    dir.write(".out.kazoemi-1-abc", "x");
    dir.write(".other.kazoemi-999999999-abcdef", "x");
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    dir.write(".out.kazoemi-" + std::to_string(gone) + "-abcdef", "x");
    ReplaceFile(path, "new");
    EXPECT_EQ(dir.names(),
              (std::set<std::string>{"out", own, ".out.kazoemi-1-abcdef", ".out.kazoemi-1-abc",
                                     ".other.kazoemi-999999999-abcdef"}));
}

TEST(Writer, AppendNamesTheReasonAndKeepsEarlierBlocks)
{
    TempDir dir;
    const std::string path = dir.write("log", kOld);
    AppendToFile(path, "second\r\n");
    EXPECT_EQ(readFile(path), kOld + "second\r\n");
    // A FIFO with a reader gets nothing and does not hold the writer.
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    const int reader = ::open(dir.path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_THROW(AppendToFile(dir.path("fifo"), "x"), SystemError);
    EXPECT_THROW(ReplaceFile(dir.path("fifo"), "x"), SystemError);
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST(Writer, OutputAmongInputs)
{
    TempDir dir;
    const std::string a = dir.write("a.txt", "a");
    const std::string b = dir.write("b.txt", "b");
    ASSERT_EQ(::link(a.c_str(), dir.path("hard").c_str()), 0);
    fs::create_symlink("a.txt", dir.path("soft"));
    const std::string sameByAnotherName = dir.root().string() + "/./a.txt";
    struct Case {
        const char* name;
        std::vector<std::string> outputs;
        std::optional<std::size_t> found;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"other files", {b + ".out", "", dir.path("missing")}, std::nullopt},
        {"the same path", {dir.path("new"), a}, 1},
        {"the same path by another name", {sameByAnotherName}, 0},
        {"a hard link", {dir.path("hard")}, 0},
        {"a symbolic link", {"", dir.path("soft")}, 1},
        {"the first of two", {a, a}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputAmongInputs(c.outputs, {dir.path("missing"), a}), c.found) << c.name;
    }
}

}  // namespace
}  // namespace kazoemi
