// Saved surveys and merges: a run split into shards, each saved and read back, then merged and
// played back, must show exactly what one run over all the files shows; a save that fails leaves
// the old file; a file that is no survey of ours is refused.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/surveyrecord.h"
#include "engine/surveyrun.h"
#include "failingopener.h"
#include "plaindecoder.h"
#include "recordingview.h"
#include "scantestutil.h"
#include "shell/surveyfile.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using testing::fixedTime;
using testing::readFile;
using testing::RecordingView;
using testing::TempDir;

// Everything a run shows, beyond the counters: what the window and the CLI are built from.
struct Shown {
    std::vector<std::string> report;
    std::vector<std::string> progress;
    std::vector<std::string> inputFiles;
    std::vector<std::string> counterTexts;
    std::string filesTitle;
    std::string status;
    int logPageShown = 0;
    int tableRebuilds = 0;
    std::map<std::uint32_t, std::pair<std::int64_t, std::int64_t>> counts;  // code -> count, docs
    std::map<char32_t, std::pair<std::int64_t, std::int64_t>> outside;
    UsedCounts used;
    std::vector<ScanResult> results;
    std::map<InputEncoding, int> lookalikes;

    bool operator==(const Shown&) const = default;
};

Shown shownBy(const RecordingView& view, const Survey& survey, const CharCatalogue& catalogue)
{
    Shown s{view.report,      view.progress,       view.inputFiles,  view.counterTexts, view.filesTitle,
            view.status,      view.logPageShown,   view.tableRebuilds, {},              {},
            survey.state().used, survey.fileResults(), survey.lookalikes()};
    for (const CharEntry& entry : catalogue.entries()) {
        if (entry.count != 0 || entry.docs != 0) {
            s.counts[entry.code] = {entry.count, entry.docs};
        }
    }
    for (const CharEntry* entry : catalogue.OutsideEntries()) {
        if (entry->count != 0) {
            s.outside[entry->codePoint] = {entry->count, entry->docs};
        }
    }
    return s;
}

struct RunShown {
    Shown shown;
    std::optional<SurveyRecord> record;
};

RunShown survey(const std::vector<std::string>& paths, InputEncoding encoding, int jobs = 1)
{
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey s(*catalogue, view, 64);  // small chunks: pairs and lines across chunk edges
    s.setInputEncoding(encoding);
    s.setJobs(jobs);
    s.setKeepRecord(true);
    s.state().paths = paths;
    s.state().now = fixedTime;
    s.RunSurvey();
    return {shownBy(view, s, *catalogue), s.record()};
}

RunShown replay(const SurveyRecord& record)
{
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey s(*catalogue, view);
    s.setKeepRecord(true);
    s.ReplaySurvey(record);
    return {shownBy(view, s, *catalogue), s.record()};
}

// Files of every outcome: Shift-JIS with kana pairs and broken sequences, UTF-8 with characters
// CP932 cannot hold, empty, missing, no text, a folder.
std::vector<std::string> corpus(const TempDir& dir)
{
    return {
        dir.write("a.txt", "\xB6\xDE\x8A\xBF\x8E\x9A\r\nabc\t\x82\xA0\n\x88"),
        dir.write("u.txt", "\xE6\xBC\xA2\xF0\xA0\xAE\xB7 \xF0\x9F\x98\x80\n\xE3\x81\x82\xF0\xA0\xAE\xB7\n"),
        dir.write("empty.txt", ""),
        dir.path("missing.txt"),
        dir.write("bin.dat", std::string("MZ\x00\x01", 4)),
        dir.write("b.txt", "\x82\xA0\x82\n\x88\x9F\x88\x9F\xB3\xDE\xDE\n"),
        dir.path(""),
        dir.write("c.txt", "\x82\xA0\x82\xA2 xyz\r\n"),
    };
}

std::vector<std::string> slice(const std::vector<std::string>& v, std::size_t from, std::size_t to)
{
    return {v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to)};
}

TEST(SurveyMerge, ShardsGiveTheWholeRun)
{
    TempDir dir;
    const std::vector<std::string> files = corpus(dir);
    // Shards as index ranges of the files: one shard, two, uneven ones, a shard of error files
    // only (2..5: empty, missing, no text), empty shards at either end and in between.
    const std::vector<std::vector<std::pair<std::size_t, std::size_t>>> splits{
        {{0, 8}},
        {{0, 4}, {4, 8}},
        {{0, 1}, {1, 8}},
        {{0, 2}, {2, 5}, {5, 8}},
        {{0, 0}, {0, 3}, {3, 3}, {3, 7}, {7, 8}, {8, 8}},
    };
    for (const InputEncoding mode : {InputEncoding::Sjis, InputEncoding::Auto, InputEncoding::Utf8}) {
        const RunShown whole = survey(files, mode);
        ASSERT_TRUE(whole.record);
        ASSERT_GT(whole.shown.used.totalCount, 0);
        for (const auto& split : splits) {
            std::vector<SurveyRecord> shards;
            for (const auto& [from, to] : split) {
                const RunShown shard = survey(slice(files, from, to), mode, 2);
                ASSERT_TRUE(shard.record);
                // Through the file, as shards travel between machines.
                const std::string saved = dir.path("shard.kzs");
                SaveSurvey(*shard.record, saved);
                shards.push_back(LoadSurvey(saved));
                EXPECT_EQ(shards.back(), *shard.record);
            }
            const SurveyRecord merged = MergeRecords(shards, fixedTime());
            const std::string what = std::string(EncodingName(mode)) + ", " + std::to_string(split.size()) + " shards";
            EXPECT_EQ(merged, *whole.record) << what;
            const RunShown played = replay(merged);
            EXPECT_EQ(played.shown, whole.shown) << what;
            EXPECT_EQ(played.record, whole.record) << what;
        }
    }
}

TEST(SurveyMerge, IsAssociative)
{
    TempDir dir;
    const std::vector<std::string> files = corpus(dir);
    const SurveyRecord a = *survey(slice(files, 0, 2), InputEncoding::Auto).record;
    const SurveyRecord b = *survey(slice(files, 2, 6), InputEncoding::Auto).record;
    const SurveyRecord c = *survey(slice(files, 5, 8), InputEncoding::Auto).record;
    const std::tm t = fixedTime();
    EXPECT_EQ(MergeRecords(MergeRecords(a, b, t), c, t), MergeRecords(a, MergeRecords(b, c, t), t));
}

TEST(SurveyMerge, ModesThatMerge)
{
    struct Case {
        InputEncoding a, b;
        std::optional<InputEncoding> merged;  // none: refused
    };
    const Case cases[] = {
        {InputEncoding::Sjis, InputEncoding::Sjis, InputEncoding::Sjis},
        {InputEncoding::Utf8, InputEncoding::Utf8, InputEncoding::Utf8},
        // Reports outside Shift_JIS mode are alike whatever the choice.
        {InputEncoding::Utf8, InputEncoding::EucJp, InputEncoding::Auto},
        {InputEncoding::Auto, InputEncoding::Utf16Le, InputEncoding::Auto},
        // A Shift_JIS mode report has no encoding lines: no run gives both kinds at once.
        {InputEncoding::Sjis, InputEncoding::Utf8, std::nullopt},
        {InputEncoding::Auto, InputEncoding::Sjis, std::nullopt},
    };
    for (const Case& c : cases) {
        SurveyRecord a;
        SurveyRecord b;
        a.mode = c.a;
        b.mode = c.b;
        if (c.merged) {
            EXPECT_EQ(MergeRecords(a, b, fixedTime()).mode, *c.merged);
        } else {
            EXPECT_THROW(MergeRecords(a, b, fixedTime()), MergeError);
        }
    }
}

TEST(SurveyMerge, NoRecordOfARunThatEndedEarlyOrWasNotKept)
{
    TempDir dir;
    const std::string path = dir.write("fails.txt", "abc\ndef\n");
    testing::FailingReadOpener failing(2);
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey s(*catalogue, view, 1, failing);
    s.setKeepRecord(true);
    s.state().paths = {path};
    EXPECT_THROW(s.RunSurvey(), SystemError);
    EXPECT_FALSE(s.record()) << "a shard with a file missing must never be saved";

    Survey plain(*catalogue, view);
    plain.state().paths = {path};
    plain.RunSurvey();
    EXPECT_FALSE(plain.record());
}

// A record with what a run cannot easily give: a path that is no UTF-8, log lines that do not go
// through Unicode and back (an NEC-selected IBM extension and a broken byte), seconds.
SurveyRecord awkwardRecord()
{
    SurveyRecord r;
    r.mode = InputEncoding::EucJp;
    r.heading = fixedTime();
    r.heading.tm_sec = 42;
    FileRecord f;
    f.path = "/tmp/\xE4\xB8\x80/\x82\xA0.txt";
    f.result.outcome = FileOutcome::Processed;
    f.result.size = 1234;
    f.result.encoding = InputEncoding::Ascii;
    f.result.outsideCp932 = 3;
    f.half.control = 8;
    f.half.tab = 1;
    f.half.lf = 7;
    f.half.kana = 2;
    f.half.voiced = 2;
    f.half.invalid = 2;
    f.full.kanji1 = 5;
    f.full.gaiji = 10;
    f.log = {"plain", "\xED\x40 and \x82", Utf8ToSjis("エラー  ==> 不正な文字コード   Line 3")};
    r.files.push_back(f);
    FileRecord g;
    g.path = "/x/not-text.bin";
    g.result.outcome = FileOutcome::NotText;
    r.files.push_back(g);
    r.chars = {{9, 1, 1}, {225, 2, 1}, {0x889F, 5, 1}, {0xF040, 9, 1}, {0xFC4B, 1, 1}};
    r.outside = {{0x1F600, 1, 1}, {0x20BB7, 2, 1}};
    return r;
}

TEST(SurveyFile, KeepsEveryField)
{
    TempDir dir;
    const SurveyRecord r = awkwardRecord();
    const std::string path = dir.path("s.kzs");
    SaveSurvey(r, path);
    const SurveyRecord loaded = LoadSurvey(path);
    EXPECT_EQ(loaded.mode, r.mode);
    EXPECT_EQ(loaded.files, r.files);
    EXPECT_EQ(loaded.chars, r.chars);
    EXPECT_EQ(loaded.outside, r.outside);
    EXPECT_EQ(loaded, r);
    // Saving over a survey replaces it, and leaves nothing else beside it.
    SurveyRecord other = r;
    other.files.pop_back();
    SaveSurvey(other, path);
    EXPECT_EQ(LoadSurvey(path), other);
    EXPECT_EQ(dir.names(), std::set<std::string>{"s.kzs"});
}

TEST(SurveyFile, NamesSqliteWouldReadOtherwiseAreFiles)
{
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.root());
    // Relative names that SQLite takes for an in-memory database or a URI (with URIs on).
    for (const std::string name : {":memory:", "file:s.kzs?mode=memory"}) {
        SaveSurvey(awkwardRecord(), name);
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path(name))) << name;
        EXPECT_EQ(LoadSurvey(name), awkwardRecord()) << name;
    }
    std::filesystem::current_path(before);
}

void sql(const std::string& path, const std::string& statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(SurveyFile, RefusesWhatItCannotRead)
{
    TempDir dir;
    const std::string notSurvey = NotASurveyText();
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string message;  // what the refusal starts with
    };
    const Case cases[] = {
        {"text", [](const std::string& p) { testing::writeFile(p, "abc\n"); }, notSurvey},
        {"empty", [](const std::string& p) { testing::writeFile(p, ""); }, notSurvey},
        {"foreign database", [](const std::string& p) { sql(p, "CREATE TABLE t (x); INSERT INTO t VALUES (1);"); },
         notSurvey},
        {"cut short",
         [](const std::string& p) {
             SaveSurvey(awkwardRecord(), p);
             const std::string bytes = readFile(p);
             testing::writeFile(p, bytes.substr(0, bytes.size() / 2));
         },
         Utf8ToSjis("調査ファイルが壊れています")},
        {"newer format",
         [](const std::string& p) {
             SaveSurvey(awkwardRecord(), p);
             sql(p, "PRAGMA user_version = 3;");
         },
         Utf8ToSjis("新しい版のかぞえみで保存された調査ファイルです（形式 3。")},
        {"unknown code",
         [](const std::string& p) {
             SaveSurvey(awkwardRecord(), p);
             sql(p, "INSERT INTO chars VALUES (127, 'x', 1, 1);");  // DEL: no entry of the catalogue
         },
         Utf8ToSjis("調査ファイルが壊れています")},
        {"files out of order",
         [](const std::string& p) {
             SaveSurvey(awkwardRecord(), p);
             sql(p, "UPDATE files SET seq = 5 WHERE seq = 2;");
         },
         Utf8ToSjis("調査ファイルが壊れています")},
        {"missing", [](const std::string&) {}, SystemErrorText(ENOENT)},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path(c.name);
        c.make(path);
        const std::string before = readFile(path);
        try {
            LoadSurvey(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const SystemError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << c.name << ": " << e.what();
        }
        EXPECT_EQ(readFile(path), before) << c.name << " was changed";
    }
}

// Saves a large record to `path` in a child process whose files may not grow past `limit` bytes,
// as a full disk stops them; true when the save failed with a SystemError.
bool saveUnderLimit(const SurveyRecord& record, const std::string& path, rlim_t limit)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        const rlimit small{limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            SaveSurvey(record, path);
        } catch (const SystemError&) {
            _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SurveyFile, TornSaveLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.path("s.kzs");
    SaveSurvey(awkwardRecord(), path);
    const std::string before = readFile(path);
    SurveyRecord big = awkwardRecord();
    for (int i = 0; i < 2000; ++i) {
        big.files.front().log.push_back(Utf8ToSjis("エラー  ==> 不正な文字コード   Line ") + std::to_string(i));
    }
    for (const rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{40000}}) {
        EXPECT_TRUE(saveUnderLimit(big, path, limit)) << limit;
        EXPECT_EQ(readFile(path), before) << limit;
        EXPECT_EQ(LoadSurvey(path), awkwardRecord()) << limit;
        EXPECT_EQ(dir.names(), std::set<std::string>{"s.kzs"}) << limit;
    }
    // A folder that does not exist: nothing is made.
    EXPECT_THROW(SaveSurvey(big, dir.path("no/s.kzs")), SystemError);
}

}  // namespace
}  // namespace kazoemi
