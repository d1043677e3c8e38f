// SPDX-License-Identifier: MIT
#pragma once
// The one place where the core's CP932 byte strings and file-system path bytes meet QString.
// Qt 6 has no CP932 codec of its own, so text goes through the core's converter and UTF-8.
#include <QString>

#include <string>
#include <string_view>

namespace kazoemi {

// CP932 text of the core as a QString; broken bytes show as U+FFFD.
QString ToQString(std::string_view sjis);

// A QString as CP932 text for the core; characters CP932 cannot hold become "?".
std::string ToSjis(const QString& text);

// A local path as the bytes the file system uses (QFile::encodeName), and back.
std::string PathBytes(const QString& path);
QString PathFromBytes(const std::string& bytes);

}  // namespace kazoemi
