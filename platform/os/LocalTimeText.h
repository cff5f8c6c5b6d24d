#pragma once
// A local time as text with its offset from UTC always in digits
// ("2026-12-16T10:15:02+01:00"; Qt would write a zero offset as "Z"), for the
// history and the capture's start line.
#include <QDateTime>
#include <QString>

#include <cstdio>
#include <string>

namespace platform {

// Format is Qt's date-time format of the part before the offset.
inline std::string LocalTimeText(const QDateTime& When, const QString& Format) {
    const int offset = When.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return When.toString(Format).toStdString() + zone;
}

} // namespace platform
