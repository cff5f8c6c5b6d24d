/*
 * Gathers what a run found and told, and gives it out as one line of JSON. Tell writes to stderr
 * in any case and adds the same text to the report if there is one, so both carry the same
 * messages.
 */
#include "JsonReport.h"

#include <QJsonDocument>

#include <iostream>

namespace dorvikctl {

TJsonReport::TJsonReport(const std::string& Command) {
    FObject.insert("command", JsonText(Command));
}

void TJsonReport::Told(const std::string& Text) {
    FMessages.append(JsonText(Text));
}

// Works on a copy, so the report can still grow afterwards. The keys are inserted last and replace
// any value set earlier under "status", "result" or "messages".
std::string TJsonReport::Text(TExitStatus Status) const {
    QJsonObject object = FObject;
    object.insert("status", static_cast<int>(Status));
    for (const TExitStatusRow& row : ExitStatuses)
        if (row.Status == Status)
            object.insert("result", JsonText(std::string(row.Result)));
    object.insert("messages", FMessages);
    return JsonLine(object);
}

void Tell(TJsonReport* Report, const std::string& Text) {
    std::cerr << "dorvikctl: " << Text << "\n";
    if (Report)
        Report->Told(Text);
}

QJsonValue JsonText(const std::string& Utf8) {
    return QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
}

std::string JsonLine(const QJsonObject& Object) {
    return QJsonDocument(Object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

} // namespace dorvikctl
