// SPDX-License-Identifier: MIT
// Archives as inputs: each member a file of the survey named ARCHIVE/MEMBER, counted as the
// extracted file would be, whatever the archive's kind, nesting, damage or the run's jobs.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/archivesource.h"
#include "engine/surveyrun.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "shell/surveyfile.h"
#include "structuredtext.h"
#include "table/concordance.h"
#include "util/sjistext.h"

namespace kazoemi {
namespace {

using testing::fixedTime;
using testing::RecordingView;
using testing::TempDir;

struct Member {
    std::string name;
    std::string data;
    bool folder = false;
};

// Writes `members` as an archive in libarchive's `format`, compressed with `filter`.
void writeArchive(const std::string& path, const std::vector<Member>& members, int format, int filter)
{
    archive* a = archive_write_new();
    ASSERT_EQ(archive_write_set_format(a, format), ARCHIVE_OK);
    ASSERT_EQ(archive_write_add_filter(a, filter), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const Member& m : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, m.name.c_str());
        archive_entry_set_filetype(entry, m.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, m.folder ? 0755 : 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(m.data.size()));
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(a, m.data.data(), m.data.size()), static_cast<la_ssize_t>(m.data.size()));
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
}

std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

struct ZipMember {
    std::string name;  // the bytes stored, in whatever encoding
    std::string data;
    bool utf8Flag = false;
    bool badCrc = false;
};

// A ZIP of stored (uncompressed) members, written byte by byte so that a name can be any bytes
// (CP932, as Japanese Windows writes it, with no UTF-8 flag) and a CRC can be wrong.
std::string storedZip(const std::vector<ZipMember>& members)
{
    std::string out;
    std::string central;
    const auto put = [](std::string& s, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            s += static_cast<char>((v >> (8 * i)) & 0xFFu);
        }
    };
    for (const ZipMember& m : members) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(m.data) ^ (m.badCrc ? 1u : 0u);
        const std::uint32_t flags = m.utf8Flag ? 0x800u : 0u;
        const auto size = static_cast<std::uint32_t>(m.data.size());
        const auto nameLength = static_cast<std::uint32_t>(m.name.size());
        put(out, 0x04034B50u, 4);
        put(out, 20, 2);
        put(out, flags, 2);
        put(out, 0, 2);       // stored
        put(out, 0, 2);       // time
        put(out, 0x21, 2);    // 1980-01-01
        put(out, crc, 4);
        put(out, size, 4);
        put(out, size, 4);
        put(out, nameLength, 2);
        put(out, 0, 2);
        out += m.name;
        out += m.data;
        put(central, 0x02014B50u, 4);
        put(central, 20, 2);
        put(central, 20, 2);
        put(central, flags, 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, 0x21, 2);
        put(central, crc, 4);
        put(central, size, 4);
        put(central, size, 4);
        put(central, nameLength, 2);
        put(central, 0, 2);  // extra
        put(central, 0, 2);  // comment
        put(central, 0, 2);  // disk
        put(central, 0, 2);  // internal attributes
        put(central, 0, 4);  // external attributes
        put(central, offset, 4);
        central += m.name;
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    put(out, 0x06054B50u, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, static_cast<std::uint32_t>(members.size()), 2);
    put(out, static_cast<std::uint32_t>(members.size()), 2);
    put(out, static_cast<std::uint32_t>(central.size()), 4);
    put(out, centralOffset, 4);
    put(out, 0, 2);
    return out;
}

std::string readAll(const std::string& path)
{
    return testing::readFile(path);
}

// A run with its record: what each file gave (outcome, tallies, its own log lines) and the
// catalogue's counts.
struct SurveyRunOf {
    SurveyRecord record;
    std::vector<std::string> report;
    std::vector<std::string> progress;
    std::vector<std::string> fileErrors;
};

SurveyRunOf survey(const std::vector<std::string>& paths, FileOpener& opener, int jobs = 1,
           std::size_t chunk = kDefaultChunkSize)
{
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey s(*catalogue, view, chunk, opener);
    s.setJobs(jobs);
    s.setKeepRecord(true);
    s.state().paths = paths;
    s.state().now = fixedTime;
    s.RunSurvey();
    return {*s.takeRecord(), view.report, view.progress, view.fileErrors};
}

// The record with its paths left out: what the files' bytes gave.
SurveyRecord withoutPaths(SurveyRecord record)
{
    for (FileRecord& file : record.files) {
        file.path.clear();
    }
    return record;
}

// Shift-JIS text of every kind (kana with marks, kanji, broken sequences, line ends).
std::string text(unsigned seed, std::size_t size)
{
    std::mt19937 rng(seed);
    return testing::structuredText(rng, size);
}

TEST(ArchiveNames, OnlyArchiveEndingsAreLookedInto)
{
    for (const char* name : {"a.zip", "A.ZIP", "a.tar", "a.tar.gz", "a.tgz", "a.tar.bz2", "a.tbz2", "a.tar.xz",
                             "a.txz", "a.tar.zst", "a.txt.gz", "a.txt.bz2", "a.txt.xz", "a.txt.zst"}) {
        EXPECT_TRUE(HasArchiveName(name)) << name;
    }
    for (const char* name : {"a.txt", "zip", "a.zipx", "a.gz.txt", "a.tar/b.txt", ""}) {
        EXPECT_FALSE(HasArchiveName(name)) << name;
    }
}

// Every kind of archive gives its members in the archive's order, folders passed over, counted
// as the same bytes in plain files are.
TEST(ArchiveInputs, EveryKindCountsAsTheExtractedFiles)
{
    TempDir dir;
    const std::vector<Member> members = {
        {"books", "", true},
        {"books/first.txt", text(1, 5000)},
        {"books/deeper", "", true},
        {"books/deeper/second.txt", text(2, 300)},
        {"empty.txt", ""},
        {"binary.dat", std::string("MZ\x00\x01", 4)},
        {"./last.txt", "\x82\xA0\x82\xA2\r\n"},
    };
    std::vector<std::string> extracted;
    for (const Member& m : members) {
        if (!m.folder) {
            extracted.push_back(dir.write("plain-" + std::to_string(extracted.size()), m.data));
        }
    }
    const std::vector<std::string> names = {"books/first.txt", "books/deeper/second.txt", "empty.txt",
                                            "binary.dat", "last.txt"};
    const SurveyRunOf plain = survey(extracted, DefaultFileOpener());

    struct Case {
        const char* file;
        int format;
        int filter;
    };
    const Case cases[] = {
        {"a.tar", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_NONE},
        {"a.tar.gz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_GZIP},
        {"a.tbz2", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_BZIP2},
        {"a.tar.xz", ARCHIVE_FORMAT_TAR_GNUTAR, ARCHIVE_FILTER_XZ},
        {"a.tar.zst", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_ZSTD},
        {"a.zip", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.path(c.file);
        writeArchive(path, members, c.format, c.filter);
        ArchiveOpener opener;
        const std::vector<std::string> paths = opener.Expand({path});
        std::vector<std::string> expected;
        for (const std::string& name : names) {
            expected.push_back(path + "/" + name);
        }
        ASSERT_EQ(paths, expected);
        const SurveyRunOf run = survey(paths, opener);
        EXPECT_EQ(withoutPaths(run.record), withoutPaths(plain.record));
        // A second run through the same opener reads the archive again from its start.
        EXPECT_EQ(survey(paths, opener).record, run.record);
    }
}

// A single compressed file is one member, its name without the compression's ending; a file
// whose name says archive but whose bytes do not is surveyed as it is.
TEST(ArchiveInputs, SingleCompressedFilesAndLookalikes)
{
    TempDir dir;
    const std::string body = text(3, 20000);
    struct Case {
        const char* file;
        int filter;
    };
    for (const Case c : {Case{"book.txt.gz", ARCHIVE_FILTER_GZIP}, Case{"book.txt.bz2", ARCHIVE_FILTER_BZIP2},
                         Case{"book.txt.xz", ARCHIVE_FILTER_XZ}, Case{"book.txt.zst", ARCHIVE_FILTER_ZSTD}}) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.path(c.file);
        writeArchive(path, {{"book.txt", body}}, ARCHIVE_FORMAT_RAW, c.filter);
        ArchiveOpener opener;
        const std::vector<std::string> paths = opener.Expand({path});
        ASSERT_EQ(paths, std::vector<std::string>{path + "/book.txt"});
        const SurveyRunOf run = survey(paths, opener);
        const SurveyRunOf plain = survey({dir.write("book.txt", body)}, DefaultFileOpener());
        EXPECT_EQ(withoutPaths(run.record), withoutPaths(plain.record));
    }
    // Text named as an archive, an empty .gz, a folder and a missing file named so stay as they
    // are: the scan says what they are.
    const std::vector<std::string> lookalikes = {dir.write("notes.zip", "PK is not a zip\r\n"),
                                                 dir.write("plain.txt.gz", "plain text\r\n"),
                                                 dir.write("empty.tar.gz", ""), dir.path("missing.zip")};
    std::filesystem::create_directory(dir.path("folder.tar"));
    std::vector<std::string> paths = lookalikes;
    paths.push_back(dir.path("folder.tar"));
    ArchiveOpener opener;
    EXPECT_EQ(opener.Expand(paths), paths);
    const SurveyRunOf run = survey(paths, opener);
    ASSERT_EQ(run.record.files.size(), 5u);
    EXPECT_EQ(run.record.files[0].result.outcome, FileOutcome::Processed);
    EXPECT_EQ(run.record.files[1].result.outcome, FileOutcome::Processed);
    EXPECT_EQ(run.record.files[2].result.outcome, FileOutcome::EmptyFile);
    EXPECT_EQ(run.record.files[3].result.outcome, FileOutcome::OpenFailed);
    EXPECT_EQ(run.record.files[4].result.outcome, FileOutcome::OpenFailed);
}

// ZIP names without the UTF-8 flag are CP932 as Japanese Windows writes them; names with the flag
// are UTF-8; both become the UTF-8 names of the file system, and the report shows them in CP932.
TEST(ArchiveInputs, ZipNamesInCp932AndUtf8)
{
    TempDir dir;
    const std::string sjisName = Utf8ToSjis("日本語/表示.txt");  // 表 has the trail byte 0x5C ("\")
    const std::string zip = dir.write("w.zip", storedZip({
                                                   {sjisName, "\x82\xA0\r\n"},
                                                   {"ソ.txt", "\x83\x5C", true},
                                                   {"ascii.txt", "abc"},
                                               }));
    ArchiveOpener opener;
    const std::vector<std::string> paths = opener.Expand({zip});
    ASSERT_EQ(paths, (std::vector<std::string>{zip + "/日本語/表示.txt", zip + "/ソ.txt", zip + "/ascii.txt"}));
    const SurveyRunOf run = survey(paths, opener);
    ASSERT_EQ(run.record.files.size(), 3u);
    for (const FileRecord& file : run.record.files) {
        EXPECT_EQ(file.result.outcome, FileOutcome::Processed) << file.path;
    }
    EXPECT_EQ(run.progress[0], "---  1 / 3 --- " + Utf8ToSjis(zip + "/日本語/表示.txt"));
}

// An archive inside an archive is read one level deep; one level further in, an archive is a
// member like any other, turned away as no text by its first bytes.
TEST(ArchiveInputs, ArchiveInArchiveOneLevelDeep)
{
    TempDir dir;
    const std::string a = text(4, 3000);
    const std::string b = text(5, 70000);
    writeArchive(dir.path("deepest.zip"), {{"x.txt", "xyz"}}, ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE);
    writeArchive(dir.path("inner.tar.gz"),
                 {{"in", "", true}, {"in/a.txt", a}, {"in/deepest.zip", readAll(dir.path("deepest.zip"))}},
                 ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_GZIP);
    writeArchive(dir.path("b.txt.xz"), {{"b.txt", b}}, ARCHIVE_FORMAT_RAW, ARCHIVE_FILTER_XZ);
    const std::string outer = dir.path("outer.zip");
    writeArchive(outer,
                 {{"first.txt", a},
                  {"inner.tar.gz", readAll(dir.path("inner.tar.gz"))},
                  {"b.txt.xz", readAll(dir.path("b.txt.xz"))},
                  {"text.gz", "not gzip at all"},
                  {"last.txt", b}},
                 ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE);
    ArchiveOpener opener;
    const std::vector<std::string> paths = opener.Expand({outer});
    ASSERT_EQ(paths, (std::vector<std::string>{outer + "/first.txt", outer + "/inner.tar.gz/in/a.txt",
                                               outer + "/inner.tar.gz/in/deepest.zip", outer + "/b.txt.xz/b.txt",
                                               outer + "/text.gz", outer + "/last.txt"}));
    const std::vector<std::string> plainPaths = {dir.write("1", a), dir.write("2", a), dir.path("deepest.zip"),
                                                 dir.write("3", b), dir.write("4", "not gzip at all"),
                                                 dir.write("5", b)};
    const SurveyRunOf plain = survey(plainPaths, DefaultFileOpener());
    EXPECT_EQ(plain.record.files[2].result.outcome, FileOutcome::NotText);
    // Out of turn too: the members asked for backwards, each reached from the archive's start.
    for (const bool backwards : {false, true}) {
        std::vector<std::string> order = paths;
        std::vector<std::string> plainOrder = plainPaths;
        if (backwards) {
            std::reverse(order.begin(), order.end());
            std::reverse(plainOrder.begin(), plainOrder.end());
        }
        EXPECT_EQ(withoutPaths(survey(order, opener).record),
                  withoutPaths(survey(plainOrder, DefaultFileOpener()).record))
            << backwards;
    }
}

// A member whose data is damaged and an archive cut short are files that cannot be opened, with
// libarchive's words as the reason; the members around them are counted.
TEST(ArchiveInputs, DamagedMembersAndArchives)
{
    TempDir dir;
    const std::string zip = dir.write("d.zip", storedZip({
                                                   {"good.txt", "abc\r\n"},
                                                   {"bad.txt", "damaged\r\n", false, true},
                                                   {"after.txt", "\x82\xA0"},
                                               }));
    const std::string tgz = dir.path("cut.tar.gz");
    writeArchive(tgz, {{"one.txt", text(6, 40000)}, {"two.txt", text(7, 400000)}, {"three.txt", "3"}},
                 ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_GZIP);
    const std::string whole = readAll(tgz);
    // Cut inside the second member's compressed data, and one cut before its first member.
    testing::writeFile(tgz, whole.substr(0, whole.size() * 2 / 3));
    const std::string cutShort = dir.write("short.tgz", whole.substr(0, 20));
    // A single compressed file cut short past its first blocks: its one member is listed, and fails
    // when it is read.
    const std::string gz = dir.path("cut.txt.gz");
    writeArchive(gz, {{"cut.txt", text(8, 2000000)}}, ARCHIVE_FORMAT_RAW, ARCHIVE_FILTER_GZIP);
    const std::string gzWhole = readAll(gz);
    testing::writeFile(gz, gzWhole.substr(0, gzWhole.size() / 2));

    ArchiveOpener opener;
    const std::vector<std::string> paths = opener.Expand({zip, tgz, cutShort, gz});
    ASSERT_EQ(paths, (std::vector<std::string>{zip + "/good.txt", zip + "/bad.txt", zip + "/after.txt",
                                               tgz + "/one.txt", tgz + "/two.txt", tgz, cutShort,
                                               gz + "/cut.txt"}));
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        const SurveyRunOf run = survey(paths, opener, jobs);
        const std::vector<FileOutcome> outcomes = {FileOutcome::Processed,  FileOutcome::OpenFailed,
                                                   FileOutcome::Processed,  FileOutcome::Processed,
                                                   FileOutcome::OpenFailed, FileOutcome::OpenFailed,
                                                   FileOutcome::OpenFailed, FileOutcome::OpenFailed};
        ASSERT_EQ(run.record.files.size(), outcomes.size());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_EQ(run.record.files[i].result.outcome, outcomes[i]) << paths[i];
        }
        ASSERT_EQ(run.fileErrors.size(), 5u);
        EXPECT_NE(run.fileErrors[0].find("CRC"), std::string::npos) << run.fileErrors[0];
        for (std::size_t i = 1; i < 5; ++i) {
            EXPECT_NE(run.fileErrors[i].find("runcated"), std::string::npos) << run.fileErrors[i];
        }
        EXPECT_EQ(run.record.files[1].log,
                  std::vector<std::string>{Utf8ToSjis("エラー  ==> ファイルのオープンエラーです")});
    }
}

// An archive that is not what it was when its members were listed gives no counts under their
// names: each member is a file that changed while it was read.
TEST(ArchiveInputs, ArchiveChangedSinceListed)
{
    TempDir dir;
    const std::string zip = dir.path("c.zip");
    writeArchive(zip, {{"a.txt", "abc"}, {"b.txt", "def"}}, ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE);
    ArchiveOpener opener;
    const std::vector<std::string> paths = opener.Expand({zip});
    writeArchive(zip, {{"a.txt", "other bytes"}, {"b.txt", "def"}}, ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE);
    const SurveyRunOf run = survey(paths, opener);
    ASSERT_EQ(run.fileErrors.size(), 2u);
    for (const std::string& error : run.fileErrors) {
        EXPECT_NE(error.find(ChangedWhileReadText()), std::string::npos) << error;
    }
}

// Many members, small and large (a large one is read as it is scanned, and counted in one pass),
// archives among plain files: any number of jobs gives the run of one job, and the saved survey
// keeps the members' names, reloads and merges as any other.
TEST(ArchiveInputs, JobsSavedSurveyAndMerge)
{
    TempDir dir;
    std::vector<Member> members;
    for (unsigned i = 0; i < 40; ++i) {
        const std::size_t size = i == 7 ? (std::size_t{9} << 20) : 200 + 997 * i;
        members.push_back({"m" + std::to_string(i) + ".txt", text(100 + i, size)});
        if (i % 10 == 3) {
            members.push_back({"dir" + std::to_string(i), "", true});
        }
    }
    const std::string tgz = dir.path("many.tgz");
    const std::string zip = dir.path("many.zip");
    writeArchive(tgz, members, ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_GZIP);
    writeArchive(zip, members, ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE);
    const std::string plain = dir.write("plain.txt", text(99, 1000));
    ArchiveOpener opener;
    const std::vector<std::string> paths = opener.Expand({plain, tgz, plain, zip, plain});
    ASSERT_EQ(paths.size(), 83u);
    const SurveyRunOf one = survey(paths, opener, 1, 1 << 20);
    for (const int jobs : {2, 3, 8, 16}) {
        const SurveyRunOf many = survey(paths, opener, jobs, 1 << 20);
        EXPECT_EQ(many.record, one.record) << jobs;
        EXPECT_EQ(many.report, one.report) << jobs;
        EXPECT_EQ(many.progress, one.progress) << jobs;
    }

    // Saved and loaded back, the members keep their names; surveys of the two archives merged
    // are the survey of both.
    const std::string saved = dir.path("both.kzs");
    SaveSurvey(one.record, saved);
    const SurveyRecord loaded = LoadSurvey(saved);
    EXPECT_EQ(loaded, one.record);
    // Its paths, named again, are the members again: each opens through its archive.
    std::vector<std::string> again;
    for (const FileRecord& file : loaded.files) {
        again.push_back(file.path);
    }
    ArchiveOpener fresh;
    EXPECT_EQ(fresh.Expand(again), again);
    EXPECT_EQ(survey(again, fresh, 4, 1 << 20).record, one.record);
    ArchiveOpener first;
    ArchiveOpener second;
    const SurveyRunOf ofTgz = survey(first.Expand({tgz}), first);
    const SurveyRunOf ofZip = survey(second.Expand({zip}), second);
    ArchiveOpener both;
    const SurveyRunOf ofBoth = survey(both.Expand({tgz, zip}), both);
    SaveSurvey(ofTgz.record, dir.path("tgz.kzs"));
    SaveSurvey(ofZip.record, dir.path("zip.kzs"));
    const SurveyRecord merged =
        MergeRecords(LoadSurvey(dir.path("tgz.kzs")), LoadSurvey(dir.path("zip.kzs")), ofBoth.record.heading);
    EXPECT_EQ(merged, ofBoth.record);
    EXPECT_EQ(merged.files[3].path, tgz + "/m3.txt");
}

// A name held more than once (tar's appended members, a ZIP written twice) is as many files,
// each with its own member's bytes whichever thread opens which first: the counts are those of
// the extracted files, for any number of jobs, and a saved survey's paths named again reopen the
// same members; the places the concordance finds are each in its own member, in the list's
// order. Opened out of the list's order, each place still gives its own member.
TEST(ArchiveInputs, NameHeldTwiceKeepsEachMembersCounts)
{
    TempDir dir;
    const std::vector<Member> members = {
        {"same.txt", "\x82\xA0\x82\xA0\r\n"},
        {"other.txt", "abc\x82\xA0"},
        {"same.txt", "\x82\xA2\x82\xA4\x82\xA4 xyz"},
        {"same.txt", "\x88\x9F"},
    };
    std::vector<std::string> extracted;
    for (const Member& m : members) {
        extracted.push_back(dir.write("plain-" + std::to_string(extracted.size()), m.data));
    }
    const SurveyRunOf plain = survey(extracted, DefaultFileOpener());
    struct Case {
        const char* file;
        int format;
    };
    for (const Case c : {Case{"twice.tar", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED}, Case{"twice.zip", ARCHIVE_FORMAT_ZIP}}) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.path(c.file);
        writeArchive(path, members, c.format, ARCHIVE_FILTER_NONE);
        ArchiveOpener opener;
        const std::vector<std::string> paths = opener.Expand({path});
        const std::string same = path + "/same.txt";
        ASSERT_EQ(paths, (std::vector<std::string>{same, path + "/other.txt", same, same}));
        std::optional<SurveyRunOf> one;
        for (const int jobs : {1, 2, 4, 8}) {
            SCOPED_TRACE(jobs);
            const SurveyRunOf run = survey(paths, opener, jobs);
            EXPECT_EQ(withoutPaths(run.record), withoutPaths(plain.record));
            const std::optional<CharMatcher> matcher = CharMatcher::FromText("\xE3\x81\x82");  // あ
            ASSERT_TRUE(matcher);
            ConcordanceOptions options;
            options.jobs = jobs;
            std::vector<std::pair<std::string, std::int64_t>> found;
            RunConcordance(
                paths, *matcher, options, [&](Occurrence&& o) { found.emplace_back(o.path, o.column); },
                [](const ConcordanceProblem& p) { ADD_FAILURE() << p.path; }, nullptr, opener);
            EXPECT_EQ(found, (std::vector<std::pair<std::string, std::int64_t>>{
                                 {same, 1}, {same, 2}, {path + "/other.txt", 4}}));
            if (!one) {
                one = run;
            } else {
                EXPECT_EQ(run.report, one->report);
                EXPECT_EQ(run.progress, one->progress);
            }
        }
        ArchiveOpener fresh;
        EXPECT_EQ(fresh.Expand(paths), paths);
        EXPECT_EQ(survey(paths, fresh, 4).record, one->record);

        for (const std::size_t position : {std::size_t{3}, std::size_t{0}, std::size_t{2}}) {
            OpenResult opened = opener.openListed(same, position);
            ASSERT_TRUE(opened.source) << opened.reason;
            std::string bytes(64, '\0');
            bytes.resize(ReadFull(*opened.source, bytes.data(), bytes.size()));
            EXPECT_EQ(bytes, members[position].data) << position;
        }
    }
}

}  // namespace
}  // namespace kazoemi
