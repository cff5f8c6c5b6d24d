#pragma once
// Texts of the system are 8-bit strings in the system's code page, the
// Windows code page Windows-1252, on Linux and Windows builds alike: bytes
// 0x00-0x7F and 0xA0-0xFF are the characters of the same number; 0x80-0x9F
// hold the typographic characters (€, curly quotes, dashes, Š, Œ ...). The
// five bytes that code page leaves free (81, 8D, 8F, 90, 9D) stand for the
// control character of the same number, as Windows reads them, so every
// byte reads as one character and writes back as the same byte.
//
// A table of our own rather than Qt's converters: Qt 6.4 knows this code
// page only through ICU, which the Qt for MinGW is built without, and the
// table gives both builds the same characters.
#include <QFile>
#include <QString>
#include <algorithm>
#include <string>

namespace platform {

// The characters of bytes 0x80 to 0x9F.
inline constexpr char16_t CodePageHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

inline QString FromAnsi(const std::string& s) {
    const auto isHigh = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 && byte < 0xA0;
    };
    // Most texts have none of 0x80-0x9F: Latin-1's own (fast) conversion then.
    if (std::none_of(s.begin(), s.end(), isHigh))
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    QString out(static_cast<qsizetype>(s.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        *to++ = QChar(byte >= 0x80 && byte < 0xA0 ? CodePageHigh[byte - 0x80] : char16_t(byte));
    }
    return out;
}

// Characters outside the code page become '?'.
inline std::string ToAnsi(const QString& s) {
    std::string out;
    out.reserve(static_cast<size_t>(s.size()));
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i) {
            if (CodePageHigh[i] == u) {
                byte = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.push_back(byte);
    }
    return out;
}

// File names travel as the file system's own bytes (UTF-8 on Linux), not as
// code-page text, so a program in any directory finds its files.
inline QString FromFileName(const std::string& s) {
    return QFile::decodeName(QByteArray(s.data(), static_cast<qsizetype>(s.size())));
}

inline std::string ToFileName(const QString& s) { return QFile::encodeName(s).toStdString(); }

} // namespace platform
