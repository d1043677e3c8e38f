// SPDX-License-Identifier: MIT
#include "engine/archivesource.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

using namespace std::chrono_literals;

// A member of up to this many bytes is taken out of its archive whole, so that the archive is
// free for the next member while this one is scanned; a larger one is read as it is scanned.
constexpr la_int64_t kWholeMemberBytes = la_int64_t{4} << 20;
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
// How long a member waits for the one before it to be asked for (a worker that took the earlier
// member may reach the archive a moment later) before it passes over it.
constexpr auto kTurnWait = 200ms;
constexpr const char* kLibArchiveName = "libarchive.so.13";

constexpr std::string_view kCompressedEndings[] = {".gz", ".bz2", ".xz", ".zst"};
constexpr std::string_view kArchiveEndings[] = {".zip", ".tar", ".tgz", ".tbz", ".tbz2", ".txz", ".tzst"};

bool endsWithNoCase(std::string_view text, std::string_view ending)
{
    if (text.size() < ending.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// The ending of a single compressed file, or empty.
std::string_view compressedEnding(std::string_view path)
{
    for (const std::string_view ending : kCompressedEndings) {
        if (endsWithNoCase(path, ending)) {
            return ending;
        }
    }
    return {};
}

bool isUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0u) != 0x80u) {
                return false;
            }
            c = (c << 6) | (t & 0x3Fu);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// libarchive gives names in the character set of the thread's locale, and under the C locale it
// cannot give a ZIP's UTF-8 names at all. Names are wanted as UTF-8 (the file system's bytes),
// whatever the process's locale: this switches the calling thread's locale for as long as it
// lives. libarchive settles an archive's conversions at its first header, so every header of an
// archive is read under one of these.
class Utf8Names {
public:
    Utf8Names()
    {
        static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (utf8 != static_cast<locale_t>(nullptr)) {
            m_before = ::uselocale(utf8);
        }
    }
    ~Utf8Names()
    {
        if (m_before != static_cast<locale_t>(nullptr)) {
            ::uselocale(m_before);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t m_before = static_cast<locale_t>(nullptr);
};

// libarchive is loaded when the first archive is met rather than linked: Debian's brings libxml2
// and with it ICU's data, some 30 MB of address space, into every process that links it, and
// kazoemi-cli must start and merge surveys in a small address space. Its functions, by name.
#define KAZOEMI_LIBARCHIVE_FUNCTIONS(X) \
    X(archive_entry_filetype) \
    X(archive_entry_pathname) \
    X(archive_entry_pathname_utf8) \
    X(archive_entry_size) \
    X(archive_entry_size_is_set) \
    X(archive_errno) \
    X(archive_error_string) \
    X(archive_filter_code) \
    X(archive_read_data) \
    X(archive_read_free) \
    X(archive_read_new) \
    X(archive_read_next_header) \
    X(archive_read_open) \
    X(archive_read_open_filename) \
    X(archive_read_support_filter_bzip2) \
    X(archive_read_support_filter_gzip) \
    X(archive_read_support_filter_xz) \
    X(archive_read_support_filter_zstd) \
    X(archive_read_support_format_raw) \
    X(archive_read_support_format_tar) \
    X(archive_read_support_format_zip) \
    X(archive_set_error)

struct LibArchive {
#define KAZOEMI_LIBARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
    KAZOEMI_LIBARCHIVE_FUNCTIONS(KAZOEMI_LIBARCHIVE_POINTER)
#undef KAZOEMI_LIBARCHIVE_POINTER
    std::string error;  // CP932: why it could not be loaded; empty when it was
};

LibArchive loadLibArchive()
{
    LibArchive lib;
    void* handle = ::dlopen(kLibArchiveName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = ::dlerror();
        lib.error = Utf8ToSjis(text != nullptr ? text : kLibArchiveName);
        return lib;
    }
    // Kept loaded for the life of the process.
    const auto find = [&](auto& pointer, const char* name) {
        void* symbol = ::dlsym(handle, name);
        static_assert(sizeof(pointer) == sizeof(symbol));
        std::memcpy(&pointer, &symbol, sizeof(pointer));
        if (symbol == nullptr && lib.error.empty()) {
            lib.error = Utf8ToSjis(std::string(kLibArchiveName) + ": " + name);
        }
    };
#define KAZOEMI_LIBARCHIVE_FIND(name) find(lib.name, #name);
    KAZOEMI_LIBARCHIVE_FUNCTIONS(KAZOEMI_LIBARCHIVE_FIND)
#undef KAZOEMI_LIBARCHIVE_FIND
    return lib;
}

// Loaded once, on whichever thread asks first.
const LibArchive& lib()
{
    static const LibArchive loaded = loadLibArchive();
    return loaded;
}

struct ArchiveFree {
    void operator()(archive* a) const { lib().archive_read_free(a); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveFree>;

// Archives proper (ZIP, tar) or a single compressed file, whose bytes libarchive's "raw" format
// takes as one member. The raw format takes any bytes, so it is asked for only when a file named
// as a compressed one turned out to be no archive proper, and kept only when a decompression
// filter then recognised the bytes.
enum class Kind { Archive, Compressed };

ArchiveHandle newReader(Kind kind)
{
    ArchiveHandle a(lib().archive_read_new());
    if (!a) {
        throw std::bad_alloc();
    }
    // Each filter through its library, never an outside program.
    lib().archive_read_support_filter_gzip(a.get());
    lib().archive_read_support_filter_bzip2(a.get());
    lib().archive_read_support_filter_xz(a.get());
    lib().archive_read_support_filter_zstd(a.get());
    if (kind == Kind::Archive) {
        lib().archive_read_support_format_zip(a.get());
        lib().archive_read_support_format_tar(a.get());
    } else {
        lib().archive_read_support_format_raw(a.get());
    }
    return a;
}

// libarchive's words for what went wrong on `a`, CP932.
std::string errorText(archive* a)
{
    const char* text = lib().archive_error_string(a);
    if (text != nullptr && *text != '\0') {
        return Utf8ToSjis(text);
    }
    const int error = lib().archive_errno(a);
    return SystemErrorText(error > 0 ? error : EIO);
}

// A member of an archive read as the bytes of an archive inside it. While `recording`, the bytes
// given are kept, so that a second try at the same bytes (in another kind) can have them again.
struct NestedInput {
    explicit NestedInput(archive* from) : outer(from) {}
    archive* outer;
    std::vector<char> block = std::vector<char>(kBlockBytes);
    bool recording = false;
    bool replaying = false;
    std::string seen;
};

la_ssize_t readNested(archive* inner, void* data, const void** buffer)
{
    auto* input = static_cast<NestedInput*>(data);
    if (input->replaying) {
        input->replaying = false;
        if (!input->seen.empty()) {
            *buffer = input->seen.data();
            return static_cast<la_ssize_t>(input->seen.size());
        }
    }
    const la_ssize_t n = lib().archive_read_data(input->outer, input->block.data(), input->block.size());
    if (n < 0) {
        const char* text = lib().archive_error_string(input->outer);
        lib().archive_set_error(inner, lib().archive_errno(input->outer), "%s", text != nullptr ? text : "read error");
        return -1;
    }
    if (input->recording) {
        input->seen.append(input->block.data(), static_cast<std::size_t>(n));
    }
    *buffer = input->block.data();
    return n;
}

// Opens `a` on the file `path`; false (and `a` useless) when it does not open as such.
bool openFile(archive* a, const std::string& path)
{
    return lib().archive_read_open_filename(a, path.c_str(), kBlockBytes) == ARCHIVE_OK;
}

bool openNested(archive* a, NestedInput& input)
{
    return lib().archive_read_open(a, &input, nullptr, readNested, nullptr) == ARCHIVE_OK;
}

// Whether an archive that did not open is one that is damaged (a compressed stream cut short),
// rather than bytes of another kind or a file the system would not give: those are libarchive's
// own errors, where the others carry the system's error number or "unrecognized format".
bool damaged(archive* a)
{
    return lib().archive_errno(a) <= 0;
}

// A single compressed file's bytes are one member only when a filter decompressed them.
bool decompressed(archive* a)
{
    return lib().archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE;
}

// The member's name as the rest of the program takes names: UTF-8 (a name that is not UTF-8 is
// taken as CP932, as Japanese Windows writes ZIP names without the UTF-8 flag), with no leading
// "./" or "/".
std::string memberName(archive_entry* entry)
{
    const char* raw = lib().archive_entry_pathname(entry);
    if (raw == nullptr) {
        raw = lib().archive_entry_pathname_utf8(entry);
    }
    std::string name = raw != nullptr ? raw : "";
    if (!isUtf8(name)) {
        name = SjisToUtf8(name);
    }
    std::size_t start = 0;
    for (;;) {
        if (name.compare(start, 2, "./") == 0) {
            start += 2;
        } else if (name.compare(start, 1, "/") == 0) {
            start += 1;
        } else {
            break;
        }
    }
    return name.substr(start);
}

// The one member of a compressed file named `name`: the name without the compression's ending.
std::string compressedMemberName(std::string_view name)
{
    const std::size_t slash = name.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::string_view ending = compressedEnding(base);
    if (base.size() > ending.size()) {
        base.remove_suffix(ending.size());
    }
    return std::string(base);
}

class ArchiveReader;

// Where a listed member lies, or why the listing failed there.
struct Location {
    std::shared_ptr<ArchiveReader> reader;  // none for a failed listing
    std::int64_t outer = -1;                // header number in the archive, folders counted
    std::int64_t inner = -1;                // header number in the archive held there, or -1
    Kind innerKind = Kind::Archive;
    std::size_t turn = 0;                   // among the archive's listed members
    std::string name;                       // as listed, to know it again
    std::string error;                      // CP932, for a failed listing
};

// A member taken out whole.
class WholeMember : public ByteSource {
public:
    std::size_t read(char* dst, std::size_t capacity) override
    {
        if (!error.empty()) {
            throw SystemError(error);
        }
        const std::size_t n = std::min(capacity, data.size() - m_at);
        std::copy_n(data.data() + m_at, n, dst);
        m_at += n;
        return n;
    }

    std::string data;
    std::string error;  // CP932: the member's data failed

private:
    std::size_t m_at = 0;
};

// One archive file, shared by its members: an open libarchive reader moved forward member by
// member, one member at a time.
class ArchiveReader : public std::enable_shared_from_this<ArchiveReader> {
public:
    // `listed`: the file as it was when its members were listed.
    ArchiveReader(std::string path, Kind kind, const struct stat& listed)
        : m_path(std::move(path)), m_kind(kind), m_size(listed.st_size), m_mtime(listed.st_mtim)
    {
    }

    std::size_t members = 0;  // listed

    OpenResult open(const Location& at);
    // A member read as it was scanned is done with; `broken` when the archive cannot go on.
    void release(std::size_t turn, bool broken);

private:
    // The archive moved to the member `at`; the reader to take its data from, or none with
    // `error` set.
    archive* reach(const Location& at, std::string& error);
    void served(std::size_t turn);
    void reset();

    const std::string m_path;
    const Kind m_kind;
    const off_t m_size;
    const struct timespec m_mtime;
    std::mutex m_mutex;
    std::condition_variable m_turnTaken;
    bool m_busy = false;
    std::size_t m_nextTurn = 0;
    ArchiveHandle m_outer;
    std::int64_t m_outerAt = -1;
    archive_entry* m_outerEntry = nullptr;
    archive_entry* m_entry = nullptr;  // the member reached, valid until the archive moves on
    std::unique_ptr<NestedInput> m_input;
    ArchiveHandle m_inner;  // read from m_input, which it must not outlive
    std::int64_t m_innerFor = -1;
    std::int64_t m_innerAt = -1;
};

// A member read out of its archive as it is scanned; the archive waits for it.
class StreamedMember : public ByteSource {
public:
    StreamedMember(std::shared_ptr<ArchiveReader> reader, archive* from, std::size_t turn)
        : m_reader(std::move(reader)), m_from(from), m_turn(turn)
    {
    }
    ~StreamedMember() override { m_reader->release(m_turn, m_broken); }
    StreamedMember(const StreamedMember&) = delete;
    StreamedMember& operator=(const StreamedMember&) = delete;

    std::size_t read(char* dst, std::size_t capacity) override
    {
        const la_ssize_t n = lib().archive_read_data(m_from, dst, capacity);
        if (n < 0) {
            m_broken = n == ARCHIVE_FATAL;
            throw SystemError(errorText(m_from));
        }
        return static_cast<std::size_t>(n);
    }

private:
    std::shared_ptr<ArchiveReader> m_reader;
    archive* m_from;
    std::size_t m_turn;
    bool m_broken = false;
};

void ArchiveReader::reset()
{
    m_inner.reset();
    m_input.reset();
    m_innerFor = -1;
    m_innerAt = -1;
    m_outer.reset();
    m_outerAt = -1;
    m_outerEntry = nullptr;
    m_entry = nullptr;
}

void ArchiveReader::served(std::size_t turn)
{
    m_nextTurn = turn + 1;
    if (m_nextTurn >= members) {
        // Every member has been read: the descriptor goes back until another run asks again.
        reset();
    }
}

void ArchiveReader::release(std::size_t turn, bool broken)
{
    {
        const std::lock_guard lock(m_mutex);
        m_busy = false;
        if (broken) {
            reset();
        }
        served(turn);
    }
    m_turnTaken.notify_all();
}

archive* ArchiveReader::reach(const Location& at, std::string& error)
{
    const auto fail = [&](std::string why) -> archive* {
        error = std::move(why);
        reset();
        return nullptr;
    };
    const auto failedOn = [&](archive* a) -> archive* { return fail(errorText(a)); };
    // Forward only: a member at or behind the position reached needs the archive from its start,
    // except the next member of the archive held in the current one.
    const bool forward = m_outer && (m_outerAt < at.outer || (at.inner >= 0 && m_outerAt == at.outer &&
                                                              m_innerFor == at.outer && m_innerAt < at.inner));
    if (!forward) {
        reset();
        // Members listed from other bytes than these would be counted under the wrong names.
        struct stat st {};
        if (::stat(m_path.c_str(), &st) != 0 || st.st_size != m_size || st.st_mtim.tv_sec != m_mtime.tv_sec ||
            st.st_mtim.tv_nsec != m_mtime.tv_nsec) {
            return fail(ChangedWhileReadText());
        }
        m_outer = newReader(m_kind);
        if (!openFile(m_outer.get(), m_path)) {
            return failedOn(m_outer.get());
        }
    }
    while (m_outerAt < at.outer) {
        const int r = lib().archive_read_next_header(m_outer.get(), &m_outerEntry);
        if (r == ARCHIVE_EOF) {
            return fail(ChangedWhileReadText());
        }
        if (r < ARCHIVE_WARN) {
            return failedOn(m_outer.get());
        }
        ++m_outerAt;
        m_inner.reset();
        m_input.reset();
        m_innerFor = -1;
    }
    if (at.inner < 0) {
        if (m_kind == Kind::Archive && memberName(m_outerEntry) != at.name) {
            return fail(ChangedWhileReadText());
        }
        m_entry = m_outerEntry;
        return m_outer.get();
    }
    if (m_innerFor != at.outer) {
        m_input = std::make_unique<NestedInput>(m_outer.get());
        m_inner = newReader(at.innerKind);
        m_innerFor = at.outer;
        m_innerAt = -1;
        if (!openNested(m_inner.get(), *m_input)) {
            return failedOn(m_inner.get());
        }
    }
    archive_entry* entry = nullptr;
    while (m_innerAt < at.inner) {
        const int r = lib().archive_read_next_header(m_inner.get(), &entry);
        if (r == ARCHIVE_EOF) {
            return fail(ChangedWhileReadText());
        }
        if (r < ARCHIVE_WARN) {
            return failedOn(m_inner.get());
        }
        ++m_innerAt;
    }
    if (at.innerKind == Kind::Archive && memberName(entry) != at.name) {
        return fail(ChangedWhileReadText());
    }
    m_entry = entry;
    return m_inner.get();
}

OpenResult ArchiveReader::open(const Location& at)
{
    std::unique_lock lock(m_mutex);
    // Its turn comes when the member before it is done with; a member asked for again (a later
    // run) or one whose turn does not come (the one before it is never asked for) goes anyway.
    m_turnTaken.wait_for(lock, kTurnWait, [&] { return !m_busy && m_nextTurn >= at.turn; });
    m_turnTaken.wait(lock, [&] { return !m_busy; });
    const Utf8Names names;
    std::string error;
    archive* from = nullptr;
    try {
        from = reach(at, error);
    } catch (...) {
        reset();
        throw;
    }
    if (from == nullptr) {
        served(at.turn);
        lock.unlock();
        m_turnTaken.notify_all();
        return {nullptr, std::move(error)};
    }
    const la_int64_t size = lib().archive_entry_size_is_set(m_entry) != 0 ? lib().archive_entry_size(m_entry) : -1;
    if (size < 0 || size > kWholeMemberBytes) {
        auto member = std::make_unique<StreamedMember>(shared_from_this(), from, at.turn);
        m_busy = true;  // only once the member exists: a failed allocation must leave it free
        return {std::move(member), {}};
    }
    auto whole = std::make_unique<WholeMember>();
    whole->data.resize(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    std::array<char, 4096> beyond{};  // a member may hold more than its header says
    for (;;) {
        const bool full = filled == whole->data.size();
        char* to = full ? beyond.data() : whole->data.data() + filled;
        const std::size_t room = full ? beyond.size() : whole->data.size() - filled;
        const la_ssize_t n = lib().archive_read_data(from, to, room);
        if (n < 0) {
            whole->error = errorText(from);
            if (n == ARCHIVE_FATAL) {
                reset();
            }
            break;
        }
        if (n == 0) {
            break;
        }
        if (full) {
            whole->data.append(beyond.data(), static_cast<std::size_t>(n));
        }
        filled += static_cast<std::size_t>(n);
    }
    whole->data.resize(filled);
    served(at.turn);
    lock.unlock();
    m_turnTaken.notify_all();
    return {std::move(whole), {}};
}

}  // namespace

struct ArchiveOpener::Members {
    struct Listed {
        std::vector<Location> at;  // more than one when an archive holds a name twice
        // With more than one: which of them each place in the expanded list is, the first place
        // the name has there being the first of them, and so on. Jobs open files in no fixed
        // order, so the place rather than the order of the opens says which member is meant.
        std::unordered_map<std::size_t, std::size_t> byPosition;
        std::size_t next = 0;  // for an open that names no place: the next of them in turn
    };
    std::mutex mutex;
    std::unordered_map<std::string, Listed> byPath;

    void add(std::vector<std::string>& out, const std::string& path, Location at)
    {
        out.push_back(path);
        byPath[path].at.push_back(std::move(at));
    }

    void addFailure(std::vector<std::string>& out, const std::string& path, std::string error)
    {
        Location at;
        at.error = std::move(error);
        add(out, path, std::move(at));
    }

    // Lists the archive at `path` into `out`, with its members; false when it is no archive.
    bool expand(const std::string& path, std::vector<std::string>& out);
    // Lists the archive `a`, open on the file `path`.
    void list(archive* a, Kind kind, const std::string& path, const struct stat& st, std::vector<std::string>& out);
    // Lists the archive that the member `header` of `outer` may be; false when it is none.
    bool listNested(archive* outer, const std::shared_ptr<ArchiveReader>& reader, std::int64_t header,
                    const std::string& path, const std::string& name, std::vector<std::string>& out);
};

bool HasArchiveName(std::string_view path)
{
    if (!compressedEnding(path).empty()) {
        return true;
    }
    return std::any_of(std::begin(kArchiveEndings), std::end(kArchiveEndings),
                       [&](std::string_view ending) { return endsWithNoCase(path, ending); });
}

void ArchiveOpener::Members::list(archive* a, Kind kind, const std::string& path, const struct stat& st,
                                  std::vector<std::string>& out)
{
    auto reader = std::make_shared<ArchiveReader>(path, kind, st);
    std::int64_t header = -1;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = lib().archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r < ARCHIVE_WARN) {
            addFailure(out, path, errorText(a));
            break;
        }
        ++header;
        if (lib().archive_entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        std::string name = kind == Kind::Compressed ? compressedMemberName(path) : memberName(entry);
        const std::string memberPath = path + "/" + name;
        if (HasArchiveName(name) && listNested(a, reader, header, memberPath, name, out)) {
            continue;
        }
        Location at;
        at.reader = reader;
        at.outer = header;
        at.turn = reader->members++;
        at.name = std::move(name);
        add(out, memberPath, std::move(at));
        if (kind == Kind::Compressed) {
            // The one member there is: looking for another would decompress it all.
            break;
        }
    }
}

bool ArchiveOpener::Members::listNested(archive* outer, const std::shared_ptr<ArchiveReader>& reader,
                                        std::int64_t header, const std::string& path, const std::string& name,
                                        std::vector<std::string>& out)
{
    NestedInput input(outer);
    input.recording = true;
    Kind kind = Kind::Archive;
    ArchiveHandle inner = newReader(kind);
    if (!openNested(inner.get(), input)) {
        if (damaged(inner.get())) {
            addFailure(out, path, errorText(inner.get()));
            return true;
        }
        if (compressedEnding(name).empty()) {
            return false;
        }
        // The same bytes again, as a single compressed file.
        input.recording = false;
        input.replaying = true;
        kind = Kind::Compressed;
        inner = newReader(kind);
        if (!openNested(inner.get(), input) || !decompressed(inner.get())) {
            return false;
        }
    }
    input.recording = false;
    input.seen = std::string();
    std::int64_t innerHeader = -1;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = lib().archive_read_next_header(inner.get(), &entry);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r < ARCHIVE_WARN) {
            addFailure(out, path, errorText(inner.get()));
            break;
        }
        ++innerHeader;
        if (lib().archive_entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        Location at;
        at.reader = reader;
        at.outer = header;
        at.inner = innerHeader;
        at.innerKind = kind;
        at.turn = reader->members++;
        at.name = kind == Kind::Compressed ? compressedMemberName(name) : memberName(entry);
        const std::string memberPath = path + "/" + at.name;
        add(out, memberPath, std::move(at));
        if (kind == Kind::Compressed) {
            break;
        }
    }
    return true;
}

ArchiveOpener::ArchiveOpener(FileOpener& files) : m_files(files), m_members(std::make_unique<Members>()) {}

ArchiveOpener::~ArchiveOpener() = default;

namespace {

// The archive a path names a member of: its longest leading part, up to a "/", that is a regular
// file named as an archive; empty when there is none.
std::string archiveOf(const std::string& path)
{
    std::string found;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string_view prefix(path.data(), slash);
        struct stat st {};
        if (HasArchiveName(prefix) && ::stat(std::string(prefix).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found = prefix;
        }
    }
    return found;
}

// Whether some leading part of `path`, up to a "/", is named as an archive: a quick look at the
// name alone, before anything is asked of the file system.
bool mayNameMember(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (HasArchiveName(std::string_view(path.data(), slash))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ArchiveOpener::Members::expand(const std::string& path, std::vector<std::string>& out)
{
    struct stat st {};
    // Only regular files are looked into: reading a FIFO to see what it is would take its bytes
    // from the survey.
    if (!HasArchiveName(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (!lib().error.empty()) {
        // Named as an archive, but nothing to read one with: said, rather than counted as text.
        addFailure(out, path, lib().error);
        return true;
    }
    ArchiveHandle a = newReader(Kind::Archive);
    if (openFile(a.get(), path)) {
        list(a.get(), Kind::Archive, path, st, out);
        return true;
    }
    if (damaged(a.get())) {
        addFailure(out, path, errorText(a.get()));
        return true;
    }
    if (!compressedEnding(path).empty()) {
        a = newReader(Kind::Compressed);
        if (openFile(a.get(), path) && decompressed(a.get())) {
            list(a.get(), Kind::Compressed, path, st, out);
            return true;
        }
    }
    return false;
}

std::vector<std::string> ArchiveOpener::Expand(std::vector<std::string> paths)
{
    auto members = std::make_unique<Members>();
    std::vector<std::string> out;
    out.reserve(paths.size());
    const Utf8Names names;
    for (std::string& path : paths) {
        if (!members->expand(path, out)) {
            // No archive: the file is surveyed as it is.
            out.push_back(std::move(path));
        }
    }
    // A path may name a member itself (a saved survey's files, for where): its archive is listed
    // too, so that the member opens, but stands for nothing more.
    std::vector<std::string> unused;
    std::unordered_map<std::string, bool> tried;
    for (const std::string& path : out) {
        if (!mayNameMember(path) || members->byPath.count(path) != 0) {
            continue;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            continue;  // a file of its own
        }
        const std::string archive = archiveOf(path);
        if (!archive.empty() && !tried[archive]) {
            tried[archive] = true;
            members->expand(archive, unused);
        }
    }
    std::unordered_map<Members::Listed*, std::size_t> seen;
    for (std::size_t position = 0; position < out.size(); ++position) {
        const auto found = members->byPath.find(out[position]);
        if (found != members->byPath.end() && found->second.at.size() > 1) {
            found->second.byPosition.emplace(position, seen[&found->second]++);
        }
    }
    m_members = std::move(members);
    return out;
}

OpenResult ArchiveOpener::open(const std::string& path)
{
    return openListed(path, kNoListPosition);
}

bool ArchiveOpener::sharesAStream(const std::string& path) const
{
    const std::lock_guard lock(m_members->mutex);
    return m_members->byPath.count(path) != 0;
}

OpenResult ArchiveOpener::openListed(const std::string& path, std::size_t position)
{
    Location at;
    {
        const std::lock_guard lock(m_members->mutex);
        const auto found = m_members->byPath.find(path);
        if (found == m_members->byPath.end()) {
            // Not a member: opened as the file it is, outside the lock.
            at.turn = SIZE_MAX;
        } else {
            Members::Listed& listed = found->second;
            const auto place = listed.byPosition.find(position);
            if (listed.at.size() == 1) {
                at = listed.at.front();
            } else if (place != listed.byPosition.end()) {
                at = listed.at[place->second % listed.at.size()];
            } else {
                at = listed.at[listed.next % listed.at.size()];
                ++listed.next;
            }
        }
    }
    if (at.turn == SIZE_MAX) {
        return m_files.open(path);
    }
    if (!at.reader) {
        return {nullptr, at.error};
    }
    return at.reader->open(at);
}

}  // namespace kazoemi
