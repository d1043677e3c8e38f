// SPDX-License-Identifier: MIT
#pragma once
// The settings file: window position, option controls, grid column widths and the open-dialog
// filter entries, kept between runs in the private-profile (INI) format as Shift-JIS text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kazoemi {

// One value per key, named as the keys, with the defaults a missing key reads as. Strings are CP932.
// A new key is a member here and a line in kSettingKeys below; nothing else needs to change.
struct AppSettings {
    // Section "Opt"
    std::int32_t Top = 10;
    std::int32_t Left = 10;
    // The size of the window's inside, screen pixels; the form's size until the window is resized.
    std::int32_t Width = 662;
    std::int32_t Height = 471;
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
    // The kanji of KANJIDIC's lists the table shows: 教育, 常用, 人名用, other (表外).
    bool Kyouiku = true;
    bool Jouyou = true;
    bool Jinmei = true;
    bool Hyougai = true;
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
    // A dropped or opened folder stands for every file below it (the command line's --recursive);
    // cleared, a folder is a file that cannot be opened.
    bool SubDir = false;
    // How input files are read: 0 Shift_JIS (what a file without the key reads as), 1 each file's
    // own encoding detected, 2.. UTF-8, UTF-16LE, UTF-16BE, EUC-JP, ISO-2022-JP (the values of
    // InputEncoding).
    std::int32_t InputCode = 0;
    // What of each file is counted: 0 every byte, 1 the body of a work in Aozora Bunko's format
    // (青空文庫形式), 2 the text of an HTML page, 3 each file as its start shows (the values of
    // TextMode).
    std::int32_t TextMode = 0;
    // The export's text: 0 Shift_JIS, 1 UTF-8, 2 UTF-8 with a byte-order mark (ExportEncoding).
    std::int32_t ExportCode = 0;
    // The character n-grams a survey also counts: 0 none, 1 of two characters, 2 of three.
    std::int32_t NGram = 0;
    // The export items of the added columns: cumulative frequency, documents, Unicode, ku-ten,
    // KANJIDIC's list (区分) and newspaper rank (新聞順位).
    bool Ruiseki = false;
    bool Bunsyo = false;
    bool Unicode = false;
    bool Kuten = false;
    bool Kubun = false;
    bool Sinbun = false;
    // Section "Grid"
    bool SetSize = true;
    std::array<std::int32_t, 7> Item{60, 60, 60, 60, 60, 60, 60};
    // The added columns the grid shows (chosen in its header's menu).
    bool ShowRuiseki = false;
    bool ShowBunsyo = false;
    bool ShowUnicode = false;
    bool ShowKuten = false;
    bool ShowKubun = false;
    bool ShowSinbun = false;
    // Section "Filters": keys "0".."4", non-empty values in key order, each at most 2047 bytes.
    // Reading leaves it empty when the file holds none; the window then adds its text-file entry.
    std::vector<std::string> Filters;

    bool operator==(const AppSettings&) const = default;
};

// How the window shows a key's value. The window applies and takes back each kind by one rule, so
// a key shown by a kind of control listed here needs no window code: its control on the form and
// its line in kSettingKeys are all.
enum class SettingControl : std::uint8_t {
    WindowTop,     // the window's top edge, screen pixels
    WindowLeft,    // the window's left edge, screen pixels
    WindowWidth,   // the width of the window's inside (without the frame), screen pixels
    WindowHeight,  // the height of the window's inside, screen pixels
    FontSizeList,  // a drop-down list of the font sizes " 5" to "30": item index + 5 points
    ComboIndex,    // a drop-down list: the selected item's index, -1 for none
    ComboData,     // a drop-down list whose items carry the values they stand for as their data,
                   // so the list may show them in an order of its own: the selected item's value
    CheckBox,      // ticked (true) or cleared
    MenuCheck,     // a checkable menu item (a QAction of the window): checked (true) or not
    RadioGroup,    // radio buttons <name>0, <name>1, ...: the checked one's index, -1 for none
    ColumnWidth,   // the width of a result grid column in pixels, 0 for a hidden column
};

// Where a key's value lives in AppSettings: an integer member, a boolean member or one of the grid
// widths. Implicit from a member pointer, so that the table below lists members as they are.
class SettingField {
public:
    constexpr SettingField(std::int32_t AppSettings::*member) : m_integer(member) {}
    constexpr SettingField(bool AppSettings::*member) : m_boolean(member) {}
    // Width `column` of AppSettings::Item.
    static constexpr SettingField Item(std::size_t column)
    {
        SettingField field;
        field.m_column = column;
        return field;
    }

    constexpr bool isBoolean() const { return m_boolean != nullptr; }
    constexpr bool isWidth() const { return m_integer == nullptr && m_boolean == nullptr; }
    // The grid column of a width: the value is AppSettings::Item[column()].
    constexpr std::size_t column() const { return m_column; }

    // The value held in `s`, a boolean as 1 (ticked) or 0.
    constexpr std::int32_t get(const AppSettings& s) const
    {
        if (m_integer != nullptr) {
            return s.*m_integer;
        }
        if (m_boolean != nullptr) {
            return s.*m_boolean ? 1 : 0;
        }
        return s.Item[m_column];
    }
    // Stores `value` in `s`; a boolean takes any non-zero value as ticked.
    constexpr void set(AppSettings& s, std::int32_t value) const
    {
        if (m_integer != nullptr) {
            s.*m_integer = value;
        } else if (m_boolean != nullptr) {
            s.*m_boolean = value != 0;
        } else {
            s.Item[m_column] = value;
        }
    }

private:
    constexpr SettingField() = default;

    std::int32_t AppSettings::*m_integer = nullptr;
    bool AppSettings::*m_boolean = nullptr;
    std::size_t m_column = 0;
};

// One key of the settings file: where it is, which member holds it, and which control of the main
// window shows it, by its object name on the form. The core only carries the name; the window
// finds the control by it.
struct SettingKey {
    std::string_view section;
    std::string_view key;
    SettingField field;
    SettingControl control;
    std::string_view controlName;
};

// Every key but the filters, in the order of reading, writing and applying to the controls. The
// filters are a list, not a key and a control, and are read and written on their own.
inline constexpr std::string_view kSettingsOpt = "Opt";
inline constexpr std::string_view kSettingsGrid = "Grid";
inline constexpr SettingKey kSettingKeys[] = {
    {kSettingsOpt, "Top", &AppSettings::Top, SettingControl::WindowTop, "FmMain"},
    {kSettingsOpt, "Left", &AppSettings::Left, SettingControl::WindowLeft, "FmMain"},
    {kSettingsOpt, "Width", &AppSettings::Width, SettingControl::WindowWidth, "FmMain"},
    {kSettingsOpt, "Height", &AppSettings::Height, SettingControl::WindowHeight, "FmMain"},
    {kSettingsOpt, "FileFontSize", &AppSettings::FileFontSize, SettingControl::FontSizeList, "Cb_FileFontSize"},
    {kSettingsOpt, "MojiFontSize", &AppSettings::MojiFontSize, SettingControl::FontSizeList, "Cb_MojiFontSize"},
    {kSettingsOpt, "Doujyun", &AppSettings::Doujyun, SettingControl::ComboIndex, "Cb_Doujyun"},
    {kSettingsOpt, "OutLog", &AppSettings::OutLog, SettingControl::CheckBox, "Ck_OutLog"},
    {kSettingsOpt, "Ascii", &AppSettings::Ascii, SettingControl::CheckBox, "Ck_Ascii"},
    {kSettingsOpt, "Tab", &AppSettings::Tab, SettingControl::CheckBox, "Ck_Tab"},
    {kSettingsOpt, "Space", &AppSettings::Space, SettingControl::CheckBox, "Ck_Space"},
    {kSettingsOpt, "Kana", &AppSettings::Kana, SettingControl::CheckBox, "Ck_Kana"},
    {kSettingsOpt, "Zenkaku", &AppSettings::Zenkaku, SettingControl::CheckBox, "Ck_Zenkaku"},
    {kSettingsOpt, "Dai1", &AppSettings::Dai1, SettingControl::CheckBox, "Ck_Dai1"},
    {kSettingsOpt, "Dai2", &AppSettings::Dai2, SettingControl::CheckBox, "Ck_Dai2"},
    {kSettingsOpt, "ZSpace", &AppSettings::ZSpace, SettingControl::CheckBox, "Ck_ZSpace"},
    {kSettingsOpt, "Sonota", &AppSettings::Sonota, SettingControl::CheckBox, "Ck_Sonota"},
    {kSettingsOpt, "SortKey", &AppSettings::SortKey, SettingControl::RadioGroup, "Rg_SortKey"},
    {kSettingsOpt, "SortJyun", &AppSettings::SortJyun, SettingControl::RadioGroup, "Rg_SortJyun"},
    {kSettingsOpt, "Houhou", &AppSettings::Houhou, SettingControl::RadioGroup, "Rg_Houhou"},
    {kSettingsOpt, "Keisiki", &AppSettings::Keisiki, SettingControl::ComboIndex, "Cb_Keisiki"},
    {kSettingsOpt, "Hani", &AppSettings::Hani, SettingControl::ComboIndex, "Cb_Hani"},
    {kSettingsOpt, "Koumoku", &AppSettings::Koumoku, SettingControl::CheckBox, "Ck_Koumoku"},
    {kSettingsOpt, "Bangou", &AppSettings::Bangou, SettingControl::CheckBox, "Ck_Bangou"},
    {kSettingsOpt, "Jyuni", &AppSettings::Jyuni, SettingControl::CheckBox, "Ck_Jyuni"},
    {kSettingsOpt, "Moji", &AppSettings::Moji, SettingControl::CheckBox, "Ck_Moji"},
    {kSettingsOpt, "Kaisuu", &AppSettings::Kaisuu, SettingControl::CheckBox, "Ck_Kaisuu"},
    {kSettingsOpt, "Hindo", &AppSettings::Hindo, SettingControl::CheckBox, "Ck_Hindo"},
    {kSettingsOpt, "SJCode", &AppSettings::SJCode, SettingControl::CheckBox, "Ck_SJCode"},
    {kSettingsOpt, "JCode", &AppSettings::JCode, SettingControl::CheckBox, "Ck_JCode"},
    {kSettingsOpt, "SubDir", &AppSettings::SubDir, SettingControl::CheckBox, "Ck_SubDir"},
    {kSettingsOpt, "InputCode", &AppSettings::InputCode, SettingControl::ComboData, "Cb_InputCode"},
    {kSettingsOpt, "TextMode", &AppSettings::TextMode, SettingControl::ComboIndex, "Cb_TextMode"},
    {kSettingsOpt, "ExportCode", &AppSettings::ExportCode, SettingControl::ComboIndex, "Cb_ExportCode"},
    {kSettingsOpt, "NGram", &AppSettings::NGram, SettingControl::ComboIndex, "Cb_NGram"},
    {kSettingsOpt, "Ruiseki", &AppSettings::Ruiseki, SettingControl::CheckBox, "Ck_Ruiseki"},
    {kSettingsOpt, "Bunsyo", &AppSettings::Bunsyo, SettingControl::CheckBox, "Ck_Bunsyo"},
    {kSettingsOpt, "Unicode", &AppSettings::Unicode, SettingControl::CheckBox, "Ck_Unicode"},
    {kSettingsOpt, "Kuten", &AppSettings::Kuten, SettingControl::CheckBox, "Ck_Kuten"},
    {kSettingsOpt, "Kubun", &AppSettings::Kubun, SettingControl::CheckBox, "Ck_Kubun"},
    {kSettingsOpt, "Sinbun", &AppSettings::Sinbun, SettingControl::CheckBox, "Ck_Sinbun"},
    {kSettingsOpt, "Kyouiku", &AppSettings::Kyouiku, SettingControl::CheckBox, "Ck_Kyouiku"},
    {kSettingsOpt, "Jouyou", &AppSettings::Jouyou, SettingControl::CheckBox, "Ck_Jouyou"},
    {kSettingsOpt, "Jinmei", &AppSettings::Jinmei, SettingControl::CheckBox, "Ck_Jinmei"},
    {kSettingsOpt, "Hyougai", &AppSettings::Hyougai, SettingControl::CheckBox, "Ck_Hyougai"},
    // The widths are applied only when SetSize is ticked, so SetSize comes before them.
    {kSettingsGrid, "SetSize", &AppSettings::SetSize, SettingControl::CheckBox, "Ck_SetItemSize"},
    {kSettingsGrid, "Item0", SettingField::Item(0), SettingControl::ColumnWidth, "SgList"},
    {kSettingsGrid, "Item1", SettingField::Item(1), SettingControl::ColumnWidth, "SgList"},
    {kSettingsGrid, "Item2", SettingField::Item(2), SettingControl::ColumnWidth, "SgList"},
    {kSettingsGrid, "Item3", SettingField::Item(3), SettingControl::ColumnWidth, "SgList"},
    {kSettingsGrid, "Item4", SettingField::Item(4), SettingControl::ColumnWidth, "SgList"},
    {kSettingsGrid, "Item5", SettingField::Item(5), SettingControl::ColumnWidth, "SgList"},
    {kSettingsGrid, "Item6", SettingField::Item(6), SettingControl::ColumnWidth, "SgList"},
    {kSettingsGrid, "ShowRuiseki", &AppSettings::ShowRuiseki, SettingControl::MenuCheck, "PM_Ruiseki"},
    {kSettingsGrid, "ShowBunsyo", &AppSettings::ShowBunsyo, SettingControl::MenuCheck, "PM_Bunsyo"},
    {kSettingsGrid, "ShowUnicode", &AppSettings::ShowUnicode, SettingControl::MenuCheck, "PM_Unicode"},
    {kSettingsGrid, "ShowKuten", &AppSettings::ShowKuten, SettingControl::MenuCheck, "PM_Kuten"},
    {kSettingsGrid, "ShowKubun", &AppSettings::ShowKubun, SettingControl::MenuCheck, "PM_Kubun"},
    {kSettingsGrid, "ShowSinbun", &AppSettings::ShowSinbun, SettingControl::MenuCheck, "PM_Sinbun"},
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
