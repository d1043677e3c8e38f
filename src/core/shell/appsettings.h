#pragma once
// The settings file: window position, option controls, grid column widths and the open-dialog
// filter entries, kept between runs in the private-profile (INI) format as Shift-JIS text.
#include <array>
#include <cstdint>
#include <string>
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
    // Section "Filters": keys "0".."4", non-empty values in key order.
    std::vector<std::string> Filters;
};

// Reads the file at `path`. Never fails: a missing file, section, key or an invalid value gives
// the default.
AppSettings ReadSettings(const std::string& path);

// Writes every key in table order, each by a write of its own that leaves a whole file behind.
// Unknown keys, sections, comments and other lines are kept. Throws SystemError with the text
// "<path> に書き込めません" when a write fails; the keys before it stay written.
void WriteSettings(const std::string& path, const AppSettings& settings);

}  // namespace kazoemi
