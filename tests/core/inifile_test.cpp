// SPDX-License-Identifier: MIT
// The private-profile file layer: which line a name finds, what a write changes, and how a file is
// replaced on the disk.
#include "shell/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "scantestutil.h"

namespace kazoemi {
namespace {

using testing::TempDir;

// Checks the profile text and file handling from two sides: text in memory and files on disk. The
// two tables feed loops that build a new IniFile per row, so no case sees what another one wrote.
// Reads compare one value, while writes compare the whole text, which also catches a change to an
// untouched line. The disk tests work in a TempDir of their own and look at the returned error,
// the file's bytes and mode, and often the folder's list of names, where a leftover temporary file
// would show.
struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    // nullopt means the key was not found; an empty string means it was found with nothing after
    // its equals sign. "Top=" gives the second.
    std::optional<std::string> expected;
};

// Literals such as "\x82" "a]" are split because a hex escape takes in every hex digit that
// follows, so "\x82a" would be read as one escape. The 'a' and 'A' there are second bytes of a
// double-byte character, so folding their case would match two different characters.
const ReadCase kReadCases[] = {
    {"blanks around the line and the equals sign", "[Opt]\r\n \t Top \t= \t5 \t\r\n", "Opt", "Top", "5"},
    {"LF line ends", "[Opt]\nTop=5\nLeft=6\n", "Opt", "Left", "6"},
    {"last line without a line end", "[Opt]\r\nTop=5", "Opt", "Top", "5"},
    {"names in any letter case", "[oPT]\r\ntop=5\r\n", "Opt", "TOP", "5"},
    {"blanks inside the brackets", "[ Opt ]\r\nTop=5\r\n", "Opt", "Top", "5"},
    {"text after the bracket", "[Opt] old\r\nTop=5\r\n", "Opt", "Top", "5"},
    {"only the first section of a name counts", "[Opt]\r\nLeft=1\r\n[opt]\r\nTop=2\r\n", "Opt", "Top",
     std::nullopt},
    {"the first key of a name wins", "[Opt]\r\nTop=1\r\ntop=2\r\n", "Opt", "Top", "1"},
    {"a comment line is no key", "[Opt]\r\n;Top=1\r\n", "Opt", "Top", std::nullopt},
    {"a comment does not end the section", "[Opt]\r\n; note\r\nTop=3\r\n", "Opt", "Top", "3"},
    {"a key before any section belongs to none", "Top=1\r\n[Opt]\r\n", "Opt", "Top", std::nullopt},
    {"a key of another section", "[Grid]\r\nTop=1\r\n", "Opt", "Top", std::nullopt},
    {"a line without an equals sign is no key", "[Opt]\r\nTop\r\nTop=4\r\n", "Opt", "Top", "4"},
    {"a bracket without its close is no section", "[Grid]\r\n[Opt\r\nTop=5\r\n", "Grid", "Top", "5"},
    {"an empty value", "[Opt]\r\nTop=\r\n", "Opt", "Top", ""},
    {"an equals sign inside the value", "[Opt]\r\nTop=a=b\r\n", "Opt", "Top", "a=b"},
    {"double quotes are removed", "[Opt]\r\nTop=\"a b\"\r\n", "Opt", "Top", "a b"},
    {"single quotes are removed", "[Opt]\r\nTop='x'\r\n", "Opt", "Top", "x"},
    {"quotes keep the blanks inside", "[Opt]\r\nTop=\" a \"\r\n", "Opt", "Top", " a "},
    {"an unmatched quote stays", "[Opt]\r\nTop=\"a\r\n", "Opt", "Top", "\"a"},
    {"a lone quote stays", "[Opt]\r\nTop=\"\r\n", "Opt", "Top", "\""},
    {"a CR inside a line stays in the value", "[Opt]\r\nTop=a\rb\r\n", "Opt", "Top", "a\rb"},
    // 0x83 0x5D is one character; the line has no closing bracket, so Top still belongs to Opt.
    {"a second byte 0x5D is no closing bracket", "[Opt]\r\n[\x83]\r\nTop=5\r\n", "Opt", "Top", "5"},
    {"a second byte that looks like a letter is not folded", "[\x82" "a]\r\nTop=1\r\n", "\x82" "A", "Top",
     std::nullopt},
    {"a double-byte section name matches itself", "[\x82" "a]\r\nTop=1\r\n", "\x82" "a", "Top", "1"},
};

TEST(SettingsIniFile, ReadsLinesAsWindowsDoes)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniFile(c.file).readString(c.section, c.key), c.expected);
    }
}

// The limit counts the bytes left once the quotes are gone. The quoted value takes kMaxValueBytes
// + 2 bytes in the file; cutting first would drop the closing quote, and the opening one would
// then stay as unmatched.
TEST(SettingsIniFile, ReadCutsLongValuesAfterRemovingQuotes)
{
    const std::string value(IniFile::kMaxValueBytes + 10, 'v');
    EXPECT_EQ(IniFile("[F]\r\n0=" + value + "\r\n").readString("F", "0"),
              value.substr(0, IniFile::kMaxValueBytes));
    const std::string exact(IniFile::kMaxValueBytes, 'w');
    EXPECT_EQ(IniFile("[F]\r\n0=\"" + exact + "\"\r\n").readString("F", "0"), exact);
}

// `before` is parsed, one write is made, and `after` is the complete text expected, line ends
// included.
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// A written line gets CRLF even in a file of LF lines, while its neighbours keep the ends they
// had: " Top = 5 \n" becomes "Top=7\r\n" and "Left=1\n" stays.
const WriteCase kWriteCases[] = {
    {"replaces only the key's line", "; mine\n[Opt]\n Top = 5 \nLeft=1\n", "Opt", "Top", "7",
     "; mine\n[Opt]\nTop=7\r\nLeft=1\n"},
    {"adds after the section's last key, before its trailing lines",
     "[Opt]\r\nTop=1\r\n\r\n; grid\r\n[Grid]\r\n", "Opt", "Left", "2",
     "[Opt]\r\nTop=1\r\nLeft=2\r\n\r\n; grid\r\n[Grid]\r\n"},
    {"adds right after the header of a section without keys", "[Opt]\r\n\r\n[Grid]\r\n", "Opt", "Left",
     "2", "[Opt]\r\nLeft=2\r\n\r\n[Grid]\r\n"},
    {"ends a header that closes the file", "[Opt]", "Opt", "Left", "2", "[Opt]\r\nLeft=2\r\n"},
    {"appends a new section after a blank line", "[Opt]\r\nTop=1\r\n", "Grid", "SetSize", "1",
     "[Opt]\r\nTop=1\r\n\r\n[Grid]\r\nSetSize=1\r\n"},
    {"ends an unended last line before a new section", "[Opt]\nTop=1", "Grid", "SetSize", "1",
     "[Opt]\nTop=1\r\n\r\n[Grid]\r\nSetSize=1\r\n"},
    {"no second blank line before a new section", "[Opt]\r\nTop=1\r\n\r\n", "Grid", "SetSize", "1",
     "[Opt]\r\nTop=1\r\n\r\n[Grid]\r\nSetSize=1\r\n"},
    {"starts an empty file", "", "Grid", "SetSize", "1", "[Grid]\r\nSetSize=1\r\n"},
    {"finds names in any letter case", "[opt]\r\ntop=1\r\n", "Opt", "Top", "2", "[opt]\r\nTop=2\r\n"},
    {"replaces the first of two keys, the one that is read", "[Opt]\r\nTop=1\r\nTop=2\r\n", "Opt", "Top",
     "9", "[Opt]\r\nTop=9\r\nTop=2\r\n"},
    {"writes a key of a second same-named section into the first", "[Opt]\r\nA=1\r\n[OPT]\r\nTop=2\r\n",
     "Opt", "Top", "3", "[Opt]\r\nA=1\r\nTop=3\r\n[OPT]\r\nTop=2\r\n"},
    {"quotes a value with blanks at its ends", "", "F", "0", " a\t", "[F]\r\n0=\" a\t\"\r\n"},
    {"quotes a value in quotes", "", "F", "0", "'x'", "[F]\r\n0=\"'x'\"\r\n"},
    {"leaves a value with one quote alone", "", "F", "0", "\"x", "[F]\r\n0=\"x\r\n"},
    {"cuts a value at its line feed", "", "F", "0", "a\nTop=1", "[F]\r\n0=a\r\n"},
};

TEST(SettingsIniFile, WriteChangesOnlyWhatItMust)
{
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        IniFile file(c.before);
        file.writeString(c.section, c.key, c.value);
        EXPECT_EQ(file.text(), c.after);
    }
}

TEST(SettingsIniFile, WrittenValuesReadBackAsGiven)
{
    // Values that reading would alter if stored bare: outer blanks would be trimmed and a matched
    // pair of quotes removed. "'x'" is therefore stored with double quotes around it, and reading
    // takes off just that outer pair. No value here holds a line feed, since a write cuts at it
    // and could not give it back.
    const char* const values[] = {"", "a", " a", "a ", "\"x\"", "'x'", "\"\"", "\"", "'", "a\rb", "\t",
                                  "\r", "\x83", "\x83]", "a=b", ";x", "[x]"};
    for (const char* value : values) {
        // PrintToString escapes control characters, so a failing "\r" or "\t" can be told apart in
        // the output.
        SCOPED_TRACE(::testing::PrintToString(std::string(value)));
        IniFile file("[F]\r\n0=old\r\n");
        file.writeString("F", "0", value);
        // The text is parsed again by a second IniFile, so the value has to survive in the bytes
        // and not just in the object that wrote it.
        EXPECT_EQ(IniFile(file.text()).readString("F", "0"), value);
        // The first round replaces an existing line; this one makes the section and the key from
        // nothing.
        IniFile fresh;
        fresh.writeString("F", "1", value);
        EXPECT_EQ(IniFile(fresh.text()).readString("F", "1"), value);
    }
}

TEST(SettingsIniFile, DeleteRemovesEveryLineOfTheKeyInTheSectionThatCounts)
{
    IniFile file("[Filters]\r\n2=a\r\nNote=n\r\n2=b\r\n[Other]\r\n2=c\r\n[filters]\r\n2=d\r\n");
    EXPECT_TRUE(file.deleteKey("FILTERS", "2"));
    EXPECT_EQ(file.text(), "[Filters]\r\nNote=n\r\n[Other]\r\n2=c\r\n[filters]\r\n2=d\r\n");
    // False although "2=d" is still in the text: it stands in the second [filters], which lookups
    // do not reach.
    EXPECT_FALSE(file.deleteKey("Filters", "2"));
    EXPECT_FALSE(file.deleteKey("Missing", "2"));
}

TEST(SettingsReadWholeFile, TellsMissingFromUnreadable)
{
    TempDir dir;
    testing::writeFile(dir.path("a.ini"), "[Opt]\r\nTop=1\r\n");
    EXPECT_EQ(ReadWholeFile(dir.path("a.ini")), "[Opt]\r\nTop=1\r\n");
    EXPECT_EQ(ReadWholeFile(dir.path("missing.ini")), "");
    // A path that runs through a plain file counts as missing, the same as an absent name.
    EXPECT_EQ(ReadWholeFile(dir.path("a.ini/below.ini")), "");
    EXPECT_EQ(ReadWholeFile(dir.path("")), std::nullopt);  // the folder itself
    // A FIFO without a writer would block an ordinary open for reading, so the call has to give up
    // on it without waiting.
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadWholeFile(dir.path("fifo")), std::nullopt);
    // This device never reaches an end of file; reading until the end would not return.
    EXPECT_EQ(ReadWholeFile("/dev/zero"), std::nullopt);
}

TEST(SettingsReplaceFile, CreatesAFileAndLeavesNothingElse)
{
    TempDir dir;
    const std::string path = dir.path("k.ini");
    // The umask belongs to the whole process and decides the mode of new files. It is fixed here
    // so that 0666 less 022 gives the 0644 checked below, whatever the caller's setting, and is
    // put back right after the call.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(ReplaceFileAtomically(path, "one\r\n"), 0);
    ::umask(mask);
    EXPECT_EQ(testing::readFile(path), "one\r\n");
    EXPECT_EQ(dir.names(), std::set<std::string>{"k.ini"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(SettingsReplaceFile, KeepsPermissionBitsOfTheOldFile)
{
    TempDir dir;
    const std::string path = dir.path("k.ini");
    testing::writeFile(path, "old");
    // An uncommon mode, so that a match shows it was taken from the old file: under umask 022 a
    // new one would come out as 0644.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    EXPECT_EQ(ReplaceFileAtomically(path, "new"), 0);
    EXPECT_EQ(testing::readFile(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(SettingsReplaceFile, WritesThroughASymbolicLink)
{
    TempDir dir;
    testing::writeFile(dir.path("real.ini"), "old");
    // The target is relative, so it has to be resolved against the link's folder and not the
    // working directory.
    ASSERT_EQ(::symlink("real.ini", dir.path("link.ini").c_str()), 0);
    EXPECT_EQ(ReplaceFileAtomically(dir.path("link.ini"), "new"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.ini")));
    EXPECT_EQ(testing::readFile(dir.path("real.ini")), "new");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"link.ini", "real.ini"}));
}

// Runs `body` in a child process that permissions bind: as the user nobody when the tests run as
// root, who may write any file. Gives the child's exit status, or -1 when it could not be run.
int RunUnprivileged(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // The group goes first, because once the user is no longer root, setgid would be refused.
        // Status 255 is kept for a failed switch, so `body` must return something from 0 to 254;
        // an exit status carries only eight bits. _exit skips the exit handlers and buffered
        // output copied from the parent.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(255);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(SettingsReplaceFile, ReadOnlyFileIsLeftAsItIs)
{
    TempDir dir;
    // Renaming over a file needs write permission on the folder, not on the file. With the folder
    // open to the child, a plain rename would succeed, so EACCES has to come from respect for the
    // file's own mode.
    ASSERT_EQ(::chmod(dir.root().c_str(), 0777), 0);  // the folder itself may be written
    const std::string path = dir.path("k.ini");
    testing::writeFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    // The child has its own copy of memory, so the error number comes back as its exit status.
    const int result = RunUnprivileged([&] { return ReplaceFileAtomically(path, "new"); });
    if (result < 0) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    EXPECT_EQ(result, EACCES);
    EXPECT_EQ(testing::readFile(path), "old");
    EXPECT_EQ(dir.names(), std::set<std::string>{"k.ini"});
}

TEST(SettingsReplaceFile, FailsWithoutLeavingATrace)
{
    TempDir dir;
    testing::writeFile(dir.path("plain"), "x");
    EXPECT_EQ(ReplaceFileAtomically(dir.path("plain/k.ini"), "new"), ENOTDIR);
    EXPECT_EQ(testing::readFile(dir.path("plain")), "x");

    // A folder in the file's place: the rename fails and the temporary file goes.
    std::filesystem::create_directory(dir.path("k.ini"));
    // Just a nonzero result is asked for, without tying the test to one error number.
    EXPECT_NE(ReplaceFileAtomically(dir.path("k.ini"), "new"), 0);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"k.ini", "plain"}));
}

}  // namespace
}  // namespace kazoemi
