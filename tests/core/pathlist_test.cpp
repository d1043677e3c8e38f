// SPDX-License-Identifier: MIT
// Path lists: list files read in pieces, and folders expanded into the files below them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "scantestutil.h"
#include "util/pathlist.h"

namespace kazoemi {
namespace {

using testing::TempDir;
using Paths = std::vector<std::string>;

struct ListCase {
    const char* name;
    PathListSeparator separator;
    std::string bytes;
    Paths expected;
};

class ReadPathListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ReadPathListTest, ReadsEveryEntryInOrder)
{
    const ListCase& c = GetParam();
    TempDir dir;
    Paths paths{"given/first"};
    ASSERT_EQ(ReadPathList(dir.write("list", c.bytes), c.separator, paths), 0);
    Paths expected{"given/first"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(paths, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ReadPathListTest,
    ::testing::Values(
        ListCase{"Lines", PathListSeparator::LineFeed, "a.txt\nsub/b c.txt\n", {"a.txt", "sub/b c.txt"}},
        ListCase{"LastLineWithoutLineFeed", PathListSeparator::LineFeed, "a\nb", {"a", "b"}},
        ListCase{"EmptyList", PathListSeparator::LineFeed, "", {}},
        ListCase{"BlankLinesPassedOver", PathListSeparator::LineFeed, "\n\na\n\n\nb\n\n", {"a", "b"}},
        ListCase{"CarriageReturnStaysInTheName", PathListSeparator::LineFeed, "a\r\n", {"a\r"}},
        ListCase{"LeadingAndTrailingSpacesKept", PathListSeparator::LineFeed, " a \n", {" a "}},
        ListCase{"NulSeparated", PathListSeparator::Nul, std::string("a\0b c\0", 6), {"a", "b c"}},
        ListCase{"NulListCarriesLineFeeds", PathListSeparator::Nul, std::string("x\ny\0z", 5), {"x\ny", "z"}},
        ListCase{"NulListEmptyEntries", PathListSeparator::Nul, std::string("\0\0a\0\0", 5), {"a"}},
        ListCase{"NotUtf8KeptAsBytes", PathListSeparator::LineFeed, "caf\xE9.txt\n", {"caf\xE9.txt"}}),
    [](const auto& param) { return std::string(param.param.name); });

// Entries that straddle the edges of the pieces the list is read in come out whole.
TEST(ReadPathList, LongListAcrossReadPieces)
{
    TempDir dir;
    Paths expected;
    std::string bytes;
    for (int i = 0; i < 20000; ++i) {
        expected.push_back("folder " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), 'x'));
        bytes += expected.back();
        bytes += '\0';
    }
    Paths paths;
    ASSERT_EQ(ReadPathList(dir.write("list", bytes), PathListSeparator::Nul, paths), 0);
    EXPECT_EQ(paths, expected);
}

TEST(ReadPathList, FailuresGiveTheErrorNumber)
{
    TempDir dir;
    Paths paths;
    EXPECT_EQ(ReadPathList(dir.path("missing"), PathListSeparator::LineFeed, paths), ENOENT);
    EXPECT_EQ(ReadPathList(dir.path(""), PathListSeparator::LineFeed, paths), EISDIR);
    EXPECT_TRUE(paths.empty());
}

// A tree of files, folders and links under a temporary folder, named relative to it.
class ExpandFoldersTest : public ::testing::Test {
protected:
    std::string p(const std::string& relative) const { return dir.path(relative); }
    void file(const std::string& relative) const
    {
        std::filesystem::create_directories(std::filesystem::path(p(relative)).parent_path());
        dir.write(relative, "x\n");
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(p(relative)); }
    void link(const std::string& target, const std::string& relative) const
    {
        std::filesystem::create_symlink(target, p(relative));
    }
    Paths under(const Paths& relatives) const
    {
        Paths out;
        for (const std::string& r : relatives) {
            out.push_back(p(r));
        }
        return out;
    }

    TempDir dir;
};

// The order is that of whole paths byte by byte, as `find | LC_ALL=C sort` gives it: "a-b.txt"
// and "a.txt" come before the files of the folder "a", since "-" and "." sort before "/".
TEST_F(ExpandFoldersTest, NestedFoldersInByteOrderOfWholePaths)
{
    for (const char* f : {"t/b.txt", "t/a/z.txt", "t/a/y/x.txt", "t/a-b.txt", "t/a.txt", "t/B.txt",
                          "t/\xE6\x97\xA5.txt"}) {
        file(f);
    }
    folder("t/empty");
    folder("t/a/empty/inner");
    EXPECT_EQ(ExpandFolders({p("t")}),
              under({"t/B.txt", "t/a-b.txt", "t/a.txt", "t/a/y/x.txt", "t/a/z.txt", "t/b.txt",
                     "t/\xE6\x97\xA5.txt"}));
}

TEST_F(ExpandFoldersTest, OtherPathsStayInPlaceAroundTheFolders)
{
    file("one.txt");
    file("d1/b.txt");
    file("d1/a.txt");
    file("d2/c.txt");
    EXPECT_EQ(ExpandFolders({p("one.txt"), p("d2"), p("missing.txt"), p("d1/"), p("one.txt")}),
              (Paths{p("one.txt"), p("d2/c.txt"), p("missing.txt"), p("d1/a.txt"), p("d1/b.txt"),
                     p("one.txt")}));
}

// The file types of the open dialog choose among the files below a folder, by name and without
// regard to case; a path named directly is kept whatever its name.
TEST_F(ExpandFoldersTest, PatternsChooseTheFilesBelowAFolder)
{
    for (const char* f : {"t/a.txt", "t/B.TXT", "t/c.doc", "t/sub/d.txt", "t/sub/e.md", "t/readme", "t/x.txt.bak"}) {
        file(f);
    }
    file("named.doc");
    struct Case {
        Paths patterns;
        Paths expected;
    };
    const Case cases[] = {
        {{"*.txt"}, under({"named.doc", "t/B.TXT", "t/a.txt", "t/sub/d.txt"})},
        {{"*.txt", "*.md"}, under({"named.doc", "t/B.TXT", "t/a.txt", "t/sub/d.txt", "t/sub/e.md"})},
        {{"read?e"}, under({"named.doc", "t/readme"})},
        {{"[bc]*"}, under({"named.doc", "t/B.TXT", "t/c.doc"})},
        {{"*.none"}, under({"named.doc"})},
        {{"*.doc", "*"}, under({"named.doc", "t/B.TXT", "t/a.txt", "t/c.doc", "t/readme", "t/sub/d.txt",
                                "t/sub/e.md", "t/x.txt.bak"})},
        {{}, under({"named.doc", "t/B.TXT", "t/a.txt", "t/c.doc", "t/readme", "t/sub/d.txt", "t/sub/e.md",
                    "t/x.txt.bak"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandFolders({p("named.doc"), p("t")}, c.patterns), c.expected)
            << (c.patterns.empty() ? std::string("no patterns") : c.patterns.front());
    }
}

TEST_F(ExpandFoldersTest, EmptyFolderStandsForNothing)
{
    folder("empty/inner");
    EXPECT_EQ(ExpandFolders({p("empty")}), Paths{});
}

// Links: one to a file counts as that file under its own name; one to a folder, the tree's own
// or its parent, is not followed, so there is no loop; one that leads nowhere is listed, for the
// survey to show as a file that cannot be opened. A folder named through a link is entered.
TEST_F(ExpandFoldersTest, LinksToFilesCountLinksToFoldersAreNotFollowed)
{
    file("t/a.txt");
    file("outside.txt");
    link("a.txt", "t/to-file.txt");
    link("../outside.txt", "t/to-outside.txt");
    link(".", "t/to-self-folder");
    link("..", "t/to-parent");
    link("loop", "t/loop");
    link("nowhere.txt", "t/dangling.txt");
    link("t", "named-link");
    ::mkfifo(p("t/pipe").c_str(), 0600);
    EXPECT_EQ(ExpandFolders({p("t")}),
              under({"t/a.txt", "t/dangling.txt", "t/loop", "t/to-file.txt", "t/to-outside.txt"}));
    EXPECT_EQ(ExpandFolders({p("named-link")}),
              under({"named-link/a.txt", "named-link/dangling.txt", "named-link/loop",
                     "named-link/to-file.txt", "named-link/to-outside.txt"}));
}

// Entries that cannot be read are listed, each to become an open-error line of the survey, and
// the rest of the tree is still listed. Permission bits stop nothing for root, so as root the
// expansion runs in a child process that has given up root.
TEST_F(ExpandFoldersTest, UnreadableEntriesAreListedNeverAStop)
{
    file("t/a.txt");
    file("t/locked/secret.txt");
    file("t/unreadable.txt");
    file("t/z.txt");
    ::chmod(dir.root().c_str(), 0755);
    ::chmod(p("t").c_str(), 0755);
    ::chmod(p("t/locked").c_str(), 0);
    ::chmod(p("t/unreadable.txt").c_str(), 0);
    const Paths expected = under({"t/a.txt", "t/locked", "t/unreadable.txt", "t/z.txt"});

    if (::geteuid() != 0) {
        EXPECT_EQ(ExpandFolders({p("t")}), expected);
    } else {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(3);
            }
            std::string text;
            for (const std::string& path : ExpandFolders({p("t")})) {
                text += path;
                text += '\0';
            }
            const bool written = ::write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(written ? 0 : 4);
        }
        ::close(pipeFds[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        Paths got;
        for (std::size_t start = 0, nul; (nul = text.find('\0', start)) != std::string::npos; start = nul + 1) {
            got.push_back(text.substr(start, nul - start));
        }
        EXPECT_EQ(got, expected);
    }
    ::chmod(p("t/locked").c_str(), 0755);  // so the temporary folder can be removed
}

}  // namespace
}  // namespace kazoemi
