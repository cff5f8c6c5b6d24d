#pragma once
// dorvikctl --json: one JSON object on stdout for the outcome of a run, on
// success and on failure alike, with the exit status, its name and what was
// told on stderr, beside what the command found. Written with QJsonDocument.
#include "ExitStatus.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <cstdint>
#include <string>

namespace dorvikctl {

class TJsonReport {
public:
    explicit TJsonReport(const std::string& Command);

    void Set(const QString& Key, const QJsonValue& Value) { FObject.insert(Key, Value); }
    // A line told on stderr (without "dorvikctl: "), kept in "messages".
    void Told(const std::string& Text);
    // The object with "status" and "result", as one line.
    std::string Text(TExitStatus Status) const;

private:
    QJsonObject FObject;
    QJsonArray FMessages;
};

// "dorvikctl: Text" on stderr, and into Report when there is one.
void Tell(TJsonReport* Report, const std::string& Text);

// Text that is UTF-8 (or, byte by byte, what is not) as a JSON string.
QJsonValue JsonText(const std::string& Utf8);

template <std::size_t N> QJsonArray JsonBytes(const std::array<std::uint8_t, N>& Bytes) {
    QJsonArray out;
    for (const std::uint8_t b : Bytes)
        out.append(static_cast<int>(b));
    return out;
}

// One object as one line of compact JSON.
std::string JsonLine(const QJsonObject& Object);

} // namespace dorvikctl
