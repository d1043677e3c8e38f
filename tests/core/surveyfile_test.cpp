// SPDX-License-Identifier: MIT
// Saved surveys and merges: a run split into shards, each saved and read back, then merged and
// played back, must show exactly what one run over all the files shows; a save that fails leaves
// the old file; a file that is no survey of ours is refused.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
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

RunShown survey(const std::vector<std::string>& paths, InputEncoding encoding, int jobs = 1, int ngrams = 0,
                TextMode text = TextMode::Plain)
{
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey s(*catalogue, view, 64);  // small chunks: pairs and lines across chunk edges
    s.setInputEncoding(encoding);
    s.setTextMode(text);
    s.setJobs(jobs);
    s.setNgrams(ngrams);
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
    // Without n-grams, and with bigrams and trigrams, which the shards count and save too.
    for (const auto& [mode, ngrams] : {std::pair{InputEncoding::Sjis, 0}, std::pair{InputEncoding::Auto, 0},
                                       std::pair{InputEncoding::Utf8, 0}, std::pair{InputEncoding::Sjis, 2},
                                       std::pair{InputEncoding::Auto, 3}, std::pair{InputEncoding::Utf8, 2}}) {
        const RunShown whole = survey(files, mode, 1, ngrams);
        ASSERT_TRUE(whole.record);
        ASSERT_GT(whole.shown.used.totalCount, 0);
        EXPECT_EQ(whole.record->ngramLength, ngrams);
        EXPECT_EQ(whole.record->ngrams.empty(), ngrams == 0);
        for (const auto& split : splits) {
            std::vector<SurveyRecord> shards;
            for (const auto& [from, to] : split) {
                const RunShown shard = survey(slice(files, from, to), mode, 2, ngrams);
                ASSERT_TRUE(shard.record);
                // Through the file, as shards travel between machines.
                const std::string saved = dir.path("shard.kzs");
                SaveSurvey(*shard.record, saved);
                shards.push_back(LoadSurvey(saved));
                EXPECT_EQ(shards.back(), *shard.record);
            }
            const SurveyRecord merged = MergeRecords(shards, fixedTime());
            const std::string what = std::string(EncodingName(mode)) + ", " + std::to_string(split.size()) +
                                     " shards, n-grams " + std::to_string(ngrams);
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

    // With n-grams, whose docs add up file by file; runs that counted other n-grams, or none, do
    // not merge with them.
    const SurveyRecord a2 = *survey(slice(files, 0, 2), InputEncoding::Auto, 1, 2).record;
    const SurveyRecord b2 = *survey(slice(files, 2, 6), InputEncoding::Auto, 1, 2).record;
    const SurveyRecord c2 = *survey(slice(files, 5, 8), InputEncoding::Auto, 1, 2).record;
    EXPECT_EQ(MergeRecords(MergeRecords(a2, b2, t), c2, t), MergeRecords(a2, MergeRecords(b2, c2, t), t));
    const SurveyRecord c3 = *survey(slice(files, 5, 8), InputEncoding::Auto, 1, 3).record;
    EXPECT_THROW(MergeRecords(a2, c3, t), MergeError);
    EXPECT_THROW(MergeRecords(a2, c, t), MergeError);
    EXPECT_THROW(MergeRecords(c, a2, t), MergeError);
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
    testing::FailingReadOpener failing(2, testing::ReadFault::Memory);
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
    // The encodings Shift_JIS mode says files look like, of a processed file and of one turned
    // away as no text.
    SurveyRecord sjis;
    sjis.heading = fixedTime();
    FileRecord looksUtf8;
    looksUtf8.path = "u.txt";
    looksUtf8.result = {FileOutcome::Processed, 3, InputEncoding::Sjis, InputEncoding::Utf8};
    looksUtf8.half.kana = 1;
    looksUtf8.half.invalid = 2;
    FileRecord looksUtf16;
    looksUtf16.path = "w.txt";
    looksUtf16.result = {FileOutcome::NotText, 0, InputEncoding::Sjis, InputEncoding::Utf16Le};
    sjis.files = {looksUtf8, looksUtf16};
    sjis.chars = {{0xB1, 1, 1}};
    SaveSurvey(sjis, dir.path("sjis.kzs"));
    EXPECT_EQ(LoadSurvey(dir.path("sjis.kzs")), sjis);

    // Saving over a survey replaces it, and leaves nothing else beside it.
    SurveyRecord other = r;
    other.files.pop_back();
    SaveSurvey(other, path);
    EXPECT_EQ(LoadSurvey(path), other);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"s.kzs", "sjis.kzs"}));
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

// A saved survey's n-grams prove themselves as its characters do: each damage is refused with
// what it is.
TEST(SurveyFile, RefusesDamagedNgrams)
{
    TempDir dir;
    const std::vector<std::string> files{dir.write("a.txt", "\x82\xA0\x82\xA2\x82\xA0\nabc\n")};
    const SurveyRecord record = *survey(files, InputEncoding::Sjis, 1, 2).record;
    ASSERT_EQ(record.ngramLength, 2);
    const std::string outsideKey = std::to_string((std::int64_t{0x61} << 21) | (0x10000 + 0x20BB7));
    const std::string tabKey = std::to_string((std::int64_t{0x61} << 21) | 0x09);
    struct Case {
        const char* name;
        std::string damage;
        std::string message;  // what the refusal holds, after "調査ファイルが壊れています（"
    };
    const Case cases[] = {
        {"a key of three characters", "UPDATE ngrams SET key = key << 21 WHERE key = (SELECT MIN(key) FROM ngrams);",
         "ngrams.key が n-gram の鍵ではありません"},
        {"a tab in a key", "INSERT INTO ngrams VALUES (" + tabKey + ", 1, 1);", "ngrams.key が n-gram の鍵ではありません"},
        {"a character CP932 cannot hold in a Shift_JIS survey", "INSERT INTO ngrams VALUES (" + outsideKey + ", 1, 1);",
         "ngrams.key の文字が Shift_JIS の調査にありません"},
        {"more files than the survey has", "UPDATE ngrams SET docs = 2, count = 5;",
         "ngrams.docs が count か処理ファイル数を超えます"},
        {"no count", "UPDATE ngrams SET count = 0;", "ngrams.count が 0 です"},
        {"a length of four", "UPDATE survey SET ngram_length = 4;", "survey.ngram_length が 2 でも 3 でもありません"},
        {"a count changed", "UPDATE ngrams SET count = count + 1;", "内容が survey.digest と合いません"},
        {"the table gone", "DROP TABLE ngrams;", "no such table"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path("damaged.kzs");
        std::filesystem::remove(path);
        SaveSurvey(record, path);
        sql(path, c.damage);
        try {
            LoadSurvey(path);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const SystemError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(Utf8ToSjis("調査ファイルが壊れています"), 0), 0u) << c.name;
            EXPECT_NE(what.find(Utf8ToSjis(c.message)), std::string::npos) << c.name << ": " << SjisToUtf8(what);
        }
    }
    // Undamaged, it is the record it was.
    const std::string path = dir.path("whole.kzs");
    SaveSurvey(record, path);
    EXPECT_EQ(LoadSurvey(path), record);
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
             sql(p, "PRAGMA user_version = " + std::to_string(kSurveyFileFormat + 1) + ";");
         },
         Utf8ToSjis("新しい版のかぞえみで保存された調査ファイルです（形式 " + std::to_string(kSurveyFileFormat + 1) + "。")},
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


// A record of every kind of file and character: Shift-JIS, UTF-8 with characters CP932 cannot
// hold, an empty file, a missing one, a pair, a tab, broken bytes.
SurveyRecord smallRecord(const TempDir& dir)
{
    const std::vector<std::string> files = corpus(dir);
    return *survey(slice(files, 0, 4), InputEncoding::Auto).record;
}

TEST(SurveyFile, EveryByteFlipIsRefusedOrChangesNothing)
{
    TempDir dir;
    const SurveyRecord record = smallRecord(dir);
    const std::string bytes = SurveyBytes(record);
    ASSERT_EQ(SurveyFromBytes(bytes), record);
    const std::string damaged = Utf8ToSjis("調査ファイルが壊れています");
    int refused = 0;
    int unchanged = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // One bit low and one high: a digit or letter one off, a length or type byte far off.
        for (const int mask : {0x01, 0x80}) {
            std::string flipped = bytes;
            flipped[i] = static_cast<char>(static_cast<unsigned char>(flipped[i]) ^ mask);
            try {
                const SurveyRecord loaded = SurveyFromBytes(flipped);
                ASSERT_EQ(loaded, record) << "byte " << i << " ^ " << mask << " gave another survey";
                ++unchanged;
            } catch (const SystemError& e) {
                const std::string what = e.what();
                EXPECT_FALSE(what.empty()) << "byte " << i;
                ++refused;
            }
        }
    }
    // Most of a small survey is its pages' unused space; what is not must be refused.
    EXPECT_GT(refused, 1000);
    EXPECT_GT(unchanged, 0);
}

void sqlAt(const std::string& path, const std::string& statements);

// The survey as a format 1 file: no digest, so that the value checks alone must find damage.
void toFormat1(const std::string& path)
{
    sqlAt(path, "ALTER TABLE survey DROP COLUMN digest; PRAGMA user_version = 1;");
}

// Rebuilds `table` without its key, as a hand-made or older file may hold it, so that rows
// may repeat a key or hold NULL.
std::string withoutKey(const std::string& table)
{
    return "CREATE TABLE t2 AS SELECT * FROM " + table + "; DROP TABLE " + table + "; ALTER TABLE t2 RENAME TO " +
           table + "; ";
}

TEST(SurveyFile, ImpossibleValuesAreRefusedWithTheirReason)
{
    TempDir dir;
    const SurveyRecord record = smallRecord(dir);
    // The record: 1 a.txt (Shift-JIS, processed), 2 u.txt (UTF-8, processed), 3 empty.txt,
    // 4 missing.txt.
    ASSERT_EQ(record.files.size(), 4u);
    ASSERT_EQ(record.files[2].result.outcome, FileOutcome::EmptyFile);
    struct Case {
        const char* name;
        std::string sql;
        const char* reason;  // part of the refusal's text
    };
    const std::string big = std::to_string(INT64_MAX / 2 + 1);
    const Case cases[] = {
        {"negative size", "UPDATE files SET size = -1 WHERE seq = 1", "seq 1 の files.size が負の数です"},
        {"negative tally", "UPDATE files SET half_upper = -3 WHERE seq = 1", "files.half_upper が負の数です"},
        {"negative count", "UPDATE chars SET count = -1 WHERE code = 97", "code 97 の chars.count が負の数です"},
        {"negative docs", "UPDATE outside SET docs = -1", "outside.docs が負の数です"},
        {"text in a number column", "UPDATE files SET size = 'large' WHERE seq = 2",
         "seq 2 の files.size が整数ではありません"},
        {"real in a number column", "UPDATE chars SET count = 1.5 WHERE code = 97",
         "chars.count が整数ではありません"},
        {"blob in a number column", "UPDATE files SET half_lf = X'01' WHERE seq = 1",
         "files.half_lf が整数ではありません"},
        {"NULL in a number column", withoutKey("chars") + "UPDATE chars SET docs = NULL WHERE code = 97",
         "chars.docs が整数ではありません"},
        {"blob in a text column", "UPDATE files SET outcome = X'656D707479' WHERE seq = 3",
         "files.outcome が文字列ではありません"},
        {"docs above count", "UPDATE chars SET docs = count + 1 WHERE code = 97", "chars.docs が count か処理ファイル数"},
        {"docs above the processed files", "UPDATE chars SET count = 9, docs = 3 WHERE code = 97",
         "chars.docs が count か処理ファイル数"},
        {"no docs for a count", "UPDATE chars SET docs = 0 WHERE code = 97", "chars.docs が 0 です"},
        {"a row counted 0 times", "UPDATE chars SET count = 0, docs = 0 WHERE code = 97", "chars.count が 0 です"},
        {"duplicate code", withoutKey("chars") + "INSERT INTO chars SELECT * FROM chars WHERE code = 97",
         "code 97 の chars.code が重なっている"},
        {"duplicate code point", withoutKey("outside") + "INSERT INTO outside SELECT * FROM outside LIMIT 1",
         "outside.code_point が重なっている"},
        {"duplicate file", withoutKey("files") + "INSERT INTO files SELECT * FROM files WHERE seq = 2",
         "files.seq が 1, 2, … と続いていません"},
        {"code of no catalogue entry", "INSERT INTO chars VALUES (127, 'x', 1, 1)", "chars.code が表の文字ではありません"},
        {"surrogate", "INSERT INTO outside VALUES (55357, 'x', 1, 1)",
         "code_point 55357 の outside.code_point が CP932 にない文字"},
        {"code point past Unicode", "INSERT INTO outside VALUES (1114112, 'x', 1, 1)", "outside.code_point が CP932 にない"},
        {"code point CP932 holds", "INSERT INTO outside VALUES (12354, 'あ', 1, 1)", "outside.code_point が CP932 にない"},
        {"outside char not its code point", "UPDATE outside SET char = 'x'", "outside.char が code_point の文字ではありません"},
        {"tallies and counts disagree", "UPDATE files SET half_lower = half_lower + 1 WHERE seq = 2",
         "files の half_lower の合計が chars の数と合いません"},
        {"full tallies and counts disagree", "UPDATE chars SET count = count + 1 WHERE code = 35519",
         "files の full_kanji1 の合計が chars の数と合いません"},
        {"outside total disagrees", "UPDATE files SET outside_cp932 = outside_cp932 + 1 WHERE seq = 2",
         "files の outside_cp932 の合計が outside の数と合いません"},
        {"tallies of a file not processed", "UPDATE files SET half_control = 1, half_lf = 1 WHERE seq = 3",
         "seq 3 の files 処理されなかったファイルに大きさか数があります"},
        {"size of a file not processed", "UPDATE files SET size = 5 WHERE seq = 4",
         "処理されなかったファイルに大きさか数があります"},
        {"line ends past the controls", "UPDATE files SET half_lf = half_control + 1 WHERE seq = 1",
         "half_tab, half_cr, half_lf の和が half_control を超えます"},
        {"pairs past the kana", "UPDATE files SET half_voiced = half_kana + 1 WHERE seq = 1",
         "half_voiced が half_kana を超えます"},
        {"more characters than bytes", "UPDATE files SET size = 3 WHERE seq = 1", "数えた文字が size のバイト数より多く"},
        {"encoding of a file not processed", "UPDATE files SET encoding = 'UTF-8' WHERE seq = 3",
         "files.encoding が処理したファイルの文字コードではありません"},
        {"no encoding of a processed file", "UPDATE files SET encoding = NULL WHERE seq = 1",
         "files.encoding が処理したファイルにありません"},
        {"unknown outcome", "UPDATE files SET outcome = 'fine' WHERE seq = 1", "files.outcome が結果の名前ではありません"},
        {"lookalike outside Shift_JIS mode", "UPDATE files SET lookalike = 'UTF-8' WHERE seq = 1",
         "lookalike が調査の文字コードやファイルの結果と合いません"},
        {"NUL in a path", "UPDATE files SET path = X'610062' WHERE seq = 1", "files.path に NUL があります"},
        {"sums past the 64-bit range",
         "UPDATE files SET size = " + big + ", half_control = 0, half_lf = 0, half_cr = 0, half_tab = 0 WHERE seq <= 2; "
         "UPDATE chars SET count = docs WHERE code = 9",
         "の合計が"},
        {"log line of no file", "INSERT INTO log VALUES (9, 1, 'x')", "log.file_seq が files の行ではありません"},
        {"log lines not in a row", "UPDATE log SET line_no = 4 WHERE file_seq = 3", "log.line_no が 1, 2, … と続いていません"},
        {"second survey row", withoutKey("survey") + "INSERT INTO survey SELECT * FROM survey",
         "survey に行が二つ以上あります"},
        {"no survey row", "DELETE FROM survey", "survey に行がありません"},
        {"impossible date", "UPDATE survey SET heading = '2023-13-01 00:00:00'", "survey.heading が日時ではありません"},
        {"unknown mode", "UPDATE survey SET input_encoding = 'klingon'", "survey.input_encoding が文字コードの名前"},
        {"renamed column", "ALTER TABLE chars RENAME COLUMN docs TO documents", "docs"},
        {"dropped table", "DROP TABLE outside", "outside"},
    };
    const std::string damaged = Utf8ToSjis("調査ファイルが壊れています（");
    for (const Case& c : cases) {
        for (const int format : {1, 2}) {
            const std::string path = dir.path(std::string(c.name) + "-" + std::to_string(format) + ".kzs");
            SaveSurvey(record, path);
            if (format == 1) {
                toFormat1(path);
                ASSERT_EQ(LoadSurvey(path), record) << "the unchanged format 1 file loads";
            }
            sqlAt(path, c.sql);
            try {
                LoadSurvey(path);
                ADD_FAILURE() << c.name << " (format " << format << ") was read";
            } catch (const SystemError& e) {
                const std::string what = e.what();
                EXPECT_EQ(what.substr(0, damaged.size()), damaged) << c.name << ": " << SjisToUtf8(what);
                // In format 1 no digest stands in for the check of the value itself.
                if (format == 1) {
                    EXPECT_NE(what.find(Utf8ToSjis(c.reason)), std::string::npos)
                        << c.name << ": " << SjisToUtf8(what);
                }
            }
        }
    }
}

// Files read through their markup keep what leaving it out changed, and a Shift_JIS survey the
// gaiji CP932 cannot hold that their notes name; its refusals say what is wrong with them.
TEST(SurveyFile, MarkupOfFilesReadThroughItIsKept)
{
    TempDir dir;
    const std::vector<std::string> files{
        dir.write("work.txt", Utf8ToSjis("題\r\n----------\r\n記号\r\n----------\r\n｜青空《あおぞら》の"
                                         "※［＃「木＋吶のつくり」、第3水準1-85-54］［＃傍点］※［＃「口＋世」］\r\n底本：某\r\n")),
        dir.write("page.html", "<html><body><p>A&amp;B &#x20089;</p><script>x</script></body></html>\n"),
        dir.write("plain.txt", Utf8ToSjis("山《やま》\r\n")),
    };
    const RunShown run = survey(files, InputEncoding::Sjis, 1, 0, TextMode::Auto);
    ASSERT_TRUE(run.record);
    ASSERT_EQ(run.record->files[0].result.markup.kind, MarkupKind::Aozora);
    ASSERT_EQ(run.record->files[1].result.markup.kind, MarkupKind::Html);
    ASSERT_EQ(run.record->files[2].result.markup.kind, MarkupKind::None);
    ASSERT_EQ(run.record->files[0].result.outsideCp932, 2) << "枘 and the 外字注記 entry";
    const std::string path = dir.path("m.kzs");
    SaveSurvey(*run.record, path);
    const SurveyRecord loaded = LoadSurvey(path);
    EXPECT_EQ(loaded, *run.record);
    EXPECT_EQ(replay(loaded).shown, run.shown) << "the report's markup lines come back";
    // With n-grams as well.
    const RunShown withNgrams = survey(files, InputEncoding::Sjis, 1, 2, TextMode::Auto);
    SaveSurvey(*withNgrams.record, path);
    EXPECT_EQ(LoadSurvey(path), *withNgrams.record);

    struct Case {
        const char* name;
        const char* sql;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown kind", "UPDATE markup SET kind = 'markdown' WHERE file_seq = 1", "markup.kind がテキスト形式の名前"},
        {"negative count", "UPDATE markup SET notes = -1 WHERE file_seq = 1", "markup.notes が負の数です"},
        {"row of no file", "UPDATE markup SET file_seq = 9 WHERE file_seq = 2", "markup.file_seq が処理したファイル"},
        {"row of a plain file's place", "INSERT INTO markup VALUES (4, 'html', 0, 0, 0, 0, 0)",
         "markup.file_seq が処理したファイル"},
        {"more outside characters than the notes name", "UPDATE markup SET gaiji_resolved = 0 WHERE file_seq = 1",
         "seq 1 の files outside_cp932 が Shift_JIS の調査にあります"},
        {"outside characters without markup", "DELETE FROM markup WHERE file_seq = 1",
         "seq 1 の files outside_cp932 が Shift_JIS の調査にあります"},
    };
    const std::string damaged = Utf8ToSjis("調査ファイルが壊れています（");
    for (const Case& c : cases) {
        SaveSurvey(*run.record, path);
        sqlAt(path, c.sql);
        try {
            LoadSurvey(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const SystemError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(Utf8ToSjis(c.reason)), std::string::npos) << c.name << ": " << SjisToUtf8(what);
        }
    }
}

TEST(SurveyFile, DigestCoversEveryStoredValue)
{
    TempDir dir;
    const SurveyRecord record = smallRecord(dir);
    // Changes that leave every value possible and every total in agreement: only the digest
    // tells them (a path one letter off, two files' lines swapped, the program's name).
    const char* const cases[] = {
        "UPDATE files SET path = path || 'x' WHERE seq = 1",
        "UPDATE log SET text = text || ' ' WHERE file_seq = 1 AND line_no = 1",
        "UPDATE survey SET program = 'kazoemi 0.0'",
        "UPDATE survey SET heading = '2001-01-01 00:00:00'",
        "UPDATE files SET size = size + 1 WHERE seq = 1",
        "UPDATE files SET half_cr = half_cr + 1, half_control = half_control + 1, size = size + 1 WHERE seq = 1",
        "UPDATE survey SET digest = upper(digest)",
    };
    for (const char* change : cases) {
        const std::string path = dir.path("d.kzs");
        SaveSurvey(record, path);
        sqlAt(path, change);
        try {
            LoadSurvey(path);
            ADD_FAILURE() << change << " was read";
        } catch (const SystemError& e) {
            EXPECT_NE(std::string(e.what()).find(Utf8ToSjis("内容が survey.digest と合いません")), std::string::npos)
                << change << ": " << SjisToUtf8(e.what());
        }
    }
}

// What the chars and outside tables hold as `char`: the character itself, whatever the table
// labels it.
TEST(SurveyFile, CharColumnHoldsTheCharacter)
{
    TempDir dir;
    SurveyRecord r;
    r.mode = InputEncoding::Utf8;
    r.heading = fixedTime();
    FileRecord f;
    f.path = "x.txt";
    f.result = {FileOutcome::Processed, 100, InputEncoding::Utf8, InputEncoding::Sjis, 1};
    f.half.control = 1;
    f.half.tab = 1;
    f.half.space = 1;
    f.half.kana = 1;
    f.half.voiced = 1;
    f.full.space = 1;
    r.files.push_back(f);
    r.chars = {{9, 1, 1}, {32, 1, 1}, {225, 1, 1}, {0x8140, 1, 1}};
    r.outside = {{0x20BB7, 1, 1}};
    const std::string path = dir.path("c.kzs");
    SaveSurvey(r, path);
    EXPECT_EQ(LoadSurvey(path), r);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::map<std::int64_t, std::string> stored;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT code, char FROM chars UNION ALL SELECT code_point, char FROM outside", -1,
                                 &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
        EXPECT_EQ(sqlite3_column_type(st, 1), SQLITE_TEXT);
        stored[sqlite3_column_int64(st, 0)] = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    const std::map<std::int64_t, std::string> expected{
        {9, "\t"},                              // TAB
        {32, " "},                               // SPC
        {225, "\xEF\xBD\xB6\xEF\xBE\x9E"},     // a voiced pair: its kana and mark (U+FF76 U+FF9E)
        {0x8140, "\xE3\x80\x80"},               // WSP: U+3000
        {0x20BB7, "\xF0\xA0\xAE\xB7"},           // outside CP932
    };
    EXPECT_EQ(stored, expected);
}

std::string fixtureV1()
{
    return std::string(KAZOEMI_TEST_DATA_DIR) + "/survey-v1.kzs";
}

// tests/data/survey-v1.kzs was saved by the program of format 1 (labels in chars.char, no
// digest) from the files in tests/data/survey-v1, as `kazoemi-cli --input-encoding auto --save`.
TEST(SurveyFile, Format1StillOpensMergesAndPlaysBack)
{
    const SurveyRecord old = LoadSurvey(fixtureV1());
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::string(KAZOEMI_TEST_DATA_DIR) + "/survey-v1");
    RunShown fresh = survey({"sjis.txt", "utf8.txt", "empty.txt", "missing.txt"}, InputEncoding::Auto);
    std::filesystem::current_path(before);
    ASSERT_TRUE(fresh.record);
    SurveyRecord expected = *fresh.record;
    expected.heading = old.heading;
    EXPECT_EQ(old, expected);

    // Merged with itself and with a format 2 survey, played back, saved as format 2 and read again.
    const SurveyRecord merged = MergeRecords({old, old, expected}, fixedTime());
    EXPECT_EQ(merged.files.size(), 12u);
    const RunShown played = replay(merged);
    ASSERT_TRUE(played.record);
    TempDir dir;
    SaveSurvey(merged, dir.path("m.kzs"));
    EXPECT_EQ(LoadSurvey(dir.path("m.kzs")), merged);
}

// tests/data/survey-absurd-length.kzs, found by fuzz_surveyfile: a damaged schema whose length asks
// SQLite for more than any allocation may be, which SQLite answers as memory run out. With memory
// to spare it is a damaged file, refused as such, never std::bad_alloc (nor an abort).
TEST(SurveyFile, AnAbsurdLengthIsDamageNotMemory)
{
    const std::string path = std::string(KAZOEMI_TEST_DATA_DIR) + "/survey-absurd-length.kzs";
    const std::string damaged = Utf8ToSjis("調査ファイルが壊れています（");
    for (const bool inMemory : {false, true}) {
        try {
            inMemory ? SurveyFromBytes(readFile(path)) : LoadSurvey(path);
            ADD_FAILURE() << "read";
        } catch (const SystemError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, damaged.size()), damaged) << SjisToUtf8(e.what());
        }
    }
}

TEST(SurveyMerge, SumsPastTheRangeAreErrors)
{
    const std::int64_t half = INT64_MAX / 2 + 1;
    FileRecord file;
    file.path = "f";
    file.result = {FileOutcome::Processed, half, InputEncoding::Sjis};
    file.half.control = half;
    file.half.lf = half;
    SurveyRecord a;
    a.files = {file};
    a.chars = {{0x41, half, 1}};
    SurveyRecord counts = a;
    counts.files.front().result.size = 1;
    counts.files.front().half = {};
    SurveyRecord tallies = a;
    tallies.chars = {{0x41, 1, 1}};
    struct Case {
        const char* name;
        SurveyRecord record;
    };
    const Case cases[] = {{"a count", counts}, {"a tally and a size", tallies}};
    for (const Case& c : cases) {
        EXPECT_THROW(MergeRecords(c.record, c.record, fixedTime()), MergeError) << c.name;
        EXPECT_THROW(MergeRecords({c.record, c.record}, fixedTime()), MergeError) << c.name;
    }
    // Whatever the merge adds up must stay in range: the table's total of every count too.
    SurveyRecord two = counts;
    two.chars = {{0x41, half, 1}, {0x42, half, 1}};
    EXPECT_THROW(MergeRecords({two}, fixedTime()), MergeError);

    // The engine adds up a played-back record's files, which may come from anywhere: the run
    // fails rather than reporting a wrapped total.
    SurveyRecord wraps = tallies;
    wraps.files.push_back(wraps.files.front());
    RecordingView view;
    const auto catalogue = std::make_unique<CharCatalogue>();
    Survey s(*catalogue, view);
    EXPECT_THROW(s.ReplaySurvey(wraps), SystemError);
    for (const std::string& line : view.report) {
        EXPECT_EQ(line.find('-'), line.find("--")) << "a negative figure: " << line;
    }
}

void sqlAt(const std::string& path, const std::string& statements)
{
    sql(path, statements);
}

}  // namespace
}  // namespace kazoemi
