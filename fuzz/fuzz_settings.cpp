// SPDX-License-Identifier: MIT
// The settings reader takes any bytes a settings file may hold. Beyond not crashing, what it reads
// must be sane, and a save over those very bytes must read back as saved: a save of other values
// for every key, with a shorter filter list made of the entries just read, so that the replaced,
// the added and the deleted keys and the quoting of odd values are all at stake.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzzcheck.h"
#include "shell/appsettings.h"

namespace {

using kazoemi::AppSettings;

// Every value different from `s`, and one filter fewer (or one, when there were none).
AppSettings Changed(const AppSettings& s)
{
    AppSettings c = s;
    for (std::int32_t* value : {&c.Top, &c.Left, &c.FileFontSize, &c.MojiFontSize, &c.Doujyun,
                                &c.SortKey, &c.SortJyun, &c.Houhou, &c.Keisiki, &c.Hani}) {
        *value ^= 1;
    }
    for (bool* value : {&c.OutLog, &c.Ascii, &c.Tab, &c.Space, &c.Kana, &c.Zenkaku, &c.Dai1,
                        &c.Dai2, &c.ZSpace, &c.Sonota, &c.Koumoku, &c.Bangou, &c.Jyuni, &c.Moji,
                        &c.Kaisuu, &c.Hindo, &c.SJCode, &c.JCode, &c.SetSize}) {
        *value = !*value;
    }
    for (std::int32_t& width : c.Item) {
        width ^= 1;
    }
    if (c.Filters.empty()) {
        c.Filters.push_back(" x|*.x ");
    } else {
        c.Filters.erase(c.Filters.begin());
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const AppSettings read = kazoemi::ParseSettings(bytes);

    FUZZ_CHECK(read.Filters.size() <= 5);
    for (const auto& filter : read.Filters) {
        FUZZ_CHECK(!filter.empty() && filter.size() <= 2047);
    }
    const AppSettings changed = Changed(read);
    FUZZ_CHECK(kazoemi::ParseSettings(kazoemi::SettingsFileText(bytes, changed)) == changed);
    return 0;
}
