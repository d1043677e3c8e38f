#pragma once
// The settings file: window position, option controls, grid column widths and the open-dialog
// filter entries, kept between runs in the private-profile (INI) format as Shift-JIS text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kazoemi {

// One value per key, named as the keys, with the defaults a missing key reads as. Strings are CP932.
struct AppSettings {
    // Section "Opt"
    std::int32_t Top = 10;
    std::int32_t Left = 10;
    std::int32_t FileFontSize = 9;
    std::int32_t MojiFontSize = 9;
    std::int32_t Doujyun = 0;
    bool OutLog = true;
    bool Ascii = true;
    bool Tab = true;
    bool Space = true;
    bool Kana = true;
    bool Zenkaku = true;
    bool Dai1 = true;
    bool Dai2 = true;
    bool ZSpace = true;
    bool Sonota = true;
    std::int32_t SortKey = 0;
    std::int32_t SortJyun = 0;
    std::int32_t Houhou = 0;
    std::int32_t Keisiki = 0;
    std::int32_t Hani = 0;
    bool Koumoku = true;
    bool Bangou = true;
    bool Jyuni = true;
    bool Moji = true;
    bool Kaisuu = true;
    bool Hindo = true;
    bool SJCode = true;
    bool JCode = true;
    // Section "Grid"
    bool SetSize = true;
    std::array<std::int32_t, 7> Item{60, 60, 60, 60, 60, 60, 60};
    // Section "Filters": keys "0".."4", non-empty values in key order, each at most 2047 bytes.
    // Reading leaves it empty when the file holds none; the window then adds its text-file entry.
    std::vector<std::string> Filters;

    bool operator==(const AppSettings&) const = default;
};

// Reads the file at `path`. Never fails: a missing or unreadable file, a missing section or key and
// an invalid value give the default.
AppSettings ReadSettings(const std::string& path);

// The settings held by the bytes of a settings file, as ReadSettings reads them.
//
// An integer is valid when, after any leading blanks, it is an optional sign and decimal digits
// within the signed 32-bit range, or a hexadecimal prefix ("$", "x", "X", "0x", "0X") and at most
// eight significant hexadecimal digits, whose 32 bits are taken as signed (FFFFFFFF is -1).
// Nothing may follow the digits. A boolean is such an integer, non-zero meaning ticked. A string
// is read as stored, without one pair of quotes around it, at most its first 2047 bytes.
AppSettings ParseSettings(std::string_view fileBytes);

// Writes every key in table order, each by a write of its own that replaces the whole file at
// once, so a failure leaves the keys before it written and never a torn file. Integers go in
// decimal, booleans as "1" or "0", strings as given (cut at a line feed; put in double quotes
// when blanks or quotes at their ends would otherwise be lost on reading). Unknown keys,
// sections, comments and other lines are kept byte for byte (an unended last line gains a line end
// when a line is added after it). Keys "0".."4" of "Filters" at or
// beyond the number of filters are deleted, each by a write of its own, so that an entry saved
// earlier does not come back as an extra one.
// Throws SystemError with the text "<path> に書き込めません" when a write fails, and before any
// write when the file exists but cannot be read (its content could not be kept).
void WriteSettings(const std::string& path, const AppSettings& settings);

// What WriteSettings leaves in a file that held `fileBytes`, built in memory.
std::string SettingsFileText(std::string_view fileBytes, const AppSettings& settings);

}  // namespace kazoemi
