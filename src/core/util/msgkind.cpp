// SPDX-License-Identifier: MIT
#include "util/msgkind.h"

#include "util/sjistext.h"

namespace kazoemi {

// Maps a message kind to its look and default title, and reduces a box's answer to yes or no.
MsgStyle StyleOf(MsgKind kind)
{
    switch (kind) {
    case mkWarning: return {MsgIcon::Warning, MsgButtons::Ok, Utf8ToSjis("注意")};
    case mkError: return {MsgIcon::Error, MsgButtons::Ok, Utf8ToSjis("エラー")};
    case mkInfo: return {MsgIcon::Information, MsgButtons::Ok, Utf8ToSjis("お知らせ")};
    case mkYesNo: return {MsgIcon::Question, MsgButtons::YesNo, Utf8ToSjis("確認")};
    case mkOkCancel: return {MsgIcon::Question, MsgButtons::OkCancel, Utf8ToSjis("確認")};
    case mkRetryCancel: return {MsgIcon::Question, MsgButtons::RetryCancel, Utf8ToSjis("再試行")};
    case mkPlain: return {MsgIcon::None, MsgButtons::Ok, Utf8ToSjis("メッセージ")};
    // MsgKind is a plain byte, so values 7 to 255 can reach this too.
    default: return {MsgIcon::None, MsgButtons::Ok, std::string()};
    }
}

std::string TitleFor(const std::string& title, MsgKind kind)
{
    // An empty `title` cannot ask for an untitled box, except with kinds above mkPlain.
    return title.empty() ? StyleOf(kind).defaultTitle : title;
}

bool IsAffirmative(MsgAnswer answer)
{
    // None, Cancel and No all give false; telling them apart takes the answer itself.
    return answer == MsgAnswer::Ok || answer == MsgAnswer::Retry || answer == MsgAnswer::Yes;
}

}  // namespace kazoemi
