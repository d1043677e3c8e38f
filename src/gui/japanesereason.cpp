// SPDX-License-Identifier: MIT
#include "japanesereason.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "util/sjistext.h"
#include "util/systemerror.h"

namespace kazoemi {

// Replaces the English system messages inside a longer text with Japanese. For each listed error
// number it takes the English wording from SystemErrorText, swaps each occurrence for the CP932
// form, and finally puts a Japanese lead before a text that is still plain ASCII. An empty text
// comes back empty.
std::string JapaneseReason(std::string text)
{
    static const std::pair<int, const char*> kReasons[] = {
        {ENOSPC, "ディスクの空き容量が足りません"},
        {EDQUOT, "ディスクの使用量の上限を超えました"},
        {EACCES, "書き込む権限がありません"},
        {EPERM, "この操作は許可されていません"},
        {EROFS, "読み取り専用のファイルシステムです"},
        {ENOENT, "ファイルまたはフォルダーがありません"},
        {ENOTDIR, "フォルダーではないものがパスの途中にあります"},
        {EISDIR, "フォルダーです"},
        {ENAMETOOLONG, "ファイル名が長すぎます"},
        {EIO, "入出力エラーが起きました"},
        {EFBIG, "ファイルが大きすぎます"},
        {EBUSY, "ファイルが使用中です"},
        {ETXTBSY, "ファイルが使用中です"},
        {EMFILE, "開いているファイルが多すぎます"},
        {ENOMEM, "メモリが足りません"},
        {ELOOP, "シンボリックリンクが多すぎます"},
        {ENXIO, "装置またはアドレスがありません"},
    };
    for (const auto& [number, japanese] : kReasons) {
        const std::string english = SystemErrorText(number);
        for (std::size_t at = text.find(english); at != std::string::npos; at = text.find(english, at)) {
            const std::string replacement = Utf8ToSjis(japanese);
            text.replace(at, english.size(), replacement);
            // Resumes the search behind the inserted Japanese, so its bytes are not searched
            // again.
            at += replacement.size();
        }
    }
    // The cast matters where char is signed: a lead byte such as 0x83 would be negative there and
    // pass as ASCII.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!text.empty() && ascii) {
        text = Utf8ToSjis("システムのエラー：") + text;
    }
    return text;
}

}  // namespace kazoemi
