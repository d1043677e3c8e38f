#include "shell/appsettings.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

#include "shell/inifile.h"
#include "util/hextext.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

constexpr std::string_view kOpt = "Opt";
constexpr std::string_view kGrid = "Grid";
constexpr std::string_view kFilters = "Filters";
// The filter keys the program reads: "0" to "4".
constexpr std::size_t kFilterKeys = 5;

// Calls `visit(section, key, value)` for every key but the filters, in the order of reading and
// writing. `Settings` is AppSettings or const AppSettings; values are std::int32_t or bool.
template <typename Settings, typename Visit>
void forEachKey(Settings& s, Visit&& visit)
{
    visit(kOpt, "Top", s.Top);
    visit(kOpt, "Left", s.Left);
    visit(kOpt, "FileFontSize", s.FileFontSize);
    visit(kOpt, "MojiFontSize", s.MojiFontSize);
    visit(kOpt, "Doujyun", s.Doujyun);
    visit(kOpt, "OutLog", s.OutLog);
    visit(kOpt, "Ascii", s.Ascii);
    visit(kOpt, "Tab", s.Tab);
    visit(kOpt, "Space", s.Space);
    visit(kOpt, "Kana", s.Kana);
    visit(kOpt, "Zenkaku", s.Zenkaku);
    visit(kOpt, "Dai1", s.Dai1);
    visit(kOpt, "Dai2", s.Dai2);
    visit(kOpt, "ZSpace", s.ZSpace);
    visit(kOpt, "Sonota", s.Sonota);
    visit(kOpt, "SortKey", s.SortKey);
    visit(kOpt, "SortJyun", s.SortJyun);
    visit(kOpt, "Houhou", s.Houhou);
    visit(kOpt, "Keisiki", s.Keisiki);
    visit(kOpt, "Hani", s.Hani);
    visit(kOpt, "Koumoku", s.Koumoku);
    visit(kOpt, "Bangou", s.Bangou);
    visit(kOpt, "Jyuni", s.Jyuni);
    visit(kOpt, "Moji", s.Moji);
    visit(kOpt, "Kaisuu", s.Kaisuu);
    visit(kOpt, "Hindo", s.Hindo);
    visit(kOpt, "SJCode", s.SJCode);
    visit(kOpt, "JCode", s.JCode);
    visit(kGrid, "SetSize", s.SetSize);
    static constexpr std::string_view kItemKeys[] = {"Item0", "Item1", "Item2", "Item3",
                                                     "Item4", "Item5", "Item6"};
    static_assert(std::size(kItemKeys) == std::tuple_size_v<decltype(s.Item)>);
    for (std::size_t i = 0; i < s.Item.size(); ++i) {
        visit(kGrid, kItemKeys[i], s.Item[i]);
    }
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::optional<std::int32_t> parseHex(std::string_view digits)
{
    const std::optional<std::uint32_t> value = ParseHex32(digits);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);  // two's complement: FFFFFFFF is -1
}

std::optional<std::int32_t> parseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // The magnitude of INT32_MIN; anything beyond it fits neither sign, so stop growing there.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > kLimit) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.front() == '$' || text.front() == 'x' || text.front() == 'X') {
        return parseHex(text.substr(1));
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return parseHex(text.substr(2));
    }
    // A sign before a hexadecimal prefix lands here and fails on the "$" or "x".
    return parseDecimal(text);
}

std::string valueText(std::int32_t value)
{
    return std::to_string(value);
}

std::string valueText(bool value)
{
    return value ? "1" : "0";
}

// Writes every key into `file`, calling `commit` after each change so that each one can be made
// lasting on its own.
template <typename Commit>
void writeKeys(IniFile& file, const AppSettings& settings, Commit&& commit)
{
    forEachKey(settings, [&](std::string_view section, std::string_view key, const auto& value) {
        file.writeString(section, key, valueText(value));
        commit();
    });
    for (std::size_t i = 0; i < settings.Filters.size(); ++i) {
        file.writeString(kFilters, std::to_string(i), settings.Filters[i]);
        commit();
    }
    // Keys left from a longer list would be read back as extra entries at the next start.
    for (std::size_t i = settings.Filters.size(); i < kFilterKeys; ++i) {
        if (file.deleteKey(kFilters, std::to_string(i))) {
            commit();
        }
    }
}

SystemError writeError(const std::string& path)
{
    static const std::string format = Utf8ToSjis("%s に書き込めません");
    std::string text = format;
    text.replace(text.find("%s"), 2, PathText(path));
    return SystemError(text);
}

}  // namespace

AppSettings ParseSettings(std::string_view fileBytes)
{
    const IniFile file(fileBytes);
    AppSettings settings;
    forEachKey(settings, [&](std::string_view section, std::string_view key, auto& value) {
        const std::optional<std::string> text = file.readString(section, key);
        if (!text) {
            return;
        }
        const std::optional<std::int32_t> number = parseInteger(*text);
        if (!number) {
            return;  // the member keeps its default
        }
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, bool>) {
            value = *number != 0;
        } else {
            value = *number;
        }
    });
    for (std::size_t i = 0; i < kFilterKeys; ++i) {
        std::optional<std::string> text = file.readString(kFilters, std::to_string(i));
        if (text && !text->empty()) {
            settings.Filters.push_back(std::move(*text));
        }
    }
    return settings;
}

AppSettings ReadSettings(const std::string& path)
{
    const std::optional<std::string> bytes = ReadWholeFile(path);
    return ParseSettings(bytes ? *bytes : std::string());
}

std::string SettingsFileText(std::string_view fileBytes, const AppSettings& settings)
{
    IniFile file(fileBytes);
    writeKeys(file, settings, [] {});
    return file.text();
}

void WriteSettings(const std::string& path, const AppSettings& settings)
{
    // A file that exists but cannot be read cannot be rewritten without losing what it holds.
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
        throw writeError(path);
    }
    IniFile file(*bytes);
    writeKeys(file, settings, [&] {
        if (ReplaceFileAtomically(path, file.text()) != 0) {
            throw writeError(path);
        }
    });
}

}  // namespace kazoemi
