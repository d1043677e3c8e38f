// SPDX-License-Identifier: MIT
#include "shell/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/outputfile.h"

namespace kazoemi {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    // Scanning bytes from the end is safe in CP932: the second byte of a pair is never a blank.
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isLeadByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

char foldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Case-insensitive for ASCII letters only, and never for the second byte of a double-byte
// character, which may look like a letter (0x40..0x7E).
bool namesMatch(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    bool trail = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (trail) {
            if (a[i] != b[i]) {
                return false;
            }
            trail = false;
            continue;
        }
        if (foldAscii(a[i]) != foldAscii(b[i])) {
            return false;
        }
        trail = isLeadByte(a[i]);
    }
    return true;
}

// Position of the last "]" of `text` that is a character of its own, not the second byte of a
// double-byte character (0x5D is a valid second byte).
std::size_t lastClosingBracket(std::string_view text)
{
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLeadByte(text[i])) {
            ++i;
        } else if (text[i] == ']') {
            found = i;
        }
    }
    return found;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

bool quotedPair(std::string_view value)
{
    return value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
}

// Owns a file descriptor; closes it on every path that has not closed it on purpose.
class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return m_fd; }
    // Closes now, reporting the error a delayed write may only show here.
    int close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

}  // namespace

IniFile::IniFile(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const std::size_t length = lf == std::string_view::npos ? bytes.size() : lf + 1;
        m_lines.push_back(parseLine(std::string(bytes.substr(0, length))));
        bytes.remove_prefix(length);
    }
}

IniFile::Line IniFile::parseLine(std::string bytes)
{
    Line line;
    const std::string_view text = trimBlanks(bytes);
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = lastClosingBracket(text.substr(1));
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = trimBlanks(text.substr(1, close));
            line.bytes = std::move(bytes);
            return line;
        }
        // A "[" without its "]" is no section; like Windows, read the line as a key if it can be.
    }
    if (!text.empty() && text.front() != ';') {
        // "=" is below 0x40, so it is never the second byte of a double-byte character.
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos) {
            line.kind = LineKind::Key;
            line.name = trimBlanks(text.substr(0, equals));
            line.value = trimBlanks(text.substr(equals + 1));
        }
    }
    line.bytes = std::move(bytes);
    return line;
}

std::optional<std::size_t> IniFile::findSection(std::string_view section) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Section && namesMatch(m_lines[i].name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t IniFile::sectionEnd(std::size_t header) const
{
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Section) {
        ++i;
    }
    return i;
}

void IniFile::terminateLine(std::size_t index)
{
    std::string& bytes = m_lines[index].bytes;
    if (bytes.empty() || bytes.back() != '\n') {
        bytes += (!bytes.empty() && bytes.back() == '\r') ? "\n" : "\r\n";
    }
}

std::optional<std::string> IniFile::readString(std::string_view section, std::string_view key) const
{
    const std::optional<std::size_t> header = findSection(section);
    if (!header) {
        return std::nullopt;
    }
    const std::size_t end = sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == LineKind::Key && namesMatch(line.name, key)) {
            std::string_view value = line.value;
            if (quotedPair(value)) {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value.substr(0, kMaxValueBytes));
        }
    }
    return std::nullopt;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    value = value.substr(0, value.find('\n'));
    std::string text(key);
    text += '=';
    // Reading drops blanks at the ends of a value and one pair of quotes around it; quoting such a
    // value makes it read back as written.
    if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()) || quotedPair(value))) {
        text += '"';
        text += value;
        text += '"';
    } else {
        text += value;
    }
    text += "\r\n";

    if (const std::optional<std::size_t> header = findSection(section)) {
        const std::size_t end = sectionEnd(*header);
        std::size_t after = *header;
        for (std::size_t i = *header + 1; i < end; ++i) {
            if (m_lines[i].kind != LineKind::Key) {
                continue;
            }
            if (namesMatch(m_lines[i].name, key)) {
                m_lines[i] = parseLine(std::move(text));
                return;
            }
            after = i;
        }
        // After the section's last key rather than at its very end, so that blank lines and a
        // comment that introduce the next section stay with it.
        terminateLine(after);
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(after + 1),
                       parseLine(std::move(text)));
        return;
    }

    if (!m_lines.empty()) {
        terminateLine(m_lines.size() - 1);
        if (!trimBlanks(m_lines.back().bytes).empty()) {
            m_lines.push_back(parseLine("\r\n"));
        }
    }
    std::string header = "[";
    header += section;
    header += "]\r\n";
    m_lines.push_back(parseLine(std::move(header)));
    m_lines.push_back(parseLine(std::move(text)));
}

bool IniFile::deleteKey(std::string_view section, std::string_view key)
{
    const std::optional<std::size_t> header = findSection(section);
    if (!header) {
        return false;
    }
    bool removed = false;
    std::size_t end = sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end;) {
        if (m_lines[i].kind == LineKind::Key && namesMatch(m_lines[i].name, key)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

std::string IniFile::text() const
{
    std::string bytes;
    for (const Line& line : m_lines) {
        bytes += line.bytes;
    }
    return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO from stopping us at the open; only regular files are read.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::string();
        }
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes)
{
    try {
        ReplaceFile(path, bytes);
    } catch (const OutputError& e) {
        return e.errnum();
    }
    return 0;
}

}  // namespace kazoemi
