#pragma once
// Texts of the system are 8-bit strings in the system's code page. On our
// platforms that code page is ISO 8859-1 (Latin-1): every byte is one
// character, so nothing is lost on the way to Qt and back.
#include <QFile>
#include <QString>
#include <string>

namespace platform {

inline QString FromAnsi(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Characters outside the code page become '?'.
inline std::string ToAnsi(const QString& s) {
    std::string out;
    out.reserve(static_cast<size_t>(s.size()));
    for (QChar c : s) out.push_back(c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?');
    return out;
}

// File names travel as the file system's own bytes (UTF-8 on Linux), not as
// code-page text, so a program in any directory finds its files.
inline QString FromFileName(const std::string& s) {
    return QFile::decodeName(QByteArray(s.data(), static_cast<qsizetype>(s.size())));
}

inline std::string ToFileName(const QString& s) { return QFile::encodeName(s).toStdString(); }

} // namespace platform
