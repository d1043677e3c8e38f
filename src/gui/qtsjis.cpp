// SPDX-License-Identifier: MIT
#include "qtsjis.h"

#include <QByteArray>
#include <QFile>

#include "util/sjistext.h"

namespace kazoemi {

// Converts between byte strings and QString by two separate routes: text passes through UTF-8 and
// the core's converter, paths through QFile's name encoding. A path must keep to its own pair.
QString ToQString(std::string_view sjis)
{
    const std::string utf8 = SjisToUtf8(sjis);
    // With the size given, a NUL inside the text does not end it.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToSjis(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToSjis(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::string PathBytes(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString PathFromBytes(const std::string& bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace kazoemi
