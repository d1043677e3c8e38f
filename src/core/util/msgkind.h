// SPDX-License-Identifier: MIT
#pragma once
// The kinds of the program's one message box. The box itself lives in the window; the table of
// what each kind means is plain data, shared with the tests.
#include <cstdint>
#include <string>

namespace kazoemi {

using MsgKind = std::uint8_t;

inline constexpr MsgKind mkWarning = 0;
inline constexpr MsgKind mkError = 1;
inline constexpr MsgKind mkInfo = 2;
inline constexpr MsgKind mkYesNo = 3;
inline constexpr MsgKind mkOkCancel = 4;
inline constexpr MsgKind mkRetryCancel = 5;
inline constexpr MsgKind mkPlain = 6;

enum class MsgIcon { None, Warning, Error, Information, Question };
enum class MsgButtons { Ok, YesNo, OkCancel, RetryCancel };

// The answer a box gave; Ok, Retry and Yes count as affirmative.
enum class MsgAnswer { None, Ok, Cancel, Retry, Yes, No };

struct MsgStyle {
    MsgIcon icon;
    MsgButtons buttons;
    std::string defaultTitle;  // CP932; empty for kinds above mkPlain
};

// Icon, buttons and default title of `kind`; any kind above mkPlain is a plain OK box, untitled.
MsgStyle StyleOf(MsgKind kind);

// The title shown: `title` when it is not empty, else the default title of the kind.
std::string TitleFor(const std::string& title, MsgKind kind);

bool IsAffirmative(MsgAnswer answer);

}  // namespace kazoemi
