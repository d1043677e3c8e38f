#include "shell/surveyfile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "engine/decodestep.h"
#include "engine/utf8decoder.h"
#include "util/outputfile.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

// 'KZEM': tells a saved survey from any other SQLite database.
constexpr int kApplicationId = 0x4B5A454D;

constexpr const char* kSchema = R"sql(
CREATE TABLE survey (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  program TEXT NOT NULL,
  input_encoding TEXT NOT NULL,
  heading TEXT NOT NULL
);
CREATE TABLE files (
  seq INTEGER PRIMARY KEY,
  path TEXT NOT NULL,
  outcome TEXT NOT NULL,
  size INTEGER NOT NULL,
  encoding TEXT,
  lookalike TEXT,
  outside_cp932 INTEGER NOT NULL,
  half_control INTEGER NOT NULL, half_tab INTEGER NOT NULL, half_cr INTEGER NOT NULL,
  half_lf INTEGER NOT NULL, half_symbol INTEGER NOT NULL, half_space INTEGER NOT NULL,
  half_digit INTEGER NOT NULL, half_upper INTEGER NOT NULL, half_lower INTEGER NOT NULL,
  half_kana INTEGER NOT NULL, half_voiced INTEGER NOT NULL, half_invalid INTEGER NOT NULL,
  full_space INTEGER NOT NULL, full_symbol INTEGER NOT NULL, full_digit INTEGER NOT NULL,
  full_upper INTEGER NOT NULL, full_lower INTEGER NOT NULL, full_hiragana INTEGER NOT NULL,
  full_katakana INTEGER NOT NULL, full_greek INTEGER NOT NULL, full_cyrillic INTEGER NOT NULL,
  full_special INTEGER NOT NULL, full_kanji1 INTEGER NOT NULL, full_kanji2 INTEGER NOT NULL,
  full_gaiji INTEGER NOT NULL,
  lines INTEGER GENERATED ALWAYS AS (half_lf) VIRTUAL
);
CREATE TABLE log (
  file_seq INTEGER NOT NULL REFERENCES files (seq),
  line_no INTEGER NOT NULL,
  text NOT NULL,
  PRIMARY KEY (file_seq, line_no)
) WITHOUT ROWID;
CREATE TABLE chars (
  code INTEGER PRIMARY KEY,
  char TEXT NOT NULL,
  count INTEGER NOT NULL,
  docs INTEGER NOT NULL
);
CREATE TABLE outside (
  code_point INTEGER PRIMARY KEY,
  char TEXT NOT NULL,
  count INTEGER NOT NULL,
  docs INTEGER NOT NULL
);
)sql";

// The tally columns of `files`, in the order of the schema: pointers to the counters of `h` and
// `f` (const ones for const tallies).
template <typename Half, typename Full>
auto tallyColumns(Half& h, Full& f)
{
    return std::array{&h.control, &h.tab,    &h.cr,     &h.lf,       &h.symbol,   &h.space,    &h.digit,
                      &h.upper,   &h.lower,  &h.kana,   &h.voiced,   &h.invalid,  &f.space,    &f.symbol,
                      &f.digit,   &f.upper,  &f.lower,  &f.hiragana, &f.katakana, &f.greek,    &f.cyrillic,
                      &f.special, &f.kanji1, &f.kanji2, &f.gaiji};
}

constexpr std::array<std::pair<FileOutcome, const char*>, 4> kOutcomes{{
    {FileOutcome::Processed, "processed"},
    {FileOutcome::OpenFailed, "open_failed"},
    {FileOutcome::EmptyFile, "empty"},
    {FileOutcome::NotText, "not_text"},
}};

constexpr std::array<InputEncoding, 8> kEncodings{
    InputEncoding::Sjis,    InputEncoding::Auto,  InputEncoding::Utf8,      InputEncoding::Utf16Le,
    InputEncoding::Utf16Be, InputEncoding::EucJp, InputEncoding::Iso2022Jp, InputEncoding::Ascii,
};

std::string damagedText(const std::string& why)
{
    return Utf8ToSjis("調査ファイルが壊れています（" + why + "）");
}

// Whether `s` is well-formed UTF-8, as the UTF-8 decoder takes it.
bool validUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const DecodeStep step = Utf8Decoder::Step(p, static_cast<std::size_t>(end - p), true);
        if (step.kind != DecodeStep::Char) {
            return false;
        }
        p += step.length;
    }
    return true;
}

std::string headingText(const std::tm& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::optional<std::tm> parseHeading(const std::string& text)
{
    std::tm t{};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec, &tail) != 6) {
        return std::nullopt;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return t;
}

// A file's path as SQLite is to open it: a name that SQLite would read otherwise (":memory:", or
// "file:..." as a URI where URIs are on) gets "./" before it, so a path always names a file.
std::string sqliteFileName(const std::string& path)
{
    return path.empty() || path.front() == '/' ? path : "./" + path;
}

// One connection; every call that fails throws SystemError with SQLite's own text.
class Database {
public:
    // `name`: a path through sqliteFileName, or ":memory:".
    Database(const std::string& name, int flags)
    {
        if (sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            const std::string text = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw SystemError(text);
        }
        sqlite3_extended_result_codes(m_db, 1);
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr)); }
    void check(int rc) const
    {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
            throw SystemError(errorText(rc));
        }
    }
    // Text for a failure: the system's for a failed write (a full disk, a file too large),
    // SQLite's for the rest.
    std::string errorText(int rc) const
    {
        const int primary = rc & 0xFF;
        if (primary == SQLITE_NOTADB) {
            return NotASurveyText();
        }
        if (primary == SQLITE_CORRUPT) {
            return damagedText(sqlite3_errmsg(m_db));
        }
        if (primary == SQLITE_FULL) {
            return SystemErrorText(ENOSPC);
        }
        if (primary == SQLITE_IOERR && sqlite3_system_errno(m_db) != 0) {
            return SystemErrorText(sqlite3_system_errno(m_db));
        }
        return sqlite3_errmsg(m_db);
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    Statement(Database& db, const char* sql) : m_db(db)
    {
        db.check(sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int i, std::int64_t v) { m_db.check(sqlite3_bind_int64(m_stmt, i, v)); }
    void bindNull(int i) { m_db.check(sqlite3_bind_null(m_stmt, i)); }
    void bindText(int i, std::string_view v)
    {
        m_db.check(sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    void bindBlob(int i, std::string_view v)
    {
        m_db.check(sqlite3_bind_blob(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    // Bytes that are UTF-8 go in as text, so that they read as text in any tool; others as a blob.
    void bindBytes(int i, std::string_view v)
    {
        if (validUtf8(v)) {
            bindText(i, v);
        } else {
            bindBlob(i, v);
        }
    }
    // CP932 text as UTF-8 text when it converts both ways without a loss, else its bytes.
    void bindSjis(int i, const std::string& v)
    {
        const std::optional<std::string> utf8 = SjisToUtf8Exact(v);
        if (utf8 && Utf8ToSjisExact(*utf8) == v) {
            bindText(i, *utf8);
        } else {
            bindBlob(i, v);
        }
    }
    // Runs a statement that returns no rows, then readies it for the next values.
    void run()
    {
        m_db.check(sqlite3_step(m_stmt));
        sqlite3_reset(m_stmt);
    }
    void reset() { sqlite3_reset(m_stmt); }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        m_db.check(rc);
        return rc == SQLITE_ROW;
    }
    std::int64_t integer(int i) const { return sqlite3_column_int64(m_stmt, i); }
    int type(int i) const { return sqlite3_column_type(m_stmt, i); }
    std::string bytes(int i) const
    {
        const void* data = sqlite3_column_blob(m_stmt, i);
        const int size = sqlite3_column_bytes(m_stmt, i);
        return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    // A value written by bindSjis.
    std::string sjis(int i) const
    {
        const std::string raw = bytes(i);
        return type(i) == SQLITE_TEXT ? Utf8ToSjis(raw) : raw;
    }

private:
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

void writeRecord(Database& db, const SurveyRecord& record)
{
    db.exec(kSchema);
    {
        Statement s(db, "INSERT INTO survey VALUES (1, ?, ?, ?)");
        s.bindText(1, std::string("kazoemi ") + KAZOEMI_VERSION);
        s.bindText(2, EncodingOptionName(record.mode));
        s.bindText(3, headingText(record.heading));
        s.run();
    }
    Statement file(db,
                   "INSERT INTO files VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?)");
    Statement line(db, "INSERT INTO log VALUES (?, ?, ?)");
    std::int64_t seq = 0;
    for (const FileRecord& f : record.files) {
        ++seq;
        file.bind(1, seq);
        file.bindBytes(2, f.path);
        for (const auto& [outcome, name] : kOutcomes) {
            if (outcome == f.result.outcome) {
                file.bindText(3, name);
            }
        }
        file.bind(4, f.result.size);
        if (f.result.outcome == FileOutcome::Processed) {
            file.bindText(5, EncodingName(f.result.encoding));
        } else {
            file.bindNull(5);
        }
        if (f.result.lookalike != InputEncoding::Sjis) {
            file.bindText(6, EncodingName(f.result.lookalike));
        } else {
            file.bindNull(6);
        }
        file.bind(7, f.result.outsideCp932);
        int column = 8;
        for (const std::int64_t* value : tallyColumns(f.half, f.full)) {
            file.bind(column++, *value);
        }
        file.run();
        std::int64_t number = 0;
        for (const std::string& text : f.log) {
            line.bind(1, seq);
            line.bind(2, ++number);
            line.bindSjis(3, text);
            line.run();
        }
    }
    CharCatalogue labels;
    Statement ch(db, "INSERT INTO chars VALUES (?, ?, ?, ?)");
    for (const CharTotal& total : record.chars) {
        const CharEntry* entry = labels.EntryOf(total.code);
        ch.bind(1, total.code);
        ch.bindText(2, entry != nullptr ? SjisToUtf8(entry->label()) : std::string());
        ch.bind(3, total.count);
        ch.bind(4, total.docs);
        ch.run();
    }
    Statement out(db, "INSERT INTO outside VALUES (?, ?, ?, ?)");
    for (const CharTotal& total : record.outside) {
        out.bind(1, total.code);
        out.bindText(2, CodePointUtf8(static_cast<char32_t>(total.code)));
        out.bind(3, total.count);
        out.bind(4, total.docs);
        out.run();
    }
}

template <typename T, std::size_t N>
std::optional<T> byName(const std::array<T, N>& values, std::string_view name, std::string_view (*nameOf)(T))
{
    for (const T value : values) {
        if (nameOf(value) == name) {
            return value;
        }
    }
    return std::nullopt;
}

SurveyRecord readRecord(Database& db)
{
    SurveyRecord record;
    {
        Statement s(db, "SELECT input_encoding, heading FROM survey WHERE id = 1");
        if (!s.step()) {
            throw SystemError(damagedText("survey"));
        }
        const std::optional<InputEncoding> mode = byName(kEncodings, s.bytes(0), EncodingOptionName);
        const std::optional<std::tm> heading = parseHeading(s.bytes(1));
        if (!mode || *mode == InputEncoding::Ascii || !heading) {
            throw SystemError(damagedText("survey"));
        }
        record.mode = *mode;
        record.heading = *heading;
    }
    {
        Statement f(db, "SELECT * FROM files ORDER BY seq");
        Statement line(db, "SELECT text FROM log WHERE file_seq = ? ORDER BY line_no");
        std::int64_t expected = 0;
        while (f.step()) {
            FileRecord file;
            if (f.integer(0) != ++expected) {
                throw SystemError(damagedText("files"));
            }
            file.path = f.bytes(1);
            const std::string outcome = f.bytes(2);
            bool known = false;
            for (const auto& [value, name] : kOutcomes) {
                if (outcome == name) {
                    file.result.outcome = value;
                    known = true;
                }
            }
            file.result.size = f.integer(3);
            if (f.type(4) != SQLITE_NULL) {
                const std::optional<InputEncoding> encoding = byName(kEncodings, f.bytes(4), EncodingName);
                known = known && encoding.has_value() && *encoding != InputEncoding::Auto;
                file.result.encoding = encoding.value_or(InputEncoding::Sjis);
            }
            if (f.type(5) != SQLITE_NULL) {
                const std::optional<InputEncoding> lookalike = byName(kEncodings, f.bytes(5), EncodingName);
                known = known && lookalike.has_value();
                file.result.lookalike = lookalike.value_or(InputEncoding::Sjis);
            }
            if (!known) {
                throw SystemError(damagedText("files"));
            }
            file.result.outsideCp932 = f.integer(6);
            int column = 7;
            for (std::int64_t* value : tallyColumns(file.half, file.full)) {
                *value = f.integer(column++);
            }
            line.bind(1, expected);
            while (line.step()) {
                file.log.push_back(line.sjis(0));
            }
            line.reset();
            record.files.push_back(std::move(file));
        }
    }
    {
        // Catalogue order is the order of the codes, the pseudo codes of the voiced pairs (224..249)
        // coming after the half-width kana (161..223) as in the catalogue.
        Statement c(db, "SELECT code, count, docs FROM chars ORDER BY code");
        while (c.step()) {
            const std::int64_t code = c.integer(0);
            if (code < 0 || code > 0xFFFF || CharCatalogue::IndexOf(static_cast<std::uint32_t>(code)) < 0) {
                throw SystemError(damagedText("chars"));
            }
            record.chars.push_back({static_cast<std::uint32_t>(code), c.integer(1), c.integer(2)});
        }
        Statement o(db, "SELECT code_point, count, docs FROM outside ORDER BY code_point");
        while (o.step()) {
            const std::int64_t codePoint = o.integer(0);
            if (codePoint < 0 || codePoint > 0x10FFFF) {
                throw SystemError(damagedText("outside"));
            }
            record.outside.push_back({static_cast<std::uint32_t>(codePoint), o.integer(1), o.integer(2)});
        }
    }
    return record;
}

void writeDatabase(Database& db, const SurveyRecord& record)
{
    db.exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    db.exec(("PRAGMA user_version = " + std::to_string(kSurveyFileFormat)).c_str());
    db.exec("BEGIN");
    writeRecord(db, record);
    db.exec("COMMIT");
}

SurveyRecord readDatabase(Database& db)
{
    int applicationId = 0;
    int format = 0;
    {
        Statement id(db, "PRAGMA application_id");
        id.step();
        applicationId = static_cast<int>(id.integer(0));
        Statement version(db, "PRAGMA user_version");
        version.step();
        format = static_cast<int>(version.integer(0));
    }
    if (applicationId != kApplicationId || format < 1) {
        throw SystemError(NotASurveyText());
    }
    if (format > kSurveyFileFormat) {
        throw SystemError(Utf8ToSjis("新しい版のかぞえみで保存された調査ファイルです（形式 " + std::to_string(format) +
                                     "。この版が読めるのは形式 " + std::to_string(kSurveyFileFormat) + " までです）"));
    }
    db.exec("BEGIN");
    SurveyRecord record = readRecord(db);
    db.exec("COMMIT");
    return record;
}

}  // namespace

std::string NotASurveyText()
{
    return Utf8ToSjis("かぞえみの調査ファイルではありません");
}

void SaveSurvey(const SurveyRecord& record, const std::string& path)
{
    // SQLite writes the new file by its name; the writer puts it in place once it is complete.
    FileReplacement temp(path);
    {
        Database db(sqliteFileName(temp.temporaryPath()), SQLITE_OPEN_READWRITE);
        // The file is new and only put in place once complete, so a rollback journal would guard
        // nothing; the commit still syncs the file to the disk before it is renamed.
        db.exec("PRAGMA journal_mode = OFF");
        db.exec("PRAGMA synchronous = FULL");
        writeDatabase(db, record);
    }
    temp.commit();
}

std::string SurveyBytes(const SurveyRecord& record)
{
    Database db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    writeDatabase(db, record);
    sqlite3_int64 size = 0;
    unsigned char* data = sqlite3_serialize(db.handle(), "main", &size, 0);
    if (data == nullptr) {
        throw SystemError(SystemErrorText(ENOMEM));
    }
    std::string bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    sqlite3_free(data);
    return bytes;
}

SurveyRecord LoadSurvey(const std::string& path)
{
    // Opened first as a file, so that a missing or unreadable one is told with the system's text.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw SystemError(SystemErrorText(errno));
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) {
        throw SystemError(NotASurveyText());
    }
    Database db(sqliteFileName(path), SQLITE_OPEN_READONLY);
    return readDatabase(db);
}

SurveyRecord SurveyFromBytes(std::string_view bytes)
{
    Database db(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    auto* data = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(bytes.size() + 1)));
    if (data == nullptr) {
        throw SystemError(SystemErrorText(ENOMEM));
    }
    std::memcpy(data, bytes.data(), bytes.size());
    // SQLite owns the copy from here on, also when this fails.
    db.check(sqlite3_deserialize(db.handle(), "main", data, size, size,
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY));
    return readDatabase(db);
}

}  // namespace kazoemi
