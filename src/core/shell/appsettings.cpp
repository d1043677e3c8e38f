// SPDX-License-Identifier: MIT
#include "shell/appsettings.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

#include "shell/inifile.h"
#include "util/hextext.h"
#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {
namespace {

constexpr std::string_view kFilters = "Filters";
// The filter keys the program reads: "0" to "4".
constexpr std::size_t kFilterKeys = 5;

// What the reading, the writing and the window rely on, checked as the table is compiled.
constexpr bool sameName(std::string_view a, std::string_view b)
{
    // Keys are matched without regard to the case of ASCII letters.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr bool noKeyTwice()
{
    for (std::size_t i = 0; i < std::size(kSettingKeys); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (sameName(kSettingKeys[j].section, kSettingKeys[i].section) &&
                sameName(kSettingKeys[j].key, kSettingKeys[i].key)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(noKeyTwice(), "a key is listed twice in kSettingKeys");

constexpr bool controlsFitTheirFields()
{
    for (const SettingKey& k : kSettingKeys) {
        const bool boolean = k.control == SettingControl::CheckBox || k.control == SettingControl::MenuCheck;
        if (boolean != k.field.isBoolean() ||
            (k.control == SettingControl::ColumnWidth) != k.field.isWidth()) {
            return false;
        }
    }
    return true;
}
static_assert(controlsFitTheirFields(), "a check box or menu item holds a boolean, a column width one of Item, "
                                        "every other control an integer member");

constexpr bool everyWidthOnceInColumnOrder()
{
    std::size_t column = 0;
    for (const SettingKey& k : kSettingKeys) {
        if (k.field.isWidth() && k.field.column() != column++) {
            return false;
        }
    }
    return column == std::tuple_size_v<decltype(AppSettings::Item)>;
}
static_assert(everyWidthOnceInColumnOrder(), "the widths are listed once each, column 0 first");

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

// Writes every key into `file`, calling `commit` after each change so that each one can be made
// lasting on its own.
template <typename Commit>
void writeKeys(IniFile& file, const AppSettings& settings, Commit&& commit)
{
    // A boolean's value is 1 or 0, which is how it is written.
    for (const SettingKey& k : kSettingKeys) {
        file.writeString(k.section, k.key, std::to_string(k.field.get(settings)));
        commit();
    }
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
    for (const SettingKey& k : kSettingKeys) {
        const std::optional<std::string> text = file.readString(k.section, k.key);
        // A missing key or an invalid value leaves the member at its default.
        const std::optional<std::int32_t> number = text ? parseInteger(*text) : std::nullopt;
        if (number) {
            k.field.set(settings, *number);
        }
    }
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
