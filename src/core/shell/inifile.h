// SPDX-License-Identifier: MIT
#pragma once
// A private-profile (INI) file as Windows reads and writes it, held in memory line by line so that
// a write changes only the line of its key and every other byte of the file survives.
//
// Text is CP932. Lines end in LF or CR LF when read; lines this class writes end in CR LF. The
// parsing rules, shared by reading and writing so both see the same keys:
// - Blanks (space, tab, CR, VT, FF) at both ends of a line are not part of it.
// - A line opening with "[" and holding a later "]" starts a section; its name is what lies between
//   the "[" and the last "]", without blanks at either end. A section ends at the next one.
// - A line opening with ";" is a comment. Any other line with an "=" is a key: the name is what
//   precedes the first "=", the value what follows it, both without blanks at either end. Lines
//   before the first section belong to no section; other lines are kept but mean nothing.
// - Section and key names match without regard to the case of ASCII letters; the second byte of a
//   double-byte character is never folded or taken for a "]". Only the first section of a name and
//   the first key of a name in it count, as with GetPrivateProfileString.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kazoemi {

class IniFile {
public:
    // Values longer than this read as their first kMaxValueBytes bytes: the reader's buffer is
    // 2048 bytes with the terminating zero.
    static constexpr std::size_t kMaxValueBytes = 2047;

    IniFile() = default;
    explicit IniFile(std::string_view bytes);

    // The value of `key` in `section`, or nothing when either is missing. One pair of matching
    // quotes (" or ') around the whole value is removed, then the value is cut to kMaxValueBytes.
    std::optional<std::string> readString(std::string_view section, std::string_view key) const;

    // Sets `key` in `section` to `value`: the key's line is replaced by "key=value", or a new line
    // is added after the section's last key, or a new section is added at the end of the file. A
    // value that would not read back as given (blanks or a quote pair at its ends) is written in
    // double quotes; a value is cut at its first LF, which would end the line.
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    // Removes every line of `key` in the section that counts. True when a line was removed.
    bool deleteKey(std::string_view section, std::string_view key);

    // The whole file as bytes.
    std::string text() const;

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        std::string bytes;  // as in the file, line end included (the last line may have none)
        LineKind kind = LineKind::Other;
        std::string name;   // section or key name; empty for other lines
        std::string value;  // a key's raw value: trimmed, quotes not yet removed
    };

    static Line parseLine(std::string bytes);
    // Index of the header of the first section named `section`, or nothing.
    std::optional<std::size_t> findSection(std::string_view section) const;
    // One past the last line of the section whose header is at `header`.
    std::size_t sectionEnd(std::size_t header) const;
    // Makes sure line `index` ends with a line end, so that a line may follow it.
    void terminateLine(std::size_t index);

    std::vector<Line> m_lines;
};

// The bytes of the file at `path`, an empty string when it does not exist (also when a folder on
// the way is a file), or nothing when it exists but cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file at `path` by `bytes` with the program's one writer (ReplaceFile in
// util/outputfile.h), so that it is whole at any instant: the bytes go to a new file in the same
// folder, are flushed to the disk, and the new file is renamed over the old one. An existing file
// keeps its permission bits; a symbolic link is followed, so the link stays. A file this process
// may not write (read-only) is not replaced (EACCES). On failure returns the error number and
// leaves the old file as it was; returns 0 on success.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace kazoemi
