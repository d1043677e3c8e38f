#include "engine/filescan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

constexpr std::size_t kCodeSlots = 0x10000;

bool isLeadByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Pseudo code of the voiced pair that `mark` forms after the half-width kana `base`, or 0.
unsigned voicedCode(unsigned base, unsigned mark)
{
    if (base >= 0xCA && base <= 0xCE) {
        return mark == 0xDE ? base - 0xCA + 240 : base - 0xCA + 245;
    }
    if (mark == 0xDE) {
        if (base == 0xB3) {
            return 224;
        }
        if (base >= 0xB6 && base <= 0xC4) {
            return base - 0xB6 + 225;
        }
    }
    return 0;
}

class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : m_fd(fd) {}
    ~FdSource() override { ::close(m_fd); }
    FdSource(const FdSource&) = delete;
    FdSource& operator=(const FdSource&) = delete;

    std::size_t read(char* dst, std::size_t capacity) override
    {
        for (;;) {
            const ssize_t n = ::read(m_fd, dst, capacity);
            if (n >= 0) {
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                throw SystemError(SystemErrorText(errno));
            }
        }
    }

private:
    int m_fd;
};

class PosixFileOpener : public FileOpener {
public:
    std::unique_ptr<ByteSource> open(const std::string& path) override
    {
        // O_NONBLOCK so that opening a FIFO with no writer returns at once instead of waiting;
        // anything but a regular file is then turned away before a byte is read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return nullptr;
        }
        auto source = std::make_unique<FdSource>(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            return nullptr;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        return source;
    }
};

// Fills `buffer` as far as the source allows; fewer bytes only at the end of the file.
std::size_t readFull(ByteSource& source, char* buffer, std::size_t capacity)
{
    std::size_t filled = 0;
    while (filled < capacity) {
        const std::size_t n = source.read(buffer + filled, capacity - filled);
        if (n == 0) {
            break;
        }
        filled += n;
    }
    return filled;
}

const std::string& errorPrefix()
{
    static const std::string text = Utf8ToSjis("エラー  ==> ");
    return text;
}

}  // namespace

FileOpener& DefaultFileOpener()
{
    static PosixFileOpener opener;
    return opener;
}

bool LooksLikeText(std::string_view bytes)
{
    const std::size_t n = std::min(bytes.size(), kTextCheckBytes);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b <= 0x06 || (b >= 0x0E && b <= 0x1F)) {
            return false;
        }
    }
    return true;
}

void LogFileError(const LineSink& log, const std::string& message)
{
    log(errorPrefix() + message);
}

ByteCounter::ByteCounter() : m_counts(kCodeSlots, 0), m_rowUsed(256, false) {}

void ByteCounter::Begin()
{
    for (unsigned row = 0; row < 256; ++row) {
        if (row == 0 || m_rowUsed[row]) {
            std::fill_n(m_counts.begin() + row * 256, 256, std::uint64_t{0});
            m_rowUsed[row] = false;
        }
    }
    m_invalid = 0;
    m_pendingLead = 0;
    m_prevKana = 0;
}

void ByteCounter::logInvalid(const LineSink& log, int bytes)
{
    static const std::string text = Utf8ToSjis("不正な文字コード   Line ");
    m_invalid += bytes;
    LogFileError(log, text + std::to_string(lineFeeds() + 1));
}

void ByteCounter::Feed(const unsigned char* data, std::size_t size, const LineSink& log)
{
    std::uint64_t* counts = m_counts.data();
    const unsigned char* p = data;
    const unsigned char* const end = data + size;
    unsigned prevKana = m_prevKana;

    if (m_pendingLead != 0 && p < end) {
        // The lead byte that ended the previous piece takes the first byte of this one.
        const unsigned lead = m_pendingLead;
        const unsigned trail = *p++;
        m_pendingLead = 0;
        if (trail >= 0x40 && trail <= 0xFC) {
            ++counts[lead << 8 | trail];
            m_rowUsed[lead] = true;
        } else {
            logInvalid(log, 2);
        }
        prevKana = 0;
    }

    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            // ASCII, control codes, NUL and DEL: each has its own slot; folding sorts them out.
            ++counts[b];
            prevKana = 0;
            ++p;
        } else if (isLeadByte(b)) {
            if (p + 1 == end) {
                m_pendingLead = b;
                ++p;
                prevKana = 0;
                break;
            }
            const unsigned trail = p[1];
            if (trail >= 0x40 && trail <= 0xFC) {
                ++counts[b << 8 | trail];
                m_rowUsed[b] = true;
            } else {
                // The second byte goes with the lead, even a line feed: it is not counted.
                logInvalid(log, 2);
            }
            prevKana = 0;
            p += 2;
        } else if (b >= 0xA1 && b <= 0xDD) {
            ++counts[b];
            prevKana = b;
            ++p;
        } else if (b == 0xDE || b == 0xDF) {
            const unsigned pair = prevKana != 0 ? voicedCode(prevKana, b) : 0;
            if (pair != 0) {
                // The base kana was counted on its own one step earlier; the pair replaces it.
                --counts[prevKana];
                ++counts[pair];
            } else {
                ++counts[b];
            }
            prevKana = 0;
            ++p;
        } else {
            // 0x80, 0xA0, 0xFD..0xFF: passed over, kept in slots nobody reads.
            ++counts[b];
            prevKana = 0;
            ++p;
        }
    }
    m_prevKana = prevKana;
}

void ByteCounter::End(const LineSink& log)
{
    if (m_pendingLead != 0) {
        m_pendingLead = 0;
        logInvalid(log, 1);
    }
}

void ByteCounter::FoldInto(CharCatalogue& catalogue, HalfWidthTally& half, FullWidthTally& full)
{
    const std::uint64_t* counts = m_counts.data();
    auto count = [&](unsigned code) { return static_cast<std::int64_t>(counts[code]); };

    for (unsigned code = 0x01; code <= 0x1F; ++code) {
        half.control += count(code);
    }
    half.tab += count(0x09);
    half.lf += count(0x0A);
    half.cr += count(0x0D);
    for (unsigned code = 0x20; code <= 0x7E; ++code) {
        const std::int64_t n = count(code);
        if (n == 0) {
            continue;
        }
        const CharClass classes = catalogue.EntryOf(code)->classes;
        if (classes & ccUpper) {
            half.upper += n;
        } else if (classes & ccLower) {
            half.lower += n;
        } else if (classes & ccDigit) {
            half.digit += n;
        } else if (classes & ccSpace) {
            half.space += n;
        } else if (classes & ccSymbol) {
            half.symbol += n;
        }
    }
    for (unsigned code = 0xA1; code <= 0xDF; ++code) {
        half.kana += count(code);
    }
    for (unsigned code = 224; code <= 249; ++code) {
        // The base kana of a pair stays in the kana figure.
        half.kana += count(code);
        half.voiced += count(code);
    }
    half.invalid += m_invalid;

    // Single-byte entries: the tab, ASCII, kana and the voiced pairs.
    for (unsigned code = 0; code < 256; ++code) {
        if (counts[code] == 0) {
            continue;
        }
        if (CharEntry* entry = catalogue.EntryOf(code)) {
            entry->count += count(code);
        }
    }

    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!m_rowUsed[lead]) {
            continue;
        }
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const unsigned code = lead << 8 | trail;
            const std::int64_t n = count(code);
            if (n == 0) {
                continue;
            }
            CharEntry* entry = catalogue.EntryOf(code);
            entry->count += n;
            const CharClass classes = entry->classes;
            if (classes & ccKanji1) {
                full.kanji1 += n;
            } else if (classes & ccKanji2) {
                full.kanji2 += n;
            } else if (classes & ccHiragana) {
                full.hiragana += n;
            } else if (classes & ccKatakana) {
                full.katakana += n;
            } else if (classes & ccUpper) {
                full.upper += n;
            } else if (classes & ccLower) {
                full.lower += n;
            } else if (classes & ccDigit) {
                full.digit += n;
            } else if (classes & ccFullSpace) {
                full.space += n;
            } else if (classes & ccSymbol) {
                full.symbol += n;
            } else if (classes & ccGreek) {
                full.greek += n;
            } else if (classes & ccCyrillic) {
                full.cyrillic += n;
            } else if (classes & ccSpecial) {
                full.special += n;
            } else if (classes & ccGaiji) {
                full.gaiji += n;
            }
        }
    }
    Begin();
}

void CountBuffer(std::string_view bytes, CharCatalogue& catalogue, HalfWidthTally& half,
                 FullWidthTally& full, const LineSink& log)
{
    ByteCounter counter;
    counter.Begin();
    counter.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), log);
    counter.End(log);
    counter.FoldInto(catalogue, half, full);
}

FileScanner::FileScanner(CharCatalogue& catalogue, std::size_t chunkSize, FileOpener& opener)
    : m_catalogue(catalogue), m_opener(opener), m_buffer(std::max(chunkSize, kTextCheckBytes))
{
}

ScanResult FileScanner::ScanFile(const std::string& path, HalfWidthTally& half,
                                 FullWidthTally& full, const LineSink& log)
{
    static const std::string openError = Utf8ToSjis("ファイルのオープンエラーです");
    static const std::string emptyError = Utf8ToSjis("ファイルが空です");
    static const std::string notTextError = Utf8ToSjis("テキストファイルではありません");

    std::unique_ptr<ByteSource> source = m_opener.open(path);
    if (!source) {
        LogFileError(log, openError);
        return {FileOutcome::OpenFailed, 0};
    }

    // The first chunk holds at least the bytes the text check looks at (or the whole file).
    std::size_t filled = readFull(*source, m_buffer.data(), m_buffer.size());
    if (filled == 0) {
        LogFileError(log, emptyError);
        return {FileOutcome::EmptyFile, 0};
    }
    if (!LooksLikeText(std::string_view(m_buffer.data(), filled))) {
        LogFileError(log, notTextError);
        return {FileOutcome::NotText, 0};
    }

    // Counts reach the catalogue and the tallies only after the last chunk: when a read fails half
    // way (SystemError), nothing of this file has been counted. The next scan starts afresh.
    m_counter.Begin();
    std::int64_t size = 0;
    while (filled > 0) {
        size += static_cast<std::int64_t>(filled);
        m_counter.Feed(reinterpret_cast<const unsigned char*>(m_buffer.data()), filled, log);
        filled = readFull(*source, m_buffer.data(), m_buffer.size());
    }
    m_counter.End(log);
    m_counter.FoldInto(m_catalogue, half, full);
    return {FileOutcome::Processed, size};
}

}  // namespace kazoemi
