// SPDX-License-Identifier: MIT
#include "shell/surveyfile.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "engine/decodestep.h"
#include "engine/entrychars.h"
#include "engine/unicodecp932.h"
#include "engine/utf8decoder.h"
#include "util/outputfile.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

// 'KZEM': tells a saved survey from any other SQLite database.
constexpr int kApplicationId = 0x4B5A454D;

// Format 2; format 1 had no `digest` in `survey` and kept the table's labels in `chars.char`.
constexpr const char* kSchema = R"sql(
CREATE TABLE survey (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  program TEXT NOT NULL,
  input_encoding TEXT NOT NULL,
  heading TEXT NOT NULL,
  digest TEXT NOT NULL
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

// Format 4: a row for each file read through its markup.
constexpr const char* kMarkupSchema = R"sql(
CREATE TABLE markup (
  file_seq INTEGER PRIMARY KEY REFERENCES files (seq),
  kind TEXT NOT NULL,
  ruby_chars INTEGER NOT NULL,
  notes INTEGER NOT NULL,
  gaiji_resolved INTEGER NOT NULL,
  gaiji_unresolved INTEGER NOT NULL,
  block_chars INTEGER NOT NULL
);
)sql";

constexpr std::array<std::pair<MarkupKind, const char*>, 3> kMarkupKinds{{
    {MarkupKind::Aozora, "aozora"},
    {MarkupKind::AozoraHtml, "aozora_xhtml"},
    {MarkupKind::Html, "html"},
}};

bool hasMarkup(const SurveyRecord& record)
{
    return std::any_of(record.files.begin(), record.files.end(),
                       [](const FileRecord& f) { return f.result.markup.kind != MarkupKind::None; });
}

// What format 3 adds: the n-grams' length in `survey`, after `heading`, and their totals, each
// n-gram by its key (its members packed, see NgramCounter).
constexpr const char* kNgramLengthColumn = "  ngram_length INTEGER NOT NULL,\n";
constexpr const char* kNgramSchema = R"sql(
CREATE TABLE ngrams (
  key INTEGER PRIMARY KEY,
  count INTEGER NOT NULL,
  docs INTEGER NOT NULL
);
)sql";

std::string schemaOf(const SurveyRecord& record)
{
    std::string schema = kSchema;
    if (record.ngramLength != 0) {
        const std::string heading = "  heading TEXT NOT NULL,\n";
        schema.insert(schema.find(heading) + heading.size(), kNgramLengthColumn);
        schema += kNgramSchema;
    }
    return schema;
}

// The names are stored in the file, so a changed name makes readRecord refuse surveys saved with
// the old one. A further outcome needs its own pair here, since writeRecord binds the name only
// when it finds a match.
constexpr std::array<std::pair<FileOutcome, const char*>, 4> kOutcomes{{
    {FileOutcome::Processed, "processed"},
    {FileOutcome::OpenFailed, "open_failed"},
    {FileOutcome::EmptyFile, "empty"},
    {FileOutcome::NotText, "not_text"},
}};

constexpr std::array<InputEncoding, 10> kEncodings{
    InputEncoding::Sjis,      InputEncoding::Auto,  InputEncoding::Utf8,      InputEncoding::Utf16Le,
    InputEncoding::Utf16Be,   InputEncoding::EucJp, InputEncoding::Iso2022Jp, InputEncoding::Ascii,
    InputEncoding::Sjis2004,  InputEncoding::EucJis2004,
};

// `why` must be UTF-8, because the whole sentence is converted to CP932 at once. It is either
// SQLite's message or the name of the table that failed a check.
std::string damagedText(const std::string& why)
{
    return Utf8ToSjis("調査ファイルが壊れています（" + why + "）");
}

// The first thing found wrong in a survey being read refuses the whole file.
[[noreturn]] void damaged(const std::string& why)
{
    throw SystemError(damagedText(why));
}

// Whether `s` is well-formed UTF-8, as the UTF-8 decoder takes it.
bool validUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // The decoder is given all the bytes that remain, and the first step that is not a
        // character settles the answer. An empty string never enters the loop and counts as valid,
        // so bindBytes stores it as text.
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
    // std::tm counts years from 1900 and months from 0: tm_year 99, tm_mon 4, tm_mday 12 at
    // 9:05:00 becomes "1999-05-12 09:05:00". parseHeading undoes both offsets.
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
    // Fields past what a heading can show (and that could overflow on the way there) are no date.
    // Day 0 stays: it is what a record with no date of its own (a zeroed std::tm) is saved with.
    if (t.tm_year < 0 || t.tm_year > 9999 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 0 || t.tm_mday > 31 ||
        t.tm_hour < 0 || t.tm_hour > 23 || t.tm_min < 0 || t.tm_min > 59 || t.tm_sec < 0 || t.tm_sec > 60) {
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
    // "a.db" becomes "./a.db", while "/tmp/a.db" cannot be mistaken for a special name and stays.
    // An empty path is handed back as it is.
    return path.empty() || path.front() == '/' ? path : "./" + path;
}

// A path the system would cut short at its NUL, and so open another file by, is refused.
void checkPath(const std::string& path)
{
    if (path.find('\0') != std::string::npos) {
        throw SystemError(SystemErrorText(EINVAL));
    }
}

// SHA-256 over the values a survey stores, in the order the tables are read; docs/survey-file.md
// gives the encoding, so that any tool can check a file. Each value is a tag byte and its bytes:
// 'N' for NULL, 'I' and 8 bytes big-endian for an integer, 'R' and the 8 bytes of the IEEE double
// for a real, 'T' or 'B', a length as 8 bytes big-endian and the bytes for text or a blob. 'E'
// ends each table.
class ContentDigest {
public:
    ContentDigest() { sha256_init(&m_ctx); }

    void null() { tag('N'); }
    void integer(std::int64_t v)
    {
        tag('I');
        bigEndian(static_cast<std::uint64_t>(v));
    }
    void real(double v)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        tag('R');
        bigEndian(bits);
    }
    void text(std::string_view v) { bytes('T', v); }
    void blob(std::string_view v) { bytes('B', v); }
    void endTable() { tag('E'); }

    // The digest as 64 lower-case hexadecimal digits; the digest is spent after this.
    std::string hex()
    {
        flush();
        std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
        sha256_digest(&m_ctx, digest.size(), digest.data());
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        for (const std::uint8_t byte : digest) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0xF];
        }
        return text;
    }

private:
    // The values are a few bytes each: gathered here and hashed a block at a time.
    void append(const std::uint8_t* data, std::size_t size)
    {
        if (size == 0) {
            return;  // an empty text's data may be no pointer at all
        }
        if (m_used + size > m_buffer.size()) {
            flush();
            if (size > m_buffer.size()) {
                sha256_update(&m_ctx, size, data);
                return;
            }
        }
        std::memcpy(m_buffer.data() + m_used, data, size);
        m_used += size;
    }
    void flush()
    {
        sha256_update(&m_ctx, m_used, m_buffer.data());
        m_used = 0;
    }
    void tag(char t)
    {
        const auto byte = static_cast<std::uint8_t>(t);
        append(&byte, 1);
    }
    void bigEndian(std::uint64_t v)
    {
        std::array<std::uint8_t, 8> b{};
        for (std::size_t i = 0; i < b.size(); ++i) {
            b[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
        }
        append(b.data(), b.size());
    }
    void bytes(char t, std::string_view v)
    {
        tag(t);
        bigEndian(v.size());
        append(reinterpret_cast<const std::uint8_t*>(v.data()), v.size());
    }

    sha256_ctx m_ctx{};
    std::array<std::uint8_t, 4096> m_buffer{};
    std::size_t m_used = 0;
};

// One connection; every call that fails throws SystemError with SQLite's own text, or
// std::bad_alloc when SQLite ran out of memory (what every front end tells as such).
class Database {
public:
    // `name`: a path through sqliteFileName, or ":memory:".
    Database(const std::string& name, int flags)
    {
        // One thread uses a connection: SQLite need not lock it for every call.
        const int rc = sqlite3_open_v2(name.c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            if (m_db == nullptr || (rc & 0xFF) == SQLITE_NOMEM) {
                sqlite3_close(m_db);
                throw std::bad_alloc();
            }
            const std::string text = sqlite3_errmsg(m_db);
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
            if ((rc & 0xFF) == SQLITE_NOMEM) {
                // SQLite says so as well when a damaged length asks for more than any allocation
                // may be (gigabytes, where a survey's largest value is a path): with memory there
                // to be had, the file is what is wrong.
                if (m_reading && memoryToSpare()) {
                    throw SystemError(damagedText(sqlite3_errmsg(m_db)));
                }
                throw std::bad_alloc();
            }
            throw SystemError(errorText(rc));
        }
    }
    // From here on a query that fails on what the file holds (a table or column missing or
    // renamed) tells of a damaged survey.
    void setReading() { m_reading = true; }
    // Text for a failure: the system's for a failed write (a full disk, a file too large),
    // SQLite's for the rest.
    std::string errorText(int rc) const
    {
        const int primary = rc & 0xFF;
        if (primary == SQLITE_NOTADB) {
            return NotASurveyText();
        }
        if (primary == SQLITE_CORRUPT || (m_reading && (primary == SQLITE_ERROR || primary == SQLITE_MISMATCH ||
                                                         primary == SQLITE_CONSTRAINT || primary == SQLITE_RANGE))) {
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
    static bool memoryToSpare()
    {
        void* probe = std::malloc(std::size_t{16} << 20);
        std::free(probe);
        return probe != nullptr;
    }

    sqlite3* m_db = nullptr;
    bool m_reading = false;
};

class Statement {
public:
    // `table`: the table the statement reads, for the texts of what it finds wrong.
    Statement(Database& db, const char* sql, std::string table = {}) : m_db(db), m_table(std::move(table))
    {
        db.check(sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Every value bound from here on goes into `digest` as well.
    void digestInto(ContentDigest& digest) { m_digest = &digest; }

    void bind(int i, std::int64_t v)
    {
        m_db.check(sqlite3_bind_int64(m_stmt, i, v));
        if (m_digest != nullptr) {
            m_digest->integer(v);
        }
    }
    void bindNull(int i)
    {
        m_db.check(sqlite3_bind_null(m_stmt, i));
        if (m_digest != nullptr) {
            m_digest->null();
        }
    }
    void bindText(int i, std::string_view v)
    {
        m_db.check(sqlite3_bind_text64(m_stmt, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
        if (m_digest != nullptr) {
            m_digest->text(v);
        }
    }
    void bindBlob(int i, std::string_view v)
    {
        m_db.check(sqlite3_bind_blob64(m_stmt, i, v.data(), v.size(), SQLITE_TRANSIENT));
        if (m_digest != nullptr) {
            m_digest->blob(v);
        }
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
    // The next row, its values taken once (see Value); false after the last.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        m_db.check(rc);
        if (rc != SQLITE_ROW) {
            return false;
        }
        const int columns = sqlite3_column_count(m_stmt);
        m_values.resize(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            Value& v = m_values[static_cast<std::size_t>(i)];
            // The type first: taking a value of another type would convert it.
            v.type = sqlite3_column_type(m_stmt, i);
            if (v.type == SQLITE_INTEGER) {
                v.integer = sqlite3_column_int64(m_stmt, i);
            } else if (v.type == SQLITE_FLOAT) {
                v.real = sqlite3_column_double(m_stmt, i);
            } else if (v.type != SQLITE_NULL) {
                // A blob's bytes, or a text's as they are stored (UTF-8).
                const void* data = sqlite3_column_blob(m_stmt, i);
                const int size = sqlite3_column_bytes(m_stmt, i);
                v.bytes = data == nullptr ? std::string_view()
                                          : std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
            }
        }
        return true;
    }

    // The row being read, for the texts of what is wrong with it ("seq 3").
    // Made into text only when something is wrong with it.
    void setRow(const char* key, std::int64_t value, const char* key2 = nullptr, std::int64_t value2 = 0)
    {
        m_key = key;
        m_keyValue = value;
        m_key2 = key2;
        m_key2Value = value2;
    }
    std::string rowText() const
    {
        if (m_key == nullptr) {
            return {};
        }
        std::string text = std::string(m_key) + " " + std::to_string(m_keyValue);
        if (m_key2 != nullptr) {
            text += std::string(", ") + m_key2 + " " + std::to_string(m_key2Value);
        }
        return text;
    }
    // Adds the first `columns` values of the current row to `digest`, as they are stored.
    void digestRow(ContentDigest& digest, int columns) const
    {
        for (int i = 0; i < columns; ++i) {
            digestColumn(digest, i);
        }
    }
    // Adds the value of column `i` of the current row to `digest`, as it is stored.
    void digestColumn(ContentDigest& digest, int i) const
    {
        {
            const Value& v = m_values[static_cast<std::size_t>(i)];
            switch (v.type) {
            case SQLITE_NULL:
                digest.null();
                break;
            case SQLITE_INTEGER:
                digest.integer(v.integer);
                break;
            case SQLITE_FLOAT:
                digest.real(v.real);
                break;
            case SQLITE_TEXT:
                digest.text(v.bytes);
                break;
            default:
                digest.blob(v.bytes);
                break;
            }
        }
    }

    // Typed values of the current row; a value of another type is damage. The checks look at
    // the type before any value is taken, as taking one may convert it.
    bool isNull(int i) const { return type(i) == SQLITE_NULL; }
    std::int64_t number(int i) const
    {
        if (type(i) != SQLITE_INTEGER) {
            fault(i, "が整数ではありません");
        }
        return m_values[static_cast<std::size_t>(i)].integer;
    }
    // A count, a size or a tally: never below 0.
    std::int64_t count(int i) const
    {
        const std::int64_t v = number(i);
        if (v < 0) {
            fault(i, "が負の数です");
        }
        return v;
    }
    std::string text(int i) const { return std::string(textView(i)); }
    // The same, valid until the next row.
    std::string_view textView(int i) const
    {
        if (type(i) != SQLITE_TEXT) {
            fault(i, "が文字列ではありません");
        }
        return m_values[static_cast<std::size_t>(i)].bytes;
    }
    // Text or a blob of bytes.
    std::string bytes(int i) const
    {
        if (type(i) != SQLITE_TEXT && type(i) != SQLITE_BLOB) {
            fault(i, "が文字列ではありません");
        }
        return raw(i);
    }
    // A value written by bindSjis.
    std::string sjis(int i) const
    {
        if (type(i) == SQLITE_BLOB) {
            return raw(i);
        }
        const std::optional<std::string> back = Utf8ToSjisExact(text(i));
        if (!back) {
            fault(i, "が CP932 に直せません");
        }
        return *back;
    }
    // Refuses the file for what is wrong with column `i` of the current row.
    [[noreturn]] void fault(int i, const std::string& what) const
    {
        const char* name = sqlite3_column_name(m_stmt, i);
        const std::string row = rowText();
        damaged((row.empty() ? std::string() : row + " の ") + m_table + "." + (name != nullptr ? name : "?") + " " +
                what);
    }

private:
    // A value of the current row, taken once by step() (the bytes stay valid until the next).
    struct Value {
        int type = SQLITE_NULL;
        std::int64_t integer = 0;
        double real = 0;
        std::string_view bytes;
    };

    int type(int i) const { return m_values[static_cast<std::size_t>(i)].type; }
    std::string raw(int i) const { return std::string(m_values[static_cast<std::size_t>(i)].bytes); }

    Database& m_db;
    std::string m_table;
    const char* m_key = nullptr;
    std::int64_t m_keyValue = 0;
    const char* m_key2 = nullptr;
    std::int64_t m_key2Value = 0;
    sqlite3_stmt* m_stmt = nullptr;
    ContentDigest* m_digest = nullptr;
    std::vector<Value> m_values;
};

// The catalogue's fixed table (codes, characters, classes), made once: saving and reading only
// look entries up, and a catalogue takes longer to make than a small survey takes to read.
const CharCatalogue& fixedCatalogue()
{
    static const auto catalogue = std::make_unique<const CharCatalogue>();
    return *catalogue;
}

// The names of the tally columns of `files`, in the order of tallyColumns.
constexpr std::array<const char*, 25> kTallyNames{
    "half_control", "half_tab",      "half_cr",       "half_lf",    "half_symbol", "half_space",  "half_digit",
    "half_upper",   "half_lower",    "half_kana",     "half_voiced", "half_invalid", "full_space",  "full_symbol",
    "full_digit",   "full_upper",    "full_lower",    "full_hiragana", "full_katakana", "full_greek", "full_cyrillic",
    "full_special", "full_kanji1",   "full_kanji2",   "full_gaiji"};

// The columns of `files` a survey reads and its digest covers, in the order of the schema (the
// generated `lines` left out).
std::string filesSelect()
{
    std::string sql = "SELECT seq, path, outcome, size, encoding, lookalike, outside_cp932";
    for (const char* name : kTallyNames) {
        sql += ", ";
        sql += name;
    }
    return sql + " FROM files ORDER BY seq";
}

// The digest of the first, fixed columns of `survey` (all but `digest`).
void digestSurveyRow(ContentDigest& digest, const SurveyRecord& record, const std::string& program)
{
    digest.integer(1);
    digest.text(program);
    digest.text(EncodingOptionName(record.mode));
    digest.text(headingText(record.heading));
    if (record.ngramLength != 0) {
        digest.integer(record.ngramLength);
    }
    digest.endTable();
}

// Writes the tables in the order the digest covers them: survey's fixed columns (its row goes
// in last, with the digest), files, log, chars, outside.
void writeRecord(Database& db, const SurveyRecord& record)
{
    db.exec(schemaOf(record).c_str());
    ContentDigest digest;
    const std::string program = std::string("kazoemi ") + KAZOEMI_VERSION;
    digestSurveyRow(digest, record, program);
    {
        Statement file(db,
                       "INSERT INTO files VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        file.digestInto(digest);
        std::int64_t seq = 0;
        for (const FileRecord& f : record.files) {
            file.bind(1, ++seq);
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
            for (const std::int64_t* value : TallyCounters(f.half, f.full)) {
                file.bind(column++, *value);
            }
            file.run();
        }
        digest.endTable();
    }
    if (hasMarkup(record)) {
        db.exec(kMarkupSchema);
        Statement row(db, "INSERT INTO markup VALUES (?, ?, ?, ?, ?, ?, ?)");
        row.digestInto(digest);
        std::int64_t seq = 0;
        for (const FileRecord& f : record.files) {
            ++seq;
            const MarkupCounts& m = f.result.markup;
            if (m.kind == MarkupKind::None) {
                continue;
            }
            row.bind(1, seq);
            for (const auto& [kind, name] : kMarkupKinds) {
                if (kind == m.kind) {
                    row.bindText(2, name);
                }
            }
            row.bind(3, m.rubyChars);
            row.bind(4, m.notes);
            row.bind(5, m.gaijiResolved);
            row.bind(6, m.gaijiUnresolved);
            row.bind(7, m.blockChars);
            row.run();
        }
        digest.endTable();
    }
    {
        Statement line(db, "INSERT INTO log VALUES (?, ?, ?)");
        line.digestInto(digest);
        std::int64_t seq = 0;
        for (const FileRecord& f : record.files) {
            ++seq;
            std::int64_t number = 0;
            for (const std::string& text : f.log) {
                line.bind(1, seq);
                line.bind(2, ++number);
                line.bindSjis(3, text);
                line.run();
            }
        }
        digest.endTable();
    }
    {
        const CharCatalogue& catalogue = fixedCatalogue();
        Statement ch(db, "INSERT INTO chars VALUES (?, ?, ?, ?)");
        ch.digestInto(digest);
        for (const CharTotal& total : record.chars) {
            const CharEntry* entry = catalogue.EntryOf(total.code);
            ch.bind(1, total.code);
            ch.bindText(2, entry != nullptr ? EntryUtf8(*entry) : std::string());
            ch.bind(3, total.count);
            ch.bind(4, total.docs);
            ch.run();
        }
        digest.endTable();
    }
    {
        Statement out(db, "INSERT INTO outside VALUES (?, ?, ?, ?)");
        out.digestInto(digest);
        for (const CharTotal& total : record.outside) {
            out.bind(1, total.code);
            out.bindText(2, CodePointUtf8(static_cast<char32_t>(total.code)));
            out.bind(3, total.count);
            out.bind(4, total.docs);
            out.run();
        }
        digest.endTable();
    }
    if (record.ngramLength != 0) {
        Statement ngram(db, "INSERT INTO ngrams VALUES (?, ?, ?)");
        ngram.digestInto(digest);
        for (const NgramRecordTotal& total : record.ngrams) {
            ngram.bind(1, static_cast<std::int64_t>(total.key));
            ngram.bind(2, total.count);
            ngram.bind(3, total.docs);
            ngram.run();
        }
        digest.endTable();
        Statement s(db, "INSERT INTO survey VALUES (1, ?, ?, ?, ?, ?)");
        s.bindText(1, program);
        s.bindText(2, EncodingOptionName(record.mode));
        s.bindText(3, headingText(record.heading));
        s.bind(4, std::int64_t{record.ngramLength});
        s.bindText(5, digest.hex());
        s.run();
        return;
    }
    Statement s(db, "INSERT INTO survey VALUES (1, ?, ?, ?, ?)");
    s.bindText(1, program);
    s.bindText(2, EncodingOptionName(record.mode));
    s.bindText(3, headingText(record.heading));
    s.bindText(4, digest.hex());
    s.run();
}

// Returns the first value whose name equals `name` exactly, case included. `nameOf` must be the
// function that wrote the column: EncodingOptionName for the survey's mode, EncodingName for the
// columns of `files`.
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

// What a run gives a file, checked against itself and the run's mode: a file that was not
// processed has no size, encoding or counts; a processed one is read in one encoding (Shift_JIS
// in Shift_JIS mode) and holds at least a byte for every character and broken byte it counted.
// With `markupLater` the characters CP932 cannot hold in a Shift_JIS survey are checked once
// the file's markup is known (checkMarkup).
void checkFile(const FileRecord& file, InputEncoding mode, std::int64_t seq, bool markupLater)
{
    const ScanResult& r = file.result;
    const auto wrong = [seq](const std::string& what) { damaged("seq " + std::to_string(seq) + " の files " + what); };
    const bool processed = r.outcome == FileOutcome::Processed;
    if (!processed) {
        if (r.size != 0 || r.outsideCp932 != 0 || file.half != HalfWidthTally{} || file.full != FullWidthTally{}) {
            wrong("処理されなかったファイルに大きさか数があります");
        }
    } else if (r.size < 1) {
        wrong("処理されたファイルの size が 0 です");
    }
    if (processed && (r.encoding == InputEncoding::Auto ||
                      (mode == InputEncoding::Sjis && r.encoding != InputEncoding::Sjis))) {
        wrong("encoding が調査の文字コードと合いません");
    }
    if (r.lookalike != InputEncoding::Sjis &&
        (mode != InputEncoding::Sjis || r.lookalike == InputEncoding::Auto ||
         (r.outcome != FileOutcome::Processed && r.outcome != FileOutcome::NotText))) {
        wrong("lookalike が調査の文字コードやファイルの結果と合いません");
    }
    if (mode == InputEncoding::Sjis && r.outsideCp932 != 0 && !markupLater) {
        wrong("outside_cp932 が Shift_JIS の調査にあります");
    }
    const HalfWidthTally& h = file.half;
    const FullWidthTally& f = file.full;
    // The tab and the line ends are controls; a voiced pair is a kana.
    std::int64_t lineControls = h.tab;
    if (!AddCount(lineControls, h.cr) || !AddCount(lineControls, h.lf) || lineControls > h.control) {
        wrong("half_tab, half_cr, half_lf の和が half_control を超えます");
    }
    if (h.voiced > h.kana) {
        wrong("half_voiced が half_kana を超えます");
    }
    // A double-byte character takes two bytes of Shift-JIS, every character at least one byte of
    // any encoding.
    const std::int64_t fullBytes = r.encoding == InputEncoding::Sjis ? 2 : 1;
    std::int64_t least = 0;
    bool fits = true;
    for (const std::int64_t v : {h.control, h.symbol, h.space, h.digit, h.upper, h.lower, h.kana, h.voiced, h.invalid,
                                 r.outsideCp932}) {
        fits = fits && AddCount(least, v);
    }
    for (const std::int64_t v : {f.space, f.symbol, f.digit, f.upper, f.lower, f.hiragana, f.katakana, f.greek,
                                 f.cyrillic, f.special, f.kanji1, f.kanji2, f.gaiji}) {
        std::int64_t bytes = 0;
        fits = fits && !__builtin_mul_overflow(v, fullBytes, &bytes) && AddCount(least, bytes);
    }
    if (!fits || least > r.size) {
        wrong("数えた文字が size のバイト数より多くあります");
    }
}

// The record's tables against each other: the files' tallies summed are what the catalogue's
// counts say by category, their characters CP932 cannot hold what `outside` counts, and no sum
// that a playback or the table makes passes the 64-bit range.
void checkTotals(const SurveyRecord& record)
{
    const std::optional<RecordTotals> totals = SumFiles(record);
    if (!totals) {
        damaged("files の合計が 64 ビットの範囲を超えます");
    }
    const std::optional<CountedTallies> counted = TalliesOfCounts(record);
    std::int64_t all = 0;
    bool fits = counted.has_value();
    std::int64_t outside = 0;
    for (const CharTotal& total : record.chars) {
        fits = fits && AddCount(all, total.count);
    }
    for (const CharTotal& total : record.outside) {
        fits = fits && AddCount(all, total.count) && AddCount(outside, total.count);
    }
    if (!fits) {
        damaged("chars と outside の合計が 64 ビットの範囲を超えます");
    }
    HalfWidthTally half = counted->half;
    // The counters no catalogue entry tells are taken as they are.
    half.control = totals->half.control;
    half.cr = totals->half.cr;
    half.lf = totals->half.lf;
    half.invalid = totals->half.invalid;
    if (half != totals->half || counted->full != totals->full) {
        const HalfWidthTally& told = half;
        const auto names = TallyCounters(told, counted->full);
        const auto sums = TallyCounters(totals->half, totals->full);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (*names[i] != *sums[i]) {
                damaged(std::string("files の ") + kTallyNames[i] + " の合計が chars の数と合いません");
            }
        }
    }
    if (outside != totals->outside) {
        damaged("files の outside_cp932 の合計が outside の数と合いません");
    }
}

// The count and docs of a character's row (columns 2 and 3): at least 1 each, docs no more than the
// count and than the processed files.
CharTotal characterTotal(const Statement& row, std::int64_t code, std::int64_t processed, int countColumn = 2)
{
    const int docsColumn = countColumn + 1;
    CharTotal total{static_cast<std::uint32_t>(code), row.count(countColumn), row.count(docsColumn)};
    if (total.count < 1 || total.docs < 1) {
        row.fault(total.count < 1 ? countColumn : docsColumn, "が 0 です");
    }
    if (total.docs > total.count || total.docs > processed) {
        row.fault(docsColumn, "が count か処理ファイル数を超えます");
    }
    return total;
}

// Format 3: what leaving out the markup changed in each file read through it, in ascending
// file_seq, each a processed file; then the characters CP932 cannot hold in a Shift_JIS survey,
// which only the gaiji notes of Aozora Bunko's texts (one or two characters each) and the text
// of HTML pages bring.
void readMarkup(Database& db, ContentDigest& digest, SurveyRecord& record)
{
    Statement m(db,
                "SELECT file_seq, kind, ruby_chars, notes, gaiji_resolved, gaiji_unresolved, block_chars FROM markup "
                "ORDER BY file_seq",
                "markup");
    std::int64_t last = 0;
    const auto files = static_cast<std::int64_t>(record.files.size());
    while (m.step()) {
        m.digestRow(digest, 7);
        const std::int64_t seq = m.number(0);
        m.setRow("file_seq", seq);
        if (seq < 1 || seq > files || seq <= last ||
            record.files[static_cast<std::size_t>(seq - 1)].result.outcome != FileOutcome::Processed) {
            m.fault(0, "が処理したファイルの行ではないか、順に並んでいません");
        }
        last = seq;
        MarkupCounts counts;
        const std::string_view kind = m.textView(1);
        for (const auto& [value, name] : kMarkupKinds) {
            if (kind == name) {
                counts.kind = value;
            }
        }
        if (counts.kind == MarkupKind::None) {
            m.fault(1, "がテキスト形式の名前ではありません");
        }
        counts.rubyChars = m.count(2);
        counts.notes = m.count(3);
        counts.gaijiResolved = m.count(4);
        counts.gaijiUnresolved = m.count(5);
        counts.blockChars = m.count(6);
        record.files[static_cast<std::size_t>(seq - 1)].result.markup = counts;
    }
    digest.endTable();
    if (record.mode != InputEncoding::Sjis) {
        return;
    }
    std::int64_t seq = 0;
    for (const FileRecord& file : record.files) {
        ++seq;
        const MarkupCounts& counts = file.result.markup;
        const std::int64_t outside = file.result.outsideCp932;
        // A page may hold any character (as itself or as a reference); a text only its notes'.
        const bool named = counts.kind == MarkupKind::Html || counts.kind == MarkupKind::AozoraHtml ||
                           (counts.kind == MarkupKind::Aozora && counts.gaijiResolved <= INT64_MAX / 4 &&
                            counts.gaijiUnresolved <= INT64_MAX / 4 &&
                            outside <= 2 * counts.gaijiResolved + counts.gaijiUnresolved);
        if (outside != 0 && !named) {
            damaged("seq " + std::to_string(seq) + " の files outside_cp932 が Shift_JIS の調査にあります");
        }
    }
}

SurveyRecord readRecord(Database& db, int format)
{
    // Format 3 holds n-grams; format 4 when its survey has the column of their length.
    bool ngramsStored = format == 3;
    if (format >= 4) {
        sqlite3_stmt* probe = nullptr;
        ngramsStored = sqlite3_prepare_v2(db.handle(), "SELECT ngram_length FROM survey", -1, &probe, nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
    }
    SurveyRecord record;
    ContentDigest digest;
    std::string stored;
    {
        if (format < 2) {
            // A format 1 file has no digest; one that has must have lost its number.
            sqlite3_stmt* probe = nullptr;
            const int rc = sqlite3_prepare_v2(db.handle(), "SELECT digest FROM survey", -1, &probe, nullptr);
            sqlite3_finalize(probe);
            if (rc == SQLITE_OK) {
                damaged("形式 1 の survey に digest があります");
            }
        }
        Statement s(db,
                    ngramsStored  ? "SELECT id, program, input_encoding, heading, digest, ngram_length FROM survey "
                                    "ORDER BY id"
                    : format >= 2 ? "SELECT id, program, input_encoding, heading, digest FROM survey ORDER BY id"
                                  : "SELECT id, program, input_encoding, heading FROM survey ORDER BY id",
                    "survey");
        if (!s.step()) {
            damaged("survey に行がありません");
        }
        s.digestRow(digest, 4);
        if (ngramsStored) {
            s.digestColumn(digest, 5);
            const std::int64_t length = s.number(5);
            if (length < kMinNgram || length > kMaxNgram) {
                s.fault(5, "が 2 でも 3 でもありません");
            }
            record.ngramLength = static_cast<int>(length);
        }
        digest.endTable();
        if (s.number(0) != 1) {
            s.fault(0, "が 1 ではありません");
        }
        s.text(1);
        const std::optional<InputEncoding> mode = byName(kEncodings, s.text(2), EncodingOptionName);
        if (!mode || *mode == InputEncoding::Ascii) {
            s.fault(2, "が文字コードの名前ではありません");
        }
        const std::optional<std::tm> heading = parseHeading(s.text(3));
        if (!heading) {
            s.fault(3, "が日時ではありません");
        }
        if (format >= 2) {
            stored = s.text(4);
        }
        record.mode = *mode;
        record.heading = *heading;
        if (s.step()) {
            damaged("survey に行が二つ以上あります");
        }
    }
    std::int64_t processed = 0;
    {
        const std::string sql = filesSelect();
        Statement f(db, sql.c_str(), "files");
        std::int64_t expected = 0;
        while (f.step()) {
            f.digestRow(digest, 7 + static_cast<int>(kTallyNames.size()));
            FileRecord file;
            if (f.number(0) != ++expected) {
                f.setRow("seq", expected);
                f.fault(0, "が 1, 2, … と続いていません");
            }
            f.setRow("seq", expected);
            file.path = f.bytes(1);
            if (file.path.find('\0') != std::string::npos) {
                f.fault(1, "に NUL があります");
            }
            const std::string_view outcome = f.textView(2);
            bool known = false;
            for (const auto& [value, name] : kOutcomes) {
                if (outcome == name) {
                    file.result.outcome = value;
                    known = true;
                }
            }
            if (!known) {
                f.fault(2, "が結果の名前ではありません");
            }
            file.result.size = f.count(3);
            if (!f.isNull(4)) {
                const std::optional<InputEncoding> encoding = byName(kEncodings, f.textView(4), EncodingName);
                if (!encoding || *encoding == InputEncoding::Auto || file.result.outcome != FileOutcome::Processed) {
                    f.fault(4, "が処理したファイルの文字コードではありません");
                }
                file.result.encoding = *encoding;
            } else if (file.result.outcome == FileOutcome::Processed) {
                f.fault(4, "が処理したファイルにありません");
            }
            if (!f.isNull(5)) {
                const std::optional<InputEncoding> lookalike = byName(kEncodings, f.textView(5), EncodingName);
                if (!lookalike || *lookalike == InputEncoding::Sjis) {
                    f.fault(5, "が文字コードの名前ではありません");
                }
                file.result.lookalike = *lookalike;
            }
            file.result.outsideCp932 = f.count(6);
            int column = 7;
            for (std::int64_t* value : TallyCounters(file.half, file.full)) {
                *value = f.count(column++);
            }
            checkFile(file, record.mode, expected, format >= 4);
            processed += file.result.outcome == FileOutcome::Processed ? 1 : 0;
            record.files.push_back(std::move(file));
        }
        digest.endTable();
    }
    if (format >= 4) {
        readMarkup(db, digest, record);
    }
    {
        Statement line(db, "SELECT file_seq, line_no, text FROM log ORDER BY file_seq, line_no", "log");
        std::int64_t lastFile = 0;
        std::int64_t lastLine = 0;
        const auto files = static_cast<std::int64_t>(record.files.size());
        while (line.step()) {
            line.digestRow(digest, 3);
            const std::int64_t file = line.number(0);
            const std::int64_t number = line.number(1);
            line.setRow("file_seq", file, "line_no", number);
            if (file < 1 || file > files || file < lastFile) {
                line.fault(0, "が files の行ではありません");
            }
            if (number != (file == lastFile ? lastLine + 1 : 1)) {
                line.fault(1, "が 1, 2, … と続いていません");
            }
            lastFile = file;
            lastLine = number;
            record.files[static_cast<std::size_t>(file - 1)].log.push_back(line.sjis(2));
        }
        digest.endTable();
    }
    {
        const CharCatalogue& catalogue = fixedCatalogue();
        // Catalogue order is the order of the codes, the pseudo codes of the voiced pairs (224..249)
        // coming after the half-width kana (161..223) as in the catalogue.
        Statement c(db, "SELECT code, char, count, docs FROM chars ORDER BY code", "chars");
        std::int64_t last = -1;
        while (c.step()) {
            c.digestRow(digest, 4);
            const std::int64_t code = c.number(0);
            c.setRow("code", code);
            const int index =
                code >= 0 && code <= 0xFFFF ? CharCatalogue::IndexOf(static_cast<std::uint32_t>(code)) : -1;
            if (index < 0 || catalogue.entries()[static_cast<std::size_t>(index)].code != code) {
                c.fault(0, "が表の文字ではありません");
            }
            if (code <= last) {
                c.fault(0, "が重なっているか順に並んでいません");
            }
            last = code;
            const std::string_view character = c.textView(1);
            if (format >= 2 && character != EntryUtf8(catalogue.entries()[static_cast<std::size_t>(index)])) {
                c.fault(1, "が code の文字ではありません");
            }
            record.chars.push_back(characterTotal(c, code, processed));
        }
        digest.endTable();
    }
    {
        Statement o(db, "SELECT code_point, char, count, docs FROM outside ORDER BY code_point", "outside");
        std::int64_t last = -1;
        while (o.step()) {
            o.digestRow(digest, 4);
            const std::int64_t codePoint = o.number(0);
            o.setRow("code_point", codePoint);
            if (record.mode == InputEncoding::Sjis && !hasMarkup(record)) {
                o.fault(0, "が Shift_JIS の調査にあります");
            }
            // Only a character CP932 cannot hold has a row here; a surrogate is no character.
            if (codePoint < 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
                (TargetOfCodePoint(Cp932Tables::Get(), static_cast<char32_t>(codePoint)) & kOutsideBit) == 0) {
                o.fault(0, "が CP932 にない文字のコードポイントではありません");
            }
            if (codePoint <= last) {
                o.fault(0, "が重なっているか順に並んでいません");
            }
            last = codePoint;
            if (o.textView(1) != CodePointUtf8(static_cast<char32_t>(codePoint))) {
                o.fault(1, "が code_point の文字ではありません");
            }
            record.outside.push_back(characterTotal(o, codePoint, processed));
        }
        digest.endTable();
    }
    if (ngramsStored) {
        Statement n(db, "SELECT key, count, docs FROM ngrams ORDER BY key", "ngrams");
        std::int64_t last = -1;
        while (n.step()) {
            n.digestRow(digest, 3);
            const std::int64_t key = n.number(0);
            n.setRow("key", key);
            const std::optional<std::vector<std::uint32_t>> members =
                key > 0 ? NgramMembers(static_cast<NgramKey>(key), record.ngramLength) : std::nullopt;
            if (!members) {
                n.fault(0, "が n-gram の鍵ではありません");
            }
            if (record.mode == InputEncoding::Sjis) {
                for (const std::uint32_t m : *members) {
                    if (m >= kNgramOutsideBase) {
                        n.fault(0, "の文字が Shift_JIS の調査にありません");
                    }
                }
            }
            if (key <= last) {
                n.fault(0, "が重なっているか順に並んでいません");
            }
            last = key;
            const CharTotal total = characterTotal(n, 0, processed, 1);
            record.ngrams.push_back({static_cast<NgramKey>(key), total.count, total.docs});
        }
        digest.endTable();
    }
    if (format >= 2 && stored != digest.hex()) {
        damaged("内容が survey.digest と合いません");
    }
    checkTotals(record);
    return record;
}

void writeDatabase(Database& db, const SurveyRecord& record)
{
    db.exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    // Format 4 only with a file read through its markup, else 3 only with n-grams, so that older
    // programs read the rest.
    const int format = hasMarkup(record)          ? kSurveyFileFormat
                       : record.ngramLength != 0 ? kSurveyFileFormatWithNgrams
                                                 : kSurveyFileFormatWithoutNgrams;
    db.exec(("PRAGMA user_version = " + std::to_string(format)).c_str());
    db.exec("BEGIN");
    writeRecord(db, record);
    db.exec("COMMIT");
}

SurveyRecord readDatabase(Database& db)
{
    db.setReading();
    std::int64_t applicationId = 0;
    std::int64_t format = 0;
    {
        Statement id(db, "PRAGMA application_id");
        id.step();
        applicationId = id.number(0);
        Statement version(db, "PRAGMA user_version");
        version.step();
        format = version.number(0);
    }
    if (applicationId != kApplicationId || format < 1) {
        throw SystemError(NotASurveyText());
    }
    if (format > kSurveyFileFormat) {
        throw SystemError(Utf8ToSjis("新しい版のかぞえみで保存された調査ファイルです（形式 " + std::to_string(format) +
                                     "。この版が読めるのは形式 " + std::to_string(kSurveyFileFormat) + " までです）"));
    }
    db.exec("BEGIN");
    {
        // The pages themselves first: a damaged page would otherwise show as whatever its bytes say.
        Statement check(db, "PRAGMA quick_check");
        if (!check.step()) {
            damaged("quick_check");
        }
        const std::string verdict = check.text(0);
        if (verdict != "ok") {
            damaged("quick_check: " + verdict);
        }
    }
    SurveyRecord record = readRecord(db, static_cast<int>(format));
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
    checkPath(path);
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
        throw std::bad_alloc();
    }
    const std::unique_ptr<unsigned char, decltype(&sqlite3_free)> owned(data, sqlite3_free);
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

SurveyRecord LoadSurvey(const std::string& path)
{
    checkPath(path);
    // Opened first as a file, so that a missing or unreadable one is told with the system's text;
    // without blocking, so that a FIFO is refused rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
        throw std::bad_alloc();
    }
    std::memcpy(data, bytes.data(), bytes.size());
    // SQLite owns the copy from here on, also when this fails.
    db.check(sqlite3_deserialize(db.handle(), "main", data, size, size,
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY));
    return readDatabase(db);
}

}  // namespace kazoemi
