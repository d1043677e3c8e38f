#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "scantestutil.h"
#include "shell/progresslog.h"
#include "table/exporttable.h"
#include "engine/charcatalogue.h"
#include "table/resulttable.h"
#include "util/outputfile.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;

// The ways the window writes a file it was given a name for; each must refuse the same things.
struct Writer {
    const char* name;
    std::function<void(const std::string& path)> write;
};

const Writer kWriters[] = {
    {"Truncate",
     [](const std::string& path) {
         OutputFile file(path, OutputFile::Mode::Truncate, OutputFile::Accept::RegularFileOnly);
         file.write("new\r\n");
         file.close();
     }},
    {"Append",
     [](const std::string& path) {
         OutputFile file(path, OutputFile::Mode::Append, OutputFile::Accept::RegularFileOnly);
         file.write("new\r\n");
         file.close();
     }},
    {"Export",
     [](const std::string& path) {
         static const CharCatalogue catalogue;
         ResultTable table;
         table.rows.push_back({catalogue.EntryOf('a'), 1, 1, 1, 1, {}});
         table.total = 1;
         ExportOptions options;
         options.header = false;
         options.items = {true, false, false, false, false, false, false};
         ExportTable(path, options, table, OutputFile::Accept::RegularFileOnly);
     }},
    {"ProgressLog",
     [](const std::string& path) {
         WriteProgressLog(path, {"a"}, std::tm{}, OutputFile::Accept::RegularFileOnly);
     }},
};

// What a dialog may hand over that is not a regular file. Each makes it in `dir` and returns its
// path; the text is what the refusal says.
struct NotRegular {
    const char* name;
    std::function<std::string(const TempDir& dir)> make;
    std::function<std::string()> text;
};

const NotRegular kNotRegular[] = {
    // Opening a FIFO for writing waits for a reader: the window froze here.
    {"FifoWithoutReader",
     [](const TempDir& dir) {
         const std::string path = dir.path("fifo");
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
     },
     [] { return NotRegularFileText(); }},
    {"SymlinkToFifo",
     [](const TempDir& dir) {
         const std::string fifo = dir.path("fifo");
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         fs::create_symlink(fifo, dir.path("link"));
         return dir.path("link");
     },
     [] { return NotRegularFileText(); }},
    {"Folder", [](const TempDir& dir) { return dir.root().string(); },
     [] { return SystemErrorText(EISDIR); }},
    {"Device", [](const TempDir&) { return std::string("/dev/null"); },
     [] { return NotRegularFileText(); }},
};

class RefusesWhatIsNotARegularFile
    : public ::testing::TestWithParam<std::tuple<Writer, NotRegular>> {};

TEST_P(RefusesWhatIsNotARegularFile, AtOnceWithTheReason)
{
    const auto& [writer, target] = GetParam();
    TempDir dir;
    const std::string path = target.make(dir);
    try {
        writer.write(path);
        ADD_FAILURE() << path << " was written";
    } catch (const SystemError& e) {
        EXPECT_EQ(std::string(e.what()), target.text());
    }
}

INSTANTIATE_TEST_SUITE_P(
    WindowOutputs, RefusesWhatIsNotARegularFile,
    ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kNotRegular)),
    [](const auto& p) {
        return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
    });

TEST(OutputFileRegularOnly, FifoWithAReaderIsRefusedAndGetsNothing)
{
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_THROW(OutputFile(fifo, OutputFile::Mode::Truncate, OutputFile::Accept::RegularFileOnly),
                 SystemError);
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST(OutputFileRegularOnly, WritesNewAndExistingRegularFiles)
{
    TempDir dir;
    const std::string fresh = dir.path("new.txt");
    {
        OutputFile file(fresh, OutputFile::Mode::Truncate, OutputFile::Accept::RegularFileOnly);
        file.write("one\r\n");
        file.close();
    }
    EXPECT_EQ(readFile(fresh), "one\r\n");

    const std::string existing = dir.write("old.txt", "old\r\n");
    {
        OutputFile file(existing, OutputFile::Mode::Append, OutputFile::Accept::RegularFileOnly);
        file.write("more\r\n");
        file.close();
    }
    EXPECT_EQ(readFile(existing), "old\r\nmore\r\n");

    // A link to a regular file is that file.
    fs::create_symlink(existing, dir.path("link.txt"));
    {
        OutputFile file(dir.path("link.txt"), OutputFile::Mode::Truncate,
                        OutputFile::Accept::RegularFileOnly);
        file.write("via link\r\n");
        file.close();
    }
    EXPECT_EQ(readFile(existing), "via link\r\n");
}

TEST(OutputFileAnyFile, StillWritesToADevice)
{
    // The command line's outputs may be devices and pipes, as they always could.
    OutputFile file("/dev/null", OutputFile::Mode::Truncate);
    file.write("x");
    file.close();
}

}  // namespace
}  // namespace kazoemi
